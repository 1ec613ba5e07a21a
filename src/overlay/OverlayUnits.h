#pragma once

#include <QString>

namespace korvada {

// Number conversions of the overlay positions. The stored unit is always
// twips; the panels show twips or millimetres. The factor is 56.7 held as a
// single-precision value (56.70000076293945), and every conversion uses that
// value so that stored positions match what older stationery calibrations hold.
class OverlayUnits
{
public:
    static constexpr float MmFactor = 56.7f;

    // The leading numeric part of a text, as the panels read it ("12abc" is
    // 12, "" and "abc" are 0). Blanks inside the number are skipped.
    static double numericValue(const QString &text);

    // A panel value in twips for drawing: × 56.7 (single precision) in millimetres.
    static double toTwips(double value, bool millimetres);
    // A panel text as the number a statement stores: millimetres are rounded to
    // 2 decimals, converted and rounded to a whole number; twips lose their
    // fraction, as SQL Server's INT columns cut it off.
    static double toStored(const QString &panelText, bool millimetres);
    // A stored integer as the text a panel shows: ÷ 56.7 rounded to 2 decimals in millimetres.
    static QString toPanelText(double stored, bool millimetres);

    // A number as decimal text with up to 15 significant digits and no exponent
    // for the usual ranges ("3500", "141.750001907349", "10.58").
    static QString decimalText(double value);

    // Rounds half away from zero to `decimals` places on the decimal value.
    static double roundTo(double value, int decimals);
};

} // namespace korvada
