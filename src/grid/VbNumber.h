#pragma once

#include <QStringView>

namespace korvada {

// Number reading and rounding as the host language does them.
namespace VbNumber {

// The leading decimal number of `text`: blanks, tabs and line feeds anywhere
// are skipped, an optional sign, digits, one decimal point and an exponent
// (E or D) are read, and reading stops at the first character that cannot
// continue the number. Text without a number reads 0.
double val(QStringView text);

// Rounds to the nearest whole number, halves to the even neighbour.
double roundHalfEven(double value);

// roundHalfEven into a 32-bit integer; false when out of range or not a number.
bool toInt32(double value, int &out);

// The largest distance, in twips, the grid engine draws at: some 176 metres,
// beyond any sheet, and still a whole int after scaling by any drawing rate.
constexpr double MaxTwips = 1e7;
// A coordinate or size limited to ±MaxTwips (NaN reads 0), so that nothing
// drawn or converted afterwards overflows.
double clampTwips(double value);
// roundHalfEven into an int, limited to the int range (NaN reads 0).
int toIntClamped(double value);

} // namespace VbNumber

} // namespace korvada
