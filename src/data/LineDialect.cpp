#include "data/LineDialect.h"

#include "db/SqlDialect.h"

#include <QDate>

namespace korvada {

namespace {

class SqliteLineDialect : public LineDialect
{
public:
    using LineDialect::LineDialect;

    int nestedCutLevels() const override { return 3; }
    int maxCutLevels() const override { return 6; }

    // SQLite's brackets cannot hold a ']' at all; double quotes can hold anything.
    QString globalTempTable(const QString &name) const override
    {
        QString inner = name;
        inner.replace(u'"', QStringLiteral("\"\""));
        return QStringLiteral("temp.\"") + inner + u'"';
    }

    QString identityColumn(const QString &column, int) const override
    {
        return column + QStringLiteral(" INT");
    }

    QString groupKey(const QString &expr) const override { return expr + QStringLiteral(" COLLATE RTRIM"); }

    // Groups are disjoint, so the order key is unique and the numbers follow the insertion order.
    QString insertedRowNumber(const QString &orderBy, int seed) const override
    {
        return QStringLiteral("row_number() over (order by ") + orderBy + QStringLiteral(")+")
            + QString::number(seed - 1);
    }

    // Bound values keep the statement text the same from voucher to voucher,
    // so the connection prepares it once.
    QString argument(const QVariant &value, QVariantList &params) const override
    {
        params << (value.metaType().id() == QMetaType::QDate ? QVariant(value.toDate().toString(QStringLiteral("yyyy-MM-dd")))
                                                              : value);
        return QStringLiteral("?");
    }

    QStringList batch(const QStringList &statements) const override { return statements; }
};

// PostgreSQL numbers and binds as SQLite does; its parser takes the server's
// nesting, and the per-workstation table is a temporary table of the session.
class PostgresLineDialect : public SqliteLineDialect
{
public:
    using SqliteLineDialect::SqliteLineDialect;

    int nestedCutLevels() const override { return LineDialect::nestedCutLevels(); }
    int maxCutLevels() const override { return LineDialect::maxCutLevels(); }
    // The host's texts are bpchar there: trailing blanks already do not count.
    QString groupKey(const QString &expr) const override { return expr; }

    QString globalTempTable(const QString &name) const override
    {
        return QStringLiteral("pg_temp.") + sql().quoteIdentifier(name);
    }
};

} // namespace

std::unique_ptr<LineDialect> LineDialect::create(const SqlDialect &sql)
{
    if (sql.isTSql())
        return std::make_unique<LineDialect>(sql);
    if (sql.kind() == SqlDialect::Kind::Postgres)
        return std::make_unique<PostgresLineDialect>(sql);
    return std::make_unique<SqliteLineDialect>(sql);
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

QString LineDialect::globalTempTable(const QString &name) const
{
    return QStringLiteral("dbo.") + m_sql.quoteIdentifier(name);
}

QString LineDialect::identityColumn(const QString &column, int seed) const
{
    return column + QStringLiteral(" INT IDENTITY(") + QString::number(seed) + QStringLiteral(",1)");
}

QString LineDialect::insertedRowNumber(const QString &, int) const
{
    return QString();
}

QString LineDialect::argument(const QVariant &value, QVariantList &) const
{
    if (value.metaType().id() == QMetaType::QDate)
        return m_sql.dayLiteral(value.toDate());
    if (value.metaType().id() == QMetaType::QString)
        return m_sql.literal(value.toString());
    return value.toString();
}

QStringList LineDialect::batch(const QStringList &statements) const
{
    return {statements.join(u' ')};
}

} // namespace korvada
