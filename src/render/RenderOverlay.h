#pragma once

#include <QString>

namespace korvada {

class LineAssembly;
class NormalRenderer;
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
// It shares the preview picture and the printed marks with the ruled-form
// renderer: whoever ends the printer document commits the marks of both modes.
class OverlayRenderer
{
public:
    OverlayRenderer(PicturePrintObject &picture, PrintedMarks &marks, OverlayPanels &panels);
    // Shares the picture and the printed marks of `normal`; the process-wide panels.
    explicit OverlayRenderer(NormalRenderer &normal);
    OverlayRenderer(NormalRenderer &normal, OverlayPanels &panels);

    void setSurface(PreviewSurface *surface);
    void setSummaryControls(const SummaryControls *controls) { m_controls = controls; }
    OverlayPanels &panels() { return m_panels; }

    // The draw request, as for the ruled form: a record number of 1 or more
    // wins (a position, or a serial when FindLxbh is set; a serial not found
    // shows "对不起没有找到！" and draws nothing); else code 0 first, 1
    // previous, 2 next, 3 last. Leaves CurrentRecord, OutOfRange, Wbpz,
    // LineCount, PageNo, PageCount and MorePages.
    void RenderOverlay(PzState &state, VoucherList &list, LineAssembly &lines, PrtCls &grid, int code,
                       int recordNumber);
    // Page `page` of `pageCount` of the current voucher, which has more than
    // five lines (`lineCount` before the layout type adds the cash line).
    void RenderOverlayPage(PrintObject &target, PzState &state, VoucherList &list, LineAssembly &lines, PrtCls &grid,
                           int lineCount, int pageCount, int page, int kind, qint64 serial);

private:
    struct Page;
    void drawPage(Page &p);
    void drawHeading(Page &p);
    bool openEntries(Page &p);
    void drawTables(Page &p);

    PicturePrintObject &m_picture;
    PrintedMarks &m_marks;
    OverlayPanels &m_panels;
    PreviewSurface *m_surface;
    const SummaryControls *m_controls = nullptr;
};

} // namespace korvada
