#include "gridprint/TextFit.h"

#include <algorithm>
#include <cmath>

namespace korvada {

TextFit TextFit::fit(const QString &text, double fitWidth, const std::function<double(const QString &)> &textWidth)
{
    TextFit result;
    const int length = int(text.size());

    const double widest = textWidth(QStringLiteral("中"));
    double ratio = widest > 0 ? std::trunc(fitWidth / widest) : double(length);
    if (!std::isfinite(ratio) || ratio > length)
        ratio = length;
    else if (ratio < -1)
        ratio = -1;
    const int guess = int(ratio) - 1;

    int start;
    if (guess < length)
        start = guess > 0 ? guess : 1;
    else
        start = (length - 1 == 0 || length == 0) ? 1 : length - 1;

    // The first prefix of at least `start` characters that reaches the width.
    // A prefix never gets narrower when a character is added, so bisection
    // finds the same prefix as measuring each longer one in turn, with a
    // logarithmic instead of a linear number of measurements.
    int lo = start;
    int hi = length;
    int first = length + 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (textWidth(text.left(mid)) >= fitWidth) {
            first = mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    if (first <= length) {
        result.more = true;
        if (first > start)
            result.fitted = text.left(first - 1);
        result.consumed = first - 1;
    } else {
        if (length >= start)
            result.fitted = text;
        result.consumed = std::max(length, start - 1);
    }
    return result;
}

} // namespace korvada
