#pragma once

#include <QString>
#include <functional>

namespace korvada {

class PrintObject;

// Cuts a text to what fits a width, measuring with the caller's font.
struct TextFit
{
    QString fitted;    // the longest prefix narrower than the width
    int consumed = 0;  // characters to skip for the next piece
    bool more = false; // the text did not fit completely

    // Starts from a guess of how many characters fit, taking none wider than
    // "中", and adds characters one by one until the width is reached. The
    // guessed prefix is trusted: when the first added character already
    // reaches the width the result is empty, yet the prefix counts as consumed.
    static TextFit fit(const QString &text, double fitWidth, const std::function<double(const QString &)> &textWidth);
    // The same cut in the object's current font, measuring far fewer
    // prefixes: the widths of the text's grapheme clusters, taken once, show
    // which prefixes lie clearly short of the width; only those near the cut
    // and those ending inside a cluster are measured as above.
    static TextFit fit(const QString &text, double fitWidth, const PrintObject &po);
};

} // namespace korvada
