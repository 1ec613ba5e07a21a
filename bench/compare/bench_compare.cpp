// The project's printing of the demo month into a PDF against a plain drawer
// (QPainter drawText/drawLine into a QPdfWriter) of the same texts and rules,
// interleaved in one process, round after round:
//   - plain Qt drawText, one thread;
//   - the project's drawing alone (the recorded calls replayed through the
//     printer object: shaping and PDF, no SQL, layout or fit), one thread;
//   - the project's whole run (SQL, layout, fit, drawing), one thread;
//   - the whole run with the pages drawn on a second thread (both cores).
// Also the table's text cut over every text the month draws, cluster
// estimates against measuring each prefix.
//   bench_compare [VOUCHERS] [ROUNDS]      default: 2000 3
#include <korvada/Connection.h>
#include "../common/DemoMonth.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "demo/DemoGenerator.h"
#include "grid/TextFit.h"
#include "output/PrinterPrintObject.h"
#include "output/RecordingPrintObject.h"
#include "render/NormalRenderer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace korvada;

namespace {

struct Page
{
    QList<RecordingPrintObject::TextOp> texts;
    QList<RecordingPrintObject::LineOp> lines;
};

// Builds the demo-month controller with the print scale 1.12 and points its state at `target`.
// This lets recordPages (a recording) and printProject (a real printer) run the same month at the
// same scale.
std::unique_ptr<PrtPzcls> controllerFor(const std::shared_ptr<Connection> &db, SettingsStore &store,
                                        NormalRenderer &renderer, PrintObject *target)
{
    auto c = bench::monthController(db, store, renderer);
    PzState &s = c->state();
    s.setRate(1.12);
    s.PrtObject = target;
    return c;
}

// The project's run; returns its pages.
int printProject(const std::shared_ptr<Connection> &db, NormalRenderer &renderer, SettingsStore &store,
                 const QString &pdf, bool drawingThread)
{
    auto printer = PrinterPrintObject::toPdf(pdf);
    // With `drawingThread` true, the printer draws pages on a second thread while the controller
    // goes on with SQL and layout. This is the two-core runner.
    printer->setDrawingThread(drawingThread);
    printer->setOrientation(PrinterPrintObject::Landscape);
    auto c = controllerFor(db, store, renderer, printer.get());
    PrintLoop loop(renderer, *printer);
    loop.printAll(*c);
    // Cleared before returning, so the controller's state no longer points at the printer while
    // the locals are destroyed.
    c->state().PrtObject = nullptr;
    // Counts the pages the loop finished. The runner divides its time by this number.
    return loop.pages();
}

// The same run drawn into a recording, split into pages where the loop
// reports one done.
QList<Page> recordPages(const std::shared_ptr<Connection> &db, NormalRenderer &renderer, SettingsStore &store,
                        const QString &pdf, QSizeF &pageTwips)
{
    auto printer = PrinterPrintObject::toPdf(pdf);
    printer->setOrientation(PrinterPrintObject::Landscape);
    // The page size in twips, read from a real landscape printer. printReference sizes its own PDF
    // pages from it, so both PDFs have the same page.
    pageTwips = QSizeF(printer->Width(), printer->Height());
    // The controller draws into this recording, while the loop still gets the real printer for its
    // paging.
    RecordingPrintObject rec;
    auto c = controllerFor(db, store, renderer, &rec);
    PrintLoop loop(renderer, *printer);
    QList<Page> pages;
    qsizetype texts = 0, lines = 0;
    // Appends everything recorded since the previous cut as one page. The running counts serve as
    // offsets: if 120 texts stood after the first tick and 250 after the second, the second page
    // gets texts 120 to 249.
    const auto cut = [&] {
        const auto t = rec.texts();
        const auto l = rec.lines();
        pages.append(Page{t.mid(texts), l.mid(lines)});
        texts = t.size();
        lines = l.size();
    };
    // The loop calls this once a page is done, so each call closes one page.
    loop.setProgress([&](int, int, int) {
        cut();
        return true;
    });
    loop.printAll(*c);
    c->state().PrtObject = nullptr;
    // The last tick repeats the final page boundary.
    while (!pages.isEmpty() && pages.last().texts.isEmpty() && pages.last().lines.isEmpty())
        pages.removeLast();
    // Every runner and compareFits reads these pages. They are recorded once, outside all timing.
    return pages;
}

// Plain Qt: every recorded text and rule drawn with drawText/drawLine.
void printReference(const QList<Page> &pages, const QSizeF &pageTwips, const QString &pdf)
{
    QPdfWriter writer(pdf);
    // At 1440 dots per inch one device unit is one twip, so recorded coordinates and sizes can be
    // used unchanged.
    writer.setResolution(1440);
    // Twips to millimetres: divide by 1440 for inches, then multiply by 25.4. For example, 15840
    // twips is 11 inches, which is 279.4 mm.
    writer.setPageSize(QPageSize(QSizeF(pageTwips.width() / 1440 * 25.4, pageTwips.height() / 1440 * 25.4),
                                 QPageSize::Millimeter));
    // Zero margins put the painter's origin at the page corner, where the printer object's
    // coordinates start.
    writer.setPageMargins(QMarginsF());
    QPainter p(&writer);
    QString font;
    // The cached font starts with size -1, which forces setFont on the first text.
    double size = -1;
    bool bold = false;
    double ascent = 0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        for (const auto &l : pages[i].lines) {
            QPen pen(PrintObject::colorFromBgr(l.color));
            // Converts the recorded width from line dots to twips. A width of 0 or less is drawn
            // one dot wide.
            pen.setWidthF(std::max(1, l.width) * 1440.0 / PrinterPrintObject::LineDotsPerInch);
            p.setPen(pen);
            p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
        }
        for (const auto &t : pages[i].texts) {
            if (t.text.isEmpty())
                continue;
            // The font and its metrics are rebuilt only when font, size or boldness changes from
            // the previous text.
            if (t.font != font || t.size != size || t.bold != bold) {
                font = t.font;
                size = t.size;
                bold = t.bold;
                const QFont f = PrintObject::fontFor(font, size, bold);
                p.setFont(f);
                ascent = QFontMetricsF(f).ascent();
            }
            p.setPen(PrintObject::colorFromBgr(t.color));
            // The recorded y is the top of the text, but drawText places the baseline there, so
            // the ascent is added.
            p.drawText(QPointF(t.x, t.y + ascent), t.text);
        }
    }
}

// The recorded pages drawn again through the project's printer object: its
// drawing path alone, without SQL, layout or the cell fit.
int replayProject(const QList<Page> &pages, const QString &pdf)
{
    auto printer = PrinterPrintObject::toPdf(pdf);
    printer->setDrawingThread(false);
    printer->setOrientation(PrinterPrintObject::Landscape);
    // Mirrors printReference: lines first, then texts, and a new page before every page but the
    // first.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            printer->NewPage();
        for (const auto &l : pages[i].lines) {
            // Sets each property the recording captured before every op. This leaves any caching
            // of repeated values to the printer object.
            printer->setDrawWidth(l.width);
            printer->Line(l.x1, l.y1, l.x2, l.y2, l.color);
        }
        for (const auto &t : pages[i].texts) {
            printer->setFontname(t.font);
            printer->setFontsize(t.size);
            printer->setFontBold(t.bold);
            printer->setForeColor(t.color);
            printer->setCurrentX(t.x);
            printer->setCurrentY(t.y);
            printer->Print(t.text);
        }
    }
    // EndDoc finishes the PDF and falls inside the runner's timing.
    printer->EndDoc();
    return int(pages.size());
}

// Every distinct text drawn, in its font, cut at widths from nothing to past
// its end: the cut from cluster estimates against measuring every prefix.
void compareFits(const QList<Page> &pages)
{
    // Used only to measure widths in each text's font. Nothing is drawn.
    RecordingPrintObject po;
    QSet<QString> seen;
    qint64 texts = 0, cuts = 0, differences = 0;
    double oldNs = 0, newNs = 0;
    for (const Page &page : pages) {
        for (const auto &t : page.texts) {
            // The QChar(1) separators keep font, size, bold and text from running together.
            // Without them, two different combinations could yield the same key.
            const QString key = t.font + QChar(1) + QString::number(t.size) + QChar(1) + QString::number(t.bold) +
                                QChar(1) + t.text;
            // Empty texts are skipped, and each distinct font-and-text pair is cut only once.
            if (t.text.isEmpty() || seen.contains(key))
                continue;
            seen.insert(key);
            ++texts;
            po.setFontname(t.font);
            po.setFontsize(t.size);
            po.setFontBold(t.bold);
            // The callable overload of fit measures prefixes through `width`. The overload taking
            // `po` uses cluster estimates. Both share po's width cache.
            const auto width = [&po](const QString &s) { return po.TextWidth(s); };
            const double whole = po.TextWidth(t.text);
            // The step is a seventh of one CJK glyph's width, at least 1. A glyph 210 wide gives a
            // step of 30.
            const double step = std::max(1.0, po.TextWidth(QStringLiteral("中")) / 7);
            // Widths run from one step below zero to two steps past the whole text, so both the
            // nothing-fits and everything-fits ends are checked.
            for (double f = -step; f <= whole + 2 * step; f += step) {
                QElapsedTimer timer;
                timer.start();
                const TextFit want = TextFit::fit(t.text, f, width);
                oldNs += double(timer.nsecsElapsed());
                timer.restart();
                const TextFit got = TextFit::fit(t.text, f, po);
                newNs += double(timer.nsecsElapsed());
                ++cuts;
                // Every difference in fitted, consumed or more is counted, but only the first ten
                // are printed.
                if (got.fitted != want.fitted || got.consumed != want.consumed || got.more != want.more) {
                    if (++differences <= 10)
                        std::printf("  differs: \"%s\" at %.1f: %d/%d\n", qPrintable(t.text), f, int(got.consumed),
                                    int(want.consumed));
                }
            }
        }
    }
    // Both sums are divided by the same number of cuts and printed in microseconds. `want` is the
    // each-prefix path, `got` the cluster estimates.
    std::printf("fit: %lld distinct texts, %lld cuts, %lld differences; each prefix measured %.2f us/cut, "
                "cluster estimates %.2f us/cut (both with the width cache warm)\n",
                texts, cuts, differences, oldNs / 1e3 / double(cuts), newNs / 1e3 / double(cuts));
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Prompt::install(std::make_shared<HeadlessPrompt>());
    // toInt gives 0 for text that is not a number, which the check below rejects.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    if (count < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_compare [VOUCHERS] [ROUNDS]   (default: 2000 3)\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString dbPath = dir.path() + QStringLiteral("/month.sqlite");
    DemoGenerator::Options options;
    options.voucherCount = count;
    DemoGenerator::createFile(dbPath, options, true);
    SettingsStore store(dir.path() + QStringLiteral("/settings"));
    const std::shared_ptr<Connection> db =
        Connection::openSqlite(dbPath, Connection::SqliteMode::MustExist, QStringLiteral("BENCH"));
    NormalRenderer renderer;

    QSizeF pageTwips;
    const QList<Page> pages = recordPages(db, renderer, store, dir.path() + QStringLiteral("/recorded.pdf"), pageTwips);
    compareFits(pages);

    // Seconds add up over all rounds. Pages and bytes are overwritten each round, so they hold the
    // last round's values.
    struct Runner
    {
        const char *name;
        std::function<int(const QString &)> run;
        double seconds = 0;
        int pages = 0;
        qint64 bytes = 0;
    };
    // Plain Qt comes first, and its time per page is the baseline for the last column.
    std::vector<Runner> runners{
        {"plain Qt drawText, 1 thread", [&](const QString &pdf) { printReference(pages, pageTwips, pdf); return int(pages.size()); }},
        {"project drawing, 1 thread", [&](const QString &pdf) { return replayProject(pages, pdf); }},
        {"project whole run, 1 thread", [&](const QString &pdf) { return printProject(db, renderer, store, pdf, false); }},
        {"project whole run, 2 threads", [&](const QString &pdf) { return printProject(db, renderer, store, pdf, true); }},
    };
    // Runners alternate within each round, so drift in machine load spreads over all of them
    // alike.
    for (int r = 0; r < rounds; ++r) {
        for (Runner &runner : runners) {
            // Every run writes the same file, and its size is read right after that run.
            const QString pdf = dir.path() + QStringLiteral("/out.pdf");
            QElapsedTimer t;
            t.start();
            runner.pages = runner.run(pdf);
            runner.seconds += t.nsecsElapsed() / 1e9;
            runner.bytes = QFileInfo(pdf).size();
        }
    }
    // Milliseconds per page equal total seconds × 1000 / rounds / pages. For example, 3 rounds
    // totalling 6 s over 500 pages give 4 ms/page. A ratio above 1 means faster than plain Qt.
    const double plainMs = runners.front().seconds * 1e3 / rounds / runners.front().pages;
    std::printf("%d vouchers, %d rounds interleaved (whole runs include SQL, layout and the fit):\n", count, rounds);
    for (const Runner &runner : runners) {
        const double ms = runner.seconds * 1e3 / rounds / runner.pages;
        std::printf("  %-30s %5d pages  %.3f ms/page  %5.0f pages/s  %5.0f bytes/page  %.2fx plain Qt\n", runner.name,
                    runner.pages, ms, 1e3 / ms, double(runner.bytes) / runner.pages, plainMs / ms);
    }
    return 0;
}
