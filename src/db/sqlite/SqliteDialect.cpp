/*
 * Gives SQLite spellings for the dialect's building blocks: double-quoted names, || for
 * concatenation, LIMIT 1, ifnull, instr and substr. It also calls helper functions such as
 * moneytext and money1, which must exist on the connection. Days are stored as text, so dayOf and
 * compareDate work on the text forms. The catalog queries compare names case-insensitively. Most
 * methods only join the fragments they are given, without checking them.
 */
#include "db/sqlite/SqliteDialect.h"

#include <korvada/Error.h>

namespace korvada {

QString SqliteDialect::nolock() const
{
    // SQLite has no table hints, so there is nothing to add.
    return QString();
}

QString SqliteDialect::quoteIdentifier(const QString &name) const
{
    QString inner = name;
    // Doubles every inner double quote, so a"b becomes "a""b".
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString SqliteDialect::dayOf(const QString &column) const
{
    // The first ten characters are the yyyy-MM-dd day of both stored spellings.
    return QStringLiteral("substr(") + column + QStringLiteral(",1,10)");
}

QString SqliteDialect::compareDate(const QString &column, const QString &op, const QDate &day) const
{
    // A day stored as 'yyyy-MM-dd' sorts just before its own 'yyyy-MM-dd 00:00:00',
    // and both mean midnight on the server; so each operator picks the bound
    // that puts both spellings on the same side as the server would.
    const QString d = day.toString(QStringLiteral("yyyy-MM-dd"));
    const QString midnight = literal(d + QStringLiteral(" 00:00:00"));
    const QString bare = literal(d);
    // With bare 'd': column >= 'd' keeps both 'd' and 'd 00:00:00', while < 'd' keeps neither.
    // With midnight: <= keeps both spellings, while > keeps neither.
    if (op == QLatin1String(">=") || op == QLatin1String("<"))
        return column + op + bare;
    if (op == QLatin1String("<=") || op == QLatin1String(">"))
        return column + op + midnight;
    // Equality matches exactly the two midnight spellings, so a stored time later in the same day
    // is not equal to that day.
    if (op == QLatin1String("="))
        return u'(' + column + QStringLiteral(" in (") + bare + u',' + midnight + QStringLiteral("))");
    if (op == QLatin1String("<>") || op == QLatin1String("!="))
        return u'(' + column + QStringLiteral(" not in (") + bare + u',' + midnight + QStringLiteral("))");
    // Any other operator, such as like, throws.
    throw Error(QStringLiteral("Unknown comparison operator for a date: %1").arg(op));
}

QString SqliteDialect::concat(const QStringList &parts) const
{
    return parts.join(QStringLiteral("||"));
}

QString SqliteDialect::isNull(const QString &expr, const QString &fallback) const
{
    // ISNULL is an operator in SQLite.
    return QStringLiteral("ifnull(") + expr + u',' + fallback + u')';
}

QString SqliteDialect::moneyText(const QString &amount) const
{
    return QStringLiteral("moneytext(") + amount + u')';
}

QString SqliteDialect::selectTop1(const QString &columns, const QString &fromAndWhere, const QString &) const
{
    // The third parameter goes unused: the limit is always one row.
    return QStringLiteral("select ") + columns + u' ' + fromAndWhere + QStringLiteral(" LIMIT 1");
}

QString SqliteDialect::function(const QString &tsqlName) const
{
    // Both names are keywords in SQLite (as in LEFT JOIN), so they are called in brackets, which
    // SQLite reads as a quoted name, lower-cased.
    if (tsqlName.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0
        || tsqlName.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
        return u'[' + tsqlName.toLower() + u']';
    if (tsqlName.compare(QLatin1String("isnull"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ifnull");
    return tsqlName;
}

QString SqliteDialect::position(const QString &needle, const QString &haystack) const
{
    // (instr finds an empty text everywhere, where charindex finds none.)
    return QStringLiteral("instr(") + haystack + u',' + needle + u')';
}

QString SqliteDialect::leftOf(const QString &text, const QString &length) const
{
    // substr counts from 1, so the text's first length characters are taken.
    return QStringLiteral("substr(") + text + QStringLiteral(",1,") + length + u')';
}

QString SqliteDialect::lengthOf(const QString &text) const
{
    return QStringLiteral("length(") + text + u')';
}

QString SqliteDialect::sumOfMoneyTexts(const QString &column, const QString &) const
{
    // The texts ("1,234.50", '' for zero) read back as numbers; a sum of zero prints 0.00.
    return QStringLiteral("money1(sum(") + numberFromText(column) + QStringLiteral("))");
}

QString SqliteDialect::workTable(const QString &name) const
{
    // The temp schema holds the connection's own temporary tables.
    return QStringLiteral("temp.") + quoteIdentifier(name);
}

QString SqliteDialect::identityColumn(const QString &column, int) const
{
    // The seed parameter is ignored; the numbers come from insertedRowNumber instead.
    return column + QStringLiteral(" INT");
}

QString SqliteDialect::insertedRowNumber(const QString &orderBy, int seed) const
{
    // row_number() starts at 1, so adding seed-1 makes the first row get seed: with seed 100, the
    // rows get 100, 101 and so on.
    return QStringLiteral("row_number() over (order by ") + orderBy + QStringLiteral(")+") + QString::number(seed - 1);
}

QString SqliteDialect::procedureResult(const QString &procedure, const QStringList &arguments,
                                       const QString &resultColumn, const QStringList &argumentColumns) const
{
    QStringList conditions;
    // Pairs each argument with its column; any arguments or columns beyond the shorter of the two
    // lists are left out.
    for (qsizetype i = 0; i < arguments.size() && i < argumentColumns.size(); ++i)
        conditions << argumentColumns.at(i) + u'=' + literal(arguments.at(i));
    return QStringLiteral("select ") + resultColumn + QStringLiteral(" from ") + procedure + QStringLiteral(" where ")
        + conditions.join(QStringLiteral(" and "));
}

QString SqliteDialect::tableExistsQuery(const QString &table) const
{
    // Names compare without regard to case, as under the server's default collation.
    return QStringLiteral("select name from sqlite_master where name=") + literal(table)
        + QStringLiteral(" collate nocase union all select name from sqlite_temp_master where name=") + literal(table)
        + QStringLiteral(" collate nocase");
}

QString SqliteDialect::columnExistsQuery(const QString &table, const QString &column) const
{
    return QStringLiteral("select name from pragma_table_info(") + literal(table) + QStringLiteral(") where name=")
        + literal(column) + QStringLiteral(" collate nocase and exists(select 1 from sqlite_master where type='table' and name=")
        + literal(table) + QStringLiteral(" collate nocase)");
}

} // namespace korvada
