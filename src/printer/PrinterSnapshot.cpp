/*
 * Captures the settings of one printer object and replays them on another, as newJob does for each
 * print job. The size is kept upright so that it can be set on the new object whatever the
 * orientation, and each setter on replay is guarded so that one refused value does not stop the
 * rest.
 */
#include "printer/PrinterSnapshot.h"

#include "output/PrinterPrintObject.h"

#include <QPageSize>

#include <exception>

namespace korvada {

PrinterSnapshot PrinterSnapshot::of(const PrinterPrintObject &printer)
{
    PrinterSnapshot s;
    s.paper = printer.PaperSize();
    s.orientation = printer.Orientation();
    // A landscape printer reports its size turned, so width and height are swapped to keep the
    // paper upright.
    const bool turned = s.orientation == PrinterPrintObject::Landscape;
    s.portraitWidth = turned ? printer.Height() : printer.Width();
    s.portraitHeight = turned ? printer.Width() : printer.Height();
    s.copies = printer.Copies();
    s.duplex = printer.Duplex();
    s.colorMode = printer.ColorMode();
    s.paperBin = printer.PaperBin();
    s.quality = printer.PrintQuality();
    s.perSheet = printer.pagesPerSheet();
    return s;
}

void PrinterSnapshot::applyTo(PrinterPrintObject &printer) const
{
    // Each setter runs on its own; its std::exception is dropped and the next setting is still
    // tried.
    const auto step = [](auto &&f) {
        try {
            f();
        } catch (const std::exception &) {
        }
    };
    step([&] {
        // Code 256 or a code QPageSize maps to Custom is replayed by size; portrait first so the
        // upright width and height land as given, the orientation following in the next step.
        if (paper != 256 && QPageSize::id(paper) != QPageSize::Custom) {
            printer.setPaperSize(paper);
        } else if (portraitWidth > 0 && portraitHeight > 0) {
            printer.setOrientation(PrinterPrintObject::Portrait);
            printer.setWidth(portraitWidth);
            printer.setHeight(portraitHeight);
        }
    });
    step([&] { printer.setOrientation(orientation); });
    step([&] { printer.setCopies(copies); });
    step([&] { printer.setDuplex(duplex); });
    step([&] { printer.setColorMode(colorMode); });
    step([&] { printer.setPaperBin(paperBin); });
    step([&] { printer.setPrintQuality(quality); });
    // Pages a sheet is set outside `step`, so an exception from it reaches the caller.
    printer.setPagesPerSheet(perSheet);
}

} // namespace korvada
