/*
 * Cuts a text into wrapped lines that keep numbers whole. wrap takes each line from the fitter and
 * asks numberStart whether the cut splits a number; if so, the cut moves back to the number's
 * start, unless the number starts the line, when the cut stays and numberCut is set.
 */
#include "grid/TextWrap.h"

namespace korvada {

namespace {
bool isDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= 0xFF10 && u <= 0xFF19);
}

bool isSign(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'-' || u == u'+' || u == 0x2212 || u == 0xFF0D || u == 0xFF0B;
}

bool isSeparator(QChar c)
{
    return c == u',' || c == u'.';
}

// A hyphen after a digit or a Latin letter joins parts of a date or a code
// ("2026-11", "A-1") rather than signing the number after it.
bool joinsCode(QChar c)
{
    return isDigit(c) || (c.unicode() < 0x80 && c.isLetter());
}
} // namespace

qsizetype TextWrap::numberStart(const QString &text, qsizetype cut)
{
    const qsizetype n = text.size();
    // A cut at either end of the text splits nothing.
    if (cut <= 0 || cut >= n)
        return cut;
    qsizetype i = 0;
    // The scan starts at 0 on each call, so a number begun on an earlier line is still found.
    while (i < cut) {
        const qsizetype start = i;
        const bool sign = isSign(text.at(i)) && i + 1 < n && isDigit(text.at(i + 1))
            && (i == 0 || !joinsCode(text.at(i - 1)));
        if (!sign && !isDigit(text.at(i))) {
            ++i;
            continue;
        }
        if (sign)
            ++i;
        while (i < n && isDigit(text.at(i)))
            ++i;
        while (i + 1 < n && isSeparator(text.at(i)) && isDigit(text.at(i + 1))) {
            ++i;
            while (i < n && isDigit(text.at(i)))
                ++i;
        }
        if (cut < i)
            return start;
    }
    return cut;
}

TextWrap TextWrap::wrap(const QString &text, int maxLines, const std::function<TextFit(const QString &)> &fitLine)
{
    TextWrap result;
    qsizetype from = 0;
    for (int n = 0; n < maxLines; ++n) {
        const TextFit fit = fitLine(text.mid(from));
        // Nothing fits, so the wrap stops with complete left false.
        if (fit.fitted.isEmpty())
            break;
        if (!fit.more) {
            result.lines.append(fit.fitted);
            result.complete = true;
            break;
        }
        qsizetype length = fit.fitted.size();
        qsizetype next = from + fit.consumed;
        const qsizetype number = numberStart(text, from + length);
        // Example: from 0, a 9-character cut of "Total 12,345.67" finds the number at 6, so the
        // line is "Total " and the next one starts at the number.
        if (number > from) {
            length = number - from;
            next = number;
        } else if (number < from + length) {
            result.numberCut = true;
        }
        result.lines.append(text.mid(from, length));
        from = next;
    }
    return result;
}

TextWrap TextWrap::wrap(const QString &text, double fitWidth, int maxLines, const PrintObject &po)
{
    return wrap(text, maxLines, [fitWidth, &po](const QString &rest) { return TextFit::fit(rest, fitWidth, po); });
}

} // namespace korvada
