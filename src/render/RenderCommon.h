#pragma once

#include "gridprint/PrinterError.h"

#include <exception>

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

// Chooses where the page goes: the preview picture (showing the printed
// mark of the current voucher) or the state's printer (a carriage return
// starts the page; the voucher joins the document's marks, written when the
// document ends). Then places the picture and tells the surface. `voucher`
// receives the current voucher's key when there is a current row.
PrintObject *chooseTarget(PzState &state, VoucherList &list, PicturePrintObject &picture, PreviewSurface &surface,
                          PrintedMarks &marks, VoucherKey &voucher);

} // namespace RenderCommon

} // namespace korvada
