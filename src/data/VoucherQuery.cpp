/*
 * Turns the values of the voucher query panel into the list query over [05凭证相关内容], which keeps
 * only vouchers with a matching line in [04会计凭证]. resolved() first gives every blank or zero range
 * concrete bounds. listQuery writes amounts and serial numbers into the text as literals, and
 * binds every prefix text through a SqlStatement in the order the text uses them. numberingList
 * and numberingBounds turn positions in one month's list of a kind and number prefix into 凭证连续编号
 * bounds, which the caller hands to listQuery as numberingLow and numberingHigh.
 */
#include "data/VoucherQuery.h"

#include <korvada/Connection.h>
#include <korvada/Recordset.h>
#include "data/VoucherList.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "db/SqlStatement.h"

#include <tuple>

namespace korvada {

namespace {

// A bound as the statement carries it: a plain decimal, never an exponent.
QString plain(double value)
{
    // Fixed notation keeps 999999999 from turning into an exponent. Trailing zeros and then a lone
    // point are chopped: 12.5 gives "12.5000" and then "12.5"; 3 gives "3.0000" and then "3". A
    // tiny negative prints as "-0.0000", which chops to "-0" and is returned as "0".
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Both fields 0 (or blank): `bothZero`; only the upper one: the lower value up to `ceiling`.
std::pair<double, double> resolve(const VoucherQuery::Range &r, double bothZeroLow, double ceiling)
{
    // Examples: low 0 and high 0 give bothZeroLow..ceiling; low 5 and high 0 give 5..ceiling; low
    // 5 and high 20 give 5..20. A zero upper field therefore means no upper limit, never an upper
    // limit of 0.
    if (r.low.value == 0 && r.high.value == 0)
        return {bothZeroLow, ceiling};
    if (r.high.value == 0)
        return {r.low.value, ceiling};
    return {r.low.value, r.high.value};
}

// "like '<text>%'": the user's wildcards keep their meaning.
QString like(SqlStatement &s, const QString &text)
{
    // The text plus '%' goes in as one bound value, so the caller's text is matched as a prefix;
    // trimming is left to the caller.
    return QStringLiteral(" like ") + s.value(text + u'%');
}

} // namespace

QString VoucherQuery::kindDigitOf(const QString &entry)
{
    if (entry.isEmpty())
        return QString();
    const QChar first = entry.at(0);
    // Only the first character counts, so an entry such as "收款" still gives "0". 收 and 现 share a
    // digit, as do 付 and 银, so both kind lists map onto the same 0..3 codes.
    if (first == u'收' || first == u'现')
        return QStringLiteral("0");
    if (first == u'付' || first == u'银')
        return QStringLiteral("1");
    if (first == u'转')
        return QStringLiteral("2");
    if (first == u'记')
        return QStringLiteral("3");
    return entry;
}

QStringList VoucherQuery::kindEntries(int bhlx)
{
    // Under type 8 only the first two entries change; their digits stay 0 and 1 through
    // kindDigitOf.
    if (bhlx == 8)
        return {QStringLiteral("现"), QStringLiteral("银"), QStringLiteral("转"), QStringLiteral("记")};
    return {QStringLiteral("收"), QStringLiteral("付"), QStringLiteral("转"), QStringLiteral("记")};
}

QStringList VoucherQuery::numberingEntries()
{
    return {QStringLiteral("默认编号"),       QStringLiteral("连续编号"),       QStringLiteral("现银转编号"),
            QStringLiteral("现银转收付编号"), QStringLiteral("现银转明细编号"), QStringLiteral("现银转明细收付编号")};
}

VoucherQuery::Resolved VoucherQuery::resolved() const
{
    Resolved r;
    // A blank lower amount lets negative lines through, down to -99999999. A lower amount typed as
    // 0 with upper 0 gives 0..999999999, which leaves negatives out. Totals use -999999999
    // instead.
    std::tie(r.lineLow, r.lineHigh) = resolve(lineAmount, lineAmount.low.blank ? -99999999 : 0, 999999999);
    std::tie(r.totalLow, r.totalHigh) = resolve(total, total.low.blank ? -999999999 : 0, 999999999);
    // Serial and position ranges fall back to 0..NumberCeiling; fractional values are truncated by
    // the qint64 casts.
    const auto serials = resolve(serial, 0, double(NumberCeiling));
    r.serialLow = qint64(serials.first);
    r.serialHigh = qint64(serials.second);
    const auto positions = resolve(position, 0, double(NumberCeiling));
    r.positionFrom = qint64(positions.first);
    r.positionTo = qint64(positions.second);
    return r;
}

VoucherQuery::Statement VoucherQuery::numberingList(const SqlDialect &dialect, const QString &month,
                                                    const QString &kindDigit, const QString &numberPrefix)
{
    SqlStatement s(dialect);
    // The month must match exactly, and the kind digit is tested against the one-character cast of
    // 收付转记类型. The prefix compares the leading characters of 凭证编号 by length, with no wildcards,
    // unlike listQuery's LIKE. Ordering by serial makes row n position n.
    s << QStringLiteral(" select * from [05凭证相关内容] ") << dialect.nolock() << QStringLiteral(" where 工作年月=")
      << s.value(month) << QStringLiteral(" and ");
    s << dialect.position(s.value(kindDigit), QStringLiteral("cast(收付转记类型 as nvarchar(1))"))
      << QStringLiteral(">0 and ");
    const QString length = dialect.lengthOf(s.value(numberPrefix));
    s << dialect.leftOf(QStringLiteral("凭证编号"), length) << QStringLiteral("=") << s.value(numberPrefix)
      << QStringLiteral(" order by 凭证连续编号");
    return Statement{s.text(), s.params()};
}

std::pair<qint64, qint64> VoucherQuery::numberingBounds(Connection &db, const QString &month,
                                                        const QString &kindDigit, const QString &numberPrefix,
                                                        qint64 from, qint64 to)
{
    // These defaults restrict nothing: 1..NumberCeiling.
    std::pair<qint64, qint64> bounds{1, NumberCeiling};
    if (kindDigit.isEmpty())
        return bounds; // no voucher has an empty kind
    const Statement s = numberingList(dialectOf(db), month, kindDigit, numberPrefix);
    Recordset list = db.Open(s.text, s.params);
    const qint64 count = list.RecordCount();
    // Every call rewinds, then moves position-1 rows, so position 1 reads the first row.
    auto serialAt = [&](qint64 position) {
        list.MoveFirst();
        list.Move(int(position - 1));
        return list.Value(QStringLiteral("凭证连续编号")).toLongLong();
    };
    // The comparisons are strict, so a position equal to the row count does not bound. With 10
    // rows, from 3 and to 10, first becomes row 3's serial and second stays NumberCeiling.
    if (from >= 1 && from < count)
        bounds.first = serialAt(from);
    if (to >= 1 && to < count)
        bounds.second = serialAt(to);
    return bounds;
}

VoucherQuery::Statement VoucherQuery::listQuery(const SqlDialect &dialect, int bhlx, qint64 numberingLow,
                                                qint64 numberingHigh) const
{
    const Resolved r = resolved();
    QString columns = VoucherList::columnList();
    QString order = QStringLiteral(" order by 工作年月,凭证连续编号");
    if (!defaultNumbering) {
        // The Bh column then shows 连续编号. The int cast sorts "10" after "9" within a month.
        columns.replace(QStringLiteral("凭证编号 as Bh"), QStringLiteral("连续编号 as Bh"));
        order = QStringLiteral(" order by 工作年月,cast(连续编号 as int),凭证连续编号");
    }
    const QString kindColumn = bhlx == 8 ? QStringLiteral("现银转记类型") : QStringLiteral("收付转记类型");
    const QString isNull = dialect.function(QStringLiteral("isnull"));
    // Debit plus credit, with nulls as 0, so a line counts by whichever side it carries.
    const QString lineSum = u'(' + isNull + QStringLiteral("(借方金额,0)+") + isNull + QStringLiteral("(贷方金额,0))");
    const QString day = QStringLiteral("凭证录入日期");
    const QString dates = u'(' + dialect.compareDate(day, QStringLiteral(">="), from) + QStringLiteral(" and ")
        + dialect.compareDate(day, QStringLiteral("<="), to) + u')';

    // One value after the other: they are bound in the order of the text.
    SqlStatement b(dialect);
    // Only the like() texts go through b. The bounds and serials are formatted from numbers, and
    // extraCondition is inserted as its own text.
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM [05凭证相关内容] ") + dialect.nolock()
        + QStringLiteral(" where 凭证编号");
    sql += like(b, numberPrefix);
    if (unprintedOnly)
        sql += QStringLiteral(" and 是否打印=0");
    if (!extraCondition.isEmpty())
        sql += QStringLiteral(" and ") + extraCondition;
    // A null 制单 reads as '', so a blank preparer still matches vouchers that have no preparer.
    sql += QStringLiteral(" and  (凭证合计数>=") + plain(r.totalLow) + QStringLiteral(" and 凭证合计数<=")
        + plain(r.totalHigh) + QStringLiteral(") and  ") + isNull + QStringLiteral("(制单,'')");
    sql += like(b, preparer.trimmed());
    sql += QStringLiteral(" and ") + dates;
    // The same line must meet every condition at once: amount, account name, kind, account code
    // and summary.
    sql += QStringLiteral(" AND (凭证连续编号") + dialect.inSubquery() + QStringLiteral("(select ");
    // The server's text reads the lines without the hint when only unprinted vouchers are asked for.
    sql += QStringLiteral("凭证连续编号 from [04会计凭证] ") + (unprintedOnly ? QString() : dialect.nolock())
        + QStringLiteral(" where (") + lineSum + QStringLiteral(">=") + plain(r.lineLow) + QStringLiteral(" and ")
        + lineSum + QStringLiteral("<=") + plain(r.lineHigh) + QStringLiteral(") and 科目名称");
    sql += like(b, accountName.trimmed());
    sql += QStringLiteral(" and ") + dates + QStringLiteral(" and cast(") + kindColumn + QStringLiteral(" as nvarchar(1))");
    sql += like(b, kindDigit.trimmed());
    sql += QStringLiteral(" and 科目代码");
    sql += like(b, accountCode.trimmed());
    sql += QStringLiteral(" and 摘要");
    sql += like(b, summary.trimmed());
    // Both windows must hold: the panel's serial range and the numbering bounds.
    sql += QStringLiteral(")) and (凭证连续编号>=") + QString::number(r.serialLow) + QStringLiteral(" and 凭证连续编号<=")
        + QString::number(r.serialHigh) + QStringLiteral(") and (凭证连续编号>=") + QString::number(numberingLow)
        + QStringLiteral(" and 凭证连续编号<=") + QString::number(numberingHigh) + u')' + order;
    // The parameters come in text order: number prefix, preparer, account name, kind digit,
    // account code, summary.
    return Statement{sql, b.params()};
}

} // namespace korvada
