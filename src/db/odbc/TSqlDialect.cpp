/*
 * Builds Transact-SQL fragments as text: values are written inline rather than bound, hints and
 * the day, money and null expressions use SQL Server's functions, and the existence checks read
 * the sysobjects and syscolumns catalogs.
 */
#include "db/odbc/TSqlDialect.h"

namespace korvada {

QString TSqlDialect::value(const QVariant &value, QVariantList &) const
{
    // An invalid or null variant of any type becomes NULL.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return dayLiteral(value.toDate());
    case QMetaType::QString:
        return literal(value.toString());
    default:
        // Numbers and every other type go in as their toString() text, unquoted.
        return value.toString();
    }
}

QString TSqlDialect::nolock() const
{
    return QStringLiteral(" with(nolock)");
}

QString TSqlDialect::dayOf(const QString &column) const
{
    // Style 20 gives yyyy-mm-dd hh:mi:ss; CHAR(10) keeps only yyyy-mm-dd.
    return QStringLiteral("CONVERT(CHAR(10),") + column + QStringLiteral(",20)");
}

QString TSqlDialect::concat(const QStringList &parts) const
{
    return parts.join(u'+');
}

QString TSqlDialect::isNull(const QString &expr, const QString &fallback) const
{
    return QStringLiteral("ISNULL(") + expr + u',' + fallback + u')';
}

QString TSqlDialect::moneyText(const QString &amount) const
{
    const QString text = QStringLiteral("CONVERT(NVARCHAR(40),CAST(") + amount + QStringLiteral(" AS MONEY),1)");
    // Style 1 groups thousands, e.g. 1234.5 gives 1,234.50; a zero amount shows as an empty text.
    return QStringLiteral("CASE WHEN ") + text + QStringLiteral("='0.00' THEN '' ELSE ") + text + QStringLiteral(" END");
}

QString TSqlDialect::selectTop1(const QString &columns, const QString &fromAndWhere, const QString &serverHead) const
{
    // The head carries TOP 1, e.g. "select TOP 1 A from T where B=1".
    return serverHead + u' ' + columns + u' ' + fromAndWhere;
}

QString TSqlDialect::tableExistsQuery(const QString &table) const
{
    // Matches the name among objects of any type.
    return QStringLiteral("selecT NAME FROM SYSOBJECTS ") + nolock() + QStringLiteral(" WHERE NAME =") + literal(table);
}

QString TSqlDialect::columnExistsQuery(const QString &table, const QString &column) const
{
    // Only user tables (type 'U') count here.
    return QStringLiteral("select B.NAME from sysobjects A ") + nolock() + QStringLiteral(" INNER JOIN syscolumns B ")
        + nolock() + QStringLiteral(" on A.ID=B.ID WHERE A.name=") + literal(table)
        + QStringLiteral(" and A.type='U' AND B.name=") + literal(column);
}

} // namespace korvada
