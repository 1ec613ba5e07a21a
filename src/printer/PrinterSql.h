#pragma once

#include <QString>
#include <QVariantList>

namespace korvada {

class SqlDialect;

// One printer setting as [100打印机设置] keeps it.
struct PrinterValues
{
    int paper = 0;       // Windows paper code (256 user-defined, 39 voucher stationery)
    int height = 0;      // twips
    int width = 0;       // twips
    int orientation = 1; // 1 portrait, 2 landscape
    int quality = 0;     // stored, never applied
    QString device;      // the queue; written to workstation rows only
    int perSheet = 1;    // voucher pages a sheet, in a column of its own (see PrinterSql::addSheetColumn)
};

// A statement and the values bound to its '?' (none on the server, whose
// texts carry the values as the bookkeeping application writes them).
struct BoundStatement
{
    QString text;
    QVariantList params;
};

// The statements on [100打印机设置]. On the server they are the host's own
// texts (a device name goes in with its quotes doubled); on SQLite the same
// rows come from bound values.
class PrinterSql
{
public:
    static QString tableName() { return QStringLiteral("100打印机设置"); }

    static QString createTable(const SqlDialect &dialect);
    static QString addDriverColumn();
    static QString addWorkstationColumn(const SqlDialect &dialect);
    // The voucher pages a sheet: a column older tables lack, added when a
    // layout other than one a sheet is first saved; missing or empty reads as 1.
    static QString sheetColumn() { return QStringLiteral("每张页数"); }
    static QString addSheetColumn();
    // Sets the pages a sheet of the row of type `t` in this workstation's or the shared scope.
    static BoundStatement updateSheetLayout(const SqlDialect &dialect, int t, bool workstation, int perSheet);

    // The first row of print type `t` in this workstation's (exact name) or the shared scope.
    static BoundStatement selectScopeRow(const SqlDialect &dialect, int t, bool workstation);
    // `qualified`: the texts that follow a CREATE TABLE name the table as DBO's.
    static BoundStatement insertWorkstationRow(const SqlDialect &dialect, int t, const PrinterValues &v,
                                               bool qualified = false);
    static BoundStatement insertSharedRow(const SqlDialect &dialect, int t, const PrinterValues &v,
                                          bool qualified = false);
    static BoundStatement updateWorkstationRow(const SqlDialect &dialect, int t, const PrinterValues &v);
    static BoundStatement updateSharedRow(const SqlDialect &dialect, int t, const PrinterValues &v);
    // Removes this workstation's own row of type `t`, so that it follows the shared row.
    static BoundStatement deleteWorkstationRow(const SqlDialect &dialect, int t);

    // Rows of type `t` whose 工作站, a comma-separated list, names `workstation` (any case).
    static BoundStatement selectForWorkstation(const SqlDialect &dialect, int t, const QString &workstation);
    static BoundStatement selectShared(const SqlDialect &dialect, int t);
};

} // namespace korvada
