/*
 * Accepts outside text only in one strict written form and within range. Each reader trims the
 * blanks, matches an anchored pattern, then converts and range-checks; any step that fails answers
 * nullopt.
 */
#include "common/ValueParse.h"

#include <QRegularExpression>

#include <cmath>

namespace korvada::ValueParse {

std::optional<double> number(const QString &text, double low, double high)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!decimal.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // toDouble refuses an overflow ("1e999"); the range check refuses the rest.
    if (!ok || !std::isfinite(v) || v < low || v > high)
        return std::nullopt;
    return v;
}

std::optional<qint64> wholeNumber(const QString &text, qint64 low, qint64 high)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?\\d+$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    // A digit string too long for qint64 still fails here through ok.
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v < low || v > high)
        return std::nullopt;
    return v;
}

std::optional<QDate> isoDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern fixes only the digit counts, so 2023-02-30 builds an invalid QDate and is
    // refused.
    if (!d.isValid() || d.year() < 1)
        return std::nullopt;
    return d;
}

std::optional<QDate> isoMonth(const QString &text)
{
    const QString t = text.trimmed();
    // Only seven characters are completed with "-01": "2024-05" becomes 2024-05-01, while "2024-5"
    // is refused.
    if (t.size() != 7)
        return std::nullopt;
    return isoDate(t + QStringLiteral("-01"));
}

} // namespace korvada::ValueParse
