#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace korvada {

// What one of the eight overlay layouts puts where, apart from the drawing:
// its panel, its entry and totals columns and the grid entries built from the
// overlay positions. Pure, so the entries can be checked against positions.
struct RenderOverlayLayout
{
    // Overlay position n of the layout's panel in twips.
    using Position = std::function<double(int n)>;

    int kind = 0;          // effective kind: 0 receipt, 1 payment, 2 transfer, 3 general
    bool foreign = false;  // foreign-currency layouts (Dygs not 0)
    bool continued = false; // page q of p of a voucher of more than five lines

    static RenderOverlayLayout make(int kind, bool foreign, bool continued);

    bool cashLayout() const { return kind == 0 || kind == 1; }
    // Receipt/payment layouts read the receipt/payment panel (0), the others the transfer/general one (1).
    int panel() const { return cashLayout() ? 0 : 1; }

    // Entry table: last column c, default width D, "k-width" and "k-offset" entries.
    int lastColumn() const;
    double defaultWidth(const Position &P) const;
    QStringList columnWidths(const Position &P) const;
    QStringList columnNudges(const Position &P) const;
    // Totals row: last column c′, default width D′, widths, nudges, and whether its
    // first cell takes the accent format.
    int lastTotalColumn() const { return cashLayout() ? 1 : 2; }
    double totalDefaultWidth(const Position &P) const;
    QStringList totalWidths(const Position &P) const;
    QStringList totalNudges(const Position &P) const;
    bool accentTotalLabel() const;

    // The attachment count's size: 9 in the one-page receipt/payment layouts, 11 elsewhere.
    double attachmentSize() const { return cashLayout() && !continued ? 9 : 11; }
    // G of the preparer's position.
    double preparerGap() const { return continued && (kind == 3 || (kind == 2 && foreign)) ? 1200 : 1500; }
    // Label A before the header account, label B of the number position.
    QString accountLabel() const;
    QString numberMeasureLabel() const;

    // A width or offset entry: "k-" + the decimal text of the twips value, unrounded.
    static QString entry(int column, double twips);
};

} // namespace korvada
