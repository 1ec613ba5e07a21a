#pragma once

#include "render/VoucherReads.h"
#include "render/VoucherRenderer.h"

#include <QString>

namespace korvada {

class LineAssembly;
class OverlayPanels;
class PicturePrintObject;
class PreviewSurface;
class PrintedMarks;
class PrintObject;
class PrtCls;
class PzState;
class SummaryControls;
class VoucherList;
struct RenderOverlayLayout;

// Draws one page of a voucher in overlay mode (套打): only the data, each item
// at the position the overlay panels give for the stationery in use, on the
// preview picture or, when the state's PrtObject is set, on the printer. The
// panels are read at every draw, so an edit shows at the next redraw.
//
// Its session hands it the preview picture and the printed marks the ruled-form
// renderer draws with: whoever ends the printer document commits the marks of both modes.
class OverlayRenderer : public VoucherRenderer
{
public:
    OverlayRenderer(PicturePrintObject &picture, PrintedMarks &marks, OverlayPanels &panels);

    void setSurface(PreviewSurface *surface);
    void setSummaryControls(const SummaryControls *controls) { m_controls = controls; }
    OverlayPanels &panels() { return m_panels; }

    // A search that found no voucher shows "对不起没有找到！" and draws
    // nothing. Leaves Wbpz too.
    void drawPage(const DrawRequest &request) override;
    // Page `page` of `pageCount` of the current voucher, which has more than
    // five lines (`lineCount` before the layout type adds the cash line).
    void RenderOverlayPage(PrintObject &target, PzState &state, VoucherList &list, LineAssembly &lines, PrtCls &grid,
                           int lineCount, int pageCount, int page, int kind, qint64 serial);

private:
    struct Page;
    void drawForm(Page &p);
    void drawHeading(Page &p);
    bool openEntries(Page &p);
    void drawTables(Page &p);

    PicturePrintObject &m_picture;
    PrintedMarks &m_marks;
    OverlayPanels &m_panels;
    PreviewSurface *m_surface;
    const SummaryControls *m_controls = nullptr;
    VoucherReads m_reads;
};

} // namespace korvada
