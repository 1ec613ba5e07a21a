/*
 * Reads and writes the rows of [100打印机设置] through statements built by PrinterSql, and upgrades a
 * table made before its later columns by adding them when it is used. A save either updates or
 * inserts the row of its scope for one print type, or, with no table yet, creates the table and
 * writes rows for both print types, then stores the pages a sheet in a column that is added only
 * when a layout other than one a sheet is saved. Reads prefer a row naming this workstation and
 * fall back to the shared row.
 */
#include "printer/PrinterSettingsStore.h"

#include <korvada/Connection.h>
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "output/SheetLayout.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace korvada {

namespace {

// Builds a setting from the recordset's current row; the columns added after the table's first
// form are read only when the result carries them, so older tables keep the defaults of
// StoredPrinterSetting and PrinterValues.
StoredPrinterSetting settingOf(const Recordset &rs)
{
    StoredPrinterSetting s;
    s.printType = rs.Value(QStringLiteral("打印类型")).toInt();
    s.values.paper = rs.Value(QStringLiteral("打印纸类型")).toInt();
    s.values.height = rs.Value(QStringLiteral("高度")).toInt();
    s.values.width = rs.Value(QStringLiteral("宽度")).toInt();
    s.values.orientation = rs.Value(QStringLiteral("方向")).toInt();
    s.values.quality = rs.Value(QStringLiteral("精度")).toInt();
    // A table from before the two added columns reads as shared rows without a device.
    if (rs.FieldIndex(QStringLiteral("驱动")) >= 0)
        s.values.device = rs.Text(QStringLiteral("驱动"));
    if (rs.FieldIndex(QStringLiteral("工作站")) >= 0)
        s.workstation = rs.Text(QStringLiteral("工作站"));
    // A NULL left in the added column reads as 0 here before SheetLayout::normalised sees it.
    if (rs.FieldIndex(PrinterSql::sheetColumn()) >= 0)
        s.values.perSheet = SheetLayout::normalised(rs.Value(PrinterSql::sheetColumn()).toInt());
    return s;
}

} // namespace

PrinterSettingsStore::PrinterSettingsStore(Connection &db, QString workstationName)
    : m_db(db), m_workstation(std::move(workstationName))
{
}

// Any error from Execute propagates, so the first failing statement of a save ends it.
void PrinterSettingsStore::run(const BoundStatement &statement)
{
    m_db.Execute(statement.text, statement.params);
}

// Only the first row of the result is read; an empty result gives nullopt.
std::optional<StoredPrinterSetting> PrinterSettingsStore::first(const BoundStatement &query)
{
    Recordset rs = m_db.Open(query.text, query.params);
    if (rs.Eof())
        return std::nullopt;
    return settingOf(rs);
}

bool PrinterSettingsStore::hasTable()
{
    try {
        // A non-empty result of the dialect's existence query means the table is there; because
        // the exception is caught, rows and apply can call this check without it throwing.
        return !m_db.Open(dialectOf(m_db).tableExistsQuery(PrinterSql::tableName())).Eof();
    } catch (const std::exception &) {
        return false;
    }
}

bool PrinterSettingsStore::tableExists()
{
    if (!hasTable())
        return false;
    try {
        // The ALTER is tried on every call and its failure is taken as the column being present.
        m_db.Execute(PrinterSql::addWorkstationColumn(dialectOf(m_db)));
    } catch (const std::exception &) {
        // the column is there already
    }
    // A workstation row names its queue: without the column its first save would fail.
    addDriverColumn();
    return true;
}

void PrinterSettingsStore::addDriverColumn()
{
    try {
        m_db.Execute(PrinterSql::addDriverColumn());
    } catch (const std::exception &) {
        // the column is there already
    }
}

void PrinterSettingsStore::save(int t, Scope scope, const PrinterValues &values, bool keepExisting)
{
    const SqlDialect &dialect = dialectOf(m_db);
    const bool workstation = scope == Scope::Workstation;
    if (tableExists()) {
        const BoundStatement scopeRow = PrinterSql::selectScopeRow(dialect, t, workstation);
        Recordset rs = m_db.Open(scopeRow.text, scopeRow.params);
        const bool exists = !rs.Eof();
        // The result's columns, not its rows, tell whether the sheet column exists.
        const bool sheetColumn = rs.FieldIndex(PrinterSql::sheetColumn()) >= 0;
        // Returning here skips every write, the sheet layout included.
        if (exists && keepExisting)
            return;
        if (workstation) {
            run(exists ? PrinterSql::updateWorkstationRow(dialect, t, values)
                       : PrinterSql::insertWorkstationRow(dialect, t, values));
        } else {
            run(exists ? PrinterSql::updateSharedRow(dialect, t, values) : PrinterSql::insertSharedRow(dialect, t, values));
            // Removing this workstation's own row (matched by host_name()) lets the shared row
            // apply here again.
            run(PrinterSql::deleteWorkstationRow(dialect, t));
        }
        saveSheetLayout(t, workstation, values.perSheet, sheetColumn);
        return;
    }
    // The created table gets 驱动 and 工作站 at once but no sheet column, which saveSheetLayout adds
    // when needed.
    m_db.Execute(PrinterSql::createTable(dialect));
    m_db.Execute(PrinterSql::addDriverColumn());
    m_db.Execute(PrinterSql::addWorkstationColumn(dialect));
    if (workstation) {
        // Both print types get the same values, written through the dbo-qualified name.
        run(PrinterSql::insertWorkstationRow(dialect, 0, values, true));
        run(PrinterSql::insertWorkstationRow(dialect, 1, values, true));
    } else {
        // The shared path removes this workstation's rows of both types before writing the two
        // shared rows.
        run(PrinterSql::deleteWorkstationRow(dialect, 0));
        run(PrinterSql::deleteWorkstationRow(dialect, 1));
        run(PrinterSql::insertSharedRow(dialect, 0, values, true));
        run(PrinterSql::insertSharedRow(dialect, 1, values, true));
    }
    // The other print type keeps one page a sheet: stationery is one form a sheet.
    saveSheetLayout(t, workstation, values.perSheet, false);
}

void PrinterSettingsStore::saveSheetLayout(int t, bool workstation, int perSheet, bool hasColumn)
{
    // Only the three-column change is conditional: for example, saving 2 a sheet on a table
    // without the column adds it and then updates the row, while saving 1 a sheet there writes
    // nothing.
    perSheet = SheetLayout::normalised(perSheet);
    // A table that never held another layout stays as the host made it.
    if (!hasColumn && perSheet == 1)
        return;
    if (!hasColumn)
        m_db.Execute(PrinterSql::addSheetColumn());
    // The update touches the row of the scope only: 工作站 empty or NULL for shared, host_name() for
    // this workstation.
    run(PrinterSql::updateSheetLayout(dialectOf(m_db), t, workstation, perSheet));
}

std::optional<StoredPrinterSetting> PrinterSettingsStore::read(int t)
{
    const SqlDialect &dialect = dialectOf(m_db);
    // The workstation row is found by the name given to the constructor, not by host_name().
    if (auto own = first(PrinterSql::selectForWorkstation(dialect, t, m_workstation)))
        return own;
    return first(PrinterSql::selectShared(dialect, t));
}

QList<StoredPrinterSetting> PrinterSettingsStore::rows()
{
    QList<StoredPrinterSetting> out;
    if (!hasTable())
        return out;
    Recordset rs = m_db.Open(QStringLiteral("select * from [100打印机设置] ") + dialectOf(m_db).nolock()
                             + QStringLiteral(" order by 打印类型"));
    for (; !rs.Eof(); rs.MoveNext())
        out << settingOf(rs);
    // The query orders by print type only; the stable sort then puts shared rows before
    // workstation rows within each type and keeps the server's order otherwise, e.g. (0, shared)
    // before (0, workstation) before (1, shared).
    std::stable_sort(out.begin(), out.end(), [](const StoredPrinterSetting &a, const StoredPrinterSetting &b) {
        return std::pair(a.printType, !a.workstation.isEmpty()) < std::pair(b.printType, !b.workstation.isEmpty());
    });
    return out;
}

} // namespace korvada
