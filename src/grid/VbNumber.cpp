#include "grid/VbNumber.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

namespace korvada::VbNumber {

double val(QStringView text)
{
    QString number;
    bool digits = false;
    bool point = false;
    bool exponent = false;
    bool exponentDigits = false;
    for (const QChar c : text) {
        // Blanks are skipped even inside the number, so "1 2" reads 12.
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            number += c;
            (exponent ? exponentDigits : digits) = true;
        } else if ((c == u'+' || c == u'-') && (number.isEmpty() || (exponent && number.back() == u'e'))) {
            // A sign is taken only first or right after the exponent letter; "+-1" stops at the
            // minus and reads 0.
            number += c;
        } else if (c == u'.' && !point && !exponent) {
            number += c;
            point = true;
        } else if ((c == u'e' || c == u'E' || c == u'd' || c == u'D') && digits && !exponent) {
            number += u'e';
            exponent = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    if (exponent && !exponentDigits) {
        // "1E" or "1E-": the exponent never started
        while (!number.isEmpty() && !number.back().isDigit())
            number.chop(1);
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? v : 0;
}

double roundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff > 0.5)
        return lower + 1;
    if (diff < 0.5)
        return lower;
    // Example: 2.5 gives 2 and 3.5 gives 4; for -2.5 the lower neighbour is -3, which is odd, so
    // -2.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

bool toInt32(double value, int &out)
{
    if (!std::isfinite(value))
        return false;
    const double r = roundHalfEven(value);
    // Checked after rounding: 2147483647.5 rounds to 2147483648 and is rejected.
    if (r < double(std::numeric_limits<int>::min()) || r > double(std::numeric_limits<int>::max()))
        return false;
    out = int(r);
    return true;
}

double clampTwips(double value)
{
    // NaN is caught before std::clamp, whose comparisons give it no order.
    if (std::isnan(value))
        return 0;
    return std::clamp(value, -MaxTwips, MaxTwips);
}

int toIntClamped(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::clamp(roundHalfEven(value), double(std::numeric_limits<int>::min()),
                                double(std::numeric_limits<int>::max()));
    return int(r);
}

} // namespace korvada::VbNumber
