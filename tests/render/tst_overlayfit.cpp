/*
 * Checks that an OverlayFit layout, once saved and reloaded through OverlayStore, puts every data
 * text of a voucher inside the cell where the ruled form shows the same text. It also checks that
 * the fit gives whole twips and converts them for panels shown in millimetres. The main test draws
 * the voucher twice into one RecordingPrintObject: first with NormalRenderer for the ruled form
 * and its rules, then with an OverlayRenderer built on the same picture and printed marks for the
 * data alone. drawnTexts turns both recordings into ink boxes. counterpart pairs each data text
 * with a form text, and cellOf bounds that form text by the nearest rules.
 */
#include "VoucherRows.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "data/LineAssembly.h"
#include "data/PzState.h"
#include "data/VoucherList.h"
#include <korvada/Connection.h>
#include "db/ConnectionAccess.h"
#include "grid/PrtCls.h"
#include "output/RecordingPrintObject.h"
#include "overlay/OverlayPanels.h"
#include "overlay/OverlayStore.h"
#include "render/CalibrationSheet.h"
#include "render/NormalRenderer.h"
#include "render/OverlayFit.h"
#include "render/RenderOverlay.h"
#include "support/TestDatabase.h"
#include "PositionAndDraw.h"

#include <QRectF>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <utility>

using namespace korvada;

namespace {

using test::Entry;

// Bank receipts with 12 attachments, each line in dollars: its one foreign
// amount (the sixth value) goes to the side of its local amount.
void addVoucher(Connection &db, int serial, int kind, QList<Entry> entries, int countLines)
{
    // Entries come by value, so this swap changes only the local copy. For a credit line it moves
    // the foreign amount to the credit side: {收货款, 0, 650, 100} ends with its 100 as a foreign
    // credit.
    for (Entry &e : entries)
        if (e.credit > 0)
            std::swap(e.fdebit, e.fcredit);
    // The voucher number is the serial after "000", so serial 1 gives 0001. In the vouchers below
    // each local amount is 6.5 times its foreign one (975 = 150 × 6.5), the same figure passed
    // here.
    test::addVoucher(db, serial, QStringLiteral("000%1").arg(serial), kind, entries, countLines, 12, 0, true, 6.5,
                     QStringLiteral("USD"));
}

// A text as drawn, with the box its ink takes (blanks at either end take none).
struct Drawn
{
    QString text; // trimmed
    QRectF box;
};

QList<Drawn> drawnTexts(const RecordingPrintObject &target)
{
    // A separate recorder does the measuring, so the target's recorded operations are left as
    // drawn.
    RecordingPrintObject measure;
    QList<Drawn> out;
    for (const auto &t : target.texts()) {
        const QString trimmed = t.text.trimmed();
        if (trimmed.isEmpty())
            continue;
        measure.setFontname(t.font);
        measure.setFontsize(t.size);
        measure.setFontBold(t.bold);
        // Measures the width of the leading blanks so the box starts at the first ink. For "  收一",
        // lead is the width of the two spaces drawn in the same font, size and weight. The first
        // occurrence of the first non-blank character is always right after those blanks.
        const double lead = measure.TextWidth(t.text.left(t.text.indexOf(trimmed.at(0))));
        // The width and height come from the trimmed text, so trailing blanks add nothing to the
        // box.
        out.append({trimmed, QRectF(t.x + lead, t.y, measure.TextWidth(trimmed), measure.TextHeight(trimmed))});
    }
    return out;
}

bool sameBand(const QRectF &a, const QRectF &b)
{
    // Strict comparisons: two boxes that only touch at an edge are not on the same line.
    return a.top() < b.bottom() && b.top() < a.bottom();
}

// The cell of the ruled form around a text: between the nearest rules on
// each side; outside the ruled table, the room up to the next text on its
// line, or the text's own box when it ends the line.
QRectF cellOf(const Drawn &formText, const QList<Drawn> &form, const QList<RecordingPrintObject::LineOp> &rules)
{
    // The probe sits one unit inside the text's top-left corner. A rule lying exactly on the
    // text's left or top edge then counts as the rule before it, not after it.
    const QPointF p = formText.box.topLeft() + QPointF(1, 1);
    constexpr double none = std::numeric_limits<double>::infinity();
    double left = -none, right = none, top = -none, bottom = none;
    for (const auto &l : rules) {
        // A vertical rule (x ends within half a unit) whose span covers the probe's height. The
        // nearest one at or left of the probe becomes the left side, and the nearest one to the
        // right becomes the right side.
        if (std::abs(l.x1 - l.x2) < 0.5 && std::min(l.y1, l.y2) <= p.y() && p.y() <= std::max(l.y1, l.y2)) {
            if (l.x1 <= p.x())
                left = std::max(left, l.x1);
            else
                right = std::min(right, l.x1);
        }
        // Horizontal rules are handled the same way: the nearest one at or above the probe becomes
        // the top, the nearest one below becomes the bottom.
        if (std::abs(l.y1 - l.y2) < 0.5 && std::min(l.x1, l.x2) <= p.x() && p.x() <= std::max(l.x1, l.x2)) {
            if (l.y1 <= p.y())
                top = std::max(top, l.y1);
            else
                bottom = std::min(bottom, l.y1);
        }
    }
    // Only a text closed in on all four sides counts as inside the ruled table. A missing side
    // leaves that bound infinite and falls through to the open-line case.
    if (left > -none && right < none && top > -none && bottom < none)
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    // Outside the table the cell runs from the text's left edge to the nearest text on the same
    // line that starts more than one unit further right. Top and bottom stay those of the text's
    // own box.
    double next = none;
    for (const Drawn &d : form)
        if (sameBand(d.box, formText.box) && d.box.left() > formText.box.left() + 1)
            next = std::min(next, d.box.left());
    if (next == none)
        next = formText.box.right(); // the last on its line: its own room
    return QRectF(QPointF(formText.box.left(), formText.box.top()), QPointF(next, formText.box.bottom()));
}

// The form's text that shows what `t` shows: the same text on the same line
// (the n-th of equal texts pairs with the n-th), else the nearest one that
// holds every word of it (a wrapped account or the date in other words).
const Drawn *counterpart(const Drawn &t, const QList<Drawn> &overlay, const QList<Drawn> &form)
{
    QList<const Drawn *> equal;
    for (const Drawn &d : form)
        if (d.text == t.text && sameBand(d.box, t.box))
            equal.append(&d);
    if (!equal.isEmpty()) {
        // rank counts the overlay texts that are equal to t, on t's line and to its left. The
        // second of two equal totals on a line therefore pairs with the second equal form text
        // from the left. If the form has fewer equal texts, rank is clamped to the last one.
        int rank = 0;
        for (const Drawn &o : overlay)
            rank += o.text == t.text && sameBand(o.box, t.box) && o.box.left() < t.box.left();
        std::sort(equal.begin(), equal.end(), [](const Drawn *a, const Drawn *b) { return a->box.left() < b->box.left(); });
        return equal.at(std::min<qsizetype>(rank, equal.size() - 1));
    }
    // Fallback: the form text on the same line that contains every space-separated word of t.
    // Among several, the one whose left edge is nearest wins, and a tie keeps the first found.
    // Returns nullptr when no text on the line qualifies.
    const Drawn *best = nullptr;
    for (const Drawn &d : form) {
        if (!sameBand(d.box, t.box))
            continue;
        bool all = true;
        for (const QString &word : t.text.split(u' ', Qt::SkipEmptyParts))
            all = all && d.text.contains(word);
        if (all && (!best || std::abs(d.box.left() - t.box.left()) < std::abs(best->box.left() - t.box.left())))
            best = &d;
    }
    return best;
}

} // namespace

class TestOverlayFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        // Installs a ScriptedPrompt for the whole test case in place of the normal prompt.
        Prompt::install(std::make_shared<ScriptedPrompt>());
    }

    // Printed onto the ruled form of the same voucher, every text of the
    // overlay data sits inside the form's cell of that text (beside its label
    // outside the table), with positions that went through the store.
    void overlayTextsLandInTheFormsCells_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<bool>("foreign");
        // Record 1 is the receipt and record 2 the transfer, each in the local layout and in the
        // foreign layout.
        QTest::newRow("receipt") << 1 << false;
        QTest::newRow("receipt foreign") << 1 << true;
        QTest::newRow("transfer") << 2 << false;
        QTest::newRow("transfer foreign") << 2 << true;
    }
    void overlayTextsLandInTheFormsCells()
    {
        QFETCH(int, record);
        QFETCH(bool, foreign);
        QTemporaryDir settingsDir;
        SettingsStore settings(settingsDir.path());
        test::TestDatabase db;
        PzState state(&settings);
        PzShared &sh = state.shared();
        // Font ratio 100, zero window offsets and rate 1 keep the drawn positions equal to the
        // panel positions.
        sh.fontRatio = 100;
        sh.windowLeft = 0;
        sh.windowTop = 0;
        sh.overlayUnitFlag = 0;
        state.applyAccentColours();
        state.Kjzg = QStringLiteral("主管甲");
        state.Dwdm = QStringLiteral("测试公司");
        state.setRate(1);
        // Print format 3 selects the foreign layout here and 0 the local one. The same value goes
        // to the store below, so it saves and loads that format.
        state.setDygs(foreign ? 3 : 0);
        state.setDateStart(QDate(2026, 11, 1));
        state.setDateEnd(QDate(2026, 11, 30));
        // Receipt (kind 0): the bank debit 975 equals the credits 650 + 325.
        addVoucher(db.connection(), 1, 0,
                   {{QStringLiteral("收银行"), QStringLiteral("1002"), QStringLiteral("银行存款"), 975, 0, 150},
                    {QStringLiteral("收货款"), QStringLiteral("6001"), QStringLiteral("主营业务收入"), 0, 650, 100},
                    {QStringLiteral("收租金"), QStringLiteral("6051"), QStringLiteral("其他业务收入"), 0, 325, 50}},
                   2);
        // Transfer (kind 2): the debit 1300 equals the credits 520 + 780.
        addVoucher(db.connection(), 2, 2,
                   {{QStringLiteral("领料"), QStringLiteral("5001"), QStringLiteral("生产成本"), 1300, 0, 200},
                    {QStringLiteral("发料甲"), QStringLiteral("1403"), QStringLiteral("原材料"), 0, 520, 80},
                    {QStringLiteral("发料乙"), QStringLiteral("1405"), QStringLiteral("库存商品"), 0, 780, 120}},
                   3);
        VoucherList list;
        list.setRecordString(QString(), dialectOf(*db), state);
        QVERIFY(list.open(db.connection(), state));
        LineAssembly lines(db.connection(), LineOptions::fromState(state));
        lines.BuildPlainExpressions();
        PrtCls grid;
        RecordingPrintObject target;
        // Both renderers draw into target through state.PrtObject.
        state.PrtObject = &target;

        const auto panel = record == 1 ? OverlayPanels::ReceiptPayment : OverlayPanels::TransferGeneral;
        {
            OverlayPanels fitted;
            OverlayStore store(db.connection(), fitted);
            store.setPrintFormat(state.Dygs());
            store.EnsureOverlayTable();
            OverlayFit::apply(fitted, panel, OverlayFit::formFor(panel, state));
            // The flag picks the transfer/general panel for record 2 and the receipt/payment panel
            // for record 1. Loading below passes the same flag.
            QVERIFY(store.SaveOverlayFormat(panel == OverlayPanels::TransferGeneral, QString()));
        }
        OverlayPanels panels;
        OverlayStore store(db.connection(), panels);
        store.setPrintFormat(state.Dygs());
        QVERIFY(store.LoadOverlayFormat(panel == OverlayPanels::TransferGeneral, QString()));

        NormalRenderer normal;
        test::positionAndDraw(normal, state, list, lines, grid, 0, record);
        // The form's texts and rules are captured before clearing, because the overlay pass reuses
        // the same target.
        const QList<Drawn> form = drawnTexts(target);
        const QList<RecordingPrintObject::LineOp> rules = target.lines();
        target.clear();
        // The overlay renderer shares the normal renderer's picture and printed marks, so it must
        // be built after the form pass.
        OverlayRenderer overlay(normal.picture(), normal.printedMarks(), panels);
        test::positionAndDraw(overlay, state, list, lines, grid, 0, record);
        const QList<Drawn> data = drawnTexts(target);

        // A lower bound on the number of data texts, so the containment loop below cannot pass on
        // an almost empty drawing.
        QVERIFY(data.size() >= 14);
        // The calibration sheet's crosses are where the names are drawn.
        RecordingPrintObject measure;
        const auto sheet = CalibrationSheet::items(panels, panel == OverlayPanels::TransferGeneral, foreign, measure);
        // A missing caption yields (0, 0).
        const auto anchor = [&sheet](const QString &caption) {
            for (const auto &item : sheet)
                if (item.caption == caption)
                    return QPointF(item.x, item.y);
            return QPointF();
        };
        // A missing text yields (-1, -1), which never equals anchor's (0, 0), so a pair missing on
        // both sides still fails.
        const auto drawnAt = [&target](const QString &text) {
            for (const auto &t : target.texts())
                if (t.text == text)
                    return QPointF(t.x, t.y);
            return QPointF(-1, -1);
        };
        // Each signature name and the company name must start exactly at the cross the calibration
        // sheet draws for its caption.
        QCOMPARE(drawnAt(QStringLiteral("李四")), anchor(QStringLiteral("复核")));
        QCOMPARE(drawnAt(QStringLiteral("主管甲")), anchor(QStringLiteral("主管")));
        QCOMPARE(drawnAt(QStringLiteral("王五")), anchor(QStringLiteral("制单")));
        QCOMPARE(drawnAt(QStringLiteral("测试公司")), anchor(QStringLiteral("单位名称")));
        for (const Drawn &t : data) {
            const Drawn *mate = counterpart(t, data, form);
            QVERIFY2(mate, qPrintable(QStringLiteral("'%1' at (%2, %3) has no text of the form on its line")
                                          .arg(t.text)
                                          .arg(t.box.left())
                                          .arg(t.box.top())));
            // The cell is widened by one unit on each side to allow for measuring rounding.
            const QRectF cell = cellOf(*mate, form, rules).adjusted(-1, -1, 1, 1);
            QVERIFY2(cell.contains(t.box), qPrintable(QStringLiteral("'%1' (%2, %3, %4 × %5) outside the cell of '%6' "
                                                                    "(%7, %8 to %9, %10)")
                                                          .arg(t.text)
                                                          .arg(t.box.left())
                                                          .arg(t.box.top())
                                                          .arg(t.box.width())
                                                          .arg(t.box.height())
                                                          .arg(mate->text)
                                                          .arg(cell.left())
                                                          .arg(cell.top())
                                                          .arg(cell.right())
                                                          .arg(cell.bottom())));
        }
    }

    // The fit is whole twips, and a panel in millimetres receives them converted.
    void panelsReceiveTheUnitsTheyShow()
    {
        OverlayFit::Form form;
        form.kind = 2;
        // One position per panel box (OverlayPanels::Size of them), in twips.
        const QList<double> twips = OverlayFit::positions(form);
        QCOMPARE(twips.size(), OverlayPanels::Size);
        for (const double v : twips)
            QCOMPARE(v, std::round(v));
        // Box 22 of this form is 600 twips.
        QCOMPARE(twips.at(22), 600.0);

        OverlayPanels panels;
        panels.setMillimetres(true);
        // With the panel in millimetres, apply stores 600 twips as 600 / 1440 × 25.4 ≈ 10.583,
        // shown as 10.58.
        OverlayFit::apply(panels, OverlayPanels::TransferGeneral, form);
        // Turning the flag off afterwards does not rewrite the stored text, which still reads in
        // millimetres.
        panels.setMillimetres(false);
        QCOMPARE(panels.text(OverlayPanels::TransferGeneral, 22), QStringLiteral("10.58"));
        // apply writes only the named panel, so the receipt/payment panel keeps 600 at box 22.
        QCOMPARE(panels.text(OverlayPanels::ReceiptPayment, 22), QStringLiteral("600")); // the other panel stays
    }
};

QTEST_MAIN(TestOverlayFit)
#include "tst_overlayfit.moc"
