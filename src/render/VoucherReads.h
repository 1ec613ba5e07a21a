#pragma once

#include <korvada/Connection.h>
#include <korvada/Recordset.h>
#include "data/LineAssembly.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <chrono>
#include <functional>
#include <optional>

namespace korvada {

// What drawing a voucher reads from the database: its 现银转记类型, its
// prepared lines and each page's lines and totals. All of it is read when a
// page of the voucher is drawn that is not held, together, so that a server
// taking several statements in one exchange answers a plain voucher in one
// and a summarised voucher in two (its pages read the line table the first
// builds); plain vouchers drawn next may be read in the same exchange. The
// other pages are drawn from what was read, each once and for a moment only
// (a printer draws them at once; a user may come back to a page much later,
// after the voucher changed): drawing a page again, or after the moment,
// reads afresh. Where reading together fails nothing is held, and the
// renderer reads statement by statement, so that a failure surfaces where it
// always has.
class VoucherReads
{
public:
    explicit VoucherReads(std::chrono::milliseconds holdFor = std::chrono::seconds(2)) : m_holdFor(holdFor) {}

    // What is drawn and under which options: any difference reads afresh (as
    // does any difference in the statements a page would run now).
    struct Subject
    {
        VoucherKey voucher;
        int kind = 0;
        bool split = false;
        LineOptions options; // its 现银转记类型 left out: it is read here

        Subject(const VoucherKey &v, int k, bool s, LineOptions o);
        bool operator==(const Subject &) const = default;
    };
    // The pages a voucher is drawn on (0 alone: a one-page voucher) and the
    // one this draw shows.
    struct Pages
    {
        QList<int> pages;
        int current = 0;
    };
    // The pages of a subject of `lineCount` prepared lines.
    using PlanPages = std::function<Pages(const Subject &subject, int lineCount)>;
    // A page's statements: its lines, then its totals.
    using PageStatements = std::function<QList<LineStatement>(const Subject &subject, int page, int lineCount)>;

    struct Facts
    {
        int xyzjlx = 0;
        PreparedVoucher prepared;
    };

    // The subject's facts, held or read afresh with every page's rows (and
    // with those of the plain vouchers `ahead` gives, which are drawn next;
    // it is asked only when reading), and
    // the assembly's 现银转记类型 set from them; nullopt where they could not
    // be read together (the caller reads them its own way).
    std::optional<Facts> read(LineAssembly &lines, const Subject &subject, const PlanPages &plan,
                              const PageStatements &statements, const std::function<QList<Subject>()> &ahead = {});
    // The rows of `page` of the subject last read (lines, totals), handed out once.
    std::optional<QList<Recordset>> takePage(int page);
    void clear();

    // Statements sent, for the renderer's figures.
    qint64 statements() const { return m_statements; }

private:
    struct Page
    {
        QList<LineStatement> statements; // what read the rows
        QList<Recordset> rows;
    };
    struct Held
    {
        Subject subject;
        Facts facts;
        QHash<int, Page> pages;
    };

    void readAfresh(LineAssembly &lines, const Subject &subject, const PlanPages &plan, const PageStatements &statements,
                    const std::function<QList<Subject>()> &ahead);
    QList<Recordset> openTogether(Connection &db, const QList<LineStatement> &statements);
    Held *find(const Subject &subject);

    std::chrono::milliseconds m_holdFor;
    QElapsedTimer m_readAt;
    QList<Held> m_held;
    Held *m_current = nullptr;
    qint64 m_statements = 0;
};

} // namespace korvada
