/*
 * Reads the query panel's filter options from a parsed command line into one VoucherQuery.
 * fromCommandLine first checks whether any filter option is present at all. It then refuses
 * filters next to --query, checks the date order and copies the text filters. Last, it checks
 * --kind and --numbering against fixed lists and parses each LOW:HIGH range through a local helper
 * that leaves the number checks to OptionValues.
 */
#include "QueryOptions.h"
#include "RunLanguage.h"

#include "Command.h"
#include "OptionValues.h"

namespace korvada {

namespace {

// Amounts as the panel's currency fields hold them; numbers as 32-bit integers.
constexpr double AmountLimit = 999999999999.0;

// Maps a --numbering name to its row. Only whether that row is 0 reaches the query.
struct Numbering
{
    const char *name;
    int entry; // in VoucherQuery::numberingEntries()
};
constexpr Numbering numberings[] = {{"default", 0},          {"continuous", 1},        {"cash-bank", 2},
                                    {"cash-bank-receipt", 3}, {"cash-bank-detail", 4}, {"cash-bank-detail-receipt", 5}};

// "LOW:HIGH" with either side empty; a reversed pair is refused.
VoucherQuery::Range range(const CommandLine &cl, const QString &option, bool whole)
{
    const QString text = cl.value(option);
    // Exactly two sides are needed: "100" and "1:2:3" are refused, while ":" gives two blank
    // bounds.
    const QStringList sides = text.split(u':');
    if (sides.size() != 2)
        throw UsageError(RunLanguage::tool("--%1: '%2' is not LOW:HIGH (either side may be empty)").arg(option, text));
    VoucherQuery::Range r;
    VoucherQuery::Bound *bounds[] = {&r.low, &r.high};
    // Whole ranges (serial, position) accept 0 to NumberCeiling and are stored as doubles like the
    // amounts. Amount ranges accept plus or minus AmountLimit, fractions included.
    for (int i = 0; i < 2; ++i) {
        const QString side = sides[i].trimmed();
        // An empty side keeps its default bound, which is blank, so "10000:" gives a low of 10000
        // and no upper limit.
        if (side.isEmpty())
            continue;
        *bounds[i] = VoucherQuery::Bound::of(
            whole ? double(OptionValues::wholeNumber(option, side, 0, VoucherQuery::NumberCeiling))
                  : OptionValues::number(option, side, -AmountLimit, AmountLimit));
    }
    // Compared only when both sides were given. Equal bounds pass, so "5:5" selects exactly 5,
    // while "5:3" is refused.
    if (!r.low.blank && !r.high.blank && r.low.value > r.high.value)
        throw UsageError(RunLanguage::tool("--%1: the range %2 is reversed").arg(option, text));
    return r;
}

} // namespace

namespace QueryOptions {

QStringList valueOptions()
{
    return {QStringLiteral("number-prefix"), QStringLiteral("kind"),        QStringLiteral("account-code"),
            QStringLiteral("account-name"),  QStringLiteral("summary"),     QStringLiteral("preparer"),
            QStringLiteral("line-amount"),   QStringLiteral("total"),       QStringLiteral("serial"),
            QStringLiteral("position"),      QStringLiteral("numbering")};
}

QStringList flagOptions()
{
    return {QStringLiteral("unprinted")};
}

// An invalid QDate stands for a day not given, so the check applies only when both days are set.
// Equal days are allowed.
void requireOrdered(const QDate &from, const QDate &to)
{
    if (from.isValid() && to.isValid() && from > to)
        throw UsageError(RunLanguage::tool("the date range %1 to %2 is reversed")
                             .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
}

std::optional<VoucherQuery> fromCommandLine(const CommandLine &cl, const QDate &from, const QDate &to)
{
    // Any one filter option is enough to build a query. Because this check comes first, --query on
    // its own gets no error here and the result is nothing.
    bool any = false;
    for (const QString &option : valueOptions() + flagOptions())
        any = any || cl.has(option);
    if (!any)
        return std::nullopt;
    if (cl.has(QStringLiteral("query")))
        throw UsageError(RunLanguage::tool("--query is a complete list query: it takes no filter options"));
    // The date order is checked here only once some filter is given.
    requireOrdered(from, to);

    VoucherQuery q;
    q.from = from;
    q.to = to;
    q.numberPrefix = cl.value(QStringLiteral("number-prefix"));
    q.accountCode = cl.value(QStringLiteral("account-code"));
    q.accountName = cl.value(QStringLiteral("account-name"));
    q.summary = cl.value(QStringLiteral("summary"));
    q.preparer = cl.value(QStringLiteral("preparer"));
    if (cl.has(QStringLiteral("kind"))) {
        // Trimmed before the check, so " 收 " is accepted. Only these six characters ever reach
        // kindDigitOf.
        const QString kind = cl.value(QStringLiteral("kind")).trimmed();
        static const QStringList kinds{QStringLiteral("收"), QStringLiteral("付"), QStringLiteral("转"),
                                       QStringLiteral("记"), QStringLiteral("现"), QStringLiteral("银")};
        if (!kinds.contains(kind))
            throw UsageError(RunLanguage::tool("--kind: '%1' is not one of 收 付 转 记 现 银").arg(kind));
        q.kindDigit = VoucherQuery::kindDigitOf(kind);
    }
    if (cl.has(QStringLiteral("numbering"))) {
        const QString name = cl.value(QStringLiteral("numbering"));
        const Numbering *found = nullptr;
        QStringList names;
        // One pass collects every name for the error message and finds the match. Names must match
        // exactly, with the case and spacing given.
        for (const Numbering &n : numberings) {
            names.append(QLatin1String(n.name));
            if (name == QLatin1String(n.name))
                found = &n;
        }
        if (!found)
            throw UsageError(RunLanguage::tool("--numbering: '%1' is not one of %2").arg(name, names.join(u'|')));
        // Every name other than "default" clears defaultNumbering. No other part of the chosen row
        // is stored in the query.
        q.defaultNumbering = found->entry == 0;
    }
    if (cl.has(QStringLiteral("line-amount")))
        q.lineAmount = range(cl, QStringLiteral("line-amount"), false);
    if (cl.has(QStringLiteral("total")))
        q.total = range(cl, QStringLiteral("total"), false);
    if (cl.has(QStringLiteral("serial")))
        q.serial = range(cl, QStringLiteral("serial"), true);
    if (cl.has(QStringLiteral("position")))
        q.position = range(cl, QStringLiteral("position"), true);
    q.unprintedOnly = cl.has(QStringLiteral("unprinted"));
    return q;
}

} // namespace QueryOptions

} // namespace korvada
