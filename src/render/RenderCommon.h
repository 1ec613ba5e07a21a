#pragma once

#include "data/PzState.h"
#include "data/VoucherList.h"
#include "output/PrinterError.h"
#include "render/VoucherReads.h"

#include <exception>
#include <utility>

namespace korvada {

class LineAssembly;
class PicturePrintObject;
class PreviewSurface;
class PrintedMarks;
class PrintObject;
class PzState;
class SummaryControls;
class VoucherList;
struct VoucherKey;

// Steps every page of both renderers takes before it draws.
namespace RenderCommon {

// Hands the state's summarising options to the line assembly and, when the
// voucher is summarised or the preview window's controls exist, lets them
// store their choices (the state keeps the stored values). `controls` null:
// no window, the state's values stay.
void saveSummarySettings(PzState &state, LineAssembly &lines, const SummaryControls *controls);

// Clears the preview picture, sizes it to 7350 × 14545 twips at the state's
// rate (and the screen's pixel size) and, when the window asked for it,
// places it in the window's room: centred when it fits, else anchored so
// that the form's origin stays in view.
void placePicture(PzState &state, PicturePrintObject &picture, const PreviewSurface &surface);

// A page's steps go on after a failed statement or read, leaving a partly
// drawn page; only a fault of the printer itself ends the page, so that the
// job is abandoned instead of marking vouchers that never printed.
template<typename F>
void step(F &&f)
{
    try {
        f();
    } catch (const PrinterError &) {
        throw;
    } catch (const std::exception &) {
    }
}

// A voucher that cannot be printed as it stands: its row, kind, lines or
// totals could not be read (an error, a lock held past the busy timeout) or
// make no sense. The document it was going into fails with it.
class VoucherReadError : public Error
{
public:
    using Error::Error;
};

// Throws VoucherReadError naming the voucher (its serial and day, else its
// position in the list) and the reason.
[[noreturn]] void failVoucher(const PzState &state, const VoucherKey &voucher, const QString &reason,
                              const QString &context = QString());

// Printing found no entry lines for a voucher (page 0: a one-page voucher):
// its 分录条数 promises lines that do not exist, or the lines cannot be found.
[[noreturn]] void failNoLines(const PzState &state, const VoucherKey &voucher, int page, int pages);

// Whether a voucher that cannot be read fails the page: on the printer, and
// on the picture when the state asks for it (strictReads).
inline bool readsStrictly(const PzState &state)
{
    return state.PrtObject != nullptr || state.strictReads;
}

// A step that reads the voucher or its lines. On the preview window its
// failure is ignored like any step's (the page shows what could be drawn);
// on the printer it fails the document, so that no voucher is marked printed
// on a page that lacks its data, and so it does on strict pictures.
template<typename F>
void read(const PzState &state, const VoucherKey &voucher, F &&f)
{
    if (!readsStrictly(state)) {
        step(std::forward<F>(f));
        return;
    }
    try {
        f();
    } catch (const PrinterError &) {
        throw;
    } catch (const VoucherReadError &) {
        throw;
    } catch (const Error &e) {
        failVoucher(state, voucher, e.description(), e.context());
    } catch (const std::exception &e) {
        failVoucher(state, voucher, QString::fromUtf8(e.what()));
    }
}

// The voucher's kind (收付转记类型) from the current row: 0..3, or -1 when
// the value is no whole number in that range (printing fails then).
int voucherKind(const PzState &state, VoucherList &list, const VoucherKey &voucher);

// The pages of a voucher whose pages divide `lineTotal` lines: 0 alone when
// it fits on one, else 1 to the last, the current one being where `move`
// goes from page `pageNo`.
VoucherReads::Pages pagesFor(int lineTotal, VoucherList::MoveKind move, int pageNo);

// The voucher's 现银转记类型, titles and prepared line count, into the state
// and the line assembly: read with its pages' rows by `reads` where it can,
// else statement by statement (a failure then fails the page as any read
// does). Returns the line count, and whether `reads` holds the pages' rows.
struct PreparedLines
{
    int lineCount = 0;
    bool readTogether = false;
};
PreparedLines prepareVoucher(PzState &state, const VoucherList &list, LineAssembly &lines, VoucherReads &reads,
                             const VoucherKey &voucher, int kind, bool split, const VoucherReads::PlanPages &plan,
                             const VoucherReads::PageStatements &statements);

// Vouchers a printer draws in one exchange with the server, when it takes them so.
constexpr int VouchersReadTogether = 16;
// The vouchers after the list's current one that a printer draws next, as
// subjects read with it: plain ones of a known kind, up to
// VouchersReadTogether - 1; none on the preview picture, where a user may
// go anywhere next and a page is read when it is shown.
QList<VoucherReads::Subject> subjectsAhead(const PzState &state, const VoucherList &list, bool split,
                                           const LineOptions &options);

// Chooses where the page goes: the preview picture (showing the printed
// mark of the current voucher) or the state's printer (a carriage return
// starts the page; the voucher joins the document's marks, written when the
// document ends). Then places the picture and tells the surface. `voucher`
// receives the current voucher's key when there is a current row.
PrintObject *chooseTarget(PzState &state, VoucherList &list, PicturePrintObject &picture, PreviewSurface &surface,
                          PrintedMarks &marks, VoucherKey &voucher);

} // namespace RenderCommon

} // namespace korvada
