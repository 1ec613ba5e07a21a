#pragma once

#include "db/QtSqlBackend.h"

namespace korvada {

// PostgreSQL through QPSQL: one statement per text, a read-only query in a
// read-only transaction, a lost session told from a failed statement, and
// the server's notices kept off stderr.
class PostgresBackend final : public QtSqlBackend
{
public:
    static std::unique_ptr<ConnectionBackend> connect(const QString &connectionText, const QString &workstation,
                                                   int connectTimeoutSeconds);
    ~PostgresBackend() override;

    // Unprepared, the server takes the whole script in one exchange.
    void executeScript(const QString &script) override;
    // A read-only transaction (a read-only savepoint inside the caller's), rolled back.
    Recordset openReadOnly(const QString &statement, const QVariantList &params) override;
    // The server's statement_timeout.
    void setStatementTimeout(int seconds) override;

private:
    PostgresBackend();

    void checkOneStatement(const QString &statement) const override;
    // A schema change goes as it is: the server prepares only queries and changes of rows.
    bool preparesSchemaChanges() const override { return false; }
    bool transactionSpoilt() const override;
    // The server plans a prepared statement afresh when a table it reads changes.
    bool schemaChangeSpoilsStatements() const override { return false; }
    // The simple query protocol answers each statement of a text in turn.
    bool runsSeveralInOneText() const override { return true; }
    // Written as the driver writes them into an EXECUTE of a prepared statement.
    std::optional<QString> withValuesWritten(const QString &serverText, const QVariantList &params) const override;
    bool sessionEnded() const override;
    // Operator intervention (57P…) or a connection exception (08…).
    bool endsSession(const QSqlError &error) const override;
    void releaseStatements(const std::function<void()> &release) override;
};

} // namespace korvada
