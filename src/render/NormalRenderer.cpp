/*
 * Draws one page of one voucher as the full ruled form, on the preview picture or on the printer.
 * drawPage saves the summary settings, picks the target, works out the layout kind and the line
 * count the pages divide, and lets prepareVoucher read ahead through the plan and statements
 * callbacks. It then sets the long-voucher paging state and hands a Page to drawForm. drawForm
 * uses the lines read ahead, or reads them itself, and drawSkeleton draws the title, date,
 * attachment column, number block, heading, five line rows, totals and signature line. The
 * statement counter and database time build up across every draw.
 */
#include "render/NormalRenderer.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "data/LineAssembly.h"
#include "data/PzState.h"
#include "data/RecordsetTable.h"
#include "data/VoucherList.h"
#include "grid/PrtCls.h"
#include "output/PicturePrintObject.h"
#include "output/PrinterError.h"
#include "render/LongVoucher.h"
#include "render/NormalQueries.h"
#include "render/PreviewSurface.h"
#include "render/RenderCommon.h"
#include "render/VoucherReads.h"

#include <QElapsedTimer>

#include <cmath>

namespace korvada {

namespace {

// Every text and every grid cell on the form is drawn in this one font.
const QString kFont = QStringLiteral("宋体");

using RenderCommon::read;
using RenderCommon::step;

} // namespace

// A function-local static, so every renderer built without a window shares one surface, created on
// first use.
PreviewSurface &PreviewSurface::headless()
{
    static PreviewSurface surface;
    return surface;
}

namespace RenderText {

void DrawText(PrintObject &target, const QString &fontName, double fontSize, int color, double x, double y,
              const QString &text)
{
    target.setFontname(fontName);
    target.setFontsize(fontSize);
    target.setForeColor(color);
    target.setCurrentX(x);
    target.setCurrentY(y);
    target.Print(text);
}

double AccountFontSize(double fontRatioPercent)
{
    return 9 * fontRatioPercent / 100;
}

QString voucherDate(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy年MM月dd日"));
}

QString attachmentText(const QVariant &count)
{
    if (count.isNull() || !count.isValid())
        return QString();
    bool ok = false;
    const double v = count.toDouble(&ok);
    if (!ok)
        return QString();
    const qint64 whole = qint64(std::llround(v));
    return whole == 0 ? QString() : QString::number(whole);
}

} // namespace RenderText

using RenderText::DrawText;

// Per-draw bundle of references to the request's objects, so it must not outlive the drawPage call
// that builds it.
struct NormalRenderer::Page
{
    PzState &state;
    VoucherList &list;
    LineAssembly &lines;
    PrtCls &grid;
    PrintObject &target;
    NormalLayout layout;
    VoucherKey voucher;
    double rate = 1;
    int color = 0;
    int lineCount = 0; // lines of the voucher without the extra cash line
    int page = 0;      // 0: a one-page voucher
    int pages = 0;
    Recordset rows;
    Recordset totals;
    bool held = false; // lines and totals read ahead with the voucher

    Page(PzState &s, VoucherList &l, LineAssembly &a, PrtCls &g, PrintObject &t, NormalLayout nl)
        : state(s), list(l), lines(a), grid(g), target(t), layout(std::move(nl))
    {
    }

    // Form coordinates are unscaled: the state's margin is added first, then the sum is scaled.
    // For example, Leftnum 200, x 500 and rate 1.5 give 1050.
    double X(double x) const { return (state.Leftnum + x) * rate; }
    double Y(double y) const { return (state.Topnum + y) * rate; }
    // Width of `text` at `points` on the target, in twips at rate 1.
    double width(double points, const QString &text) const
    {
        target.setFontname(kFont);
        target.setFontsize(points * rate);
        return target.TextWidth(text) / rate;
    }
    void text(double points, int c, double x, double y, const QString &s) const
    {
        DrawText(target, kFont, points * rate, c, X(x), Y(y), s);
    }
};

NormalRenderer::NormalRenderer(PicturePrintObject *picture, PreviewSurface *surface)
    : m_picture(picture), m_surface(surface ? surface : &PreviewSurface::headless())
{
    // With no picture given, the renderer creates its own and owns it through m_ownPicture.
    if (!m_picture) {
        m_ownPicture = std::make_unique<PicturePrintObject>(14545, 7350);
        m_picture = m_ownPicture.get();
    }
}

NormalRenderer::~NormalRenderer() = default;

void NormalRenderer::setSurface(PreviewSurface *surface)
{
    m_surface = surface ? surface : &PreviewSurface::headless();
}

void NormalRenderer::drawPage(const DrawRequest &request)
{
    PzState &state = request.state;
    VoucherList &list = request.list;
    LineAssembly &lines = request.lines;
    PrtCls &grid = request.grid;
    const VoucherList::MoveKind move = request.move;
    step([&] { RenderCommon::saveSummarySettings(state, lines, m_controls); });

    // No printer object means drawing on the picture, and every exit below then refreshes it.
    const bool onPicture = state.PrtObject == nullptr;
    const bool current = list.hasCurrent();
    VoucherKey voucher;
    PrintObject *target = RenderCommon::chooseTarget(state, list, *m_picture, *m_surface, m_marks, voucher);
    // Without a current voucher, only the picture refresh happens and nothing is drawn.
    if (!current) {
        if (onPicture)
            m_picture->Refresh();
        return;
    }

    const int kind = RenderCommon::voucherKind(state, list, voucher);
    const bool foreign = state.Dygs() == 3;
    // The layout kind and the line count its pages divide.
    const auto layoutOf = [&](int voucherKind, int lineCount) {
        int layoutKind = voucherKind;
        int lineTotal = lineCount;
        if (state.DyLx == 1) {
            layoutKind = 3;
            // The summarised table of a general-layout voucher already holds
            // its cash entry; only the plain count leaves it out.
            if ((voucherKind == 0 || voucherKind == 1) && !state.Hzpz)
                lineTotal = lineCount + 1;
        }
        return std::pair{layoutKind, lineTotal};
    };
    // Both lambdas are handed to prepareVoucher so that its read-ahead pages and statements match
    // the ones drawForm would build. The layout there passes empty last arguments, unlike the one
    // drawn below.
    const auto plan = [&](const VoucherReads::Subject &subject, int lineCount) {
        return RenderCommon::pagesFor(layoutOf(subject.kind, lineCount).second, move, state.PageNo);
    };
    const auto statements = [&](const VoucherReads::Subject &subject, int page, int lineCount) {
        const auto [layoutKind, lineTotal] = layoutOf(subject.kind, lineCount);
        const NormalLayout layout =
            NormalLayout::make(layoutKind, foreign, lineTotal > LongVoucher::LinesPerPage, QString(), QString());
        const NormalQueries queries(lines);
        if (page == 0)
            return QList<LineStatement>{queries.onePageLines(layout, subject.voucher, state.Hzpz),
                                        queries.onePageTotals(layout, subject.voucher)};
        return QList<LineStatement>{queries.pageLines(layout, subject.voucher, state.Hzpz, page, lineCount),
                                    queries.pageTotals(layout, subject.voucher, state.Hzpz, page, lineCount)};
    };

    QElapsedTimer dbTimer;
    dbTimer.start();
    const RenderCommon::PreparedLines prepared =
        RenderCommon::prepareVoucher(state, list, lines, m_reads, voucher, kind, false, plan, statements);
    const int n = prepared.lineCount;
    // When prepareVoucher did not read everything together, its separate reads are counted here:
    // one more when Bhlx is 8 and three more when summarised.
    if (!prepared.readTogether)
        m_statements += (state.Bhlx == 8 ? 1 : 0) + (state.Hzpz ? 3 : 0);
    m_dbNanoseconds += dbTimer.nsecsElapsed();
    const PzShared &shared = state.shared();
    // The page labels are set before the kind check, so they change even when nothing is drawn.
    m_surface->setPageLabels(shared.pageWordDi + QString::number(state.CurrentRecord) + shared.pageWordYe,
                             shared.pageWordGong + QString::number(state.TotalRecord) + shared.pageWordYe);

    // Kinds outside 0..3 draw nothing, but the picture is still refreshed.
    if (kind < 0 || kind > 3) {
        if (onPicture)
            m_picture->Refresh();
        return;
    }

    const auto [layoutKind, lineTotal] = layoutOf(kind, n);

    // A non-positive Rate falls back to 1, so X, Y and width never scale by zero or a negative
    // number.
    const double rate = state.Rate() > 0 ? state.Rate() : 1;
    const bool longVoucher = lineTotal > LongVoucher::LinesPerPage;
    Page page(state, list, lines, grid, *target,
              NormalLayout::make(layoutKind, state.Dygs() == 3, longVoucher, state.Rmbzjs, state.Wbjzs));
    page.voucher = voucher;
    page.rate = rate;
    // SFdyds prints everything in black (0). Otherwise, labels and rules take the accent colour of
    // the layout kind.
    page.color = state.SFdyds ? 0 : shared.accentColor(layoutKind);
    page.lineCount = n;

    // Long vouchers set MorePages when starting from page 1 or earlier and record the line and
    // page counts. They then move PageNo for the requested move and save the summary settings
    // again, after a carriage return on the target, before drawing that page.
    if (longVoucher) {
        if (state.PageNo <= 1)
            state.MorePages = true;
        state.LineCount = lineTotal;
        state.PageCount = LongVoucher::pageCount(lineTotal);
        state.PageNo = LongVoucher::pageAfterMove(move, state.PageNo, state.PageCount);
        target->Print(QStringLiteral("\r"));
        step([&] { RenderCommon::saveSummarySettings(state, lines, m_controls); });
        page.page = state.PageNo;
        page.pages = state.PageCount;
    }
    drawForm(page);
    // OverFiveRecord runs only after a long voucher's page has been drawn.
    if (longVoucher)
        state.OverFiveRecord();
    if (onPicture)
        m_picture->Refresh();
}

void NormalRenderer::drawForm(Page &p)
{
    // A page read ahead comes back as lines at index 0 and totals at index 1. value() gives an
    // empty Recordset for a missing entry, and the held flag then also skips the totals read in
    // drawSkeleton.
    if (std::optional<QList<Recordset>> held = m_reads.takePage(p.page)) {
        p.rows = held->value(0);
        p.totals = held->value(1);
        p.held = true;
    }
    const NormalQueries queries(p.lines);
    Connection &db = p.lines.connection();
    if (!p.held)
        read(p.state, p.voucher, [&] {
            // Page 0 is a one-page voucher. Other pages read only their own range of lines, using
            // the lineCount without the extra cash line.
            const LineStatement st = p.page == 0
                ? queries.onePageLines(p.layout, p.voucher, p.state.Hzpz)
                : queries.pageLines(p.layout, p.voucher, p.state.Hzpz, p.page, p.lineCount);
            ++m_statements;
            QElapsedTimer timer;
            timer.start();
            p.rows = db.Open(st.text, st.params);
            m_dbNanoseconds += timer.nsecsElapsed();
        });
    // A closed or empty line set draws no form at all. Under strict reads it fails with the
    // voucher and page, and otherwise it returns silently.
    if (!p.rows.isOpen() || p.rows.RecordCount() <= 0) {
        if (RenderCommon::readsStrictly(p.state))
            RenderCommon::failNoLines(p.state, p.voucher, p.page, p.pages);
        return;
    }
    drawSkeleton(p);
    // Only the line rows are closed here. The totals Recordset is left as drawSkeleton had it.
    p.rows.Close();
}

void NormalRenderer::drawSkeleton(Page &p)
{
    const NormalLayout &l = p.layout;
    const Recordset &v = p.list.records();
    const int C = p.color;
    const double W = l.formWidth;

    // Title and date, centred over the form width.
    step([&] {
        // Centring adds the form's 500 left offset: W 9000 and a title 3000 wide give x 3500.
        const double w = p.width(l.titleSize, l.title);
        p.text(l.titleSize, C, 500 + (W - w) / 2, 1000, l.title);
    });
    step([&] {
        QString date = RenderText::voucherDate(p.voucher.day);
        if (l.dateSuffix)
            date += QStringLiteral("(Date)");
        const double w = p.width(11, date);
        p.text(11, C, 500 + (W - w) / 2, 1400, date);
    });

    // The 附/张 column at the right edge.
    const double R = l.rightEdge;
    step([&] { p.text(11, C, R, 3000, QStringLiteral("附")); });
    step([&] { p.text(11, C, R, 4000, QStringLiteral("张")); });
    // The attachment count appears only on a one-page voucher or on a long voucher's last page,
    // and it is drawn in black.
    const bool lastPage = p.page == 0 || p.page == p.pages;
    if (lastPage)
        step([&] {
            const QString count = RenderText::attachmentText(v.Value(QStringLiteral("附件")));
            if (!count.isEmpty())
                p.text(11, 0, R, 3500, count);
        });
    // The extra characters of the vertical label column are drawn only on cash layouts and only
    // when Sfdyfkqs is set.
    if (l.isCashLayout() && p.state.Sfdyfkqs) {
        step([&] { p.text(11, C, R, 4400, QStringLiteral("签")); });
        step([&] { p.text(11, C, R, 4700, QStringLiteral("收")); });
        step([&] { p.text(11, C, R, 5000, QStringLiteral("人")); });
        step([&] { p.text(11, C, R, 5200, QStringLiteral(":")); });
    }

    // The cash or bank account of receipts and payments.
    if (l.isCashLayout())
        step([&] {
            p.text(11, C, 500, 1700, l.accountLabel);
            const double x = 500 + p.width(11, l.accountLabel);
            p.text(9, 0, x, 1750, v.Text(QStringLiteral("收付代码")) + u' ' + v.Text(QStringLiteral("收付科目")));
        });

    // The number block, right-aligned on the form width.
    step([&] {
        const QString bh = v.Text(QStringLiteral("Bh"));
        const QString number = p.page == 0 ? bh : LongVoucher::pageNumberText(bh, p.page, p.pages);
        const bool english = l.numberLabel == QStringLiteral("编号 No: ");
        const QString measure = english ? l.numberLabel + bh : QStringLiteral("凭证编号:  ") + number;
        const double labelX = W + 500 - p.width(11, measure);
        p.text(11, C, labelX, 1700, l.numberLabel);
        p.text(11, C, labelX, 1100, QStringLiteral("当前记录: "));
        p.text(9, 0, 500, 1100, p.state.Dwdm);
        const double x = labelX + p.width(9, QStringLiteral("凭证编号:   "));
        p.text(9, 0, x, 1750, number);
        p.text(9, 0, x, 1150, v.Text(QStringLiteral("凭证连续编号")));
    });

    PrtCls &g = p.grid;
    const double rate = p.rate;
    const QString c = QString::number(l.lastColumn);
    // A single format covering row 0 across columns 0..lastColumn: 11 points, kind colour, align
    // 2.
    const QString headingFormat = QStringLiteral("ROWSTART0ROWEND0COLSTART0COLEND") + c + QStringLiteral("FONT宋体SIZE11COLOR")
        + QString::number(C) + QStringLiteral("ALIGN2POSITION30");
    const int zhs = p.state.Zhs;
    const double left = p.state.Leftnum + 500;

    // Heading row: the lines' column names.
    step([&] {
        g.PrintSetup(0, 0, 0, l.lastColumn, 600, 1800, 30, 60, 30, rate, 0);
        g.PrintBorder(2, C, C, -1, 0, -1, -1);
        g.Colwidth(l.columnWidths);
        g.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition({headingFormat});
        g.PrintWrapSetup(-1, 0, 15, zhs);
        RecordsetTable lineRows(p.rows);
        g.PrintData(&p.target, p.state.Topnum + 2000, left, lineRows, l.notWrapDistance, 150, kFont, 0);
    });

    // English heading inside the same cells, 200 lower.
    if (l.foreign)
        step([&] {
            Recordset english = NormalQueries::englishHeading(l);
            g.Colwidth(l.columnWidths);
            g.PrintSetup(1, 1, 0, l.lastColumn, 600, 1800, 30, 60, 30, rate, -1);
            g.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition({headingFormat});
            RecordsetTable englishRows(english);
            g.PrintData(&p.target, p.state.Topnum + 2000, left, englishRows, 230, 150, kFont, 0);
        });

    // Five ruled line rows, empty ones included.
    double totalTop = p.state.Topnum + 2600 + 5 * 600;
    step([&] {
        // The padding shrinks as Zhs grows: Zhs 2 gives 120 - 40 = 80.
        g.PrintSetup(1, 5, 0, l.lastColumn, 600, 1800, 30, 120 - 20 * zhs, 30, rate, 0);
        g.PrintBorder(2, C, C, 0, 0, -1, -1);
        g.Colwidth(l.columnWidths);
        // The summary column is 9 points and left-aligned, the account column takes the font-ratio
        // size, and the remaining amount columns are 10 points with align 1.
        g.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
            {QStringLiteral("ROWSTART0ROWEND4COLSTART0COLEND0FONT宋体SIZE9COLOR0ALIGN0POSITION30"),
             QStringLiteral("ROWSTART0ROWEND4COLSTART1COLEND1FONT宋体SIZE")
                 + QString::number(RenderText::AccountFontSize(p.state.shared().fontRatio)) + QStringLiteral("COLOR0ALIGN0POSITION30"),
             QStringLiteral("ROWSTART0ROWEND4COLSTART2COLEND") + c + QStringLiteral("FONT宋体SIZE10COLOR0ALIGN1POSITION30")});
        g.PrintWrapSetup(-1, 0, 15, zhs);
        RecordsetTable lineRows(p.rows);
        g.PrintData(&p.target, p.state.Topnum + 2600, left, lineRows, 150, 150, kFont, 0);
        // Ly is in scaled units, so dividing by rate gives the unscaled top that PrintData expects
        // for the totals.
        totalTop = g.Ly() / rate;
    });

    // Total row (a running total on long vouchers).
    Recordset totals = p.totals;
    // Totals are read here only when nothing was held. The statement built matches the page,
    // either one-page totals or the running total to this page.
    if (!p.held)
        read(p.state, p.voucher, [&] {
            const NormalQueries queries(p.lines);
            const LineStatement st = p.page == 0
                ? queries.onePageTotals(l, p.voucher)
                : queries.pageTotals(l, p.voucher, p.state.Hzpz, p.page, p.lineCount);
            ++m_statements;
            QElapsedTimer timer;
            timer.start();
            totals = p.lines.connection().Open(st.text, st.params);
            m_dbNanoseconds += timer.nsecsElapsed();
        });
    // A totals set that failed to open skips the row, and the signature line then follows the line
    // rows.
    if (totals.isOpen())
        step([&] {
            const QString t = QString::number(l.lastTotalColumn);
            g.PrintSetup(1, 1, 0, l.lastTotalColumn, 300, 1800, 30, 20, 30, rate, 0);
            g.PrintBorder(2, C, C, 0, -1, -1, -1);
            g.Colwidth(l.totalWidths);
            g.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
                {QStringLiteral("ROWSTART0ROWEND0COLSTART0COLEND0FONT宋体SIZE12COLOR") + QString::number(C)
                     + QStringLiteral("ALIGN1POSITION30"),
                 QStringLiteral("ROWSTART0ROWEND0COLSTART1COLEND") + t + QStringLiteral("FONT宋体SIZE10COLOR0ALIGN1POSITION30")});
            g.PrintWrapSetup(0, 0, 15, zhs);
            RecordsetTable totalRows(totals);
            g.PrintData(&p.target, totalTop, left, totalRows, 10, 10, kFont, 0);
        });

    // Signature line: labels in the kind colour, values in black.
    step([&] {
        // g.Ly() is already scaled, so these offsets are multiplied by rate here, while item.x
        // still goes through X().
        const double y1 = g.Ly() + 60 * rate;
        const double y2 = g.Ly() + 360 * rate;
        SignatureOptions o;
        o.entered = p.state.sfDyjz;
        o.cashier = p.state.Sfdyfkcn;
        o.supervisor = p.state.Kjzg;
        o.supervisorCode = p.state.Kjzgdh;
        o.checker = v.Text(QStringLiteral("复核"));
        o.preparer = v.Text(QStringLiteral("制单"));
        // signatureLine places each item using 11-point widths. Labels take the kind colour and
        // values are black, and English items go on the second line, 300 below the first.
        const auto items = signatureLine(l, o, [&](const QString &label) { return p.width(11, label); });
        for (const SignatureItem &item : items)
            step([&] {
                DrawText(p.target, kFont, 11 * rate, item.label ? C : 0, p.X(item.x), item.english ? y2 : y1,
                         item.text);
            });
    });
}

} // namespace korvada
