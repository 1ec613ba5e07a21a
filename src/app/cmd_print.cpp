/*
 * Implements the print command: PrintRun checks the shared print options, copies the user's
 * settings to a temporary folder, opens the database and a preview session, and applies the
 * command-line choices to the controller's PzState. runPrint checks its own output options and
 * builds a PDF or printer-queue PrinterPrintObject. It may narrow the run to a logged run's
 * vouchers through prepareReprint, then hands everything to printContinuously, which drives
 * PrintLoop with a terminal progress bar. An InterruptGuard set up at the start shares one atomic
 * flag with the signal handler, and the progress callback, the printer's cancel check and the
 * final report all read that flag.
 */
#include "cmd_print.h"
#include "RunLanguage.h"

#include "OptionValues.h"
#include "QueryOptions.h"
#include "ToolPrompt.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "common/SettingsStore.h"
#include "controller/DocumentInfo.h"
#include "controller/Languagecls.h"
#include "controller/PreviewSession.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "controller/RunFormat.h"
#include "db/ConnectionAccess.h"
#include "printer/PrintLog.h"
#include "data/PzState.h"
#include "output/PrinterPrintObject.h"
#include "output/SheetLayout.h"
#include "output/TemporaryFiles.h"
#include "overlay/OverlayPanels.h"
#include "overlay/OverlayStore.h"
#include "render/NormalRenderer.h"
#include "render/RenderOverlay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace korvada {

namespace {

// Set by onInterrupt, cleared by each InterruptGuard constructor and read through
// InterruptGuard::interrupted; being atomic, the handler and the main flow can share it without a
// lock.
std::atomic<bool> g_interrupted{false};

// Installed for SIGINT, SIGTERM and SIGHUP; exchange returns the previous value, so only a signal
// that finds the flag already set takes the immediate path.
extern "C" void onInterrupt(int signal)
{
    // The first signal asks the run to stop at the next safe point, which
    // removes its files. A second one means now: remove them here and go.
    if (g_interrupted.exchange(true)) {
        TemporaryFiles::removeAllNow();
        // Restoring the default action before raising makes the re-raised signal end the process
        // as that signal normally would, instead of coming back into this handler.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

} // namespace

// Options that take a value, as PrintRun's constructor reads them; the query filter options are
// appended so CommandLine accepts them as well.
QStringList PrintRun::valueOptions()
{
    return QStringList{QStringLiteral("from"),         QStringLiteral("to"),   QStringLiteral("query"),
                       QStringLiteral("account-font"), QStringLiteral("zoom"), QStringLiteral("summarise")}
        + QueryOptions::valueOptions();
}

// Options given without a value; each one only switches a PzState setting on in the constructor,
// and the query filter flags are appended.
QStringList PrintRun::flagOptions()
{
    return QStringList{QStringLiteral("foreign"),          QStringLiteral("general-layout"),
                       QStringLiteral("to-account"),       QStringLiteral("mono"),
                       QStringLiteral("caption-entered"),  QStringLiteral("caption-receipt"),
                       QStringLiteral("caption-cashier"),  QStringLiteral("no-detail-codes"),
                       QStringLiteral("no-writeoff"),      QStringLiteral("short-dimensions"),
                       QStringLiteral("overlay")}
        + QueryOptions::flagOptions();
}

// Rewrites the arguments so --summarise always carries a value: a bare "--summarise" becomes
// "--summarise=on", which the constructor reads as the stored level. Everything from "--" on is
// copied untouched, and "--summarise=3" passes through as it is.
QStringList PrintRun::normalised(const QStringList &args)
{
    QStringList out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--")) {
            out += args.mid(i);
            break;
        }
        if (a != QLatin1String("--summarise")) {
            out.append(a);
            continue;
        }
        // "--summarise 2" as "--summarise=2": a number after it can be nothing
        // else, since no command takes an argument of its own.
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        // Only a leading digit takes the next argument: "--summarise 2 --mono" gives
        // "--summarise=2 --mono", while "--summarise --mono" gives "--summarise=on" and keeps
        // "--mono" as its own argument.
        if (!next.isEmpty() && next.at(0).isDigit()) {
            out.append(QStringLiteral("--summarise=") + next);
            ++i;
        } else {
            out.append(QStringLiteral("--summarise=on"));
        }
    }
    return out;
}

// Every value option is checked before anything is opened; then the session is built on a private
// settings copy, the stored window options are loaded, and the flags override them. The date range
// is checked again after stored dates fill any bound left out.
PrintRun::PrintRun(const CommandLine &cl)
{
    QDate from;
    QDate to;
    if (cl.has(QStringLiteral("from")))
        from = OptionValues::date(QStringLiteral("from"), cl.value(QStringLiteral("from")));
    if (cl.has(QStringLiteral("to")))
        to = OptionValues::date(QStringLiteral("to"), cl.value(QStringLiteral("to")));
    // zoom is kept between 0.1 and 4; printContinuously later uses it again as the base of the
    // printing rate.
    if (cl.has(QStringLiteral("zoom")))
        zoom = OptionValues::number(QStringLiteral("zoom"), cl.value(QStringLiteral("zoom")), 0.1, 4);
    int summaryLevel = 0;
    const QString level = cl.value(QStringLiteral("summarise"));
    // "on", the bare flag, leaves summaryLevel at 0, so below only the summary switch is set and
    // the stored level stays; a number must lie from 1 to PzState::kMaxHzjs.
    if (cl.has(QStringLiteral("summarise")) && !level.isEmpty() && level != QLatin1String("on"))
        summaryLevel = int(OptionValues::wholeNumber(QStringLiteral("summarise"), level, 1, PzState::kMaxHzjs));
    // 0 stands for not given: further down only a positive ratio replaces the stored one.
    double fontRatio = 0;
    if (cl.has(QStringLiteral("account-font")))
        fontRatio = OptionValues::number(QStringLiteral("account-font"), cl.value(QStringLiteral("account-font")),
                                         PzState::kMinFontRatio, PzState::kMaxFontRatio);
    // The filters' values too are checked before anything is opened.
    QueryOptions::requireOrdered(from, to);
    // The result is dropped here; the call runs now only so its checks throw before the settings
    // are copied or the database is opened.
    QueryOptions::fromCommandLine(cl, from, to);

    // The user's settings are the defaults; this run's choices go to a copy.
    settingsCopy = std::make_unique<QTemporaryDir>();
    // An invalid temporary folder ends the run with an Error before any settings file is copied.
    if (!settingsCopy->isValid())
        throw Error(RunLanguage::tool("No temporary folder for the settings of the run"), settingsCopy->errorString());
    settingsCopyEntry.reset(settingsCopy->path(), true);
    const QDir user(SettingsStore::instance().directory());
    // Only plain files at the top of the user's settings folder are copied, and the result of each
    // copy is not checked.
    for (const QFileInfo &f : user.entryInfoList(QDir::Files))
        QFile::copy(f.absoluteFilePath(), settingsCopy->filePath(f.fileName()));
    store = std::make_unique<SettingsStore>(settingsCopy->path());

    // The database is opened only after every option check above has passed.
    connection = cl.openConnection();
    session = std::make_unique<PreviewSession>(store.get());
    controller = &session->controller();
    auto language = std::make_shared<Languagecls>();
    language->load(connection, *store, session->shared().clientName);
    controller->setConnection(connection);
    session->setLanguage(language);
    // The prompts get the session's translator, so from here on they use the language just loaded.
    ToolPrompt::setTranslate(session->shared().translator);
    PzState &s = controller->state();
    // Loaded before the flags below, so each flag overrides the stored value in the private copy
    // only.
    s.loadWindowOptions();

    if (cl.has(QStringLiteral("foreign")))
        s.setDygs(3);
    if (cl.has(QStringLiteral("general-layout")))
        s.DyLx = 1;
    // A level of 0, from a bare --summarise, switches summarising on but keeps the stored level.
    if (cl.has(QStringLiteral("summarise"))) {
        s.Hzpz = true;
        if (summaryLevel > 0)
            s.setHzjs(summaryLevel);
    }
    if (cl.has(QStringLiteral("to-account")))
        s.setHzkm(true);
    if (cl.has(QStringLiteral("mono")))
        s.SFdyds = true;
    if (cl.has(QStringLiteral("caption-entered")))
        s.sfDyjz = true;
    if (cl.has(QStringLiteral("caption-receipt")))
        s.Sfdyfkqs = true;
    if (cl.has(QStringLiteral("caption-cashier")))
        s.Sfdyfkcn = true;
    if (cl.has(QStringLiteral("no-detail-codes")))
        s.Mxdm = true;
    if (cl.has(QStringLiteral("no-writeoff")))
        s.Dyhxlx = true;
    if (cl.has(QStringLiteral("short-dimensions")))
        s.Dyhsjc = true;
    if (fontRatio > 0)
        s.shared().fontRatio = fontRatio;
    s.applyAccentColours();

    // Only dates given on the command line replace the stored range; a bound left out keeps the
    // stored one.
    if (from.isValid())
        s.setDateStart(from);
    if (to.isValid())
        s.setDateEnd(to);
    s.setRate(zoom);
    if (!cl.has(QStringLiteral("query")))
        QueryOptions::requireOrdered(s.DateStart(), s.DateEnd()); // one of the two may be the stored one
    ToolPrompt::setSelection(cl, s.DateStart(), s.DateEnd());
    // When filter options yield a query, its bounds become the state's dates; otherwise the
    // --query value is passed on as it stands.
    if (const auto query = QueryOptions::fromCommandLine(cl, s.DateStart(), s.DateEnd())) {
        controller->setQuery(*query); // the selection of the preview's query panel
        s.setDateStart(query->from);
        s.setDateEnd(query->to);
    } else {
        controller->setRecordString(cl.value(QStringLiteral("query")));
    }
}

PrintRun::~PrintRun() = default;

// Whether stderr is a terminal is decided once here; when it is not, show and finish do nothing,
// so redirected output gets no bar.
TerminalProgress::TerminalProgress(QString what) : m_what(std::move(what)), m_tty(isatty(STDERR_FILENO) == 1) {}

// Redraws one line in place with a carriage return. Example: done 7 of 20 gives percent 35 and
// filled 7*30/20 = 10, so ten '#' and twenty '-'.
void TerminalProgress::show(int done, int total, int pages)
{
    // A total of 0 or less would divide by zero below.
    if (!m_tty || total <= 0)
        return;
    const int percent = done * 100 / total;
    // The line is redrawn only when the whole percent changes, but done == total always redraws,
    // so the final count shows.
    if (percent == m_lastPercent && done != total)
        return;
    m_lastPercent = percent;
    constexpr int Width = 30;
    const int filled = done * Width / total;
    const QString bar = QString(filled, u'#') + QString(Width - filled, u'-');
    const QString line = QStringLiteral("\r%1 [%2] %3% %4/%5 vouchers, %6 pages")
                             .arg(m_what, bar)
                             .arg(percent, 3)
                             .arg(done)
                             .arg(total)
                             .arg(pages);
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Ends the bar's line only if a bar was drawn; resetting m_lastPercent to -1 makes the next show
// draw again.
void TerminalProgress::finish()
{
    if (m_tty && m_lastPercent >= 0)
        std::fputs("\n", stderr);
    m_lastPercent = -1;
}

// Clears a flag left by an earlier guard, then sends the three signals to onInterrupt for as long
// as the guard lives.
InterruptGuard::InterruptGuard()
{
    g_interrupted.store(false);
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    std::signal(SIGHUP, onInterrupt);
}

// Restores default handling, so a signal after this ends the process at once instead of setting
// the flag.
InterruptGuard::~InterruptGuard()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

// Sets overlay mode on both the state and the loop, wires the progress callback so that its false
// return stops the loop once a signal has arrived, prepares the overlay table when needed, and
// prints with the printer attached to the state.
PrintLoop::Outcome printContinuously(PrintRun &run, PrintLoop &loop, PrinterPrintObject &printer, bool overlayMode,
                                     const QString &what)
{
    PzState &s = run.controller->state();
    s.Pztd = overlayMode;
    loop.setOverlay(overlayMode);
    TerminalProgress progress(what);
    loop.setProgress([&](int done, int total, int pages) {
        progress.show(done, total, pages);
        return !InterruptGuard::interrupted();
    });
    if (overlayMode) {
        // The store is a local that lives only for these two calls, done before printAll opens any
        // voucher.
        OverlayStore store(*run.connection, run.session->overlayPanels());
        store.setPrintFormat(s.Dygs());
        store.EnsureOverlayTable();
    }
    // Replaces the rate the constructor set with the run's zoom scaled by 1.12: --zoom=2 prints at
    // 2.24, the default zoom at 1.12.
    s.setRate(run.zoom * 1.12);
    s.PrtObject = &printer;
    // The guard clears PrtObject on every exit, including an exception from printAll, so the state
    // does not keep a pointer to a printer that is destroyed after the run.
    const auto restore = qScopeGuard([&] { s.PrtObject = nullptr; });
    // A signal that arrived before this point gives Cancelled without starting the loop.
    const PrintLoop::Outcome outcome =
        InterruptGuard::interrupted() ? PrintLoop::Outcome::Cancelled : loop.printAll(*run.controller);
    progress.finish();
    return outcome;
}

// Read by the progress callback, the printer's cancel check and runPrint's report after the
// output.
bool InterruptGuard::interrupted()
{
    return g_interrupted.load();
}

} // namespace korvada

using namespace korvada;

namespace {

// Makes the run print again the vouchers of logged run `id` whose pages reach
// `fromPage`, drawn with that run's format options; answers whether the run
// was an overlay run.
bool prepareReprint(PrintRun &run, qint64 id, int fromPage)
{
    Connection &db = *run.connection;
    PrintLog log(db);
    // Checks that the log table exists before the log is read, so a database without a print log
    // gets this error.
    if (db.Open(dialectOf(db).tableExistsQuery(PrintLog::runTable())).Eof())
        throw Error(RunLanguage::tool("no print log in this database: there is no run %1 to reprint").arg(id));
    const std::optional<LoggedRun> logged = log.run(id);
    if (!logged)
        throw Error(RunLanguage::tool("no run %1 in the print log").arg(id));
    const QList<LoggedVoucher> vouchers = log.vouchers(id);
    if (vouchers.isEmpty())
        throw Error(RunLanguage::tool("run %1 printed no voucher (%2)")
                        .arg(id)
                        .arg(RunLanguage::tool(LoggedRun::stateName(logged->state).toUtf8().constData())));
    // --from-page 12 on a run of 10 pages stops here as a usage error.
    if (fromPage > logged->pages)
        throw UsageError(RunLanguage::tool("--from-page %1: run %2 has %3 pages").arg(fromPage).arg(id).arg(logged->pages));
    PzState &s = run.controller->state();
    // The logged run's format options replace those the constructor took from the settings and
    // flags.
    RunFormat::apply(logged->format, s);
    QDate first;
    QDate last;
    // Narrows the dates to the vouchers still to print: a voucher with firstPage 3 and 2 pages is
    // skipped when fromPage is 5 or more, since 3 + 2 <= 5.
    for (const LoggedVoucher &v : vouchers) {
        if (v.firstPage + v.pages <= fromPage)
            continue;
        first = first.isValid() ? std::min(first, v.day) : v.day;
        last = last.isValid() ? std::max(last, v.day) : v.day;
    }
    // If every voucher was skipped, the state's dates stay as they were.
    if (first.isValid()) {
        s.setDateStart(first);
        s.setDateEnd(last);
    }
    // The list query built from the log selects the vouchers to print, replacing the query the
    // constructor set.
    const PrintLog::Statement list = PrintLog::reprintList(dialectOf(db), id, fromPage);
    run.controller->setListQuery(list.text, list.params);
    return logged->overlay;
}

// Parses print's own options on top of PrintRun's and refuses conflicting or misplaced ones before
// the database opens. It then builds the run, printer and loop, prints, and reports. It returns 0
// when printed, 1 on an empty selection, and 130 when cancelled or interrupted.
int runPrint(const QStringList &args)
{
    // normalised runs before parsing, so a --summarise level given as a separate argument reaches
    // CommandLine as one value.
    const CommandLine cl(PrintRun::normalised(args),
                         PrintRun::valueOptions()
                             + QStringList{QStringLiteral("pdf"), QStringLiteral("printer"), QStringLiteral("per-sheet"),
                                           QStringLiteral("reprint"), QStringLiteral("from-page"), QStringLiteral("batch")},
                         PrintRun::flagOptions()
                             + QStringList{QStringLiteral("wait"), QStringLiteral("stats"), QStringLiteral("reprint-stamp")});
    // From the start: a signal at any point ends the run through its clean-up.
    InterruptGuard interrupt;
    // print takes no positional argument; the first stray one is named in the error.
    if (!cl.positional().isEmpty())
        throw UsageError(RunLanguage::tool("unexpected argument '%1'").arg(cl.positional().first()));
    if (cl.has(QStringLiteral("pdf")) && cl.has(QStringLiteral("printer")))
        throw UsageError(RunLanguage::tool("name the output with either --pdf FILE or --printer QUEUE"));
    int perSheet = 0;
    if (cl.has(QStringLiteral("per-sheet")))
        perSheet = int(OptionValues::wholeNumber(QStringLiteral("per-sheet"), cl.value(QStringLiteral("per-sheet")), 1,
                                                 SheetLayout::MaxPagesPerSheet));
    // 0 means no reprint; a run id must lie from 1 to 2147483647, the largest int.
    qint64 reprintRun = 0;
    int fromPage = 1;
    if (cl.has(QStringLiteral("reprint"))) {
        reprintRun = OptionValues::wholeNumber(QStringLiteral("reprint"), cl.value(QStringLiteral("reprint")), 1, 2147483647);
        // A reprint takes its vouchers from the log, so --from, --to and --query are refused
        // rather than ignored.
        for (const QString &selection : {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("query")})
            if (cl.has(selection))
                throw UsageError(RunLanguage::tool("--reprint prints the vouchers of a run: it takes no --%1").arg(selection));
    }
    if (cl.has(QStringLiteral("from-page"))) {
        if (!reprintRun)
            throw UsageError(RunLanguage::tool("--from-page needs --reprint RUN"));
        fromPage = int(OptionValues::wholeNumber(QStringLiteral("from-page"), cl.value(QStringLiteral("from-page")), 1,
                                                 2147483647));
    }

    if (cl.has(QStringLiteral("pdf"))) {
        // Checked before the database is touched, so a bad path leaves nothing behind.
        OutputPath::checkFile(cl, cl.value(QStringLiteral("pdf")), QStringLiteral("pdf"));
        const QFileInfo pdf(cl.value(QStringLiteral("pdf")));
        // The folder must be writable, and so must the file if it already exists; a new file in a
        // writable folder passes.
        if (!QFileInfo(pdf.absolutePath()).isWritable() || (pdf.exists() && !pdf.isWritable()))
            throw Error(RunLanguage::tool("The PDF cannot be written"), pdf.filePath());
    }

    // The database is opened here, inside PrintRun, after the output checks.
    PrintRun run(cl);
    std::unique_ptr<PrinterPrintObject> printer;
    if (cl.has(QStringLiteral("pdf"))) {
        printer = PrinterPrintObject::toPdf(cl.value(QStringLiteral("pdf")));
        // The foreign-currency form is wider than a portrait A4 sheet.
        printer->setOrientation(PrinterPrintObject::Landscape);
    } else {
        // An empty value means no --printer was given; a named queue must exist, which
        // requireQueue checks.
        const QString queue = cl.value(QStringLiteral("printer"));
        if (!queue.isEmpty())
            PrinterPrintObject::requireQueue(queue);
        // Without --printer the stored setting names the queue (else the default queue).
        printer = std::make_unique<PrinterPrintObject>(queue);
        printer->setWaitForCompletion(cl.has(QStringLiteral("wait")));
        run.controller->context().keepPrinterQueue = !queue.isEmpty();
        // Problems applying the stored printer settings only warn on stderr and do not stop the
        // run.
        run.controller->context().printerProblem = [](const QString &problem) {
            std::fputs(qPrintable(RunLanguage::tool("warning: stored printer settings not applied: %1\n").arg(problem)),
                       stderr);
        };
    }

    // The printer reads the same flag as the loop's progress callback, so a signal can also cancel
    // the printer's own work.
    printer->setCancelCheck([] { return InterruptGuard::interrupted(); });
    // perSheet is 0 unless --per-sheet gave a value from 1 to SheetLayout::MaxPagesPerSheet.
    run.controller->context().pagesPerSheet = perSheet;

    PrintLoop loop(run.session->normalRenderer(), *printer);
    bool overlayMode = cl.has(QStringLiteral("overlay"));
    // A reprint takes its mode from the logged run, overriding --overlay.
    if (reprintRun)
        overlayMode = prepareReprint(run, reprintRun, fromPage);

    PzState &s = run.controller->state();
    s.Pztd = overlayMode; // the document's title names the mode
    // Document information is set only for a PDF, and it uses the state's final dates, so any
    // narrowing by a reprint is included.
    if (printer->isPdf())
        printer->setDocumentInfo(DocumentInfo::forRun(s, DocumentInfo::unitName(s, run.connection.get()), s.DateStart(),
                                                      s.DateEnd(), QDateTime::currentDateTime(), false));
    // Statistics are reset here, so --stats counts only what the printing does, not the setup
    // queries.
    run.connection->resetStatistics();
    QElapsedTimer wall;
    wall.start();
    int batch = 0;
    // --batch overrides the stored Korvada/PrintLog/BatchSize number; the stored one may be 0, and
    // then batch > 0 below is false and the PDF report names one file.
    if (cl.has(QStringLiteral("batch")))
        batch = int(OptionValues::wholeNumber(QStringLiteral("batch"), cl.value(QStringLiteral("batch")), 1, 1000000));
    else
        batch = int(run.store->number(QStringLiteral("Korvada"), QStringLiteral("PrintLog"), QStringLiteral("BatchSize"), 0,
                                      0, 1000000));
    loop.setBatchSize(batch);
    loop.setReprintStamp(cl.has(QStringLiteral("reprint-stamp")));
    // What the complete batches left behind, when a later one did not come out.
    const auto keptBatches = [&] {
        if (loop.completedBatches() == 0)
            return QString();
        return RunLanguage::tool("%1 complete batches kept and marked printed (runs %2 to %3); --unprinted selects the rest")
            .arg(loop.completedBatches())
            .arg(loop.runIds().value(0))
            .arg(loop.runIds().value(loop.completedBatches() - 1));
    };
    PrintLoop::Outcome outcome = PrintLoop::Outcome::Empty;
    // On an Error the kept batches are reported first, then the error goes on to the caller, so
    // the user learns which runs are already marked printed.
    try {
        outcome = printContinuously(run, loop, *printer, overlayMode, QStringLiteral("printing"));
    } catch (const Error &) {
        if (!keptBatches().isEmpty())
            std::fputs(qPrintable(keptBatches() + u'\n'), stderr);
        throw;
    }
    // The per-voucher figures divide by at least 1, so a TotalRecord of 0 gives plain totals.
    // Example: 240 statements over 80 vouchers shows 3.00 per voucher.
    if (cl.has(QStringLiteral("stats")) && outcome == PrintLoop::Outcome::Printed) {
        const Connection::Statistics db = run.connection->statistics();
        const double vouchers = std::max(1, s.TotalRecord);
        std::fputs(qPrintable(QStringLiteral("database: %1 statements, %2 round trips (%3 and %4 per voucher), "
                                             "%5 s of %6 s waiting on it\n")
                                  .arg(db.statements)
                                  .arg(db.roundTrips)
                                  .arg(db.statements / vouchers, 0, 'f', 2)
                                  .arg(db.roundTrips / vouchers, 0, 'f', 2)
                                  .arg(db.waitNanoseconds / 1e9, 0, 'f', 2)
                                  .arg(wall.nsecsElapsed() / 1e9, 0, 'f', 2)),
                   stderr);
    }

    // Vouchers claimed by another workstation's run are reported, but the exit status does not
    // change.
    if (loop.claimedElsewhere() > 0)
        std::fputs(qPrintable(RunLanguage::tool("%1 unprinted vouchers left out: a run on %2 is printing them\n")
                                  .arg(loop.claimedElsewhere())
                                  .arg(loop.claimingWorkstations().join(QStringLiteral(", ")))),
                   stderr);
    QTextStream out(stdout);
    // The sheets phrase appears only when more than one page went on each sheet.
    const int perSheetUsed = printer->pagesPerSheet();
    const QString sheets = perSheetUsed > 1 ? RunLanguage::tool(" on %1 sheets (%2 a sheet)")
                                                  .arg(loop.sheets())
                                                  .arg(perSheetUsed)
                                            : QString();
    switch (outcome) {
    case PrintLoop::Outcome::Empty:
        return 1; // the empty-selection message has been shown
    // 130 is the shell's usual status for an end by SIGINT; the message says which batches, if
    // any, were kept.
    case PrintLoop::Outcome::Cancelled:
        if (!keptBatches().isEmpty())
            std::fputs((QStringLiteral("%1%2\n").arg(RunLanguage::tool("cancelled: "), keptBatches())).toUtf8().constData(), stderr);
        else
            std::fputs(RunLanguage::tool("cancelled: nothing printed, no voucher marked printed\n").toUtf8().constData(), stderr);
        return 130;
    case PrintLoop::Outcome::Printed:
        break;
    }
    // Several run ids give a range, a single logged run gives its id, and an id of 0 or less adds
    // nothing.
    QString logged;
    if (loop.runIds().size() > 1)
        logged = RunLanguage::tool(", logged as runs %1 to %2").arg(loop.runIds().first()).arg(loop.runIds().last());
    else if (loop.loggedRun().id > 0)
        logged = RunLanguage::tool(", logged as run %1").arg(loop.loggedRun().id);
    if (printer->isPdf()) {
        // With batches, the report names the first and last batch file, the last index being the
        // number of run ids.
        out << RunLanguage::tool("%1 vouchers, %2 pages%3 printed to %4%5\n")
                   .arg(s.TotalRecord)
                   .arg(loop.pages())
                   .arg(sheets,
                        batch > 0 ? QStringLiteral("%1 … %2")
                                        .arg(PrintLoop::batchFileName(cl.value(QStringLiteral("pdf")), 1),
                                             PrintLoop::batchFileName(cl.value(QStringLiteral("pdf")),
                                                                      int(loop.runIds().size())))
                                  : cl.value(QStringLiteral("pdf")),
                        logged);
    } else {
        // "printed as" only with --wait, when the printer waits for the job to complete; otherwise
        // the job has only been accepted.
        out << RunLanguage::tool("%1 vouchers, %2 pages%3 %4 %5%6\n")
                   .arg(s.TotalRecord)
                   .arg(loop.pages())
                   .arg(sheets)
                   .arg(cl.has(QStringLiteral("wait")) ? RunLanguage::tool("printed as") : RunLanguage::tool("accepted as"),
                        printer->outputDescription(), logged);
    }
    // Flushed before the interrupt check, so the summary on stdout is written before the note on
    // stderr.
    out.flush();
    // Too late to take anything back: the signal is reported, not obeyed.
    if (InterruptGuard::interrupted()) {
        std::fputs(qPrintable(RunLanguage::tool("interrupted after the output was complete: kept, %1 vouchers marked\n")
                                  .arg(loop.marked())),
                   stderr);
        return 130;
    }
    return 0;
}

} // namespace

// Registers print with its usage line and description; runPrint receives the command's arguments.
KORVADA_COMMAND(print,
                "print (--db PATH | --odbc STRING | --pg STRING) [--from DATE] [--to DATE] [--query TEXT | FILTERS] [--pdf FILE | --printer QUEUE] "
                "[--foreign] [--general-layout] [--summarise [LEVEL]] [--to-account] [--mono] [--caption-entered] "
                "[--caption-receipt] [--caption-cashier] [--no-detail-codes] [--no-writeoff] [--short-dimensions] "
                "[--account-font=PERCENT] [--zoom=RATE] [--overlay] [--per-sheet N] [--wait] [--stats] [--reprint RUN [--from-page N]] "
                "[--batch N] [--reprint-stamp]",
                "prints every page of the selected vouchers in the ruled form and marks them printed", runPrint);
