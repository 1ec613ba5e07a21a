#pragma once

namespace korvada {

class PrinterPrintObject;

// The settings of a printer object that outlive a change of its queue: the
// paper (code, or size for a user-defined one), orientation, copies, duplex,
// colour mode, paper bin, quality and pages a sheet.
struct PrinterSnapshot
{
    int paper = 0;
    double portraitWidth = 0;  // twips
    double portraitHeight = 0; // twips
    int orientation = 1;
    int copies = 1;
    int duplex = 1;
    int colorMode = 2;
    int paperBin = 7;
    int quality = -4;
    int perSheet = 1;

    static PrinterSnapshot of(const PrinterPrintObject &printer);
    // Sets every value on `printer`; a value the queue refuses is skipped.
    void applyTo(PrinterPrintObject &printer) const;
};

} // namespace korvada
