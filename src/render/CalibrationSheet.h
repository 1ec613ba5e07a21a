#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvada {

class OverlayPanels;
class PrintObject;

// A sheet to hold against the stationery: every overlay item at its current
// position, drawn as its caption in a box with a cross at the item's anchor
// (the top-left corner the overlay layouts draw its text at), with
// millimetre rulers along the top and left edges. Positions are those of the
// overlay layouts at scale 1 without window offsets.
class CalibrationSheet
{
public:
    struct Item
    {
        QString caption;
        // The overlay values that place the item, as `overlay set N=VALUE` numbers them.
        QList<int> numbers;
        double x = 0; // anchor, twips from the page's top-left corner
        double y = 0;
        double width = 0; // box size, twips
        double height = 0;
    };
    // Text width in twips of `text` in 宋体 at `points`.
    using TextWidth = std::function<double(const QString &text, double points)>;

    static QList<Item> items(const OverlayPanels &panels, bool transferGeneral, bool foreign, const TextWidth &width);
    static QList<Item> items(const OverlayPanels &panels, bool transferGeneral, bool foreign, PrintObject &measure);

    // Draws the page onto `target` (a page of `widthTwips` × `heightTwips`); returns the items drawn.
    static QList<Item> draw(PrintObject &target, const OverlayPanels &panels, bool transferGeneral, bool foreign,
                            double widthTwips, double heightTwips);
    static QString title(bool transferGeneral, bool foreign);
    // The lines printed under an item's caption: its numbers with their
    // current values ("6=500 7=-300"), the unit ending the last line.
    static QStringList valueLines(const Item &item, const OverlayPanels &panels, bool transferGeneral);
};

} // namespace korvada
