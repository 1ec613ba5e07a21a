/*
 * Builds the SQL for a layout's line rows and total rows. One-page statements read all of a
 * voucher's entries from [04会计凭证]; page statements limit 分录顺序号 to the LongVoucher range of a page.
 * The hz variants read the summarised TempTable instead. Each statement carries its own params
 * list, filled through serialArg and dayFilter in the order their '?' appear in the text.
 */
#include "render/NormalQueries.h"

#include <korvada/Connection.h>
#include "data/LineDialect.h"
#include "db/SqlDialect.h"
#include "render/LongVoucher.h"

namespace korvada {

namespace {

const QString kTotal = QStringLiteral("'合 计'");

} // namespace

QString NormalQueries::entryTable(bool aliasA) const
{
    // The text ends in " WHERE " so that callers append conditions directly. The alias "a" is
    // added only on request.
    return QStringLiteral(" FROM [04会计凭证] ") + (aliasA ? QStringLiteral("as a ") : QString())
        + m_lines.dialect().sql().nolock() + QStringLiteral(" WHERE ");
}

QString NormalQueries::concat(const QString &a, const QString &b) const
{
    return m_lines.dialect().sql().concat({a, b});
}

// The dialect gets the server's template, written with the cast in the case the caller asks for.
QString NormalQueries::sumOfMoneyTexts(const QString &column, bool upperCaseCast) const
{
    // TempTable holds formatted money texts ("1,234.50", '' for zero); the
    // server's texts spell the cast in either case.
    return m_lines.dialect().sql().sumOfMoneyTexts(
        column, upperCaseCast ? QStringLiteral("convert(nvarchar(50),sum(cast(%1 AS MONEY)),1)")
                              : QStringLiteral("convert(nvarchar(50),sum(cast(%1 as money)),1)"));
}

QString NormalQueries::rangeFilter(int layoutKind, bool running, int page, int lineCount, const VoucherKey &voucher,
                                   QVariantList &params) const
{
    // Running ranges have no lower bound, so the total covers every earlier page as well.
    const LongVoucher::EntryRange r = running ? LongVoucher::runningEntries(layoutKind, page, lineCount)
                                              : LongVoucher::pageEntries(layoutKind, page, lineCount);
    QString s;
    // Example: kind 1, page 2, not running, lineCount 7 gives 分录顺序号>=6 and 分录顺序号<=10 and 分录顺序号<>?,
    // with 8 bound.
    if (r.first > 0)
        s += QStringLiteral("分录顺序号>=") + QString::number(r.first) + QStringLiteral(" and ");
    // Only a receipt's running range sets excluded, which leaves its cash line, entry 1, out of
    // the sum. For a receipt page, the range itself starts after entry 1.
    if (layoutKind == 0 && r.excluded)
        s += QStringLiteral("分录顺序号<>1 and ");
    s += QStringLiteral("分录顺序号<=") + QString::number(r.last);
    // Payments always exclude entry lineCount + 1, their cash line, even when it falls outside the
    // range.
    if (layoutKind == 1)
        s += QStringLiteral(" and 分录顺序号<>") + m_lines.serialArg(r.excluded, params);
    s += QStringLiteral(" and  凭证连续编号=") + m_lines.serialArg(voucher.serial, params);
    return s;
}

LineStatement NormalQueries::onePageLines(const NormalLayout &l, const VoucherKey &v, bool hz) const
{
    const PlainExpressions &p = m_lines.plain();
    const SummaryExpressions &h = m_lines.summary();
    // hz switches every column to its summary expression; the select shape stays the same.
    const QString zy = hz ? h.HzZyExpr : p.ZyExpr;
    const QString kmText = hz ? h.HzKmText : p.KmText;
    const QString kmExpr = hz ? h.HzKmExpr : p.KmExpr;
    const QString wbje = hz ? h.HzWbjeExpr : p.WbjeExpr;
    const QString hl = hz ? h.HzHlExpr : p.HlExpr;
    const QString jfje = hz ? h.HzJfjeExpr : p.JfjeExpr;
    const QString dfje = hz ? h.HzDfjeExpr : p.DfjeExpr;

    LineStatement st;
    QString &s = st.text;
    s = QStringLiteral(" select ") + zy + u',';
    if (!l.foreign) {
        if (l.kind == 0)
            s += kmText + QStringLiteral(" as [应 贷 科 目],") + dfje + QStringLiteral(" AS [金 额]");
        else if (l.kind == 1)
            s += kmText + QStringLiteral(" as [应 借 科 目],") + jfje + QStringLiteral(" AS [金 额]");
        else
            s += kmExpr + u',' + jfje + QStringLiteral(" AS [借 方],") + dfje + QStringLiteral(" AS [贷 方]");
    } else {
        s += kmExpr + u',' + wbje + QStringLiteral(" as 外币金额,") + hl + QStringLiteral(" as [汇   率],");
        if (l.kind == 0)
            s += dfje + QStringLiteral(" AS [金 额]");
        else if (l.kind == 1)
            s += jfje + QStringLiteral(" AS [金 额]");
        else
            s += jfje + QStringLiteral(" AS [借 方],") + dfje + QStringLiteral(" AS [贷 方]");
    }
    // Foreign layouts alias the table as "a".
    s += entryTable(l.foreign);
    // Receipts drop entry 1 and payments drop entry entryCount + 1, their cash lines, so only the
    // opposite-side lines print.
    if (l.kind == 0)
        s += QStringLiteral("分录顺序号<>1 and ");
    else if (l.kind == 1)
        s += QStringLiteral("分录顺序号<>") + m_lines.serialArg(v.entryCount + 1, st.params) + QStringLiteral(" and ");
    s += QStringLiteral(" 凭证连续编号=") + m_lines.serialArg(v.serial, st.params);
    s += m_lines.dayFilter(v.day, st.params);
    if (!hz) {
        s += QStringLiteral(" order by 分录顺序号");
    } else {
        // Local cash layouts group by the account text, and the rest by the summary group
        // expression. Payments order groups by their last entry, the rest by their first.
        const bool cashText = !l.foreign && (l.kind == 0 || l.kind == 1);
        s += QStringLiteral(" group by ") + (cashText ? h.HzKmText : h.HzKmGroup);
        s += l.kind == 1 ? QStringLiteral(" order by max(分录顺序号)") : QStringLiteral(" order by min(分录顺序号)");
    }
    return st;
}

// The select list of a layout's total row over the entry table (one page and
// running totals alike).
QString NormalQueries::totalsSelect(const NormalLayout &l) const
{
    const PlainExpressions &p = m_lines.plain();
    if (!l.foreign) {
        QString s = QStringLiteral(" select '合 计' as '合计',");
        if (l.kind == 0)
            return s + p.SumDfExpr + QStringLiteral(" AS [金 额]");
        if (l.kind == 1)
            return s + p.SumJfExpr + QStringLiteral(" AS [金 额]");
        return s + p.SumJfExpr + QStringLiteral(" AS [借 方],") + p.SumDfExpr + QStringLiteral(" AS [贷 方]");
    }
    // Foreign cash totals prefix the foreign sum with a space, leave 汇率 empty and end with the
    // local pair expression.
    if (l.kind == 0)
        return QStringLiteral(" select '合 计' as [合计],") + concat(QStringLiteral("' ' "), p.SumWbdfExpr)
            + QStringLiteral(" as '合计:','' as 汇率,") + p.SumDfPair;
    if (l.kind == 1)
        return QStringLiteral(" select '合 计' as [合计],") + concat(QStringLiteral("' '"), p.SumWbjfExpr)
            + QStringLiteral(" as '合计:','' as 汇率,") + p.SumJfPair;
    return QStringLiteral(" select '合 计(Total):' as '合计',") + p.SumJfExpr + QStringLiteral(" AS [借 方],")
        + p.SumDfExpr + QStringLiteral(" AS [贷 方]");
}

LineStatement NormalQueries::onePageTotals(const NormalLayout &l, const VoucherKey &v) const
{
    LineStatement st;
    QString &s = st.text;
    // The same exclusions as onePageLines, but the table is never aliased.
    s = totalsSelect(l) + entryTable(false);
    if (l.kind == 0)
        s += QStringLiteral("分录顺序号<>1 and ");
    else if (l.kind == 1)
        s += QStringLiteral("分录顺序号<>") + m_lines.serialArg(v.entryCount + 1, st.params) + QStringLiteral(" and  ");
    s += QStringLiteral("凭证连续编号=") + m_lines.serialArg(v.serial, st.params);
    s += m_lines.dayFilter(v.day, st.params) + u' ';
    return st;
}

LineStatement NormalQueries::pageLines(const NormalLayout &l, const VoucherKey &v, bool hz, int page,
                                       int lineCount) const
{
    LineStatement st;
    QString &s = st.text;
    if (hz) {
        // TempTable rows are read with only the range and serial filters, with no day filter.
        const QString t = m_lines.TempTable();
        if (!l.foreign) {
            if (l.kind == 0)
                s = QStringLiteral("select [摘 要],[应 贷 科 目],[金 额] FROM ") + t + QStringLiteral(" WHERE ")
                    + rangeFilter(l.kind, false, page, lineCount, v, st.params) + QStringLiteral(" ORDER BY 分录顺序号");
            else if (l.kind == 1)
                s = QStringLiteral("SELECT [摘 要],[应 借 科 目],[金 额] FROM ") + t + QStringLiteral(" WHERE ")
                    + rangeFilter(l.kind, false, page, lineCount, v, st.params)
                    + QStringLiteral("   order by 分录顺序号");
            else
                s = QStringLiteral("select [摘 要],[会 计 科 目],[借 方],[贷 方] FROM ") + t + QStringLiteral(" WHERE  ")
                    + rangeFilter(l.kind, false, page, lineCount, v, st.params) + QStringLiteral(" order by 分录顺序号");
        } else {
            if (l.kind == 0)
                s = QStringLiteral("select [摘 要],[应 贷 科 目],a.外币金额,a.[汇   率],a.[金 额] FROM ") + t
                    + QStringLiteral(" as a WHERE ") + rangeFilter(l.kind, false, page, lineCount, v, st.params)
                    + QStringLiteral(" order by 分录顺序号");
            else if (l.kind == 1)
                s = QStringLiteral("select [摘 要],[应 借 科 目],外币金额,[汇   率],[金 额] FROM ") + t
                    + QStringLiteral("   WHERE  ") + rangeFilter(l.kind, false, page, lineCount, v, st.params)
                    + QStringLiteral("   order by 分录顺序号");
            else
                s = QStringLiteral(" select [摘 要],[会 计 科 目],外币金额,[汇   率],[借 方],[贷 方] FROM ") + t
                    + QStringLiteral(" a WHERE  ") + rangeFilter(l.kind, false, page, lineCount, v, st.params)
                    + QStringLiteral("   order by a.分录顺序号");
        }
        return st;
    }

    // The one-page select list with the page's range in place of its filter.
    const LineStatement one = onePageLines(l, v, false);
    // entryTable() writes " FROM [04会计凭证]" with a single leading space, so this finds the end of
    // the select list.
    const int from = one.text.indexOf(QStringLiteral(" FROM [04会计凭证]"));
    s = one.text.left(from) + entryTable(l.foreign) + rangeFilter(l.kind, false, page, lineCount, v, st.params);
    s += m_lines.dayFilter(v.day, st.params) + QStringLiteral(" order by 分录顺序号");
    return st;
}

LineStatement NormalQueries::pageTotals(const NormalLayout &l, const VoucherKey &v, bool hz, int page,
                                        int lineCount) const
{
    LineStatement st;
    QString &s = st.text;
    if (hz) {
        // Page totals use running ranges, so page 2 sums entries up to 10, or up to 11 for
        // receipts.
        const bool cash = l.kind == 0 || l.kind == 1;
        if (!l.foreign) {
            // Local kind 2 names its sum columns; kind 3 and higher leave them unnamed.
            if (cash)
                s = QStringLiteral(" select '合 计' as '合计',") + sumOfMoneyTexts(QStringLiteral("[金 额]"));
            else if (l.kind == 2)
                s = QStringLiteral(" select '合 计' as '合计',") + sumOfMoneyTexts(QStringLiteral("[借 方]"))
                    + QStringLiteral(" as [借 方],") + sumOfMoneyTexts(QStringLiteral("[贷 方]"))
                    + QStringLiteral(" as [贷 方]");
            else
                s = QStringLiteral(" select '合 计' as '合计',") + sumOfMoneyTexts(QStringLiteral("[借 方]")) + u','
                    + sumOfMoneyTexts(QStringLiteral("[贷 方]"));
        } else if (cash) {
            // The receipt's text differs from the payment's in its spacing and case.
            s = QStringLiteral(" select '合 计' as [合计],")
                + concat(l.kind == 0 ? QStringLiteral("' ' ") : QStringLiteral("' '"),
                         sumOfMoneyTexts(QStringLiteral("外币金额"), l.kind == 0))
                + QStringLiteral(" as '合计:','' as 汇率,") + sumOfMoneyTexts(QStringLiteral("[金 额]"));
        } else {
            s = QStringLiteral(" select '合 计(Total):' as '合计',") + sumOfMoneyTexts(QStringLiteral("[借 方]")) + u','
                + sumOfMoneyTexts(QStringLiteral("[贷 方]"));
        }
        s += QStringLiteral(" FROM ") + m_lines.TempTable() + QStringLiteral(" WHERE ")
            + rangeFilter(l.kind, true, page, lineCount, v, st.params);
        return st;
    }

    s = totalsSelect(l);
    s += entryTable(false) + rangeFilter(l.kind, true, page, lineCount, v, st.params);
    s += m_lines.dayFilter(v.day, st.params) + u' ';
    return st;
}

Recordset NormalQueries::englishHeading(const NormalLayout &layout)
{
    QVariantList row;
    for (const QString &t : layout.englishHeadingTexts())
        row << t;
    // The heading is a one-row recordset whose column names and values come from the parallel
    // lists in the layout.
    return Recordset(layout.englishHeadingNames(), {row});
}

} // namespace korvada
