/*
 * Builds the SQL texts for the overlay settings table as plain strings; nothing here runs them.
 * Every statement lists the same 48 columns, A_0…A_47, in index order after 套打类型, so a value list
 * or a result column lines up with panel box n. Fixed row names go in as dialect literals and
 * values are inserted exactly as given. User names are left as '?' for the caller to bind.
 */
#include "overlay/OverlaySql.h"

#include "db/SqlDialect.h"
#include "overlay/OverlayPanels.h"

#include <QStringList>

namespace korvada {

namespace {

const QString kTable = QStringLiteral("[101凭证套打设置]");

// The server's scripts create and fill the table schema-qualified.
QString qualifiedTable(const SqlDialect &dialect, const QString &schema)
{
    return dialect.qualified(schema, kTable);
}

} // namespace

QString OverlaySql::columnNames()
{
    QStringList cols;
    for (int n = 0; n < OverlayPanels::Size; ++n)
        cols << QStringLiteral("A_%1").arg(n);
    return cols.join(QLatin1Char(','));
}

QString OverlaySql::createTable(const SqlDialect &dialect)
{
    QStringList defs;
    for (int n = 0; n < OverlayPanels::Size; ++n)
        defs << QStringLiteral("A_%1 INT").arg(n);
    // Created under schema DBO with the name column and one INT column per box; OverlayStore
    // ignores the failure when the table already exists.
    return QStringLiteral("Create Table ") + qualifiedTable(dialect, QStringLiteral("DBO"))
        + QStringLiteral(" (套打类型 nvarchar(20),") + defs.join(QLatin1Char(',')) + QStringLiteral(")");
}

QString OverlaySql::insertFixedRow(const SqlDialect &dialect, const QString &rowName, const QString &values)
{
    // `values` must hold 48 comma-separated numbers in columnNames order; they are pasted in
    // unchanged.
    return QStringLiteral("INsert into ") + qualifiedTable(dialect, QStringLiteral("dbo"))
        + QStringLiteral(" (套打类型,") + columnNames() + QStringLiteral(") VALUES (") + dialect.literal(rowName)
        + QStringLiteral(",") + values + QStringLiteral(")");
}

QString OverlaySql::insertNamedRow(const QString &values)
{
    return QStringLiteral("INsert into ") + kTable + QStringLiteral(" (套打类型,") + columnNames()
        + QStringLiteral(") VALUES (?,") + values + QStringLiteral(")");
}

QString OverlaySql::addColumn(int n)
{
    return QStringLiteral("ALTER TABLE ") + kTable + QStringLiteral(" ADD  A_") + QString::number(n)
        + QStringLiteral(" INT;");
}

QString OverlaySql::selectRow(const SqlDialect &dialect, const QString &condition)
{
    // The dialect assembles the one-row select from the column list and the FROM/WHERE text. In
    // the result, column 0 is 套打类型 and column n+1 is A_n.
    return dialect.selectTop1(QStringLiteral("套打类型,") + columnNames(),
                              QStringLiteral("FROM ") + kTable + QStringLiteral(" ") + dialect.nolock()
                                  + QStringLiteral(" WHERE ") + condition,
                              QStringLiteral("selecT top 1"));
}

QString OverlaySql::selectNamedRow(const SqlDialect &dialect)
{
    return QStringLiteral("select 套打类型,") + columnNames() + QStringLiteral(" from ") + kTable
        + QStringLiteral("  ") + dialect.nolock() + QStringLiteral(" where 套打类型=?");
}

QString OverlaySql::update(const QString &assignments, const QString &condition)
{
    return QStringLiteral("UPDATE ") + kTable + QStringLiteral(" ") + assignments + QStringLiteral(" WHERE ")
        + condition;
}

QString OverlaySql::listNames(const SqlDialect &dialect, const QString &prefix)
{
    // The server has always received this text with these joiners and blanks.
    const auto ne = [&](const char *fixed) {
        return QStringLiteral("套打类型<>") + dialect.literal(QString::fromUtf8(fixed));
    };
    const QString excluded = ne("收付默认") + QStringLiteral(" AND ") + ne("记帐默认") + QStringLiteral(" AND ")
        + ne("收付在用") + QStringLiteral("  AND ") + ne("记帐在用") + QStringLiteral(" and ") + ne("外币收付默认")
        + QStringLiteral(" AND ") + ne("外币记帐默认") + QStringLiteral(" AND ") + ne("外币收付在用")
        + QStringLiteral("  AND ") + ne("外币记帐在用");
    // right(套打类型, len - prefix length) strips the prefix: with prefix 收付默认 (4 characters), a row
    // named 收付默认A4 (length 6) yields right(…,2) = A4. The eight fixed rows are excluded first, and
    // LIKE 'prefix%' keeps only this group's rows.
    return QStringLiteral("select ") + dialect.function(QStringLiteral("right"))
        + QStringLiteral("(套打类型,len(套打类型)-%1) from ").arg(prefix.size()) + kTable + QStringLiteral(" ")
        + dialect.nolock() + QStringLiteral(" where ") + excluded + QStringLiteral(" and 套打类型 like ")
        + dialect.literal(prefix + QStringLiteral("%"));
}

QString OverlaySql::fixedRowCondition(const SqlDialect &dialect, const QString &rowName)
{
    return QStringLiteral("套打类型=") + dialect.literal(rowName);
}

} // namespace korvada
