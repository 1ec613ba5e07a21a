/*
 * Builds the per-voucher temporary line table, which sums the entries of [04会计凭证] by account
 * through dialect-specific SQL, and fills in the titles and line count of a prepared voucher. The
 * plain and summary expressions are built lazily; ensureBuilt builds whichever is still missing.
 * lineTableBuild returns the statements drop, create-and-fill and count without running them,
 * while BuildLineTable runs them on the connection. Every statement uses the work table that
 * TempTable names from the workstation. LookupXyzjlx reads the voucher's 现银转记类型 from [04会计凭证A].
 */
#include "data/LineAssembly.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include <korvada/Recordset.h>
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "data/LineDialect.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace korvada {

namespace {

const QString kEntries = QStringLiteral("[04会计凭证]");

// The CREATE TABLE column lists, without the numbering column; 分录顺序号
// numbers the lines from 2 on receipts, whose entry 1 is the cash/bank entry.
struct TableShape
{
    const char *columns;
    const char *insertColumns;
};

// Rows follow the kind, with kinds past Transfer sharing the Transfer row. The columns follow
// `split`. Each column list opens with '(' and ends with a comma, so the numbering column and ')'
// can be appended. Each insert list matches the order of the select list its kind builds.
const TableShape kShapes[3][2] = {
    {{"([摘 要] nvarchar(500),[应 贷 科 目] nvarchar(500),外币金额 nvarchar(50),[汇   率] nvarchar(50),[金 额] "
      "nvarchar(50),[贷 方] NVARCHAR(50),凭证连续编号 INT,",
      "[摘 要],[应 贷 科 目],外币金额,[汇   率],[金 额],[贷 方] ,凭证连续编号"},
     {"([摘 要] nvarchar(500),一级科目 nvarchar(500),明细科目 nvarchar(500),外币金额 nvarchar(50),[汇   率] "
      "nvarchar(50),[金 额] nvarchar(50),[贷 方] NVARCHAR(50),凭证连续编号 INT,",
      "[摘 要],[一级科目],明细科目,外币金额,[汇   率],[金 额],[贷 方] ,凭证连续编号"}},
    {{"([摘 要] nvarchar(500),[应 借 科 目] nvarchar(500),外币金额 nvarchar(50),[汇   率] nvarchar(50),[金 额] "
      "nvarchar(50),[借 方] NVARCHAR(50), 凭证连续编号 INT,",
      "[摘 要],[应 借 科 目],外币金额,[汇   率],[金 额],[借 方],凭证连续编号"},
     {"([摘 要] nvarchar(500),[一级科目] nvarchar(500),明细科目 nvarchar(500),外币金额 nvarchar(50),[汇   率] "
      "nvarchar(50),[金 额] nvarchar(50),[借 方] NVARCHAR(50), 凭证连续编号 INT,",
      "[摘 要],[一级科目],明细科目,外币金额,[汇   率],[金 额],[借 方], 凭证连续编号"}},
    {{"([摘 要] nvarchar(500),[会 计 科 目] nvarchar(500),外币金额 nvarchar(50),[汇   率] nvarchar(50),外币借方 "
      "NVARCHAR(50),外币贷方 NVARCHAR(50),[借 方] nvarchar(50),[贷 方] nvarchar(50),凭证连续编号 INT,",
      "[摘 要],[会 计 科 目],外币金额,[汇   率],外币借方,外币贷方,[借 方],[贷 方],凭证连续编号"},
     {"([摘 要] nvarchar(500),[一级科目] nvarchar(500),明细科目 nvarchar(500),外币金额 nvarchar(50),[汇   率] "
      "nvarchar(50),外币借方 NVARCHAR(50),外币贷方 NVARCHAR(50),[借 方] nvarchar(50),[贷 方] nvarchar(50),凭证连续编号 "
      "INT,",
      "[摘 要],[一级科目],明细科目,外币金额,[汇   率],外币借方,外币贷方,[借 方],[贷 方],凭证连续编号"}},
};

// Text values are parsed from their first ten characters, so "2026-11-01 00:00:00" gives that day.
// Text in any other form gives an invalid date.
QDate dayOfValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QString countStatement(const QString &table)
{
    return QStringLiteral("SELECT COUNT(*) FROM ") + table;
}

} // namespace

VoucherKey VoucherKey::fromRecord(const Recordset &voucher)
{
    VoucherKey key;
    key.serial = voucher.Value(QStringLiteral("凭证连续编号")).toLongLong();
    key.day = dayOfValue(voucher.Value(QStringLiteral("凭证录入日期")));
    key.entryCount = voucher.Value(QStringLiteral("分录条数")).toInt();
    return key;
}

LineAssembly::LineAssembly(Connection &connection, const LineOptions &options)
    : m_connection(&connection), m_dialect(LineDialect::create(dialectOf(connection))), m_options(options)
{
}

// Without a connection, only statement building works; connection() throws for anything that
// executes.
LineAssembly::LineAssembly(const SqlDialect &dialect, const LineOptions &options)
    : m_dialect(LineDialect::create(dialect)), m_options(options)
{
}

Connection &LineAssembly::connection() const
{
    if (!m_connection)
        throw Error(QStringLiteral("The voucher line assembly has no database connection"));
    return *m_connection;
}

LineAssembly::~LineAssembly() = default;

void LineAssembly::BuildPlainExpressions()
{
    m_plain = LineExpressions(*m_dialect, m_options).plain();
    m_plainBuilt = true;
}

bool LineAssembly::SaveSummarySettings(const SummaryControls &controls)
{
    const std::optional<QString> levels = controls.levelsText();
    const std::optional<bool> toAccount = controls.toAccount();
    if (levels) {
        // The whole part of the text's leading number ("2级" is 2); below 1 reads back as 1.
        const double value = SettingsStore::numericValue(*levels);
        // Trace: "0" gives 1, and "40000" is capped at 32767. NaN or infinite values also give 1.
        m_options.Hzjs = value < 1 || !std::isfinite(value) ? 1 : int(std::min(value, 32767.0));
    }
    if (toAccount)
        m_options.Hzkm = *toAccount;
    // Keeps the level count at 1 or more even when no text was given.
    m_options.Hzjs = std::max(1, m_options.Hzjs);

    if (!m_plainBuilt)
        BuildPlainExpressions();
    // The summary expressions are cached against a copy of the options with Xyzjlx zeroed. They
    // are rebuilt only when another option changes, and that rebuild also refreshes the plain
    // MxkmNameText.
    LineOptions key = m_options;
    key.Xyzjlx = 0; // changes per voucher, enters no expression
    if (m_summaryFrom != key) {
        const LineExpressions expressions(*m_dialect, m_options);
        m_summary = expressions.summary();
        m_plain.MxkmNameText = expressions.plain().MxkmNameText;
        m_summaryFrom = key;
    }
    return levels || toAccount;
}

void LineAssembly::ensureBuilt()
{
    if (!m_plainBuilt)
        BuildPlainExpressions();
    // The first summary build happens here, through SaveSummarySettings without control arguments.
    if (!m_summaryFrom)
        SaveSummarySettings();
}

QString LineAssembly::TempTable() const
{
    // The workstation from the options wins. Only an empty one falls back to the connection's.
    const QString name =
        m_options.workstation.isEmpty() && m_connection ? m_connection->workstation() : m_options.workstation;
    // The trailing space lets callers append the next SQL word directly.
    return m_dialect->globalTempTable(QStringLiteral("##") + name + QStringLiteral("_Pz")) + u' ';
}

QString LineAssembly::dayFilter(const QDate &day, QVariantList &params) const
{
    // The day is bound as a parameter appended to `params`. Its placeholder must appear in the
    // text in the same order as the values in the list.
    return QStringLiteral("  and ") + m_dialect->dayOf(QStringLiteral("凭证录入日期")) + u'=' + m_dialect->argument(day, params);
}

QString LineAssembly::serialArg(qint64 serial, QVariantList &params) const
{
    return m_dialect->argument(serial, params);
}

QString LineAssembly::voucherFilter(const VoucherKey &voucher, QVariantList &params) const
{
    // Serial is bound before day, matching their order in the returned text.
    const QString serial = serialArg(voucher.serial, params);
    const QString day = dayFilter(voucher.day, params);
    return QStringLiteral("凭证连续编号=") + serial + day;
}

QList<LineStatement> LineAssembly::lineTableStatements(int kind, bool split, const VoucherKey &voucher) const
{
    // A kind outside the range yields no statements, so only the drop and count run.
    if (kind < Receipt || kind > General)
        return {};
    const PlainExpressions &p = m_plain;
    const SummaryExpressions &s = m_summary;
    const QString table = TempTable();
    const int shape = std::min(kind, int(Transfer));
    const int seed = kind == Receipt ? 2 : 1;

    // The split variant's detail column prints codes when the kind's account-code option is on.
    const bool codes = kind <= Payment ? m_options.SFKmdm : m_options.JZKmdm;
    const QString detail = codes ? p.MxkmBriefText : s.HzMxkmText;

    QStringList select;
    QString grouping;
    QString ordering;
    // Without split, lines group by the account text (receipt, payment) or by the account group
    // key (other kinds). With split, they group by first-level account and detail account.
    if (!split) {
        grouping = m_dialect->groupKey(kind <= Payment ? s.HzKmText : s.HzKmGroup);
        if (kind == Receipt) {
            // The credit sum fills both [金 额] and [贷 方]. A payment does the same with the debit
            // sum.
            select = {s.HzZyExpr, s.HzKmText + QStringLiteral(" as [应 贷 科 目]"), s.HzWbjeExpr + QStringLiteral(" as 外币金额"),
                      s.HzHlExpr + QStringLiteral(" as [汇   率]"), s.HzDfjeExpr + QStringLiteral(" AS [金 额]"), s.HzDfjeExpr,
                      QStringLiteral("max(凭证连续编号)")};
        } else if (kind == Payment) {
            select = {s.HzZyExpr,  s.HzKmText + QStringLiteral(" as [应 借 科 目]"), s.HzWbjeExpr, s.HzHlExpr,
                      s.HzJfjeExpr + QStringLiteral(" AS [金 额]"), s.HzJfjeExpr, QStringLiteral("max(凭证连续编号)")};
        } else {
            select = {s.HzZyExpr,     s.HzKmExpr,    s.HzWbjeExpr,
                      s.HzHlExpr,     p.SumWbjfExpr, p.SumWbdfExpr,
                      s.HzJfjeExpr + QStringLiteral(" AS [借 方]"), s.HzDfjeExpr + QStringLiteral(" AS [贷 方]"),
                      QStringLiteral("max(凭证连续编号)")};
        }
    } else {
        grouping = m_dialect->groupKey(s.HzYjkmText) + u',' + m_dialect->groupKey(detail);
        if (kind == Receipt) {
            select = {s.HzZyExpr,  s.HzYjkmText + QStringLiteral(" as 一级科目"), detail + QStringLiteral(" as 明细科目"),
                      s.HzWbjeExpr, s.HzHlExpr, s.HzDfjeExpr + QStringLiteral(" AS [贷 方]"), s.HzDfjeExpr,
                      QStringLiteral("MAX(凭证连续编号)")};
        } else if (kind == Payment) {
            select = {s.HzZyExpr, s.HzYjkmText, detail, s.HzWbjeExpr, s.HzHlExpr, s.HzJfjeExpr, s.HzJfjeExpr,
                      QStringLiteral("MAX(凭证连续编号)")};
        } else {
            select = {s.HzZyExpr,     s.HzYjkmText, detail,       s.HzWbjeExpr, s.HzHlExpr,
                      p.SumWbjfExpr,  p.SumWbdfExpr, s.HzJfjeExpr, s.HzDfjeExpr, QStringLiteral("MAX(凭证连续编号)")};
        }
    }
    // Lines follow each group's first entry; a payment's, its last (its cash entry is last).
    const QString orderKey = kind == Payment ? QStringLiteral("max(分录顺序号)") : QStringLiteral("min(分录顺序号)");
    ordering = QStringLiteral(" order by ") + orderKey;

    QString insertColumns = QString::fromUtf8(kShapes[shape][split].insertColumns);
    // A non-empty expression means 分录顺序号 is filled explicitly. An empty one leaves the column to
    // what identityColumn declares.
    const QString number = m_dialect->insertedRowNumber(orderKey, seed);
    if (!number.isEmpty()) {
        insertColumns += QStringLiteral(",分录顺序号");
        select << number;
    }

    QVariantList params;
    QString where;
    // A receipt drops entry 1, its cash/bank entry. A payment drops entry entryCount + 1. Its
    // parameter is bound before the voucher filter's, matching the text order.
    if (kind == Receipt)
        where = QStringLiteral("分录顺序号<>1");
    else if (kind == Payment)
        where = QStringLiteral("分录顺序号<>") + m_dialect->argument(voucher.entryCount + 1, params);
    const QString filter = voucherFilter(voucher, params);
    where = (where.isEmpty() ? QString() : where + QStringLiteral(" and  ")) + filter;

    const QString create = QStringLiteral("create table ") + table + QString::fromUtf8(kShapes[shape][split].columns)
        + m_dialect->identityColumn(QStringLiteral("分录顺序号"), seed) + u')';
    const QString insert = QStringLiteral("insert into ") + table + QStringLiteral(" (") + insertColumns
        + QStringLiteral(") select ") + select.join(u',') + QStringLiteral(" FROM ") + kEntries
        + (split ? QStringLiteral(" as a ") : QStringLiteral(" ")) + m_dialect->nolock() + QStringLiteral(" WHERE ") + where
        + QStringLiteral(" group by ") + grouping + ordering;

    // The split variant creates first and fills afterwards; the single one sends both together.
    if (!split) {
        // Only the single variant tries one combined batch. If the dialect cannot merge create and
        // insert into one statement, the two are sent separately. The create statement binds no
        // parameters.
        const QStringList batch = m_dialect->batch({create, insert});
        if (batch.size() == 1)
            return {{batch.first(), params}};
    }
    return {{create, {}}, {insert, params}};
}

QList<LineStatement> LineAssembly::lineTableBuild(int kind, bool split, const VoucherKey &voucher)
{
    ensureBuilt();
    const QString table = TempTable();
    // Drop, build and count, in the order BuildLineTable runs them, so the statements can be sent
    // elsewhere.
    QList<LineStatement> statements{{m_dialect->sql().dropWorkTable(table), {}}};
    statements += lineTableStatements(kind, split, voucher);
    statements.append({countStatement(table), {}});
    return statements;
}

int LineAssembly::BuildLineTable(int kind, bool split, const VoucherKey &voucher, bool strict)
{
    ensureBuilt();
    const QString table = TempTable();
    // A failed drop is ignored: there may be no table from an earlier voucher.
    try {
        // The table of the previous voucher, or none yet: either way the build starts afresh.
        connection().Execute(m_dialect->sql().dropWorkTable(table));
    } catch (const Error &) {
    }
    try {
        for (const LineStatement &statement : lineTableStatements(kind, split, voucher))
            connection().Execute(statement.text, statement.params);
        const QVariant count = connection().scalar(countStatement(table));
        // A count that comes back empty is taken as 0 lines.
        return count.isValid() ? count.toInt() : 0;
    } catch (const Error &e) {
        // Strict callers get the error. Others see it in a message box and get 0 lines.
        if (strict)
            throw;
        (m_prompt ? *m_prompt : Prompt::instance()).information(QStringLiteral("提示"), e.description());
        return 0;
    }
}

QString LineAssembly::localTitle(int bhlx, int xyzjlx)
{
    // Bhlx 8 picks the title by 现银转记类型: 0 gives cash, 1 bank, any other value transfer. Every
    // other Bhlx uses one general title.
    if (bhlx != 8)
        return QStringLiteral("记  帐  凭  证");
    if (xyzjlx == 0)
        return QStringLiteral("现  金  凭  证");
    if (xyzjlx == 1)
        return QStringLiteral("银  行  凭  证");
    return QStringLiteral("转  帐  凭  证");
}

QString LineAssembly::foreignTitle(int bhlx, int xyzjlx)
{
    // The same choice as localTitle, with wider letter spacing.
    if (bhlx != 8)
        return QStringLiteral("记   帐   凭   证");
    if (xyzjlx == 0)
        return QStringLiteral("现   金   凭   证");
    if (xyzjlx == 1)
        return QStringLiteral("银   行   凭   证");
    return QStringLiteral("转   帐   凭   证");
}

int LineAssembly::preparedKind(int kind) const
{
    // With DyLx 1 every voucher is prepared as the general kind, and its line table takes the
    // general shape.
    return m_options.DyLx == 1 ? int(General) : kind;
}

PreparedVoucher LineAssembly::preparedWith(int kind, int lineCount, int xyzjlx) const
{
    PreparedVoucher prepared;
    prepared.Rmbzjs = localTitle(m_options.Bhlx, xyzjlx);
    prepared.Wbjzs = foreignTitle(m_options.Bhlx, xyzjlx);
    prepared.kind = preparedKind(kind);
    prepared.lineCount = lineCount;
    return prepared;
}

PreparedVoucher LineAssembly::PrepareVoucher(bool split, int kind, const VoucherKey &voucher, bool strict)
{
    // Without Hzpz no table is built, and the voucher's own entry count serves as the line count.
    const int count =
        m_options.Hzpz ? BuildLineTable(preparedKind(kind), split, voucher, strict) : voucher.entryCount;
    // The title uses the stored Xyzjlx option, not a value read by LookupXyzjlx.
    return preparedWith(kind, count, m_options.Xyzjlx);
}

LineStatement LineAssembly::xyzjlxStatement(const VoucherKey &voucher) const
{
    LineStatement statement;
    // Here day is bound before serial, matching the text that follows.
    const QString day = m_dialect->argument(voucher.day, statement.params);
    const QString serial = serialArg(voucher.serial, statement.params);
    statement.text = m_dialect->sql().selectTop1(QStringLiteral("现银转记类型"),
                                                 QStringLiteral("FROM [04会计凭证A] where ")
                                                     + m_dialect->dayOf(QStringLiteral("凭证录入日期")) + u'=' + day
                                                     + QStringLiteral(" and 凭证连续编号=") + serial);
    return statement;
}

int LineAssembly::LookupXyzjlx(const VoucherKey &voucher, bool strict) const
{
    // Only Bhlx 8 reads the type. Every other numbering gives 0 without touching the database.
    if (m_options.Bhlx != 8)
        return 0;
    try {
        const LineStatement statement = xyzjlxStatement(voucher);
        const QVariant value = connection().scalar(statement.text, statement.params);
        // The value is read as a number and truncated. No row gives 0.
        return value.isValid() ? int(value.toDouble()) : 0;
    } catch (const Error &) {
        if (strict)
            throw;
        return 0; // a failed read counts as no row
    }
}

} // namespace korvada
