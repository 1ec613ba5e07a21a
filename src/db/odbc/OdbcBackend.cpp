/*
 * Opens SQL Server through Qt's QODBC driver and bounds its waits. connect() adds a WSID for the
 * workstation when the string has none, and keeps a masked description and the connection string's
 * secret values. It sets the login and connection timeouts and opens under a watchdog watching
 * sockets to the server's port; the socket that appears with the open is kept for statement
 * deadlines. Each prepared statement gets the driver's query timeout through SQLSetStmtAttr, which
 * is found at run time. executeScript runs a script one batch at a time, splitting it at GO lines.
 */
#include "db/odbc/OdbcBackend.h"

#include <korvada/Error.h>
#include "db/odbc/OdbcWatchdog.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <algorithm>

#include <dlfcn.h>

namespace korvada {

using dbdetail::errorText;

namespace {

// key=value pairs of an ODBC connection string; a value may be {braced}, with '}}' inside.
struct OdbcPair
{
    // Empty for a piece without '='.
    QString key;
    // Offsets into the connection string; valueEnd excludes the ';'.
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
            // For example, in "PWD=a;b;X=1" the ';' after "b" comes before the next '=', so "b"
            // becomes a key-less piece.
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
        // A braced value may hold ';'. For example, in "A=1;PWD={a;b}}c};B=2" the value of PWD is
        // "{a;b}}c}", ending at the ';' after the closing brace. An unclosed brace runs the value
        // to the end of the string.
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
    // An empty key counts as secret, so key-less pieces are masked too.
    return key.isEmpty() || key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

QString maskSecrets(const QString &connectionString)
{
    QString out = connectionString;
    const auto pairs = odbcPairs(connectionString);
    // Replaces the values from the last one back, because each replacement changes the length, and
    // the offsets of earlier pairs must stay valid.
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
        // Values are unbraced and "}}" becomes "}"; values shorter than two characters are not
        // collected.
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
    // A value holding ';', a brace, '=' or whitespace is braced, with '}' doubled. For example,
    // "my pc" becomes "{my pc}" and "a}b" becomes "{a}}b}".
    if (!value.contains(QRegularExpression(QStringLiteral("[;{}=\\s]"))))
        return value;
    QString inner = value;
    inner.replace(u'}', QStringLiteral("}}"));
    return u'{' + inner + u'}';
}

// The ODBC driver manager's SQLSetStmtAttr, from the library the Qt ODBC
// driver has loaded (the development headers are not needed for one call).
using SetStmtAttr = short (*)(void *statement, int attribute, void *value, int length);

SetStmtAttr odbcSetStmtAttr()
{
    // Resolved once per process. RTLD_NOLOAD only finds a library that is already loaded and never
    // loads it, so the result is nullptr unless the driver manager is present; onPrepared then
    // sets nothing.
    static const SetStmtAttr function = []() -> SetStmtAttr {
        void *library = dlopen("libodbc.so.2", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<SetStmtAttr>(dlsym(library, "SQLSetStmtAttr")) : nullptr;
    }();
    return function;
}

constexpr int SqlAttrQueryTimeout = 0; // SQL_ATTR_QUERY_TIMEOUT

} // namespace

OdbcBackend::OdbcBackend()
    : QtSqlBackend(SqlDialect::Kind::TSql)
{
}

OdbcBackend::~OdbcBackend()
{
    dropCache();
}

std::unique_ptr<ConnectionBackend> OdbcBackend::connect(const QString &connectionString, const QString &workstation,
                                                     int loginTimeoutSeconds)
{
    QString full = connectionString.trimmed();
    bool hasWsid = false;
    // A WSID already in the string is kept; otherwise one is appended, with a ';' separator only
    // when needed.
    for (const OdbcPair &p : odbcPairs(full))
        hasWsid = hasWsid || p.key.compare(QLatin1String("WSID"), Qt::CaseInsensitive) == 0;
    if (!hasWsid) {
        if (!full.isEmpty() && !full.endsWith(u';'))
            full += u';';
        full += QStringLiteral("WSID=") + odbcValue(workstation);
    }

    std::unique_ptr<OdbcBackend> p(new OdbcBackend);
    p->workstation = workstation;
    p->description = maskSecrets(full);
    p->secrets = secretValues(full);
    const QString what = QStringLiteral("SQL Server (%1)").arg(p->description);
    // Checked on the caller's string, since full always has at least the WSID pair.
    const auto pairs = odbcPairs(connectionString);
    if (std::none_of(pairs.begin(), pairs.end(), [](const OdbcPair &pair) { return !pair.key.isEmpty(); }))
        throw Error(QStringLiteral("Cannot connect to SQL Server: the ODBC connection string is empty or has no key=value pairs"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), p->qtName);
        if (!db.isValid()) {
            // Frees the connection name so a later attempt can register it again.
            QSqlDatabase::removeDatabase(p->qtName);
            throw Error(QStringLiteral("Cannot connect to %1: the Qt ODBC driver (QODBC) is not installed").arg(what));
        }
        // Without a login timeout a server that accepts and never answers holds
        // the open ~40 s; the connection timeout bounds every later request.
        p->timeouts = Connection::Timeouts::configured();
        // Zero or a negative value keeps the configured login timeout.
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
        p->m_watchdog = std::make_unique<OdbcWatchdog>();
        p->m_watchdog->armLogin(std::chrono::seconds(p->timeouts.loginSeconds + 1), port, before);
        const bool opened = db.open();
        p->m_watchdog->disarm();
        if (opened) {
            // The first socket to that port that was not there before is taken as this
            // connection's. If none appears, m_socket is not set here.
            for (const int fd : OdbcWatchdog::socketsTo(port)) {
                if (!before.contains(fd)) {
                    p->m_socket = fd;
                    break;
                }
            }
        }
        if (!opened) {
            QString message = p->clean(errorText(db.lastError()));
            if (p->m_watchdog->fired())
                message = QStringLiteral("the server did not complete the login within %1 s (%2)")
                              .arg(p->timeouts.loginSeconds)
                              .arg(message);
            // The local handle is released before removeDatabase, since Qt will not cleanly remove
            // a connection name that a QSqlDatabase still refers to.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(p->qtName);
            throw Error(QStringLiteral("Cannot connect to %1: %2").arg(what, message));
        }
    }
    return p;
}

// The driver's query timeout gets a few seconds to act first.
void OdbcBackend::armStatement()
{
    // Without a known socket, no statement deadline is armed.
    if (m_watchdog && m_socket >= 0)
        m_watchdog->armStatement(std::chrono::seconds(timeouts.statementSeconds + 5), m_socket);
}

void OdbcBackend::disarmStatement()
{
    if (m_watchdog)
        m_watchdog->disarm();
}

QString OdbcBackend::deadlineMessage(const QString &driverMessage) const
{
    // Only a fired watchdog rewrites the driver's message; otherwise it passes unchanged.
    if (m_watchdog && m_watchdog->fired())
        return QStringLiteral("the server did not answer within the statement timeout of %1 s (%2)")
            .arg(timeouts.statementSeconds)
            .arg(driverMessage);
    return driverMessage;
}

void OdbcBackend::onPrepared(QSqlQuery &q) const
{
    const SetStmtAttr set = odbcSetStmtAttr();
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    // The handle must hold a pointer-sized value before it is read as the statement handle.
    if (!set || !handle.isValid() || handle.metaType().sizeOf() != int(sizeof(void *)))
        return;
    void *statement = *static_cast<void *const *>(handle.constData());
    if (statement)
        set(statement, SqlAttrQueryTimeout, reinterpret_cast<void *>(quintptr(timeouts.statementSeconds)), 0);
}

void OdbcBackend::executeScript(const QString &script)
{
    requireOpen();
    dropCache();
    // Splits at lines holding only GO, in any case. For example, "create table a(x
    // int)\ngo\ninsert …" gives two batches; blank batches are skipped.
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                       QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    for (const QString &batch : script.split(go)) {
        if (batch.trimmed().isEmpty())
            continue;
        const Deadline deadline(*this);
        QSqlQuery q(db());
        if (!q.prepare(batch))
            throw Error(clean(errorText(q.lastError())), batch.trimmed().left(200));
        // Called between prepare and exec so that the query timeout covers this batch; an error
        // reports the first 200 characters of the failing batch.
        onPrepared(q);
        countStatement();
        if (!q.exec())
            throw Error(deadline.message(clean(errorText(q.lastError()))), batch.trimmed().left(200));
    }
}

void OdbcBackend::setStatementTimeout(int seconds)
{
    // Clamped to at least 1 second. Later prepared statements and statement deadlines use the new
    // value.
    timeouts.statementSeconds = std::max(1, seconds);
    dropCache();
}

} // namespace korvada
