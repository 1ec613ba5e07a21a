#pragma once

#include "db/SqlDialect.h"

namespace korvada {

// SQLite with the T-SQL helper functions that Connection registers on every
// connection (charindex, [left], [right], reverse, len, str, money1,
// moneytext, host_name). Dates are ISO texts.
class SqliteDialect : public SqlDialect
{
public:
    Kind kind() const override { return Kind::Sqlite; }
    QString nolock() const override;
    // Double quotes: SQLite's brackets cannot hold a ']' at all.
    QString quoteIdentifier(const QString &name) const override;
    QString dayOf(const QString &column) const override;
    QString compareDate(const QString &column, const QString &op, const QDate &day) const override;
    QString concat(const QStringList &parts) const override;
    QString isNull(const QString &expr, const QString &fallback) const override;
    QString moneyText(const QString &amount) const override;
    QString selectTop1(const QString &columns, const QString &fromAndWhere) const override;
    QString function(const QString &tsqlName) const override;
    QString tableExistsQuery(const QString &table) const override;
    QString columnExistsQuery(const QString &table, const QString &column) const override;
};

} // namespace korvada
