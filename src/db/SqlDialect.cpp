#include "db/SqlDialect.h"

#include <korvada/Error.h>
#include "db/odbc/TSqlDialect.h"
#include "db/postgres/PostgresDialect.h"
#include "db/sqlite/SqliteDialect.h"

namespace korvada {

std::unique_ptr<SqlDialect> SqlDialect::create(Kind kind)
{
    if (kind == Kind::TSql)
        return std::make_unique<TSqlDialect>();
    if (kind == Kind::Postgres)
        return std::make_unique<PostgresDialect>();
    return std::make_unique<SqliteDialect>();
}

QString SqlDialect::quoteIdentifier(const QString &name) const
{
    QString inner = name;
    inner.replace(u']', QStringLiteral("]]"));
    return u'[' + inner + u']';
}

QString SqlDialect::literal(const QString &text) const
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

QString SqlDialect::dayLiteral(const QDate &day) const
{
    return u'\'' + day.toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
}

QString SqlDialect::compareDate(const QString &column, const QString &op, const QDate &day) const
{
    return column + op + dayLiteral(day);
}

QString SqlDialect::numberFromText(const QString &text) const
{
    return QStringLiteral("cast(replace(") + text + QStringLiteral(",',','') as real)");
}

QString SqlDialect::flagIsOn(bool on) const
{
    return QStringLiteral("cast(") + (on ? u'1' : u'0') + QStringLiteral(" as bit)=1");
}

QString SqlDialect::function(const QString &tsqlName) const
{
    return tsqlName;
}

} // namespace korvada
