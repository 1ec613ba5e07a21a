#pragma once

#include "data/PzState.h"
#include "data/VoucherList.h"

#include <QString>
#include <functional>
#include <memory>

namespace korvada {

class Connection;
class LineAssembly;
class PreviewWindowHost;
class ProgressComponent;
class PrtCls;

// The voucher print controller: the state of one preview or print run, the
// selected vouchers, the line expressions and the grid engine. Operations
// follow the host's conventions: steps whose failure the run can survive
// ignore it; what the host asked for and could not get throws korvada::Error.
class PrtPzcls
{
public:
    // Values every controller of the process shares with the facade.
    struct Process
    {
        std::shared_ptr<Connection> connection;         // the host's connection
        std::shared_ptr<ProgressComponent> progress;    // "Ombrel.Gauge", may be absent
        std::shared_ptr<PreviewWindowHost> window;      // the loaded preview window, if any
        // Creates the preview window on first need; unset when running headless.
        std::function<std::shared_ptr<PreviewWindowHost>(PrtPzcls &)> windowFactory;
        // The renderer call of every draw; unset: positioning only.
        std::function<void(PrtPzcls &, int code, int recordNumber)> drawHandler;
    };
    static Process &process();

    // Determines the platform and the workstation, reads the first options.
    // `store` null: the process-wide settings store.
    explicit PrtPzcls(SettingsStore *store = nullptr);
    ~PrtPzcls();
    PrtPzcls(const PrtPzcls &) = delete;
    PrtPzcls &operator=(const PrtPzcls &) = delete;

    PzState &state() { return m_state; }
    const PzState &state() const { return m_state; }
    VoucherList &list() { return m_list; }
    PrtCls &grid() { return *m_grid; }
    // The line expressions, built at Opendata / RecordString (null before).
    LineAssembly *lines() { return m_lines.get(); }

    // This controller's connection: its own when given, else the process's.
    Connection *connection() const;
    void setConnection(std::shared_ptr<Connection> connection) { m_connection = std::move(connection); }

    // Reads the system settings, builds the line expressions, prepares the
    // printer and overlay settings and opens the list.
    void Opendata();
    // The list-query setter (also reloads the system settings); throws
    // korvada::Error when the text is not one SELECT statement.
    void setRecordString(const QString &text);
    QString RecordString() const { return m_list.RecordString(); }
    QString listQuery() const;
    // Opens the list and draws the first voucher; false when nothing was
    // selected (the message has been shown). Database errors propagate.
    bool OpenList(bool hidePrinted);
    // Draws with the renderer of the current mode (Pztd: overlay).
    void Draw(int code, int recordNumber);

    // Shows the preview window (True only; without a window nothing happens).
    void Show(bool on);
    void CloseData();       // errors ignored
    void CloseDataRecord(); // errors to the caller
    bool printRight();

    // Schema additions of the printer settings; errors ignored (the column
    // may exist already). `table` is quoted: it only ever names a table.
    void AddDriverColumn();
    void AddWorkstationColumn(const QString &table);
    // Drops this workstation's table of summarised voucher lines; errors ignored.
    void DropTempTable();

    // Mirrors the state's accessors the host and the window use most.
    void setDygs(int value) { m_state.setDygs(value); }
    void setRate(double value) { m_state.setRate(value); }

    // Builds the SQL column expressions of the voucher lines from the options.
    void buildLineExpressions();

    // Applies the stored printer settings of a print type (0 normal, 1 overlay);
    // the window's print commands call it before printing.
    void applyStoredPrinterSettings(int printType);

private:
    // Printer settings of normal printing, quietly, before the list opens.
    void preparePrinterSettings();
    // The overlay settings table and the current overlay formats.
    void prepareOverlaySettings();
    void setProgressRunning(bool running);

    PzState m_state;
    VoucherList m_list;
    std::unique_ptr<PrtCls> m_grid;
    std::unique_ptr<LineAssembly> m_lines;
    std::shared_ptr<Connection> m_connection;
};

} // namespace korvada
