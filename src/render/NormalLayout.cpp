/*
 * Fills in the fixed text and geometry of each voucher layout and works out its signature line.
 * make() picks the title, labels, widths and table column settings from kind and currency; local
 * layouts return early, and foreign layouts widen the form and add foreign-only settings. The
 * English heading lists give a parallel name/text row for foreign layouts. signatureLine() turns a
 * layout and the signature options into labels and values at twip positions, using a label-width
 * callback because each value follows its label.
 */
#include "render/NormalLayout.h"

namespace korvada {

NormalLayout NormalLayout::make(int kind, bool foreign, bool longVoucher, const QString &generalLocal,
                                const QString &generalForeign)
{
    NormalLayout l;
    l.kind = kind;
    l.foreign = foreign;
    l.longVoucher = longVoucher;
    // cash is the same test as isCashLayout().
    const bool cash = kind == 0 || kind == 1;

    switch (kind) {
    case 0:
        l.title = QStringLiteral("收  款  凭  证");
        l.accountLabel = QStringLiteral("借方科目:");
        break;
    case 1:
        l.title = QStringLiteral("付  款  凭  证");
        l.accountLabel = QStringLiteral("贷方科目:");
        break;
    case 2:
        l.title = QStringLiteral("转  帐  凭  证");
        break;
    default:
        // Any kind other than 0, 1 or 2 takes its title from the caller's strings.
        l.title = foreign ? generalForeign : generalLocal;
        break;
    }
    // The default is replaced only on foreign non-cash layouts that are kind 3 or not long.
    l.numberLabel = QStringLiteral("凭证编号: ");

    if (!foreign) {
        l.formWidth = 9000;
        l.rightEdge = 500 + 9060;
        l.notWrapDistance = 150;
        if (cash) {
            l.lastColumn = 2;
            // Each entry is "column-width". For example, "1-3700" makes column 1 3700 twips wide.
            l.columnWidths = {QStringLiteral("0-3500"), QStringLiteral("1-3700")};
            l.lastTotalColumn = 1;
            l.totalWidths = {QStringLiteral("0-7200")};
        } else {
            l.lastColumn = 3;
            l.columnWidths = {QStringLiteral("0-2500"), QStringLiteral("1-2900")};
            l.lastTotalColumn = 2;
            l.totalWidths = {QStringLiteral("0-5400")};
        }
        return l;
    }

    // Every foreign layout shares the same right edge; only kind 3 gets the wider 11800 form.
    l.formWidth = kind == 3 ? 11800 : 11500;
    l.rightEdge = 500 + 11860;
    l.notWrapDistance = 30;
    if (cash) {
        l.lastColumn = 4;
        l.columnWidths = {QStringLiteral("0-3500"), QStringLiteral("1-3700"), QStringLiteral("3-1000")};
        l.lastTotalColumn = 3;
        l.totalWidths = {QStringLiteral("0-7200"), QStringLiteral("2-1000")};
    } else {
        l.lastColumn = 5;
        l.columnWidths = {QStringLiteral("0-2500"), QStringLiteral("1-2900"), QStringLiteral("3-1000")};
        // Foreign non-cash layouts keep total column 2 and merge the leading columns into one
        // 8200-twip total cell.
        l.lastTotalColumn = 2;
        l.totalWidths = {QStringLiteral("0-8200")};
        if (kind == 3 || !longVoucher)
            l.numberLabel = QStringLiteral("编号 No: ");
    }
    // Only foreign kind 3 reaches here with the larger title and the date suffix.
    if (kind == 3) {
        l.titleSize = 17;
        l.dateSuffix = true;
    }
    return l;
}

QStringList NormalLayout::englishHeadingNames() const
{
    // Names and texts have the same count in the same order. For example, kind 2 gives six of
    // each, with Debit and Credit last.
    if (!foreign)
        return {};
    QStringList names{QStringLiteral("Explanation"), QStringLiteral("Gen"), QStringLiteral("For"),
                      QStringLiteral("Exc")};
    if (kind == 0)
        names << QStringLiteral("Credit");
    else if (kind == 1)
        names << QStringLiteral("Debit");
    else
        names << QStringLiteral("Debit") << QStringLiteral("Credit");
    return names;
}

QStringList NormalLayout::englishHeadingTexts() const
{
    if (!foreign)
        return {};
    QStringList texts{QStringLiteral("Explanation"), QStringLiteral("Leg.Account"), QStringLiteral("For.Cur.Amount"),
                      QStringLiteral("Exc.Rat")};
    if (kind == 0)
        texts << QStringLiteral("Credit");
    else if (kind == 1)
        texts << QStringLiteral("Debit");
    else
        texts << QStringLiteral("Debit") << QStringLiteral("Credit");
    return texts;
}

// The manager label always sits at 500. The rest depends on currency: local layouts print one line
// of labels and values, and foreign layouts add English labels at the same x on the second line.
QList<SignatureItem> signatureLine(const NormalLayout &layout, const SignatureOptions &o,
                                   const std::function<double(const QString &)> &labelWidth)
{
    QList<SignatureItem> items;
    auto label = [&](const QString &text, double x, bool english = false) {
        items.append({text, x, english, true});
    };
    // A value sits right after its label; the returned x is where it goes.
    auto valueX = [&](const QString &labelText, double x) { return x + labelWidth(labelText); };
    auto value = [&](const QString &text, double x, bool english = false) {
        items.append({text, x, english, false});
    };

    const QString manager = QStringLiteral("会计主管:");
    const QString entered = QStringLiteral("记帐:");
    const QString checker = QStringLiteral("复核:");
    const QString preparer = QStringLiteral("制单:");

    label(manager, 500);
    value(o.supervisor, valueX(manager, 500));

    if (!layout.foreign) {
        // Local defaults: checker at 4300, with a gap of 1500 when 记帐 prints and 2500 when it does
        // not. Cash layouts with a cashier push the checker to 6300 with a gap of 1000. Any kind
        // not 0 to 2 puts the checker at 2700 with a gap of 1200 and never prints 记帐.
        double checkerX = 4300;
        double gap = o.entered ? 1500 : 2500;
        if (layout.isCashLayout()) {
            if (o.entered)
                label(entered, 2500);
            if (o.cashier) {
                label(QStringLiteral("出纳:"), 4300);
                checkerX = 6300;
                gap = 1000;
            }
        } else if (layout.kind == 2) {
            if (o.entered)
                label(entered, 2500);
        } else {
            checkerX = 2700;
            gap = 1200;
        }
        label(checker, checkerX);
        const double cx = valueX(checker, checkerX);
        value(o.checker, cx);
        // For example, a checker label 600 wide at 4300 gives a value at 4900 and, with 记帐, the
        // preparer at 6400.
        label(preparer, cx + gap);
        value(o.preparer, valueX(preparer, cx + gap));
        return items;
    }

    const QString managerEn = QStringLiteral("(Manager):");
    label(managerEn, 500, true);
    value(o.supervisorCode, valueX(managerEn, 500), true);

    // General layouts print the checker and preparer labels without their values.
    const bool general = layout.kind == 3;
    if (o.entered) {
        // A long general voucher prints 记帐 at 2500 without its English label.
        if (general && layout.longVoucher) {
            label(entered, 2500);
        } else {
            label(entered, 3000);
            label(QStringLiteral("(Entered):"), 3000, true);
        }
    }

    const double checkerX = general ? 4300 : 5300;
    label(checker, checkerX);
    label(QStringLiteral("(Checked):"), checkerX, true);
    const double cx = valueX(checker, checkerX);
    if (!general)
        value(o.checker, cx);

    // 记帐 decides the gap first; otherwise general, then short transfer layouts, and everything
    // else gets 3500.
    double gap;
    if (o.entered)
        gap = 4860;
    else if (general)
        gap = 2400;
    else if (layout.kind == 2 && !layout.longVoucher)
        gap = 2500;
    else
        gap = 3500;
    label(preparer, cx + gap);
    label(QStringLiteral("(Prepared):"), cx + gap, true);
    if (!general)
        value(o.preparer, valueX(preparer, cx + gap));
    return items;
}

} // namespace korvada
