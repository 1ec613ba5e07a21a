#include "db/postgres/PostgresBackend.h"

#include <korvada/Error.h>
#include "db/postgres/PostgresConnInfo.h"
#include "db/postgres/PostgresDialect.h"
#include "db/SqlLexer.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>

#include <dlfcn.h>

namespace korvada {

using dbdetail::errorText;

namespace {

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
    using ConsumeInput = int (*)(void *connection);
    static const auto status = reinterpret_cast<Status>(libpqFunction("PQstatus"));
    static const auto consumeInput = reinterpret_cast<ConsumeInput>(libpqFunction("PQconsumeInput"));
    if (!status || !isPgConnection(handle))
        return false;
    void *connection = *static_cast<void *const *>(handle.constData());
    if (!connection)
        return true;
    // A server ending the session sends its last words and closes: libpq
    // notices the close only when it reads again.
    if (status(connection) != 1 && consumeInput)
        consumeInput(connection);
    return status(connection) == 1;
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

// NULL as the driver binds it: an empty variant, or a null text, byte array
// or invalid day and time.
bool isNullValue(const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    default:
        return false;
    }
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

PostgresBackend::PostgresBackend()
    : QtSqlBackend(SqlDialect::Kind::Postgres)
{
}

PostgresBackend::~PostgresBackend()
{
    dropCache();
}

std::unique_ptr<ConnectionBackend> PostgresBackend::connect(const QString &connectionText, const QString &workstation,
                                                         int connectTimeoutSeconds)
{
    const PostgresConnInfo info = PostgresConnInfo::parse(connectionText);
    std::unique_ptr<PostgresBackend> p(new PostgresBackend);
    p->workstation = workstation;
    p->description = info.describe();
    if (info.password.size() >= 2)
        p->secrets << info.password;
    p->timeouts = Connection::Timeouts::configured();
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
    setNoticeProcessor(p->db().driver()->handle(), &ignoreNotice);
    try {
        // Bound, so any workstation name is taken as it is; application_name
        // shows only printable ASCII, so host_name() reads korvada.workstation first.
        p->scalar(QStringLiteral("select set_config('application_name',?,false),set_config('korvada.workstation',?,false),"
                                 "set_config('client_min_messages','warning',false)"),
                  {workstation, workstation});
        p->setStatementTimeout(p->timeouts.statementSeconds);
    } catch (const Error &e) {
        throw Error(QStringLiteral("Cannot connect to %1: %2").arg(what, e.description()));
    }
    // With it off a backslash escapes a quote in '…': texts and the checks
    // of statement texts would end where the server does not.
    if (p->scalar(QStringLiteral("select current_setting('standard_conforming_strings')"), {}).toString() != u"on")
        throw Error(QStringLiteral("Cannot connect to %1: the server has standard_conforming_strings off; set it on "
                                   "(ALTER DATABASE … SET standard_conforming_strings = on)")
                        .arg(what));
    return p;
}

void PostgresBackend::checkOneStatement(const QString &statement) const
{
    if (PostgresDialect::hasSeveralStatements(statement))
        throw Error(QStringLiteral("Unable to execute multiple statements at a time"), statement);
}

bool PostgresBackend::transactionSpoilt() const
{
    return pqTransactionStatus(db().driver()->handle()) == PqTransInError;
}

bool PostgresBackend::sessionEnded() const
{
    return !db().isOpen() || pqConnectionBad(db().driver()->handle());
}

bool PostgresBackend::endsSession(const QSqlError &error) const
{
    const QString code = error.nativeErrorCode();
    return code.startsWith(QLatin1String("57P")) || code.startsWith(QLatin1String("08"));
}

void PostgresBackend::releaseStatements(const std::function<void()> &release)
{
    const QuietStatementRelease quiet(true);
    release();
}

std::optional<QString> PostgresBackend::withValuesWritten(const QString &serverText, const QVariantList &params) const
{
    QString out;
    out.reserve(serverText.size() + 16 * params.size());
    SqlLexer lexer(serverText, SqlDialect::Kind::Postgres);
    qsizetype copied = 0;
    qsizetype next = 0;
    const QSqlDriver *driver = db().driver();
    for (;;) {
        const SqlLexer::Token t = lexer.next();
        if (t == SqlLexer::Token::End)
            break;
        // Where the driver would find a marker the reading cannot confirm, it is prepared.
        if (t == SqlLexer::Token::Unreadable || t == SqlLexer::Token::Parameter)
            return std::nullopt;
        if (t != SqlLexer::Token::Symbol || lexer.token() != u"?")
            continue;
        if (next >= params.size())
            return std::nullopt;
        const QVariant &value = params.at(next++);
        QSqlField field(QString(), value.metaType());
        if (!isNullValue(value))
            field.setValue(value);
        out += QStringView(serverText).mid(copied, lexer.begin() - copied);
        out += driver->formatValue(field);
        copied = lexer.end();
    }
    if (next != params.size())
        return std::nullopt;
    out += QStringView(serverText).mid(copied);
    return out;
}

void PostgresBackend::executeScript(const QString &script)
{
    requireOpen();
    dropCache();
    countStatement();
    QSqlQuery q(db());
    if (!q.exec(dialect->serverText(script)))
        throw Error(clean(errorText(q.lastError())), script.trimmed().left(200));
}

Recordset PostgresBackend::openReadOnly(const QString &statement, const QVariantList &params)
{
    requireOpen();
    const int status = pqTransactionStatus(db().driver()->handle());
    if (status < 0)
        throw Error(QStringLiteral("cannot tell whether a transaction is open, so the read-only query was not run"),
                    statement);
    // Inside the caller's transaction, a savepoint made read-only: rolling
    // back to it restores read-write and leaves the transaction as it was.
    const bool nested = status != PqTransIdle;
    if (nested) {
        runPlain(QStringLiteral("savepoint korvada_read_only"));
        runPlain(QStringLiteral("set transaction read only"));
    } else {
        runPlain(QStringLiteral("begin transaction read only"));
    }
    // Rolled back, not committed: a setting the query changed goes with it.
    const QString end = nested ? QStringLiteral("rollback to savepoint korvada_read_only; release savepoint korvada_read_only")
                               : QStringLiteral("rollback");
    Recordset rows;
    try {
        rows = open(statement, params);
    } catch (const Error &) {
        // The query's own failure says more than one of ending the transaction.
        try {
            runPlain(end);
        } catch (const Error &) {
        }
        throw;
    }
    runPlain(end);
    return rows;
}

void PostgresBackend::setStatementTimeout(int seconds)
{
    timeouts.statementSeconds = std::max(1, seconds);
    execute(QStringLiteral("select set_config('statement_timeout',?,false)"),
            {QString::number(qint64(timeouts.statementSeconds) * 1000)});
}

} // namespace korvada
