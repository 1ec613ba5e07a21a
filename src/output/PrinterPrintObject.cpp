#include "output/PrinterPrintObject.h"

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
constexpr double MillimetresPerTwip = 25.4 / 1440.0;

// Windows bin codes (DMBIN_*) that Qt's paper sources mirror one lower.
QPrinter::PaperSource paperSourceFor(int bin, bool &known)
{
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
    if (!dest)
        return {};
    const char *value = cupsGetOption("orientation-requested", dest->num_options, dest->options);
    const QByteArray result(value ? value : "");
    cupsFreeDests(1, dest);
    return result;
#endif
}

// A new, empty file beside `target` (or in `folder`) that no one else uses:
// created exclusively, so an existing file is never taken over.
QString createSpoolFile(const QString &folder, const QString &stem)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3.part")
                                 .arg(folder, stem)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile f(name);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (f.exists())
            continue;
        throw PrinterError(QStringLiteral("No file can be created in %1: %2").arg(folder, f.errorString()));
    }
    throw PrinterError(QStringLiteral("No free temporary name in %1").arg(folder));
}

// Reads a file forwards through a small buffer: the PDF of a long run is
// hundreds of megabytes, and its check must not hold it in memory.
class ForwardReader
{
public:
    ForwardReader(int fd, qint64 from) : m_fd(fd), m_pos(from) {}
    // The next byte, or -1 at the end (or on a read error).
    int get()
    {
        if (m_at == m_len && !fill())
            return -1;
        return static_cast<unsigned char>(m_buf[m_at++]);
    }
    void restart(qint64 from)
    {
        m_pos = from;
        m_len = m_at = 0;
    }
    // The offset of the byte get() returns next.
    qint64 pos() const { return m_pos - m_len + m_at; }
    int peek()
    {
        if (m_at == m_len && !fill())
            return -1;
        return static_cast<unsigned char>(m_buf[m_at]);
    }

private:
    bool fill()
    {
        const ssize_t n = ::pread(m_fd, m_buf, sizeof m_buf, m_pos);
        if (n <= 0)
            return false;
        m_pos += n;
        m_len = int(n);
        m_at = 0;
        return true;
    }
    int m_fd;
    qint64 m_pos;
    char m_buf[64 * 1024];
    int m_len = 0;
    int m_at = 0;
};

QByteArray readAt(int fd, qint64 offset, qint64 length)
{
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    const ssize_t n = ::pread(fd, out.data(), size_t(length), offset);
    out.truncate(n > 0 ? qsizetype(n) : 0);
    return out;
}

// Why the file `fd` (of `size` bytes) is not a whole PDF as Qt writes it, or
// empty when it is: the header, the %%EOF of the trailer, a startxref
// pointing at the xref table, and every object that table lists at the
// offset it gives; an update appended to it (the outline) is followed
// through its /Prev back to Qt's own table. A write cut short or lost
// anywhere breaks one of them.
QString pdfDefect(int fd, qint64 size)
{
    if (readAt(fd, 0, 5) != "%PDF-")
        return QStringLiteral("no PDF header");
    // The trailer is a few hundred bytes; a tail this long holds it whole.
    const qint64 tailStart = std::max<qint64>(0, size - 4096);
    const QByteArray tail = readAt(fd, tailStart, size - tailStart);
    if (!tail.trimmed().endsWith("%%EOF"))
        return QStringLiteral("the end of the file is missing");
    const qsizetype start = tail.lastIndexOf("startxref");
    if (start < 0)
        return QStringLiteral("no cross-reference pointer");
    ForwardReader in(fd, tailStart + start + 9);
    auto skipBlanks = [&] {
        while (in.peek() >= 0 && std::isspace(in.peek()))
            in.get();
    };
    auto number = [&]() -> qint64 {
        skipBlanks();
        qint64 n = -1;
        while (in.peek() >= 0 && std::isdigit(in.peek())) {
            n = (n < 0 ? 0 : n * 10) + (in.get() - '0');
            if (n > std::numeric_limits<qint32>::max())
                return -1;
        }
        return n;
    };
    qint64 xref = number();
    if (xref <= 0 || xref >= size || readAt(fd, xref, 4) != "xref")
        return QStringLiteral("the cross-reference table is not where the trailer says");
    in.restart(xref + 4);
    for (;;) {
        skipBlanks();
        if (in.peek() < 0)
            break;
        if (readAt(fd, in.pos(), 7) == "trailer") {
            // The trailer dictionary ends before its startxref.
            const QByteArray trailer = readAt(fd, in.pos(), 4096);
            const QByteArray dictionary = trailer.left(trailer.indexOf("startxref"));
            const qsizetype prev = dictionary.indexOf("/Prev");
            if (prev < 0)
                return QString();
            in.restart(in.pos() + prev + 5);
            const qint64 earlier = number();
            // Each section points further back, so the walk ends.
            if (earlier <= 0 || earlier >= xref || readAt(fd, earlier, 4) != "xref")
                return QStringLiteral("an earlier cross-reference table is not where the update says");
            xref = earlier;
            in.restart(xref + 4);
            continue;
        }
        const qint64 first = number();
        const qint64 count = number();
        if (first < 0 || count < 0)
            return QStringLiteral("the cross-reference table is damaged");
        for (qint64 i = 0; i < count; ++i) {
            const qint64 offset = number();
            const qint64 generation = number();
            skipBlanks();
            const int kind = in.get();
            if (offset < 0 || offset >= size || generation < 0 || kind < 0)
                return QStringLiteral("the cross-reference table is damaged");
            if (kind != 'n')
                continue;
            const QByteArray object = QByteArray::number(first + i) + ' ' + QByteArray::number(generation) + " obj";
            if (readAt(fd, offset, object.size()) != object)
                return QStringLiteral("object %1 is not where the table says").arg(first + i);
        }
    }
    return QStringLiteral("the trailer is missing");
}

// Reads the finished spool file back: the writer does not report failed
// writes (a full disk, a file size limit), the file does. `shownAs` names the
// output in messages.
void checkCompletePdf(const QString &path, const QString &shownAs)
{
    QFile f(path);
    if (!f.exists())
        throw PrinterError(QStringLiteral("The PDF vanished while it was written (was its folder removed?)"), shownAs);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw PrinterError(QStringLiteral("The PDF just written cannot be read back: %1").arg(f.errorString()), shownAs);
    // On disk before it replaces anything: a crash after the rename must not
    // leave an empty file where the previous one was.
    if (::fsync(f.handle()) != 0)
        throw PrinterError(QStringLiteral("The PDF could not be written to disk: %1").arg(QString::fromLocal8Bit(std::strerror(errno))), shownAs);
    const QString defect = pdfDefect(f.handle(), f.size());
    if (!defect.isEmpty())
        throw PrinterError(QStringLiteral("The PDF was not written completely (%1; is the disk full?)").arg(defect), shownAs);
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

#ifndef KORVADA_NO_CUPS
QString cupsMessage()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// The job's state as the scheduler reports it (IPP job-state), or 0 when it
// cannot be asked.
int jobState(const QByteArray &queue, int job)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    int state = 0;
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t *a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            state = ippGetInteger(a, 0);
    }
    ippDelete(response);
    return state;
}

QString jobStateText(int state)
{
    switch (state) {
    case IPP_JSTATE_CANCELED:
        return QStringLiteral("cancelled");
    case IPP_JSTATE_ABORTED:
        return QStringLiteral("aborted");
    case IPP_JSTATE_STOPPED:
        return QStringLiteral("stopped");
    default:
        return QString::number(state);
    }
}
#endif

QString schedulerDown()
{
#ifdef KORVADA_NO_CUPS
    return QStringLiteral("The CUPS scheduler is not running");
#else
    return QStringLiteral("The CUPS scheduler is not running (no answer at %1)").arg(QString::fromLocal8Bit(cupsServer()));
#endif
}

} // namespace

PrinterPrintObject::PrinterPrintObject(const QString &queueName)
{
    openQueue(queueName);
}

void PrinterPrintObject::selectPrinter(const QString &queueName)
{
    if (m_document)
        throw PrinterError(QStringLiteral("The printer cannot change while a document is printing on %1.").arg(DeviceName()));
    if (isPdf())
        throw PrinterError(QStringLiteral("A PDF file has no printer queue to change."));
    openQueue(queueName);
    m_quality = -4;
    m_paperBin = 7;
    m_duplex = 1;
}

void PrinterPrintObject::openQueue(const QString &queueName)
{
    const QPrinterInfo info = queueName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(queueName);
    if (info.isNull()) {
        if (!schedulerRunning())
            throw PrinterError(schedulerDown());
        throw PrinterError(queueName.isEmpty() ? QStringLiteral("No printer is installed.")
                                               : QStringLiteral("Printer \"%1\" is not installed.").arg(queueName));
    }
    m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    m_printer->setResolution(1440);
    // Qt starts every queue on its own default paper, not the queue's.
    const QPageSize size = info.defaultPageSize();
    if (size.isValid())
        m_printer->setPageSize(size);
    // Qt turns landscape pages itself; a scheduler default of landscape would
    // turn the job a second time. Take the default over and ask for the page
    // as Qt laid it out.
    const QByteArray orientation = queueOrientation(info.printerName());
    if (orientation == "4" || orientation == "5")
        m_printer->setPageOrientation(QPageLayout::Landscape);
    m_printer->printEngine()->setProperty(CupsOptionsKey,
                                          QStringList{QStringLiteral("orientation-requested"), QStringLiteral("3")});
}

PrinterPrintObject::PrinterPrintObject(PdfTag, const QString &fileName)
{
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    const QFileInfo target(fileName);
    m_printer->setOutputFileName(target.isSymLink() && target.exists() ? target.canonicalFilePath()
                                                                       : target.absoluteFilePath());
    m_printer->setResolution(1440);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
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
#ifdef KORVADA_NO_CUPS
    return true; // the queues are whatever the platform lists
#else
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
#endif
}

void PrinterPrintObject::requireQueue(const QString &queue)
{
    const QStringList names = printerNames();
    if (names.contains(queue))
        return;
    if (!schedulerRunning())
        throw PrinterError(schedulerDown());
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
    if (m_document && QFileInfo(target).absolutePath() != QFileInfo(outputFileName()).absolutePath())
        throw PrinterError(QStringLiteral("The PDF printing now can only be renamed within its folder."), target);
    m_printer->setOutputFileName(target);
}

int PrinterPrintObject::PaperSize() const
{
    return m_printer->pageLayout().pageSize().windowsId();
}

void PrinterPrintObject::setPaperSize(int windowsCode)
{
    const QPageSize::PageSizeId id = QPageSize::id(windowsCode);
    if (id != QPageSize::Custom)
        m_printer->setPageSize(QPageSize(id));
}

// Millimetres rather than points: Qt keeps whole points, 2 mm short on A4.
double PrinterPrintObject::Width() const
{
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
    const double mm = twips * MillimetresPerTwip;
    const QSizeF size = Orientation() == Landscape ? QSizeF(portrait.width(), mm) : QSizeF(mm, portrait.height());
    m_printer->setPageSize(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
}

void PrinterPrintObject::setHeight(double twips)
{
    const QSizeF portrait = m_printer->pageLayout().pageSize().size(QPageSize::Millimeter);
    const double mm = twips * MillimetresPerTwip;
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
    m_printer->setDuplex(duplex == 2 ? QPrinter::DuplexLongSide
                         : duplex == 3 ? QPrinter::DuplexShortSide
                                       : QPrinter::DuplexNone);
}

int PrinterPrintObject::ColorMode() const
{
    return m_printer->colorMode() == QPrinter::GrayScale ? 1 : 2;
}

void PrinterPrintObject::setColorMode(int mode)
{
    m_printer->setColorMode(mode == 1 ? QPrinter::GrayScale : QPrinter::Color);
}

void PrinterPrintObject::setPaperBin(int bin)
{
    m_paperBin = bin;
    bool known = false;
    const QPrinter::PaperSource source = paperSourceFor(bin, known);
    if (known)
        m_printer->setPaperSource(source);
}

bool PrinterPrintObject::supportsCustomPageSizes() const
{
    return isPdf() || QPrinterInfo(*m_printer).supportsCustomPageSizes();
}

std::unique_ptr<QPrinter> PrinterPrintObject::beginDocument()
{
    dropSpool();
    m_jobId = 0;
    if (isPdf()) {
        const QFileInfo target(outputFileName());
        m_spool = createSpoolFile(target.absolutePath(), target.fileName());
    } else {
        m_spool = createSpoolFile(QDir::tempPath(), QStringLiteral("korvada-job"));
    }
    m_spoolEntry.reset(m_spool);
    // The queue's page layout (paper, orientation, printable area) as Qt's own
    // CUPS engine would write it; the scheduler gets the file as it is.
    auto writer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    writer->setOutputFormat(QPrinter::PdfFormat);
    writer->setOutputFileName(m_spool);
    writer->setResolution(1440);
    writer->setPageLayout(m_printer->pageLayout());
    writer->setFullPage(m_printer->fullPage());
    writer->setColorMode(m_printer->colorMode());
    writer->setDocName(m_printer->docName());
    writer->setCreator(QStringLiteral("Korvada"));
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

void PrinterPrintObject::ensureDocument()
{
    if (m_document)
        return;
    m_document = std::make_unique<DocumentWriter>(beginDocument(), DeviceName(), m_drawingThread);
    m_sentFont = 0;
    try {
        m_document->start();
    } catch (...) {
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
    m_ops.push_back(DocumentWriter::Op{DocumentWriter::Op::Kind::NewPage});
    // Several pages at a time: each hand-over may wake the other thread.
    if (m_ops.size() >= 2048)
        sendPages();
}

void PrinterPrintObject::closeWriter()
{
    if (m_document)
        m_document->abandon();
    m_document.reset();
    m_ops.clear();
    m_sections.clear();
}

void PrinterPrintObject::dropSpool()
{
    if (!m_spool.isEmpty())
        QFile::remove(m_spool);
    m_spool.clear();
    m_spoolEntry.reset();
}

void PrinterPrintObject::EndDoc()
{
    if (!m_document)
        return;
    try {
        sendPages();
        // Ending the document is when Qt embeds the fonts, the run's memory
        // peak: the texts of the pages drawn are no longer needed by then.
        dropTextCaches();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        const bool failed = !m_document->finish();
        m_document.reset();
        if (failed)
            throw PrinterError(QStringLiteral("The document could not be finished on %1.").arg(DeviceName()));
        if (isPdf()) {
            try {
                PdfNavigation::append(m_spool, m_info, std::exchange(m_sections, {}));
            } catch (const PrinterError &) {
                // A spool that vanished is for the check to report.
                if (QFileInfo::exists(m_spool))
                    throw;
            }
        }
        checkCompletePdf(m_spool, isPdf() ? outputFileName() : QStringLiteral("the job for %1").arg(DeviceName()));
        // The last moment the document can be abandoned with nothing out.
        if (m_cancelled && m_cancelled())
            throw DocumentCancelled(QStringLiteral("cancelled before %1 received the document").arg(DeviceName()));
        if (isPdf())
            finishPdfFile();
        else
            submitJob();
    } catch (...) {
        closeWriter();
        dropSpool();
        throw;
    }
    dropSpool();
}

void PrinterPrintObject::finishPdfFile()
{
    const QString target = outputFileName();
    if (::rename(QFile::encodeName(m_spool).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        throw PrinterError(QStringLiteral("The PDF could not be put in place: %1").arg(QString::fromLocal8Bit(std::strerror(error))),
                           target);
    }
    m_spool.clear();
    m_spoolEntry.reset();
    syncFolder(QFileInfo(target).absolutePath());
}

void PrinterPrintObject::submitJob()
{
#ifdef KORVADA_NO_CUPS
    throw PrinterError(QStringLiteral("This build has no CUPS: nothing can be sent to %1.").arg(DeviceName()));
#else
    // The queue without an instance suffix, as the scheduler knows it.
    const QByteArray queue = m_printer->printerName().section(u'/', 0, 0).toLocal8Bit();
    const QString where = QStringLiteral("queue %1").arg(QString::fromLocal8Bit(queue));

    // The job options Qt's own CUPS engine sends, plus the extra ones set on
    // the printer (the page as laid out, the print dialog's choices).
    const QPageLayout layout = m_printer->pageLayout();
    int count = 0;
    cups_option_t *cupsOptions = nullptr;
    auto add = [&](const QByteArray &name, const QByteArray &value) {
        count = cupsAddOption(name.constData(), value.constData(), count, &cupsOptions);
    };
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
    for (qsizetype i = 0; i + 1 < extra.size(); i += 2)
        add(extra.at(i).toLocal8Bit(), extra.at(i + 1).toLocal8Bit());
    const QByteArray title = (m_printer->docName().isEmpty() ? QStringLiteral("korvada") : m_printer->docName()).toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(), count, cupsOptions);
    cupsFreeOptions(count, cupsOptions);
    if (job <= 0)
        throw PrinterError(QStringLiteral("The %1 did not accept the job: %2").arg(where, cupsMessage()));

    auto fail = [&](const QString &what) {
        const QString reason = cupsMessage();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        throw PrinterError(QStringLiteral("Job %1 on the %2 %3: %4").arg(job).arg(where, what, reason));
    };
    QFile spool(m_spool);
    if (!spool.open(QIODevice::ReadOnly))
        fail(QStringLiteral("was not sent (the job file cannot be read)"));
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE)
        fail(QStringLiteral("could not be sent"));
    while (!spool.atEnd()) {
        const QByteArray chunk = spool.read(64 * 1024);
        if (chunk.isEmpty() && spool.error() != QFileDevice::NoError) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
            fail(QStringLiteral("was not sent (the job file cannot be read)"));
        }
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) != HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
            fail(QStringLiteral("was cut off while it was sent"));
        }
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) > IPP_STATUS_OK_CONFLICTING)
        fail(QStringLiteral("was refused"));
    m_jobId = job;

    // Accepted: now its fate. A scheduler that cancels or aborts it at once
    // (a rejecting filter, a missing device) has printed nothing.
    for (;;) {
        const int state = jobState(queue, job);
        if (state == 0) {
            const QString reason = schedulerRunning() ? cupsMessage() : QStringLiteral("the CUPS scheduler is not running");
            if (cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0) == IPP_STATUS_OK)
                throw PrinterError(QStringLiteral("Job %1 on the %2 was sent, but its state cannot be read (%3); it was cancelled")
                                       .arg(job)
                                       .arg(where, reason));
            throw JobStateUnknown(QStringLiteral("Job %1 on the %2 was accepted, but its state cannot be read (%3): it may still print")
                                      .arg(job)
                                      .arg(where, reason));
        }
        if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED)
            throw PrinterError(QStringLiteral("Job %1 on the %2 was %3 by the scheduler").arg(job).arg(where, jobStateText(state)));
        if (state == IPP_JSTATE_COMPLETED || !m_wait)
            return;
        // Stopped while we wait for it: it will not complete by itself (a
        // device that cannot be opened), so it is not left to print later.
        if (state == IPP_JSTATE_STOPPED)
            fail(QStringLiteral("was stopped by the scheduler"));
        if (m_cancelled && m_cancelled()) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
            throw DocumentCancelled(QStringLiteral("Job %1 on the %2 was cancelled while waiting for it").arg(job).arg(where));
        }
        QThread::msleep(200);
    }
#endif
}

void PrinterPrintObject::KillDoc()
{
    if (!m_document)
        return;
    closeWriter();
    dropSpool();
}

QString PrinterPrintObject::outputDescription() const
{
    if (isPdf())
        return QStringLiteral("the PDF %1").arg(outputFileName());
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
    visible.remove(u'\r').remove(u'\n');
    if (visible.isEmpty())
        return;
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
    DocumentWriter::Op op{DocumentWriter::Op::Kind::Line};
    op.color = bgr;
    op.width = widthPixels;
    op.from = from;
    op.to = to;
    m_ops.push_back(op);
}

} // namespace korvada
