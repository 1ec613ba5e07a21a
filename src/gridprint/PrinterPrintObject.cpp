/*
 * Prints through a QPrinter, either on a printer queue or into a PDF file, with coordinates in
 * twips: the printer is asked for 1440 dpi and the painter is scaled by logical dpi over 1440.
 * Page, copy, duplex, colour and bin settings go to the QPrinter, and the quality, bin and duplex
 * codes are also kept in fields. The painter is made on the first drawing or NewPage, which begins
 * the document; EndDoc finishes it, KillDoc aborts it, and the queue cannot change while it
 * exists.
 */
#include "gridprint/PrinterPrintObject.h"

#include "gridprint/PrinterError.h"

#include <QFile>
#include <QPrintEngine>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>

#ifndef KORVADA_NO_CUPS
#include <cups/cups.h>
#endif

namespace korvada {

namespace {
// 25.4 millimetres per inch over 1440 twips per inch.
constexpr double MillimetresPerTwip = 25.4 / 1440.0;

// Windows bin codes (DMBIN_*) that Qt's paper sources mirror one lower.
QPrinter::PaperSource paperSourceFor(int bin, bool &known)
{
    known = true;
    // Example: bin 7 becomes Qt source 6; 14 and 15 are named because they do not follow the
    // offset.
    if (bin >= 1 && bin <= 11)
        return QPrinter::PaperSource(bin - 1);
    if (bin == 14)
        return QPrinter::Cassette;
    if (bin == 15)
        return QPrinter::FormSource;
    // Any other code, such as 0 or 12, leaves the caller's paper source unchanged.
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
    // A queue the scheduler does not know yields no dest and an empty result.
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return {};
    const char *value = cupsGetOption("orientation-requested", dest->num_options, dest->options);
    // The value points into dest's options, so it is copied before cupsFreeDests; a missing option
    // reads empty.
    const QByteArray result(value ? value : "");
    cupsFreeDests(1, dest);
    return result;
#endif
}
} // namespace

PrinterPrintObject::PrinterPrintObject(const QString &queueName)
{
    openQueue(queueName);
}

void PrinterPrintObject::selectPrinter(const QString &queueName)
{
    // The painter draws on m_printer, which openQueue replaces.
    if (m_painter)
        throw PrinterError(QStringLiteral("The printer cannot change while a document is printing on %1.").arg(DeviceName()));
    if (isPdf())
        throw PrinterError(QStringLiteral("A PDF file has no printer queue to change."));
    openQueue(queueName);
    // The new QPrinter starts on the queue's defaults, so the kept quality, bin and duplex codes
    // are reset with it; duplex code 1 matches DuplexNone.
    m_quality = -4;
    m_paperBin = 7;
    m_duplex = 1;
}

void PrinterPrintObject::openQueue(const QString &queueName)
{
    // An empty name means the system default printer; a failed lookup throws.
    const QPrinterInfo info = queueName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(queueName);
    if (info.isNull())
        throw PrinterError(queueName.isEmpty() ? QStringLiteral("No printer is installed.")
                                               : QStringLiteral("Printer \"%1\" is not installed.").arg(queueName));
    m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // painter() scales by the logical dpi the printer reports, so twip coordinates hold even if
    // the device keeps another resolution.
    m_printer->setResolution(1440);
    // Qt starts every queue on its own default paper, not the queue's.
    const QPageSize size = info.defaultPageSize();
    if (size.isValid())
        m_printer->setPageSize(size);
    // Qt turns landscape pages itself; a scheduler default of landscape would
    // turn the job a second time. Take the default over and ask for the page
    // as Qt laid it out.
    const QByteArray orientation = queueOrientation(info.printerName());
    // "5", reverse landscape in IPP, is taken as landscape too.
    if (orientation == "4" || orientation == "5")
        m_printer->setPageOrientation(QPageLayout::Landscape);
    m_printer->printEngine()->setProperty(CupsOptionsKey,
                                          QStringList{QStringLiteral("orientation-requested"), QStringLiteral("3")});
}

PrinterPrintObject::PrinterPrintObject(PdfTag, const QString &fileName)
{
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(fileName);
    m_printer->setResolution(1440);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    // Full page puts the painter origin at the paper corner rather than the printable area,
    // matching the zero margins.
    m_printer->setFullPage(true);
}

std::unique_ptr<PrinterPrintObject> PrinterPrintObject::toPdf(const QString &fileName)
{
    return std::unique_ptr<PrinterPrintObject>(new PrinterPrintObject(PdfTag{}, fileName));
}

PrinterPrintObject::~PrinterPrintObject()
{
    // An open document is finished, not discarded, when the object goes away; a failed end raises
    // nothing here.
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

QStringList PrinterPrintObject::printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString PrinterPrintObject::defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

bool PrinterPrintObject::isPdf() const
{
    return m_printer->outputFormat() == QPrinter::PdfFormat;
}

QString PrinterPrintObject::DeviceName() const
{
    // A PDF reports its file path, which every error message shows.
    return isPdf() ? m_printer->outputFileName() : m_printer->printerName();
}

QString PrinterPrintObject::outputFileName() const
{
    return m_printer->outputFileName();
}

int PrinterPrintObject::PaperSize() const
{
    return m_printer->pageLayout().pageSize().windowsId();
}

void PrinterPrintObject::setPaperSize(int windowsCode)
{
    // A code Qt does not know maps to Custom and leaves the size unchanged.
    const QPageSize::PageSizeId id = QPageSize::id(windowsCode);
    if (id != QPageSize::Custom)
        m_printer->setPageSize(QPageSize(id));
}

// Millimetres rather than points: Qt keeps whole points, 2 mm short on A4.
double PrinterPrintObject::Width() const
{
    // fullRect follows the orientation and includes the margins; A4 portrait is 210 mm, about
    // 11906 twips.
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
    // Example: in landscape A4 (portrait 210 × 297 mm), setWidth of 20000 twips, about 352.8 mm,
    // makes the portrait size 210 × 352.8.
    const QSizeF size = Orientation() == Landscape ? QSizeF(portrait.width(), mm) : QSizeF(mm, portrait.height());
    // ExactMatch keeps the size as given instead of snapping it to a nearby standard size.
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
    // 1 is grayscale and 2 colour; setColorMode treats every code but 1 as colour.
    return m_printer->colorMode() == QPrinter::GrayScale ? 1 : 2;
}

void PrinterPrintObject::setColorMode(int mode)
{
    m_printer->setColorMode(mode == 1 ? QPrinter::GrayScale : QPrinter::Color);
}

void PrinterPrintObject::setPaperBin(int bin)
{
    // Stored even when no Qt source matches.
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

QPainter &PrinterPrintObject::painter()
{
    if (!m_painter) {
        auto p = std::make_unique<QPainter>();
        // begin starts the document; on failure m_painter stays empty, so the next call tries
        // again.
        if (!p->begin(m_printer.get()))
            throw PrinterError(QStringLiteral("The document cannot be started on %1.").arg(DeviceName()));
        const double dpiX = m_printer->logicalDpiX();
        const double dpiY = m_printer->logicalDpiY();
        // Example: a printer reporting 600 dpi gets a scale of 600/1440, so 1440 twips draw one
        // inch.
        p->scale(dpiX / 1440.0, dpiY / 1440.0);
        p->setRenderHint(QPainter::TextAntialiasing, true);
        m_painter = std::move(p);
    }
    return *m_painter;
}

void PrinterPrintObject::NewPage()
{
    // Begins the document first, since newPage needs an active painter.
    painter();
    if (!m_printer->newPage())
        throw PrinterError(QStringLiteral("A new page cannot be started on %1.").arg(DeviceName()));
}

void PrinterPrintObject::EndDoc()
{
    if (!m_painter)
        return;
    const bool ok = m_painter->end();
    // Reset before throwing, so the next drawing begins a new document even after a failed end.
    m_painter.reset();
    if (!ok)
        throw PrinterError(QStringLiteral("The document could not be finished on %1.").arg(DeviceName()));
}

void PrinterPrintObject::KillDoc()
{
    if (!m_painter)
        return;
    // The painter is ended only if abort left it active, and a partial PDF file is removed.
    m_printer->abort();
    if (m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    if (isPdf())
        QFile::remove(m_printer->outputFileName());
}

void PrinterPrintObject::drawText(const QPointF &topLeft, const QString &text)
{
    // A lone carriage return starts the document without marking the page.
    QPainter &p = painter();
    QString visible = text;
    visible.remove(u'\r').remove(u'\n');
    if (visible.isEmpty())
        return;
    p.setPen(colorFromBgr(ForeColor()));
    for (const QGlyphRun &run : glyphRuns(visible))
        p.drawGlyphRun(topLeft, run);
}

void PrinterPrintObject::drawLine(const QPointF &from, const QPointF &to, int bgr, int widthPixels)
{
    QPainter &p = painter();
    QPen pen(colorFromBgr(bgr));
    // At least one pixel wide, converted from LineDotsPerInch to twips.
    pen.setWidthF(std::max(1, widthPixels) * 1440.0 / LineDotsPerInch);
    // Square caps extend each end by half the pen width, so lines that meet close their corners.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    // Stays off for later drawing on the same painter.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawLine(from, to);
}

} // namespace korvada
