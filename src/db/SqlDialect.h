#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

namespace korvada {

// Renders statements for one database. The baseline holds what is common; a
// dialect overrides only what differs. T-SQL renders every statement exactly as
// the bookkeeping application's server expects it (whitespace aside); SQLite
// and PostgreSQL render equivalents with the same results, column names and
// ordering.
//
// Every statement of the system is built through these calls, so that a
// feature never hand-writes a dialect-specific text. Values that come from
// outside go in as bound parameters; the few values spliced into a text are
// typed (a date, a number) or pass through literal()/quoteIdentifier().
class SqlDialect
{
public:
    enum class Kind { TSql, Sqlite, Postgres };

    virtual ~SqlDialect() = default;
    virtual Kind kind() const = 0;
    bool isTSql() const { return kind() == Kind::TSql; }

    static std::unique_ptr<SqlDialect> create(Kind kind);

    // ---- primitives ----

    // " with(nolock)" after a table in a FROM clause (empty on SQLite).
    virtual QString nolock() const = 0;
    // A bracketed identifier for a name that comes from outside (']' doubled).
    virtual QString quoteIdentifier(const QString &name) const;
    // A column name from outside the program (a setting), quoted so it can
    // only be a column and matched as the server matches an unquoted name.
    virtual QString quoteColumn(const QString &name) const { return quoteIdentifier(name); }
    // A text literal with quotes doubled.
    virtual QString literal(const QString &text) const;
    // A day as the literal 'yyyy-MM-dd'.
    QString dayLiteral(const QDate &day) const;

    // "CONVERT(CHAR(10),col,20)": the day of a date column as yyyy-mm-dd.
    virtual QString dayOf(const QString &column) const = 0;
    // `column op 'day'` with the server's datetime semantics: a stored day
    // equals its midnight. On SQLite the column may hold 'yyyy-MM-dd' or
    // 'yyyy-MM-dd HH:mm:ss'; the comparison stays usable by an index.
    // op is one of = <> < <= > >=.
    virtual QString compareDate(const QString &column, const QString &op, const QDate &day) const;
    // Concatenation of texts ('+' in T-SQL, '||' in SQLite).
    virtual QString concat(const QStringList &parts) const = 0;
    // ISNULL(x, y).
    virtual QString isNull(const QString &expr, const QString &fallback) const = 0;
    // The money text: two decimals, thousands separators, '' for zero.
    virtual QString moneyText(const QString &amount) const = 0;
    // "select TOP 1 cols FROM ..." vs "select cols FROM ... LIMIT 1".
    virtual QString selectTop1(const QString &columns, const QString &fromAndWhere) const = 0;
    // A money text ("1,234.50", '' for zero) read back as a number to sum
    // (not used on T-SQL, which casts to MONEY).
    virtual QString numberFromText(const QString &text) const;
    // A condition that holds when `on`: "cast(1 as bit)=1" as the server's texts write it.
    virtual QString flagIsOn(bool on) const;
    // The name to call a T-SQL built-in by (LEFT and RIGHT are join keywords
    // in SQLite and must be quoted there); other names pass unchanged.
    virtual QString function(const QString &tsqlName) const;

    // ---- catalogue checks: a query returning a row when the object exists ----
    virtual QString tableExistsQuery(const QString &table) const = 0;
    virtual QString columnExistsQuery(const QString &table, const QString &column) const = 0;

    // The text the engine receives for a statement written in the system's
    // spelling (bracketed names, T-SQL type names); unchanged where the
    // engine reads that spelling itself.
    virtual QString serverText(const QString &statement) const { return statement; }
};

} // namespace korvada
