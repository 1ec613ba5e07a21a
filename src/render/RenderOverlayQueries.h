#pragma once

#include "data/LineAssembly.h"
#include "render/RenderOverlayLayout.h"

namespace korvada {

// The statements of an overlay page: the entry lines (summary, first-level
// account, detail account and amounts) and the one-row totals. Serial and
// day are bound on SQLite and written into the text on the server.
class RenderOverlayQueries
{
public:
    explicit RenderOverlayQueries(const LineAssembly &lines) : m_lines(lines) {}

    // `accountCodes`: the layout's panel option (SFKmdm / JZKmdm) shows the
    // detail account with its code. `page` 0 is a one-page voucher; else the
    // page of a continued voucher whose raw line count is `lineCount`.
    LineStatement entries(const RenderOverlayLayout &layout, const VoucherKey &voucher, bool summarised,
                          bool accountCodes, int page, int lineCount) const;
    // The totals of a one-page voucher, or the running totals up to `page`.
    LineStatement totals(const RenderOverlayLayout &layout, const VoucherKey &voucher, bool summarised, int page,
                         int lineCount) const;

    // "分录顺序号>=a and 分录顺序号<=b … and  凭证连续编号=id": the lines of a
    // page, or (running) every line up to the end of that page.
    QString pageFilter(int kind, bool running, int page, int lineCount, const VoucherKey &voucher,
                       QVariantList &params) const;
    // The lines of a voucher that fits on one page.
    QString singlePageFilter(int kind, const VoucherKey &voucher, QVariantList &params) const;

private:
    QString sumOfMoneyTexts(const QString &column) const;
    QString entryTable(bool aliasA) const;

    const LineAssembly &m_lines;
};

} // namespace korvada
