/*
 * Opens a SQLite database through Qt's QSQLITE driver, then takes the driver's raw sqlite3 handle
 * and runs statements on the library directly. connect() checks the file, opens it, registers the
 * T-SQL functions, sets the busy timeout and a progress handler, and turns off double-quoted
 * string literals. execute(), open() and scalar() all go through rawRun(), which caches prepared
 * statements by their text, binds parameters and runs a step callback under a Timing guard. It
 * prepares a cached statement afresh once if it fails. The progress handler reads m_timing and
 * m_deadline, which Timing sets for the length of each run.
 */
#include "db/sqlite/SqliteBackend.h"

#include <korvada/Error.h>
#include "db/RecordsetBuilder.h"
#include "db/sqlite/TSqlFunctions.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

#include <sqlite3.h>

namespace korvada {

using dbdetail::errorText;
using dbdetail::isSchemaChange;
using dbdetail::oneLine;

namespace {

// SQLite statements run through the library directly: QSqlQuery costs about
// two thirds more per statement, and every page of a print run opens two.
// The values read are those the Qt driver would give.
QVariant sqliteColumn(sqlite3_stmt *st, int i)
{
    // Dispatches on the storage class of the value in the current row, so one column can yield
    // different QVariant types from row to row; the default branch handles SQLITE_TEXT.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL:
        // A null QVariant that still has type QString, so a NULL column reads as a null text.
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
    // Also treats a non-null variant holding a null QString, QByteArray, QDate, QTime or QDateTime
    // as null, which keeps a null text apart from an empty "" that binds as ''.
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // this function returns.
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
    // Bool binds as the integer 0 or 1; UInt goes with LongLong to the 64-bit bind, since its
    // values can exceed int's range.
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

} // namespace

// Marks the run of one statement for the progress handler.
class SqliteBackend::Timing
{
public:
    explicit Timing(SqliteBackend &b) : m_b(b)
    {
        // Starts the statement's time limit when the run starts, computed in qint64 so that a
        // large number of seconds times 1000 cannot overflow an int.
        m_b.m_deadline = QDeadlineTimer(qint64(m_b.timeouts.statementSeconds) * 1000);
        m_b.m_timing = true;
    }
    // Clearing the flag on destruction, including when an exception unwinds, means the progress
    // handler can interrupt only while a statement is running.
    ~Timing() { m_b.m_timing = false; }
    Timing(const Timing &) = delete;
    Timing &operator=(const Timing &) = delete;

private:
    SqliteBackend &m_b;
};

SqliteBackend::SqliteBackend()
    : ConnectionBackend(SqlDialect::Kind::Sqlite)
{
}

SqliteBackend::~SqliteBackend()
{
    // Finalizes every cached statement, so no prepared statement outlives this backend.
    dropCache();
}

// SQLite calls this every 1000 virtual-machine steps, as set in connect(); returning 1 aborts the
// statement with SQLITE_INTERRUPT, which rawRun and executeScript report as timeoutText().
int SqliteBackend::interruptWhenLate(void *self)
{
    const auto *b = static_cast<const SqliteBackend *>(self);
    return b->m_timing && b->m_deadline.hasExpired() ? 1 : 0;
}

QString SqliteBackend::timeoutText() const
{
    return QStringLiteral("the statement ran longer than the statement timeout of %1 s").arg(timeouts.statementSeconds);
}

QString SqliteBackend::rawError() const
{
    return oneLine(QString::fromUtf8(sqlite3_errmsg(m_raw)));
}

std::unique_ptr<ConnectionBackend> SqliteBackend::connect(const QString &path, Connection::SqliteMode mode,
                                                       const QString &workstation)
{
    const QString what = QStringLiteral("SQLite database %1").arg(path);
    const QFileInfo info(path);
    // An existing file that is not empty must begin with the 16-byte SQLite header; under
    // MustExist, even an empty file is refused.
    if (info.exists()) {
        if (info.isDir())
            throw Error(QStringLiteral("Cannot open %1: it is a directory").arg(what));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot open %1: %2").arg(what, f.errorString()));
        // An empty file would open as a new, empty database: not what the user meant.
        if ((mode == Connection::SqliteMode::MustExist || f.size() > 0) && f.read(16) != QByteArray("SQLite format 3\0", 16))
            throw Error(QStringLiteral("Cannot open %1: the file is not an SQLite database").arg(what));
    } else if (mode == Connection::SqliteMode::MustExist) {
        throw Error(QStringLiteral("Cannot open %1: the file does not exist").arg(what));
    }

    std::unique_ptr<SqliteBackend> p(new SqliteBackend);
    p->workstation = workstation;
    p->description = path;
    {
        // When the driver is missing, the connection name is removed again so that no invalid
        // entry stays registered under qtName.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), p->qtName);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(p->qtName);
            throw Error(QStringLiteral("Cannot open %1: the Qt SQLite driver (QSQLITE) is not installed").arg(what));
        }
        if (mode == Connection::SqliteMode::MustExist) {
            // mode=rw: SQLite itself refuses to create a file that vanished since the check.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
            // Percent-encoding the absolute path, except for '/', keeps characters such as '?' or
            // '#' in the file name from being read as parts of the URI.
            db.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(
                                   info.absoluteFilePath(), "/")) + QStringLiteral("?mode=rw"));
        } else {
            db.setDatabaseName(path);
        }
        if (!db.open()) {
            const QString message = errorText(db.lastError());
            // The handle is released before removeDatabase, because Qt warns about removing a
            // connection that is still in use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(p->qtName);
            throw Error(QStringLiteral("Cannot open %1: %2").arg(what, message));
        }
    }
    const QVariant handle = p->db().driver()->handle();
    // Accepts the driver handle only when its QVariant holds exactly the type named "sqlite3*"; in
    // any other case there is no raw handle and connecting fails.
    sqlite3 *raw = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
        ? *static_cast<sqlite3 *const *>(handle.constData())
        : nullptr;
    if (!raw)
        throw Error(QStringLiteral("Cannot open %1: the driver gives no SQLite handle").arg(what));
    TSqlFunctions::registerOn(raw, workstation);
    p->m_raw = raw;
    p->timeouts = Connection::Timeouts::configured();
    sqlite3_busy_timeout(raw, p->timeouts.busyMilliseconds);
    // The progress handler receives this backend as its context pointer; the handle is owned by
    // this backend, so the pointer stays valid for as long as the handle does.
    sqlite3_progress_handler(raw, 1000, &SqliteBackend::interruptWhenLate, p.get());
    // A double-quoted name is always a name: a missing column must fail, not read as its own text.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    try {
        // Reading sqlite_master forces SQLite to parse the schema, so a damaged file fails here as
        // an open error rather than on a later statement.
        p->scalar(QStringLiteral("select count(*) from sqlite_master"), {});
        // SQLite writes nothing until the first change; a created database should be one on disk.
        if (mode == Connection::SqliteMode::Create && QFileInfo(path).size() == 0)
            p->execute(QStringLiteral("pragma user_version=0"), {});
    } catch (const Error &e) {
        throw Error(QStringLiteral("Cannot open %1: %2").arg(what, e.description()));
    }
    return p;
}

sqlite3_stmt *SqliteBackend::rawPrepare(const QString &statement, bool keep)
{
    const QByteArray utf8 = statement.toUtf8();
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    // The byte count includes the terminating NUL that QByteArray keeps. keep asks for
    // SQLITE_PREPARE_PERSISTENT, which suits statements that stay in the cache.
    if (sqlite3_prepare_v3(m_raw, utf8.constData(), int(utf8.size()) + 1, keep ? SQLITE_PREPARE_PERSISTENT : 0, &st,
                           &tail)
        != SQLITE_OK) {
        const QString message = rawError();
        sqlite3_finalize(st);
        throw Error(message, statement);
    }
    // Anything but blanks after the first statement is refused, for example "select 1; select 2";
    // a text with no statement at all leaves st null and gives "No query".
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
void SqliteBackend::rawRun(const QString &statement, const QVariantList &params, Consume consume)
{
    requireOpen();
    // A schema change first empties the cache, and is itself never cached: it is prepared fresh
    // and finalized after its run.
    const bool ddl = isSchemaChange(statement);
    if (ddl)
        dropCache();
    // Attempt 0 may use the cached statement; a later attempt always prepares anew with fromCache
    // false, so its failure throws, which makes two attempts the most.
    for (int attempt = 0;; ++attempt) {
        sqlite3_stmt *st = nullptr;
        bool fromCache = false;
        if (!ddl && attempt == 0) {
            st = m_rawCache.value(statement);
            fromCache = st != nullptr;
        }
        if (!st) {
            st = rawPrepare(statement, !ddl);
            if (!ddl) {
                // A full cache is emptied entirely rather than losing a single entry.
                if (m_rawCache.size() >= dbdetail::kMaxCachedStatements)
                    dropCache();
                m_rawCache.insert(statement, st);
            }
        }
        // Removes the statement from the cache and finalizes it; a schema-change statement is only
        // finalized.
        const auto discard = [&] {
            if (!ddl)
                m_rawCache.remove(statement);
            sqlite3_finalize(st);
        };
        // The number of parameters must match the statement's placeholders exactly; placeholders
        // are numbered from 1.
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
        // Counted on every attempt, the retry included.
        countStatement();
        try {
            const Timing timing(*this);
            rc = consume(st);
        } catch (...) {
            sqlite3_reset(st);
            discard();
            throw;
        }
        // SQLITE_ROW counts as success, because scalar stops after the first row. The reset and
        // cleared bindings leave the cached statement ready for its next use.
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

void SqliteBackend::execute(const QString &statement, const QVariantList &params)
{
    // One step, as a query that is executed and never read.
    rawRun(statement, params, [](sqlite3_stmt *st) { return sqlite3_step(st); });
}

void SqliteBackend::executeScript(const QString &script)
{
    // The script may change the schema, so the cache is emptied first. It counts as one statement,
    // and a single Timing covers the whole script, so the statement timeout limits all of it
    // together.
    requireOpen();
    dropCache();
    char *message = nullptr;
    countStatement();
    const Timing timing(*this);
    const int rc = sqlite3_exec(m_raw, script.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The message that sqlite3_exec allocated is freed with sqlite3_free, and the error
        // carries only the first 200 characters of the script.
        const QString text = rc == SQLITE_INTERRUPT ? timeoutText()
                                                    : QString::fromUtf8(message ? message : sqlite3_errmsg(m_raw));
        sqlite3_free(message);
        throw Error(text, script.left(200));
    }
}

Recordset SqliteBackend::open(const QString &statement, const QVariantList &params)
{
    std::optional<Recordset::Builder> rows;
    rawRun(statement, params, [&](sqlite3_stmt *st) {
        // The columns after the first step: a cached statement that another
        // connection's schema change spoilt is prepared again by that step,
        // and only then names the columns the table has now.
        int rc = sqlite3_step(st);
        const int columns = sqlite3_column_count(st);
        QStringList names;
        names.reserve(columns);
        for (int i = 0; i < columns; ++i)
            names.append(QString::fromUtf8(sqlite3_column_name(st, i)).remove(u'"'));
        rows.emplace(std::move(names)); // a retried statement starts over
        // Stops at the first code other than SQLITE_ROW: SQLITE_DONE, or an error that rawRun then
        // handles.
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            for (int i = 0; i < columns; ++i)
                rows->append(sqliteColumn(st, i));
            rows->endRow();
        }
        return rc;
    });
    return rows ? rows->finish() : Recordset(QStringList(), {});
}

QVariant SqliteBackend::scalar(const QString &statement, const QVariantList &params)
{
    QVariant value;
    rawRun(statement, params, [&](sqlite3_stmt *st) {
        // Steps once only: the first column of the first row, or an invalid QVariant when there is
        // no row or no column; the rest of the rows are never read.
        const int rc = sqlite3_step(st);
        value = rc == SQLITE_ROW && sqlite3_column_count(st) > 0 ? sqliteColumn(st, 0) : QVariant();
        return rc;
    });
    return value;
}

std::optional<bool> SqliteBackend::readsOnly(const QString &statement)
{
    requireOpen();
    // Prepared outside the cache and finalized at once; a statement that fails to prepare throws,
    // so a value is always returned and never an empty optional.
    sqlite3_stmt *st = rawPrepare(statement, false);
    const bool readOnly = sqlite3_stmt_readonly(st) != 0;
    sqlite3_finalize(st);
    return readOnly;
}

Recordset SqliteBackend::openReadOnly(const QString &statement, const QVariantList &params)
{
    if (readsOnly(statement) == false)
        throw Error(QStringLiteral("cannot execute a statement that changes data in a read-only query"), statement);
    return open(statement, params);
}

void SqliteBackend::setStatementTimeout(int seconds)
{
    // Any value below 1, such as 0 or a negative number, becomes 1 second.
    timeouts.statementSeconds = std::max(1, seconds);
}

void SqliteBackend::setBusyTimeout(int milliseconds)
{
    ConnectionBackend::setBusyTimeout(milliseconds);
    // Before connect() has set m_raw, the value is only stored; connect() applies the configured
    // timeouts when it opens.
    if (m_raw)
        sqlite3_busy_timeout(m_raw, timeouts.busyMilliseconds);
}

void SqliteBackend::dropCache()
{
    // Finalizes each cached statement before the hash is cleared, since removing the pointers
    // alone would leak them.
    for (sqlite3_stmt *st : std::as_const(m_rawCache))
        sqlite3_finalize(st);
    m_rawCache.clear();
}

} // namespace korvada
