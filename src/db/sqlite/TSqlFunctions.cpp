/*
 * Implements T-SQL built-ins in C++ and registers them as SQLite scalar functions. The pure
 * helpers work on decimal text: decimalText turns a double into its shortest fixed-notation text,
 * and roundDecimalText rounds that text half away from zero digit by digit; moneyStyle1, moneyText
 * and str build on the two. The fn* callbacks turn SQLite arguments into Qt values, return NULL
 * for any NULL argument, call the helpers and set either the result or an SQL error. The money
 * callbacks first try moneyChars, a char-buffer form of the same two-step rounding, and fall back
 * to the QVariant path for texts, non-finite values or overflow. registerOn installs the callbacks
 * on one connection, and host_name carries a heap QString that SQLite frees through deleteName.
 */
#include "db/sqlite/TSqlFunctions.h"

#include <korvada/Error.h>

#include <QRegularExpression>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace korvada {

// With no precision given, std::to_chars in fixed format writes the shortest digits that read back
// as the same double and never an exponent: 0.1 gives "0.1", 1e21 gives "1000000000000000000000".
QString TSqlFunctions::decimalText(double x)
{
    // 512 chars hold any finite double in fixed form; the longest such texts, for the largest
    // values and the smallest subnormals, stay near 330 characters.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    // Infinities and NaN do not fail here, because to_chars writes them as words; numericText, str
    // and fastMoney reject them beforehand.
    if (res.ec != std::errc())
        return QString::number(x, 'f', 6);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// Works on the digits as text, so no binary rounding enters: "-12.345" to 2 places keeps "34",
// sees '5' at the cut, joins "1234", adds one to give "1235" and returns "-12.35". The input must
// be a plain decimal text with an optional sign and at most one dot; "12" to 2 places gives
// "12.00".
QString TSqlFunctions::roundDecimalText(const QString &decimalText, int decimals)
{
    QString t = decimalText.trimmed();
    bool negative = false;
    // The sign is taken off and put back at the end, so the carry below only ever grows a
    // magnitude, which is what makes the rounding half away from zero.
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    const qsizetype dot = t.indexOf(u'.');
    QString intPart = dot < 0 ? t : t.left(dot);
    QString fracPart = dot < 0 ? QString() : t.mid(dot + 1);
    // A text like ".5" gets a whole part of "0".
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    bool roundUp = false;
    // Only the first dropped digit decides: 2.5 to 0 places sees '5' and becomes 3, and 2.49 to 1
    // place sees '9' and becomes 2.5.
    if (fracPart.size() > decimals) {
        roundUp = fracPart.at(decimals) >= u'5';
        fracPart.truncate(decimals);
    }
    // Short fractions are padded with zeros, so "7.1" to 3 places carries "100" and the output
    // always has exactly `decimals` places.
    fracPart = fracPart.leftJustified(decimals, u'0');
    QString digits = intPart + fracPart;
    // The carry runs right to left through the joined whole and fraction digits, turning nines
    // into zeros: "9.995" to 2 places gives digits "999", all become "000", and the prepended 1
    // makes "1000", read as 10.00.
    if (roundUp) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits.at(i).unicode() + 1);
                break;
            }
        }
        if (i < 0)
            digits.prepend(u'1');
    }
    QString whole = digits.left(digits.size() - decimals);
    // Strips leading zeros from the whole part but keeps one, so "007.5" comes out as "7.5" and
    // "0.25" keeps its 0.
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const QString frac = digits.right(decimals);
    QString out = decimals > 0 ? whole + u'.' + frac : whole;
    // A result that rounds to all zeros loses its minus sign: "-0.001" to 2 places gives "0.00",
    // not "-0.00".
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == u'0'; });
    if (negative && !zero)
        out.prepend(u'-');
    return out;
}

namespace {
// Gives the decimal text that the rounding works on, or throws the server's conversion error
// naming `type`. Integers and bools go through toLongLong, so true gives "1"; finite doubles go
// through decimalText; anything else is read as text.
QString numericText(const QVariant &x, const char *type)
{
    switch (x.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // An infinite or NaN double breaks out of the switch to the throw below.
        if (!std::isfinite(x.toDouble()))
            break;
        return TSqlFunctions::decimalText(x.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return QString::number(x.toLongLong());
    default: {
        // Texts already in plain decimal form are passed on with their own digits, so "1.005"
        // rounds as written instead of as the nearest double. Surrounding blanks, a sign, "12."
        // and ".5" all match.
        static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
        const QString s = x.toString();
        if (number.match(s).hasMatch())
            return s.trimmed();
        bool ok = false;
        // Other texts that parse as a finite double, such as "1e3", are rewritten as decimal text
        // ("1000"). An empty text or an invalid QVariant fails both tests and throws.
        const double d = s.trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return TSqlFunctions::decimalText(d);
    }
    }
    throw Error(QStringLiteral("Cannot convert a char value to %1. The char value has incorrect syntax.")
                    .arg(QLatin1String(type)));
}
} // namespace

QString TSqlFunctions::moneyStyle1(const QVariant &x)
{
    // MONEY keeps four decimals; style 1 then shows two.
    const QString money = roundDecimalText(numericText(x, "money"), 4);
    QString text = roundDecimalText(money, 2);
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    // roundDecimalText with 2 places always writes a dot, so indexOf finds it here and again
    // below.
    QString whole = text.left(text.indexOf(u'.'));
    // More than 15 whole digits throws; 999999999999999.99 still passes.
    if (whole.size() > 15)
        throw Error(QStringLiteral("Arithmetic overflow error converting expression to data type money."));
    // Commas go in from the right every three digits: "1234567" gets one at index 4 and then at 1,
    // giving "1,234,567". A whole part of three digits or fewer gets none.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + text.mid(text.indexOf(u'.'));
}

// Zero amounts print as empty text. Because roundDecimalText drops the sign of a zero result,
// -0.001 also gives ''.
QString TSqlFunctions::moneyText(const QVariant &x)
{
    const QString text = moneyStyle1(x);
    return text == QLatin1String("0.00") ? QString() : text;
}

std::optional<QString> TSqlFunctions::str(double x, int length, int decimals)
{
    // A length outside 1..8000, a negative decimals count or a non-finite x gives the empty
    // optional, which fnStr turns into NULL.
    if (length <= 0 || length > 8000 || decimals < 0 || !std::isfinite(x))
        return std::nullopt;
    decimals = std::min(decimals, 16);
    const QString exact = decimalText(x);
    // Tries the requested places first and then fewer, taking the first text that fits with its
    // sign included: str(3.14159, 6, 4) gives "3.1416", while str(123.456, 5, 2) drops to "123.5".
    for (int d = decimals; d >= 0; --d) {
        const QString s = roundDecimalText(exact, d);
        if (s.size() <= length)
            return s.rightJustified(length, u' ');
    }
    // Reached when even the whole part does not fit: str(123456.7, 5, 1) tries "123456.7" and
    // "123457", both longer than 5, and returns "*****".
    return QString(length, u'*');
}

// Returns a 1-based position. An empty `find`, a `start` past the end of `search` or no match
// gives 0; a start below 1 counts as 1.
int TSqlFunctions::charIndex(const QString &find, const QString &search, int start)
{
    if (find.isEmpty())
        return 0;
    const qsizetype from = std::max(start, 1) - 1;
    if (from >= search.size())
        return 0;
    // indexOf gives -1 when absent, so the +1 yields 0. charIndex("b", "abcb", 3) searches from
    // index 2, finds index 3 and returns 4.
    return int(search.indexOf(find, from, Qt::CaseInsensitive) + 1);
}

int TSqlFunctions::len(const QString &text)
{
    qsizetype n = text.size();
    // Only U+0020 blanks are dropped, and only at the end: "ab  " gives 2, "  ab" gives 4 and "
    // " gives 0.
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return int(n);
}

namespace {

QString textArg(sqlite3_value *v)
{
    // The text call comes before the byte count, in the order SQLite documents, so the count
    // measures the UTF-16 form just produced. Bytes divided by two is the number of UTF-16 code
    // units.
    const auto *p = static_cast<const char16_t *>(sqlite3_value_text16(v));
    return QString::fromUtf16(p, sqlite3_value_bytes16(v) / 2);
}

// Maps the storage class to a QVariant for the general money path: INTEGER to qlonglong, REAL to
// double, NULL to an invalid QVariant, and text or blob to QString.
QVariant valueArg(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(textArg(v));
    }
}

// The T-SQL functions here return NULL as soon as any argument is NULL, and each callback checks
// this first.
bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    }
    return false;
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the text,
    // since `s` may be destroyed when the callback returns.
    sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context *ctx, const QString &s)
{
    // sqlite3_result_error takes UTF-8, and the explicit byte count carries the whole message,
    // non-ASCII text included.
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

// T-SQL converts a text argument to int where an int is expected.
bool intArg(sqlite3_context *ctx, sqlite3_value *v, const char *function, int *out)
{
    // sqlite3_value_numeric_type applies numeric affinity, so the text '5' counts as 5, and a real
    // is cut toward zero through int64 (2.9 gives 2). Anything else sets an SQL error and returns
    // false, and the caller must then return without setting another result.
    if (sqlite3_value_numeric_type(v) == SQLITE_INTEGER || sqlite3_value_numeric_type(v) == SQLITE_FLOAT) {
        *out = int(sqlite3_value_int64(v));
        return true;
    }
    resultError(ctx, QStringLiteral("Conversion failed when converting a value to data type int in %1.")
                         .arg(QLatin1String(function)));
    return false;
}

void fnCharindex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    int start = 1;
    // The optional third argument replaces the default start of 1; when the conversion fails,
    // intArg has already set the error.
    if (argc == 3 && !intArg(ctx, argv[2], "charindex", &start))
        return;
    sqlite3_result_int(ctx, TSqlFunctions::charIndex(textArg(argv[0]), textArg(argv[1]), start));
}

void fnLeftRight(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    int n = 0;
    if (!intArg(ctx, argv[1], left ? "left" : "right", &n))
        return;
    // A length past the end is not an error: left('abc', 5) gives 'abc', because QString::left and
    // right clamp.
    if (n < 0)
        return resultError(ctx, QStringLiteral("Invalid length parameter passed to the %1 function.")
                                    .arg(QLatin1String(left ? "left" : "right")));
    const QString s = textArg(argv[0]);
    resultText(ctx, left ? s.left(n) : s.right(n));
}

void fnLeft(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    fnLeftRight(ctx, argc, argv, true);
}

void fnRight(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    fnLeftRight(ctx, argc, argv, false);
}

void fnReverse(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    QString s = textArg(argv[0]);
    std::reverse(s.begin(), s.end());
    resultText(ctx, s);
}

void fnLen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, TSqlFunctions::len(textArg(argv[0])));
}

void fnStr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // After numeric affinity the text '12' passes as a number, while 'x' gets the server's float
    // conversion error.
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        return resultError(ctx, QStringLiteral("Error converting data type varchar to float."));
    // STR's defaults, used when length and decimals are left out.
    int length = 10;
    int decimals = 0;
    if (argc >= 2 && !intArg(ctx, argv[1], "str", &length))
        return;
    if (argc >= 3 && !intArg(ctx, argv[2], "str", &decimals))
        return;
    // The value is read as a double even when it is an INTEGER, matching STR's float argument.
    const auto s = TSqlFunctions::str(sqlite3_value_double(argv[0]), length, decimals);
    if (!s)
        return sqlite3_result_null(ctx);
    resultText(ctx, *s);
}

// moneyStyle1 on the plain decimal text of a number ("-12.345", from
// to_chars), without QString round trips: every money column of every line
// goes through it. Writes the text to `out` (at least 32 chars); returns its
// length, or -1 when MONEY overflows.
int moneyChars(const char *begin, const char *end, char *out)
{
    // The sign is remembered and skipped, so the digits below are a magnitude and each carry
    // rounds half away from zero.
    const bool negative = begin < end && *begin == '-';
    if (begin < end && (*begin == '-' || *begin == '+'))
        ++begin;
    const char *dot = std::find(begin, end, '.');
    const char *fracBegin = dot < end ? dot + 1 : end;
    // Whole digits then four decimals; a leading 0 leaves room for a carry.
    QVarLengthArray<char, 64> digits;
    // digits holds a carry slot, the whole digits and exactly four fraction digits: "-12.34567"
    // gives "0123456" here, and the fifth fraction digit '7' is left for the rounding test.
    digits.append('0');
    // A text that begins with its dot gets one whole digit besides the carry slot.
    if (begin == dot)
        digits.append('0');
    digits.append(begin, dot - begin);
    // Missing fraction digits read as zeros, so "5" becomes "050000".
    for (int i = 0; i < 4; ++i)
        digits.append(fracBegin + i < end ? fracBegin[i] : '0');
    // Adds one at `last`, carrying to the left. The leading slot keeps the carry from running off
    // the front: "9.99995" gives "099999", which becomes "100000".
    const auto roundUp = [&digits](qsizetype last) {
        for (qsizetype i = last; i >= 0; --i) {
            if (digits[i] != '9') {
                ++digits[i];
                return;
            }
            digits[i] = '0';
        }
    };
    // First rounding, to MONEY's four places: "0123456" followed by '7' becomes "0123457".
    if (end - fracBegin > 4 && fracBegin[4] >= '5')
        roundUp(digits.size() - 1); // MONEY's four decimals
    // Second rounding, to two places, tests the third fraction digit of the already rounded value:
    // the '5' in "0123457" drops "57" and carries, giving "01235", which is 12.35.
    const bool up = digits[digits.size() - 2] >= '5';
    digits.resize(digits.size() - 2);
    if (up)
        roundUp(digits.size() - 1); // then style 1's two
    // Skips leading zeros but leaves at least one whole digit: for "01235" wholeEnd is 3, first
    // stops at 1 and whole is 2.
    qsizetype first = 0;
    const qsizetype wholeEnd = digits.size() - 2;
    while (first < wholeEnd - 1 && digits[first] == '0')
        ++first;
    const qsizetype whole = wholeEnd - first;
    // Over 15 whole digits returns -1, the same limit at which moneyStyle1 throws.
    if (whole > 15)
        return -1;
    // A zero result loses its minus sign, as in roundDecimalText.
    const bool zero = std::all_of(digits.cbegin() + first, digits.cend(), [](char c) { return c == '0'; });
    char *o = out;
    if (negative && !zero)
        *o++ = '-';
    for (qsizetype i = 0; i < whole; ++i) {
        // A comma goes before each digit that starts a group of three counted from the right: with
        // whole 7 they fall before positions 1 and 4, giving 1,234,567. With at most 15 digits,
        // four commas, a sign and ".dd", the text stays within 23 chars.
        if (i > 0 && (whole - i) % 3 == 0)
            *o++ = ',';
        *o++ = digits[first + i];
    }
    *o++ = '.';
    *o++ = digits[wholeEnd];
    *o++ = digits[wholeEnd + 1];
    return int(o - out);
}

// Numbers (all that the voucher lines hold) take the quick path; texts go the general way.
bool fastMoney(sqlite3_context *ctx, sqlite3_value *v, bool emptyForZero)
{
    // Holds any int64 or finite double in fixed notation.
    char number[400];
    std::to_chars_result res{};
    // Only INTEGER and REAL values go this way; a false return hands the value to the QVariant
    // path in fnMoney.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        res = std::to_chars(number, number + sizeof number, sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT: {
        const double x = sqlite3_value_double(v);
        // NaN and infinities go to the general path, where numericText throws its conversion
        // error.
        if (!std::isfinite(x))
            return false;
        res = std::to_chars(number, number + sizeof number, x, std::chars_format::fixed);
        break;
    }
    default:
        return false;
    }
    if (res.ec != std::errc())
        return false;
    char text[32];
    const int n = moneyChars(number, res.ptr, text);
    if (n < 0)
        return false; // the general path reports the overflow
    // The empty result for zero is a static literal, so SQLITE_STATIC is enough; the money text
    // sits in a stack buffer and needs SQLITE_TRANSIENT.
    if (emptyForZero && n == 4 && std::memcmp(text, "0.00", 4) == 0)
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    else
        sqlite3_result_text(ctx, text, n, SQLITE_TRANSIENT);
    return true;
}

// Shared body of money1 and moneytext; `emptyForZero` selects moneyText's '' for 0.00.
void fnMoney(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool emptyForZero)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    if (fastMoney(ctx, argv[0], emptyForZero))
        return;
    // The general path runs for text arguments, non-finite reals and overflow. A korvada::Error it
    // throws becomes an SQL error with the same message instead of crossing into SQLite's C code.
    try {
        const QVariant v = valueArg(argv[0]);
        resultText(ctx, emptyForZero ? TSqlFunctions::moneyText(v) : TSqlFunctions::moneyStyle1(v));
    } catch (const Error &e) {
        resultError(ctx, e.description());
    }
}

void fnMoney1(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    fnMoney(ctx, argc, argv, false);
}

void fnMoneyText(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    fnMoney(ctx, argc, argv, true);
}

void fnHostName(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The user data is the QString that registerOn allocated for this connection.
    const auto *name = static_cast<const QString *>(sqlite3_user_data(ctx));
    resultText(ctx, *name);
}

// Destructor that SQLite calls for the host_name user data, freeing the QString that registerOn
// allocated.
void deleteName(void *p)
{
    delete static_cast<QString *>(p);
}

} // namespace

// Each name and argument count is registered separately, since SQLite tells functions apart by
// both, so charindex and str appear once per arity. The first failure throws with SQLite's
// message, and the functions registered before it stay on the connection.
void TSqlFunctions::registerOn(sqlite3 *db, const QString &workstation)
{
    struct Fn
    {
        const char *name;
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    };
    static const Fn functions[] = {
        {"charindex", 2, fnCharindex}, {"charindex", 3, fnCharindex}, {"left", 2, fnLeft},
        {"right", 2, fnRight},         {"reverse", 1, fnReverse},     {"len", 1, fnLen},
        {"str", 1, fnStr},             {"str", 2, fnStr},             {"str", 3, fnStr},
        {"money1", 1, fnMoney1},       {"moneytext", 1, fnMoneyText},
    };
    // SQLITE_UTF16 asks SQLite to hand arguments over in native UTF-16, which textArg reads.
    // SQLITE_DETERMINISTIC declares that equal arguments give equal results, which lets SQLite
    // reuse a result and accept the functions where only deterministic ones are allowed.
    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    for (const Fn &f : functions) {
        if (sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw Error(QStringLiteral("Cannot register the SQL function %1: %2")
                            .arg(QLatin1String(f.name), QString::fromUtf8(sqlite3_errmsg(db))));
    }
    // Not deterministic across connections: each answers its own workstation.
    if (sqlite3_create_function_v2(db, "host_name", 0, SQLITE_UTF16, new QString(workstation), fnHostName, nullptr,
                                   nullptr, deleteName)
        != SQLITE_OK)
        throw Error(QStringLiteral("Cannot register the SQL function host_name: %1")
                        .arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

} // namespace korvada
