#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace korvada {

class Connection;
class SqlDialect;

// One print run as the log keeps it.
struct LoggedRun
{
    enum class State { Running, Completed, Accepted, Failed, Cancelled };

    qint64 id = 0;
    QDateTime started; // the server's time
    QDateTime ended;
    QString workstation;
    QString operatorName;
    QString output; // a PDF path, or a queue name
    int job = 0;    // the queue's job id (0: none)
    bool overlay = false;
    QString format; // the run's format options (RunFormat)
    int pages = 0;
    int vouchers = 0;
    State state = State::Running;
    QString message;

    static QString stateName(State state);
    static State stateOf(const QString &name);
};

// One voucher of a run: where it sits in the run's document.
struct LoggedVoucher
{
    qint64 run = 0;
    QDate day;
    qint64 serial = 0;
    QString number;
    int firstPage = 0;    // its first page in the run's document, 1-based
    int pages = 0;        // its pages
    bool reprint = false; // printed before this run
    int sheet = 0;        // the sheet of its first page, 1-based
    int slot = 0;         // where its first page is on that sheet, 0 at the top
};

// The print log in the database, shared by every workstation: a row per
// run ([100打印记录]), a row per voucher of a completed run
// ([100打印记录凭证]) and the claims of running runs on unprinted vouchers
// ([100打印认领]). Statements fail with korvada::Error.
class PrintLog
{
public:
    static QString runTable() { return QStringLiteral("100打印记录"); }
    static QString voucherTable() { return QStringLiteral("100打印记录凭证"); }
    static QString claimTable() { return QStringLiteral("100打印认领"); }

    struct Statement
    {
        QString text;
        QVariantList params;
    };

    // The CREATE TABLE texts of the three tables.
    static QStringList createTables(const SqlDialect &dialect);
    static Statement insertRun(const SqlDialect &dialect, const LoggedRun &run);
    static Statement finishRun(const SqlDialect &dialect, const LoggedRun &run);
    static Statement touchRun(const SqlDialect &dialect, qint64 id);
    // One statement for a document's vouchers, so that a long run's log costs
    // a few exchanges with a server rather than one per voucher.
    static Statement insertVouchers(const SqlDialect &dialect, const QList<LoggedVoucher> &vouchers);
    static constexpr qsizetype VouchersPerInsert = 200;
    static Statement releaseClaims(const SqlDialect &dialect, qint64 id);
    // Claims for run `id` every voucher of `keys` that no live run holds, in
    // one statement; a claim is live while its run is running and has made
    // progress within `lapseSeconds`.
    static Statement claim(const SqlDialect &dialect, qint64 id, const QList<LoggedVoucher> &keys, int lapseSeconds);
    // The workstations of the other runs that hold live claims.
    static Statement claimedElsewhere(const SqlDialect &dialect, qint64 id, int lapseSeconds);
    // A condition on the voucher list's rows: claimed by run `id`.
    static QString claimedBy(const SqlDialect &dialect, qint64 id);
    struct Filter
    {
        QDate from;
        QDate to;
        QString voucherNumber;
    };
    static Statement selectRuns(const SqlDialect &dialect, const Filter &filter);
    static Statement selectRun(const SqlDialect &dialect, qint64 id);
    static Statement selectVouchers(const SqlDialect &dialect, qint64 id);
    static Statement selectLastRun(const SqlDialect &dialect, const QDate &day, qint64 serial);
    // The voucher list of run `id` from page `fromPage` on, in the run's order.
    static Statement reprintList(const SqlDialect &dialect, qint64 id, int fromPage);

    explicit PrintLog(Connection &db);

    // Creates the tables that are missing.
    void ensureTables();
    // Writes a run (state running) and answers its id.
    qint64 start(LoggedRun run);
    // The run ends with its vouchers: run this inside the transaction of the marks.
    void complete(const LoggedRun &run, const QList<LoggedVoucher> &vouchers);
    // A failed or cancelled run: its state and message, no voucher.
    void finish(const LoggedRun &run);
    // The run made progress: its claims stay live.
    void touch(qint64 id);

    struct Claim
    {
        QList<LoggedVoucher> mine;
        int elsewhere = 0;
        QStringList workstations; // the workstations whose runs hold the others
    };
    Claim claim(qint64 id, const QList<LoggedVoucher> &keys, int lapseSeconds);

    // Newest first.
    QList<LoggedRun> runs(const Filter &filter = {});
    std::optional<LoggedRun> run(qint64 id);
    // In page order.
    QList<LoggedVoucher> vouchers(qint64 id);
    // The last completed run that printed the voucher.
    std::optional<LoggedRun> lastRunOf(const QDate &day, qint64 serial);

private:
    Connection &m_db;
};

} // namespace korvada
