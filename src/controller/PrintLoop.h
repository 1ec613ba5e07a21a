#pragma once

#include <korvada/Error.h>
#include "output/PdfNavigation.h"
#include "printer/PrintLog.h"

#include <QDate>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvada {

// The document came out complete (the PDF in place, the job accepted), but
// its vouchers could not be marked printed; none was marked. The description
// names the output.
class MarksNotWritten : public Error
{
public:
    using Error::Error;
};

// One voucher of a continuous run as it was printed, in document order.
struct PrintedVoucher
{
    qint64 serial = 0; // 凭证连续编号
    QDate date;        // 凭证录入日期
    int kind = -1;     // 收付转记类型, 0 to 3
    QString kindTitle; // the kind as the query panel names it under the numbering type (收付转记, or 现银转记)
    QString number;    // 凭证编号 as printed
    QString total;     // 凭证合计数 with group separators ("3,801.25")
    QString preparer;  // 制单
    QString file;      // a PDF printer's file that holds it
    int firstPage = 0;    // the sheet of its first page in that file, 1-based
    int slot = 0;         // where its first page is on that sheet, 0 at the top
    int pages = 0;        // the sheets it takes
    int documentPage = 0; // its first page in that file, 1-based
    int runPage = 0;      // its first page in the run, 1-based
    int pageCount = 0;    // its pages
    bool reprint = false; // printed before this run
};

class Connection;
class NormalRenderer;
class PrinterPrintObject;
class PrintObject;
class PrtPzcls;
class PzState;

// Sends vouchers to the printer in ruled-form (normal) printing: the current
// voucher from the page on screen to its last page (PrintDq), one page of a
// voucher chosen by number (Dydqy), or every page of every selected voucher
// (PrintLxdy, on a second controller copied from the first).
//
// Every page follows the previous one after exactly one page break and the
// document ends without an empty page. While printing, the controller's Rate
// is the preview rate × 1.12 and its PrtObject the printer; both are put back.
// The vouchers of a document are marked printed when the document has ended
// successfully; an abandoned document (cancel, error) marks nothing. When the
// marks cannot be written after a complete document, MarksNotWritten says so;
// a job whose fate is unknown (JobStateUnknown) is not marked either, and the
// error says how many vouchers it holds.
//
// A continuous run notes each voucher as it starts its pages; on a PDF file
// they become the document's outline (one entry per kind, under it one per
// voucher) and page labels ("收-0001 1/2"), added before the file is put in
// place.
class PrintLoop
{
public:
    enum class Outcome {
        Printed,   // the document ended and its vouchers are marked printed
        Cancelled, // abandoned on request: nothing printed, nothing marked
        Empty,     // nothing selected (the message was shown), no document
    };

    // Called after every page: vouchers done so far (1-based position of the
    // voucher on the page), their number and the pages so far. Returning
    // false abandons the document.
    using Progress = std::function<bool(int voucher, int total, int pages)>;

    PrintLoop(NormalRenderer &renderer, PrinterPrintObject &printer);

    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Overlay printing (套打): the loops draw with the overlay renderer
    // (Pztd) and a continuous run copies only the overlay's options.
    void setOverlay(bool overlay) { m_overlay = overlay; }
    bool overlay() const { return m_overlay; }

    // The current voucher from the page on screen to its last page.
    Outcome PrintDq(PrtPzcls &controller);
    // One page of the voucher at record number `Pzlxbh` (a serial with FindLxbh).
    Outcome Dydqy(PrtPzcls &controller, int Pzlxbh);
    // Every page of every voucher the controller selects, on a second
    // controller filled with copies of its options.
    Outcome PrintLxdy(PrtPzcls &controller);
    // The vouchers of logged run `run` whose pages reach `fromPage`, as
    // PrintLxdy prints a selection, drawn with that run's format options
    // (for this print only: the controller's options stay as they are).
    Outcome reprint(PrtPzcls &controller, qint64 run, int fromPage);
    // The continuous loop on a controller already set up for printing
    // (options, list query, Rate, PrtObject): opens its list and prints all.
    Outcome printAll(PrtPzcls &printing);

    // Voucher pages of the last document (of the last run, split or not);
    // with several a sheet, the printer's sheet() and slot() say where the
    // page being drawn goes.
    int pages() const { return m_pages; }
    // The sheets of the documents written so far.
    int sheets() const { return m_sheets; }
    // Vouchers the last document marked printed.
    int marked() const { return m_marked; }
    // The vouchers of the last continuous run, in print order.
    const std::vector<PrintedVoucher> &vouchers() const { return m_vouchers; }
    // The print log's row of the last run (id 0: not logged, no database).
    const LoggedRun &loggedRun() const { return m_run; }
    // Unprinted vouchers of the selection left out because a run elsewhere
    // holds them, and the workstations of those runs.
    int claimedElsewhere() const { return m_claimedElsewhere; }
    const QStringList &claimingWorkstations() const { return m_claimingWorkstations; }

    // Batches of `vouchers` vouchers (0: one document): each is a document
    // and a logged run of its own, marked before the next starts; a PDF
    // file FILE.pdf becomes FILE-0001.pdf, FILE-0002.pdf, …
    void setBatchSize(int vouchers) { m_batchSize = std::max(0, vouchers); }
    // Batches ended, marked and logged in the last run.
    int completedBatches() const { return m_completedBatches; }
    // The logged runs of the last run, one per batch.
    const QList<qint64> &runIds() const { return m_runIds; }
    static QString batchFileName(const QString &target, int batch);

    // The pages of a voucher printed before carry "补打 YYYY-MM-DD" in the top
    // margin, in a continuous run and on the page on screen (also on with the
    // setting PrintLog/ReprintStamp).
    void setReprintStamp(bool on) { m_reprintStamp = on; }
    // That stamp on `target`: above everything drawn since its ink was
    // cleared (the ruled form, or the overlay's texts), or under it when the
    // page has no room above.
    static void drawReprintStamp(PrintObject &target, const PzState &state);

    // Whether an ended document marks its vouchers printed (the default).
    void setMarkPrinted(bool on) { m_markPrinted = on; }

    // A PDF printer only: every voucher of a continuous run becomes a
    // document of its own, put in place under the file name `document`
    // gives it, with that information. An empty function: one document.
    struct VoucherDocument
    {
        QString fileName;
        PdfDocumentInfo info;
    };
    void setDocumentPerVoucher(std::function<VoucherDocument(const PrintedVoucher &)> document)
    {
        m_documentPerVoucher = std::move(document);
    }

private:
    void startRun(bool summarised);
    void newPage();
    // The page after the current one: a new sheet, or, when the voucher
    // ends and each voucher is a document, the end of that document.
    void nextPage(PrtPzcls &printing, bool voucherEnds);
    void beginVoucher(PrtPzcls &printing);
    void stampPage(PrtPzcls &printing);
    // Stamping on for this run: the printer measures what each page holds.
    void startStamping(const PzState &state);
    // The one voucher of PrintDq and Dydqy, at the list's current row.
    void stampIfPrintedBefore(PrtPzcls &printing);
    void closeVoucher(int lastPage);
    std::vector<PdfSection> outline() const;
    void endDocument(PrtPzcls &printing, bool last = true);
    void abandon(LoggedRun::State state, const QString &message = QString());
    // The run's row in the print log, written as its document starts.
    void logStart(PrtPzcls &printing, int vouchers);
    QList<LoggedVoucher> documentLog(PrtPzcls &printing) const;
    // An unprinted-only selection: claims its vouchers and narrows the list to them.
    void claimUnprinted(PrtPzcls &printing);
    bool tick(int voucher, int total);

    NormalRenderer &m_renderer;
    PrinterPrintObject &m_printer;
    Progress m_progress;
    int m_pages = 0;
    int m_sheets = 0;
    int m_marked = 0;
    bool m_overlay = false;
    bool m_markPrinted = true;
    std::function<VoucherDocument(const PrintedVoucher &)> m_documentPerVoucher;

    std::vector<PrintedVoucher> m_vouchers;
    size_t m_documentVoucher = 0; // the first voucher of the document in progress
    int m_documentFirstPage = 1;  // the run's page that is that document's first
    int m_voucherFirstPage = 0;   // the run's page that is the open voucher's first (0: none open)
    bool m_summarised = false;
    LoggedRun m_run;
    Connection *m_logDb = nullptr;
    QElapsedTimer m_touched;
    QList<qint64> m_runIds;
    int m_batchSize = 0;
    int m_batches = 0;
    int m_completedBatches = 0;
    bool m_reprintStamp = false;
    bool m_stamping = false;
    QString m_batchTarget;
    std::optional<PrintLog::Statement> m_reprintList;
    std::optional<QString> m_reprintFormat;
    int m_claimedElsewhere = 0;
    QStringList m_claimingWorkstations;
};

} // namespace korvada
