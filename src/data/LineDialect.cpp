/*
 * Implements LineDialect by handing almost every primitive to the SqlDialect it holds by
 * reference, so that dialect must outlive it. Four methods add logic of their own. fn wraps the
 * dialect's name for a T-SQL built-in around comma-joined arguments. selectTop1 puts "FROM" and
 * "where" in front of its parts before handing off. The two cut-level limits depend on whether the
 * dialect reports a shallow parser.
 */
#include "data/LineDialect.h"

#include "db/SqlDialect.h"

namespace korvada {

std::unique_ptr<LineDialect> LineDialect::create(const SqlDialect &sql)
{
    return std::make_unique<LineDialect>(sql);
}

QString LineDialect::concat(const QStringList &parts) const
{
    return m_sql.concat(parts);
}

QString LineDialect::isNull(const QString &x, const QString &fallback) const
{
    return m_sql.isNull(x, fallback);
}

QString LineDialect::moneyText(const QString &amount) const
{
    return m_sql.moneyText(amount);
}

QString LineDialect::literal(const QString &text) const
{
    return m_sql.literal(text);
}

QString LineDialect::fn(const QString &tsqlName, const QStringList &args) const
{
    // The arguments are joined with bare commas, so each must already be a complete expression.
    // For example, fn("charindex", {"a", "b"}) gives the dialect's name for charindex followed by
    // "(a,b)".
    return m_sql.function(tsqlName) + u'(' + args.join(u',') + u')';
}

QString LineDialect::selectTop1(const QString &column, const QString &from, const QString &where) const
{
    return m_sql.selectTop1(column, QStringLiteral("FROM ") + from + QStringLiteral(" where ") + where);
}

QString LineDialect::nolock() const
{
    return m_sql.nolock();
}

QString LineDialect::dayOf(const QString &column) const
{
    return m_sql.dayOf(column);
}

int LineDialect::nestedCutLevels() const
{
    return m_sql.hasShallowParser() ? 3 : 5;
}

int LineDialect::maxCutLevels() const
{
    return m_sql.hasShallowParser() ? 6 : 32;
}

QString LineDialect::groupKey(const QString &expr) const
{
    return m_sql.blankPadded(expr);
}

QString LineDialect::globalTempTable(const QString &name) const
{
    return m_sql.workTable(name);
}

QString LineDialect::identityColumn(const QString &column, int seed) const
{
    return m_sql.identityColumn(column, seed);
}

QString LineDialect::insertedRowNumber(const QString &orderBy, int seed) const
{
    return m_sql.insertedRowNumber(orderBy, seed);
}

QString LineDialect::argument(const QVariant &value, QVariantList &params) const
{
    return m_sql.value(value, params);
}

QStringList LineDialect::batch(const QStringList &statements) const
{
    return m_sql.batch(statements);
}

} // namespace korvada
