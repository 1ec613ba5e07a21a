// Continuous printing of the demo month to PDF from PostgreSQL (over its unix
// socket) next to SQLite in the same run: pages/s, database time per voucher
// and statements per page (no pass/fail).
//   bench_postgres "host=SOCKDIR dbname=DB user=postgres" [COUNT]   (default 2000)
// The PostgreSQL database is filled with the demo month (its vouchers replaced).
#include <korvada/Connection.h>
#include "../common/DemoMonth.h"
#include "common/SettingsStore.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "demo/DemoGenerator.h"
#include "output/PrinterPrintObject.h"
#include "render/NormalRenderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace korvada;

namespace {

struct Figures
{
    int pages = 0;
    double seconds = 0;
    double dbUsPerVoucher = 0;
    double statementsPerPage = 0;
};

Figures print(std::shared_ptr<Connection> db, int count, const QString &dir, const QString &name)
{
    SettingsStore store(dir + QStringLiteral("/settings-") + name);
    NormalRenderer renderer;
    auto c = bench::monthController(db, store, renderer);
    auto printer = bench::monthPdf(*c, dir + u'/' + name + QStringLiteral(".pdf"));
    PrintLoop loop(renderer, *printer);
    QElapsedTimer wall;
    wall.start();
    loop.printAll(*c);
    Figures f;
    f.seconds = wall.nsecsElapsed() / 1e9;
    f.pages = loop.pages();
    // One list query and one marking transaction (begin, a statement per voucher, commit) besides the pages.
    f.statementsPerPage = double(renderer.statementCount() + 1 + count + 2) / f.pages;
    f.dbUsPerVoucher = renderer.databaseNanoseconds() / 1e3 / count;
    c->state().PrtObject = nullptr;
    return f;
}

void show(const char *name, const Figures &f)
{
    std::printf("%-10s %6d pages: %7.0f pages/s (%.2f s), database %6.0f us/voucher, %.2f statements/page\n", name,
                f.pages, f.pages / f.seconds, f.seconds, f.dbUsPerVoucher, f.statementsPerPage);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // drawing needs fonts, not a screen
    QGuiApplication app(argc, argv);
    const QString pg = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("KORVADA_PG");
    if (pg.isEmpty()) {
        std::fprintf(stderr, "usage: bench_postgres \"host=SOCKDIR dbname=DB user=USER\" [COUNT]\n");
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 2000;
    QTemporaryDir dir;
    qputenv("KORVADA_SETTINGS_DIR", dir.path().toLocal8Bit());
    DemoGenerator::Options options;
    options.voucherCount = count;
    try {
        const QString file = dir.filePath(QStringLiteral("bench.sqlite"));
        DemoGenerator::createFile(file, options, true);
        std::shared_ptr<Connection> server = Connection::openPostgres(pg, QStringLiteral("BENCH"));
        DemoGenerator::fillServer(*server, options, true);
        server->executeScript(QStringLiteral("analyze"));
        const Figures lite = print(Connection::openSqlite(file, Connection::SqliteMode::MustExist, QStringLiteral("BENCH")),
                                   count, dir.path(), QStringLiteral("sqlite"));
        const Figures post = print(server, count, dir.path(), QStringLiteral("postgres"));
        std::printf("continuous printing of %d vouchers to PDF\n", count);
        show("SQLite", lite);
        show("PostgreSQL", post);
        std::printf("PostgreSQL/SQLite pages/s: %.2f (goal >= 0.70)\n",
                    (post.pages / post.seconds) / (lite.pages / lite.seconds));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_postgres: %s\n", e.what());
        return 1;
    }
    return 0;
}
