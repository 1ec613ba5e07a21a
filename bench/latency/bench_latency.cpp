// Printing from a PostgreSQL server on another machine, imitated: a loopback
// TCP proxy in this process delays every chunk it forwards, in front of the
// server's unix socket. The demo month is printed to PDF at each delay, the
// delays interleaved over several rounds; figures: time, ratio to the
// undelayed run and round trips per voucher as the proxy sees them (a
// client request after a server answer) and as the connection counts them,
// with its statements; no pass/fail. The list query, the connection's
// settings and the marks are in the figures too.
//   bench_latency "host=SOCKDIR dbname=DB user=USER" [COUNT [ROUNDS [DELAY_MS ...]]]
//   (defaults: 300 vouchers, 2 rounds, 0 0.5 2.5 ms each way)
// The database is filled with the demo month (its vouchers replaced).
#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "../common/DemoMonth.h"
#include "common/SettingsStore.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "db/postgres/PostgresConnInfo.h"
#include "demo/DemoGenerator.h"
#include "output/PrinterPrintObject.h"
#include "render/NormalRenderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <thread>
#include <vector>

using namespace korvada;
using Clock = std::chrono::steady_clock;

namespace {

// Forwards 127.0.0.1:port() to a unix socket, each chunk held back by the
// delay of the moment; counts the turns from server to client and back.
class DelayProxy
{
public:
    // Binding with the zeroed port lets the system pick a free loopback port, read back with
    // getsockname. The forwarding thread starts only after the socket listens.
    explicit DelayProxy(QByteArray socketPath) : m_target(std::move(socketPath))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0)
            throw Error(QStringLiteral("the proxy cannot listen on loopback"));
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { loop(); });
    }
    // The loop sees the stop flag within one poll timeout of at most 50 ms. The join must come
    // before closing the listening socket the loop still polls.
    ~DelayProxy()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;

    int port() const { return m_port; }
    // The delay applies to chunks received after the call. Chunks already queued keep their due
    // time.
    void setDelay(std::chrono::microseconds d) { m_delayUs = d.count(); }
    // A running total across all runs. Callers take the difference between two readings.
    qint64 roundTrips() const { return m_roundTrips; }

private:
    struct Chunk
    {
        // The due time is when the chunk was read plus the delay in force at that moment.
        Clock::time_point due;
        QByteArray bytes;
    };
    // One client connection paired with its own connection to the server's socket. Each direction
    // has its own queue.
    struct Pipe
    {
        int client = -1;
        int server = -1;
        std::deque<Chunk> toServer, toClient;
        bool serverSpoke = true; // the login's first request counts too
        // Set when either side reads end-of-file or an error. The pipe is removed only once both
        // queues are empty.
        bool closed = false;
    };

    void loop()
    {
        std::vector<Pipe> pipes;
        while (!m_stop) {
            // Slot 0 is the listening socket. Pipe i uses slot 1+2i for its client and 2+2i for
            // its server.
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const Pipe &p : pipes) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            // Waits at most 50 ms, cut to the earliest due chunk. A chunk due in 0.4 ms truncates
            // to 0, so poll returns at once.
            int timeout = 50;
            const Clock::time_point now = Clock::now();
            for (const Pipe &p : pipes) {
                for (const auto *q : {&p.toServer, &p.toClient}) {
                    if (!q->empty()) {
                        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(q->front().due - now);
                        timeout = std::min<int>(timeout, std::max<int>(0, int(wait.count())));
                    }
                }
            }
            // Sub-millisecond waits: poll without sleeping until the chunk is due.
            ::poll(fds.data(), fds.size(), timeout);
            // Saved before accept, since accept may append a pipe that has no entries in this
            // poll's slots.
            const size_t polled = pipes.size();
            if (fds[0].revents & POLLIN)
                accept(pipes);
            for (size_t i = 0; i < polled; ++i) {
                Pipe &p = pipes[i];
                // Hang-ups and errors also go to receive, where a read of 0 or less marks the pipe
                // closed.
                if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))
                    receive(p, p.client, p.toServer, true);
                if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))
                    receive(p, p.server, p.toClient, false);
            }
            // Delivering after receiving lets a chunk read with zero delay go out in the same
            // pass.
            for (Pipe &p : pipes) {
                deliver(p.toServer, p.server);
                deliver(p.toClient, p.client);
            }
            for (auto it = pipes.begin(); it != pipes.end();) {
                // A closed pipe stays until its queues drain, so delayed bytes still reach the
                // other side.
                if (it->closed && it->toServer.empty() && it->toClient.empty()) {
                    ::close(it->client);
                    ::close(it->server);
                    it = pipes.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // On stop, the remaining pipes are closed without sending what is still queued.
        for (Pipe &p : pipes) {
            ::close(p.client);
            ::close(p.server);
        }
    }

    void accept(std::vector<Pipe> &pipes)
    {
        Pipe p;
        p.client = ::accept(m_listen, nullptr, nullptr);
        if (p.client < 0)
            return;
        const int one = 1;
        ::setsockopt(p.client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        p.server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The address was zeroed, and at most sun_path minus one bytes are copied, so the path
        // stays terminated.
        std::strncpy(a.sun_path, m_target.constData(), sizeof a.sun_path - 1);
        // If the server cannot be reached, the client connection is dropped and no pipe is kept.
        if (::connect(p.server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(p.client);
            ::close(p.server);
            return;
        }
        pipes.push_back(std::move(p));
    }

    void receive(Pipe &p, int fd, std::deque<Chunk> &queue, bool fromClient)
    {
        char buffer[65536];
        // One read of up to 64 KiB becomes one chunk, with one due time.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            p.closed = true;
            return;
        }
        // A trip counts when the client sends after the server last spoke. Request, answer,
        // request, request counts 2 with the login's first, because consecutive client chunks
        // count once.
        if (fromClient && p.serverSpoke) {
            ++m_roundTrips;
            p.serverSpoke = false;
        } else if (!fromClient) {
            p.serverSpoke = true;
        }
        queue.push_back({Clock::now() + std::chrono::microseconds(m_delayUs.load()), QByteArray(buffer, int(n))});
    }

    static void deliver(std::deque<Chunk> &queue, int fd)
    {
        const Clock::time_point now = Clock::now();
        // Sends due chunks in order. Each is written until done or until a write fails, then
        // removed.
        while (!queue.empty() && queue.front().due <= now) {
            const QByteArray &b = queue.front().bytes;
            qsizetype done = 0;
            while (done < b.size()) {
                const ssize_t n = ::write(fd, b.constData() + done, size_t(b.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            queue.pop_front();
        }
    }

    QByteArray m_target;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_delayUs{0};
    std::atomic<qint64> m_roundTrips{0};
    std::thread m_thread;
};

struct Figures
{
    int pages = 0;
    double seconds = 0;
    qint64 roundTrips = 0;
    Connection::Statistics counted;
};

// Each run gets its own settings directory and connection. The proxy's count is read after the
// connection opens, so the login's trips stay out of the figures.
Figures print(const QString &connection, DelayProxy &proxy, const QString &dir, const QString &name)
{
    SettingsStore store(dir + QStringLiteral("/settings-") + name);
    std::shared_ptr<Connection> db = Connection::openPostgres(connection, QStringLiteral("BENCH"));
    NormalRenderer renderer;
    auto c = bench::monthController(db, store, renderer);
    auto printer = bench::monthPdf(*c, dir + u'/' + name + QStringLiteral(".pdf"));
    PrintLoop loop(renderer, *printer);
    const qint64 trips = proxy.roundTrips();
    // Reset just before printAll, so the connection's counts cover the printing alone.
    db->resetStatistics();
    QElapsedTimer wall;
    wall.start();
    loop.printAll(*c);
    Figures f;
    f.seconds = wall.nsecsElapsed() / 1e9;
    f.pages = loop.pages();
    f.roundTrips = proxy.roundTrips() - trips;
    f.counted = db->statistics();
    c->state().PrtObject = nullptr;
    return f;
}

// The window paging from one voucher to the next (each page a redraw with
// its queries): round trips a voucher.
double pagingTrips(const QString &connection, const QString &dir, int count)
{
    // Draws each of the first vouchers, at most 100, once at rate 1 after opening the list. With
    // 300 vouchers, 100 are drawn and the result is trips per drawn voucher.
    SettingsStore store(dir + QStringLiteral("/settings-paging"));
    std::shared_ptr<Connection> db = Connection::openPostgres(connection, QStringLiteral("BENCH"));
    NormalRenderer renderer;
    auto c = bench::monthController(db, store, renderer);
    PzState &s = c->state();
    s.setRate(1);
    c->OpenList(false);
    const int vouchers = std::min(count, 100);
    db->resetStatistics();
    for (int i = 1; i <= vouchers; ++i)
        c->Draw(0, i);
    // Counted by the connection, not the proxy, so the delay still set from the last run does not
    // change this figure.
    return double(db->statistics().roundTrips) / vouchers;
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen only when no X11 or Wayland display is set.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString pg = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("KORVADA_PG");
    if (pg.isEmpty()) {
        std::fprintf(stderr, "usage: bench_latency \"host=SOCKDIR dbname=DB user=USER\" [COUNT [ROUNDS [DELAY_MS ...]]]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number.
    const int count = argc > 2 ? std::atoi(argv[2]) : 300;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
    std::vector<double> delays;
    for (int i = 4; i < argc; ++i)
        delays.push_back(std::atof(argv[i]));
    if (delays.empty())
        delays = {0, 0.5, 2.5};
    QTemporaryDir dir;
    // Settings go into the temporary directory, not the user's own.
    qputenv("KORVADA_SETTINGS_DIR", dir.path().toLocal8Bit());
    try {
        const PostgresConnInfo info = PostgresConnInfo::parse(pg);
        // A unix socket directory is required because the proxy connects to the server's socket
        // file.
        if (!info.host.startsWith(u'/'))
            throw Error(QStringLiteral("the server must be given by its unix socket directory (host=/…)"));
        const QByteArray socketPath =
            (info.host + QStringLiteral("/.s.PGSQL.%1").arg(info.port > 0 ? info.port : 5432)).toLocal8Bit();
        DemoGenerator::Options options;
        options.voucherCount = count;
        {
            // Filled over a direct connection, so setup is neither delayed nor counted. The
            // analyze runs before any timed print.
            const std::unique_ptr<Connection> server = Connection::openPostgres(pg, QStringLiteral("BENCH"));
            DemoGenerator::fillServer(*server, options, true);
            server->executeScript(QStringLiteral("analyze"));
        }
        DelayProxy proxy(socketPath);
        // The same database, user and password, but through the proxy's loopback port.
        const QString viaProxy = QStringLiteral("host=127.0.0.1 port=%1 dbname='%2' user='%3'")
                                     .arg(proxy.port())
                                     .arg(info.dbname, info.user)
            + (info.password.isEmpty() ? QString() : QStringLiteral(" password='%1'").arg(info.password));
        std::map<double, std::vector<Figures>> runs;
        // Rounds are outer and delays inner, so the delays alternate within each round.
        for (int r = 0; r < rounds; ++r) {
            for (const double d : delays) {
                proxy.setDelay(std::chrono::microseconds(qint64(d * 1000)));
                // Names such as run0-0.5 keep each run's PDF and settings apart.
                runs[d].push_back(print(viaProxy, proxy, dir.path(), QStringLiteral("run%1-%2").arg(r).arg(d)));
            }
        }
        // Sorts by seconds and returns that whole run, so its trips and statements come from the
        // same run. Two rounds pick index 1, the slower one.
        const auto median = [](std::vector<Figures> v) {
            std::sort(v.begin(), v.end(), [](const Figures &a, const Figures &b) { return a.seconds < b.seconds; });
            return v[v.size() / 2];
        };
        const double paging = pagingTrips(viaProxy, dir.path(), count);
        // Ratios are relative to the first listed delay, which is 0 by default.
        const double base = median(runs[delays.front()]).seconds;
        std::printf("%d vouchers printed to PDF from PostgreSQL through a delaying proxy, %d rounds (median)\n", count,
                    rounds);
        std::printf("%-16s %6s %8s %6s %14s %16s %18s\n", "delay each way", "pages", "time s", "ratio", "trips/voucher",
                    "counted trips/v", "statements/voucher");
        for (const double d : delays) {
            const Figures f = median(runs[d]);
            // Per-voucher figures divide by the voucher count, not by pages.
            std::printf("%10.1f ms     %6d %8.2f %6.2f %14.2f %16.2f %18.2f\n", d, f.pages, f.seconds, f.seconds / base,
                        double(f.roundTrips) / count, double(f.counted.roundTrips) / count,
                        double(f.counted.statements) / count);
        }
        std::printf("the window, drawing each of the first vouchers once: %.2f round trips a voucher\n", paging);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_latency: %s\n", e.what());
        return 1;
    }
    return 0;
}
