/*
 * Holds the part of a database connection that every engine shares: error-text helpers, a distinct
 * Qt connection name for each instance, masking of secrets, checks that the connection is open and
 * not lost, and transaction control through the QSqlDatabase found under that name. Engine
 * subclasses supply the statements themselves. begin, commit and rollback each check the
 * connection, count one statement, then call the driver, and turn a failure into an Error with its
 * secrets masked. Once the server has ended a session, `lost` is set and the cache is emptied, so
 * every later call fails in requireOpen before it reaches the driver.
 */
#include "db/ConnectionBackend.h"

#include <korvada/Error.h>

#include <QRegularExpression>
#include <QSqlError>

namespace korvada {

namespace dbdetail {

QString oneLine(QString text)
{
    // Each run of line breaks, with the blanks around it, becomes one space, so "syntax error\n
    // at or near" becomes "syntax error at or near"; trimmed() then drops any blanks left at
    // either end.
    text.replace(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), QStringLiteral(" "));
    return text.trimmed();
}

QString errorText(const QSqlError &e)
{
    // The database's own words; the driver's ("Unable to fetch row") only when it has none.
    const QString text = e.databaseText().trimmed();
    return oneLine(text.isEmpty() ? e.driverText() : text);
}

// Every statement passes here, so no regular expression.
bool isSchemaChange(const QString &statement)
{
    // Leading blanks are skipped, so "  DROP table t" still counts as a schema change.
    qsizetype i = 0;
    while (i < statement.size() && statement.at(i).isSpace())
        ++i;
    for (const QLatin1StringView word : {QLatin1StringView("create"), QLatin1StringView("drop"), QLatin1StringView("alter")}) {
        const qsizetype end = i + word.size();
        // Compares the word at i without regard to case, then requires that the text ends or that
        // the next character is not a letter, digit or underscore: "create table" matches, but
        // "created" and "drop_x" do not. A view that runs past the end comes out shorter and
        // compares unequal.
        if (QStringView(statement).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0
            && (end == statement.size() || !(statement.at(end).isLetterOrNumber() || statement.at(end) == u'_')))
            return true;
    }
    return false;
}

} // namespace dbdetail

using dbdetail::errorText;

namespace {
// One counter for the whole process. fetchAndAddRelaxed gives each back end its own number, even
// across threads, so the names run korvada-0, korvada-1 and so on.
QAtomicInt s_connectionCounter;
}

ConnectionBackend::ConnectionBackend(SqlDialect::Kind kind)
    : qtName(QStringLiteral("korvada-%1").arg(s_connectionCounter.fetchAndAddRelaxed(1)))
    , dialect(SqlDialect::create(kind))
{
}

// Every back end has released its statements by now (its own destructor).
ConnectionBackend::~ConnectionBackend()
{
    {
        // The QSqlDatabase copy lives in its own block so that it is destroyed before
        // removeDatabase, which Qt warns about while a handle to the connection is still alive.
        QSqlDatabase database = db();
        if (database.isValid() && database.isOpen())
            database.close();
    }
    QSqlDatabase::removeDatabase(qtName);
}

// The base class cannot tell whether a statement only reads, but it still refuses a closed or lost
// connection before it answers nullopt.
std::optional<bool> ConnectionBackend::readsOnly(const QString &)
{
    requireOpen();
    return std::nullopt;
}

Recordset ConnectionBackend::openReadOnly(const QString &statement, const QVariantList &params)
{
    requireOpen();
    return open(statement, params);
}

void ConnectionBackend::setBusyTimeout(int milliseconds)
{
    // A negative timeout is clamped to 0.
    timeouts.busyMilliseconds = std::max(0, milliseconds);
}

QString ConnectionBackend::clean(QString text) const
{
    // Each secret is replaced wherever it occurs, in list order, so a secret that contains another
    // one must come first to be masked whole.
    for (const QString &s : secrets)
        text.replace(s, QStringLiteral("***"));
    return text;
}

void ConnectionBackend::requireOpen() const
{
    // `lost` is checked before isOpen because a driver may still report a session as open after
    // the server has ended it.
    if (lost)
        throw Error(QStringLiteral("The connection to the server was lost."), description);
    if (!db().isOpen())
        throw Error(QStringLiteral("The connection is closed."), description);
}

void ConnectionBackend::loseSession(const QString &message, const QString &statement)
{
    // After this, requireOpen rejects every call on this back end, and no cached statement is kept
    // for a session that no longer exists.
    lost = true;
    dropCache();
    throw Error(QStringLiteral("The connection to the server was lost: ") + message, statement);
}

void ConnectionBackend::failTransaction(const QString &error, const QString &step)
{
    // Where the engine sees that the session has ended, the failure is reported as a lost
    // connection, not as a plain transaction error.
    if (sessionEnded())
        loseSession(clean(error), step);
    throw Error(clean(error), step);
}

QList<Recordset> ConnectionBackend::openTogether(const QList<Connection::Query> &queries)
{
    QList<Recordset> results;
    results.reserve(queries.size());
    // The queries run in turn; an exception from any one of them discards the results already
    // read.
    for (const Connection::Query &query : queries)
        results.append(open(query.text, query.params));
    return results;
}

void ConnectionBackend::begin()
{
    requireOpen();
    countStatement();
    QSqlDatabase database = db();
    if (!database.transaction())
        failTransaction(errorText(database.lastError()), QStringLiteral("begin transaction"));
}

void ConnectionBackend::commit()
{
    requireOpen();
    countStatement();
    QSqlDatabase database = db();
    if (!database.commit())
        failTransaction(errorText(database.lastError()), QStringLiteral("commit"));
}

void ConnectionBackend::rollback()
{
    requireOpen();
    countStatement();
    QSqlDatabase database = db();
    // The cache is emptied before the rollback, so no statement prepared inside the transaction
    // outlives it. A failed rollback throws directly and never marks the session lost.
    dropCache();
    if (!database.rollback())
        throw Error(clean(errorText(database.lastError())), QStringLiteral("rollback"));
}

bool ConnectionBackend::isOpen() const
{
    return db().isOpen();
}

void ConnectionBackend::close()
{
    // Cached statements are released first, while the connection still exists; on a closed or
    // unknown connection nothing else happens.
    dropCache();
    QSqlDatabase database = db();
    if (database.isValid() && database.isOpen())
        database.close();
}

} // namespace korvada
