#pragma once

#include "db/SqlDialect.h"

namespace korvada {

// PostgreSQL with the T-SQL helper functions that sql/host-schema.pg.sql
// creates in the database (charindex, len, str, money1, moneytext,
// host_name, isnull). Dates are timestamps, so a day compares as on the server.
//
// The statements of the system are written with the server's bracketed names
// and its nvarchar type; serverText() turns them into PostgreSQL's spelling,
// which also covers a host's own list query.
class PostgresDialect : public SqlDialect
{
public:
    Kind kind() const override { return Kind::Postgres; }
    QString nolock() const override;
    QString quoteIdentifier(const QString &name) const override;
    QString dayOf(const QString &column) const override;
    QString concat(const QStringList &parts) const override;
    QString isNull(const QString &expr, const QString &fallback) const override;
    QString moneyText(const QString &amount) const override;
    QString selectTop1(const QString &columns, const QString &fromAndWhere) const override;
    // bit has no comparison with an integer here.
    QString flagIsOn(bool on) const override { return on ? QStringLiteral("1=1") : QStringLiteral("1=0"); }
    QString numberFromText(const QString &text) const override;
    QString tableExistsQuery(const QString &table) const override;
    QString columnExistsQuery(const QString &table, const QString &column) const override;
    // The host's procedure stands as the table Lz_fQxjc(模块, 功能, 结果), as on SQLite.
    QString printRightQuery() const override;
    QString serverText(const QString &statement) const override;
};

} // namespace korvada
