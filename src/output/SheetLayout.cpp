#include "output/SheetLayout.h"

#include <algorithm>

namespace korvada {

SheetLayout::SheetLayout(int perSheet, const QRectF &paper, const QRectF &printable)
    : m_perSheet(normalised(perSheet)), m_paper(paper), m_printable(printable),
      m_slotHeight(paper.height() / m_perSheet)
{
}

double SheetLayout::lead() const
{
    // Below a cut the form keeps clear of it even where the paper has no margin.
    const double top = m_printable.top() - m_paper.top();
    return m_perSheet == 1 ? top : std::max(top, CutClearance);
}

QPointF SheetLayout::origin(int slot) const
{
    return {m_printable.left(), m_paper.top() + slot * m_slotHeight + lead()};
}

QSizeF SheetLayout::room() const
{
    if (m_perSheet == 1)
        return m_printable.size();
    // Every slot gets the room of the tightest one: above each form its
    // lead, below it the clearance to the cut or the bottom margin.
    const double bottom = std::max(CutClearance, m_paper.bottom() - m_printable.bottom());
    return {m_printable.width(), std::max(0.0, m_slotHeight - lead() - bottom)};
}

double SheetLayout::scaleFor(const QSizeF &extent) const
{
    if (m_perSheet == 1)
        return 1;
    const QSizeF r = room();
    double scale = 1;
    if (extent.width() > r.width())
        scale = std::min(scale, r.width() / extent.width());
    if (extent.height() > r.height())
        scale = std::min(scale, r.height() / extent.height());
    return std::max(scale, 0.01);
}

QRectF SheetLayout::formRect(int slot, const QSizeF &extent) const
{
    return {origin(slot), extent * scaleFor(extent)};
}

std::vector<QLineF> SheetLayout::cutMarks() const
{
    std::vector<QLineF> marks;
    const double left = m_printable.left();
    const double right = m_printable.right();
    const double length = std::min(MarkLength, m_printable.width() / 4);
    for (int border = 1; border < m_perSheet; ++border) {
        const double y = m_paper.top() + border * m_slotHeight;
        marks.emplace_back(left, y, left + length, y);
        marks.emplace_back(right - length, y, right, y);
    }
    return marks;
}

} // namespace korvada
