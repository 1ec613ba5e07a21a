#include "db/Connection.h"

#include "common/Error.h"
#include "common/SettingsStore.h"
#include "db/OdbcWatchdog.h"
#include "db/PostgresConnInfo.h"
#include "db/PostgresDialect.h"
#include "db/SqlDialect.h"
#include "db/TSqlFunctions.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QSysInfo>
#include <QUrl>

#include <sqlite3.h>
#include <algorithm>

#include <dlfcn.h>

namespace korvada {

namespace {

QAtomicInt s_connectionCounter;

// Statements with literal values differ on every call; past this many the
// cache is emptied rather than grown.
constexpr int kMaxCachedStatements = 256;

QString oneLine(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), QStringLiteral(" "));
    return text.trimmed();
}

QString errorText(const QSqlError &e)
{
    // The database's own words; the driver's ("Unable to fetch row") only when it has none.
    const QString text = e.databaseText().trimmed();
    return oneLine(text.isEmpty() ? e.driverText() : text);
}

// CREATE, DROP or ALTER as the first word. Every statement passes here, so no regular expression.
bool isSchemaChange(const QString &statement)
{
    qsizetype i = 0;
    while (i < statement.size() && statement.at(i).isSpace())
        ++i;
    for (const QLatin1StringView word : {QLatin1StringView("create"), QLatin1StringView("drop"), QLatin1StringView("alter")}) {
        const qsizetype end = i + word.size();
        if (QStringView(statement).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0
            && (end == statement.size() || !(statement.at(end).isLetterOrNumber() || statement.at(end) == u'_')))
            return true;
    }
    return false;
}

// key=value pairs of an ODBC connection string; a value may be {braced}, with '}}' inside.
struct OdbcPair
{
    QString key;
    qsizetype valueStart;
    qsizetype valueEnd;
};

QList<OdbcPair> odbcPairs(const QString &s)
{
    QList<OdbcPair> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype eq = s.indexOf(u'=', i);
        const qsizetype end = s.indexOf(u';', i);
        // A piece without '=' is kept as a value without a key: it is most
        // often the rest of a password that held a ';' outside braces.
        if (eq < 0 || (end >= 0 && end < eq)) {
            const qsizetype stop = end < 0 ? s.size() : end;
            if (!s.mid(i, stop - i).trimmed().isEmpty())
                out.append(OdbcPair{QString(), i, stop});
            i = stop + 1;
            continue;
        }
        OdbcPair p{s.mid(i, eq - i).trimmed(), eq + 1, eq + 1};
        qsizetype j = eq + 1;
        while (j < s.size() && s.at(j) == u' ')
            ++j;
        if (j < s.size() && s.at(j) == u'{') {
            ++j;
            while (j < s.size()) {
                if (s.at(j) == u'}') {
                    if (j + 1 < s.size() && s.at(j + 1) == u'}') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
        }
        const qsizetype semi = s.indexOf(u';', j);
        p.valueEnd = semi < 0 ? s.size() : semi;
        out.append(p);
        i = semi < 0 ? s.size() : semi + 1;
    }
    return out;
}

bool isSecretKey(const QString &key)
{
    return key.isEmpty() || key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

QString maskSecrets(const QString &connectionString)
{
    QString out = connectionString;
    const auto pairs = odbcPairs(connectionString);
    for (auto it = pairs.crbegin(); it != pairs.crend(); ++it) {
        if (isSecretKey(it->key))
            out.replace(it->valueStart, it->valueEnd - it->valueStart, QStringLiteral("***"));
    }
    return out;
}

QStringList secretValues(const QString &connectionString)
{
    QStringList out;
    for (const OdbcPair &p : odbcPairs(connectionString)) {
        QString v = connectionString.mid(p.valueStart, p.valueEnd - p.valueStart).trimmed();
        if (v.startsWith(u'{') && v.endsWith(u'}'))
            v = v.mid(1, v.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
        // A piece without a key never reaches the driver, so no message of its repeats it.
        if (isSecretKey(p.key) && !p.key.isEmpty() && v.size() >= 2)
            out.append(v);
    }
    return out;
}

QString odbcValue(const QString &value)
{
    if (!value.contains(QRegularExpression(QStringLiteral("[;{}=\\s]"))))
        return value;
    QString inner = value;
    inner.replace(u'}', QStringLiteral("}}"));
    return u'{' + inner + u'}';
}

// SQLite statements run through the library directly: QSqlQuery costs about
// two thirds more per statement, and every page of a print run opens two.
// The values read are those the Qt driver would give.
QVariant sqliteColumn(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    }
}

bool isNullValue(const QVariant &v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime *>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(v.constData())->isNull();
    default:
        return false;
    }
}

int bindText(sqlite3_stmt *st, int i, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Binds as the Qt driver does: a null text is NULL, an empty one ''.
int bindValue(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (isNullValue(v))
        return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const auto *bytes = static_cast<const QByteArray *>(v.constData());
        return sqlite3_bind_blob(st, i, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(st, i, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::QDateTime:
        return bindText(st, i, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(st, i, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    case QMetaType::QString:
        return bindText(st, i, *static_cast<const QString *>(v.constData()));
    default:
        return bindText(st, i, v.toString());
    }
}

// The ODBC driver manager's SQLSetStmtAttr, from the library the Qt ODBC
// driver has loaded (the development headers are not needed for one call).
using SetStmtAttr = short (*)(void *statement, int attribute, void *value, int length);

SetStmtAttr odbcSetStmtAttr()
{
    static const SetStmtAttr function = []() -> SetStmtAttr {
        void *library = dlopen("libodbc.so.2", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<SetStmtAttr>(dlsym(library, "SQLSetStmtAttr")) : nullptr;
    }();
    return function;
}

constexpr int SqlAttrQueryTimeout = 0; // SQL_ATTR_QUERY_TIMEOUT

// A function of libpq, from the library the Qt PostgreSQL driver has loaded
// (the development headers are not needed for two calls).
void *libpqFunction(const char *name)
{
    static void *const library = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
    return library ? dlsym(library, name) : nullptr;
}

// The driver's handle: libpq's connection, named by its struct.
bool isPgConnection(const QVariant &handle)
{
    return handle.isValid() && handle.metaType().sizeOf() == int(sizeof(void *))
        && (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0);
}

using NoticeProcessor = void (*)(void *, const char *);

void setNoticeProcessor(const QVariant &handle, NoticeProcessor processor)
{
    using Set = NoticeProcessor (*)(void *connection, NoticeProcessor processor, void *arg);
    static const auto set = reinterpret_cast<Set>(libpqFunction("PQsetNoticeProcessor"));
    if (set && isPgConnection(handle))
        set(*static_cast<void *const *>(handle.constData()), processor, nullptr);
}

// libpq's PQstatus: CONNECTION_BAD (1) once the server has ended the session.
bool pqConnectionBad(const QVariant &handle)
{
    using Status = int (*)(const void *connection);
    static const auto status = reinterpret_cast<Status>(libpqFunction("PQstatus"));
    if (!status || !isPgConnection(handle))
        return false;
    const void *connection = *static_cast<void *const *>(handle.constData());
    return !connection || status(connection) == 1;
}

// libpq's PQtransactionStatus: PQTRANS_IDLE outside a transaction block,
// PQTRANS_INERROR in one a failed statement has spoilt; -1 when unknown.
constexpr int PqTransIdle = 0;
constexpr int PqTransActive = 1;
constexpr int PqTransInError = 3;

int pqTransactionStatus(const QVariant &handle)
{
    using Status = int (*)(const void *connection);
    using GetResult = void *(*)(void *connection);
    using Clear = void (*)(void *result);
    static const auto status = reinterpret_cast<Status>(libpqFunction("PQtransactionStatus"));
    static const auto getResult = reinterpret_cast<GetResult>(libpqFunction("PQgetResult"));
    static const auto clear = reinterpret_cast<Clear>(libpqFunction("PQclear"));
    if (!status || !getResult || !clear || !isPgConnection(handle))
        return -1;
    void *connection = *static_cast<void *const *>(handle.constData());
    if (!connection)
        return -1;
    // The driver reads a forward-only query row by row and leaves the end of
    // a finished one unread; until it is read libpq answers "busy", not the
    // state of the transaction. The driver discards it the same way before
    // its next statement.
    if (status(connection) == PqTransActive) {
        while (void *result = getResult(connection))
            clear(result);
    }
    return status(connection);
}

// A server's notices and its words when it ends the session would go to
// stderr; the statement that fails reports the loss instead.
void ignoreNotice(void *, const char *)
{
}

// Releasing the prepared statements of a lost PostgreSQL session makes the
// Qt driver warn once per statement ("Unable to free statement: no
// connection to the server"); the loss is reported once, by the statement
// that meets it. Only that warning is held back, and only while statements
// are released.
QtMessageHandler s_previousHandler = nullptr;
void quietStatementRelease(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("Unable to free statement")))
        return;
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

class QuietStatementRelease
{
public:
    explicit QuietStatementRelease(bool on) : m_on(on)
    {
        if (m_on)
            s_previousHandler = qInstallMessageHandler(quietStatementRelease);
    }
    ~QuietStatementRelease()
    {
        if (m_on)
            qInstallMessageHandler(s_previousHandler);
    }
    QuietStatementRelease(const QuietStatementRelease &) = delete;
    QuietStatementRelease &operator=(const QuietStatementRelease &) = delete;

private:
    bool m_on;
};

} // namespace

Connection::Timeouts Connection::Timeouts::configured()
{
    const SettingsStore &s = SettingsStore::instance();
    const QString app = QStringLiteral("Korvada");
    const QString section = QStringLiteral("Database");
    Timeouts t;
    t.busyMilliseconds = int(s.number(app, section, QStringLiteral("BusyTimeoutMs"), t.busyMilliseconds, 0, 3600000));
    t.statementSeconds = int(s.number(app, section, QStringLiteral("StatementTimeout"), t.statementSeconds, 1, 86400));
    t.loginSeconds = int(s.number(app, section, QStringLiteral("LoginTimeout"), t.loginSeconds, 1, 3600));
    return t;
}

struct Connection::Private
{
    QString qtName;
    std::unique_ptr<SqlDialect> dialect;
    QString workstation;
    QString description;
    QStringList secrets; // never shown in a message
    QHash<QString, std::shared_ptr<QSqlQuery>> cache;
    sqlite3 *raw = nullptr; // SQLite connections run their statements on it
    QHash<QString, sqlite3_stmt *> rawCache;
    Timeouts timeouts;
    // SQL Server: the socket of the connection and the deadline on its reads.
    std::unique_ptr<OdbcWatchdog> watchdog;
    int odbcSocket = -1;

    // Bounds one ODBC statement, its reads included, by the statement
    // timeout; the driver's own query timeout gets a few seconds to act first.
    class Deadline
    {
    public:
        explicit Deadline(Private &d) : m_d(d)
        {
            if (m_d.watchdog && m_d.odbcSocket >= 0)
                m_d.watchdog->armStatement(std::chrono::seconds(m_d.timeouts.statementSeconds + 5), m_d.odbcSocket);
        }
        ~Deadline()
        {
            if (m_d.watchdog)
                m_d.watchdog->disarm();
        }
        Deadline(const Deadline &) = delete;
        Deadline &operator=(const Deadline &) = delete;
        // The error to report: the timeout's when the watchdog cut the statement off.
        QString message(const QString &driverMessage) const
        {
            if (m_d.watchdog && m_d.watchdog->fired())
                return QStringLiteral("the server did not answer within the statement timeout of %1 s (%2)")
                    .arg(m_d.timeouts.statementSeconds)
                    .arg(driverMessage);
            return driverMessage;
        }

    private:
        Private &m_d;
    };

    // While a SQLite statement runs: when it must have finished.
    bool timing = false;
    QDeadlineTimer deadline;

    // Marks the run of one SQLite statement for the progress handler.
    class Timing
    {
    public:
        explicit Timing(Private &d) : m_d(d)
        {
            m_d.deadline = QDeadlineTimer(qint64(m_d.timeouts.statementSeconds) * 1000);
            m_d.timing = true;
        }
        ~Timing() { m_d.timing = false; }
        Timing(const Timing &) = delete;
        Timing &operator=(const Timing &) = delete;

    private:
        Private &m_d;
    };

    static int interruptWhenLate(void *self)
    {
        const auto *d = static_cast<const Private *>(self);
        return d->timing && d->deadline.hasExpired() ? 1 : 0;
    }

    QString timeoutText() const
    {
        return QStringLiteral("the statement ran longer than the statement timeout of %1 s").arg(timeouts.statementSeconds);
    }

    // SQL Server: the driver ends a statement that outlasts the timeout,
    // reads included, instead of waiting on a slow server for ever.
    void applyQueryTimeout(QSqlQuery &q) const
    {
        const SetStmtAttr set = odbcSetStmtAttr();
        const QVariant handle = q.result() ? q.result()->handle() : QVariant();
        if (!set || !handle.isValid() || handle.metaType().sizeOf() != int(sizeof(void *)))
            return;
        void *statement = *static_cast<void *const *>(handle.constData());
        if (statement)
            set(statement, SqlAttrQueryTimeout, reinterpret_cast<void *>(quintptr(timeouts.statementSeconds)), 0);
    }

    QSqlDatabase db() const { return QSqlDatabase::database(qtName, false); }

    QString clean(QString text) const
    {
        for (const QString &s : secrets)
            text.replace(s, QStringLiteral("***"));
        return text;
    }

    void requireOpen() const
    {
        if (lost)
            throw Error(QStringLiteral("The connection to the server was lost."), description);
        if (!db().isOpen())
            throw Error(QStringLiteral("The connection is closed."), description);
    }

    std::shared_ptr<QSqlQuery> prepared(const QString &statement, bool fresh)
    {
        if (!fresh && !isSchemaChange(statement)) {
            auto it = cache.find(statement);
            if (it != cache.end())
                return *it;
        }
        requireOneStatement(statement);
        auto q = std::make_shared<QSqlQuery>(db());
        q->setForwardOnly(true);
        if (!q->prepare(dialect->serverText(statement)))
            throw Error(clean(errorText(q->lastError())), statement);
        applyQueryTimeout(*q);
        if (!isSchemaChange(statement)) {
            if (cache.size() >= kMaxCachedStatements)
                cache.clear();
            cache.insert(statement, q);
        }
        return q;
    }

    // Checked where a text is first sent: a cached statement was checked then.
    void requireOneStatement(const QString &statement) const
    {
        if (dialect->kind() == SqlDialect::Kind::Postgres && PostgresDialect::hasSeveralStatements(statement))
            throw Error(QStringLiteral("Unable to execute multiple statements at a time"), statement);
    }

    // A statement run as it is, unprepared (transaction control).
    void runPlain(const QString &statement)
    {
        QSqlQuery q(db());
        if (!q.exec(statement))
            throw Error(clean(errorText(q.lastError())), statement);
    }

    // Pending statements keep tables locked (DROP fails) and go stale after a schema change.
    // A PostgreSQL session that the server ended: no statement is tried on it again.
    bool lost = false;

    void dropCache()
    {
        {
            // A PostgreSQL session may have ended without the driver knowing
            // yet (the server stopped after the last statement); its end
            // releases the statements anyway.
            const QuietStatementRelease quiet(dialect && dialect->kind() == SqlDialect::Kind::Postgres);
            for (const auto &q : std::as_const(cache))
                q->finish();
            cache.clear();
        }
        for (sqlite3_stmt *st : std::as_const(rawCache))
            sqlite3_finalize(st);
        rawCache.clear();
    }

    // Runs a statement; a cached statement that a schema change has spoilt is
    // prepared afresh once before the failure counts.
    std::shared_ptr<QSqlQuery> run(const QString &statement, const QVariantList &params)
    {
        requireOpen();
        if (isSchemaChange(statement))
            dropCache();
        // PostgreSQL prepares only queries and changes of rows: a schema change goes as it is.
        if (dialect->kind() == SqlDialect::Kind::Postgres && isSchemaChange(statement)) {
            requireOneStatement(statement);
            auto q = std::make_shared<QSqlQuery>(db());
            if (!params.isEmpty())
                throw Error(QStringLiteral("Parameter count mismatch"), statement);
            if (!q->exec(dialect->serverText(statement)))
                throw Error(clean(errorText(q->lastError())), statement);
            return q;
        }
        QString failure;
        for (int attempt = 0;; ++attempt) {
            if (attempt > 0 && sessionEnded())
                loseSession(failure, statement);
            std::shared_ptr<QSqlQuery> q;
            try {
                q = prepared(statement, attempt > 0);
            } catch (const Error &) {
                if (attempt > 0 || transactionSpoilt())
                    throw;
                cache.remove(statement);
                continue;
            }
            for (int i = 0; i < params.size(); ++i)
                q->bindValue(i, params.at(i));
            if (q->exec())
                return q;
            const QString message = clean(errorText(q->lastError()));
            q->finish();
            cache.remove(statement);
            if (dialect->kind() == SqlDialect::Kind::Postgres) {
                // Its release fails too when the session or its transaction is gone.
                const QuietStatementRelease quiet(true);
                q.reset();
            }
            if (sessionEnded())
                loseSession(message, statement);
            // Inside a transaction the failure has spoilt, a second try would
            // only fail with "current transaction is aborted" instead.
            if (attempt > 0 || transactionSpoilt())
                throw Error(message, statement);
            failure = message;
        }
    }

    bool transactionSpoilt() const
    {
        return dialect->kind() == SqlDialect::Kind::Postgres
            && pqTransactionStatus(db().driver()->handle()) == PqTransInError;
    }

    // Whether the PostgreSQL server has ended the session (the Qt driver may
    // still call it open until its next statement).
    bool sessionEnded() const
    {
        return dialect->kind() == SqlDialect::Kind::Postgres
            && (!db().isOpen() || pqConnectionBad(db().driver()->handle()));
    }

    // A second try would only fail without words, and every later statement too.
    [[noreturn]] void loseSession(const QString &message, const QString &statement)
    {
        lost = true;
        dropCache();
        throw Error(QStringLiteral("The connection to the server was lost: ") + message, statement);
    }

    [[noreturn]] void failTransaction(const QString &error, const QString &step)
    {
        if (sessionEnded())
            loseSession(clean(error), step);
        throw Error(clean(error), step);
    }

    // run() under a deadline: a failure says when the deadline ended it.
    std::shared_ptr<QSqlQuery> runWithin(const Deadline &deadline, const QString &statement, const QVariantList &params)
    {
        try {
            return run(statement, params);
        } catch (const Error &e) {
            throw Error(deadline.message(e.description()), e.context());
        }
    }

    QString rawError() const { return oneLine(QString::fromUtf8(sqlite3_errmsg(raw))); }

    sqlite3_stmt *rawPrepare(const QString &statement, bool keep)
    {
        const QByteArray utf8 = statement.toUtf8();
        sqlite3_stmt *st = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v3(raw, utf8.constData(), int(utf8.size()) + 1, keep ? SQLITE_PREPARE_PERSISTENT : 0, &st,
                               &tail)
            != SQLITE_OK) {
            const QString message = rawError();
            sqlite3_finalize(st);
            throw Error(message, statement);
        }
        if (tail && !QByteArray(tail).trimmed().isEmpty()) {
            sqlite3_finalize(st);
            throw Error(QStringLiteral("Unable to execute multiple statements at a time"), statement);
        }
        if (!st)
            throw Error(QStringLiteral("No query"), statement);
        return st;
    }

    // Prepares (or reuses), binds, and hands the statement to `consume`, which
    // steps it and returns the last step's code. A cached statement that fails
    // is prepared afresh once before the failure counts.
    template<typename Consume>
    void rawRun(const QString &statement, const QVariantList &params, Consume consume)
    {
        requireOpen();
        const bool ddl = isSchemaChange(statement);
        if (ddl)
            dropCache();
        for (int attempt = 0;; ++attempt) {
            sqlite3_stmt *st = nullptr;
            bool fromCache = false;
            if (!ddl && attempt == 0) {
                st = rawCache.value(statement);
                fromCache = st != nullptr;
            }
            if (!st) {
                st = rawPrepare(statement, !ddl);
                if (!ddl) {
                    if (rawCache.size() >= kMaxCachedStatements)
                        dropCache();
                    rawCache.insert(statement, st);
                }
            }
            const auto discard = [&] {
                if (!ddl)
                    rawCache.remove(statement);
                sqlite3_finalize(st);
            };
            if (sqlite3_bind_parameter_count(st) != params.size()) {
                discard();
                throw Error(QStringLiteral("Parameter count mismatch"), statement);
            }
            for (int i = 0; i < params.size(); ++i) {
                if (bindValue(st, i + 1, params.at(i)) != SQLITE_OK) {
                    const QString message = rawError();
                    discard();
                    throw Error(message, statement);
                }
            }
            int rc;
            try {
                const Timing timing(*this);
                rc = consume(st);
            } catch (...) {
                sqlite3_reset(st);
                discard();
                throw;
            }
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
                sqlite3_reset(st);
                sqlite3_clear_bindings(st);
                if (ddl)
                    sqlite3_finalize(st);
                return;
            }
            const QString message = rc == SQLITE_INTERRUPT ? timeoutText() : rawError();
            discard();
            // A lock or a timeout would only repeat its wait on a fresh statement.
            if (!fromCache || rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_INTERRUPT)
                throw Error(message, statement);
        }
    }
};

Connection::Connection(std::unique_ptr<Private> p)
    : d(std::move(p))
{
}

Connection::~Connection()
{
    close();
    d->cache.clear();
    QSqlDatabase::removeDatabase(d->qtName);
}

QString Connection::defaultWorkstation()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

std::unique_ptr<Connection> Connection::openSqlite(const QString &path, SqliteMode mode, const QString &workstation)
{
    const QString what = QStringLiteral("SQLite database %1").arg(path);
    const QFileInfo info(path);
    if (info.exists()) {
        if (info.isDir())
            throw Error(QStringLiteral("Cannot open %1: it is a directory").arg(what));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot open %1: %2").arg(what, f.errorString()));
        // An empty file would open as a new, empty database: not what the user meant.
        if ((mode == SqliteMode::MustExist || f.size() > 0) && f.read(16) != QByteArray("SQLite format 3\0", 16))
            throw Error(QStringLiteral("Cannot open %1: the file is not an SQLite database").arg(what));
    } else if (mode == SqliteMode::MustExist) {
        throw Error(QStringLiteral("Cannot open %1: the file does not exist").arg(what));
    }

    auto p = std::make_unique<Private>();
    p->qtName = QStringLiteral("korvada-%1").arg(s_connectionCounter.fetchAndAddRelaxed(1));
    p->dialect = SqlDialect::create(SqlDialect::Kind::Sqlite);
    p->workstation = workstation;
    p->description = path;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), p->qtName);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(p->qtName);
            throw Error(QStringLiteral("Cannot open %1: the Qt SQLite driver (QSQLITE) is not installed").arg(what));
        }
        if (mode == SqliteMode::MustExist) {
            // mode=rw: SQLite itself refuses to create a file that vanished since the check.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
            db.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(
                                   info.absoluteFilePath(), "/")) + QStringLiteral("?mode=rw"));
        } else {
            db.setDatabaseName(path);
        }
        if (!db.open()) {
            const QString message = errorText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(p->qtName);
            throw Error(QStringLiteral("Cannot open %1: %2").arg(what, message));
        }
    }
    std::unique_ptr<Connection> c(new Connection(std::move(p)));
    const QVariant handle = c->d->db().driver()->handle();
    sqlite3 *raw = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
        ? *static_cast<sqlite3 *const *>(handle.constData())
        : nullptr;
    if (!raw)
        throw Error(QStringLiteral("Cannot open %1: the driver gives no SQLite handle").arg(what));
    TSqlFunctions::registerOn(raw, workstation);
    c->d->raw = raw;
    c->d->timeouts = Timeouts::configured();
    sqlite3_busy_timeout(raw, c->d->timeouts.busyMilliseconds);
    sqlite3_progress_handler(raw, 1000, &Private::interruptWhenLate, c->d.get());
    // A double-quoted name is always a name: a missing column must fail, not read as its own text.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    try {
        c->scalar(QStringLiteral("select count(*) from sqlite_master"));
        // SQLite writes nothing until the first change; a created database should be one on disk.
        if (mode == SqliteMode::Create && QFileInfo(path).size() == 0)
            c->Execute(QStringLiteral("pragma user_version=0"));
    } catch (const Error &e) {
        throw Error(QStringLiteral("Cannot open %1: %2").arg(what, e.description()));
    }
    return c;
}

std::unique_ptr<Connection> Connection::openOdbc(const QString &connectionString, const QString &workstation,
                                                 int loginTimeoutSeconds)
{
    QString full = connectionString.trimmed();
    bool hasWsid = false;
    for (const OdbcPair &p : odbcPairs(full))
        hasWsid = hasWsid || p.key.compare(QLatin1String("WSID"), Qt::CaseInsensitive) == 0;
    if (!hasWsid) {
        if (!full.isEmpty() && !full.endsWith(u';'))
            full += u';';
        full += QStringLiteral("WSID=") + odbcValue(workstation);
    }

    auto p = std::make_unique<Private>();
    p->qtName = QStringLiteral("korvada-%1").arg(s_connectionCounter.fetchAndAddRelaxed(1));
    p->dialect = SqlDialect::create(SqlDialect::Kind::TSql);
    p->workstation = workstation;
    p->description = maskSecrets(full);
    p->secrets = secretValues(full);
    const QString what = QStringLiteral("SQL Server (%1)").arg(p->description);
    const auto pairs = odbcPairs(connectionString);
    if (std::none_of(pairs.begin(), pairs.end(), [](const OdbcPair &pair) { return !pair.key.isEmpty(); }))
        throw Error(QStringLiteral("Cannot connect to SQL Server: the ODBC connection string is empty or has no key=value pairs"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), p->qtName);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(p->qtName);
            throw Error(QStringLiteral("Cannot connect to %1: the Qt ODBC driver (QODBC) is not installed").arg(what));
        }
        // Without a login timeout a server that accepts and never answers holds
        // the open ~40 s; the connection timeout bounds every later request.
        p->timeouts = Timeouts::configured();
        if (loginTimeoutSeconds > 0)
            p->timeouts.loginSeconds = loginTimeoutSeconds;
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                                 .arg(p->timeouts.loginSeconds)
                                 .arg(p->timeouts.statementSeconds));
        db.setDatabaseName(full);
        // The driver's login timeout holds for each wait, not for the login:
        // a server answering a byte at a time is cut off at the deadline.
        const int port = OdbcWatchdog::serverPort(full);
        const QList<int> before = OdbcWatchdog::socketsTo(port);
        p->watchdog = std::make_unique<OdbcWatchdog>();
        p->watchdog->armLogin(std::chrono::seconds(p->timeouts.loginSeconds + 1), port, before);
        const bool opened = db.open();
        p->watchdog->disarm();
        if (opened) {
            for (const int fd : OdbcWatchdog::socketsTo(port)) {
                if (!before.contains(fd)) {
                    p->odbcSocket = fd;
                    break;
                }
            }
        }
        if (!opened) {
            QString message = p->clean(errorText(db.lastError()));
            if (p->watchdog->fired())
                message = QStringLiteral("the server did not complete the login within %1 s (%2)")
                              .arg(p->timeouts.loginSeconds)
                              .arg(message);
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(p->qtName);
            throw Error(QStringLiteral("Cannot connect to %1: %2").arg(what, message));
        }
    }
    return std::unique_ptr<Connection>(new Connection(std::move(p)));
}

std::unique_ptr<Connection> Connection::openPostgres(const QString &connectionText, const QString &workstation,
                                                     int connectTimeoutSeconds)
{
    const PostgresConnInfo info = PostgresConnInfo::parse(connectionText);
    auto p = std::make_unique<Private>();
    p->qtName = QStringLiteral("korvada-%1").arg(s_connectionCounter.fetchAndAddRelaxed(1));
    p->dialect = SqlDialect::create(SqlDialect::Kind::Postgres);
    p->workstation = workstation;
    p->description = info.describe();
    if (info.password.size() >= 2)
        p->secrets << info.password;
    p->timeouts = Timeouts::configured();
    const QString what = QStringLiteral("PostgreSQL (%1)").arg(p->description);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), p->qtName);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(p->qtName);
            throw Error(QStringLiteral("Cannot connect to %1: the Qt PostgreSQL driver (QPSQL, libqt6sql6-psql) is not installed").arg(what));
        }
        db.setHostName(info.host);
        if (info.port > 0)
            db.setPort(info.port);
        db.setDatabaseName(info.dbname);
        db.setUserName(info.user);
        db.setPassword(info.password);
        db.setConnectOptions(info.connectOptions(std::max(1, connectTimeoutSeconds)));
        if (!db.open()) {
            const QString message = p->clean(errorText(db.lastError()));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(p->qtName);
            throw Error(QStringLiteral("Cannot connect to %1: %2").arg(what, message));
        }
    }
    std::unique_ptr<Connection> c(new Connection(std::move(p)));
    setNoticeProcessor(c->d->db().driver()->handle(), &ignoreNotice);
    try {
        // Bound, so any workstation name is taken as it is; application_name
        // shows only printable ASCII, so host_name() reads korvada.workstation first.
        c->scalar(QStringLiteral("select set_config('application_name',?,false),set_config('korvada.workstation',?,false),"
                                 "set_config('client_min_messages','warning',false)"),
                  {workstation, workstation});
        c->setStatementTimeout(c->d->timeouts.statementSeconds);
    } catch (const Error &e) {
        throw Error(QStringLiteral("Cannot connect to %1: %2").arg(what, e.description()));
    }
    // With it off a backslash escapes a quote in '…': texts and the checks
    // of statement texts would end where the server does not.
    if (c->scalar(QStringLiteral("select current_setting('standard_conforming_strings')")).toString() != u"on")
        throw Error(QStringLiteral("Cannot connect to %1: the server has standard_conforming_strings off; set it on "
                                   "(ALTER DATABASE … SET standard_conforming_strings = on)")
                        .arg(what));
    return c;
}

const SqlDialect &Connection::dialect() const
{
    return *d->dialect;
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
    if (d->raw) {
        // One step, as a query that is executed and never read.
        d->rawRun(statement, params, [](sqlite3_stmt *st) { return sqlite3_step(st); });
        return;
    }
    const Private::Deadline deadline(*d);
    d->runWithin(deadline, statement, params)->finish();
}

void Connection::executeScript(const QString &script)
{
    d->requireOpen();
    d->dropCache();
    if (d->dialect->kind() == SqlDialect::Kind::Sqlite) {
        const QVariant handle = d->db().driver()->handle();
        sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.constData());
        char *message = nullptr;
        const Private::Timing timing(*d);
        const int rc = sqlite3_exec(raw, script.toUtf8().constData(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            const QString text = rc == SQLITE_INTERRUPT ? d->timeoutText()
                                                        : QString::fromUtf8(message ? message : sqlite3_errmsg(raw));
            sqlite3_free(message);
            throw Error(text, script.left(200));
        }
        return;
    }
    if (d->dialect->kind() == SqlDialect::Kind::Postgres) {
        // Unprepared, the server takes the whole script in one exchange.
        QSqlQuery q(d->db());
        if (!q.exec(d->dialect->serverText(script)))
            throw Error(d->clean(errorText(q.lastError())), script.trimmed().left(200));
        return;
    }
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                       QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    for (const QString &batch : script.split(go)) {
        if (batch.trimmed().isEmpty())
            continue;
        const Private::Deadline deadline(*d);
        QSqlQuery q(d->db());
        if (!q.prepare(batch))
            throw Error(d->clean(errorText(q.lastError())), batch.trimmed().left(200));
        d->applyQueryTimeout(q);
        if (!q.exec())
            throw Error(deadline.message(d->clean(errorText(q.lastError()))), batch.trimmed().left(200));
    }
}

Recordset Connection::Open(const QString &statement, const QVariantList &params)
{
    if (d->raw) {
        std::optional<Recordset::Builder> rows;
        d->rawRun(statement, params, [&](sqlite3_stmt *st) {
            const int columns = sqlite3_column_count(st);
            QStringList names;
            names.reserve(columns);
            for (int i = 0; i < columns; ++i)
                names.append(QString::fromUtf8(sqlite3_column_name(st, i)).remove(u'"'));
            rows.emplace(std::move(names)); // a retried statement starts over
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                for (int i = 0; i < columns; ++i)
                    rows->append(sqliteColumn(st, i));
                rows->endRow();
            }
            return rc;
        });
        return rows ? rows->finish() : Recordset(QStringList(), {});
    }
    const Private::Deadline deadline(*d);
    const auto query = d->runWithin(deadline, statement, params);
    QSqlQuery &q = *query;
    const QSqlRecord record = q.record();
    const int columns = record.count();
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names.append(record.fieldName(i));
    Recordset::Builder rows(std::move(names));
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            rows.append(q.value(i));
        rows.endRow();
    }
    const QSqlError error = q.lastError();
    q.finish();
    if (error.isValid())
        throw Error(deadline.message(d->clean(errorText(error))), statement);
    return rows.finish();
}

QVariant Connection::scalar(const QString &statement, const QVariantList &params)
{
    if (d->raw) {
        QVariant value;
        d->rawRun(statement, params, [&](sqlite3_stmt *st) {
            const int rc = sqlite3_step(st);
            value = rc == SQLITE_ROW && sqlite3_column_count(st) > 0 ? sqliteColumn(st, 0) : QVariant();
            return rc;
        });
        return value;
    }
    const Private::Deadline deadline(*d);
    const auto query = d->runWithin(deadline, statement, params);
    QSqlQuery &q = *query;
    QVariant value;
    if (q.next())
        value = q.value(0);
    q.finish();
    return value;
}

std::optional<bool> Connection::readsOnly(const QString &statement)
{
    d->requireOpen();
    if (!d->raw)
        return std::nullopt;
    sqlite3_stmt *st = d->rawPrepare(statement, false);
    const bool readOnly = sqlite3_stmt_readonly(st) != 0;
    sqlite3_finalize(st);
    return readOnly;
}

Recordset Connection::openReadOnly(const QString &statement, const QVariantList &params)
{
    d->requireOpen();
    if (d->raw) {
        if (readsOnly(statement) == false)
            throw Error(QStringLiteral("cannot execute a statement that changes data in a read-only query"), statement);
        return Open(statement, params);
    }
    if (d->dialect->kind() != SqlDialect::Kind::Postgres)
        return Open(statement, params);
    const int status = pqTransactionStatus(d->db().driver()->handle());
    if (status < 0)
        throw Error(QStringLiteral("cannot tell whether a transaction is open, so the read-only query was not run"),
                    statement);
    // Inside the caller's transaction, a savepoint made read-only: rolling
    // back to it restores read-write and leaves the transaction as it was.
    const bool nested = status != PqTransIdle;
    if (nested) {
        d->runPlain(QStringLiteral("savepoint korvada_read_only"));
        d->runPlain(QStringLiteral("set transaction read only"));
    } else {
        d->runPlain(QStringLiteral("begin transaction read only"));
    }
    // Rolled back, not committed: a setting the query changed goes with it.
    const QString end = nested ? QStringLiteral("rollback to savepoint korvada_read_only; release savepoint korvada_read_only")
                               : QStringLiteral("rollback");
    Recordset rows;
    try {
        rows = Open(statement, params);
    } catch (const Error &) {
        // The query's own failure says more than one of ending the transaction.
        try {
            d->runPlain(end);
        } catch (const Error &) {
        }
        throw;
    }
    d->runPlain(end);
    return rows;
}

Connection::Timeouts Connection::timeouts() const
{
    return d->timeouts;
}

void Connection::setStatementTimeout(int seconds)
{
    d->timeouts.statementSeconds = std::max(1, seconds);
    if (d->dialect->kind() == SqlDialect::Kind::Postgres) {
        Execute(QStringLiteral("select set_config('statement_timeout',?,false)"),
                {QString::number(qint64(d->timeouts.statementSeconds) * 1000)});
        return;
    }
    // Prepared ODBC statements carry the timeout they were prepared with.
    if (!d->raw)
        d->dropCache();
}

void Connection::setBusyTimeout(int milliseconds)
{
    d->timeouts.busyMilliseconds = std::max(0, milliseconds);
    if (d->raw)
        sqlite3_busy_timeout(d->raw, d->timeouts.busyMilliseconds);
}

void Connection::begin()
{
    d->requireOpen();
    QSqlDatabase db = d->db();
    if (!db.transaction())
        d->failTransaction(errorText(db.lastError()), QStringLiteral("begin transaction"));
}

void Connection::commit()
{
    d->requireOpen();
    QSqlDatabase db = d->db();
    if (!db.commit())
        d->failTransaction(errorText(db.lastError()), QStringLiteral("commit"));
}

void Connection::rollback()
{
    d->requireOpen();
    QSqlDatabase db = d->db();
    d->dropCache();
    if (!db.rollback())
        throw Error(d->clean(errorText(db.lastError())), QStringLiteral("rollback"));
}

bool Connection::isOpen() const
{
    return d->db().isOpen();
}

void Connection::close()
{
    d->dropCache();
    QSqlDatabase db = d->db();
    if (db.isValid() && db.isOpen())
        db.close();
}

} // namespace korvada
