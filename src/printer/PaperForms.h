#pragma once

#include <QByteArray>
#include <QString>

namespace korvada {

class PrinterPrintObject;

// Paper forms and the default orientation of the printer's CUPS queue.
//
// A queue that takes custom sizes gets the size as a custom page. Any other
// queue knows only the sizes its PPD lists: the form is then written into the
// queue's PPD as a named size (PageSize, PageRegion, ImageableArea and
// PaperDimension entries) and the PPD uploaded, as lpadmin -P does; that
// needs the right to change the queue. Either way the printer object is then
// set to the size, which Qt sends to CUPS by the PPD's name for it.
class PaperForms
{
public:
    // The voucher stationery: 300 × 139.7 mm, in thousandths of a millimetre.
    static constexpr int VoucherWidth = 300000;
    static constexpr int VoucherHeight = 139700;
    static QString voucherFormName() { return QStringLiteral("tmp_dyzzcs"); }

    // Selects a paper of `width` × `height` (thousandths of a millimetre,
    // portrait) on the printer. A form named "tmp…" is always re-created at the
    // size given now; a size that a form of another name already has selects
    // that form. Returns the 1-based position of the selected size in the
    // queue's list (a custom size counts after the list), 0 when the queue
    // cannot take the size; the printer then keeps its paper and `problem`
    // says why.
    static int setPaperForm(PrinterPrintObject &printer, const QString &name, int width, int height,
                            QString *problem = nullptr);

    // Sets the printer's page to `width` × `height` (thousandths of a
    // millimetre, the paper upright), keeping its orientation.
    static void selectSize(PrinterPrintObject &printer, int width, int height);

    // Makes `orientation` (1 portrait, 2 landscape) the queue's default, which
    // every later job and user sees, and sets the printer object to it.
    // False, with the queue and the printer untouched, when the scheduler
    // refuses (no right to change the queue) or the printer is a PDF file.
    static bool setDefaultOrientation(PrinterPrintObject &printer, int orientation, QString *problem = nullptr);

    // The PPD text with a named size of `widthPt` × `heightPt` points: a
    // "tmp…" size of that name is replaced, a size of those dimensions (within
    // half a point) is reused. `selected` gets the name chosen and `position`
    // its 1-based place among the PPD's sizes. Empty when the PPD has no place
    // for sizes.
    static QByteArray ppdWithSize(const QByteArray &ppd, const QString &name, double widthPt, double heightPt,
                                  QString *selected, int *position);
};

} // namespace korvada
