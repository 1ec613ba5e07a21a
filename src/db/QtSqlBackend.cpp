/*
 * Runs statements through a Qt SQL driver for the engine subclasses. run is the core path. It
 * checks the connection and handles schema changes, either emptying the cache or sending them
 * unprepared. It sends a text seen for the first time with its values written in, where the engine
 * allows that. Otherwise it prepares through the per-text cache, binds parameters by position, and
 * retries a failed statement once with a fresh prepare. execute, open and scalar wrap run in a
 * Deadline, so the engine's bound also covers reading rows. openTogether joins several queries
 * into one text where the engine can take that. stats counts statements and exchanges throughout.
 */
#include "db/QtSqlBackend.h"

#include <korvada/Error.h>
#include "db/RecordsetBuilder.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace korvada {

using dbdetail::errorText;
using dbdetail::isSchemaChange;

namespace {

// The rows of the query's current result, from where it stands.
Recordset readRows(QSqlQuery &q)
{
    // The field names are read before the first next(), so an empty result still carries its
    // columns.
    const QSqlRecord record = q.record();
    const int columns = record.count();
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names.append(record.fieldName(i));
    Recordset::Builder rows(std::move(names));
    // Reads forward from the current position; each row's values are appended in column order, and
    // endRow then closes the row.
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            rows.append(q.value(i));
        rows.endRow();
    }
    return rows.finish();
}

} // namespace

QtSqlBackend::~QtSqlBackend()
{
    // The statements go before the Qt connection that Connection removes next.
    m_cache.clear();
}

std::shared_ptr<QSqlQuery> QtSqlBackend::prepared(const QString &statement, bool fresh)
{
    // `fresh` skips the cache lookup. Schema changes are never looked up or stored, so each one is
    // prepared anew.
    if (!fresh && !isSchemaChange(statement)) {
        auto it = m_cache.find(statement);
        if (it != m_cache.end())
            return *it;
    }
    checkOneStatement(statement);
    auto q = std::make_shared<QSqlQuery>(db());
    q->setForwardOnly(true);
    // Preparing counts as an exchange only where the engine prepares on the server.
    if (preparesOnServer())
        countExchanges(1);
    if (!q->prepare(dialect->serverText(statement)))
        throw Error(clean(errorText(q->lastError())), statement);
    onPrepared(*q);
    if (!isSchemaChange(statement)) {
        // At the limit the whole cache is emptied instead of dropping one entry. Each statement
        // released counts as an exchange, so a full cache adds 256 round trips.
        if (m_cache.size() >= dbdetail::kMaxCachedStatements) {
            if (preparesOnServer())
                countExchanges(m_cache.size());
            m_cache.clear();
        }
        m_cache.insert(statement, q);
    }
    return q;
}

void QtSqlBackend::forgetCached(const QString &statement)
{
    // An exchange is counted only when the statement really was in the cache.
    if (m_cache.remove(statement) && preparesOnServer())
        countExchanges(1);
}

std::shared_ptr<QSqlQuery> QtSqlBackend::runFirstTime(const QString &statement, const QVariantList &params)
{
    // Texts already cached or already run once return null, so the second time a text is seen is
    // the point where it gets prepared.
    if (m_cache.contains(statement) || m_seen.contains(statement))
        return nullptr;
    const std::optional<QString> text = withValuesWritten(dialect->serverText(statement), params);
    if (!text)
        return nullptr;
    checkOneStatement(statement);
    // m_seen keeps at most 1024 texts (4 × 256); after it is cleared, a text counts as new again
    // and runs unprepared once more.
    if (m_seen.size() >= 4 * dbdetail::kMaxCachedStatements)
        m_seen.clear();
    m_seen.insert(statement);
    auto q = std::make_shared<QSqlQuery>(db());
    q->setForwardOnly(true);
    onPrepared(*q);
    countStatement();
    // A failure here is not retried. The text is already in m_seen, so the next call prepares it.
    if (q->exec(*text))
        return q;
    const QSqlError error = q->lastError();
    const QString message = clean(errorText(error));
    q->finish();
    if (endsSession(error) || sessionEnded())
        loseSession(message, statement);
    throw Error(message, statement);
}

void QtSqlBackend::runPlain(const QString &statement)
{
    countStatement();
    QSqlQuery q(db());
    if (!q.exec(statement))
        throw Error(clean(errorText(q.lastError())), statement);
}

void QtSqlBackend::dropCache()
{
    // A session may have ended without the driver knowing yet (the server
    // stopped after the last statement); its end releases the statements anyway.
    releaseStatements([this] {
        // Every cached query is finished first. The release count is the cache size taken before
        // clear().
        for (const auto &q : std::as_const(m_cache))
            q->finish();
        if (preparesOnServer())
            countExchanges(m_cache.size());
        m_cache.clear();
    });
}

// A cached statement that a schema change has spoilt is prepared afresh once
// before the failure counts.
std::shared_ptr<QSqlQuery> QtSqlBackend::run(const QString &statement, const QVariantList &params)
{
    requireOpen();
    // Cached statements are released before the schema change runs, so none that it spoils stays
    // in use.
    if (isSchemaChange(statement) && schemaChangeSpoilsStatements())
        dropCache();
    // For engines that send schema changes as plain text, parameters cannot be bound, so any given
    // parameters are refused instead of ignored.
    if (!preparesSchemaChanges() && isSchemaChange(statement)) {
        checkOneStatement(statement);
        auto q = std::make_shared<QSqlQuery>(db());
        if (!params.isEmpty())
            throw Error(QStringLiteral("Parameter count mismatch"), statement);
        countStatement();
        if (!q->exec(dialect->serverText(statement)))
            throw Error(clean(errorText(q->lastError())), statement);
        return q;
    }
    // Schema changes never take the unprepared first-time path.
    if (!isSchemaChange(statement)) {
        if (auto q = runFirstTime(statement, params))
            return q;
    }
    QString failure;
    // The loop runs at most twice: attempt 0 may use a cached statement, and attempt 1 always
    // prepares afresh.
    for (int attempt = 0;; ++attempt) {
        // `failure` holds the first attempt's message, so a session found ended before the retry
        // is reported with the real cause.
        if (attempt > 0 && sessionEnded())
            loseSession(failure, statement);
        std::shared_ptr<QSqlQuery> q;
        try {
            q = prepared(statement, attempt > 0);
        } catch (const Error &) {
            // A failure to prepare on the first attempt drops any cached copy and tries once more,
            // unless the transaction is already spoilt.
            if (attempt > 0 || transactionSpoilt())
                throw;
            forgetCached(statement);
            continue;
        }
        // Values are bound by position 0..n-1, in the order given.
        for (int i = 0; i < params.size(); ++i)
            q->bindValue(i, params.at(i));
        countStatement();
        if (q->exec())
            return q;
        const QString message = clean(errorText(q->lastError()));
        q->finish();
        // The failed statement leaves the cache, which also counts its release as an exchange.
        forgetCached(statement);
        // Its release fails too when the session or its transaction is gone.
        releaseStatements([&q] { q.reset(); });
        if (sessionEnded())
            loseSession(message, statement);
        // Inside a transaction the failure has spoilt, a second try would
        // only fail with "current transaction is aborted" instead.
        if (attempt > 0 || transactionSpoilt())
            throw Error(message, statement);
        failure = message;
    }
}

std::shared_ptr<QSqlQuery> QtSqlBackend::runWithin(const Deadline &deadline, const QString &statement,
                                                   const QVariantList &params)
{
    try {
        return run(statement, params);
    } catch (const Error &e) {
        // The error is rethrown with the deadline's message where the deadline cut the statement
        // off; the context is kept.
        throw Error(deadline.message(e.description()), e.context());
    }
}

void QtSqlBackend::execute(const QString &statement, const QVariantList &params)
{
    const Deadline deadline(*this);
    // The Deadline lives until execute returns, so finish() also runs inside the bound.
    runWithin(deadline, statement, params)->finish();
}

Recordset QtSqlBackend::open(const QString &statement, const QVariantList &params)
{
    const Deadline deadline(*this);
    const auto query = runWithin(deadline, statement, params);
    QSqlQuery &q = *query;
    Recordset rows = readRows(q);
    const QSqlError error = q.lastError();
    q.finish();
    // next() also returns false when an error stops the rows, so lastError tells a cut-off result
    // from a complete one.
    if (error.isValid())
        throw Error(deadline.message(clean(errorText(error))), statement);
    return rows;
}

QList<Recordset> QtSqlBackend::openTogether(const QList<Connection::Query> &queries)
{
    // With fewer than two queries, or an engine that cannot run several statements in one text,
    // the queries run one at a time.
    if (!runsSeveralInOneText() || queries.size() < 2)
        return ConnectionBackend::openTogether(queries);
    requireOpen();
    QString text;
    for (const Connection::Query &query : queries) {
        checkOneStatement(query.text);
        const std::optional<QString> written = withValuesWritten(dialect->serverText(query.text), query.params);
        // If any query cannot have its values written in, all of them fall back to running one
        // after another, and nothing has been sent yet.
        if (!written)
            return ConnectionBackend::openTogether(queries);
        // On a line of its own: a comment ending a statement cannot swallow it.
        text += *written;
        text += QStringLiteral("\n;\n");
    }

    const Deadline deadline(*this);
    // Every query counts as a statement, but the whole batch is one exchange.
    stats.statements += queries.size();
    countExchanges(1);
    // Forward-only: a scrollable result would have the driver ask the server
    // for the name of every table a column comes from.
    QSqlQuery q(db());
    q.setForwardOnly(true);
    qsizetype at = 0;
    // `at` names the query whose result was being read, so a failure is reported against that
    // query's text.
    const auto fail = [&](const QSqlError &error) {
        const QString message = deadline.message(clean(errorText(error)));
        q.finish();
        if (endsSession(error) || sessionEnded())
            loseSession(message, queries.at(at).text);
        throw Error(message, queries.at(at).text);
    };
    // A failure of exec itself is reported against the first query, since `at` is still 0.
    if (!q.exec(text))
        fail(q.lastError());
    QList<Recordset> results;
    results.reserve(queries.size());
    for (;;) {
        results.append(readRows(q));
        // A row the server could not make ends the rows early, with the error.
        if (q.lastError().isValid())
            fail(q.lastError());
        if (++at == queries.size())
            break;
        // nextResult moves to the next statement's result; running out before every query has a
        // result is an error.
        if (!q.nextResult())
            fail(q.lastError().isValid() ? q.lastError()
                                         : QSqlError(QStringLiteral("the server sent fewer results than statements")));
    }
    q.finish();
    return results;
}

QVariant QtSqlBackend::scalar(const QString &statement, const QVariantList &params)
{
    const Deadline deadline(*this);
    const auto query = runWithin(deadline, statement, params);
    QSqlQuery &q = *query;
    QVariant value;
    // Only the first column of the first row is read; an empty result gives an invalid QVariant.
    if (q.next())
        value = q.value(0);
    q.finish();
    return value;
}

} // namespace korvada
