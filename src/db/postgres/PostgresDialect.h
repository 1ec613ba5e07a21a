#pragma once

#include "db/sqlite/SqliteDialect.h"

namespace korvada {

// PostgreSQL with the T-SQL helper functions that sql/host-schema.pg.sql
// creates in the database (charindex, len, str, money1, moneytext,
// host_name, isnull). It quotes, concatenates, limits and calls moneytext
// as SQLite does; dates are timestamps, so a day compares as on the server.
//
// The statements of the system are written with the server's bracketed names
// and its nvarchar type; serverText() turns them into PostgreSQL's spelling,
// which also covers a host's own list query.
class PostgresDialect : public SqliteDialect
{
public:
    Kind kind() const override { return Kind::Postgres; }
    QString dayOf(const QString &column) const override;
    // A timestamp against the day's literal: the server's own comparison.
    QString compareDate(const QString &column, const QString &op, const QDate &day) const override;
    QString isNull(const QString &expr, const QString &fallback) const override;
    // LEFT and RIGHT are plain functions here.
    QString function(const QString &tsqlName) const override;
    QString position(const QString &needle, const QString &haystack) const override;
    // The host's texts are bpchar here: trailing blanks already do not count.
    QString blankPadded(const QString &expr) const override { return expr; }
    // A temporary table of the session.
    QString workTable(const QString &name) const override;
    QString dropWorkTable(const QString &table) const override
    {
        return QStringLiteral("drop table if exists ") + table;
    }
    bool hasShallowParser() const override { return false; }
    // bit has no comparison with an integer here.
    QString flagIsOn(bool on) const override { return on ? QStringLiteral("1=1") : QStringLiteral("1=0"); }
    QString numberFromText(const QString &text) const override;
    QString tableExistsQuery(const QString &table) const override;
    QString columnExistsQuery(const QString &table, const QString &column) const override;
    QString serverText(const QString &statement) const override;
    // Whether the server would read more than one command in a statement
    // text (a ';' outside texts, names and comments with more after it), or
    // might (a text SqlLexer cannot read for certain). The driver prepares
    // with "PREPARE … AS text", which would run every command after the first at once.
    static bool hasSeveralStatements(const QString &statement);
    // The schema's columns are unquoted, so stored as the server folds them (ASCII to lower case).
    QString quoteColumn(const QString &name) const override;
};

} // namespace korvada
