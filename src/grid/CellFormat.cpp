/*
 * Cuts one cell format string into its nine values and writes them into the caller's format as it
 * goes. Each keyword is found once by its first occurrence, and its value is the text between it
 * and the next keyword in the fixed order. FONT is kept as text. SIZE and POSITION are read as
 * numbers and limited to the twip range. The other six must convert to 32-bit integers, or parsing
 * stops with false.
 */
#include "grid/CellFormat.h"

#include "grid/VbNumber.h"

#include <array>

namespace korvada {

namespace {
// The order matters: each value ends where the next keyword here begins, and POSITION runs to the
// end of the text.
constexpr std::array<const char16_t *, 9> keywords = {u"ROWSTART", u"ROWEND", u"COLSTART", u"COLEND", u"FONT",
                                                      u"SIZE", u"COLOR", u"ALIGN", u"POSITION"};
}

bool CellFormat::parse(const QString &text, CellFormat &format)
{
    // 1-based positions, 0 for a missing keyword: the cut arithmetic below
    // depends on it (a missing keyword makes a neighbouring value negative).
    std::array<qsizetype, keywords.size()> at{};
    for (size_t i = 0; i < keywords.size(); ++i)
        at[i] = text.indexOf(QStringView(keywords[i])) + 1;

    for (size_t i = 0; i < keywords.size(); ++i) {
        // Example: in "ROWSTART 1 ROWEND 3", at[0] is 1 and at[1] is 12, so start is 9 and the
        // length is 3. The value is " 1 ", which reads as 1.
        const qsizetype start = at[i] + QStringView(keywords[i]).size(); // 1-based
        QString value;
        if (i + 1 < keywords.size()) {
            const qsizetype length = at[i + 1] - start;
            // Values already written stay in `format` when this returns.
            if (length < 0)
                return false;
            value = text.mid(start - 1, length);
        } else {
            value = text.mid(start - 1);
        }
        int whole = 0;
        switch (i) {
        case 4:
            format.font = value;
            continue;
        case 5:
            format.size = VbNumber::clampTwips(VbNumber::val(value));
            continue;
        case 8:
            format.position = VbNumber::clampTwips(VbNumber::val(value));
            continue;
        default:
            // A value that VbNumber::toInt32 rejects ends parsing here; the field it belongs to
            // keeps its old content.
            if (!VbNumber::toInt32(VbNumber::val(value), whole))
                return false;
            break;
        }
        switch (i) {
        case 0: format.rowStart = whole; break;
        case 1: format.rowEnd = whole; break;
        case 2: format.colStart = whole; break;
        case 3: format.colEnd = whole; break;
        case 6: format.color = whole; break;
        case 7: format.align = whole; break;
        default: break;
        }
    }
    return true;
}

} // namespace korvada
