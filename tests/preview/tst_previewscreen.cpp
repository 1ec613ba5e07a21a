/*
 * Runs the built korvada binary as a separate process under xvfb-run on a 1280×800 virtual screen
 * and checks what it leaves behind: the description file of the English window, a screenshot, and
 * the output of the command taken from the packaging desktop entry. Each test builds a demo or
 * schema-only database with TestDatabase. It starts the tool through underXvfb with a fresh
 * temporary directory as runtime and settings location, then inspects the exit code, standard
 * output and the written files. initTestCase skips the whole class when xvfb-run is absent and
 * fails it when the binary is not executable.
 */
#include "TestDatabase.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using korvada::test::TestDatabase;

namespace {

// Result of one tool run; underXvfb returns a default Run when the tool does not finish in time.
struct Run
{
    // Stays -1 for a run that never finished, so the callers' check for 0 fails with an empty
    // error text.
    int exitCode = -1;
    QString out;
    QString err;
};

// `korvada ARGS` on a fresh X server (Xvfb) of 1280×800, with its settings in `dir`.
Run underXvfb(const QTemporaryDir &dir, const QStringList &args)
{
    // initTestCase has already skipped the tests when this lookup comes back empty.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    // KORVADA_BINARY_DIR must name the build tree; initTestCase checks the same path is
    // executable.
    const QString tool = qEnvironmentVariable("KORVADA_BINARY_DIR") + QStringLiteral("/src/app/korvada");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited display variables are dropped so the tool cannot reach the developer's own X
    // or Wayland session or a forced platform plugin; xvfb-run sets DISPLAY for its own server.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Runtime and settings directories inside the temporary directory keep each run from reading
    // or changing the user's stored options and from sharing state with the other tests.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("KORVADA_SETTINGS_DIR"), dir.filePath(QStringLiteral("settings")));
    QProcess run;
    run.setProcessEnvironment(env);
    // -a picks a free server number so parallel runs do not collide, -s passes the screen geometry
    // to Xvfb, and the tool with its arguments follows.
    run.start(xvfb, QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"), tool}
                        + args);
    // A run longer than 60 s yields a default Run, whose exit code -1 fails the caller's check.
    if (!run.waitForFinished(60000))
        return {};
    // Both streams are read only after the process has exited and are decoded as UTF-8.
    return {run.exitCode(), QString::fromUtf8(run.readAllStandardOutput()), QString::fromUtf8(run.readAllStandardError())};
}

} // namespace

// The real window on a real X server (Xvfb): `korvada preview` opens it on a
// small demo month and captures the screen.
class TestPreviewScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
            QSKIP("xvfb-run is not installed (scripts/install-deps.sh --tests installs it)");
        const QString tool = qEnvironmentVariable("KORVADA_BINARY_DIR") + QStringLiteral("/src/app/korvada");
        // The path goes into the failure message so a wrong KORVADA_BINARY_DIR shows at once.
        QVERIFY2(QFileInfo(tool).isExecutable(), qPrintable(tool));
    }

    // The English window speaks English throughout, as a screen reader reads
    // it (names, descriptions, the closed menus); only the voucher on the page
    // keeps its data.
    void noChineseInEnglish_data()
    {
        // Each row adds the switches that open a panel before the window is described.
        QTest::addColumn<QStringList>("open");
        QTest::newRow("window") << QStringList{};
        QTest::newRow("query panel") << QStringList{QStringLiteral("--query-panel")};
        QTest::newRow("overlay editor") << QStringList{QStringLiteral("--overlay-editor"), QStringLiteral("general")};
    }
    void noChineseInEnglish()
    {
        QFETCH(QStringList, open);
        QTemporaryDir dir;
        // Demo content for workstation TESTWS with 20 vouchers in 2026-11, the month the
        // --from/--to range below selects.
        TestDatabase db(TestDatabase::Content::Demo, QStringLiteral("TESTWS"), 20);
        const QString file = dir.filePath(QStringLiteral("window.txt"));
        const Run run = underXvfb(dir, QStringList{QStringLiteral("preview"), QStringLiteral("--db"), db.path(),
                                                   QStringLiteral("--from"), QStringLiteral("2026-11-01"),
                                                   QStringLiteral("--to"), QStringLiteral("2026-11-30"),
                                                   QStringLiteral("--language"), QStringLiteral("English"),
                                                   QStringLiteral("--describe"), file}
                                           + open);
        // On failure the tool's standard error is printed.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QFile described(file);
        QVERIFY(described.open(QIODevice::ReadOnly));
        // Empty lines are dropped so the count below counts only described items.
        const QStringList lines = QString::fromUtf8(described.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // More than 40 lines shows the description covered the window; otherwise the whole text is
        // printed.
        QVERIFY2(lines.size() > 40, qPrintable(lines.join(u'\n')));
        // \p{Han} matches any CJK ideograph; the pattern is static so it compiles once for all
        // data rows.
        static const QRegularExpression han(QStringLiteral("\\p{Han}"));
        // Lines describing the voucher on the page contain ": Voucher | " and carry the database's
        // own Chinese text, so they are exempt.
        static const QRegularExpression page(QStringLiteral(": Voucher \\| "));
        QStringList chinese;
        for (const QString &line : lines) {
            if (line.contains(han) && !line.contains(page))
                chinese << line.trimmed();
        }
        // Every offending line is printed, trimmed, one per line.
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(u'\n')));
    }

    void screenshotUnderXvfb()
    {
        QTemporaryDir dir;
        TestDatabase db(TestDatabase::Content::Demo, QStringLiteral("TESTWS"), 20);
        const QString png = dir.filePath(QStringLiteral("window.png"));
        const Run run = underXvfb(dir, {QStringLiteral("preview"), QStringLiteral("--db"), db.path(), QStringLiteral("--from"),
                                        QStringLiteral("2026-11-01"), QStringLiteral("--to"), QStringLiteral("2026-11-30"),
                                        QStringLiteral("--screenshot"), png});
        // On failure the tool's standard error is printed.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        const QImage image(png);
        QVERIFY(!image.isNull());
        // The capture must match the Xvfb screen given in underXvfb.
        QCOMPARE(image.size(), QSize(1280, 800));
        // Not blank: the toolbar's gradient, the form's rules and texts give many colours.
        QSet<QRgb> colours;
        // Every third pixel in both directions, 427 × 267 = 114,009 samples, is enough to tell a
        // blank capture from a drawn one.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        // The number of distinct colours is printed on failure.
        QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));
        // The steel-blue top of the toolbar strip under the menu bar.
        bool blue = false;
        // Scans the middle column (x 640) down the first 60 rows and stops at the first pixel
        // whose blue exceeds its red by more than 40: (70,130,180) passes, grey (200,200,200) does
        // not.
        for (int y = 0; y < 60 && !blue; ++y) {
            const QColor c(image.pixel(640, y));
            blue = c.blue() > c.red() + 40;
        }
        QVERIFY(blue);
    }

    // The desktop entry's command names a database and no dates: the window
    // opens on the month of the latest voucher, or empty with the query panel.
    void desktopEntryOpensAWindow_data()
    {
        // The second column is the start expected of the tool's standard output for each database.
        QTest::addColumn<bool>("vouchers"); // 20 vouchers of 2026-11, or none
        QTest::addColumn<QString>("shown");
        QTest::newRow("vouchers of an earlier month") << true << "20 vouchers; window captured";
        QTest::newRow("no voucher at all") << false << "0 vouchers; window captured";
    }
    void desktopEntryOpensAWindow()
    {
        QFETCH(bool, vouchers);
        QFETCH(QString, shown);
        // QSettings' INI format reads the desktop entry's keys under the group "Desktop Entry".
        const QSettings entry(qEnvironmentVariable("KORVADA_SOURCE_DIR") + QStringLiteral("/packaging/korvada.desktop"),
                              QSettings::IniFormat);
        // Exec is split on spaces: program name first, then its arguments with the %f field code.
        QStringList command = entry.value(QStringLiteral("Desktop Entry/Exec")).toString().split(u' ');
        QCOMPARE(command.value(0), QStringLiteral("korvada"));
        // The entry must declare no MimeType and must name an icon.
        QVERIFY(entry.value(QStringLiteral("Desktop Entry/MimeType")).isNull());
        QVERIFY(!entry.value(QStringLiteral("Desktop Entry/Icon")).toString().isEmpty());

        QTemporaryDir dir;
        // Schema content gives a database with tables but no voucher for the second row.
        TestDatabase db(vouchers ? TestDatabase::Content::Demo : TestDatabase::Content::Schema, QStringLiteral("TESTWS"), 20);
        // The program name is dropped because underXvfb supplies the binary path itself.
        command.removeFirst();
        // %f, the desktop field code for one file, is replaced by the test database's path as the
        // desktop would pass a chosen file.
        command.replaceInStrings(QStringLiteral("%f"), db.path());
        // --screenshot is appended so the run captures the window and ends without user input.
        const Run run = underXvfb(dir, command + QStringList{QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("w.png"))});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The output begins with the voucher count, e.g. "0 vouchers; window captured" for the
        // schema database.
        QVERIFY2(run.out.startsWith(shown), qPrintable(run.out));
    }
};

QTEST_MAIN(TestPreviewScreen)
#include "tst_previewscreen.moc"
