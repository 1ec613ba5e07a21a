#include "render/OverlayFit.h"

#include "data/PzState.h"
#include "output/FontAlias.h"
#include "output/PrintObject.h"
#include "overlay/OverlayUnits.h"
#include "render/NormalLayout.h"
#include "render/RenderOverlayLayout.h"

#include <QDate>
#include <QFontMetricsF>

#include <cmath>

namespace korvada {

namespace {

const QString kSong = QStringLiteral("宋体");

// Right-aligned cells keep this far from their right edge: the ruled form's
// grid and the overlay's grid are set up with different distances.
constexpr double kFormRight = 30;
constexpr double kOverlayRight = 60;
// The overlay measures the label before the checker's name in the font the
// totals row leaves on the target (the one set before the tables, the serial
// number's) and the preparer's after drawing the names before it.
constexpr double kCheckerMeasurePoints = 9;
constexpr double kPreparerMeasurePoints = 11;
// The share of the form's account column that the first-level account takes;
// the detail account has the rest.
constexpr double kFirstLevelShare = 0.45;

struct Column
{
    double left = 0;
    double width = 0;
};

// Column k's width in a grid's "k-width" list; others take the forms' default 1800.
double listedWidth(const QStringList &entries, int k)
{
    for (const QString &e : entries) {
        const qsizetype dash = e.indexOf(u'-');
        if (dash > 0 && e.left(dash).toInt() == k)
            return e.mid(dash + 1).toDouble();
    }
    return 1800;
}

// The ruled form's table columns as its grid lays them out.
QList<Column> formColumns(const NormalLayout &l)
{
    QList<Column> out;
    double x = 0;
    for (int k = 0; k <= l.lastColumn; ++k) {
        const double w = listedWidth(l.columnWidths, k);
        out.append({x, w});
        x += w;
    }
    return out;
}

// The right edge of the ruled form's totals cell `index`.
double formTotalRight(const NormalLayout &l, int index)
{
    double x = 0;
    for (int k = 0; k <= index; ++k)
        x += listedWidth(l.totalWidths, k);
    return x;
}

// Widths (first) and nudges of the overlay entry table of one layout. Overlay
// column j shows what form column form(j) shows: the form's account column
// holds the first-level and the detail account side by side.
void fitTable(int kind, bool foreign, QList<double> &P)
{
    const NormalLayout form = NormalLayout::make(kind, foreign, false, QString(), QString());
    const RenderOverlayLayout overlay = RenderOverlayLayout::make(kind, foreign, false);
    const QList<Column> cells = formColumns(form);
    const int last = overlay.lastColumn();
    const auto formColumn = [](int j) { return j <= 1 ? j : j - 1; };

    QList<double> widths;
    for (int j = 0; j <= last; ++j) {
        const double account = cells[1].width;
        const double first = std::round(account * kFirstLevelShare / 10) * 10;
        widths.append(j == 1 ? first : j == 2 ? account - first : cells[formColumn(j)].width);
    }
    // The totals row's first cell spans every column before the amounts and
    // right-aligns its text; on foreign receipts and payments that text is the
    // foreign sum, which the form prints under the foreign amounts. The
    // summary and the accounts give up what the cell has to lose.
    if (overlay.cashLayout() && foreign) {
        const double wanted = formTotalRight(form, 1) - kFormRight + kOverlayRight;
        double spans = 0;
        for (int j = 0; j < last; ++j)
            spans += widths[j];
        const double excess = std::max(0.0, spans - wanted);
        const double fromSummary = std::round(excess / 2);
        widths[0] -= fromSummary;
        widths[2] -= excess - fromSummary;
    }

    QList<double> nudges;
    double left = 0;
    for (int j = 0; j <= last; ++j) {
        const Column &cell = cells[formColumn(j)];
        if (j == 2)
            nudges.append(nudges[1]); // right after the first-level account
        else if (j < 2)
            nudges.append(cell.left - left);
        else
            nudges.append((cell.left + cell.width - kFormRight) - (left + widths[j] - kOverlayRight));
        left += widths[j];
    }

    const int widthBase = foreign ? 34 : 24;
    const int nudgeBase = foreign ? 41 : 29;
    const int columns = foreign ? 7 : 5;
    for (int j = 0; j < columns; ++j) {
        // A column the layout does not have (hidden in the editor) repeats the last one.
        const int k = std::min(j, last);
        P[widthBase + j] = widths[k];
        P[nudgeBase + j] = nudges[k];
    }
}

} // namespace

QList<double> OverlayFit::positions(const Form &f, const TextWidth &width)
{
    QList<double> P(OverlayPanels::Size, 0.0);
    const NormalLayout form = NormalLayout::make(f.kind, f.foreign, false, QStringLiteral("记  帐  凭  证"),
                                                 QStringLiteral("记   帐   凭   证"));
    const RenderOverlayLayout overlay = RenderOverlayLayout::make(f.kind, f.foreign, false);
    const double W = form.formWidth;
    const auto w11 = [&](const QString &s) { return width(s, 11); };

    // The title is centred over the form, the account follows its label:
    // the overlay centres over 9000 and measures the same label.
    P[0] = overlay.cashLayout() ? 0 : (W - 9000) / 2;
    P[1] = 0;
    P[4] = 500; // the company text: the form's (500, 1100), the overlay's (P4, P5 + 1400)
    P[5] = -300;

    // The date's digits start where the form's do.
    const QDate sample(2026, 10, 28);
    QString formDate = sample.toString(QStringLiteral("yyyy年MM月dd日"));
    if (form.dateSuffix)
        formDate += QStringLiteral("(Date)");
    const QString overlayDate = sample.toString(QStringLiteral("yyyy   MM  dd  "));
    P[6] = (W - w11(formDate)) / 2 - (9000 - w11(overlayDate)) / 2;
    P[7] = 0;

    // The number and the serial: the form right-aligns its number block on W.
    const bool english = form.numberLabel == QStringLiteral("编号 No: ");
    const QString measure = english ? form.numberLabel + f.sampleNumber : QStringLiteral("凭证编号:  ") + f.sampleNumber;
    P[8] = W - 9000 - w11(measure) + w11(overlay.numberMeasureLabel());
    P[9] = 0;
    P[10] = form.rightEdge - (500 + 9060);
    P[11] = 0;

    // The checker's name after the form's 复核:, the preparer's after 制单:.
    SignatureOptions options;
    options.entered = f.entered;
    options.cashier = f.cashier;
    double checkerX = 0;
    double preparerX = 0;
    for (const SignatureItem &item : signatureLine(form, options, w11)) {
        if (item.english || !item.label)
            continue;
        if (item.text == QStringLiteral("复核:"))
            checkerX = item.x + w11(item.text);
        else if (item.text == QStringLiteral("制单:"))
            preparerX = item.x + w11(item.text);
    }
    const double wc = width(QStringLiteral("复核:"), kCheckerMeasurePoints) + 3000;
    P[12] = checkerX - wc;
    P[13] = 0;
    P[14] = preparerX - (width(QStringLiteral("制单:"), kPreparerMeasurePoints) + wc + overlay.preparerGap());
    P[15] = 0;

    // The tables: rows as the form's, from the same top and left.
    P[16] = 0;
    P[17] = 0;
    P[20] = 0;
    P[21] = 0;
    P[22] = 600;
    P[23] = 0;
    fitTable(f.kind, false, P);
    fitTable(f.kind, true, P);

    for (double &v : P)
        v = std::round(v);
    return P;
}

QList<double> OverlayFit::positions(const Form &form)
{
    installFontAliases();
    return positions(form, [](const QString &text, double points) {
        return QFontMetricsF(PrintObject::fontFor(kSong, points, false)).horizontalAdvance(text);
    });
}

OverlayFit::Form OverlayFit::formFor(OverlayPanels::Panel panel, const PzState &state)
{
    Form form;
    form.kind = kindFor(panel);
    form.foreign = state.Dygs() == 3;
    form.entered = state.sfDyjz;
    form.cashier = state.Sfdyfkcn;
    return form;
}

void OverlayFit::apply(OverlayPanels &panels, OverlayPanels::Panel panel, const Form &form)
{
    const QList<double> P = positions(form);
    QStringList texts;
    for (const double v : P)
        texts.append(OverlayUnits::toPanelText(v, panels.millimetres()));
    panels.setTexts(panel, texts);
}

} // namespace korvada
