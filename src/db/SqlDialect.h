#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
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
// Whether a value is written into the text or bound is the dialect's choice
// (value(), SqlStatement): a statement is composed once for every engine.
class SqlDialect
{
public:
    enum class Kind { TSql, Sqlite, Postgres };

    virtual ~SqlDialect() = default;
    virtual Kind kind() const = 0;

    static std::unique_ptr<SqlDialect> create(Kind kind);
    // The server's dialect, for a text composed without a connection.
    static const SqlDialect &server();

    // ---- values ----

    // A value's place in a statement: '?' with the value appended to `params`
    // (a date as 'yyyy-MM-dd' text), or on T-SQL, whose statements carry
    // their values, its literal (a text quoted, a date as dayLiteral(), NULL).
    virtual QString value(const QVariant &value, QVariantList &params) const;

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
    // "select TOP 1 cols FROM ..." vs "select cols FROM ... LIMIT 1"; the
    // server's texts spell its head in several cases (`serverHead`).
    virtual QString selectTop1(const QString &columns, const QString &fromAndWhere,
                               const QString &serverHead = QStringLiteral("select TOP 1")) const = 0;
    // A money text ("1,234.50", '' for zero) read back as a number to sum
    // (not used on T-SQL, which casts to MONEY).
    virtual QString numberFromText(const QString &text) const;
    // A condition that holds when `on`: "cast(1 as bit)=1" as the server's texts write it.
    virtual QString flagIsOn(bool on) const;
    // The name to call a T-SQL built-in by (LEFT and RIGHT are join keywords
    // in SQLite and must be quoted there; isnull is ifnull or coalesce
    // elsewhere); other names pass unchanged, in the caller's case.
    virtual QString function(const QString &tsqlName) const;
    // "charindex(needle,haystack)": where a text first occurs, 0 when it does not.
    virtual QString position(const QString &needle, const QString &haystack) const;
    // "LEFT(text,length)".
    virtual QString leftOf(const QString &text, const QString &length) const;
    // "LEN(text)".
    virtual QString lengthOf(const QString &text) const;
    // What stands between a value and a subquery it must be among ("= any ").
    virtual QString inSubquery() const;
    // The sum of a column of money texts, as a money text ("0.00" for zero).
    // `serverSpelling` is the server's text for it, %1 standing for the
    // column: its texts spell the same conversion in several cases.
    virtual QString sumOfMoneyTexts(const QString &column, const QString &serverSpelling) const;
    // A table named in a schema ("dbo.[t]"), where the engine has that schema.
    virtual QString qualified(const QString &schema, const QString &table) const;
    // A text under which trailing blanks do not count, as the server compares texts.
    virtual QString blankPadded(const QString &expr) const { return expr; }

    // ---- work tables and batches ----

    // A table for one session's working rows: "dbo.[name]" on the server
    // (a ## name is its global temporary table), a temporary table elsewhere.
    virtual QString workTable(const QString &name) const;
    // "drop table <table>"; where the engine can say so, one that is not
    // there is no error (statements sent with it are not undone for it).
    virtual QString dropWorkTable(const QString &table) const { return QStringLiteral("drop table ") + table; }
    // A column numbering rows in insertion order from `seed`.
    virtual QString identityColumn(const QString &column, int seed) const;
    // The value an INSERT ... SELECT gives that column where the engine does
    // not number rows itself; empty when it does.
    virtual QString insertedRowNumber(const QString &orderBy, int seed) const;
    // Statements that go to the server together: one batch where it takes
    // batches, one by one elsewhere.
    virtual QStringList batch(const QStringList &statements) const;
    // Whether the parser holds only a shallow nesting of expressions
    // (SQLite's fixed parser stack).
    virtual bool hasShallowParser() const { return false; }
    // A query answering a stored procedure's result for these argument values:
    // a call on the server; a select from a view of that name elsewhere,
    // whose columns are `resultColumn` and `argumentColumns`.
    virtual QString procedureResult(const QString &procedure, const QStringList &arguments,
                                    const QString &resultColumn, const QStringList &argumentColumns) const;

    // Whether `sql` is one plain SELECT as this engine reads it; refused where
    // the reading is uncertain.
    bool isSingleSelect(const QString &sql) const;

    // ---- catalogue checks: a query returning a row when the object exists ----
    virtual QString tableExistsQuery(const QString &table) const = 0;
    virtual QString columnExistsQuery(const QString &table, const QString &column) const = 0;

    // The text the engine receives for a statement written in the system's
    // spelling (bracketed names, T-SQL type names); unchanged where the
    // engine reads that spelling itself.
    virtual QString serverText(const QString &statement) const { return statement; }
};

} // namespace korvada
