// Continuous printing of a generated month to PDF, end to end with the SQL,
// and the preview redraw: prints the figures (no pass/fail).
//   bench_render [COUNT ...]      default: 2000 10000; e.g. 2000 10000 100000
// Each count runs in a process of its own, so no count inherits another's heap.
// Peak memory is the kernel's high-water mark of resident memory (VmHWM),
// reset to the current RSS (clear_refs 5) when the print starts, after the
// heap left by generating the database has been handed back (malloc_trim):
// the resident size of the whole process during the print run, code and
// fonts included; it is also shown as it stood at the last page, before the
// document was finished.
#include <korvada/Connection.h>
#include "../common/DemoMonth.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "data/LineAssembly.h"
#include "data/PzState.h"
#include "data/VoucherList.h"
#include "db/ConnectionAccess.h"
#include "demo/DemoGenerator.h"
#include "output/PrinterPrintObject.h"
#include "render/NormalQueries.h"
#include "render/NormalRenderer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>

using namespace korvada;

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A line of /proc/self/status in MB (the kernel gives kB).
double statusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

// Peak resident memory since the last reset, in MB.
double peakMb()
{
    return statusMb("VmHWM:");
}

double rssMb()
{
    return statusMb("VmRSS:");
}

// Hands freed heap back to the system first, so that the peak counts only
// what is resident from here on.
void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1)
        std::fprintf(stderr, "bench_render: cannot reset the peak; it counts from the process start\n");
}

// Bytes of heap in use (small blocks and mmapped ones).
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void run(int count, const QString &dir)
{
    const QString dbPath = dir + QStringLiteral("/bench-%1.sqlite").arg(count);
    DemoGenerator::Options options;
    options.voucherCount = count;
    DemoGenerator::createFile(dbPath, options, true);

    SettingsStore store(dir + QStringLiteral("/settings"));
    std::shared_ptr<Connection> db = Connection::openSqlite(dbPath, Connection::SqliteMode::MustExist,
                                                            QStringLiteral("BENCH"));
    NormalRenderer renderer;

    // The list of selected vouchers alone, as the print run holds it.
    {
        const QString query = VoucherList::dateRangeQuery(dialectOf(*db), VoucherList::columnList(),
                                                          QDate(2026, 11, 1), QDate(2026, 11, 30));
        db->Open(query); // prepares the statement and fills SQLite's page cache
        resetPeak();
        const double rss0 = rssMb();
        const size_t before = heapInUse();
        const Recordset list = db->Open(query);
        const double held = double(heapInUse() - before);
        std::printf("%6d vouchers: list recordset %d rows x %d fields holds %.2f MB (%.0f bytes/row; mallinfo2 "
                    "heap in use after minus before); resident memory rose at most %.1f MB while opening (SQLite's sort "
                    "included)\n",
                    count, list.RecordCount(), list.FieldCount(), held / 1048576, held / std::max(1, list.RecordCount()),
                    peakMb() - rss0);
    }

    // Continuous printing to PDF.
    const QString pdf = dir + QStringLiteral("/bench-%1.pdf").arg(count);
    {
        auto c = bench::monthController(db, store, renderer);
        auto printer = bench::monthPdf(*c, pdf);
        PrintLoop loop(renderer, *printer);
        // The high-water mark up to the last page, before the document is
        // finished: the progress call before the one that follows the end.
        double drawingPeakMb = 0, latestPeakMb = 0;
        loop.setProgress([&](int voucher, int total, int pages) {
            if (voucher >= total - 1 || pages % 1024 == 0) {
                drawingPeakMb = latestPeakMb;
                latestPeakMb = peakMb();
            }
            return true;
        });
        resetPeak();
        const double startMb = rssMb();
        const qint64 statementsBefore = renderer.statementCount();
        db->resetStatistics();
        const qint64 dbBefore = renderer.databaseNanoseconds();
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = cpuSeconds();
        loop.printAll(*c);
        const double cpu = cpuSeconds() - cpu0;
        const double seconds = wall.nsecsElapsed() / 1e9;
        const int pages = loop.pages();
        // One list query and one marking transaction for the document besides the page statements.
        const double statements = double(renderer.statementCount() - statementsBefore + 1 + count + 2) / pages;
        const double dbUs = (renderer.databaseNanoseconds() - dbBefore) / 1e3 / count;
        std::printf("%6d vouchers, %6d pages: %7.0f pages/s wall (%.2f s), %7.0f pages/s cpu (%.2f s); "
                    "%.2f statements/page (incl. marks); page queries %.0f us/voucher; peak %.1f MB (%.1f MB while the pages "
                    "were drawn, %.1f MB at the start); PDF %.0f bytes/page\n",
                    count, pages, pages / seconds, seconds, pages / cpu, cpu, statements, dbUs, peakMb(), drawingPeakMb,
                    startMb,
                    double(QFileInfo(pdf).size()) / pages);
        const Connection::Statistics counted = db->statistics();
        std::printf("%6d vouchers: the connection counted %.2f statements a voucher, %.0f us a voucher waiting on the "
                    "database\n",
                    count, double(counted.statements) / count, counted.waitNanoseconds / 1e3 / count);
        c->state().PrtObject = nullptr;
    }

    // The page statements alone, voucher by voucher, in CPU time.
    {
        auto c = bench::monthController(db, store, renderer);
        c->OpenList(false);
        Recordset list = c->list().records().Clone();
        LineAssembly &lines = *c->lines();
        const NormalQueries q(lines);
        double cpuLines = 0, cpuTotals = 0, cpuRaw = 0;
        int n = 0;
        for (list.MoveFirst(); !list.Eof(); list.MoveNext()) {
            const VoucherKey v = VoucherKey::fromRecord(list);
            const int kind = list.Value(QStringLiteral("收付转记类型")).toInt();
            const NormalLayout l = NormalLayout::make(kind, false, false, QString(), QString());
            const LineStatement a = q.onePageLines(l, v, false);
            const LineStatement b = q.onePageTotals(l, v);
            double t0 = cpuSeconds();
            Recordset r1 = db->Open(a.text, a.params);
            double t1 = cpuSeconds();
            Recordset r2 = db->Open(b.text, b.params);
            double t2 = cpuSeconds();
            Recordset r3 = db->Open(QStringLiteral("select * from [04会计凭证] where 凭证连续编号=?"), {v.serial});
            double t3 = cpuSeconds();
            cpuLines += t1 - t0;
            cpuTotals += t2 - t1;
            cpuRaw += t3 - t2;
            ++n;
        }
        // How SQLite finds a voucher's entries.
        list.MoveFirst();
        const LineStatement plan = q.onePageLines(NormalLayout::make(2, false, false, QString(), QString()),
                                                  VoucherKey::fromRecord(list), false);
        Recordset rows = db->Open(QStringLiteral("EXPLAIN QUERY PLAN ") + plan.text, plan.params);
        for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext())
            std::printf("  plan: %s\n", qPrintable(rows.Text(rows.FieldCount() - 1)));
        std::printf("%6d vouchers: lines query %.0f us, totals query %.0f us per voucher (cpu); plain select of the entries %.0f us\n",
                    count, cpuLines / n * 1e6, cpuTotals / n * 1e6, cpuRaw / n * 1e6);
    }

    // Preview redraws of one page, queries included.
    {
        auto c = bench::monthController(db, store, renderer);
        c->state().setRate(1);
        c->OpenList(false);
        std::vector<double> ms;
        for (int i = 0; i < 300; ++i) {
            QElapsedTimer t;
            t.start();
            c->Draw(0, 1 + i % std::min(count, 50));
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%6d vouchers: preview redraw median %.3f ms, 90%% %.3f ms\n", count, ms[ms.size() / 2],
                    ms[ms.size() * 9 / 10]);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Prompt::install(std::make_shared<HeadlessPrompt>());
    QList<int> counts;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int n = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || n < 1) {
            fprintf(stderr, "usage: bench_render [VOUCHERS...]   (default: 2000 10000; e.g. 2000 10000 100000)\n");
            return 2;
        }
        counts.append(n);
    }
    if (counts.isEmpty())
        counts = {2000, 10000};
    if (counts.size() == 1) {
        QTemporaryDir dir;
        run(counts.first(), dir.path());
        return 0;
    }
    int status = 0;
    for (int n : counts) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::number(n)});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr, "bench_render: the run of %d vouchers failed\n", n);
            status = 1;
        }
    }
    return status;
}
