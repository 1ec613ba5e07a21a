#pragma once

#include "output/PdfNavigation.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace korvada {

class Connection;
class PzState;
struct PrintedVoucher;

// The document information of the PDFs a run writes: the title names the
// dates and the print type (正常打印 or 套打, with 外币格式 and 汇总 when
// they apply), the author is the unit, the creator this program and its
// version, and the creation date the run's start.
namespace DocumentInfo {

// The unit the documents are made for: the controller's Dwdm, else the
// database's 单位名称 setting (empty when neither is there).
QString unitName(const PzState &state, Connection *db);

// The whole selection of a run from `from` to `to`.
PdfDocumentInfo forRun(const PzState &state, const QString &unit, const QDate &from, const QDate &to,
                       const QDateTime &started, bool archival);
// One voucher's own document.
PdfDocumentInfo forVoucher(const PzState &state, const QString &unit, const PrintedVoucher &voucher,
                           const QDateTime &started, bool archival);

// "korvada 0.1.0": the application's name and version.
QString creator();

} // namespace DocumentInfo

} // namespace korvada
