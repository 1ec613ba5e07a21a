#pragma once

#include <QtGlobal>

class QObject;
class QWidget;

namespace korvada {

class PrinterPrintObject;

// The system's print-setup dialog (Qt's print dialog) for the current printer.
class PrinterDialog
{
public:
    // Shows the dialog owned by `frmOwner`, pre-filled with the printer's
    // queue, orientation, paper and duplex. On confirm the chosen queue
    // becomes the printer's (when it is installed) and the chosen copies,
    // duplex, orientation, paper, colour mode and paper source are copied
    // onto it; returns nonzero. Cancelled or failed: 0 and the printer is
    // untouched. `PrintFlags` is accepted and not used.
    static int ShowPrinter(PrinterPrintObject &printer, QObject *frmOwner, qint32 PrintFlags = 0);
};

} // namespace korvada
