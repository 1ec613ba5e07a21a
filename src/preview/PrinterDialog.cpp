#include "preview/PrinterDialog.h"

#include "controller/PrtPzcls.h"
#include "output/PrinterPrintObject.h"
#include "preview/PreviewWindow.h"
#include "printer/PaperForms.h"
#include "printer/PrinterSetup.h"

#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include <exception>

namespace korvada {

namespace {

constexpr double ThousandthsPerTwip = 25400.0 / 1440.0;

// Each value on its own: one the printer refuses is skipped.
template<class F>
void tryStep(F &&step)
{
    try {
        step();
    } catch (const std::exception &) {
    }
}

QPrinter::DuplexMode duplexMode(int duplex)
{
    return duplex == 2 ? QPrinter::DuplexLongSide : duplex == 3 ? QPrinter::DuplexShortSide : QPrinter::DuplexNone;
}

int duplexCode(QPrinter::DuplexMode mode)
{
    return mode == QPrinter::DuplexLongSide ? 2 : mode == QPrinter::DuplexShortSide ? 3 : 1;
}

// Windows bin codes (DMBIN_*) of Qt's paper sources; 0 for none.
int binCode(QPrinter::PaperSource source)
{
    if (source >= QPrinter::OnlyOne && source <= QPrinter::LargeCapacity)
        return int(source) + 1;
    if (source == QPrinter::Cassette)
        return 14;
    if (source == QPrinter::FormSource)
        return 15;
    return 0;
}

void prefill(QPrinter &dialogPrinter, PrinterPrintObject &printer)
{
    tryStep([&] {
        const int code = printer.PaperSize();
        const bool turned = printer.Orientation() == PrinterPrintObject::Landscape;
        QPageSize size(QPageSize::id(code));
        if (code == PrinterSetup::UserDefinedPaper || size.id() == QPageSize::Custom) {
            const double w = turned ? printer.Height() : printer.Width();
            const double h = turned ? printer.Width() : printer.Height();
            size = QPageSize(QSizeF(w * ThousandthsPerTwip / 1000, h * ThousandthsPerTwip / 1000),
                             QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        }
        dialogPrinter.setPageSize(size);
    });
    tryStep([&] {
        dialogPrinter.setPageOrientation(printer.Orientation() == PrinterPrintObject::Landscape
                                             ? QPageLayout::Landscape
                                             : QPageLayout::Portrait);
    });
    tryStep([&] { dialogPrinter.setDuplex(duplexMode(printer.Duplex())); });
    tryStep([&] { dialogPrinter.setCopyCount(printer.Copies()); });
}

// `paperChosen`: the dialog's paper is the user's (Qt's dialog otherwise hands
// back the queue's default paper, whatever it was given).
void copyChoices(const QPrinter &chosen, PrinterPrintObject &printer, bool paperChosen)
{
    // The chosen queue when it is installed; otherwise the printer stays and
    // still takes the choices.
    tryStep([&] { CurrentPrinter::selectPrinter(printer, chosen.printerName()); });
    tryStep([&] { printer.setCopies(chosen.copyCount()); });
    tryStep([&] { printer.setDuplex(duplexCode(chosen.duplex())); });
    tryStep([&] {
        printer.setOrientation(chosen.pageLayout().orientation() == QPageLayout::Landscape
                                   ? PrinterPrintObject::Landscape
                                   : PrinterPrintObject::Portrait);
    });
    tryStep([&] {
        if (!paperChosen)
            return;
        const QPageSize size = chosen.pageLayout().pageSize();
        if (size.id() != QPageSize::Custom && size.windowsId() != PrinterSetup::UserDefinedPaper) {
            printer.setPaperSize(size.windowsId());
        } else {
            const QSizeF mm = size.size(QPageSize::Millimeter);
            PaperForms::selectSize(printer, qRound(mm.width() * 1000), qRound(mm.height() * 1000));
        }
    });
    tryStep([&] { printer.setColorMode(chosen.colorMode() == QPrinter::GrayScale ? 1 : 2); });
    tryStep([&] {
        if (const int bin = binCode(chosen.paperSource()))
            printer.setPaperBin(bin);
    });
}

} // namespace

int PrinterDialog::ShowPrinter(PrinterPrintObject &printer, QObject *frmOwner, qint32 PrintFlags)
{
    Q_UNUSED(PrintFlags);
    if (!frmOwner)
        return 0;
    const QPrinterInfo info = printer.isPdf() ? QPrinterInfo::defaultPrinter()
                                              : QPrinterInfo::printerInfo(printer.DeviceName());
    QPrinter dialogPrinter(info, QPrinter::HighResolution);
    prefill(dialogPrinter, printer);

    QPrintDialog dialog(&dialogPrinter, qobject_cast<QWidget *>(frmOwner));
    dialog.setObjectName(QStringLiteral("Prtset"));
    // Print setup: no page range, no print-to-file.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // The paper is chosen in the queue's properties or comes with another queue.
    bool propertiesOpened = false;
    if (auto *properties = dialog.findChild<QPushButton *>(QStringLiteral("properties")))
        QObject::connect(properties, &QPushButton::clicked, &dialog, [&propertiesOpened] { propertiesOpened = true; });
    const QString queue = dialogPrinter.printerName();
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    copyChoices(dialogPrinter, printer, propertiesOpened || dialogPrinter.printerName() != queue);
    return 1;
}

} // namespace korvada
