#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace korvada {

// Several voucher pages on one sheet, cut apart afterwards: the sheet is
// split across its long side into equal slots, top to bottom. A page keeps
// its own origin at the top-left of its slot's printable part (where a sheet
// of its own would have it), so the stored offsets still apply inside the
// slot. Coordinates are twips of the printer's page: the origin is the
// printable area's top-left, and `paper` is the whole sheet around it.
class SheetLayout
{
public:
    static constexpr int MaxPagesPerSheet = 3;
    // Clearance between a form and the cut lines above and below it.
    static constexpr double CutClearance = 113.4; // 2 mm
    // Length of a cut mark from each edge of the printable area.
    static constexpr double MarkLength = 567.0; // 10 mm

    // `perSheet` outside 1 … MaxPagesPerSheet counts as 1.
    SheetLayout(int perSheet, const QRectF &paper, const QRectF &printable);

    static int normalised(int perSheet) { return perSheet >= 1 && perSheet <= MaxPagesPerSheet ? perSheet : 1; }
    // Sheets that `pages` voucher pages in a row take.
    static int sheetsFor(int pages, int perSheet) { return (pages + normalised(perSheet) - 1) / normalised(perSheet); }

    int perSheet() const { return m_perSheet; }
    // Where the origin of the page in `slot` (0-based, from the top) goes.
    QPointF origin(int slot) const;
    // The room a page's drawing has from its origin in a slot.
    QSizeF room() const;
    // The factor a page whose drawing reaches `extent` from its origin is
    // drawn at: 1 when it fits its slot, else the largest that fits.
    double scaleFor(const QSizeF &extent) const;
    // The form of a page reaching `extent`, as placed in `slot`.
    QRectF formRect(int slot, const QSizeF &extent) const;
    // Short lines where the sheet is cut, at both sides of every border
    // between slots; none for one page a sheet.
    std::vector<QLineF> cutMarks() const;

private:
    double lead() const;

    int m_perSheet;
    QRectF m_paper;
    QRectF m_printable;
    double m_slotHeight;
};

} // namespace korvada
