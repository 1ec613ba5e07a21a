#pragma once

#include <korvada/Connection.h>
#include "db/SqlDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSqlError;

namespace korvada {

// One database engine behind Connection: how a statement runs, how a script
// is split, what "read only" can mean there. Internal to src/db; each back
// end lives in its folder with its dialect.
class ConnectionBackend
{
public:
    virtual ~ConnectionBackend();
    ConnectionBackend(const ConnectionBackend &) = delete;
    ConnectionBackend &operator=(const ConnectionBackend &) = delete;

    virtual void execute(const QString &statement, const QVariantList &params) = 0;
    virtual void executeScript(const QString &script) = 0;
    virtual Recordset open(const QString &statement, const QVariantList &params) = 0;
    virtual QVariant scalar(const QString &statement, const QVariantList &params) = 0;
    // One after another, unless the engine takes them in one exchange.
    virtual QList<Recordset> openTogether(const QList<Connection::Query> &queries);
    virtual bool takesQueriesTogether() const { return false; }
    // nullopt where the engine cannot tell.
    virtual std::optional<bool> readsOnly(const QString &statement);
    // Where the engine cannot hold a query to reading, it runs as it is.
    virtual Recordset openReadOnly(const QString &statement, const QVariantList &params);
    virtual void setStatementTimeout(int seconds) = 0;
    virtual void setBusyTimeout(int milliseconds);
    // Releases every prepared statement (locks held, stale after a schema change).
    virtual void dropCache() = 0;

    void begin();
    void commit();
    void rollback();
    bool isOpen() const;
    void close();

    QString qtName;
    std::unique_ptr<SqlDialect> dialect;
    QString workstation;
    QString description;
    QStringList secrets; // never shown in a message
    Connection::Timeouts timeouts;
    // A session the server ended: no statement is tried on it again.
    bool lost = false;
    Connection::Statistics stats;

    // One statement sent, in one exchange with a server where there is one.
    void countStatement() { ++stats.statements, countExchanges(1); }
    // Exchanges that run no statement of their own (preparing, releasing).
    void countExchanges(qint64 n)
    {
        if (hasServer())
            stats.roundTrips += n;
    }

    QSqlDatabase db() const { return QSqlDatabase::database(qtName, false); }
    // `text` with every secret masked.
    QString clean(QString text) const;
    void requireOpen() const;

protected:
    explicit ConnectionBackend(SqlDialect::Kind kind);
    // False where the engine runs in this process.
    virtual bool hasServer() const { return true; }
    // Whether the server has ended the session (a driver may still call it open).
    virtual bool sessionEnded() const { return false; }
    // A second try would only fail without words, and every later statement too.
    [[noreturn]] void loseSession(const QString &message, const QString &statement);
    [[noreturn]] void failTransaction(const QString &error, const QString &step);
};

namespace dbdetail {

// Statements with literal values differ on every call; past this many the
// cache is emptied rather than grown.
constexpr int kMaxCachedStatements = 256;

QString oneLine(QString text);
QString errorText(const QSqlError &e);
// CREATE, DROP or ALTER as the first word.
bool isSchemaChange(const QString &statement);

} // namespace dbdetail

} // namespace korvada
