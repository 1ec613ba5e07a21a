/*
 * Builds the SQL text and parameters of an overlay page's entry lines and totals. They read either
 * the summarised line table (hz) or the voucher entry table through the assembly's plain
 * expressions. The layout picks the columns: cash layouts take one amount (the credit side for a
 * receipt, the debit side for a payment), the others take both sides, and foreign layouts add the
 * foreign amount and the rate. Rows are picked by pageFilter for a page of a continued voucher and
 * by singlePageFilter for a one-page voucher; both append the serial through the assembly, which
 * may add to the statement's params.
 */
#include "render/RenderOverlayQueries.h"

#include "data/LineDialect.h"
#include "db/SqlDialect.h"
#include "render/LongVoucher.h"

namespace korvada {

QString RenderOverlayQueries::entryTable(bool aliasA) const
{
    return QStringLiteral(" FROM [04会计凭证] ") + (aliasA ? QStringLiteral("as a ") : QString())
        + m_lines.dialect().nolock() + QStringLiteral(" WHERE ");
}

QString RenderOverlayQueries::sumOfMoneyTexts(const QString &column) const
{
    // The summarised table holds formatted money texts.
    return m_lines.dialect().sql().sumOfMoneyTexts(column,
                                                   QStringLiteral("CONVERT(NVARCHAR(50),SUM(CAST(%1 AS MONEY)),1)"));
}

QString RenderOverlayQueries::pageFilter(int kind, bool running, int page, int lineCount, const VoucherKey &voucher,
                                         QVariantList &params) const
{
    // Running ranges cover every entry up to the end of the page, the others that page alone; a
    // first of 0 or less writes no lower bound.
    const LongVoucher::EntryRange r = running ? LongVoucher::runningEntries(kind, page, lineCount)
                                              : LongVoucher::pageEntries(kind, page, lineCount);
    QString s;
    if (r.first > 0)
        s += QStringLiteral("分录顺序号>=") + QString::number(r.first) + QStringLiteral(" and ");
    // Running receipt totals leave out entry 1, the cash entry, as singlePageFilter does.
    if (kind == 0 && running)
        s += QStringLiteral("分录顺序号<>1 and ");
    s += QStringLiteral("分录顺序号<=") + QString::number(r.last);
    // A payment drops the entry LongVoucher names as excluded, for page and running ranges alike.
    if (kind == 1)
        s += QStringLiteral(" and 分录顺序号<>") + QString::number(r.excluded);
    s += QStringLiteral(" and  凭证连续编号=") + m_lines.serialArg(voucher.serial, params);
    return s;
}

// A one-page voucher's entries: a receipt leaves out its cash entry (the
// first), a payment its last.
QString RenderOverlayQueries::singlePageFilter(int kind, const VoucherKey &v, QVariantList &params) const
{
    // Example: a payment with entryCount 5 excludes entry 6, the one after its counted entries.
    QString s;
    if (kind == 0)
        s = QStringLiteral("分录顺序号<>1 and ");
    else if (kind == 1)
        s = QStringLiteral("分录顺序号<>") + QString::number(v.entryCount + 1) + QStringLiteral(" and ");
    return s + QStringLiteral(" 凭证连续编号=") + m_lines.serialArg(v.serial, params);
}

LineStatement RenderOverlayQueries::entries(const RenderOverlayLayout &l, const VoucherKey &v, bool hz,
                                            bool accountCodes, int page, int lineCount) const
{
    LineStatement st;
    QString &s = st.text;
    const int k = l.kind;
    if (hz) {
        // The summarised table has the split columns under these names.
        s = QStringLiteral(" select [摘 要],一级科目,明细科目,");
        if (l.foreign)
            s += QStringLiteral("外币金额,[汇   率],");
        if (!l.cashLayout())
            s += QStringLiteral("[借 方],[贷 方]");
        else if (l.foreign)
            s += k == 0 ? QStringLiteral("[贷 方]") : QStringLiteral("[借 方]");
        else
            s += QStringLiteral("[金 额]");
        s += QStringLiteral(" FROM ") + m_lines.TempTable();
        // Page 0 reads every row of the line table; a page reads only its own range, not a running
        // one.
        if (page > 0)
            s += QStringLiteral(" WHERE ") + pageFilter(k, false, page, lineCount, v, st.params);
        s += QStringLiteral(" order by 分录顺序号");
        return st;
    }

    const PlainExpressions &p = m_lines.plain();
    // The panel option chooses between the detail account's code text and its name text.
    const QString detail = accountCodes ? p.MxkmText : p.MxkmNameText;
    s = QStringLiteral(" select ") + p.ZyExpr + u',' + p.YjkmText + QStringLiteral(" as 一级科目,") + detail
        + QStringLiteral(" as 明细科目,");
    if (l.foreign)
        s += p.WbjeExpr + QStringLiteral(" as 外币金额,") + p.HlExpr + QStringLiteral(" as [汇   率],");
    if (!l.cashLayout())
        s += p.JfjeExpr + QStringLiteral(" as [借 方],") + p.DfjeExpr + QStringLiteral(" as [贷 方]");
    else if (l.foreign)
        s += k == 0 ? p.DfjeExpr + QStringLiteral(" as [贷 方]") : p.JfjeExpr + QStringLiteral(" as [借 方]");
    else
        s += (k == 0 ? p.DfjeExpr : p.JfjeExpr) + QStringLiteral(" as [金 额]");
    // The rate expression names the entry table "a".
    s += entryTable(true);
    s += page > 0 ? pageFilter(k, false, page, lineCount, v, st.params) : singlePageFilter(k, v, st.params);
    // The day filter follows the serial and may add its own parameter; entries come in
    // entry-number order.
    s += m_lines.dayFilter(v.day, st.params) + QStringLiteral(" order by 分录顺序号");
    return st;
}

LineStatement RenderOverlayQueries::totals(const RenderOverlayLayout &l, const VoucherKey &v, bool hz, int page,
                                           int lineCount) const
{
    LineStatement st;
    QString &s = st.text;
    const int k = l.kind;
    const LineDialect &d = m_lines.dialect();
    if (hz) {
        if (!l.foreign && l.cashLayout()) {
            s = QStringLiteral(" select ' ' as '合计',") + sumOfMoneyTexts(QStringLiteral("[金 额]"));
        } else if (l.cashLayout()) {
            // Foreign cash totals put a space before the foreign-amount sum in the label column.
            s = QStringLiteral(" select ") + d.concat({QStringLiteral("' '"), sumOfMoneyTexts(QStringLiteral("外币金额"))})
                + QStringLiteral(" as '合计',") + sumOfMoneyTexts(QStringLiteral("[金 额]"));
        } else {
            s = QStringLiteral(" select '' as '合计',") + sumOfMoneyTexts(QStringLiteral("[借 方]")) + u','
                + sumOfMoneyTexts(QStringLiteral("[贷 方]"));
            if (l.foreign)
                s += u',' + sumOfMoneyTexts(QStringLiteral("[外币借方]")) + u','
                    + sumOfMoneyTexts(QStringLiteral("[外币贷方]"));
        }
        s += QStringLiteral(" FROM ") + m_lines.TempTable();
        if (page > 0)
            s += QStringLiteral(" WHERE ") + pageFilter(k, true, page, lineCount, v, st.params);
        return st;
    }

    const PlainExpressions &p = m_lines.plain();
    if (!l.foreign && l.cashLayout()) {
        // Only the label differs: an empty one on a continued page, a single space on a one-page
        // voucher.
        s = (page > 0 ? QStringLiteral(" select '' as '合计',") : QStringLiteral(" select ' ' as '合计',"))
            + (k == 0 ? p.SumDfExpr : p.SumJfExpr) + QStringLiteral(" AS [金 额]");
    } else if (l.cashLayout()) {
        const QString sum = k == 0 ? p.SumWbdfExpr : p.SumWbjfExpr;
        s = QStringLiteral(" select ") + (page > 0 ? sum : d.concat({QStringLiteral("' '"), sum}))
            + QStringLiteral(" as '合计',") + (k == 0 ? p.SumDfPair : p.SumJfPair);
    } else {
        s = QStringLiteral(" select '' as '合计',") + p.SumJfExpr + QStringLiteral(" AS [借 方],") + p.SumDfExpr
            + QStringLiteral(" AS [贷 方]");
        if (l.foreign)
            s += u',' + p.SumWbjfExpr + QStringLiteral(" AS [外币借方],") + p.SumWbdfExpr + QStringLiteral(" AS [外币贷方]");
    }
    // Totals use no rate expression, so the entry table takes no alias.
    s += entryTable(false);
    // On a continued page the totals are cumulative: the running filter sums every line up to that
    // page's end.
    s += page > 0 ? pageFilter(k, true, page, lineCount, v, st.params) : singlePageFilter(k, v, st.params);
    // One summed row is returned, so no ordering is added.
    s += m_lines.dayFilter(v.day, st.params) + u' ';
    return st;
}

} // namespace korvada
