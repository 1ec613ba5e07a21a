#pragma once

#include "db/ConnectionBackend.h"

#include <QDeadlineTimer>
#include <QHash>

struct sqlite3;
struct sqlite3_stmt;

namespace korvada {

// SQLite: opened through QSQLITE (transactions go through it), statements
// run on the library directly, with the T-SQL helper functions registered.
class SqliteBackend final : public ConnectionBackend
{
public:
    static std::unique_ptr<ConnectionBackend> connect(const QString &path, Connection::SqliteMode mode,
                                                   const QString &workstation);
    ~SqliteBackend() override;

    void execute(const QString &statement, const QVariantList &params) override;
    void executeScript(const QString &script) override;
    Recordset open(const QString &statement, const QVariantList &params) override;
    QVariant scalar(const QString &statement, const QVariantList &params) override;
    // From the prepared statement.
    std::optional<bool> readsOnly(const QString &statement) override;
    // Refuses a statement that would write.
    Recordset openReadOnly(const QString &statement, const QVariantList &params) override;
    // A statement that runs longer is interrupted.
    void setStatementTimeout(int seconds) override;
    void setBusyTimeout(int milliseconds) override;
    void dropCache() override;

private:
    SqliteBackend();
    bool hasServer() const override { return false; }

    class Timing;
    static int interruptWhenLate(void *self);
    QString timeoutText() const;
    QString rawError() const;
    sqlite3_stmt *rawPrepare(const QString &statement, bool keep);
    template<typename Consume>
    void rawRun(const QString &statement, const QVariantList &params, Consume consume);

    sqlite3 *m_raw = nullptr;
    QHash<QString, sqlite3_stmt *> m_rawCache;
    // While a statement runs: when it must have finished.
    bool m_timing = false;
    QDeadlineTimer m_deadline;
};

} // namespace korvada
