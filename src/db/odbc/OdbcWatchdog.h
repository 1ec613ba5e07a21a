#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvada {

// A deadline for the ODBC driver's network waits. FreeTDS applies its login
// and query timeouts to each wait for data, so a server that answers one byte
// a second never trips them. When an armed deadline passes, the watchdog
// shuts the connection's socket down: the blocked read returns and the
// statement (or the login) fails instead of hanging.
class OdbcWatchdog
{
public:
    OdbcWatchdog();
    ~OdbcWatchdog();
    OdbcWatchdog(const OdbcWatchdog &) = delete;
    OdbcWatchdog &operator=(const OdbcWatchdog &) = delete;

    // The TCP port of the server an ODBC connection string names (PORT=,
    // or SERVER=host,port), 1433 when it names none.
    static int serverPort(const QString &connectionString);
    // The sockets of this process connected to `port` (Linux; empty elsewhere).
    static QList<int> socketsTo(int port);

    // During a login: when the deadline passes, every socket to `port` that
    // is not in `before` is shut down.
    void armLogin(std::chrono::milliseconds timeout, int port, QList<int> before);
    // During a statement: when the deadline passes, `socket` is shut down.
    void armStatement(std::chrono::milliseconds timeout, int socket);
    void disarm();
    // Whether the last armed deadline passed (the failure is the timeout's).
    bool fired() const { return m_fired.load(); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    bool m_armed = false;
    std::chrono::steady_clock::time_point m_deadline;
    int m_port = 0;
    QList<int> m_before;
    int m_socket = -1;
    std::atomic<bool> m_fired{false};
    // Last, and started in the constructor's body: the thread reads every
    // member above from its first instruction.
    std::thread m_thread;
};

} // namespace korvada
