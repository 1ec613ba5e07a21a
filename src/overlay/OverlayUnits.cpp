/*
 * Converts overlay positions between the text a panel shows and the whole number the table stores.
 * numericValue reads the leading number of any text. toStored and toPanelText convert millimetres
 * through the single-precision MmFactor, using roundTo for decimal rounding. decimalText writes
 * the results back as plain text. Every function is static and no state is shared between calls.
 */
#include "overlay/OverlayUnits.h"

#include <cmath>

namespace korvada {

double OverlayUnits::numericValue(const QString &text)
{
    // Blanks are dropped before parsing anything, so "1 2" reads as 12 and " -3" as -3.
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);
    }
    // Longest prefix of the form [sign] digits [. digits] [e|d [sign] digits].
    int i = 0;
    const int n = int(s.size());
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        ++i;
    const int mantissaStart = i;
    // Only ASCII digits count here, because QChar::isDigit also accepts the digits of other
    // scripts.
    while (i < n && s[i].isDigit() && s[i].unicode() < 128)
        ++i;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128)
            ++i;
    }
    const QStringView mantissa = QStringView(s).mid(mantissaStart, i - mantissaStart);
    // A lone sign, a lone point or text that starts with a letter leaves no mantissa and gives 0;
    // "-." gives 0 too.
    if (mantissa.isEmpty() || mantissa == QLatin1String("."))
        return 0.0;
    int end = i;
    // The exponent, marked by 'd' as well as 'e', is taken only when digits follow it. "12e" and
    // "12e+" stop at 12, while "1.5d2" becomes "1.5e2", which is 150.
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('d')
                  || s[i] == QLatin1Char('D'))) {
        int j = i + 1;
        if (j < n && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+')))
            ++j;
        const int digitsStart = j;
        while (j < n && s[j].isDigit() && s[j].unicode() < 128)
            ++j;
        if (j > digitsStart)
            end = j;
    }
    QString number = s.left(end);
    for (qsizetype k = 0; k < number.size(); ++k) {
        if (number[k] == QLatin1Char('d') || number[k] == QLatin1Char('D'))
            number[k] = QLatin1Char('e');
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    // An exponent too large for a double ("1e999") gives 0, just like unreadable text.
    return ok && std::isfinite(v) ? v : 0.0;
}

double OverlayUnits::toTwips(double value, bool millimetres)
{
    // Example: 10 mm becomes 567.0000076293945 twips, because the float factor is widened to
    // double, not rounded to 56.7.
    return millimetres ? value * double(MmFactor) : value;
}

double OverlayUnits::toStored(const QString &panelText, bool millimetres)
{
    const double v = numericValue(panelText);
    // The A_ columns are INT: SQL Server cuts a fraction off, and SQLite, which
    // would keep it, stores the same whole number.
    if (!millimetres)
        return std::trunc(v);
    // Example: "25" mm gives 25 × 56.70000076293945 = 1417.50001907…, which rounds to 1418. In
    // twips, "123.9" becomes 123 and "-123.9" becomes -123.
    return roundTo(roundTo(v, 2) * double(MmFactor), 0);
}

QString OverlayUnits::toPanelText(double stored, bool millimetres)
{
    if (!millimetres)
        return decimalText(stored);
    // Example: a stored 1418 ÷ 56.70000076… = 25.00882…, shown as "25.01", so 25 mm does not come
    // back as exactly 25.
    return decimalText(roundTo(stored / double(MmFactor), 2));
}

QString OverlayUnits::decimalText(double value)
{
    // Comparing with 0.0 also catches -0.0, so a negative zero never shows as "-0". NaN and
    // infinities give "0" as well.
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

double OverlayUnits::roundTo(double value, int decimals)
{
    if (!std::isfinite(value))
        return 0.0;
    // Going through 15 significant digits first rounds the decimal the user
    // sees (1.005 → 1.01), not its binary neighbour just below it.
    const double scale = std::pow(10.0, decimals);
    const double scaled = QString::number(value * scale, 'g', 15).toDouble();
    // std::round takes halves away from zero on both sides: -2.5 at 0 decimals gives -3, and 2.5
    // gives 3.
    return std::round(scaled) / scale;
}

} // namespace korvada
