/*
 * Measures, escapes and pads text for a monospaced terminal, and prints aligned tables. Width is
 * counted per Unicode code point: combining marks and format characters take no column, East Asian
 * wide and fullwidth characters take two, and everything else takes one. printTable escapes each
 * row cell before measuring it, so control characters cannot move the cursor or reorder the line,
 * and the measured width matches what is printed.
 */
#include "TerminalText.h"

#include <QChar>
#include <QList>
#include <QTextStream>

#include <algorithm>
#include <iterator>

namespace korvada::TerminalText {

namespace {

// An inclusive range of code points. kWide must stay sorted by first with no overlaps, because
// isWide searches it by bisection.
struct Range
{
    char32_t first;
    char32_t last;
};

// East Asian Width W and F (Unicode 14), with the unassigned code points of
// the CJK blocks, which are wide by default.
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
    {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA},
    {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B},
    {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
    {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x2E80, 0x2E99},
    {0x2E9B, 0x2EF3}, {0x2F00, 0x2FD5}, {0x2FF0, 0x2FFB}, {0x3000, 0x303E}, {0x3041, 0x3096}, {0x3099, 0x30FF},
    {0x3105, 0x312F}, {0x3131, 0x318E}, {0x3190, 0x31E3}, {0x31F0, 0x321E}, {0x3220, 0x3247}, {0x3250, 0x4DBF},
    {0x4E00, 0xA48C}, {0xA490, 0xA4C6}, {0xA960, 0xA97C}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE10, 0xFE19},
    {0xFE30, 0xFE52}, {0xFE54, 0xFE66}, {0xFE68, 0xFE6B}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}, {0x16FE0, 0x16FE4},
    {0x16FF0, 0x16FF1}, {0x17000, 0x187F7}, {0x18800, 0x18CD5}, {0x18D00, 0x18D08}, {0x1AFF0, 0x1AFF3},
    {0x1AFF5, 0x1AFFB}, {0x1AFFD, 0x1AFFE}, {0x1B000, 0x1B122}, {0x1B150, 0x1B152}, {0x1B164, 0x1B167},
    {0x1B170, 0x1B2FB}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265},
    {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
    {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
    {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DD, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF},
    {0x1FA70, 0x1FA74}, {0x1FA78, 0x1FA7C}, {0x1FA80, 0x1FA86}, {0x1FA90, 0x1FAAC}, {0x1FAB0, 0x1FABA},
    {0x1FAC0, 0x1FAC5}, {0x1FAD0, 0x1FAD9}, {0x1FAE0, 0x1FAE7}, {0x1FAF0, 0x1FAF6}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

bool isWide(char32_t c)
{
    // upper_bound finds the first range that starts after c, so only the range before it can hold
    // c. For 0x4E2D that range is {0x4E00, 0xA48C}, which holds it, so the width is 2. For 0x41
    // the search stops at the first range, nothing comes before it, and the width is 1.
    const auto it = std::upper_bound(std::begin(kWide), std::end(kWide), c,
                                     [](char32_t v, const Range &r) { return v < r.first; });
    return it != std::begin(kWide) && c <= std::prev(it)->last;
}

// Controls a terminal obeys and marks that turn the text's direction.
bool needsEscape(char32_t c)
{
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return true;
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069)
        || c == 0x2028 || c == 0x2029;
}

int charWidth(char32_t c)
{
    // QChar::category takes the full code point, so a character beyond the BMP is classed as
    // itself, not as its surrogates.
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return 0;
    case QChar::Other_Format:
        return c == 0x00ad ? 1 : 0; // the soft hyphen shows as a hyphen
    default:
        break;
    }
    // Hangul medial vowels and final consonants join the syllable before them.
    if ((c >= 0x1160 && c <= 0x11ff) || (c >= 0xd7b0 && c <= 0xd7ff))
        return 0;
    return isWide(c) ? 2 : 1;
}

} // namespace

int width(const QString &text)
{
    int columns = 0;
    // toUcs4 joins surrogate pairs, so a wide character beyond the BMP counts once, as 2 columns.
    for (const char32_t c : text.toUcs4())
        columns += charWidth(c);
    return columns;
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        // The backslash is doubled first, so every escape in the output can be read back without
        // ambiguity.
        if (c == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else if (needsEscape(c)) {
            out += c < 0x80 ? QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'))
                            : QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        } else {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QString padded(const QString &text, int columns, bool right)
{
    // A text already at or over the width gets no fill and is not cut.
    const QString fill(std::max(0, columns - width(text)), u' ');
    return right ? fill + text : text + fill;
}

void printTable(QTextStream &out, const QStringList &heading, const QList<QStringList> &rows, const QList<bool> &right)
{
    QList<int> widths;
    // Every row and the right list must have at least as many entries as the heading, because they
    // are indexed by its columns.
    for (int c = 0; c < heading.size(); ++c) {
        int w = width(heading[c]);
        for (const QStringList &row : rows)
            w = qMax(w, width(escaped(row[c])));
        widths.append(w);
    }
    auto line = [&](const QStringList &cells) {
        QStringList shown;
        for (int c = 0; c < cells.size(); ++c)
            shown.append(padded(escaped(cells[c]), widths[c], right[c]));
        // Only the blanks after the last column go: the first may be aligned to the right.
        QString text = shown.join(QStringLiteral("  "));
        while (text.endsWith(u' '))
            text.chop(1);
        out << text << '\n';
    };
    line(heading);
    for (const QStringList &row : rows)
        line(row);
}

} // namespace korvada::TerminalText
