#pragma once

#include "data/LineAssembly.h"
#include "render/NormalLayout.h"

namespace korvada {

// The three statements of a ruled voucher page: entry lines, total row and
// (foreign layouts) the English heading row. Built through the line assembly's
// expressions and dialect: T-SQL gives the bookkeeping server's texts, SQLite
// equivalents with the same columns and order, serial and day bound so that
// the statement text repeats from voucher to voucher.
class NormalQueries
{
public:
    explicit NormalQueries(const LineAssembly &lines) : m_lines(lines) {}

    // Lines of a one-page voucher (at most five), plain or grouped by account.
    LineStatement onePageLines(const NormalLayout &layout, const VoucherKey &voucher, bool summarised) const;
    // Its total row, always over the entry table.
    LineStatement onePageTotals(const NormalLayout &layout, const VoucherKey &voucher) const;
    // Lines of page q of a long voucher; `lineCount` is the voucher's line
    // count without the extra cash line. Summarised lines come from TempTable.
    LineStatement pageLines(const NormalLayout &layout, const VoucherKey &voucher, bool summarised, int page,
                            int lineCount) const;
    // The running total of pages 1..q.
    LineStatement pageTotals(const NormalLayout &layout, const VoucherKey &voucher, bool summarised, int page,
                             int lineCount) const;

    // The English heading row of a foreign layout, made without asking the server.
    static Recordset englishHeading(const NormalLayout &layout);

private:
    // "分录顺序号>=a and 分录顺序号<=b and 分录顺序号<>x and  凭证连续编号=id"
    QString rangeFilter(int layoutKind, bool running, int page, int lineCount, const VoucherKey &voucher,
                        QVariantList &params) const;
    // T-SQL "convert(nvarchar(50),sum(cast(col as money)),1)" over the formatted money texts of TempTable.
    QString sumOfMoneyTexts(const QString &column, bool upperCaseCast = false) const;
    QString entryTable(bool aliasA) const;
    QString concat(const QString &a, const QString &b) const;
    QString totalsSelect(const NormalLayout &layout) const;

    const LineAssembly &m_lines;
};

} // namespace korvada
