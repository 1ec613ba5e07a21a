/*
 * Builds a calibration page for the overlay stationery. items() places each overlay item at an
 * anchor built from the panel's twip values plus the layout offsets, and sizes its box from text
 * widths that a callback measures. The PrintObject overload of items() supplies that callback by
 * setting 宋体 and a size on a measuring object. draw() passes the target itself as the measurer,
 * then draws the rulers, the title and, for each item, a grey box, a red cross at its anchor, its
 * caption and its value lines. Because measuring changes the target's font, draw() sets the font
 * again before every text it prints.
 */
#include "render/CalibrationSheet.h"

#include "output/PrintObject.h"
#include "overlay/OverlayPanels.h"

#include <algorithm>

namespace korvada {

namespace {

const QString kSong = QStringLiteral("宋体");
constexpr double kCaptionPoints = 9;
constexpr double kValuePoints = 7;
// 7 value points × 20 twips a point, plus 20 twips of spacing, gives 160 twips a line.
constexpr double kValueLine = 7 * 20 + 20; // one line of values, twips
// Two number=value pairs share a printed line.
constexpr int kPairsPerLine = 2;
constexpr double kPad = 40;     // twips between caption and box
constexpr double kCross = 150;  // half the cross's arm, twips
constexpr int kBlack = 0;
constexpr int kGrey = 0x808080;
// The low byte is red in this colour order, so 0x0000FF is pure red.
constexpr int kRed = 0x0000FF; // 0x00BBGGRR

} // namespace

QString CalibrationSheet::title(bool transferGeneral, bool foreign)
{
    // For example, transferGeneral and foreign give "套打校准页 外币记帐凭证"; the other combinations drop 外币
    // or use 收付凭证.
    return QStringLiteral("套打校准页 ") + (foreign ? QStringLiteral("外币") : QString())
        + (transferGeneral ? QStringLiteral("记帐凭证") : QStringLiteral("收付凭证"));
}

// Pairs are grouped two to a line. For example, numbers {0,1,20,21,22,23} give three lines, and
// the unit goes only on the third. An item with no numbers gives no lines and no unit.
QStringList CalibrationSheet::valueLines(const Item &item, const OverlayPanels &panels, bool transferGeneral)
{
    const auto panel = transferGeneral ? OverlayPanels::TransferGeneral : OverlayPanels::ReceiptPayment;
    QStringList lines;
    QStringList pairs;
    for (const int n : item.numbers) {
        pairs << QString::number(n) + u'=' + panels.text(panel, n).trimmed();
        if (pairs.size() == kPairsPerLine) {
            lines << pairs.join(u' ');
            pairs.clear();
        }
    }
    // An odd count leaves one pair over, which becomes a line of its own.
    if (!pairs.isEmpty())
        lines << pairs.join(u' ');
    // The unit follows the panels' millimetre setting and is added once, after all pairs.
    if (!lines.isEmpty())
        lines.last() += panels.millimetres() ? QStringLiteral(" 毫米") : QStringLiteral(" 缇");
    return lines;
}

QList<CalibrationSheet::Item> CalibrationSheet::items(const OverlayPanels &panels, bool transferGeneral, bool foreign,
                                                      const TextWidth &width)
{
    const auto panel = transferGeneral ? OverlayPanels::TransferGeneral : OverlayPanels::ReceiptPayment;
    // P(n) is overlay value n of the chosen panel, in twips, so every anchor below is a layout
    // offset plus the user's adjustment.
    auto P = [&](int n) { return panels.twips(panel, n); };
    QList<Item> out;
    auto add = [&](const QString &caption, double x, double y, const QList<int> &numbers) {
        Item item;
        item.caption = caption;
        item.numbers = numbers;
        item.x = x;
        item.y = y;
        const QStringList lines = valueLines(item, panels, transferGeneral);
        // The box fits the widest of the 9-point caption and the 7-point value lines, padded by
        // kPad on each side.
        item.width = width(caption, kCaptionPoints);
        for (const QString &line : lines)
            item.width = std::max(item.width, width(line, kValuePoints));
        item.width += 2 * kPad;
        // Height is a 240-twip caption line, 160 per value line and padding. For example, two
        // value lines give 240 + 320 + 80 = 640 twips.
        item.height = 12 * 20 + lines.size() * kValueLine + 2 * kPad;
        out.append(item);
    };

    // The heading items where the overlay layouts put their text.
    if (transferGeneral)
        add(QStringLiteral("标题"), P(0) + 500 + (9000 - width(QStringLiteral("转  帐  凭  证"), 15)) / 2, P(1) + 1000, {0, 1});
    else
        add(QStringLiteral("科目"), P(0) + width(QStringLiteral("借方科目:"), 11) + 500, P(1) + 1750, {0, 1});
    // The date is centred in the 9000-twip form by measuring a sample date at 11 points. If the
    // sample measures 2000, x = P(6) + 500 + 3500.
    add(QStringLiteral("日期"), P(6) + 500 + (9000 - width(QStringLiteral("2026   11  30  "), 11)) / 2, P(7) + 1400, {6, 7});
    add(QStringLiteral("单位名称"), P(4), P(5) + 1400, {4, 5});
    // 500 + 9060 is the same right edge that the local NormalLayout uses for its 附/张 column.
    add(QStringLiteral("附件"), P(10) + 500 + 9060, P(11) + 3500, {10, 11});
    const QString labelB = transferGeneral ? QStringLiteral("贷    方    科    目:") : QStringLiteral("借    方    科    目:");
    // The number block starts where the account label would end at the form's right side, moved
    // right by the width of the number label.
    const double wn = 500 + 9000 - width(labelB, 11) + width(QStringLiteral("凭证编号:   "), 9);
    add(QStringLiteral("编号"), P(8) + wn, P(9) + 1750, {8, 9});
    // 连续编号 shares numbers 8 and 9 with 编号 and sits 600 twips higher.
    add(QStringLiteral("连续编号"), P(8) + wn, P(9) + 1150, {8, 9});

    // The entry table's first row, one box per column at its width and nudge.
    const int first = foreign ? 34 : 24;
    // Column widths start at value 24 (local) or 34 (foreign), and each column's nudge at 29 or
    // 41. The last column index runs from 3 to 6, so 4 to 7 columns, all covered by the seven
    // names.
    const int nudge = foreign ? 41 : 29;
    const int last = foreign ? (transferGeneral ? 6 : 5) : (transferGeneral ? 4 : 3);
    const double top = P(21) + P(23) + 2600;
    const double rowHeight = P(22);
    double x = P(20) + 500;
    static const char *const names[] = {"第一列", "第二列", "第三列", "第四列", "第五列", "第六列", "第七列"};
    for (int k = 0; k <= last; ++k) {
        // The first column carries the table's margins and row height too.
        QList<int> numbers{first + k, nudge + k};
        if (k == 0)
            numbers << 20 << 21 << 22 << 23;
        add(QString::fromUtf8(names[k]), x + P(nudge + k), top, numbers);
        // A column's box is at least as wide as the column and as tall as a row.
        out.last().width = std::max(out.last().width, P(first + k));
        out.last().height = std::max(out.last().height, rowHeight);
        // x moves by the column's width only, so a nudge shifts that column's anchor and not the
        // ones after it.
        x += P(first + k);
    }
    // Totals below the five rows, the signatures below the totals.
    const double totalsTop = P(17) + top + 5 * rowHeight;
    add(QStringLiteral("合计"), P(20) + P(16) + 500, totalsTop, {16, 17});
    const double base = totalsTop + 300;
    // The layouts measure 复核: in the font the tables leave behind, the serial number's 9 points.
    const double wc = width(QStringLiteral("复核:"), 9) + 3000;
    add(QStringLiteral("复核"), P(12) + wc, P(13) + base + 60, {12, 13});
    // 主管 sits 1500 twips left of 复核 and moves with the same values, 12 and 13.
    add(QStringLiteral("主管"), P(12) + wc - 1500, P(13) + base + 60, {12, 13});
    const double wp = width(QStringLiteral("制单:"), 11) + wc + 1500;
    add(QStringLiteral("制单"), P(14) + wp, P(15) + base + 60, {14, 15});
    return out;
}

QList<CalibrationSheet::Item> CalibrationSheet::items(const OverlayPanels &panels, bool transferGeneral, bool foreign,
                                                      PrintObject &measure)
{
    // Font, size and boldness are set before every measurement, so the measuring object keeps the
    // last font it measured with.
    return items(panels, transferGeneral, foreign, [&measure](const QString &text, double points) {
        measure.setFontname(kSong);
        measure.setFontsize(points);
        measure.setFontBold(false);
        return measure.TextWidth(text);
    });
}

QList<CalibrationSheet::Item> CalibrationSheet::draw(PrintObject &target, const OverlayPanels &panels,
                                                     bool transferGeneral, bool foreign, double widthTwips,
                                                     double heightTwips)
{
    // The items are measured with the target itself, so their box widths use the target's font
    // metrics.
    const QList<Item> all = items(panels, transferGeneral, foreign, target);
    target.setDrawWidth(1);

    // Millimetre rulers along the top and left edges: a tick every millimetre,
    // longer every 5, numbered every 10.
    // Physical millimetres (1440 / 25.4 twips), so the ruler measures the paper.
    const double mm = 1440.0 / 25.4;
    target.setFontname(kSong);
    target.setFontsize(6);
    target.setForeColor(kBlack);
    // Ticks are 200 twips long at each 10 mm, 140 at each 5 mm and 80 otherwise. Labels skip 0 so
    // that the two rulers do not print over each other at the corner.
    for (int i = 0; i * mm <= widthTwips; ++i) {
        const double len = i % 10 == 0 ? 200 : i % 5 == 0 ? 140 : 80;
        target.Line(i * mm, 0, i * mm, len, kBlack);
        if (i % 10 == 0 && i > 0) {
            target.setCurrentX(i * mm + 20);
            target.setCurrentY(200);
            target.Print(QString::number(i));
        }
    }
    for (int i = 0; i * mm <= heightTwips; ++i) {
        const double len = i % 10 == 0 ? 200 : i % 5 == 0 ? 140 : 80;
        target.Line(0, i * mm, len, i * mm, kBlack);
        if (i % 10 == 0 && i > 0) {
            target.setCurrentX(220);
            // Left-ruler labels sit 60 twips above their tick, beside its end.
            target.setCurrentY(i * mm - 60);
            target.Print(QString::number(i));
        }
    }
    target.setFontsize(10);
    target.setCurrentX(1200);
    target.setCurrentY(400);
    target.Print(title(transferGeneral, foreign) + QStringLiteral("（毫米刻度，十字为各项的定位点）"));

    for (const Item &item : all) {
        // The box begins kPad above and left of the anchor, so the caption printed at the anchor
        // sits inside the padding.
        const double l = item.x - kPad;
        const double t = item.y - kPad;
        const double r = l + item.width;
        const double b = t + item.height;
        target.Line(l, t, r, t, kGrey);
        target.Line(r, t, r, b, kGrey);
        target.Line(r, b, l, b, kGrey);
        target.Line(l, b, l, t, kGrey);
        target.Line(item.x - kCross, item.y, item.x + kCross, item.y, kRed);
        target.Line(item.x, item.y - kCross, item.x, item.y + kCross, kRed);
        target.setFontname(kSong);
        target.setFontsize(kCaptionPoints);
        target.setForeColor(kBlack);
        target.setCurrentX(item.x);
        target.setCurrentY(item.y);
        target.Print(item.caption);
        target.setFontsize(kValuePoints);
        // Value lines start one 240-twip caption line below the anchor, 160 twips apart, the same
        // rule items() used for the box height.
        double y = item.y + 12 * 20;
        for (const QString &line : valueLines(item, panels, transferGeneral)) {
            target.setCurrentX(item.x);
            target.setCurrentY(y);
            target.Print(line);
            y += kValueLine;
        }
    }
    return all;
}

} // namespace korvada
