#include "gridprint/TextFit.h"

#include <cmath>

namespace korvada {

namespace {
// Characters that take no room and do not join their neighbours' shapes.
bool isZeroWidth(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200B || u == 0x2060 || u == 0xFEFF;
}
} // namespace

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
    // Within a run of zero-width characters the width cannot fall, so such a
    // run is measured at its end (and bisected only when that reaches the
    // width): a long run would otherwise measure ever longer prefixes.
    int fittedLength = -1; // none measured narrower yet
    int i = start;
    while (i <= length) {
        if (i < length && isZeroWidth(text.at(i - 1)) && isZeroWidth(text.at(i))) {
            int end = i + 1;
            while (end < length && isZeroWidth(text.at(end)))
                ++end;
            if (textWidth(text.left(end)) < fitWidth) {
                fittedLength = end;
                i = end + 1;
                continue;
            }
            int low = i;
            int high = end;
            while (low < high) {
                const int mid = low + (high - low) / 2;
                if (textWidth(text.left(mid)) >= fitWidth)
                    high = mid;
                else
                    low = mid + 1;
            }
            if (low > i)
                fittedLength = low - 1;
            i = low;
            result.more = true;
            break;
        }
        if (textWidth(text.left(i)) >= fitWidth) {
            result.more = true;
            break;
        }
        fittedLength = i;
        ++i;
    }
    if (fittedLength >= 0)
        result.fitted = text.left(fittedLength);
    result.consumed = i - 1;
    return result;
}

} // namespace korvada
