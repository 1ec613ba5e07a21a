#pragma once

#include <QString>
#include <QVariant>
#include <optional>

struct sqlite3;

namespace korvada {

// The T-SQL built-ins that the system's statements use, computed the way SQL
// Server computes them, and registered as SQLite functions so that SQLite runs
// the same expressions. NULL in gives NULL out (an invalid/null QVariant or an
// empty optional), as on the server.
class TSqlFunctions
{
public:
    // CONVERT(NVARCHAR(40), CAST(x AS MONEY), 1): the value is first rounded to
    // the four decimals of MONEY and then to two, both half away from zero on
    // the decimal value (so 1.005 gives 1.01, which a binary double would not).
    // Throws korvada::Error when x is not a number or overflows MONEY.
    static QString moneyStyle1(const QVariant &x);
    // The money text of the voucher lines: moneyStyle1, except '' for "0.00".
    static QString moneyText(const QVariant &x);
    // STR(x, length, decimals): right-justified, decimals dropped to fit the
    // length, '*' × length when the integer part does not fit; null for a
    // length outside 1..8000.
    static std::optional<QString> str(double x, int length = 10, int decimals = 0);
    // CHARINDEX(find, search[, start]): 1-based, 0 when absent; compares
    // without regard to case like the server's default collation.
    static int charIndex(const QString &find, const QString &search, int start = 1);
    // LEN: characters without the trailing blanks.
    static int len(const QString &text);

    // x rounded half away from zero to `decimals` places, from its decimal
    // text ("-12.345"), as a plain decimal text with exactly that many places.
    static QString roundDecimalText(const QString &decimalText, int decimals);
    // The shortest decimal text that reads back as `x` (no exponent).
    static QString decimalText(double x);

    // Registers charindex, [left], [right], reverse, len, str, money1,
    // moneytext and host_name on one SQLite connection (functions are per
    // connection). host_name() answers `workstation`.
    static void registerOn(sqlite3 *db, const QString &workstation);
};

} // namespace korvada
