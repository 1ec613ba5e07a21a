#pragma once

// The demo month's controller as every benchmark sets it up: November 2026,
// the form 800 twips from the left, the default list query.

#include <korvada/Connection.h>
#include "common/SettingsStore.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "output/PrinterPrintObject.h"
#include "render/NormalRenderer.h"

#include <QDate>

#include <memory>

namespace korvada::bench {

inline std::unique_ptr<PrtPzcls> monthController(const std::shared_ptr<Connection> &db, SettingsStore &store,
                                                 NormalRenderer &renderer)
{
    auto c = std::make_unique<PrtPzcls>(&store);
    c->setConnection(db);
    c->setRenderers(&renderer, nullptr);
    PzState &s = c->state();
    s.setDateStart(QDate(2026, 11, 1));
    s.setDateEnd(QDate(2026, 11, 30));
    s.Leftnum = 800;
    c->setRecordString(QString());
    return c;
}

// A landscape PDF at `path` that `c` draws into, at the print scale.
inline std::unique_ptr<PrinterPrintObject> monthPdf(PrtPzcls &c, const QString &path)
{
    auto printer = PrinterPrintObject::toPdf(path);
    printer->setOrientation(PrinterPrintObject::Landscape);
    c.state().setRate(1.12);
    c.state().PrtObject = printer.get();
    return printer;
}

} // namespace korvada::bench
