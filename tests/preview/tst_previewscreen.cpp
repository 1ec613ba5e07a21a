#include "TestDatabase.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using korvada::test::TestDatabase;

// The real window on a real X server (Xvfb): `korvada preview` opens it on a
// small demo month and captures the screen.
class TestPreviewScreen : public QObject
{
    Q_OBJECT

private slots:
    void screenshotUnderXvfb()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty())
            QSKIP("xvfb-run is not installed (scripts/install-deps.sh --tests installs it)");
        const QString tool = qEnvironmentVariable("KORVADA_BINARY_DIR") + QStringLiteral("/src/app/korvada");
        QVERIFY2(QFileInfo(tool).isExecutable(), qPrintable(tool));

        QTemporaryDir dir;
        TestDatabase db(TestDatabase::Content::Demo, QStringLiteral("TESTWS"), 20);
        const QString png = dir.filePath(QStringLiteral("window.png"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("KORVADA_SETTINGS_DIR"), dir.filePath(QStringLiteral("settings")));
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"), tool,
                         QStringLiteral("preview"), QStringLiteral("--db"), db.path(), QStringLiteral("--from"),
                         QStringLiteral("2026-11-01"), QStringLiteral("--to"), QStringLiteral("2026-11-30"),
                         QStringLiteral("--screenshot"), png});
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());

        const QImage image(png);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(1280, 800));
        // Not blank: the toolbar's gradient, the form's rules and texts give many colours.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));
        // The steel-blue top of the toolbar strip under the menu bar.
        bool blue = false;
        for (int y = 0; y < 60 && !blue; ++y) {
            const QColor c(image.pixel(640, y));
            blue = c.blue() > c.red() + 40;
        }
        QVERIFY(blue);
    }
};

QTEST_MAIN(TestPreviewScreen)
#include "tst_previewscreen.moc"
