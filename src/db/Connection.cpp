/*
 * Connection forwards every call to the one ConnectionBackend it holds in d, which an open*
 * factory picks. Calls that reach the database build a Waiting guard first, so their time is added
 * to stats.waitNanoseconds even when the call throws. Timeouts::configured reads limits from the
 * settings store, and the statistics can be read or reset between runs.
 */
#include "db/ConnectionAccess.h"

#include "common/SettingsStore.h"
#include "db/ConnectionBackend.h"
#include "db/odbc/OdbcBackend.h"
#include "db/postgres/PostgresBackend.h"
#include "db/sqlite/SqliteBackend.h"

#include <QElapsedTimer>
#include <QSysInfo>

namespace korvada {

namespace {

// Adds the time of one call to the connection's wait.
class Waiting
{
public:
    explicit Waiting(ConnectionBackend &b) : m_b(b) { m_timer.start(); }
    // Runs during stack unwinding as well, so a failed call still counts as wait time.
    ~Waiting() { m_b.stats.waitNanoseconds += m_timer.nsecsElapsed(); }
    Waiting(const Waiting &) = delete;
    Waiting &operator=(const Waiting &) = delete;

private:
    ConnectionBackend &m_b;
    QElapsedTimer m_timer;
};

} // namespace

Connection::Timeouts Connection::Timeouts::configured()
{
    const SettingsStore &s = SettingsStore::instance();
    const QString app = QStringLiteral("Korvada");
    const QString section = QStringLiteral("Database");
    Timeouts t;
    // Each read passes the field's initial value and two limits: 0..3600000 ms, 1..86400 s and
    // 1..3600 s.
    t.busyMilliseconds = int(s.number(app, section, QStringLiteral("BusyTimeoutMs"), t.busyMilliseconds, 0, 3600000));
    t.statementSeconds = int(s.number(app, section, QStringLiteral("StatementTimeout"), t.statementSeconds, 1, 86400));
    t.loginSeconds = int(s.number(app, section, QStringLiteral("LoginTimeout"), t.loginSeconds, 1, 3600));
    return t;
}

Connection::Connection(std::unique_ptr<ConnectionBackend> backend)
    : d(std::move(backend))
{
}

Connection::~Connection()
{
    // Closing is left to the backend.
    close();
}

QString Connection::defaultWorkstation()
{
    const QString name = QSysInfo::machineHostName();
    // An empty host name falls back to "localhost".
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

std::unique_ptr<Connection> Connection::openSqlite(const QString &path, SqliteMode mode, const QString &workstation)
{
    return std::unique_ptr<Connection>(new Connection(SqliteBackend::connect(path, mode, workstation)));
}

std::unique_ptr<Connection> Connection::openOdbc(const QString &connectionString, const QString &workstation,
                                                 int loginTimeoutSeconds)
{
    return std::unique_ptr<Connection>(new Connection(OdbcBackend::connect(connectionString, workstation, loginTimeoutSeconds)));
}

std::unique_ptr<Connection> Connection::openPostgres(const QString &connectionText, const QString &workstation,
                                                     int connectTimeoutSeconds)
{
    return std::unique_ptr<Connection>(
        new Connection(PostgresBackend::connect(connectionText, workstation, connectTimeoutSeconds)));
}

const SqlDialect &ConnectionAccess::dialect(const Connection &connection)
{
    // Library code reads the dialect here without it showing up in the host's interface.
    return *connection.d->dialect;
}

QString Connection::workstation() const
{
    return d->workstation;
}

QString Connection::describe() const
{
    return d->description;
}

QString Connection::qtConnectionName() const
{
    return d->qtName;
}

void Connection::Execute(const QString &statement, const QVariantList &params)
{
    const Waiting waiting(*d);
    d->execute(statement, params);
}

void Connection::executeScript(const QString &script)
{
    const Waiting waiting(*d);
    d->executeScript(script);
}

Recordset Connection::Open(const QString &statement, const QVariantList &params)
{
    const Waiting waiting(*d);
    return d->open(statement, params);
}

QVariant Connection::scalar(const QString &statement, const QVariantList &params)
{
    const Waiting waiting(*d);
    return d->scalar(statement, params);
}

QList<Recordset> Connection::openTogether(const QList<Query> &queries)
{
    const Waiting waiting(*d);
    return d->openTogether(queries);
}

bool Connection::takesQueriesTogether() const
{
    return d->takesQueriesTogether();
}

std::optional<bool> Connection::readsOnly(const QString &statement)
{
    // Not timed, unlike the calls that run statements.
    return d->readsOnly(statement);
}

Recordset Connection::openReadOnly(const QString &statement, const QVariantList &params)
{
    const Waiting waiting(*d);
    return d->openReadOnly(statement, params);
}

Connection::Timeouts Connection::timeouts() const
{
    return d->timeouts;
}

void Connection::setStatementTimeout(int seconds)
{
    // Setting timeouts is forwarded untimed.
    d->setStatementTimeout(seconds);
}

void Connection::setBusyTimeout(int milliseconds)
{
    d->setBusyTimeout(milliseconds);
}

void Connection::begin()
{
    const Waiting waiting(*d);
    d->begin();
}

void Connection::commit()
{
    const Waiting waiting(*d);
    d->commit();
}

void Connection::rollback()
{
    const Waiting waiting(*d);
    d->rollback();
}

bool Connection::isOpen() const
{
    return d->isOpen();
}

void Connection::close()
{
    d->close();
}

Connection::Statistics Connection::statistics() const
{
    return d->stats;
}

void Connection::resetStatistics()
{
    // Value-initialising the struct zeroes every counter, the accumulated wait included.
    d->stats = {};
}

} // namespace korvada
