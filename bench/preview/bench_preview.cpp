// PageDown through the vouchers of a demo month in the real preview window
// (offscreen): the time from the key press to the new page painted, at 100%
// on an ordinary screen and at 150% on a screen of pixel ratio 2.
//   bench_preview [DEMO.sqlite] [--vouchers N]
// Without a database a demo month of 2000 vouchers is generated first.
#include <korvada/Connection.h>
#include "common/SettingsStore.h"
#include "controller/PreviewSession.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "demo/DemoGenerator.h"
#include "facade/CPreviewAccess.h"
#include "output/FontAlias.h"
#include "preview/PreviewPicture.h"
#include "preview/PreviewWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace korvada;

namespace {

// The command line of one pass. An empty db means main generates a demo month. `vouchers` caps the
// vouchers counted, not the pages. `zoom` is a percentage.
struct Options
{
    QString db;
    int vouchers = 500;
    int zoom = 100;
    bool single = false; // one pass in this process (the screen's ratio comes from QT_SCALE_FACTOR)
};

// "--vouchers N" keeps N, but never less than 1, so a non-number becomes 1. "--zoom N" is taken as
// given. Any other argument is the database path, and the last one wins.
Options parse(const QStringList &args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--vouchers") && i + 1 < args.size())
            o.vouchers = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--zoom") && i + 1 < args.size())
            o.zoom = args.at(++i).toInt();
        else if (a == QLatin1String("--single"))
            o.single = true;
        else
            o.db = a;
    }
    return o;
}

// CPU time of this thread: what the page costs, apart from other processes on a shared machine.
double threadCpuMs()
{
    timespec ts{};
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's CPU time.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Nearest rank on a sorted copy: index round(p·(n−1)), kept within the vector. For 20 samples and
// p 0.95, 0.95·19+0.5 = 18.55 gives index 18. p 1.0 gives the maximum, and no samples gives 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

int runPass(const Options &o)
{
    // The settings live in a temporary directory that is removed when the pass returns.
    QTemporaryDir settings;
    SettingsStore::install(std::make_shared<SettingsStore>(settings.path()));
    installFontAliases();
    QApplication::setFont(QFont(songFontFamilies().value(0), 10));
    // Static, because only its address is handed to CPreviewAccess.
    static PreviewWindowOpener opener;
    CPreviewAccess::setWindowOpener(&opener);

    std::vector<double> ms;
    std::vector<double> keyMs; // the key's handling alone: the draw
    std::vector<double> cpuMs; // CPU time from the key press to the page painted
    int vouchers = 0;
    {
        CPreview preview;
        preview.setGetDb(Connection::openSqlite(o.db, Connection::SqliteMode::MustExist, QStringLiteral("BENCH")));
        preview.setDateStart(QStringLiteral("2026-11-01"));
        preview.setDateEnd(QStringLiteral("2026-11-30"));
        // A zoom of 150 becomes a rate of 1.5.
        preview.setRate(float(o.zoom / 100.0));
        preview.Opendata();
        preview.ShowMe();
        auto *window = dynamic_cast<PreviewWindow *>(CPreviewAccess::session()->window());
        if (!window) {
            std::fprintf(stderr, "bench_preview: no preview window\n");
            return 1;
        }
        window->activateWindow();
        // The window must be exposed and active, or the key clicks below would not reach it.
        if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitForWindowActive(window)) {
            std::fprintf(stderr, "bench_preview: the window did not become active\n");
            return 1;
        }
        QCoreApplication::processEvents();
        PzState &s = CPreviewAccess::controller()->state();
        PreviewPicture *picture = window->picture();
        // A voucher is counted when CurrentRecord changes. A voucher of several pages adds one
        // sample per page but counts once.
        int last = s.CurrentRecord;
        // The loop stops at the voucher cap, or when no page is left and the last record is
        // reached.
        while (vouchers < o.vouchers && (s.MorePages || s.CurrentRecord < s.TotalRecord)) {
            // The paint count before the key lets the wait below notice the new page. A key that
            // paints nothing yields a sample of about 2000 ms.
            const quint64 paints = picture->paintCount();
            const double cpu = threadCpuMs();
            QElapsedTimer t;
            t.start();
            QTest::keyClick(window, Qt::Key_PageDown);
            // keyClick delivers the key synchronously, so the time at its return covers the key's
            // handling alone.
            keyMs.push_back(double(t.nsecsElapsed()) / 1e6);
            while (picture->paintCount() == paints && t.elapsed() < 2000)
                QCoreApplication::processEvents();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            cpuMs.push_back(threadCpuMs() - cpu);
            if (s.CurrentRecord != last) {
                last = s.CurrentRecord;
                ++vouchers;
            }
        }
        std::printf("zoom %d%%, device pixel ratio %.0f, picture %dx%d pixels: %d vouchers, %zu pages\n", o.zoom,
                    window->devicePixelRatioF(), picture->image().width(), picture->image().height(), vouchers,
                    ms.size());
        preview.Closeme();
    }
    // Deletes the objects that closing scheduled with deleteLater before the figures are printed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf("  key press to page painted: median %.2f ms, p95 %.2f ms, max %.2f ms (goal: median <= 4, p95 <= 16)\n",
                percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0));
    std::printf("  CPU time of the same: median %.2f ms, p95 %.2f ms\n", percentile(cpuMs, 0.5), percentile(cpuMs, 0.95));
    std::printf("  of which the key's handling (the draw): median %.2f ms, p95 %.2f ms\n", percentile(keyMs, 0.5),
                percentile(keyMs, 0.95));
    // Flushes this pass's figures before the child pass writes to the same stdout.
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o = parse(QCoreApplication::arguments().mid(1));

    QTemporaryDir work;
    // Without a path, a demo month is generated in `work`. That directory lasts until main
    // returns, so the child pass reads the same file.
    if (o.db.isEmpty()) {
        o.db = work.filePath(QStringLiteral("demo.sqlite"));
        DemoGenerator::Options demo;
        DemoGenerator::createFile(o.db, demo, true);
    }
    // --single is how the child pass runs: one pass, at the ratio its environment set.
    if (o.single)
        return runPass(o);

    // The first pass runs at this process's own ratio. A failure ends main with that pass's code.
    if (const int rc = runPass(o))
        return rc;
    // The high-density pass needs the ratio before the application starts: a second process.
    QProcess pass;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets QT_SCALE_FACTOR 2, the same database and voucher cap, and zoom 150.
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    pass.setProcessEnvironment(env);
    // Forwarded channels put the child's output straight into this process's stdout and stderr.
    pass.setProcessChannelMode(QProcess::ForwardedChannels);
    pass.start(QCoreApplication::applicationFilePath(),
               {o.db, QStringLiteral("--single"), QStringLiteral("--zoom"), QStringLiteral("150"),
                QStringLiteral("--vouchers"), QString::number(o.vouchers)});
    pass.waitForFinished(-1);
    // The child's exit code becomes this process's result.
    return pass.exitCode();
}
