#pragma once

#include "printer/PrinterSql.h"

#include <QList>
#include <optional>

namespace korvada {

class Connection;

// One row of [100打印机设置].
struct StoredPrinterSetting
{
    int printType = 0; // 0 normal printing, 1 overlay printing
    PrinterValues values;
    QString workstation; // empty: the shared row
};

// The printer settings per print type in [100打印机设置], shared by every
// workstation or private to one. Writes address this workstation's row by
// host_name() (the connection's workstation); reads take the first row whose
// 工作站 list names `workstationName` in any case, else the shared row.
// Statements fail with korvada::Error; the first failure ends a save.
class PrinterSettingsStore
{
public:
    enum class Scope { Shared, Workstation };

    PrinterSettingsStore(Connection &db, QString workstationName);

    // Whether the table exists; when it does, its 工作站 and 驱动 columns are
    // added if missing. Any error counts as a missing table.
    bool tableExists();
    // Whether the table exists, changing nothing.
    bool hasTable();
    // Saves `values` for print type `t`. Without the table, creates it and
    // writes both print types. A shared save removes this workstation's own
    // row of that type. `keepExisting`: a row already in the scope stays as
    // it is (the check when the vouchers are opened).
    void save(int t, Scope scope, const PrinterValues &values, bool keepExisting = false);
    // The setting that applies here: this workstation's row, else the shared row.
    std::optional<StoredPrinterSetting> read(int t);
    // Every row of the table by print type, shared rows first (empty
    // without the table); reads only.
    QList<StoredPrinterSetting> rows();

    // Adds the column 驱动 when missing; errors ignored.
    void addDriverColumn();

private:
    void run(const BoundStatement &statement);
    void saveSheetLayout(int t, bool workstation, int perSheet, bool hasColumn);
    std::optional<StoredPrinterSetting> first(const BoundStatement &query);

    Connection &m_db;
    QString m_workstation;
};

} // namespace korvada
