#pragma once

#include "overlay/OverlayPanels.h"

#include <QList>
#include <QString>
#include <functional>

namespace korvada {

class PzState;

// Overlay positions that put every overlay item into its place on this
// program's own ruled form of the same voucher: printed onto a ruled page,
// the data sits in the cells (and beside the labels) where the form prints
// it. A starting point for stationery laid out like the ruled form.
//
// The form is the one-page form of `kind` (0 receipt and 1 payment for the
// receipt/payment panel, 2 transfer or 3 general for the other); heading
// items that the form right-aligns on a voucher number are placed for a
// number as wide as `sampleNumber`.
class OverlayFit
{
public:
    struct Form
    {
        int kind = 0;
        bool foreign = false;
        bool entered = false; // the signature line's 记帐: (sfDyjz)
        bool cashier = false; // 出纳: on receipts and payments (Sfdyfkcn)
        QString sampleNumber = QStringLiteral("0001");
    };
    // Width in twips of `text` in 宋体 at `points`.
    using TextWidth = std::function<double(const QString &text, double points)>;

    // The 48 positions in whole twips.
    static QList<double> positions(const Form &form, const TextWidth &width);
    // Measured with the fonts every print object uses.
    static QList<double> positions(const Form &form);

    // The kind a panel is fitted to: receipts, or transfers.
    static int kindFor(OverlayPanels::Panel panel) { return panel == OverlayPanels::ReceiptPayment ? 0 : 2; }
    // The form of `panel` as `state` prints it: its currency format and signature captions.
    static Form formFor(OverlayPanels::Panel panel, const PzState &state);
    // Writes the fitted positions into `panel` as texts in the panels' unit.
    static void apply(OverlayPanels &panels, OverlayPanels::Panel panel, const Form &form);
};

} // namespace korvada
