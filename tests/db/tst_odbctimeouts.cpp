// A SQL Server that answers a byte at a time: the driver's timeouts hold for
// each wait only, so the login must still end at its deadline.
#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "db/odbc/OdbcWatchdog.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace korvada;

namespace {

// Accepts one client and sends it the start of a long TDS packet, a byte
// every 300 ms, until stopped or the client goes.
class TricklingServer
{
public:
    TricklingServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 1);
        m_thread = std::thread([this] {
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0)
                return;
            const unsigned char header[] = {4, 1, 0x10, 0x00, 0, 0, 1, 0};
            for (int i = 0; !m_stop && i < 4096; ++i) {
                const unsigned char b = i < int(sizeof header) ? header[i] : 0;
                if (::send(c, &b, 1, MSG_NOSIGNAL) != 1)
                    break;
                for (int t = 0; t < 6 && !m_stop; ++t)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ::close(c);
        });
    }
    ~TricklingServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }

private:
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

class TestOdbcTimeouts : public QObject
{
    Q_OBJECT

private slots:
    void serverPort_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<int>("port");
        QTest::newRow("PORT") << "DRIVER={FreeTDS};SERVER=db;PORT=14330;UID=sa" << 14330;
        QTest::newRow("lower case") << "driver={FreeTDS};server=db;port=2000" << 2000;
        QTest::newRow("server,port") << "DRIVER={FreeTDS};SERVER=db,1500;UID=sa" << 1500;
        QTest::newRow("default") << "DRIVER={FreeTDS};SERVER=db;UID=sa" << 1433;
        QTest::newRow("REPORT is no port") << "DRIVER={FreeTDS};SERVER=db;REPORT=7" << 1433;
    }

    void serverPort()
    {
        QFETCH(QString, connection);
        QFETCH(int, port);
        QCOMPARE(OdbcWatchdog::serverPort(connection), port);
    }

    // The watchdog's thread starts in its constructor: a deadline armed at once
    // must still fire, and one never armed must not keep the destructor waiting.
    void deadlineArmedRightAfterConstructionFires()
    {
        // Many rounds: a thread that runs before the members exist shows only now and then.
        for (int i = 0; i < 1000; ++i) {
            { OdbcWatchdog idle; }
            int pair[2];
            QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
            {
                OdbcWatchdog watchdog;
                watchdog.armStatement(std::chrono::milliseconds(0), pair[0]);
                // The shut-down socket reads as ended; the bound only turns a
                // watchdog that never fires into a failure instead of a hang.
                pollfd p{pair[0], POLLIN, 0};
                QCOMPARE(::poll(&p, 1, 30000), 1);
                char c;
                QCOMPARE(::recv(pair[0], &c, 1, 0), ssize_t(0));
                QVERIFY(watchdog.fired());
            }
            ::close(pair[0]);
            ::close(pair[1]);
        }
    }

    void tricklingLoginEndsAtItsDeadline()
    {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            QSKIP("the Qt ODBC driver is not installed");
        TricklingServer server;
        const QString connection =
            QStringLiteral("DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=%1;DATABASE=x;UID=sa;PWD=pw;TDS_Version=7.4")
                .arg(server.port());
        QElapsedTimer timer;
        timer.start();
        QString message;
        try {
            Connection::openOdbc(connection, QStringLiteral("WS01"), 2);
            QFAIL("a server that never completes the login was connected to");
        } catch (const Error &e) {
            message = e.description();
        }
        QVERIFY2(message.contains(QStringLiteral("did not complete the login within 2 s")), qPrintable(message));
        // Far below what the trickle would take (4096 bytes at 300 ms each).
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestOdbcTimeouts)
#include "tst_odbctimeouts.moc"
