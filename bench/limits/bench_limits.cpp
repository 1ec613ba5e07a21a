// Inputs that used to cost quadratic time: a settings file of many keys and
// a cell text of many zero-width spaces. Prints the time per read and per fit.
//   bench_limits [KEYS...]     (default 8000 20000)
#include "common/SettingsStore.h"
#include "grid/TextFit.h"
#include "output/PicturePrintObject.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace korvada;

namespace {

// Writes one "[Pzpreview]" section of `keys` lines (Key0=0, Key1=1, …) and times ten reads of
// "Dyds", a key none of those lines holds. Returns the mean milliseconds per read, or -1 when the
// file cannot be written.
double settingsReadMs(int keys)
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    QByteArray text = "[Pzpreview]\n";
    for (int i = 0; i < keys; ++i)
        text += "Key" + QByteArray::number(i) + '=' + QByteArray::number(i) + '\n';
    // The path comes from the store, so the file written here is the one its reads parse.
    QFile file(store.filePath(QStringLiteral("Brannoc")));
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write(text);
    file.close();
    constexpr int Reads = 10;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Reads; ++i)
        (void)store.value(QStringLiteral("Brannoc"), QStringLiteral("Pzpreview"), QStringLiteral("Dyds"));
    return timer.nsecsElapsed() / 1e6 / Reads;
}

double fitMs(int characters)
{
    PicturePrintObject po(14545, 7350);
    po.setFontname(QStringLiteral("宋体"));
    po.setFontsize(9);
    // Every character is a zero-width space, so none of them adds width.
    const QString text(characters, QChar(0x200B));
    QElapsedTimer timer;
    timer.start();
    // The fit measures each candidate string with the picture object's TextWidth against the limit
    // 3000.
    const TextFit fit = TextFit::fit(text, 3000, [&po](const QString &s) { return po.TextWidth(s); });
    const double ms = timer.nsecsElapsed() / 1e6;
    // -1 marks a fit that stopped before the end of the text; it prints as -1.0 ms.
    return fit.consumed == characters ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is chosen only when the caller has set none, so the run needs no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int n = QByteArray(argv[i]).toInt(&ok);
        // An argument that is not a positive integer ends the run with the usage line and exit
        // code 2.
        if (!ok || n < 1) {
            std::fprintf(stderr, "usage: bench_limits [KEYS...]\n");
            return 2;
        }
        sizes.append(n);
    }
    if (sizes.isEmpty())
        sizes = {8000, 20000};
    // Each size serves both as the key count and as the character count.
    for (const int n : sizes) {
        std::printf("settings file of %d keys: %.1f ms per read\n", n, settingsReadMs(n));
        std::printf("cell text of %d zero-width spaces: %.1f ms to fit\n", n, fitMs(n));
    }
    return 0;
}
