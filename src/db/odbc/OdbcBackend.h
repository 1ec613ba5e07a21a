#pragma once

#include "db/QtSqlBackend.h"

namespace korvada {

class OdbcWatchdog;

// SQL Server through QODBC (FreeTDS): a login and every statement, its reads
// included, bounded by a watchdog on the connection's socket, since the
// driver's own timeouts hold for each wait only.
class OdbcBackend final : public QtSqlBackend
{
public:
    static std::unique_ptr<ConnectionBackend> connect(const QString &connectionString, const QString &workstation,
                                                   int loginTimeoutSeconds);
    ~OdbcBackend() override;

    // Batches separated by lines holding only GO.
    void executeScript(const QString &script) override;
    // Prepared statements carry the timeout they were prepared with.
    void setStatementTimeout(int seconds) override;

private:
    OdbcBackend();

    void armStatement() override;
    void disarmStatement() override;
    QString deadlineMessage(const QString &driverMessage) const override;
    // The driver ends a statement that outlasts the timeout, reads included.
    void onPrepared(QSqlQuery &q) const override;
    // FreeTDS sends a statement's text with its first execution.
    bool preparesOnServer() const override { return false; }

    std::unique_ptr<OdbcWatchdog> m_watchdog;
    int m_socket = -1;
};

} // namespace korvada
