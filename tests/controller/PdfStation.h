/*
 * Bundles what one test workstation needs to print vouchers of a test database to a PDF: a
 * temporary folder holding its own settings store, a second connection opened under the given
 * workstation name, a controller bound to both, a renderer and a landscape PDF printer. The
 * constructor sets the controller's dates, rate and record string before wiring the renderer. The
 * destructor drops the controller first, because as an earlier member it would otherwise outlive
 * the renderer and printer.
 */
#pragma once

#include <korvada/Connection.h>
#include "common/SettingsStore.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "output/PrinterPrintObject.h"
#include "render/NormalRenderer.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QTemporaryDir>

#include <memory>

namespace korvada::test {

// A workstation printing November 2026 of a test database to a PDF, on a
// connection of its own and with settings of its own.
struct PdfStation
{
    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("settings"))};
    std::shared_ptr<Connection> connection;
    std::unique_ptr<PrtPzcls> controller;
    NormalRenderer renderer;
    std::unique_ptr<PrinterPrintObject> printer;
    QString pdf;

    PdfStation(const TestDatabase &db, const QString &workstation, const QString &pdfPath = QString())
    {
        connection = db.openAnother(workstation);
        controller = std::make_unique<PrtPzcls>(&store);
        controller->setConnection(connection);
        PzState &s = controller->state();
        s.setDateStart(QDate(2026, 11, 1));
        s.setDateEnd(QDate(2026, 11, 30));
        s.setRate(1);
        controller->setRecordString(QString());
        // An empty path puts the PDF inside the temporary folder, so it is removed together with
        // the station.
        pdf = pdfPath.isEmpty() ? dir.filePath(QStringLiteral("out.pdf")) : pdfPath;
        printer = PrinterPrintObject::toPdf(pdf);
        printer->setOrientation(PrinterPrintObject::Landscape);
        controller->setRenderers(&renderer, nullptr);
    }
    ~PdfStation() { controller.reset(); }
    PdfStation(const PdfStation &) = delete;
    PdfStation &operator=(const PdfStation &) = delete;
};

} // namespace korvada::test
