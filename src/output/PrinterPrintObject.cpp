/*
 * Drives a CUPS queue or a PDF file through a spool PDF. The first drawing call or NewPage runs
 * ensureDocument, which creates a spool file and hands a PDF QPrinter on it to a DocumentWriter;
 * drawing calls append Ops to m_ops, which NewPage hands over in batches and EndDoc flushes.
 * EndDoc finishes the writer, appends navigation for a PDF file, checks the spool complete and
 * asks the cancel check, then renames the spool over the target or submits it through CupsJob.
 * KillDoc, the destructor and a failed EndDoc all discard the writer and spool through closeWriter
 * and dropSpool.
 */
#include "output/PrinterPrintObject.h"

#include "output/CupsJob.h"
#include "output/PdfCheck.h"
#include "output/PrinterError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintEngine>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <limits>
#include <unistd.h>
#include <utility>

#ifndef KORVADA_NO_CUPS
#include <cups/cups.h>
#endif

namespace korvada {

namespace {
// A twip is 1/1440 inch, so one twip is 25.4/1440 ≈ 0.01764 mm; dividing millimetres by it gives
// twips, e.g. A4's 210 mm width is about 11906 twips.
constexpr double MillimetresPerTwip = 25.4 / 1440.0;

// Windows bin codes (DMBIN_*) that Qt's paper sources mirror one lower.
QPrinter::PaperSource paperSourceFor(int bin, bool &known)
{
    // known starts true so every matched return leaves it set; only the fall-through clears it.
    // Bin 7, the default m_paperBin, gives PaperSource(6), while bins 12 and 13 match nothing and
    // give Auto with known false.
    known = true;
    if (bin >= 1 && bin <= 11)
        return QPrinter::PaperSource(bin - 1);
    if (bin == 14)
        return QPrinter::Cassette;
    if (bin == 15)
        return QPrinter::FormSource;
    known = false;
    return QPrinter::Auto;
}
// Qt's private key for extra job options (name, value, name, value …).
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The queue's default orientation as the scheduler keeps it ("4" landscape).
QByteArray queueOrientation(const QString &queue)
{
#ifdef KORVADA_NO_CUPS
    Q_UNUSED(queue);
    return {};
#else
    const QByteArray name = queue.toLocal8Bit();
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    // A queue the scheduler does not know, or a scheduler that does not answer, gives an empty
    // result, which leaves the orientation as Qt set it.
    if (!dest)
        return {};
    const char *value = cupsGetOption("orientation-requested", dest->num_options, dest->options);
    // The value points into dest, so it is copied into the QByteArray before cupsFreeDests
    // releases dest.
    const QByteArray result(value ? value : "");
    cupsFreeDests(1, dest);
    return result;
#endif
}

// A new, empty file beside `target` (or in `folder`) that no one else uses:
// created exclusively, so an existing file is never taken over.
QString createSpoolFile(const QString &folder, const QString &stem)
{
    // Up to 100 random names are tried, each a hidden file such as folder/.stem.0000abcd.part with
    // eight zero-padded hex digits.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3.part")
                                 .arg(folder, stem)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile f(name);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        // A name clash is retried with another name, but any other failure to open, such as an
        // unwritable or missing folder, throws at once.
        if (f.exists())
            continue;
        throw PrinterError(QStringLiteral("No file can be created in %1: %2").arg(folder, f.errorString()));
    }
    // Reached only when all 100 names were already taken.
    throw PrinterError(QStringLiteral("No free temporary name in %1").arg(folder));
}

void syncFolder(const QString &folder)
{
    // Fsync on the directory makes the rename's new directory entry durable; a folder that cannot
    // be opened is skipped without an error.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

PrinterPrintObject::PrinterPrintObject(const QString &queueName)
{
    openQueue(queueName);
}

void PrinterPrintObject::selectPrinter(const QString &queueName)
{
    // Refused mid-document because submitJob reads m_printer's settings when the document ends.
    if (m_document)
        throw PrinterError(QStringLiteral("The printer cannot change while a document is printing on %1.").arg(DeviceName()));
    if (isPdf())
        throw PrinterError(QStringLiteral("A PDF file has no printer queue to change."));
    openQueue(queueName);
    // The same values as the member initialisers, so the new queue starts as a freshly constructed
    // object would.
    m_quality = -4;
    m_paperBin = 7;
    m_duplex = 1;
}

void PrinterPrintObject::openQueue(const QString &queueName)
{
    // An empty name means the system's default printer.
    const QPrinterInfo info = queueName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(queueName);
    if (info.isNull()) {
        // A null info is either a stopped scheduler or a missing queue; the scheduler is checked
        // first so the message names the real cause.
        if (!schedulerRunning())
            throw PrinterError(CupsJob::schedulerDown());
        throw PrinterError(queueName.isEmpty() ? QStringLiteral("No printer is installed.")
                                               : QStringLiteral("Printer \"%1\" is not installed.").arg(queueName));
    }
    // Replacing the QPrinter drops every earlier setting (copies, colour mode, duplex) along with
    // the old queue.
    m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // At 1440 dpi one device unit is one twip, matching the units the rest of the class works in.
    m_printer->setResolution(1440);
    // Qt starts every queue on its own default paper, not the queue's.
    const QPageSize size = info.defaultPageSize();
    if (size.isValid())
        m_printer->setPageSize(size);
    // Qt turns landscape pages itself; a scheduler default of landscape would
    // turn the job a second time. Take the default over and ask for the page
    // as Qt laid it out.
    const QByteArray orientation = queueOrientation(info.printerName());
    // In the scheduler's orientation values, "4" is landscape and "5" reverse landscape; both are
    // taken over as Qt's landscape.
    if (orientation == "4" || orientation == "5")
        m_printer->setPageOrientation(QPageLayout::Landscape);
    // The job option orientation-requested=3 asks for portrait; submitJob reads this list back
    // from the engine and sends it with the job.
    m_printer->printEngine()->setProperty(CupsOptionsKey,
                                          QStringList{QStringLiteral("orientation-requested"), QStringLiteral("3")});
}

PrinterPrintObject::PrinterPrintObject(PdfTag, const QString &fileName)
{
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    const QFileInfo target(fileName);
    // An existing symbolic link resolves to its target so the final rename replaces the file it
    // names, not the link; a dangling link or a plain path uses the absolute path.
    m_printer->setOutputFileName(target.isSymLink() && target.exists() ? target.canonicalFilePath()
                                                                       : target.absoluteFilePath());
    m_printer->setResolution(1440);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    // Zero margins with full-page output put the drawing origin at the paper's corner.
    m_printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    m_printer->setFullPage(true);
}

std::unique_ptr<PrinterPrintObject> PrinterPrintObject::toPdf(const QString &fileName)
{
    return std::unique_ptr<PrinterPrintObject>(new PrinterPrintObject(PdfTag{}, fileName));
}

PrinterPrintObject::~PrinterPrintObject()
{
    // A document never ended is abandoned: its spool file goes.
    closeWriter();
    // closeWriter runs first so the writer abandons the file before dropSpool removes it.
    dropSpool();
}

QStringList PrinterPrintObject::printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString PrinterPrintObject::defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

bool PrinterPrintObject::schedulerRunning()
{
    return CupsJob::schedulerRunning();
}

void PrinterPrintObject::requireQueue(const QString &queue)
{
    const QStringList names = printerNames();
    // A missing queue is reported with the installed names joined by commas; with the scheduler
    // down that list would be empty, so the stopped scheduler is named instead.
    if (names.contains(queue))
        return;
    if (!schedulerRunning())
        throw PrinterError(CupsJob::schedulerDown());
    throw PrinterError(QStringLiteral("No printer queue '%1'").arg(queue), names.join(QStringLiteral(", ")));
}

bool PrinterPrintObject::isPdf() const
{
    return m_printer->outputFormat() == QPrinter::PdfFormat;
}

QString PrinterPrintObject::DeviceName() const
{
    return isPdf() ? m_printer->outputFileName() : m_printer->printerName();
}

QString PrinterPrintObject::outputFileName() const
{
    return m_printer->outputFileName();
}

void PrinterPrintObject::setPdfFileName(const QString &fileName)
{
    if (!isPdf())
        throw PrinterError(QStringLiteral("A printer queue has no file name to set."));
    const QString target = QFileInfo(fileName).absoluteFilePath();
    // While printing, the spool sits in the old target's folder and finishPdfFile moves it with
    // rename, so the new name must stay in that folder.
    if (m_document && QFileInfo(target).absolutePath() != QFileInfo(outputFileName()).absolutePath())
        throw PrinterError(QStringLiteral("The PDF printing now can only be renamed within its folder."), target);
    m_printer->setOutputFileName(target);
}

int PrinterPrintObject::PaperSize() const
{
    // windowsId gives the Windows paper code of the current size, 256 when it is custom.
    return m_printer->pageLayout().pageSize().windowsId();
}

void PrinterPrintObject::setPaperSize(int windowsCode)
{
    // Codes Qt does not know map to Custom and are ignored, so the current size stays.
    const QPageSize::PageSizeId id = QPageSize::id(windowsCode);
    if (id != QPageSize::Custom)
        m_printer->setPageSize(QPageSize(id));
}

// Millimetres rather than points: Qt keeps whole points, 2 mm short on A4.
double PrinterPrintObject::Width() const
{
    // fullRect follows the orientation: A4 portrait is about 11906 twips wide, landscape about
    // 16838.
    return m_printer->pageLayout().fullRect(QPageLayout::Millimeter).width() / MillimetresPerTwip;
}

double PrinterPrintObject::Height() const
{
    return m_printer->pageLayout().fullRect(QPageLayout::Millimeter).height() / MillimetresPerTwip;
}

void PrinterPrintObject::setWidth(double twips)
{
    // Width and height follow the orientation, the page size is kept portrait.
    const QSizeF portrait = m_printer->pageLayout().pageSize().size(QPageSize::Millimeter);
    // The page size is held portrait, so in landscape the requested width becomes the portrait
    // height; setWidth(16838) on landscape A4 keeps 210 mm and sets about 297 mm. ExactMatch picks
    // a standard size only when it is exactly equal, else the size is custom.
    const double mm = twips * MillimetresPerTwip;
    const QSizeF size = Orientation() == Landscape ? QSizeF(portrait.width(), mm) : QSizeF(mm, portrait.height());
    m_printer->setPageSize(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
}

void PrinterPrintObject::setHeight(double twips)
{
    const QSizeF portrait = m_printer->pageLayout().pageSize().size(QPageSize::Millimeter);
    const double mm = twips * MillimetresPerTwip;
    // The mirror of setWidth: in landscape the height replaces the portrait width.
    const QSizeF size = Orientation() == Landscape ? QSizeF(mm, portrait.height()) : QSizeF(portrait.width(), mm);
    m_printer->setPageSize(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
}

int PrinterPrintObject::Orientation() const
{
    return m_printer->pageLayout().orientation() == QPageLayout::Landscape ? Landscape : Portrait;
}

void PrinterPrintObject::setOrientation(int orientation)
{
    m_printer->setPageOrientation(orientation == Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void PrinterPrintObject::setPrintQuality(int quality)
{
    // Output is vector data at 1440 dpi; the value is kept for the settings store.
    m_quality = quality;
}

int PrinterPrintObject::Copies() const
{
    return m_printer->copyCount();
}

void PrinterPrintObject::setCopies(int copies)
{
    // Counts below 1 are raised to 1.
    m_printer->setCopyCount(std::max(1, copies));
}

int PrinterPrintObject::Duplex() const
{
    return m_duplex;
}

void PrinterPrintObject::setDuplex(int duplex)
{
    // Kept as given: a PDF file (or a queue without duplex) ignores it, yet
    // the printer settings store reads back what was set.
    m_duplex = duplex == 2 || duplex == 3 ? duplex : 1;
    // Codes other than 2 and 3 give no duplex, matching the 1 stored in m_duplex.
    m_printer->setDuplex(duplex == 2 ? QPrinter::DuplexLongSide
                         : duplex == 3 ? QPrinter::DuplexShortSide
                                       : QPrinter::DuplexNone);
}

int PrinterPrintObject::ColorMode() const
{
    // Anything other than grayscale reports as colour (2).
    return m_printer->colorMode() == QPrinter::GrayScale ? 1 : 2;
}

void PrinterPrintObject::setColorMode(int mode)
{
    m_printer->setColorMode(mode == 1 ? QPrinter::GrayScale : QPrinter::Color);
}

void PrinterPrintObject::setPaperBin(int bin)
{
    // Every code is kept for reading back, but only codes paperSourceFor knows change the source;
    // 12 leaves the previous source in place.
    m_paperBin = bin;
    bool known = false;
    const QPrinter::PaperSource source = paperSourceFor(bin, known);
    if (known)
        m_printer->setPaperSource(source);
}

bool PrinterPrintObject::supportsCustomPageSizes() const
{
    // A PDF file takes any page size, so only a queue is asked.
    return isPdf() || QPrinterInfo(*m_printer).supportsCustomPageSizes();
}

std::unique_ptr<QPrinter> PrinterPrintObject::beginDocument()
{
    // Removes a spool left by an earlier failed attempt, and clears the job id so
    // outputDescription does not name a previous job.
    dropSpool();
    m_jobId = 0;
    if (isPdf()) {
        const QFileInfo target(outputFileName());
        // The PDF spool sits beside its target so finishPdfFile can rename it within one folder.
        m_spool = createSpoolFile(target.absolutePath(), target.fileName());
    } else {
        m_spool = createSpoolFile(QDir::tempPath(), QStringLiteral("korvada-job"));
    }
    // m_spoolEntry takes the path; dropSpool and finishPdfFile reset it together with m_spool.
    m_spoolEntry.reset(m_spool);
    // The queue's page layout (paper, orientation, printable area) as Qt's own
    // CUPS engine would write it; the scheduler gets the file as it is.
    auto writer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    writer->setOutputFormat(QPrinter::PdfFormat);
    writer->setOutputFileName(m_spool);
    writer->setResolution(1440);
    // m_documentLayout, fixed by ensureDocument before this call, rather than m_printer's current
    // layout, so the sheet is upright for several pages a sheet.
    writer->setPageLayout(m_documentLayout);
    writer->setFullPage(m_printer->fullPage());
    writer->setColorMode(m_printer->colorMode());
    writer->setDocName(m_printer->docName());
    writer->setCreator(QStringLiteral("Korvada"));
    // Title, creator and PDF/A only apply to a PDF file; a queue's job keeps the printer's
    // document name and the fixed creator.
    if (isPdf()) {
        if (!m_info.title.isEmpty())
            writer->setDocName(m_info.title);
        if (!m_info.creator.isEmpty())
            writer->setCreator(m_info.creator);
        if (m_info.archival)
            writer->setPdfVersion(QPrinter::PdfVersion_A1b);
    }
    return writer;
}

QPageLayout PrinterPrintObject::sheetPageLayout() const
{
    QPageLayout layout = m_printer->pageLayout();
    // Several pages a sheet always use an upright sheet, whatever orientation the printer has.
    if (m_perSheet > 1)
        layout.setOrientation(QPageLayout::Portrait);
    return layout;
}

SheetLayout PrinterPrintObject::sheetLayout() const
{
    const QPageLayout layout = sheetPageLayout();
    auto twips = [](const QRectF &mm) {
        return QRectF(mm.topLeft() / MillimetresPerTwip, mm.size() / MillimetresPerTwip);
    };
    const QRectF paper = twips(layout.fullRect(QPageLayout::Millimeter));
    const QRectF printable = twips(layout.paintRect(QPageLayout::Millimeter));
    // Both rectangles are shifted so the origin is the paper's corner for full-page output, else
    // the printable area's corner: with a 10 mm top margin and no full page, the paper's top lands
    // at about -567 twips.
    const QPointF origin = m_printer->fullPage() ? paper.topLeft() : printable.topLeft();
    return SheetLayout(m_perSheet, paper.translated(-origin), printable.translated(-origin));
}

void PrinterPrintObject::openSlot(double right, double bottom)
{
    // With one page a sheet there is no layout and nothing to track.
    if (!m_layout)
        return;
    if (!m_placeOp) {
        // The sheet's first drawing pushes a Place op with size 1 and then one Line op of width 1
        // per cut mark; m_marked keeps that to once per sheet.
        if (!m_marked) {
            m_marked = true;
            DocumentWriter::Op sheet{DocumentWriter::Op::Kind::Place};
            sheet.size = 1;
            m_ops.push_back(sheet);
            for (const QLineF &mark : m_layout->cutMarks()) {
                DocumentWriter::Op line{DocumentWriter::Op::Kind::Line};
                line.width = 1;
                line.from = mark.p1();
                line.to = mark.p2();
                m_ops.push_back(line);
            }
        }
        // An index is stored rather than a reference, since later push_backs may reallocate m_ops.
        m_placeOp = m_ops.size();
        m_ops.push_back(DocumentWriter::Op{DocumentWriter::Op::Kind::Place});
        m_right = 0;
        m_bottom = 0;
    }
    // The extent is the furthest right and bottom reached by any drawing of this page so far.
    m_right = std::max(m_right, right);
    m_bottom = std::max(m_bottom, bottom);
}

void PrinterPrintObject::placeSlot()
{
    // A page that drew nothing opened no Place op and is left as it is.
    if (!m_placeOp)
        return;
    const QSizeF extent(m_right, m_bottom);
    DocumentWriter::Op &place = m_ops[*m_placeOp];
    place.from = m_layout->origin(m_slot);
    // The page goes to its slot's origin, scaled by what SheetLayout allows for its drawn extent;
    // the reset lets the next page open a fresh Place op.
    place.size = m_layout->scaleFor(extent);
    m_placeOp.reset();
}

void PrinterPrintObject::ensureDocument()
{
    if (m_document)
        return;
    // The layout is fixed when the document starts, so later changes to orientation or pages per
    // sheet apply only to the next document.
    m_documentLayout = sheetPageLayout();
    m_layout.reset();
    if (m_perSheet > 1)
        m_layout = sheetLayout();
    m_sheet = 1;
    m_slot = 0;
    m_marked = false;
    m_placeOp.reset();
    m_document = std::make_unique<DocumentWriter>(beginDocument(), DeviceName(), m_drawingThread);
    // Zero forces the first text of the document to send its font to the new writer.
    m_sentFont = 0;
    try {
        m_document->start();
    } catch (...) {
        // A writer that cannot start is dropped together with its spool, so no half-open document
        // remains and the next drawing tries again.
        m_document.reset();
        dropSpool();
        throw;
    }
}

void PrinterPrintObject::sendPages()
{
    m_document->submit(m_ops);
}

void PrinterPrintObject::NewPage()
{
    ensureDocument();
    placeSlot();
    // Slots left on the sheet: the next page takes the next slot with no new sheet. With 3 per
    // sheet, the slots run 0, 1, 2, and the third NewPage starts sheet 2 at slot 0.
    if (m_layout && m_slot + 1 < m_layout->perSheet()) {
        ++m_slot;
        return;
    }
    m_slot = 0;
    ++m_sheet;
    // A new sheet needs its cut marks drawn again.
    m_marked = false;
    m_ops.push_back(DocumentWriter::Op{DocumentWriter::Op::Kind::NewPage});
    // Several pages at a time: each hand-over may wake the other thread.
    if (m_ops.size() >= 2048)
        sendPages();
}

void PrinterPrintObject::closeWriter()
{
    // abandon tells the writer to stop; the spool file is left for dropSpool.
    if (m_document)
        m_document->abandon();
    m_document.reset();
    m_ops.clear();
    // The outline belongs to the document being dropped, so it is not carried into the next one.
    m_sections.clear();
    m_placeOp.reset();
    m_sheet = 1;
    m_slot = 0;
}

void PrinterPrintObject::dropSpool()
{
    // A failed removal is not reported.
    if (!m_spool.isEmpty())
        QFile::remove(m_spool);
    m_spool.clear();
    m_spoolEntry.reset();
}

void PrinterPrintObject::EndDoc()
{
    // Without a document started there is nothing to end, and no empty file or job is made.
    if (!m_document)
        return;
    try {
        placeSlot();
        sendPages();
        // Ending the document is when Qt embeds the fonts, the run's memory
        // peak: the texts of the pages drawn are no longer needed by then.
        dropTextCaches();
#ifdef __GLIBC__
        // Returns freed heap to the system before that peak.
        malloc_trim(0);
#endif
        // The writer is released and the counters are reset before checking the result, so a
        // failure leaves no document open.
        const bool failed = !m_document->finish();
        m_document.reset();
        m_sheet = 1;
        m_slot = 0;
        if (failed)
            throw PrinterError(QStringLiteral("The document could not be finished on %1.").arg(DeviceName()));
        if (isPdf()) {
            try {
                // std::exchange leaves m_sections empty, so the outline is used once. The
                // navigation goes into the spool before the check, so the check covers it.
                PdfNavigation::append(m_spool, m_info, std::exchange(m_sections, {}));
            } catch (const PrinterError &) {
                // A spool that vanished is for the check to report.
                if (QFileInfo::exists(m_spool))
                    throw;
            }
        }
        // A queue's job is described by its queue in the check's message, since it has no file
        // name of its own.
        PdfCheck::requireComplete(m_spool, isPdf() ? outputFileName() : QStringLiteral("the job for %1").arg(DeviceName()));
        // The last moment the document can be abandoned with nothing out.
        if (m_cancelled && m_cancelled())
            throw DocumentCancelled(QStringLiteral("cancelled before %1 received the document").arg(DeviceName()));
        if (isPdf())
            finishPdfFile();
        else
            submitJob();
    } catch (...) {
        // Any failure, including cancellation, abandons the writer and removes the spool, so
        // nothing reaches the target or the queue.
        closeWriter();
        dropSpool();
        throw;
    }
    // After a rename m_spool is already empty; for a queue this removes the spool once the
    // scheduler has the job.
    dropSpool();
}

void PrinterPrintObject::finishPdfFile()
{
    const QString target = outputFileName();
    // rename replaces an existing target in one step, so the target is either the old file or the
    // complete new one.
    if (::rename(QFile::encodeName(m_spool).constData(), QFile::encodeName(target).constData()) != 0) {
        // errno is read at once, before another call can change it.
        const int error = errno;
        throw PrinterError(QStringLiteral("The PDF could not be put in place: %1").arg(QString::fromLocal8Bit(std::strerror(error))),
                           target);
    }
    // Cleared so dropSpool in EndDoc does not delete the file now at the target's name.
    m_spool.clear();
    m_spoolEntry.reset();
    syncFolder(QFileInfo(target).absolutePath());
}

void PrinterPrintObject::submitJob()
{
#ifdef KORVADA_NO_CUPS
    throw PrinterError(QStringLiteral("This build has no CUPS: nothing can be sent to %1.").arg(DeviceName()));
#else
    // The job options Qt's own CUPS engine sends, plus the extra ones set on
    // the printer (the page as laid out, the print dialog's choices).
    const QPageLayout layout = m_documentLayout;
    CupsJob::Options options;
    auto add = [&options](const QByteArray &name, const QByteArray &value) { options.append({name, value}); };
    add("media", layout.pageSize().key().toLocal8Bit());
    const int copies = m_printer->copyCount();
    if (copies > 1) {
        add("copies", QByteArray::number(copies));
        if (m_printer->collateCopies())
            add("Collate", "True");
    }
    switch (m_printer->duplex()) {
    case QPrinter::DuplexNone:
        add("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        // Automatic duplex binds on the long edge for a portrait sheet and on the short edge for
        // landscape.
        add("sides", layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        add("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        add("sides", "two-sided-short-edge");
        break;
    }
    if (m_printer->colorMode() == QPrinter::GrayScale)
        add("print-color-mode", "monochrome");
    if (layout.orientation() == QPageLayout::Landscape)
        add("landscape", "");
    const QStringList extra = m_printer->printEngine()->property(CupsOptionsKey).toStringList();
    // The list holds name, value pairs; a trailing name without a value is skipped.
    for (qsizetype i = 0; i + 1 < extra.size(); i += 2)
        add(extra.at(i).toLocal8Bit(), extra.at(i + 1).toLocal8Bit());
    // An empty document name falls back to "korvada" as the job title.
    const QByteArray title = (m_printer->docName().isEmpty() ? QStringLiteral("korvada") : m_printer->docName()).toUtf8();

    CupsJob job(m_printer->printerName());
    job.send(m_spool, title, options);
    // The id is recorded before follow, so jobId and outputDescription name the job even when
    // waiting for it throws.
    m_jobId = job.id();
    job.follow(m_wait, m_cancelled);
#endif
}

void PrinterPrintObject::KillDoc()
{
    // Without a document there is nothing to abandon; the spool of a finished document is already
    // gone.
    if (!m_document)
        return;
    closeWriter();
    dropSpool();
}

QString PrinterPrintObject::outputDescription() const
{
    if (isPdf())
        return QStringLiteral("the PDF %1").arg(outputFileName());
    // A positive job id names the last submitted job; otherwise only the queue is given.
    if (m_jobId > 0)
        return QStringLiteral("job %1 on queue %2").arg(m_jobId).arg(DeviceName());
    return QStringLiteral("queue %1").arg(DeviceName());
}

void PrinterPrintObject::setWaitForCompletion(bool wait)
{
    m_wait = wait;
}

void PrinterPrintObject::setCancelCheck(std::function<bool()> cancelled)
{
    m_cancelled = std::move(cancelled);
}

void PrinterPrintObject::drawText(const QPointF &topLeft, const QString &text)
{
    // A lone carriage return starts the document without marking the page.
    ensureDocument();
    QString visible = text;
    // Line breaks are stripped; a text of nothing else draws nothing but has already started the
    // document above.
    visible.remove(u'\r').remove(u'\n');
    if (visible.isEmpty())
        return;
    // The page's extent grows to this text's far corner, measured with the current font.
    if (m_layout)
        openSlot(topLeft.x() + TextWidth(visible), topLeft.y() + TextHeight(visible));
    // A Font op goes out only when the font changed since the last one sent, not for every text.
    if (m_sentFont != fontSerial()) {
        m_sentFont = fontSerial();
        DocumentWriter::Op font{DocumentWriter::Op::Kind::Font};
        font.text = Fontname();
        font.size = Fontsize();
        font.bold = FontBold();
        m_ops.push_back(std::move(font));
    }
    // Shaped here, where the fit measured it already, to spare the drawing
    // thread, which has the PDF to write; a text that needs another font for
    // some characters is shaped there, with that thread's own fonts.
    const QList<QGlyphRun> &runs = glyphRuns(visible);
    // Only one glyph run in the object's own raw font can go as glyphs; several runs mean fallback
    // fonts, so the text goes as a Text op.
    if (runs.size() == 1 && runs.front().rawFont() == rawFont()) {
        const QGlyphRun &run = runs.front();
        DocumentWriter::Op op{DocumentWriter::Op::Kind::Glyphs};
        op.color = ForeColor();
        op.from = topLeft;
        op.glyphs = run.glyphIndexes();
        op.positions = run.positions();
        op.overline = run.overline();
        op.underline = run.underline();
        op.strikeOut = run.strikeOut();
        m_ops.push_back(std::move(op));
        return;
    }
    DocumentWriter::Op op{DocumentWriter::Op::Kind::Text};
    op.color = ForeColor();
    op.from = topLeft;
    op.text = std::move(visible);
    m_ops.push_back(std::move(op));
}

void PrinterPrintObject::drawLine(const QPointF &from, const QPointF &to, int bgr, int widthPixels)
{
    ensureDocument();
    // The line's extent is its larger x and larger y, whichever end they come from.
    if (m_layout)
        openSlot(std::max(from.x(), to.x()), std::max(from.y(), to.y()));
    DocumentWriter::Op op{DocumentWriter::Op::Kind::Line};
    op.color = bgr;
    op.width = widthPixels;
    op.from = from;
    op.to = to;
    m_ops.push_back(op);
}

} // namespace korvada
