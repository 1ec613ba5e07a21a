#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace korvada {

class SqlDialect;

// The expression and table primitives the voucher line texts are made of, on
// top of a connection's SqlDialect, which decides what differs between
// engines (temporary tables, row numbering, bound values). Functions keep
// their T-SQL semantics everywhere: the other engines provide them.
class LineDialect
{
public:
    explicit LineDialect(const SqlDialect &sql) : m_sql(sql) {}
    LineDialect(const LineDialect &) = delete;
    LineDialect &operator=(const LineDialect &) = delete;

    static std::unique_ptr<LineDialect> create(const SqlDialect &sql);

    const SqlDialect &sql() const { return m_sql; }

    // Text concatenation of the parts (numeric '+' is written directly).
    QString concat(const QStringList &parts) const;
    // ISNULL(x,y).
    QString isNull(const QString &x, const QString &fallback) const;
    QString moneyText(const QString &amount) const;
    QString literal(const QString &text) const;

    // A T-SQL built-in called by its name on this dialect: fn("charindex", {a, b}).
    QString fn(const QString &tsqlName, const QStringList &args) const;
    // "select top 1 <column> FROM <from> where <where>" as a subquery body.
    QString selectTop1(const QString &column, const QString &from, const QString &where) const;
    // " with(nolock)" after a table name.
    QString nolock() const;
    // The day of a date column as yyyy-mm-dd text.
    QString dayOf(const QString &column) const;

    // Rounds of the summary level cut that are rendered in the server's nested
    // form; deeper cuts use the flat form (T-SQL nests CASE ten deep, SQLite's
    // parser stack holds about three rounds).
    int nestedCutLevels() const;
    // Rounds the flat form renders at most; account names run far shallower.
    int maxCutLevels() const;

    // A GROUP BY key under which trailing blanks do not count, as the
    // server compares texts ("应收账款 " and "应收账款" are one account).
    QString groupKey(const QString &expr) const;
    // The per-workstation table "dbo.[##<name>]" (']' in the name doubled).
    QString globalTempTable(const QString &name) const;
    // The last column of that table, numbering rows in insertion order from `seed`.
    QString identityColumn(const QString &column, int seed) const;
    // The value an INSERT ... SELECT gives that column where the server does
    // not number rows itself; empty when it does.
    QString insertedRowNumber(const QString &orderBy, int seed) const;
    // A value inside a statement: spliced as a literal (T-SQL keeps whole
    // statement texts), or bound as '?' and appended to `params`.
    QString argument(const QVariant &value, QVariantList &params) const;
    // Statements that go to the server together: one batch where it takes
    // batches, one by one elsewhere.
    QStringList batch(const QStringList &statements) const;

private:
    const SqlDialect &m_sql;
};

} // namespace korvada
