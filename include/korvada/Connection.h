#pragma once

// The database a host hands to korvada::CPreview: open it with openSqlite,
// openOdbc (SQL Server) or openPostgres and pass it to CPreview::setGetDb;
// every statement of the library then runs through it. A host may run its
// own statements on it too (Execute, Open).
//   #include <korvada/Connection.h>

#include <korvada/Export.h>
#include <korvada/Recordset.h>

#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

namespace korvada {

class ConnectionBackend;

// The database connection the host (or the command-line tool) opens and hands
// over. Every statement of the system runs through it: Execute for statements
// whose result is not read, Open for queries (a detached client-side
// Recordset). Values from outside go in as bound parameters ('?').
// Failures throw korvada::Error with the driver's message and the statement.
class KORVADA_EXPORT Connection
{
public:
    enum class SqliteMode {
        MustExist, // opening never creates an empty database where the user meant an existing one
        Create,    // create the file when it is missing
    };

    // How long the database may keep a statement waiting. Every connection
    // starts with the values of the settings store (application "Korvada",
    // section "Database": BusyTimeoutMs, StatementTimeout and LoginTimeout in
    // seconds); a missing or out-of-range value reads as the default.
    struct Timeouts
    {
        int busyMilliseconds = 5000; // SQLite: waiting for another connection's lock
        int statementSeconds = 30;   // any one statement, its reads included
        int loginSeconds = 15;       // SQL Server: the whole login
        static Timeouts configured();
    };

    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // An SQLite file, with the T-SQL helper functions registered on it.
    static std::unique_ptr<Connection> openSqlite(const QString &path, SqliteMode mode, const QString &workstation);
    // SQL Server through QODBC (FreeTDS): WSID is set to `workstation` so that
    // host_name() answers it, and a login timeout always applies to the whole
    // login (0: the configured one), as the statement timeout does to every
    // statement with its reads, however slowly the server answers.
    static std::unique_ptr<Connection> openOdbc(const QString &connectionString, const QString &workstation,
                                                int loginTimeoutSeconds = 0);

    // PostgreSQL through QPSQL: libpq's "host=… port=… dbname=… user=…" text or
    // a postgresql:// URL. application_name is set to `workstation` so that
    // host_name() answers it; the connect timeout always applies, the
    // statement timeout is the server's; the password is never shown.
    static std::unique_ptr<Connection> openPostgres(const QString &connectionText, const QString &workstation,
                                                    int connectTimeoutSeconds = 15);

    QString workstation() const;
    // Where the connection goes, for messages: a path or the ODBC string with the password masked.
    QString describe() const;
    // The Qt connection name (QSqlDatabase::database(name)).
    QString qtConnectionName() const;

    // The local machine's name, the workstation a tool uses when none is given.
    static QString defaultWorkstation();

    void Execute(const QString &statement, const QVariantList &params = {});
    // Several statements without parameters: separated by ';' on SQLite, by
    // lines holding only GO (batches) on SQL Server.
    void executeScript(const QString &script);
    Recordset Open(const QString &statement, const QVariantList &params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &statement, const QVariantList &params = {});

    // A statement with its bound values.
    struct Query
    {
        QString text;
        QVariantList params;
    };
    // The queries' results in their order, each query run as Open runs it
    // (a statement returning no rows gives an empty recordset). PostgreSQL
    // takes them in one exchange; elsewhere they run one after another. A
    // failure throws, naming the query that failed; on PostgreSQL, outside a
    // transaction, the statements before it are undone with it.
    QList<Recordset> openTogether(const QList<Query> &queries);
    // Whether openTogether costs one exchange with the server, whatever the count.
    bool takesQueriesTogether() const;

    // Whether the engine says `statement` only reads (SQLite, from the
    // prepared statement); nullopt where it cannot tell (SQL Server).
    std::optional<bool> readsOnly(const QString &statement);
    // Open for a query from outside that may only read, held to it by the
    // engine where the engine can: SQLite refuses a statement that would
    // write (readsOnly); PostgreSQL runs it in a read-only transaction (a
    // read-only savepoint inside the caller's transaction, which stays as it
    // was) and rolls that back; SQL Server runs it as it is, so the caller's
    // text check and the login's rights must hold it there.
    Recordset openReadOnly(const QString &statement, const QVariantList &params = {});

    Timeouts timeouts() const;
    // A statement that runs longer fails with korvada::Error (SQLite: it is
    // interrupted; SQL Server: the driver's query timeout).
    void setStatementTimeout(int seconds);
    // SQLite: how long a statement waits for a lock another connection holds
    // before it fails ("database is locked").
    void setBusyTimeout(int milliseconds);

    // Transactions for work that must land all or nothing (marking a printed document).
    void begin();
    void commit();
    void rollback();

    bool isOpen() const;
    void close();

    // What went to the database since the connection opened (or the last
    // reset): statements run, exchanges with the server (none on SQLite;
    // on SQL Server as the ODBC driver is expected to send them) and the
    // time spent waiting in the calls above.
    struct Statistics
    {
        qint64 statements = 0;
        qint64 roundTrips = 0;
        qint64 waitNanoseconds = 0;
    };
    Statistics statistics() const;
    void resetStatistics();

private:
    friend class ConnectionAccess;
    explicit Connection(std::unique_ptr<ConnectionBackend> backend);
    std::unique_ptr<ConnectionBackend> d;
};

} // namespace korvada
