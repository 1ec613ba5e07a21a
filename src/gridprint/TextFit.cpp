#include "gridprint/TextFit.h"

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

    // Every longer prefix is measured in turn, not bisected: a prefix can
    // measure narrower than a shorter one (a surrogate pair cut in half, a
    // ligature, shaping), and the first prefix that reaches the width decides.
    QString candidate = text.left(start - 1);
    int i = start;
    for (; i <= length; ++i) {
        candidate += text.at(i - 1);
        if (textWidth(candidate) >= fitWidth) {
            result.more = true;
            break;
        }
        result.fitted = candidate;
    }
    result.consumed = i - 1;
    return result;
}

} // namespace korvada
