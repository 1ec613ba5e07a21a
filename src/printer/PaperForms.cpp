/*
 * Writes custom paper forms and a default orientation onto a printer's queue, and selects the
 * paper on the printer object. setPaperForm picks one of three routes: a PDF printer only has its
 * page set; a queue that takes custom sizes has its size matched against Qt's list of supported
 * sizes; any other queue goes through CUPS. On that last route the queue's PPD is fetched,
 * ppdWithSize edits it as text, and the edited PPD is uploaded; the queue is then re-selected so
 * Qt sees the new size. Every failure is reported through the optional `problem` string rather
 * than thrown.
 */
#include "printer/PaperForms.h"

#include "output/PrinterPrintObject.h"
#include "printer/PrinterSnapshot.h"

#include <QList>
#include <QPageSize>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#ifndef KORVADA_NO_CUPS
#include <cups/cups.h>
#endif

namespace korvada {

namespace {

// 72 points per inch over 25 400 thousandths of a millimetre per inch; for example, 139 700
// thousandths is 5.5 inches, which is 396 points.
constexpr double PointsPerThousandth = 72.0 / 25400.0;
// 1440 twips per inch: 300 000 thousandths of a millimetre is about 11.81 inches, or about 17 008
// twips.
constexpr double TwipsPerThousandth = 1440.0 / 25400.0;
// PPDs keep most sizes in whole points: half a point tells two sizes apart.
constexpr double SameSizePoints = 0.5;

// Every option line under these four keywords is dropped when a "tmp…" form is re-created, so no
// stale part of the old form survives.
const QList<QByteArray> kSizeKeywords = {"PageSize", "PageRegion", "ImageableArea", "PaperDimension"};

// "*Keyword Option/Text: value" → Keyword and Option; empty when the line is no option entry.
bool optionEntry(const QByteArray &line, QByteArray *keyword, QByteArray *option)
{
    // "*DefaultPageSize: A4" is rejected further down because its colon comes before its first
    // space; "*PageSize A4/A4 Paper: …" yields keyword PageSize and option A4.
    if (!line.startsWith('*'))
        return false;
    const int space = line.indexOf(' ');
    const int colon = line.indexOf(':');
    if (space < 0 || colon < 0 || colon < space)
        return false;
    *keyword = line.mid(1, space - 1);
    QByteArray rest = line.mid(space + 1, colon - space - 1).trimmed();
    const int slash = rest.indexOf('/');
    *option = slash >= 0 ? rest.left(slash) : rest;
    return true;
}

// Two decimals, as the size appears in the PPD, for example 850.39 for 300 mm.
QByteArray pointText(double pt)
{
    return QByteArray::number(pt, 'f', 2);
}

// Lets every caller pass a null `problem` when it has no use for the reason.
void tell(QString *problem, const QString &text)
{
    if (problem)
        *problem = text;
}

#ifndef KORVADA_NO_CUPS
// Closes the scheduler connection when the Http handle goes out of scope, including on early
// returns.
struct HttpCloser
{
    void operator()(http_t *http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

Http connectScheduler()
{
    // A blocking connection to the default CUPS server with the user's encryption setting and a
    // 30-second timeout; it is null when the server is unreachable.
    return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
}

// A CUPS-Add-Modify-Printer request for `queue`, as lpadmin sends it.
ipp_t *modifyRequest(const QString &queue)
{
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// Statuses up to IPP_STATUS_OK_CONFLICTING are successes; anything above them copies CUPS's last
// error text into `problem`.
bool accepted(QString *problem)
{
    if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
        return true;
    tell(problem, QString::fromUtf8(cupsLastErrorString()));
    return false;
}

QByteArray fetchPpd(http_t *http, const QString &queue, QString *problem)
{
    // The temporary file is removed when it goes out of scope, so the PPD only lives as the
    // returned bytes.
    QTemporaryFile file;
    if (!file.open()) {
        tell(problem, QStringLiteral("no temporary file for the PPD"));
        return {};
    }
    // The queue name is percent-encoded so that names with spaces or other special characters
    // still form a valid resource path.
    const QByteArray resource = "/printers/" + QUrl::toPercentEncoding(queue) + ".ppd";
    if (cupsGetFd(http, resource.constData(), file.handle()) != HTTP_STATUS_OK) {
        tell(problem, QStringLiteral("the queue %1 has no PPD to hold a paper size").arg(queue));
        return {};
    }
    // cupsGetFd writes through the raw descriptor, so the file is rewound before QFile reads it
    // back.
    file.seek(0);
    return file.readAll();
}

bool uploadPpd(http_t *http, const QString &queue, const QByteArray &ppd, QString *problem)
{
    QTemporaryFile file;
    // The data is flushed because CUPS reopens the file by name rather than reading from this
    // QFile.
    if (!file.open() || file.write(ppd) != ppd.size() || !file.flush()) {
        tell(problem, QStringLiteral("no temporary file for the PPD"));
        return false;
    }
    // cupsDoFileRequest takes ownership of the request and frees it; only the response has to be
    // deleted here. Success is judged from cupsLastError afterwards.
    ippDelete(cupsDoFileRequest(http, modifyRequest(queue), "/admin/", file.fileName().toLocal8Bit().constData()));
    return accepted(problem);
}
#endif

} // namespace

QByteArray PaperForms::ppdWithSize(const QByteArray &ppd, const QString &name, double widthPt, double heightPt,
                                   QString *selected, int *position)
{
    // A "tmp…" name marks a form this code owns: its old entries are removed so the form is
    // rebuilt at the size given now.
    const QByteArray option = name.toLatin1();
    const bool replace = name.startsWith(QLatin1String("tmp"), Qt::CaseInsensitive);
    QList<QByteArray> lines;
    QByteArray keyword, entry;
    for (const QByteArray &line : ppd.split('\n')) {
        // The removal happens before the size search, so a "tmp…" form is never reused at its old
        // dimensions.
        if (replace && optionEntry(line, &keyword, &entry) && entry == option && kSizeKeywords.contains(keyword))
            continue;
        lines << line;
    }

    // A form of that size already there: select it under its own name.
    static const QRegularExpression dims(QStringLiteral("\"\\s*([0-9.]+)\\s+([0-9.]+)\\s*\""));
    // `sizes` counts PaperDimension entries in file order; that count gives the 1-based position
    // that is returned.
    int sizes = 0;
    int lastDimension = -1, lastArea = -1, closeSize = -1, closeRegion = -1, defaultArea = -1, defaultDimension = -1;
    bool jcl = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // The PageSize and PageRegion UI groups may be closed by JCLCloseUI instead of CloseUI; a
        // JCL group gets an empty invocation below.
        if (line.startsWith("*CloseUI: *PageSize") || line.startsWith("*JCLCloseUI: *PageSize")) {
            closeSize = i;
            jcl = line.startsWith("*JCL");
        } else if (line.startsWith("*CloseUI: *PageRegion") || line.startsWith("*JCLCloseUI: *PageRegion")) {
            closeRegion = i;
        } else if (line.startsWith("*DefaultImageableArea")) {
            defaultArea = i;
        } else if (line.startsWith("*DefaultPaperDimension")) {
            defaultDimension = i;
        } else if (optionEntry(line, &keyword, &entry) && keyword == "ImageableArea") {
            lastArea = i;
        } else if (optionEntry(line, &keyword, &entry) && keyword == "PaperDimension") {
            lastDimension = i;
            ++sizes;
            // The first two numbers inside the quotes are compared with the wanted size. A form
            // within half a point in both directions is selected under its own name, and the PPD
            // comes back with only the "tmp…" removals applied.
            const auto m = dims.match(QString::fromLatin1(line));
            if (m.hasMatch() && std::abs(m.captured(1).toDouble() - widthPt) <= SameSizePoints
                && std::abs(m.captured(2).toDouble() - heightPt) <= SameSizePoints) {
                *selected = QString::fromLatin1(entry);
                *position = sizes;
                return lines.join('\n');
            }
        }
    }
    // Without a PageSize group, or without any PaperDimension line to place the new entry after,
    // there is nowhere to add the size.
    if (closeSize < 0 || (lastDimension < 0 && defaultDimension < 0))
        return {};

    const QByteArray w = pointText(widthPt), h = pointText(heightPt);
    // PostScript queues get a setpagedevice call with the page size; for example, 850.39 × 396.00
    // becomes "<</PageSize[850.39 396.00]/ImagingBBox null>>setpagedevice".
    const QByteArray invocation =
        jcl ? QByteArray("\"\"") : "\"<</PageSize[" + w + ' ' + h + "]/ImagingBBox null>>setpagedevice\"";
    // The option name also serves as its display text, for example " tmp_x/tmp_x: ".
    const QByteArray label = ' ' + option + '/' + option + ": ";
    // From the last line up, so that earlier indexes stay valid.
    struct Insert
    {
        // The line index at which `line` is inserted, counted in the list as it was before any
        // insertion.
        int at;
        QByteArray line;
    };
    // The PageSize and PageRegion entries go just above their groups' close lines. The dimension
    // and area entries go right after the last entry of their kind, or right after the default
    // line when there is none.
    QList<Insert> inserts = {
        {closeSize, "*PageSize" + label + invocation},
        {(lastDimension >= 0 ? lastDimension : defaultDimension) + 1, "*PaperDimension" + label + '"' + w + ' ' + h + '"'},
    };
    if (closeRegion >= 0)
        inserts << Insert{closeRegion, "*PageRegion" + label + invocation};
    if (lastArea >= 0 || defaultArea >= 0)
        inserts << Insert{(lastArea >= 0 ? lastArea : defaultArea) + 1, "*ImageableArea" + label + "\"0 0 " + w + ' ' + h + '"'};
    // Sorting by descending index means the later insertions, which sit at lower indexes, are
    // unaffected by the earlier ones.
    std::sort(inserts.begin(), inserts.end(), [](const Insert &a, const Insert &b) { return a.at > b.at; });
    for (const Insert &ins : inserts)
        lines.insert(ins.at, ins.line);
    *selected = name;
    *position = sizes + 1;
    // The new form counts after every existing size: with five PaperDimension entries and no
    // match, `position` is 6.
    return lines.join('\n');
}

void PaperForms::selectSize(PrinterPrintObject &printer, int width, int height)
{
    // The width and height are set with the page portrait so they are taken as the upright paper;
    // the caller's orientation is then put back.
    const int orientation = printer.Orientation();
    printer.setOrientation(PrinterPrintObject::Portrait);
    printer.setWidth(width * TwipsPerThousandth);
    printer.setHeight(height * TwipsPerThousandth);
    printer.setOrientation(orientation);
}

int PaperForms::setPaperForm(PrinterPrintObject &printer, const QString &name, int width, int height, QString *problem)
{
    // Exceptions from the printer object or Qt become a 0 result with their message in `problem`.
    try {
        if (width <= 0 || height <= 0) {
            tell(problem, QStringLiteral("a paper size of %1 × %2 is no size").arg(width).arg(height));
            return 0;
        }
        // A PDF output takes any page size, so there is no list to count in and the result is
        // always 1.
        if (printer.isPdf()) {
            selectSize(printer, width, height);
            return 1;
        }
        const QString queue = printer.DeviceName();
        if (printer.supportsCustomPageSizes()) {
            // selectSize runs before the search, so the custom page is set even when no listed
            // size matches; a match returns its 1-based index, otherwise the position after the
            // list.
            const QList<QPageSize> sizes = QPrinterInfo::printerInfo(queue).supportedPageSizes();
            const QSizeF wanted(width * PointsPerThousandth, height * PointsPerThousandth);
            selectSize(printer, width, height);
            for (int i = 0; i < sizes.size(); ++i) {
                const QSizeF s = sizes[i].size(QPageSize::Point);
                if (std::abs(s.width() - wanted.width()) <= SameSizePoints
                    && std::abs(s.height() - wanted.height()) <= SameSizePoints)
                    return i + 1;
            }
            return int(sizes.size()) + 1;
        }
#ifdef KORVADA_NO_CUPS
        // Without CUPS support, a queue that rejects custom sizes cannot be given one.
        Q_UNUSED(name);
        tell(problem, QStringLiteral("the queue %1 takes no custom paper size").arg(queue));
        return 0;
#else
        Http http = connectScheduler();
        if (!http) {
            tell(problem, QStringLiteral("the print scheduler cannot be reached"));
            return 0;
        }
        // An empty PPD means fetchPpd has already filled in `problem`.
        const QByteArray ppd = fetchPpd(http.get(), queue, problem);
        if (ppd.isEmpty())
            return 0;
        QString selected;
        int position = 0;
        const QByteArray changed = ppdWithSize(ppd, name, width * PointsPerThousandth, height * PointsPerThousandth,
                                               &selected, &position);
        if (changed.isEmpty()) {
            tell(problem, QStringLiteral("the PPD of %1 lists no paper sizes to add to").arg(queue));
            return 0;
        }
        // An unchanged PPD means an existing form was selected, so nothing is uploaded and the
        // queue is not reopened.
        if (changed != ppd && !uploadPpd(http.get(), queue, changed, problem))
            return 0;

        // Qt reads a queue's sizes when it opens it: open it again to see the form.
        if (changed != ppd) {
            // The printer's settings are captured before selectPrinter and applied again after it,
            // so re-selecting the queue keeps them.
            const PrinterSnapshot settings = PrinterSnapshot::of(printer);
            printer.selectPrinter(queue);
            settings.applyTo(printer);
        }
        // Qt then maps this size to the named form in the PPD it has just reloaded.
        selectSize(printer, width, height);
        return position;
#endif
    } catch (const std::exception &e) {
        tell(problem, QString::fromUtf8(e.what()));
        return 0;
    }
}

// Unlike setPaperForm, exceptions are not caught here.
bool PaperForms::setDefaultOrientation(PrinterPrintObject &printer, int orientation, QString *problem)
{
    if (printer.isPdf()) {
        tell(problem, QStringLiteral("a PDF file has no queue defaults"));
        return false;
    }
#ifdef KORVADA_NO_CUPS
    Q_UNUSED(orientation);
    tell(problem, QStringLiteral("built without CUPS"));
    return false;
#else
    Http http = connectScheduler();
    if (!http) {
        tell(problem, QStringLiteral("the print scheduler cannot be reached"));
        return false;
    }
    ipp_t *request = modifyRequest(printer.DeviceName());
    // Any value other than Landscape is written as portrait, both to the queue and to the printer
    // object.
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "orientation-requested-default",
                  orientation == PrinterPrintObject::Landscape ? IPP_ORIENT_LANDSCAPE : IPP_ORIENT_PORTRAIT);
    // cupsDoRequest frees the request; only the scheduler's response is deleted here.
    ippDelete(cupsDoRequest(http.get(), request, "/admin/"));
    if (!accepted(problem))
        return false;
    printer.setOrientation(orientation == PrinterPrintObject::Landscape ? PrinterPrintObject::Landscape
                                                                        : PrinterPrintObject::Portrait);
    return true;
#endif
}

} // namespace korvada
