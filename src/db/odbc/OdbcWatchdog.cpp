/*
 * Runs one background thread that waits for an armed deadline and, when it passes, shuts a socket
 * down so that a blocked driver read returns. The arm and disarm calls set the shared state under
 * the mutex and wake the thread through the condition variable. A statement names its socket. A
 * login names the server port and the sockets open before it, and the thread finds the new ones in
 * the Linux /proc tables. fired() tells afterwards whether the deadline, not the server, ended the
 * wait.
 */
#include "db/odbc/OdbcWatchdog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <sys/socket.h>
#include <unistd.h>

namespace korvada {

OdbcWatchdog::OdbcWatchdog()
{
    // Started here in the body, after every member is initialised, since run() reads them at once.
    m_thread = std::thread([this] { run(); });
}

OdbcWatchdog::~OdbcWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so run() cannot miss it between its check of m_stop and its wait.
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

int OdbcWatchdog::serverPort(const QString &connectionString)
{
    // PORT= is tried before SERVER=host,port, so "SERVER=db,1500;PORT=1600" gives 1600.
    static const QRegularExpression port(QStringLiteral("(?:^|;)\\s*PORT\\s*=\\s*(\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression server(QStringLiteral("(?:^|;)\\s*SERVER\\s*=\\s*[^;,]*,\\s*(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression *re : {&port, &server}) {
        const auto m = re->match(connectionString);
        if (m.hasMatch())
            return m.captured(1).toInt();
    }
    return 1433;
}

QList<int> OdbcWatchdog::socketsTo(int port)
{
    QList<int> out;
#ifdef __linux__
    // The kernel's TCP tables give the socket inodes by remote port; the
    // process's descriptors name their inodes.
    QSet<QByteArray> inodes;
    for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Skips the table's header line.
        f.readLine();
        while (!f.atEnd()) {
            const QList<QByteArray> cols = f.readLine().simplified().split(' ');
            if (cols.size() < 10)
                continue;
            // Column 2 is the remote address as hex ip:port, e.g. ending :0599 for port 1433;
            // column 9 is the socket's inode, wrapped as the link text a descriptor shows,
            // socket:[inode].
            const QByteArray &remote = cols.at(2);
            bool ok = false;
            if (remote.mid(remote.lastIndexOf(':') + 1).toInt(&ok, 16) == port && ok)
                inodes.insert(QByteArrayLiteral("socket:[") + cols.at(9) + ']');
        }
    }
    if (inodes.isEmpty())
        return out;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(name));
        // One byte is left for the zeroed end; a descriptor that is no socket, or was closed
        // meanwhile, yields a target that matches no inode.
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && inodes.contains(QByteArray(target, int(n))))
            out.append(name.toInt());
    }
#else
    (void)port;
#endif
    return out;
}

void OdbcWatchdog::armLogin(std::chrono::milliseconds timeout, int port, QList<int> before)
{
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
        m_fired = false;
        m_deadline = std::chrono::steady_clock::now() + timeout;
        m_port = port;
        m_before = std::move(before);
        // An m_socket of -1 sends run() down the login path: cut the sockets to m_port that are
        // not in m_before.
        m_socket = -1;
    }
    m_changed.notify_all();
}

void OdbcWatchdog::armStatement(std::chrono::milliseconds timeout, int socket)
{
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
        m_fired = false;
        m_deadline = std::chrono::steady_clock::now() + timeout;
        m_port = 0;
        m_before.clear();
        // m_port 0 and an empty m_before leave only this socket for run() to cut.
        m_socket = socket;
    }
    m_changed.notify_all();
}

void OdbcWatchdog::disarm()
{
    {
        std::lock_guard lock(m_mutex);
        // Only m_armed is cleared; m_fired keeps its value until the next arm, so fired() can
        // still be read after disarm.
        m_armed = false;
    }
    m_changed.notify_all();
}

void OdbcWatchdog::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (!m_armed) {
            // Unarmed, the thread sleeps until an arm, a disarm or the stop wakes it.
            m_changed.wait(lock);
            continue;
        }
        // A notify before the deadline means the state changed (re-armed, disarmed or stopping),
        // so the loop starts over with the new values.
        if (m_changed.wait_until(lock, m_deadline) != std::cv_status::timeout || !m_armed || m_stop)
            continue;
        // A wake-up reported as a timeout still counts only once steady_clock has reached the
        // deadline.
        if (std::chrono::steady_clock::now() < m_deadline)
            continue;
        m_fired = true;
        if (m_socket >= 0) {
            // Disarming here ensures one shutdown per armed statement.
            m_armed = false;
            ::shutdown(m_socket, SHUT_RDWR);
            continue;
        }
        bool cut = false;
        // Only sockets opened since armLogin belong to this login; those in m_before are other
        // connections to the same port.
        for (const int fd : socketsTo(m_port)) {
            if (!m_before.contains(fd)) {
                ::shutdown(fd, SHUT_RDWR);
                cut = true;
            }
        }
        // The kernel's table can miss a socket while it changes: look again
        // shortly rather than leave the login waiting for ever.
        if (cut)
            m_armed = false;
        else
            m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    }
}

} // namespace korvada
