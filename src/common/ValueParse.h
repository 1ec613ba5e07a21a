#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace korvada {

// Readers of values that come from outside (command-line options, settings
// files, the host): each accepts exactly one written form and a bounded
// range, and answers nothing otherwise, so that a NaN, an infinity or a year
// before the common era never reaches a computation. Any option parser can
// call them and word its own message.
namespace ValueParse {

// A finite decimal number (sign, digits, point, exponent) from `low` to
// `high`; blanks around it are allowed, "nan", "inf" and hex are not.
std::optional<double> number(const QString &text, double low, double high);
// A whole decimal number from `low` to `high`.
std::optional<qint64> wholeNumber(const QString &text, qint64 low, qint64 high);
// A real calendar day written exactly YYYY-MM-DD (four-digit year from 1 on).
std::optional<QDate> isoDate(const QString &text);
// The first day of a month written exactly YYYY-MM.
std::optional<QDate> isoMonth(const QString &text);

} // namespace ValueParse

} // namespace korvada
