/*
 * Keeps a shared print log in the database: one row per print run, one row per voucher printed in
 * a run, and a claims table that gives each voucher (day, serial) at most one run at a time. The
 * static methods only build dialect-specific SQL as Statement text plus parameters, so they can be
 * used without a connection; the PrintLog instance runs them on its Connection. A run starts with
 * start, which returns its number, and is kept alive with touch while printing. claim reserves
 * vouchers for the run, and complete or finish record the outcome and, once the run is no longer
 * running, release its claims. A claim stops counting once its run has left 'running' or its 进度时间
 * is older than the lapse, so another run can then take it over.
 */
#include "printer/PrintLog.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "data/VoucherList.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "db/SqlStatement.h"

#include <QSet>

namespace korvada {

namespace {

// The bracketed names are quoted identifiers; the same text is used for the DDL, the queries and
// runTable-style existence checks.
const QString kRuns = QStringLiteral("[100打印记录]");
const QString kVouchers = QStringLiteral("[100打印记录凭证]");
const QString kClaims = QStringLiteral("[100打印认领]");
// The column order here fixes the positions that runOf reads by name and that selectLastRun
// prefixes with "r.".
const QString kRunColumns = QStringLiteral("打印编号,开始时间,结束时间,工作站,操作员,输出,作业,打印类型,格式,页数,凭证数,状态,消息");

using Kind = SqlDialect::Kind;

// The server's clock, so that every workstation's runs read on one time line.
QString now(const SqlDialect &d)
{
    // Only T-SQL and SQLite get their own expression; Postgres falls through to localtimestamp(0),
    // which is truncated to whole seconds like the TIMESTAMP(0) columns.
    switch (d.kind()) {
    case Kind::TSql:
        return QStringLiteral("getdate()");
    case Kind::Sqlite:
        return QStringLiteral("datetime('now','localtime')");
    case Kind::Postgres:
        break;
    }
    return QStringLiteral("localtimestamp(0)");
}

// Negative values are clamped to 0; for example, 90 becomes dateadd(second,-90,getdate()) on T-SQL
// and localtimestamp(0)-interval '90 seconds' on Postgres.
QString secondsAgo(const SqlDialect &d, int seconds)
{
    const QString n = QString::number(std::max(0, seconds));
    switch (d.kind()) {
    case Kind::TSql:
        return QStringLiteral("dateadd(second,-") + n + QStringLiteral(",getdate())");
    case Kind::Sqlite:
        return QStringLiteral("datetime('now','localtime','-") + n + QStringLiteral(" seconds')");
    case Kind::Postgres:
        break;
    }
    return QStringLiteral("localtimestamp(0)-interval '") + n + QStringLiteral(" seconds'");
}

// Whether the run `runColumn` names holds its claims still.
QString liveRun(const SqlDialect &d, const QString &runColumn, int lapseSeconds)
{
    // `runColumn` is spliced in as raw SQL, so it must be a column reference rather than a value.
    return QStringLiteral("exists (select 1 from ") + kRuns + QStringLiteral(" r where r.打印编号=") + runColumn
        + QStringLiteral(" and r.状态='running' and r.进度时间>=") + secondsAgo(d, lapseSeconds) + u')';
}

// The keys as a VALUES list of literals: typed values only (a day, a
// number), so that a month of vouchers needs no thousands of parameters.
QString keyRows(const SqlDialect &d, const QList<LoggedVoucher> &keys)
{
    // The values are literals, not parameters, which keeps the claim statement free of parameters
    // however many keys there are.
    QStringList rows;
    rows.reserve(keys.size());
    QSet<QPair<qint64, qint64>> seen;
    for (const LoggedVoucher &k : keys) {
        // Keys with an invalid day are skipped, and repeats of the same day and serial appear
        // once; when every key is dropped the result is empty and claim builds no statement.
        if (!k.day.isValid() || seen.contains({k.day.toJulianDay(), k.serial}))
            continue;
        seen.insert({k.day.toJulianDay(), k.serial});
        rows << u'(' + d.dayLiteral(k.day) + u',' + QString::number(k.serial) + u')';
    }
    return rows.join(u',');
}

QDateTime timeOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    // Drivers return either a QDateTime or text; text such as "yyyy-MM-dd HH:mm:ss.fff" gets its
    // space turned into 'T' and is cut to 19 characters, dropping the fractions, so ISO parsing
    // accepts it.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    QString text = v.toString().trimmed();
    text.replace(u' ', u'T');
    return QDateTime::fromString(text.left(19), Qt::ISODate);
}

// Columns are read by name, so the order of the select list does not matter.
LoggedRun runOf(const Recordset &rs)
{
    LoggedRun r;
    r.id = rs.Value(QStringLiteral("打印编号")).toLongLong();
    r.started = timeOf(rs.Value(QStringLiteral("开始时间")));
    r.ended = timeOf(rs.Value(QStringLiteral("结束时间")));
    r.workstation = rs.Text(QStringLiteral("工作站")).trimmed();
    r.operatorName = rs.Text(QStringLiteral("操作员")).trimmed();
    r.output = rs.Text(QStringLiteral("输出")).trimmed();
    r.job = rs.Value(QStringLiteral("作业")).toInt();
    // Only the value 1 counts as an overlay run, which matches the 1/0 that insertRun writes.
    r.overlay = rs.Value(QStringLiteral("打印类型")).toInt() == 1;
    r.format = rs.Text(QStringLiteral("格式")).trimmed();
    r.pages = rs.Value(QStringLiteral("页数")).toInt();
    r.vouchers = rs.Value(QStringLiteral("凭证数")).toInt();
    r.state = LoggedRun::stateOf(rs.Text(QStringLiteral("状态")).trimmed());
    r.message = rs.Text(QStringLiteral("消息")).trimmed();
    return r;
}

} // namespace

// These names are the exact text stored in 状态; the claim SQL compares with the literal 'running',
// so the two must stay equal.
QString LoggedRun::stateName(State state)
{
    switch (state) {
    case State::Running:
        return QStringLiteral("running");
    case State::Completed:
        return QStringLiteral("completed");
    case State::Accepted:
        return QStringLiteral("accepted");
    case State::Failed:
        return QStringLiteral("failed");
    case State::Cancelled:
        break;
    }
    return QStringLiteral("cancelled");
}

// Text that matches no state, including an empty value, is read as Failed.
LoggedRun::State LoggedRun::stateOf(const QString &name)
{
    for (const State s : {State::Running, State::Completed, State::Accepted, State::Failed, State::Cancelled})
        if (stateName(s) == name)
            return s;
    return State::Failed;
}

// The list order is what ensureTables relies on: runs, vouchers, the voucher index, then claims.
// Days are stored as ten-character text and the claims table's primary key on day and serial is
// what limits each voucher to one claimant.
QStringList PrintLog::createTables(const SqlDialect &d)
{
    QString id = QStringLiteral("打印编号 INT IDENTITY(1,1) PRIMARY KEY");
    QString time = QStringLiteral("DATETIME");
    // The T-SQL forms are the defaults; SQLite and Postgres each swap in their own auto-numbering
    // column, and Postgres also gets whole-second timestamps.
    if (d.kind() == Kind::Sqlite)
        id = QStringLiteral("打印编号 INTEGER PRIMARY KEY AUTOINCREMENT");
    if (d.kind() == Kind::Postgres) {
        id = QStringLiteral("打印编号 SERIAL PRIMARY KEY");
        time = QStringLiteral("TIMESTAMP(0)");
    }
    return {
        QStringLiteral("CREATE TABLE ") + kRuns + QStringLiteral(" (") + id + QStringLiteral(",开始时间 ") + time
            + QStringLiteral(",结束时间 ") + time + QStringLiteral(",进度时间 ") + time
            + QStringLiteral(",工作站 NVARCHAR(255),操作员 NVARCHAR(255),输出 NVARCHAR(1000),作业 INT,打印类型 SMALLINT,"
                             "格式 NVARCHAR(1000),页数 INT,凭证数 INT,状态 NVARCHAR(20),消息 NVARCHAR(1000))"),
        QStringLiteral("CREATE TABLE ") + kVouchers
            + QStringLiteral(" (打印编号 INT NOT NULL,凭证日期 NVARCHAR(10) NOT NULL,凭证序号 INT NOT NULL,"
                             "凭证号 NVARCHAR(50),首页 INT,页数 INT,补打 SMALLINT,纸张 INT,位置 INT)"),
        QStringLiteral("CREATE INDEX [IX_100打印记录凭证] ON ") + kVouchers + QStringLiteral(" (凭证日期,凭证序号)"),
        QStringLiteral("CREATE TABLE ") + kClaims
            + QStringLiteral(" (凭证日期 NVARCHAR(10) NOT NULL,凭证序号 INT NOT NULL,打印编号 INT NOT NULL,"
                             "PRIMARY KEY (凭证日期,凭证序号))"),
    };
}

PrintLog::Statement PrintLog::insertRun(const SqlDialect &d, const LoggedRun &run)
{
    SqlStatement s(d);
    s << QStringLiteral("insert into ") << kRuns
      << QStringLiteral(" (开始时间,进度时间,工作站,操作员,输出,作业,打印类型,格式,页数,凭证数,状态,消息)");
    // T-SQL returns the new id through an OUTPUT clause placed before VALUES; the other dialects
    // use RETURNING after it. Either way the statement yields one scalar.
    if (d.kind() == Kind::TSql)
        s << QStringLiteral(" OUTPUT inserted.打印编号");
    // A run begins with 0 pages, the state 'running' and an empty message, with its start and
    // progress times both set to the server clock.
    s << QStringLiteral(" VALUES (") << now(d) << QStringLiteral(",") << now(d) << QStringLiteral(",host_name(),")
      << s.value(run.operatorName) << QStringLiteral(",") << s.value(run.output) << QStringLiteral(",") << QString::number(run.job) << QStringLiteral(",")
      << QString::number(run.overlay ? 1 : 0) << QStringLiteral(",") << s.value(run.format) << QStringLiteral(",0,")
      << QString::number(run.vouchers) << QStringLiteral(",'running','')");
    if (d.kind() != Kind::TSql)
        s << QStringLiteral(" RETURNING 打印编号");
    return {s.text(), s.params()};
}

// 进度时间 is also refreshed here, and the message is cut to the 1000 characters its column holds.
PrintLog::Statement PrintLog::finishRun(const SqlDialect &d, const LoggedRun &run)
{
    SqlStatement s(d);
    s << QStringLiteral("update ") << kRuns << QStringLiteral(" set 结束时间=") << now(d) << QStringLiteral(",进度时间=")
      << now(d) << QStringLiteral(",输出=") << s.value(run.output) << QStringLiteral(",作业=")
      << QString::number(run.job) << QStringLiteral(",页数=") << QString::number(run.pages)
      << QStringLiteral(",凭证数=") << QString::number(run.vouchers) << QStringLiteral(",状态=")
      << d.literal(LoggedRun::stateName(run.state)) << QStringLiteral(",消息=") << s.value(run.message.left(1000))
      << QStringLiteral(" where 打印编号=") << QString::number(run.id);
    return {s.text(), s.params()};
}

// This heartbeat keeps the run's claims live: liveRun and claimedElsewhere only count runs whose
// 进度时间 is within the lapse.
PrintLog::Statement PrintLog::touchRun(const SqlDialect &d, qint64 id)
{
    return {QStringLiteral("update ") + kRuns + QStringLiteral(" set 进度时间=") + now(d) + QStringLiteral(" where 打印编号=")
                + QString::number(id),
            {}};
}

// All rows go into one multi-row VALUES statement, with only the voucher number bound as a
// parameter; complete limits each call to VouchersPerInsert rows.
PrintLog::Statement PrintLog::insertVouchers(const SqlDialect &d, const QList<LoggedVoucher> &vouchers)
{
    SqlStatement s(d);
    s << QStringLiteral("insert into ") << kVouchers
      << QStringLiteral(" (打印编号,凭证日期,凭证序号,凭证号,首页,页数,补打,纸张,位置) VALUES ");
    bool first = true;
    for (const LoggedVoucher &v : vouchers) {
        s << (first ? QStringLiteral("(") : QStringLiteral(",(")) << QString::number(v.run) << QStringLiteral(",")
          << d.dayLiteral(v.day) << QStringLiteral(",") << QString::number(v.serial) << QStringLiteral(",") << s.value(v.number)
          << QStringLiteral(",") << QString::number(v.firstPage) << QStringLiteral(",") << QString::number(v.pages)
          << QStringLiteral(",") << QString::number(v.reprint ? 1 : 0) << QStringLiteral(",") << QString::number(v.sheet)
          << QStringLiteral(",") << QString::number(v.slot) << QStringLiteral(")");
        first = false;
    }
    return {s.text(), s.params()};
}

// The dialect is not needed here, because the statement uses nothing dialect-specific.
PrintLog::Statement PrintLog::releaseClaims(const SqlDialect &, qint64 id)
{
    return {QStringLiteral("delete from ") + kClaims + QStringLiteral(" where 打印编号=") + QString::number(id), {}};
}

// An empty Statement is returned when no usable key remains, and the caller treats that as
// claiming nothing.
PrintLog::Statement PrintLog::claim(const SqlDialect &d, qint64 id, const QList<LoggedVoucher> &keys, int lapseSeconds)
{
    const QString rows = keyRows(d, keys);
    if (rows.isEmpty())
        return {};
    const QString run = QString::number(id);
    // One statement: the server's MERGE under HOLDLOCK, elsewhere an upsert,
    // which takes a key another run holds only once that run's claim lapsed.
    if (d.kind() == Kind::TSql)
        return {QStringLiteral("MERGE ") + kClaims + QStringLiteral(" WITH (HOLDLOCK) USING (VALUES ") + rows
                    + QStringLiteral(") AS k (凭证日期,凭证序号) ON ") + kClaims + QStringLiteral(".凭证日期=k.凭证日期 AND ")
                    + kClaims + QStringLiteral(".凭证序号=k.凭证序号 WHEN MATCHED AND NOT ")
                    + liveRun(d, kClaims + QStringLiteral(".打印编号"), lapseSeconds) + QStringLiteral(" THEN UPDATE SET 打印编号=")
                    + run
                    + QStringLiteral(" WHEN NOT MATCHED THEN INSERT (凭证日期,凭证序号,打印编号) VALUES (k.凭证日期,k.凭证序号,")
                    + run + QStringLiteral(");"),
                {}};
    // Both SQLite and Postgres name the VALUES columns column1 and column2. The "where true" lets
    // SQLite parse ON CONFLICT after a SELECT. A key held by a live run is left as it is, so it
    // does not show up in the read-back.
    return {QStringLiteral("insert into ") + kClaims + QStringLiteral(" (凭证日期,凭证序号,打印编号) select column1,column2,")
                + run + QStringLiteral(" from (values ") + rows
                + QStringLiteral(") k where true on conflict (凭证日期,凭证序号) do update set 打印编号=excluded.打印编号 where not ")
                + liveRun(d, kClaims + QStringLiteral(".打印编号"), lapseSeconds),
            {}};
}

// All workstations with a live run holding any claim are listed, not only those holding the keys
// just asked for.
PrintLog::Statement PrintLog::claimedElsewhere(const SqlDialect &d, qint64 id, int lapseSeconds)
{
    return {QStringLiteral("select distinct r.工作站 from ") + kClaims + QStringLiteral(" c join ") + kRuns
                + QStringLiteral(" r on r.打印编号=c.打印编号 where c.打印编号<>") + QString::number(id)
                + QStringLiteral(" and r.状态='running' and r.进度时间>=") + secondsAgo(d, lapseSeconds),
            {}};
}

// Returns a predicate, not a statement, for a voucher query whose rows have 凭证连续编号 and 凭证录入日期; the
// entry date is reduced to the same day text the claims table stores.
QString PrintLog::claimedBy(const SqlDialect &d, qint64 id)
{
    return QStringLiteral("exists (select 1 from ") + kClaims + QStringLiteral(" c where c.打印编号=") + QString::number(id)
        + QStringLiteral(" and c.凭证序号=凭证连续编号 and c.凭证日期=") + d.dayOf(QStringLiteral("凭证录入日期")) + u')';
}

// The condition keeps vouchers that end at or after `fromPage`: first page 3 with 2 pages gives 5
// > 4, so it is listed for fromPage 4 but not for 5. Values below 1 count as 1.
PrintLog::Statement PrintLog::reprintList(const SqlDialect &d, qint64 id, int fromPage)
{
    return {QStringLiteral("SELECT ") + VoucherList::columnList() + QStringLiteral(" FROM [05凭证相关内容] ") + d.nolock()
                + QStringLiteral(" join ") + kVouchers + QStringLiteral(" l on l.凭证序号=凭证连续编号 and l.凭证日期=")
                + d.dayOf(QStringLiteral("凭证录入日期")) + QStringLiteral(" where l.打印编号=") + QString::number(id)
                + QStringLiteral(" and l.首页+l.页数>") + QString::number(std::max(1, fromPage))
                + QStringLiteral(" order by l.首页"),
            {}};
}

PrintLog::PrintLog(Connection &db) : m_db(db) {}

void PrintLog::ensureTables()
{
    const SqlDialect &d = dialectOf(m_db);
    const QStringList create = createTables(d);
    // Each table is checked on its own, so a database missing only some tables is completed
    // without touching the others.
    const bool haveRuns = !m_db.Open(d.tableExistsQuery(runTable())).Eof();
    const bool haveVouchers = !m_db.Open(d.tableExistsQuery(voucherTable())).Eof();
    const bool haveClaims = !m_db.Open(d.tableExistsQuery(claimTable())).Eof();
    if (!haveRuns)
        m_db.Execute(create.at(0));
    // The voucher index is created only together with its table.
    if (!haveVouchers) {
        m_db.Execute(create.at(1));
        m_db.Execute(create.at(2));
    }
    if (!haveClaims)
        m_db.Execute(create.at(3));
}

qint64 PrintLog::start(LoggedRun run)
{
    const Statement s = insertRun(dialectOf(m_db), run);
    const QVariant id = m_db.scalar(s.text, s.params);
    // An invalid scalar means the insert returned no row; throwing here stops the caller from
    // printing under an unknown run number.
    if (!id.isValid())
        throw Error(QStringLiteral("the print log gave the run no number"), s.text);
    return id.toLongLong();
}

void PrintLog::complete(const LoggedRun &run, const QList<LoggedVoucher> &vouchers)
{
    const SqlDialect &d = dialectOf(m_db);
    // mid gives the last batch whatever remains, so every voucher is inserted before the run is
    // finished.
    for (qsizetype i = 0; i < vouchers.size(); i += VouchersPerInsert) {
        const Statement s = insertVouchers(d, vouchers.mid(i, VouchersPerInsert));
        m_db.Execute(s.text, s.params);
    }
    finish(run);
}

void PrintLog::finish(const LoggedRun &run)
{
    const SqlDialect &d = dialectOf(m_db);
    const Statement s = finishRun(d, run);
    m_db.Execute(s.text, s.params);
    // A run that is still running keeps its claims; any final state releases them at once instead
    // of waiting for the lapse.
    if (run.state != LoggedRun::State::Running)
        m_db.Execute(releaseClaims(d, run.id).text);
}

void PrintLog::touch(qint64 id)
{
    m_db.Execute(touchRun(dialectOf(m_db), id).text);
}

PrintLog::Claim PrintLog::claim(qint64 id, const QList<LoggedVoucher> &keys, int lapseSeconds)
{
    const SqlDialect &d = dialectOf(m_db);
    Claim out;
    const Statement s = claim(d, id, keys, lapseSeconds);
    if (s.text.isEmpty())
        return out;
    // What the run holds is read back afterwards, because the upsert does not report which keys it
    // took.
    m_db.Execute(s.text);
    QSet<QPair<qint64, qint64>> mine;
    Recordset rs = m_db.Open(QStringLiteral("select 凭证日期,凭证序号 from ") + kClaims + QStringLiteral(" where 打印编号=")
                             + QString::number(id));
    for (; !rs.Eof(); rs.MoveNext())
        mine.insert({QDate::fromString(rs.Text(0).trimmed(), Qt::ISODate).toJulianDay(), rs.Value(1).toLongLong()});
    QSet<QPair<qint64, qint64>> counted;
    // Each distinct key is counted once: taken keys go into `mine` with their full LoggedVoucher,
    // and the rest only add to `elsewhere`.
    for (const LoggedVoucher &k : keys) {
        const QPair<qint64, qint64> key{k.day.toJulianDay(), k.serial};
        if (counted.contains(key))
            continue;
        counted.insert(key);
        if (mine.contains(key))
            out.mine << k;
        else
            ++out.elsewhere;
    }
    // The workstation lookup runs only when something was refused.
    if (out.elsewhere > 0) {
        Recordset ws = m_db.Open(claimedElsewhere(d, id, lapseSeconds).text);
        for (; !ws.Eof(); ws.MoveNext())
            out.workstations << ws.Text(0).trimmed();
    }
    return out;
}

PrintLog::Statement PrintLog::selectRuns(const SqlDialect &d, const Filter &filter)
{
    SqlStatement s(d);
    s << QStringLiteral("select ") << kRunColumns << QStringLiteral(" from ") << kRuns << QStringLiteral(" ") << d.nolock()
      << QStringLiteral(" where 1=1");
    if (filter.from.isValid())
        s << QStringLiteral(" and ") << d.compareDate(QStringLiteral("开始时间"), QStringLiteral(">="), filter.from);
    // The upper bound is exclusive at the next day, so runs started at any time on `to` are
    // included.
    if (filter.to.isValid())
        s << QStringLiteral(" and ") << d.compareDate(QStringLiteral("开始时间"), QStringLiteral("<"), filter.to.addDays(1));
    // A voucher number limits the list to runs that logged that number.
    if (!filter.voucherNumber.isEmpty())
        s << QStringLiteral(" and 打印编号") << d.inSubquery() << QStringLiteral("(select 打印编号 from ") << kVouchers
          << QStringLiteral(" where 凭证号=") << s.value(filter.voucherNumber) << QStringLiteral(")");
    s << QStringLiteral(" order by 打印编号 desc");
    return {s.text(), s.params()};
}

PrintLog::Statement PrintLog::selectRun(const SqlDialect &d, qint64 id)
{
    return {QStringLiteral("select ") + kRunColumns + QStringLiteral(" from ") + kRuns + u' ' + d.nolock()
                + QStringLiteral(" where 打印编号=") + QString::number(id),
            {}};
}

PrintLog::Statement PrintLog::selectVouchers(const SqlDialect &d, qint64 id)
{
    return {QStringLiteral("select 打印编号,凭证日期,凭证序号,凭证号,首页,页数,补打,纸张,位置 from ") + kVouchers + u' ' + d.nolock()
                + QStringLiteral(" where 打印编号=") + QString::number(id) + QStringLiteral(" order by 首页,凭证日期,凭证序号"),
            {}};
}

PrintLog::Statement PrintLog::selectLastRun(const SqlDialect &d, const QDate &day, qint64 serial)
{
    // Prefixing every column with "r." avoids clashes with the joined voucher table, which also
    // has 打印编号 and 页数.
    QStringList columns = kRunColumns.split(u',');
    for (QString &c : columns)
        c.prepend(QStringLiteral("r."));
    const QString from = QStringLiteral("from ") + kRuns + QStringLiteral(" r join ") + kVouchers
        + QStringLiteral(" v on v.打印编号=r.打印编号 where v.凭证日期=") + d.dayLiteral(day)
        + QStringLiteral(" and v.凭证序号=") + QString::number(serial) + QStringLiteral(" order by r.打印编号 desc");
    // The highest run number is taken as the latest run; selectTop1 adds the dialect's single-row
    // limit.
    return {d.selectTop1(columns.join(u','), from), {}};
}

QList<LoggedRun> PrintLog::runs(const Filter &filter)
{
    const Statement s = selectRuns(dialectOf(m_db), filter);
    QList<LoggedRun> out;
    Recordset rs = m_db.Open(s.text, s.params);
    for (; !rs.Eof(); rs.MoveNext())
        out << runOf(rs);
    return out;
}

// An unknown id gives nullopt rather than an empty run.
std::optional<LoggedRun> PrintLog::run(qint64 id)
{
    Recordset rs = m_db.Open(selectRun(dialectOf(m_db), id).text);
    if (rs.Eof())
        return std::nullopt;
    return runOf(rs);
}

QList<LoggedVoucher> PrintLog::vouchers(qint64 id)
{
    QList<LoggedVoucher> out;
    Recordset rs = m_db.Open(selectVouchers(dialectOf(m_db), id).text);
    for (; !rs.Eof(); rs.MoveNext()) {
        LoggedVoucher v;
        v.run = rs.Value(0).toLongLong();
        // A day that does not parse leaves an invalid QDate in the returned voucher.
        v.day = QDate::fromString(rs.Text(1).trimmed(), Qt::ISODate);
        v.serial = rs.Value(2).toLongLong();
        v.number = rs.Text(3).trimmed();
        v.firstPage = rs.Value(4).toInt();
        v.pages = rs.Value(5).toInt();
        v.reprint = rs.Value(6).toInt() != 0;
        v.sheet = rs.Value(7).toInt();
        v.slot = rs.Value(8).toInt();
        out << v;
    }
    return out;
}

std::optional<LoggedRun> PrintLog::lastRunOf(const QDate &day, qint64 serial)
{
    Recordset rs = m_db.Open(selectLastRun(dialectOf(m_db), day, serial).text);
    if (rs.Eof())
        return std::nullopt;
    return runOf(rs);
}

} // namespace korvada
