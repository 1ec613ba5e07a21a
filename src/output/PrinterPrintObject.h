#pragma once

#include "output/PrintObject.h"

#include "output/DocumentWriter.h"
#include "output/PdfNavigation.h"
#include "output/SheetLayout.h"
#include "output/TemporaryFiles.h"

#include <QPageLayout>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;

namespace korvada {

// The printer: a CUPS queue or a PDF file. The origin is the top-left of the
// printable area (a PDF has no margins). The document starts with the first
// drawing; NewPage starts the next sheet, EndDoc finishes the document and
// KillDoc abandons it. Paper, orientation, quality, copies, duplex, colour
// mode and bin take the Windows codes the settings store keeps.
//
// Every document is first written as a PDF to a temporary file (beside the
// target for a PDF file, in the temporary folder for a queue) and checked
// complete. EndDoc then renames it over the target, or submits it to the
// queue through libcups and returns once the scheduler accepted the whole
// job. Whatever fails throws PrinterError: nothing is left under the target's
// name, an earlier file of that name stays as it was, and no job is left.
// A PDF file first gets its outline, page labels and metadata appended (see
// PdfNavigation), so the check covers them too.
//
// The pages are drawn into that file on a thread of the document's own (see
// DocumentWriter) while the caller goes on with the next ones; a fault there
// (a page the writer cannot start) is thrown by a later NewPage or by EndDoc.
class PrinterPrintObject : public PrintObject
{
public:
    // Orientation codes.
    static constexpr int Portrait = 1;
    static constexpr int Landscape = 2;

    // A CUPS queue; an empty name is the default queue. Takes the queue's
    // default paper size (Qt does not).
    explicit PrinterPrintObject(const QString &queueName = QString());
    // A PDF file at 1440 dpi. A symbolic link is written through: the file it
    // names is replaced.
    static std::unique_ptr<PrinterPrintObject> toPdf(const QString &fileName);
    ~PrinterPrintObject() override;

    // Names of the installed queues.
    static QStringList printerNames();
    static QString defaultPrinterName();
    // Whether the CUPS scheduler answers (with it stopped no queue is listed).
    static bool schedulerRunning();
    // Throws PrinterError unless `queue` is installed, naming a stopped
    // scheduler as such rather than as a missing queue.
    static void requireQueue(const QString &queue);

    bool isPdf() const;
    QString DeviceName() const;
    // Makes another queue (or the same one, re-read) current for the next
    // document, with that queue's defaults as a new object takes them.
    // Throws PrinterError while a document is printing and on a PDF file.
    void selectPrinter(const QString &queueName);
    QString outputFileName() const;
    // A PDF file: the name the next document is put in place under; while a
    // document is printing, the document in progress (then only a name in
    // the same folder, where its temporary file is). Throws PrinterError.
    void setPdfFileName(const QString &fileName);

    // A PDF file: the information and XMP metadata of every following
    // document; `archival` makes them PDF/A-1b. A queue's job ignores them.
    void setDocumentInfo(const PdfDocumentInfo &info) { m_info = info; }
    // A PDF file: the outline and page labels of the document printing now,
    // added by EndDoc before the file is checked and put in place.
    void setOutline(std::vector<PdfSection> sections) { m_sections = std::move(sections); }

    int PaperSize() const; // Windows paper code; 256 for a custom size
    void setPaperSize(int windowsCode);
    // Paper size in twips in the current orientation; setting either makes the size custom.
    double Width() const;
    void setWidth(double twips);
    double Height() const;
    void setHeight(double twips);
    int Orientation() const;
    void setOrientation(int orientation);
    int PrintQuality() const { return m_quality; } // -1 draft … -4 high, or dots per inch
    void setPrintQuality(int quality);
    int Copies() const;
    void setCopies(int copies);
    int Duplex() const; // 1 simplex, 2 long edge, 3 short edge
    void setDuplex(int duplex);
    int ColorMode() const; // 1 monochrome, 2 colour
    void setColorMode(int mode);
    int PaperBin() const { return m_paperBin; } // Windows bin code
    void setPaperBin(int bin);
    // Whether the queue can print a custom paper size (else it silently uses its default).
    bool supportsCustomPageSizes() const;

    // Line widths are device pixels of a typical 600 dpi printer, so frames stay
    // visibly thicker than rules on any output resolution.
    static constexpr double LineDotsPerInch = 600.0;

    // Voucher pages a sheet (1 … 3). With more than one the sheet is upright
    // whatever the orientation, each page goes in the next slot of it (see
    // SheetLayout), at its own size when it fits, and NewPage starts the next
    // slot; cut marks part the slots. Takes effect from the next document.
    int pagesPerSheet() const { return m_perSheet; }
    void setPagesPerSheet(int perSheet) { m_perSheet = SheetLayout::normalised(perSheet); }
    // The layout a sheet of the next document gets.
    SheetLayout sheetLayout() const;
    // Where the page being drawn (or the next one) goes: its sheet in the
    // document printing now, 1-based, and its slot on it, 0 at the top.
    int sheet() const { return m_sheet; }
    // The pages a sheet of the document printing now (else of the next one).
    int documentPagesPerSheet() const { return m_document ? (m_layout ? m_layout->perSheet() : 1) : m_perSheet; }
    int slot() const { return m_slot; }

    void NewPage();
    void EndDoc();
    void KillDoc();
    bool isPrinting() const { return m_document != nullptr; }

    // Where the last finished document went, for messages: the PDF's path,
    // or the job and its queue.
    QString outputDescription() const;
    // The scheduler's id of the last job submitted (0: none).
    int jobId() const { return m_jobId; }
    // On a queue, EndDoc waits until the job has completed (a job the
    // scheduler aborts or cancels fails it).
    void setWaitForCompletion(bool wait);
    bool waitsForCompletion() const { return m_wait; }
    // Asked by EndDoc once the document is checked complete, before the PDF
    // replaces its target or the job goes to the queue, and while it waits
    // for the job: true abandons the document (a job is cancelled) and EndDoc
    // throws DocumentCancelled. Past that point the output is complete.
    void setCancelCheck(std::function<bool()> cancelled);

    QPrinter &printer() { return *m_printer; }

    // Whether the next document is drawn on a thread of its own (the
    // default) or on the caller's; the file is the same either way.
    void setDrawingThread(bool on) { m_drawingThread = on; }
    bool drawingThread() const { return m_drawingThread; }

protected:
    void drawText(const QPointF &topLeft, const QString &text) override;
    void drawLine(const QPointF &from, const QPointF &to, int bgr, int widthPixels) override;

private:
    struct PdfTag {};
    PrinterPrintObject(PdfTag, const QString &fileName);
    void openQueue(const QString &queueName);
    void ensureDocument();
    // The page setup of a sheet: the printer's, upright for several a sheet.
    QPageLayout sheetPageLayout() const;
    // Several a sheet: the page being drawn starts in its slot (the sheet's
    // cut marks first), and is placed once its extent is known.
    void openSlot(double right, double bottom);
    void placeSlot();
    // A new spool file, and a PDF writer on it with m_printer's page layout.
    std::unique_ptr<QPrinter> beginDocument();
    void sendPages();
    void closeWriter();
    void finishPdfFile();
    void submitJob();
    void dropSpool();

    std::unique_ptr<QPrinter> m_printer;
    int m_quality = -4;
    int m_paperBin = 7; // automatic
    int m_duplex = 1;

    // The document in progress, drawn into the temporary file m_spool.
    std::unique_ptr<DocumentWriter> m_document;
    bool m_drawingThread = true;
    std::vector<DocumentWriter::Op> m_ops; // the calls of the page being drawn
    // The font the drawing thread was last told of (0: none yet).
    quint64 m_sentFont = 0;
    QString m_spool;
    TemporaryFiles::Entry m_spoolEntry;
    int m_jobId = 0;
    bool m_wait = false;
    std::function<bool()> m_cancelled;
    PdfDocumentInfo m_info;
    std::vector<PdfSection> m_sections;

    int m_perSheet = 1;
    // The document in progress: its page setup, and for several a sheet its
    // layout and the page being drawn (the Place op to fill in, the extent of
    // its drawing so far).
    QPageLayout m_documentLayout;
    std::optional<SheetLayout> m_layout;
    int m_sheet = 1;
    int m_slot = 0;
    bool m_marked = false; // the sheet's cut marks are drawn
    std::optional<size_t> m_placeOp;
    double m_right = 0;
    double m_bottom = 0;
};

} // namespace korvada
