#pragma once

#include <QList>

namespace korvada {

// Column edges of a table in whole twips. Left edges are running sums of the
// unrounded widths, rounded at each step (halves to even), so a column's left
// edge plus its rounded width can differ by one twip from the next left edge.
struct ColumnLayout
{
    QList<double> left;  // colLeft(k)
    QList<double> width; // colWidth(k), rounded
    double total = 0;    // W

    static ColumnLayout compute(const QList<double> &widths);
};

} // namespace korvada
