#pragma once

#include "db/ConnectionBackend.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <functional>

class QSqlError;
class QSqlQuery;

namespace korvada {

// The back ends whose statements run through a Qt SQL driver: prepared
// statements kept per text, a spoilt one prepared afresh once. Where the
// engine can take a statement with its values written in, a text is prepared
// only when it comes again: one sent once costs one exchange, not a prepare,
// an execution and a release. The hooks let an engine bound a statement,
// split nothing it must not, and tell a lost session from a failed statement.
class QtSqlBackend : public ConnectionBackend
{
public:
    ~QtSqlBackend() override;

    void execute(const QString &statement, const QVariantList &params) override;
    Recordset open(const QString &statement, const QVariantList &params) override;
    QVariant scalar(const QString &statement, const QVariantList &params) override;
    // Where the engine runs several statements sent as one text, with their
    // values written in, they go in one exchange; else one after another.
    QList<Recordset> openTogether(const QList<Connection::Query> &queries) override;
    bool takesQueriesTogether() const override { return runsSeveralInOneText(); }
    void dropCache() override;

protected:
    using ConnectionBackend::ConnectionBackend;

    // Bounds one statement, its reads included, while it lives.
    class Deadline
    {
    public:
        explicit Deadline(QtSqlBackend &b) : m_b(b) { m_b.armStatement(); }
        ~Deadline() { m_b.disarmStatement(); }
        Deadline(const Deadline &) = delete;
        Deadline &operator=(const Deadline &) = delete;
        // The error to report: the deadline's when it cut the statement off.
        QString message(const QString &driverMessage) const { return m_b.deadlineMessage(driverMessage); }

    private:
        QtSqlBackend &m_b;
    };

    virtual void armStatement() {}
    virtual void disarmStatement() {}
    virtual QString deadlineMessage(const QString &driverMessage) const { return driverMessage; }
    // Called on every statement once prepared (a driver-level timeout).
    virtual void onPrepared(QSqlQuery &) const {}
    // Checked where a text is first sent: a cached statement was checked then.
    virtual void checkOneStatement(const QString &) const {}
    // Whether a schema change is prepared like any statement or sent as it is.
    virtual bool preparesSchemaChanges() const { return true; }
    // Whether a failure has spoilt the open transaction, so that a retry could only fail.
    virtual bool transactionSpoilt() const { return false; }
    // Runs `release`, which lets prepared statements go.
    virtual void releaseStatements(const std::function<void()> &release) { release(); }
    // Whether the error says the server has ended the session (which the
    // driver may not have noticed yet).
    virtual bool endsSession(const QSqlError &) const { return false; }
    // Whether preparing and releasing a statement are exchanges of their own.
    virtual bool preparesOnServer() const { return true; }
    // Whether a schema change spoils the prepared statements (else the server
    // plans them afresh itself).
    virtual bool schemaChangeSpoilsStatements() const { return true; }
    // Whether one text may carry several statements, each giving its own result.
    virtual bool runsSeveralInOneText() const { return false; }
    // The server's text with `params` written in as literals, to be run
    // unprepared; nullopt where the engine cannot take it so.
    virtual std::optional<QString> withValuesWritten(const QString &serverText, const QVariantList &params) const
    {
        Q_UNUSED(serverText);
        Q_UNUSED(params);
        return std::nullopt;
    }

    // A statement run as it is, unprepared (transaction control).
    void runPlain(const QString &statement);
    std::shared_ptr<QSqlQuery> run(const QString &statement, const QVariantList &params);
    // run() under a deadline: a failure says when the deadline ended it.
    std::shared_ptr<QSqlQuery> runWithin(const Deadline &deadline, const QString &statement, const QVariantList &params);

private:
    std::shared_ptr<QSqlQuery> prepared(const QString &statement, bool fresh);
    // Runs a text seen for the first time unprepared; null where it is to be prepared.
    std::shared_ptr<QSqlQuery> runFirstTime(const QString &statement, const QVariantList &params);
    void forgetCached(const QString &statement);

    QHash<QString, std::shared_ptr<QSqlQuery>> m_cache;
    // Texts run once unprepared: the next run prepares them.
    QSet<QString> m_seen;
};

} // namespace korvada
