/*
 * Adapts SqlDialect to SQLite. Callers ask the dialect for SQL fragments such as quoting, date
 * tests, concatenation, TOP 1 and existence checks, and get SQLite spellings that lean on the
 * T-SQL helper functions registered on each connection. The inline members pass a batch through as
 * separate statements, drop any schema from a qualified name, write subquery membership as a plain
 * ' in ' and report a shallow parser.
 */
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
    // Default arguments of a virtual function come from the static type at the call, so a call
    // through a SqlDialect reference uses the base declaration's default, not this one.
    QString selectTop1(const QString &columns, const QString &fromAndWhere,
                       const QString &serverHead = QStringLiteral("select TOP 1")) const override;
    QString function(const QString &tsqlName) const override;
    QString position(const QString &needle, const QString &haystack) const override;
    QString leftOf(const QString &text, const QString &length) const override;
    QString lengthOf(const QString &text) const override;
    QString inSubquery() const override { return QStringLiteral(" in "); }
    QString sumOfMoneyTexts(const QString &column, const QString &serverSpelling) const override;
    // No schemas: a name is the table's.
    QString qualified(const QString &, const QString &table) const override { return table; }
    // SQLite's built-in RTRIM collation compares texts as if trailing spaces were absent, so 'ab'
    // and 'ab  ' compare equal.
    QString blankPadded(const QString &expr) const override { return expr + QStringLiteral(" COLLATE RTRIM"); }
    QString workTable(const QString &name) const override;
    QString identityColumn(const QString &column, int seed) const override;
    QString insertedRowNumber(const QString &orderBy, int seed) const override;
    // The list comes back as given, one statement per entry, rather than joined into one text.
    QStringList batch(const QStringList &statements) const override { return statements; }
    bool hasShallowParser() const override { return true; }
    QString procedureResult(const QString &procedure, const QStringList &arguments, const QString &resultColumn,
                            const QStringList &argumentColumns) const override;
    QString tableExistsQuery(const QString &table) const override;
    QString columnExistsQuery(const QString &table, const QString &column) const override;
};

} // namespace korvada
