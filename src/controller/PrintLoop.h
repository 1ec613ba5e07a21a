#pragma once

#include "common/Error.h"

#include <functional>
#include <memory>

namespace korvada {

// The document came out complete (the PDF in place, the job accepted), but
// its vouchers could not be marked printed; none was marked. The description
// names the output.
class MarksNotWritten : public Error
{
public:
    using Error::Error;
};

class NormalRenderer;
class OverlayRenderer;
class PrinterPrintObject;
class PrtPzcls;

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
    // The continuous loop on a controller already set up for printing
    // (options, list query, Rate, PrtObject): opens its list and prints all.
    Outcome printAll(PrtPzcls &printing);

    // Pages of the last document.
    int pages() const { return m_pages; }
    // Vouchers the last document marked printed.
    int marked() const { return m_marked; }

    // Routes every normal-mode draw of the process's controllers to `renderer`
    // and, when given, every overlay-mode draw to `overlay`.
    static void installRenderer(NormalRenderer &renderer, OverlayRenderer *overlay = nullptr);

    // The process's printer and renderer for the facade's print members:
    // set by the host (or the command-line tool); without a printer the
    // members fail with korvada::Error.
    struct Process
    {
        std::shared_ptr<NormalRenderer> renderer;
        std::function<std::shared_ptr<PrinterPrintObject>()> printer;
    };
    static Process &process();

private:
    void newPage();
    void endDocument(PrtPzcls &printing);
    void abandon();
    bool tick(int voucher, int total);

    NormalRenderer &m_renderer;
    PrinterPrintObject &m_printer;
    Progress m_progress;
    int m_pages = 0;
    int m_marked = 0;
    bool m_overlay = false;
};

} // namespace korvada
