/*
 * Prints vouchers onto a PrinterPrintObject in three ways: the remaining pages of the current
 * voucher (PrintDq), one page by record number (Dydqy), and a continuous run over a selected list
 * (PrintLxdy, reprint and printAll). During each loop the controller draws at 1.12 times the
 * preview Rate with the printer as its PrtObject, and the old values are put back afterwards. A
 * continuous run notes each voucher when its first page is drawn and closes it when the next
 * voucher begins. At each document end the loop names PDF files, writes their outline, ends the
 * job, then commits the renderer's pending printed marks together with the print-log row. On
 * cancel or error the document is killed, pending marks are discarded and a running log row is
 * finished as cancelled or failed.
 */
#include "controller/PrintLoop.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "controller/PrtPzcls.h"
#include "common/SettingsStore.h"
#include "controller/RunFormat.h"
#include "controller/ThreadPriorityGuard.h"
#include "data/LineAssembly.h"
#include "data/VoucherQuery.h"
#include "db/ConnectionAccess.h"
#include "db/sqlite/TSqlFunctions.h"
#include "output/PrinterError.h"
#include "output/PrinterPrintObject.h"
#include "output/SheetLayout.h"
#include "render/NormalRenderer.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace korvada {

namespace {

// Factor applied to the preview Rate by PrintDq, Dydqy and PrintLxdy while printing; each puts the
// old Rate back afterwards.
constexpr double PrintScale = 1.12;

// Puts back Rate, PrtObject and Pztd of a controller whatever happens.
class PrintingScope
{
public:
    // Saves the three values before changing them, so the destructor restores them even when a
    // Draw throws; Pztd takes the loop's overlay choice.
    PrintingScope(PzState &state, PrintObject *printer, bool overlay) : m_state(state)
    {
        m_rate = state.Rate();
        m_target = state.PrtObject;
        m_pztd = state.Pztd;
        state.Pztd = overlay;
        state.setRate(m_rate * PrintScale);
        state.PrtObject = printer;
    }
    ~PrintingScope()
    {
        m_state.PrtObject = m_target;
        m_state.setRate(m_rate);
        m_state.Pztd = m_pztd;
    }
    PrintingScope(const PrintingScope &) = delete;
    PrintingScope &operator=(const PrintingScope &) = delete;

private:
    PzState &m_state;
    double m_rate = 0;
    PrintObject *m_target = nullptr;
    bool m_pztd = false;
};

// Ends the page loops (MorePages false) and leaves PageNo and PageCount at 1 for the controller's
// next Draw.
void resetPages(PzState &s)
{
    s.MorePages = false;
    s.PageNo = 1;
    s.PageCount = 1;
}

// Operator name for the log when the context gives none: the password-database name of the
// effective user, otherwise the USER environment variable, which may be empty.
QString loginName()
{
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// Inside a catch block: what the exception says.
QString caughtMessage()
{
    // The bare throw rethrows the exception being handled, so this may only be called inside a
    // catch block; with no active exception the program terminates.
    try {
        throw;
    } catch (const Error &e) {
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The claims of a long run stay live while it makes progress.
constexpr qint64 TouchEveryMs = 30000;

} // namespace

PrintLoop::PrintLoop(NormalRenderer &renderer, PrinterPrintObject &printer) : m_renderer(renderer), m_printer(printer)
{
}

// Drops a trailing .pdf in any case and appends a four-digit batch number. "/out/Run.PDF" with
// batch 3 becomes "/out/Run-0003.pdf", and "report" becomes "report-0003.pdf". Numbers past 9999
// take more digits.
QString PrintLoop::batchFileName(const QString &target, int batch)
{
    const QFileInfo f(target);
    QString base = f.fileName();
    if (base.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        base.chop(4);
    return f.dir().filePath(base + QStringLiteral("-%1.pdf").arg(batch, 4, 10, QLatin1Char('0')));
}

void PrintLoop::startRun(bool summarised)
{
    m_run = LoggedRun();
    m_runIds.clear();
    m_batches = 0;
    m_completedBatches = 0;
    // Taken only while empty, so it keeps the file name the printer had before endDocument renamed
    // the output for the first batch; every batch number is built from it.
    if (m_batchSize > 0 && m_printer.isPdf() && m_batchTarget.isEmpty())
        m_batchTarget = m_printer.outputFileName();
    m_vouchers.clear();
    m_documentVoucher = 0;
    m_documentFirstPage = 1;
    m_voucherFirstPage = 0;
    m_summarised = summarised;
}

// Every page break goes through here because beginVoucher, closeVoucher and endDocument derive all
// voucher and document page numbers from m_pages.
void PrintLoop::newPage()
{
    m_printer.NewPage();
    ++m_pages;
}

void PrintLoop::drawReprintStamp(PrintObject &target, const PzState &s)
{
    // The ink box covers what was drawn since the last clearInk; a null box means nothing was
    // drawn, and such a page gets no stamp.
    const QRectF ink = target.ink();
    if (ink.isNull())
        return;
    const double rate = s.Rate();
    target.setFontname(QStringLiteral("宋体"));
    target.setFontsize(9 * rate);
    target.setFontBold(false);
    target.setForeColor(0);
    const QString text = s.shared().tr(QStringLiteral("补打")) + u' ' + QDate::currentDate().toString(Qt::ISODate);
    const double gap = 100 * rate;
    // Example at rate 1.12: the gap is 112. With the ink's top at 500 and a text height of 150,
    // above is 238 and the stamp goes there. With the top at 200, above is -62, so the stamp goes
    // 112 below the ink's bottom instead.
    const double above = ink.top() - gap - target.TextHeight(text);
    target.setCurrentX(std::max(0.0, ink.left()));
    target.setCurrentY(above >= 0 ? above : ink.bottom() + gap);
    target.Print(text);
}

void PrintLoop::startStamping(const PzState &s)
{
    // Stamping is on through setReprintStamp or the PrintLog/ReprintStamp setting, and ink
    // tracking follows it. Clearing the ink here keeps earlier drawing out of the first page's
    // box.
    m_stamping = m_reprintStamp
        || s.settings().flag(QStringLiteral("Korvada"), QStringLiteral("PrintLog"), QStringLiteral("ReprintStamp"));
    m_printer.setTrackInk(m_stamping);
    m_printer.clearInk();
}

// Runs before each page break and at document end. It stamps only while a voucher is open
// (m_voucherFirstPage not 0) and the newest voucher was printed before. The ink is cleared in
// every case, so the next box holds only that page's drawing.
void PrintLoop::stampPage(PrtPzcls &printing)
{
    // Once a page: what was drawn since the last stamp is the page.
    if (m_stamping && m_voucherFirstPage != 0 && !m_vouchers.empty() && m_vouchers.back().reprint)
        drawReprintStamp(m_printer, printing.state());
    m_printer.clearInk();
}

// Counterpart of stampPage for PrintDq and Dydqy, which note no vouchers. The page counts as
// printed before when the row's 是否打印 column is nonzero or the renderer has already marked the
// row's key; a list without that column relies on the marks alone.
void PrintLoop::stampIfPrintedBefore(PrtPzcls &printing)
{
    if (m_stamping && printing.list().hasCurrent()) {
        const Recordset &row = printing.list().records();
        bool printed = row.FieldIndex(QStringLiteral("是否打印")) >= 0 && row.Value(QStringLiteral("是否打印")).toInt() != 0;
        try {
            const VoucherKey key = VoucherKey::fromRecord(row);
            printed = printed || m_renderer.printedMarks().wasMarked(key.day, key.serial);
        } catch (const Error &) {
            // no key to look up: the list's flag says it
        }
        if (printed)
            drawReprintStamp(m_printer, printing.state());
    }
    m_printer.clearInk();
}

// Example with a batch size of 50: when the 50th voucher of a document ends, batchEnds is true.
// The document is then ended as the last of its run, the progress callback may cancel, and a new
// log row starts for the vouchers not yet noted. With per-voucher PDFs and no batching, the
// document ends with last false, so its row stays Running.
void PrintLoop::nextPage(PrtPzcls &printing, bool voucherEnds)
{
    stampPage(printing);
    const bool batchEnds = m_batchSize > 0 && m_vouchers.size() - m_documentVoucher >= size_t(m_batchSize);
    // A plain page break happens within a voucher, or when the voucher ends and neither a batch
    // boundary nor a per-voucher PDF asks for a new document.
    if (!voucherEnds || (!batchEnds && (!m_documentPerVoucher || !m_printer.isPdf()))) {
        newPage();
        return;
    }
    endDocument(printing, batchEnds);
    // The next document starts on the page after this one; endDocument has already closed the
    // voucher using the old numbering.
    ++m_pages;
    m_documentFirstPage = m_pages;
    if (batchEnds) {
        if (!tick(int(m_vouchers.size()), printing.state().TotalRecord))
            throw DocumentCancelled(QStringLiteral("cancelled"));
        logStart(printing, printing.state().TotalRecord - int(m_vouchers.size()));
    }
}

void PrintLoop::beginVoucher(PrtPzcls &printing)
{
    // Closes the previous voucher at the page before this one, because the current page is already
    // the new voucher's first.
    closeVoucher(m_pages - 1);
    const VoucherList &list = printing.list();
    if (!list.hasCurrent())
        return;
    const Recordset &row = list.records();
    // A host's list query chooses its columns: one it left out reads empty.
    auto field = [&](const QString &name) { return row.FieldIndex(name) >= 0 ? row.Value(name) : QVariant(); };
    PrintedVoucher v;
    try {
        // An unreadable key leaves serial 0 and an invalid date, and documentLog then leaves the
        // voucher out of the log.
        const VoucherKey key = VoucherKey::fromRecord(row);
        v.serial = key.serial;
        v.date = key.day;
    } catch (const Error &) {
        // drawn all the same: the renderer has said what it could not read
    }
    const QVariant kind = field(QStringLiteral("收付转记类型"));
    bool isNumber = false;
    // The kind must be an integer from 0 to 3 after trimming; anything else becomes -1, and the
    // raw text becomes the title. For example, " 2 " gives kind 2 and entry 2 of the numbering
    // type's list.
    v.kind = kind.toString().trimmed().toInt(&isNumber);
    if (!isNumber || v.kind < 0 || v.kind > 3)
        v.kind = -1;
    v.kindTitle = v.kind >= 0 ? VoucherQuery::kindEntries(printing.state().Bhlx).value(v.kind) : kind.toString().trimmed();
    v.number = field(QStringLiteral("Bh")).toString().trimmed();
    const QVariant total = field(QStringLiteral("凭证合计数"));
    try {
        // A null total stays empty, so outline drops it; if formatting throws, the raw text is
        // kept.
        v.total = total.isNull() ? QString() : TSqlFunctions::moneyStyle1(total);
    } catch (const Error &) {
        v.total = total.toString();
    }
    v.preparer = field(QStringLiteral("制单")).toString().trimmed();
    // The same test as stampIfPrintedBefore: flagged in the list row, or already marked by the
    // renderer.
    v.reprint = field(QStringLiteral("是否打印")).toInt() != 0 || m_renderer.printedMarks().wasMarked(v.date, v.serial);
    // sheet() and slot() tell where the page now being drawn goes, and that page is this voucher's
    // first.
    v.firstPage = m_printer.sheet();
    v.slot = m_printer.slot();
    // Counted within the current document: run page 12 in a document that began on run page 10
    // gives 3.
    v.documentPage = m_pages - m_documentFirstPage + 1;
    v.runPage = m_pages;
    m_vouchers.push_back(std::move(v));
    m_voucherFirstPage = m_pages;
}

void PrintLoop::closeVoucher(int lastPage)
{
    // 0 means no voucher is open, for example when endDocument follows a voucher that is already
    // closed, or when no voucher began.
    if (m_voucherFirstPage == 0)
        return;
    // Pages fill the slots of a document in order from its first.
    const int perSheet = m_printer.documentPagesPerSheet();
    // Example with two pages per sheet and a document starting on run page 1: last page 5 lies on
    // sheet (5-1)/2+1 = 3. A voucher that began on sheet 2 therefore takes 2 sheets. Both counts
    // are at least 1.
    const int lastSheet = (lastPage - m_documentFirstPage) / perSheet + 1;
    m_vouchers.back().pages = std::max(1, lastSheet - m_vouchers.back().firstPage + 1);
    m_vouchers.back().pageCount = std::max(1, lastPage - m_voucherFirstPage + 1);
    m_voucherFirstPage = 0;
}

std::vector<PdfSection> PrintLoop::outline() const
{
    std::vector<PdfSection> sections;
    // Covers only the document being ended, from m_documentVoucher on, so each split file gets its
    // own outline.
    for (size_t i = m_documentVoucher; i < m_vouchers.size(); ++i) {
        const PrintedVoucher &v = m_vouchers[i];
        PdfSection s;
        s.group = v.kindTitle;
        QStringList title{v.number, v.date.toString(Qt::ISODate), v.total};
        if (m_summarised)
            title += QStringLiteral("(汇总)");
        // Drops empty parts, such as a null total or the date of a voucher without a readable key,
        // so the joined title has no doubled spaces.
        title.removeAll(QString());
        s.title = title.join(u' ');
        s.label = v.number;
        s.firstPage = v.firstPage;
        s.pages = v.pages;
        sections.push_back(std::move(s));
    }
    return sections;
}

bool PrintLoop::tick(int voucher, int total)
{
    // Touches the log row at most once every 30 seconds. A failed touch is ignored and the timer
    // restarts anyway, so a busy database is not retried on every page. logStart starts m_touched
    // whenever it sets m_run.id.
    if (m_run.id && m_logDb && m_touched.elapsed() > TouchEveryMs) {
        try {
            PrintLog(*m_logDb).touch(m_run.id);
        } catch (const Error &) {
            // a busy database: the claims stay live until the lapse, the print goes on
        }
        m_touched.restart();
    }
    // Without a callback the run always goes on.
    return !m_progress || m_progress(voucher, total, m_pages);
}

void PrintLoop::logStart(PrtPzcls &printing, int vouchers)
{
    m_run = LoggedRun();
    // The log is written only when vouchers are marked printed; otherwise m_logDb stays null and
    // each later log step is skipped.
    m_logDb = m_markPrinted ? printing.connection() : nullptr;
    if (!m_logDb)
        return;
    PrintLog log(*m_logDb);
    m_run.operatorName = printing.context().operatorName;
    if (m_run.operatorName.isEmpty())
        m_run.operatorName = loginName();
    m_run.output = m_printer.isPdf() ? m_printer.outputFileName() : m_printer.DeviceName();
    m_run.overlay = m_overlay;
    m_run.format = RunFormat::describe(printing.state());
    m_run.vouchers = vouchers;
    // A write lock held elsewhere does not hold up the print: the row is then
    // written with the marks, or not at all when they cannot be.
    const int busy = m_logDb->timeouts().busyMilliseconds;
    // Caps the busy wait at 200 ms while the row is started; the guard puts the old timeout back
    // on every exit.
    m_logDb->setBusyTimeout(std::min(busy, 200));
    const auto restore = qScopeGuard([&] { m_logDb->setBusyTimeout(busy); });
    try {
        log.ensureTables();
        m_run.id = log.start(m_run);
    } catch (const Error &) {
        // An id of 0 does not stop the print: endDocument then starts the row inside the marks'
        // commit.
        m_run.id = 0;
    }
    // The row is started with the count passed in. The in-memory count then restarts at 0, so
    // endDocument adds only the vouchers each document actually logged.
    m_run.vouchers = 0;
    if (m_run.id)
        m_runIds << m_run.id;
    m_touched.start();
}

void PrintLoop::claimUnprinted(PrtPzcls &p)
{
    if (!m_run.id || !m_logDb)
        return;
    QList<LoggedVoucher> keys;
    // Runs the list query itself, before OpenList, to collect the keys of every voucher the
    // selection would print. Rows with unreadable keys are not claimed.
    Recordset rows = m_logDb->Open(p.listQuery(), p.list().listParams());
    for (; !rows.Eof(); rows.MoveNext()) {
        try {
            const VoucherKey key = VoucherKey::fromRecord(rows);
            keys << LoggedVoucher{0, key.day, key.serial, QString(), 0, 0, false, 0, 0};
        } catch (const Error &) {
            // a row without its key cannot be claimed; the renderer says what it cannot read
        }
    }
    // Claims lapse after 600 seconds unless the setting says otherwise; tick's touches keep a long
    // run's claims alive.
    const int lapse = int(p.state().settings().number(QStringLiteral("Korvada"), QStringLiteral("PrintLog"),
                                                      QStringLiteral("ClaimLapseSeconds"), 600, 10, 7 * 86400));
    const PrintLog::Claim claim = PrintLog(*m_logDb).claim(m_run.id, keys, lapse);
    m_claimedElsewhere = claim.elsewhere;
    m_claimingWorkstations = claim.workstations;
    // When no other run holds any of these vouchers, the query is unchanged. Otherwise an extra
    // condition narrows it to this run's claims, so OpenList skips vouchers held elsewhere.
    if (claim.elsewhere == 0)
        return;
    VoucherQuery mine = *p.query();
    mine.extraCondition = PrintLog::claimedBy(dialectOf(*m_logDb), m_run.id);
    p.setQuery(mine);
}

QList<LoggedVoucher> PrintLoop::documentLog(PrtPzcls &printing) const
{
    QList<LoggedVoucher> out;
    for (size_t i = m_documentVoucher; i < m_vouchers.size(); ++i) {
        const PrintedVoucher &v = m_vouchers[i];
        // A voucher without a valid date had no readable key and is not logged.
        if (v.date.isValid())
            out << LoggedVoucher{m_run.id, v.date, v.serial, v.number, m_batchSize > 0 ? v.documentPage : v.runPage,
                                 v.pageCount, v.reprint, v.firstPage, v.slot};
    }
    // A continuous run returns here even with an empty list. Only PrintDq and Dydqy, which note no
    // vouchers, fall through to the renderer's pending marks.
    if (!out.isEmpty() || !m_vouchers.empty())
        return out;
    // One voucher from the page on screen, or one of its pages: the list's current row.
    const PrintedMarks &marks = m_renderer.printedMarks();
    const VoucherList &list = printing.list();
    for (const PrintedMarks::Voucher &m : marks.pending()) {
        // Each pending mark is logged as starting on page 1 and spanning all m_pages pages, on
        // sheet 1, slot 0.
        LoggedVoucher v{m_run.id, m.day, m.serial, QString(), 1, m_pages, marks.wasMarked(m.day, m.serial), 1, 0};
        if (list.hasCurrent()) {
            const Recordset &row = list.records();
            if (row.FieldIndex(QStringLiteral("Bh")) >= 0)
                v.number = row.Value(QStringLiteral("Bh")).toString().trimmed();
            if (row.FieldIndex(QStringLiteral("是否打印")) >= 0 && row.Value(QStringLiteral("是否打印")).toInt() != 0)
                v.reprint = true;
        }
        out << v;
    }
    return out;
}

void PrintLoop::endDocument(PrtPzcls &printing, bool last)
{
    // Stamps the last page and closes the open voucher before the voucher list is read for names,
    // outline or log.
    stampPage(printing);
    closeVoucher(m_pages);
    PrintedMarks &marks = m_renderer.printedMarks();
    const bool split = (m_documentPerVoucher || m_batchSize > 0) && m_printer.isPdf();
    // Only a split or batched run throws away a document in which no voucher began; a
    // single-document run ends it as it is.
    if ((split || m_batchSize > 0) && m_documentVoucher == m_vouchers.size()) {
        // No voucher began in it: nothing to name it after, nor to keep.
        m_printer.KillDoc();
    } else {
        if (split && m_batchSize > 0) {
            // Batch files are numbered from m_batchTarget; a per-voucher document takes its name
            // and info from the callback for the document's first voucher.
            m_printer.setPdfFileName(batchFileName(m_batchTarget, ++m_batches));
        } else if (split) {
            const VoucherDocument document = m_documentPerVoucher(m_vouchers[m_documentVoucher]);
            m_printer.setPdfFileName(document.fileName);
            m_printer.setDocumentInfo(document.info);
        }
        if (m_printer.isPdf()) {
            for (size_t i = m_documentVoucher; i < m_vouchers.size(); ++i)
                m_vouchers[i].file = m_printer.outputFileName();
            m_printer.setOutline(outline());
        }
        // Each document starts on a sheet of its own.
        m_sheets += SheetLayout::sheetsFor(m_pages - m_documentFirstPage + 1, m_printer.documentPagesPerSheet());
        // When the job's fate is unknown, nothing is marked: the pending marks are discarded and
        // the error is rethrown with their count, so the caller's abandon finds no marks left.
        try {
            m_printer.EndDoc();
        } catch (const JobStateUnknown &e) {
            const qsizetype vouchers = marks.pending().size();
            marks.discard();
            throw JobStateUnknown(QStringLiteral("%1; its %2 vouchers were not marked printed").arg(e.description()).arg(vouchers),
                                  e.context());
        }
    }
    // Built before m_documentVoucher moves past this document, because documentLog reads from that
    // index.
    QList<LoggedVoucher> logged = m_logDb ? documentLog(printing) : QList<LoggedVoucher>();
    m_documentVoucher = m_vouchers.size();
    Connection *db = printing.connection();
    // Without a connection, or with marking off, the pending marks are dropped and no log row is
    // written.
    if (!db || !m_markPrinted) {
        marks.discard();
        return;
    }
    // Works on a copy, so m_run changes only when the commit succeeds.
    LoggedRun run = m_run;
    if (m_logDb) {
        run.pages = m_batchSize > 0 ? m_pages - m_documentFirstPage + 1 : m_pages;
        run.vouchers += int(logged.size());
        run.output = m_printer.isPdf() ? m_printer.outputFileName() : m_printer.DeviceName();
        run.job = m_printer.jobId();
        // Only a run's last document completes its row. A PDF, or a printer that waits for the
        // job, counts as Completed; other printers count only as Accepted.
        run.state = !last                                                  ? LoggedRun::State::Running
            : m_printer.isPdf() || m_printer.waitsForCompletion() ? LoggedRun::State::Completed
                                                                  : LoggedRun::State::Accepted;
    }
    const qsizetype vouchers = marks.pending().size();
    try {
        // The log row is written in the same commit as the marks. If logStart could not start the
        // row, it is started here and its id is given to every logged voucher.
        marks.commit(*db, [&] {
            if (!m_logDb)
                return;
            PrintLog log(*m_logDb);
            if (!run.id) {
                log.ensureTables();
                run.id = log.start(run);
                m_runIds << run.id;
                for (LoggedVoucher &v : logged)
                    v.run = run.id;
            }
            log.complete(run, logged);
        });
        m_run = run;
        if (m_batchSize > 0 && last)
            ++m_completedBatches;
        m_marked = int(vouchers);
    } catch (const Error &e) {
        // The output exists: say so, or the user prints it all again.
        marks.discard();
        throw MarksNotWritten(
            QStringLiteral("%1: the document is complete, but its %2 vouchers could not be marked printed, "
                           "none was marked (%3)")
                .arg(m_printer.outputDescription())
                .arg(vouchers)
                .arg(e.description()),
            e.context());
    }
}

void PrintLoop::abandon(LoggedRun::State state, const QString &message)
{
    // A KillDoc failure is swallowed, so the marks are still discarded and the row is still
    // finished.
    try {
        m_printer.KillDoc();
    } catch (const std::exception &) {
        // the document is gone either way
    }
    m_renderer.printedMarks().discard();
    // A row that was never started, or is no longer Running, is left as it is.
    if (!m_run.id || !m_logDb || m_run.state != LoggedRun::State::Running)
        return;
    m_run.state = state;
    m_run.message = message;
    m_run.pages = m_pages;
    try {
        PrintLog(*m_logDb).finish(m_run);
    } catch (const std::exception &) {
        // the print's own outcome is the one to report; the row stays running until its claims lapse
    }
}

PrintLoop::Outcome PrintLoop::PrintDq(PrtPzcls &c)
{
    ThreadPriorityGuard priority;
    PzState &s = c.state();
    // The first Draw puts a page on the printer before any break, so counting starts at 1.
    m_pages = 1;
    startStamping(s);
    const auto stopStamping = qScopeGuard([this] { m_printer.setTrackInk(false); });
    startRun(s.Hzpz);
    m_marked = 0;
    m_renderer.printedMarks().discard();
    try {
        // Logged as one voucher; documentLog builds its entry from the renderer's pending marks.
        logStart(c, 1);
        // Restores Rate, PrtObject and Pztd when the try block is left, before either catch
        // handler calls abandon.
        PrintingScope scope(s, &m_printer, m_overlay);
        const int current = s.CurrentRecord;
        c.Draw(0, current);
        stampIfPrintedBefore(c);
        if (s.MorePages) {
            if (!tick(current, s.TotalRecord))
                throw DocumentCancelled(QStringLiteral("cancelled"));
            newPage();
        }
        while (s.MorePages) {
            // Stops if drawing moved to another record or the list shrank below this one.
            if (s.CurrentRecord != current || s.TotalRecord < current)
                break;
            s.PageNo += 1;
            c.Draw(2, current);
            stampIfPrintedBefore(c);
            // Stops before the break after the last page, so the document ends without an empty
            // page.
            if (s.TotalRecord < current || s.PageNo >= s.PageCount)
                break;
            if (!tick(current, s.TotalRecord))
                throw DocumentCancelled(QStringLiteral("cancelled"));
            newPage();
        }
        resetPages(s);
        endDocument(c);
    } catch (const DocumentCancelled &) {
        resetPages(s);
        abandon(LoggedRun::State::Cancelled);
        // The run value is written on every exit, including the rethrowing one.
        s.writeRunValue();
        return Outcome::Cancelled;
    } catch (...) {
        resetPages(s);
        abandon(LoggedRun::State::Failed, caughtMessage());
        s.writeRunValue();
        throw;
    }
    s.writeRunValue();
    return Outcome::Printed;
}

PrintLoop::Outcome PrintLoop::Dydqy(PrtPzcls &c, int Pzlxbh)
{
    ThreadPriorityGuard priority;
    PzState &s = c.state();
    m_pages = 1;
    startRun(s.Hzpz);
    m_marked = 0;
    m_renderer.printedMarks().discard();
    // Saves Rate and PrtObject by hand instead of using PrintingScope; Pztd is left unchanged, and
    // both values are put back on both exits.
    const double rate = s.Rate();
    PrintObject *target = s.PrtObject;
    startStamping(s);
    const auto stopStamping = qScopeGuard([this] { m_printer.setTrackInk(false); });
    try {
        logStart(c, 1);
        s.setRate(rate * PrintScale);
        s.PrtObject = &m_printer;
        // A single Draw: one page and no page break.
        c.Draw(0, Pzlxbh);
        stampIfPrintedBefore(c);
        endDocument(c);
    } catch (...) {
        abandon(LoggedRun::State::Failed, caughtMessage());
        s.PrtObject = target;
        s.setRate(rate);
        throw;
    }
    s.PrtObject = target;
    s.setRate(rate);
    return Outcome::Printed;
}

PrintLoop::Outcome PrintLoop::PrintLxdy(PrtPzcls &c)
{
    ThreadPriorityGuard priority;
    const PzState &from = c.state();
    // A reprint's options go to a copy of the settings, which the option
    // setters write to: the user's settings keep the window's choices.
    std::unique_ptr<QTemporaryDir> settingsCopy;
    std::unique_ptr<SettingsStore> reprintSettings;
    if (m_reprintFormat) {
        settingsCopy = std::make_unique<QTemporaryDir>();
        if (!settingsCopy->isValid())
            throw Error(QStringLiteral("No temporary folder for the settings of the reprint"), settingsCopy->errorString());
        // Only the directory's top-level files are copied.
        for (const QFileInfo &f : QDir(from.settings().directory()).entryInfoList(QDir::Files))
            QFile::copy(f.absoluteFilePath(), settingsCopy->filePath(f.fileName()));
        reprintSettings = std::make_unique<SettingsStore>(settingsCopy->path());
    }
    // The font and accent colours are shared with the window: they are its own again afterwards.
    const double fontRatio = from.shared().fontRatio;
    // Declared after the temporary settings and before the second controller. The second
    // controller is therefore destroyed first, then the shared font ratio and accent colours are
    // restored, and the temporary settings go last.
    const auto restoreShared = qScopeGuard([&from, fontRatio] {
        from.shared().fontRatio = fontRatio;
        from.applyAccentColours();
    });
    // The second controller shares the first's shared state, renderers and session; its PzState
    // and list are its own.
    PrtPzcls second(reprintSettings ? reprintSettings.get() : &from.settings(), from.sharedHandle());
    second.context() = c.context();
    second.setRenderers(c.normalRenderer(), c.overlayRenderer());
    second.setSession(c.session());
    PzState &to = second.state();
    // An overlay run keeps the second controller's own signature and colour options.
    if (!m_overlay) {
        to.Sfdyfkcn = from.Sfdyfkcn;
        to.Sfdyfkqs = from.Sfdyfkqs;
        to.sfDyjz = from.sfDyjz;
        to.SFdyds = from.SFdyds;
    }
    // Pztd follows the loop's overlay choice, whatever the first controller has.
    to.Pztd = m_overlay;
    to.setDygs(from.Dygs());
    to.Mxdm = from.Mxdm;
    to.setZzws(from.Zzws());
    to.SFKmdm = from.SFKmdm;
    to.JZKmdm = from.JZKmdm;
    to.DyLx = from.DyLx;
    to.Dwdm = from.Dwdm;
    to.Dbname = from.Dbname;
    to.DbConet = from.DbConet;
    to.setDateStart(from.DateStart());
    to.setDateEnd(from.DateEnd());
    to.Topnum = from.Topnum;
    to.Leftnum = from.Leftnum;
    // The logged format is applied last, so it overrides the copied options.
    if (m_reprintFormat)
        RunFormat::apply(*m_reprintFormat, to);
    // A reprint prints the log's voucher list. Otherwise the first controller's list query,
    // parameters and query are carried over.
    if (m_reprintList) {
        second.setListQuery(m_reprintList->text, m_reprintList->params);
    } else {
        second.setListQuery(c.listQuery(), c.list().listParams());
        second.keepQuery(c.query());
    }
    // Only the second controller's Rate and PrtObject change, so nothing on the first needs
    // putting back.
    to.setRate(from.Rate() * PrintScale);
    to.PrtObject = &m_printer;
    const Outcome outcome = printAll(second);
    // The run value is written on the first controller.
    c.state().writeRunValue();
    return outcome;
}

PrintLoop::Outcome PrintLoop::reprint(PrtPzcls &c, qint64 run, int fromPage)
{
    Connection *db = c.connection();
    if (!db)
        throw Error(QStringLiteral("没有数据库连接"), QStringLiteral("reprint"));
    const std::optional<LoggedRun> logged = PrintLog(*db).run(run);
    if (!logged)
        throw Error(QStringLiteral("no run %1 in the print log").arg(run), QStringLiteral("reprint"));
    // Kept in members for PrintLxdy to pick up. The guard clears both on every exit, so a later
    // PrintLxdy prints the controller's own selection with its own options.
    m_reprintFormat = logged->format;
    m_reprintList = PrintLog::reprintList(dialectOf(*db), run, fromPage);
    const auto reset = qScopeGuard([this] {
        m_reprintList.reset();
        m_reprintFormat.reset();
    });
    return PrintLxdy(c);
}

PrintLoop::Outcome PrintLoop::printAll(PrtPzcls &p)
{
    PzState &s = p.state();
    // Stays 0 until the list is open, so a run abandoned for an empty selection logs 0 pages.
    m_pages = 0;
    m_sheets = 0;
    m_claimedElsewhere = 0;
    m_claimingWorkstations.clear();
    startStamping(s);
    const auto stopStamping = qScopeGuard([this] { m_printer.setTrackInk(false); });
    startRun(s.Hzpz);
    m_marked = 0;
    m_renderer.printedMarks().discard();
    try {
        // An unprinted-only run claims its vouchers before the list is opened,
        // which draws the first voucher.
        const bool claiming = m_markPrinted && p.connection() && p.query() && p.query()->unprintedOnly;
        if (claiming) {
            logStart(p, 0);
            claimUnprinted(p);
        }
        if (!p.OpenList(false)) {
            abandon(LoggedRun::State::Cancelled,
                    m_claimedElsewhere > 0 ? QStringLiteral("every unprinted voucher is claimed by a run on %1")
                                                 .arg(m_claimingWorkstations.join(QStringLiteral(", ")))
                                           : QStringLiteral("no voucher selected"));
            return Outcome::Empty;
        }
        // Without claiming, the row is started once the list is open, with its record count.
        if (!claiming)
            logStart(p, s.TotalRecord);
        m_pages = 1;
        bool ended = false;
        // total fixes the loop bound and the progress total, while the end tests compare against
        // the live TotalRecord.
        const int total = s.TotalRecord;
        for (int i = 1; i <= total && !ended; ++i) {
            // The voucher's first page is drawn: the one positioning drew it.
            if (!s.OutOfRange) {
                beginVoucher(p);
                // The last record with a single page ends the document with no break after it.
                if (i == s.TotalRecord && !s.MorePages) {
                    endDocument(p);
                    ended = true;
                    break;
                }
                if (!tick(i, total))
                    throw DocumentCancelled(QStringLiteral("cancelled"));
                nextPage(p, !s.MorePages);
            }
            while (s.MorePages) {
                // Past the last page, resetPages clears MorePages, so the continue leaves the
                // loop.
                if (s.PageNo >= s.PageCount) {
                    resetPages(s);
                    continue;
                }
                s.PageNo += 1;
                p.Draw(2, i);
                if (s.OutOfRange)
                    continue;
                // The last page of the last record ends the document instead of breaking the page.
                if (i == s.TotalRecord && s.PageNo >= s.PageCount) {
                    endDocument(p);
                    ended = true;
                    break;
                }
                if (!tick(i, total))
                    throw DocumentCancelled(QStringLiteral("cancelled"));
                nextPage(p, s.PageNo >= s.PageCount);
            }
            // Draw with record 0 moves on and draws the next record's first page, which the next
            // iteration notes; it is skipped after the last record so nothing extra is drawn.
            if (!ended && i < s.TotalRecord)
                p.Draw(2, 0);
        }
        // A list that ran out before its count still closes its document.
        if (!ended)
            endDocument(p);
        resetPages(s);
        // Reports completion; the return value is ignored because nothing is left to cancel.
        tick(total, total);
    } catch (const DocumentCancelled &) {
        resetPages(s);
        abandon(LoggedRun::State::Cancelled);
        return Outcome::Cancelled;
    } catch (...) {
        resetPages(s);
        abandon(LoggedRun::State::Failed, caughtMessage());
        throw;
    }
    return Outcome::Printed;
}

} // namespace korvada
