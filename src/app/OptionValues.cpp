/*
 * Reads the text of one command-line option as a number, a whole number, a day or a month. Any
 * refusal by the shared parsers becomes a UsageError that names the option and repeats the
 * rejected text.
 */
#include "OptionValues.h"
#include "RunLanguage.h"

#include "Command.h"
#include "common/ValueParse.h"

namespace korvada::OptionValues {

double number(const QString &option, const QString &text, double low, double high)
{
    if (const auto v = ValueParse::number(text, low, high))
        return *v;
    // The English pattern is translated before its places are filled: option and text fill %1 and
    // %2, then low and high fill %3 and %4. So --zoom 5 over 0.1 to 4 reads "--zoom: '5' is not a
    // number from 0.1 to 4".
    throw UsageError(RunLanguage::tool("--%1: '%2' is not a number from %3 to %4").arg(option, text).arg(low).arg(high));
}

qint64 wholeNumber(const QString &option, const QString &text, qint64 low, qint64 high)
{
    if (const auto v = ValueParse::wholeNumber(text, low, high))
        return *v;
    throw UsageError(RunLanguage::tool("--%1: '%2' is not a whole number from %3 to %4").arg(option, text).arg(low).arg(high));
}

QDate date(const QString &option, const QString &text)
{
    if (const auto d = ValueParse::isoDate(text))
        return *d;
    throw UsageError(RunLanguage::tool("--%1: '%2' is not a date (YYYY-MM-DD)").arg(option, text));
}

QDate month(const QString &option, const QString &text)
{
    if (const auto d = ValueParse::isoMonth(text))
        return *d;
    throw UsageError(RunLanguage::tool("--%1 needs YYYY-MM, not '%2'").arg(option, text));
}

} // namespace korvada::OptionValues
