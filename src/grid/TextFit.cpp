#include "grid/TextFit.h"

#include "output/PrintObject.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <vector>

namespace korvada {

namespace {
// Characters that take no room and do not join their neighbours' shapes.
bool isZeroWidth(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200B || u == 0x2060 || u == 0xFEFF;
}

// Marks the prefixes (by length) from `start` on that are sure to be narrower
// than the width, so the cut need not measure them; empty when none are.
using ShortPrefixes = std::function<std::vector<bool>(int start, double widest)>;

TextFit fitText(const QString &text, double fitWidth, const std::function<double(const QString &)> &textWidth,
                const ShortPrefixes &shortPrefixes)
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

    // Two prefixes or fewer cost less to measure than to estimate.
    const std::vector<bool> clearlyShort =
        shortPrefixes && length - start > 2 ? shortPrefixes(start, widest) : std::vector<bool>();
    const auto reaches = [&](int n) {
        if (size_t(n) < clearlyShort.size() && clearlyShort[size_t(n)])
            return false;
        return textWidth(text.left(n)) >= fitWidth;
    };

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
        if (reaches(i)) {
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

} // namespace

TextFit TextFit::fit(const QString &text, double fitWidth, const std::function<double(const QString &)> &textWidth)
{
    return fitText(text, fitWidth, textWidth, {});
}

TextFit TextFit::fit(const QString &text, double fitWidth, const PrintObject &po)
{
    // Cluster widths summed leave out what shaping a whole prefix adds or
    // takes away (kerning, ligatures, a fallback font's metrics); a quarter of
    // "中" is far more than that, so prefixes estimated that much short of the
    // width are surely short, and the ones closer are measured as they are.
    const auto shortPrefixes = [&text, fitWidth, &po](int start, double widest) {
        std::vector<bool> marks;
        const double margin = widest / 4;
        if (!(margin > 0) || !std::isfinite(fitWidth) || !std::isfinite(margin))
            return marks;
        const double limit = fitWidth - margin;
        marks.assign(size_t(text.size()) + 1, false);
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
        double x = 0;
        qsizetype from = 0;
        for (qsizetype to = clusters.toNextBoundary(); to > 0; to = clusters.toNextBoundary()) {
            const qsizetype n = to - from;
            const QChar c = text.at(from);
            x += n == 1 && !c.isSurrogate() ? po.charWidth(c) : po.TextWidth(text.mid(from, n));
            if (!(x < limit))
                break;
            if (to >= start)
                marks[size_t(to)] = true;
            from = to;
        }
        return marks;
    };
    return fitText(text, fitWidth, [&po](const QString &s) { return po.TextWidth(s); }, shortPrefixes);
}

} // namespace korvada
