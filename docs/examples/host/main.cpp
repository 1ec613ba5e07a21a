// A host application: prints one day of vouchers on the default print queue.
//   host DATABASE [DAY]
#include <korvada/CPreview.h>
#include <korvada/Connection.h>
#include <korvada/Error.h>

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // drawing needs Qt's fonts, even without a screen
    if (argc < 2) {
        std::fprintf(stderr, "usage: host DATABASE [YYYY-MM-DD]\n");
        return 2;
    }
    const QString day = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("2026-11-01");
    try {
        auto db = korvada::Connection::openSqlite(QString::fromLocal8Bit(argv[1]),
                                                  korvada::Connection::SqliteMode::MustExist, QStringLiteral("PC01"));
        korvada::CPreview preview; // one controller per process
        preview.setGetDb(std::move(db));
        preview.setDateStart(day);
        preview.setDateEnd(day);
        preview.Opendata(); // selects the vouchers and draws the first one
        preview.PrintLxdy(); // prints them all on the current printer, then marks them printed
        preview.Closeme();
    } catch (const korvada::Error &e) {
        std::fprintf(stderr, "host: %s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("printed the vouchers of %s\n", qPrintable(day));
    return 0;
}
