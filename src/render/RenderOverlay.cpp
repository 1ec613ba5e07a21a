/*
 * Draws a voucher page in overlay form: only the data, placed by the overlay panels' positions so
 * that it lands on stationery with the rules already printed. drawPage runs the shared steps
 * (summary settings, target choice, page labels, kind, line preparation). It then sends a long
 * voucher to RenderOverlayPage with its page numbers and a short one straight to drawForm.
 * drawForm opens the entry rows, either held from VoucherReads or queried, then draws the heading
 * and the tables. A Page carries the state, target, layout, scale R and window origin shared by
 * these steps. Each drawing step runs under step, so one failed piece leaves the rest of the page
 * drawn, while reads can fail a document.
 */
#include "render/RenderOverlay.h"

#include <korvada/Connection.h>
#include "common/Prompt.h"
#include "data/LineAssembly.h"
#include "data/PzState.h"
#include "data/RecordsetTable.h"
#include "data/VoucherList.h"
#include "grid/PrtCls.h"
#include "output/PicturePrintObject.h"
#include "output/PrinterError.h"
#include "overlay/OverlayPanels.h"
#include "render/LongVoucher.h"
#include "render/NormalRenderer.h"
#include "render/PreviewSurface.h"
#include "render/RenderCommon.h"
#include "render/RenderOverlayLayout.h"
#include "render/RenderOverlayQueries.h"

#include <algorithm>

namespace korvada {

namespace {

const QString kFont = QStringLiteral("宋体");

using RenderCommon::read;
using RenderCommon::step;

// The account column's size as the grid's cell format carries it: the decimal
// text of a single-precision value ("4.95", not 4.9500000000000002).
QString singleText(double value)
{
    // Rounding to float and then keeping 7 significant digits turns a double such as
    // 4.9500000000000002 into "4.95".
    return QString::number(float(value), 'g', 7);
}

} // namespace

// Everything one page's drawing steps share. It holds references to the caller's objects, so it
// must not outlive drawPage or RenderOverlayPage.
struct OverlayRenderer::Page
{
    PzState &state;
    VoucherList &list;
    LineAssembly &lines;
    PrtCls &grid;
    PrintObject &target;
    OverlayPanels &panels;
    RenderOverlayLayout layout;
    VoucherKey voucher;
    bool preview = true;
    // R is the state's rate, with 1 when that is not positive. L and T are the window origin from
    // the shared state; openEntries sets all three.
    double R = 1;
    double L = 0;
    double T = 0;
    int accent = 0;
    QString title;
    int page = 0; // 0: a one-page voucher
    int pages = 0;
    int lineCount = 0; // raw line count, for the payment's page filter
    Recordset rows;
    Recordset totals;
    bool held = false; // lines and totals read ahead with the voucher

    Page(PzState &s, VoucherList &l, LineAssembly &a, PrtCls &g, PrintObject &t, OverlayPanels &p,
         RenderOverlayLayout lay)
        : state(s), list(l), lines(a), grid(g), target(t), panels(p), layout(lay)
    {
    }

    // Position n of this layout's panel, converted to twips by the panels.
    double P(int n) const { return panels.twips(OverlayPanels::Panel(layout.panel()), n); }
    RenderOverlayLayout::Position position() const
    {
        // The lambda captures this, so the Position is usable only while the Page lives.
        return [this](int n) { return P(n); };
    }
    // Width of `text` in 宋体 at s × R points, on the target (already scaled).
    double width(double points, const QString &text) const
    {
        // Measuring changes the target's font and size as a side effect.
        target.setFontname(kFont);
        target.setFontsize(points * R);
        return target.TextWidth(text);
    }
    void text(double points, int color, double x, double y, const QString &s) const
    {
        RenderText::DrawText(target, kFont, points * R, color, x, y, s);
    }
};

OverlayRenderer::OverlayRenderer(PicturePrintObject &picture, PrintedMarks &marks, OverlayPanels &panels)
    : m_picture(picture), m_marks(marks), m_panels(panels), m_surface(&PreviewSurface::headless())
{
}

void OverlayRenderer::setSurface(PreviewSurface *surface)
{
    // A null surface falls back to the headless one, so m_surface is never null.
    m_surface = surface ? surface : &PreviewSurface::headless();
}

void OverlayRenderer::drawPage(const DrawRequest &request)
{
    PzState &state = request.state;
    VoucherList &list = request.list;
    LineAssembly &lines = request.lines;
    PrtCls &grid = request.grid;
    const VoucherList::MoveKind move = request.move;
    // Runs first, so the line assembly's options match the state before any statement is built.
    step([&] { RenderCommon::saveSummarySettings(state, lines, m_controls); });
    // A search that found nothing shows a message and draws nothing, not even the page labels.
    if (move == VoucherList::MoveKind::Search && !list.hasCurrent()) {
        const PzShared &shared = state.shared();
        shared.prompt().information(shared.tr(QStringLiteral("提示")), shared.tr(QStringLiteral("对不起没有找到！")));
        return;
    }
    const bool current = list.hasCurrent();

    const bool preview = state.PrtObject == nullptr;
    VoucherKey voucher;
    PrintObject *target = RenderCommon::chooseTarget(state, list, m_picture, *m_surface, m_marks, voucher);
    const PzShared &shared = state.shared();
    // The labels are CurrentRecord and TotalRecord wrapped in the shared page words.
    m_surface->setPageLabels(shared.pageWordDi + QString::number(state.CurrentRecord) + shared.pageWordYe,
                             shared.pageWordGong + QString::number(state.TotalRecord) + shared.pageWordYe);
    // No current row: the picture, already cleared by placePicture, is shown as it is.
    if (!current) {
        if (preview)
            m_picture.Refresh();
        return;
    }

    const int rawKind = RenderCommon::voucherKind(state, list, voucher);
    // The lines a voucher's pages divide: a general layout's count the cash line too.
    const auto pageLines = [&](int voucherKind, int count) {
        // A general layout of a receipt or payment that is not summarised counts one extra line
        // for the cash side; for example, 14 entries become 15 lines.
        return state.DyLx == 1 && (voucherKind == 0 || voucherKind == 1) && !state.Hzpz ? count + 1 : count;
    };
    const auto plan = [&](const VoucherReads::Subject &subject, int count) {
        return RenderCommon::pagesFor(pageLines(subject.kind, count), move, state.PageNo);
    };
    const auto statements = [&](const VoucherReads::Subject &subject, int page, int count) {
        // Builds the entry and totals statements in that order; openEntries reads held rows back
        // as 0 and 1. DyLx 1 forces the general layout.
        const int layoutKind = state.DyLx == 1 ? 3 : subject.kind;
        const RenderOverlayLayout layout = RenderOverlayLayout::make(layoutKind, state.Dygs() != 0, page != 0);
        const bool codes = layout.cashLayout() ? state.SFKmdm : state.JZKmdm;
        // A continued page counts the cash line of a general layout whether or not it is summarised.
        const bool cash = subject.kind == 0 || subject.kind == 1;
        // Unlike pageLines, a continued page adds the cash line whatever Hzpz is.
        const int lineCount = page != 0 && state.DyLx == 1 && cash ? count + 1 : count;
        const RenderOverlayQueries queries(lines);
        return QList<LineStatement>{queries.entries(layout, subject.voucher, state.Hzpz, codes, page, lineCount),
                                    queries.totals(layout, subject.voucher, state.Hzpz, page, lineCount)};
    };
    const int rawCount =
        RenderCommon::prepareVoucher(state, list, lines, m_reads, voucher, rawKind, true, plan, statements).lineCount;
    // An unknown kind stops here, after the preparation, with nothing drawn.
    if (rawKind < 0 || rawKind > 3) {
        if (preview)
            m_picture.Refresh();
        return;
    }

    const int kind = state.DyLx == 1 ? 3 : rawKind;
    const int lines_ = pageLines(rawKind, rawCount);

    // More lines than one page holds: MorePages is set on the first page, PageNo moves, and
    // RenderOverlayPage gets the raw count and kind, since it repeats the DyLx adjustment itself.
    if (lines_ > LongVoucher::LinesPerPage) {
        if (state.PageNo <= 1)
            state.MorePages = true;
        state.LineCount = lines_;
        state.PageCount = LongVoucher::pageCount(lines_);
        state.PageNo = LongVoucher::pageAfterMove(move, state.PageNo, state.PageCount);
        RenderOverlayPage(*target, state, list, lines, grid, rawCount, state.PageCount, state.PageNo, rawKind,
                          voucher.serial);
        state.OverFiveRecord();
    } else {
        // A one-page voucher uses the layout for an uncontinued page.
        state.Wbpz = kind;
        Page p(state, list, lines, grid, *target, m_panels, RenderOverlayLayout::make(kind, state.Dygs() != 0, false));
        p.voucher = voucher;
        p.preview = preview;
        p.lineCount = rawCount;
        drawForm(p);
    }
    if (preview)
        m_picture.Refresh();
}

void OverlayRenderer::RenderOverlayPage(PrintObject &target, PzState &state, VoucherList &list, LineAssembly &lines,
                                        PrtCls &grid, int lineCount, int pageCount, int page, int kind, qint64 serial)
{
    // Nothing to draw without an open, non-empty list that has a current row.
    if (!list.isOpen() || list.count() <= 0 || !list.hasCurrent())
        return;
    int k = kind;
    int count = lineCount;
    // Same adjustment as drawPage's pageLines, except that it does not check Hzpz.
    if (state.DyLx == 1) {
        k = 3;
        if (kind == 0 || kind == 1)
            count = lineCount + 1;
    }
    state.Wbpz = k;
    step([&] { RenderCommon::saveSummarySettings(state, lines, m_controls); });

    Page p(state, list, lines, grid, target, m_panels, RenderOverlayLayout::make(k, state.Dygs() != 0, true));
    // The key comes from the current row, but the serial is the one the caller passed.
    read(state, p.voucher, [&] { p.voucher = VoucherKey::fromRecord(list.records()); });
    p.voucher.serial = serial;
    // The page counts as a preview when it goes to the picture or no printer is set.
    p.preview = &target == static_cast<PrintObject *>(&m_picture) || state.PrtObject == nullptr;
    p.page = page;
    p.pages = pageCount;
    p.lineCount = count;
    drawForm(p);
}

// A page whose entry query returns nothing draws nothing (and fails a document).
void OverlayRenderer::drawForm(Page &p)
{
    // An empty page fails the voucher on the printer and on strict pictures; otherwise the page
    // stays blank. The entry rows are closed either way.
    if (openEntries(p)) {
        drawHeading(p);
        drawTables(p);
    } else if (!p.preview || p.state.strictReads) {
        RenderCommon::failNoLines(p.state, p.voucher, p.page, p.pages);
    }
    p.rows.Close();
}

bool OverlayRenderer::openEntries(Page &p)
{
    const PzShared &shared = p.state.shared();
    p.R = p.state.Rate() > 0 ? p.state.Rate() : 1;
    p.L = shared.windowLeft;
    p.T = shared.windowTop;
    // Accent 0 when SFdyds is set; otherwise the colour that the shared state gives for this
    // layout kind.
    p.accent = p.state.SFdyds ? 0 : shared.accentColor(p.layout.kind);
    // Transfers get a fixed title. Other kinds use Rmbzjs from the voucher's preparation.
    if (p.layout.kind == 2)
        p.title = QStringLiteral("转  帐  凭  证");
    else
        p.title = p.state.Rmbzjs;
    // Rows read ahead for this page: index 0 holds the entries and 1 the totals, the order the
    // statements were built in.
    if (std::optional<QList<Recordset>> held = m_reads.takePage(p.page)) {
        p.rows = held->value(0);
        p.totals = held->value(1);
        p.held = true;
        return p.rows.isOpen() && p.rows.RecordCount() > 0;
    }
    read(p.state, p.voucher, [&] {
        const bool codes = p.layout.cashLayout() ? p.state.SFKmdm : p.state.JZKmdm;
        const LineStatement st = RenderOverlayQueries(p.lines).entries(p.layout, p.voucher, p.state.Hzpz, codes,
                                                                        p.page, p.lineCount);
        p.rows = p.lines.connection().Open(st.text, st.params);
    });
    return p.rows.isOpen() && p.rows.RecordCount() > 0;
}

void OverlayRenderer::drawHeading(Page &p)
{
    const RenderOverlayLayout &l = p.layout;
    const Recordset &v = p.list.records();
    const double R = p.R;
    const double L = p.L;
    const double T = p.T;

    // Only a non-cash layout prints the title; a cash layout prints the receipt/payment code and
    // account instead.
    if (!l.cashLayout())
        step([&] {
            // The title keeps the transfer/general colour on the printer too.
            const int color = p.state.SFdyds ? 0 : p.state.shared().ColorTransfer;
            const double w = p.width(15, p.title);
            // Centred in a 9000·R span that starts 500·R right of position 0. At R 1, a 1800-wide
            // title starts 500 + 3600 twips in.
            p.text(15, color, L * R + p.P(0) * R + 500 * R + (9000 * R - w) / 2, T * R + p.P(1) * R + 1000 * R,
                   p.title);
        });
    if (l.cashLayout())
        step([&] {
            // The code and account start 500·R past the width of the layout's account label.
            const double x = L * R + p.P(0) * R + p.width(11, l.accountLabel()) + 500 * R;
            p.text(9, 0, x, T * R + p.P(1) * R + 1750 * R,
                   v.Text(QStringLiteral("收付代码")) + u' ' + v.Text(QStringLiteral("收付科目")));
        });
    step([&] {
        // The spaces in the format spread year, month and day apart.
        const QString date = p.voucher.day.toString(QStringLiteral("yyyy   MM  dd  "));
        const double w = p.width(11, date);
        // The date takes the accent colour only on a preview; on the printer it is colour 0.
        p.text(11, p.preview ? p.accent : 0, L * R + p.P(6) * R + 500 * R + (9000 * R - w) / 2,
               T * R + p.P(7) * R + 1400 * R, date);
    });
    step([&] { p.text(9, 0, L * R + p.P(4) * R, T * R + p.P(5) * R + 1400 * R, p.state.Dwdm); });
    // Attachments are printed only on a one-page voucher or on the last page of a long one.
    if (p.page == 0 || p.page == p.pages)
        step([&] {
            const QString count = RenderText::attachmentText(v.Value(QStringLiteral("附件")));
            if (!count.isEmpty())
                p.text(l.attachmentSize(), 0, L * R + p.P(10) * R + 500 * R + 9060 * R, T * R + p.P(11) * R + 3500 * R,
                       count);
        });
    step([&] {
        // The number's x is the 9500·R span less the measured label, plus the width of the 凭证编号
        // prefix.
        const double wn = 500 * R + 9000 * R - p.width(11, l.numberMeasureLabel())
            + p.width(9, QStringLiteral("凭证编号:   "));
        const double x = L * R + p.P(8) * R + wn;
        const QString bh = v.Text(QStringLiteral("Bh"));
        p.text(9, 0, x, T * R + p.P(9) * R + 1750 * R,
               p.page == 0 ? bh : LongVoucher::pageNumberText(bh, p.page, p.pages));
        // The continuous number sits 600·R above the voucher number.
        p.text(9, 0, x, T * R + p.P(9) * R + 1150 * R, v.Text(QStringLiteral("凭证连续编号")));
    });
}

void OverlayRenderer::drawTables(Page &p)
{
    const RenderOverlayLayout &l = p.layout;
    const RenderOverlayLayout::Position P = p.position();
    PrtCls &g = p.grid;
    const double R = p.R;
    const double L = p.L;
    const double T = p.T;
    const int zhs = p.state.Zhs;
    const int A = p.accent;

    // Entry lines: five rows without rules or heading, positioned by the panel.
    double base = 0;
    // Five entry rows from column 0 to the layout's last. Columns 0–1 are 9 pt and left-aligned,
    // column 2 takes the account size, and the rest are 10 pt with alignment 1.
    step([&] {
        const QString c = QString::number(l.lastColumn());
        g.PrintSetup(1, 5, 0, l.lastColumn(), P(22), l.defaultWidth(P), 30, p.state.ZhsDistance() + 60, 60, R,
                     PrtCls::True);
        g.PrintBorder(2, A, A, PrtCls::False, PrtCls::False, PrtCls::True, PrtCls::True);
        g.Colwidth(l.columnWidths(P));
        g.TinMoveLeftRight(l.columnNudges(P));
        g.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
            {QStringLiteral("ROWSTART0ROWEND4COLSTART0COLEND1FONT宋体SIZE9COLOR0ALIGN0POSITION30"),
             QStringLiteral("ROWSTART0ROWEND4COLSTART2COLEND2FONT宋体SIZE") + singleText(RenderText::AccountFontSize(p.state.shared().fontRatio))
                 + QStringLiteral("COLOR0ALIGN0POSITION30"),
             QStringLiteral("ROWSTART0ROWEND4COLSTART3COLEND") + c + QStringLiteral("FONT宋体SIZE10COLOR0ALIGN1POSITION30")});
        g.PrintWrapSetup(PrtCls::True, PrtCls::False, 15, zhs);
        RecordsetTable lineRows(p.rows);
        g.PrintData(&p.target, T * R + P(21) + P(23) + 2600, L * R + P(20) + 500, lineRows, 150, 150, kFont,
                    PrtCls::False);
    });
    // The grid's last y with R divided out, used as the totals row's vertical base. If the entry
    // step failed, this is whatever Ly last held.
    base = g.Ly() / R;

    // Totals row (a running total on continued pages).
    Recordset totals = p.totals;
    // Totals are queried here only when they were not read ahead.
    if (!p.held)
        read(p.state, p.voucher, [&] {
            const LineStatement st =
                RenderOverlayQueries(p.lines).totals(l, p.voucher, p.state.Hzpz, p.page, p.lineCount);
            totals = p.lines.connection().Open(st.text, st.params);
        });
    // A totals set that failed to open or was never read leaves the totals row out.
    if (totals.isOpen())
        step([&] {
            const QString c = QString::number(l.lastTotalColumn());
            g.PrintSetup(1, 1, 0, l.lastTotalColumn(), 300, l.totalDefaultWidth(P), 30, 20, 60, R, PrtCls::True);
            g.PrintBorder(2, A, A, PrtCls::False, PrtCls::True, PrtCls::True, PrtCls::True);
            g.Colwidth(l.totalWidths(P));
            g.TinMoveLeftRight(l.totalNudges(P));
            const QString label = l.accentTotalLabel()
                ? QStringLiteral("ROWSTART0ROWEND0COLSTART0COLEND0FONT宋体SIZE12COLOR") + QString::number(A)
                    + QStringLiteral("ALIGN1POSITION30")
                : QStringLiteral("ROWSTART0ROWEND0COLSTART0COLEND0FONT宋体SIZE10COLOR0ALIGN1POSITION30");
            g.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
                {label, QStringLiteral("ROWSTART0ROWEND0COLSTART1COLEND") + c
                            + QStringLiteral("FONT宋体SIZE10COLOR0ALIGN1POSITION30")});
            g.PrintWrapSetup(PrtCls::False, PrtCls::False, 15, zhs);
            RecordsetTable totalRows(totals);
            // Placed at P(17) below the entry rows' end.
            g.PrintData(&p.target, P(17) + base, L * R + P(20) + P(16) + 500, totalRows, 10, 10, kFont, PrtCls::False);
        });

    // Signature names below the totals row.
    const Recordset &v = p.list.records();
    // The signature lines go below wherever the grid ended: after the totals when they were drawn,
    // else after the entries.
    const double ly = g.Ly();
    // Falls back to 3000·R when measuring fails.
    double wc = 3000 * R;
    step([&] { wc = p.target.TextWidth(QStringLiteral("复核:")) + 3000 * R; });
    step([&] {
        const double x = L * R + p.P(12) * R + wc;
        const double y = p.P(13) * R + ly + 60 * R;
        // The reviewer's name goes after the label, and Kjzg goes 1500·R to the left of it.
        p.text(11, 0, x, y, v.Text(QStringLiteral("复核")));
        p.text(11, 0, x - 1500 * R, y, p.state.Kjzg);
    });
    step([&] {
        const double wp = p.target.TextWidth(QStringLiteral("制单:")) + wc + l.preparerGap() * R;
        QString preparer = v.Text(QStringLiteral("制单"));
        // Sfdyfkqs appends a 签收: caption after the preparer's name.
        if (p.state.Sfdyfkqs)
            preparer += QStringLiteral("            签收:");
        p.text(11, 0, L * R + p.P(14) * R + wp, p.P(15) * R + ly + 60 * R, preparer);
    });
}

} // namespace korvada
