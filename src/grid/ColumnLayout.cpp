/*
 * Turns unrounded column widths into left edges and rounded widths; each edge is the rounded sum
 * of the previous edge and a raw width.
 */
#include "grid/ColumnLayout.h"

#include "grid/VbNumber.h"

namespace korvada {

ColumnLayout ColumnLayout::compute(const QList<double> &widths)
{
    ColumnLayout layout;
    double edge = 0;
    for (const double w : widths) {
        layout.left.append(edge);
        layout.width.append(VbNumber::roundHalfEven(w));
        edge = VbNumber::roundHalfEven(edge + w);
    }
    layout.total = edge;
    return layout;
}

} // namespace korvada
