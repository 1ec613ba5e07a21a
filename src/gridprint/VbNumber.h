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

} // namespace VbNumber

} // namespace korvada
