#pragma once

#include <QDate>
#include <QString>

namespace korvada {

// The values of command-line options, read by the common readers
// (common/ValueParse.h): a value outside its form or range is a UsageError
// naming the option, whichever parser found it.
namespace OptionValues {

// A finite number from `low` to `high` ("nan", "inf" and 1e999 are refused).
double number(const QString &option, const QString &text, double low, double high);
// A whole number from `low` to `high`.
qint64 wholeNumber(const QString &option, const QString &text, qint64 low, qint64 high);
// A real day written YYYY-MM-DD.
QDate date(const QString &option, const QString &text);
// The first day of a month written YYYY-MM.
QDate month(const QString &option, const QString &text);

} // namespace OptionValues

} // namespace korvada
