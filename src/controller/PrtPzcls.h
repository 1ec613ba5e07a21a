#pragma once

#include "data/PzState.h"
#include "data/VoucherList.h"
#include "data/VoucherQuery.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace korvada {

class Connection;
class LineAssembly;
class OverlayPanels;
struct LineOptions;
class PreviewSession;
class ProgressComponent;
class PrinterPrintObject;
class PrtCls;
class VoucherRenderer;

// The voucher print controller: the state of one preview or print run, the
// selected vouchers, the line expressions and the grid engine. Operations
// follow the host's conventions: steps whose failure the run can survive
// ignore it; what the host asked for and could not get throws korvada::Error.
class PrtPzcls
{
public:
    // What whoever builds the session hands the run; a continuous run's
    // second controller gets a copy.
    struct RunContext
    {
        std::shared_ptr<Connection> connection;         // the host's connection
        std::shared_ptr<ProgressComponent> progress;    // "Ombrel.Gauge", may be absent
        // Told why applying the stored printer settings failed; unset: silently.
        std::function<void(const QString &problem)> printerProblem;
        // The queue was chosen for this run (the tool's --printer): a stored
        // setting brings its paper and orientation, not its queue.
        bool keepPrinterQueue = false;
        // Voucher pages a sheet chosen for this run (the tool's --per-sheet),
        // over the stored setting; 0: the stored one.
        int pagesPerSheet = 0;
        // The run only reads the database (the tool's list, render and
        // overlay calibrate): Opendata and the stored printer setting create
        // and alter nothing, the overlay positions come from the stored rows
        // where they exist and from the defaults else.
        bool readOnly = false;
        // Who prints, as the print log records it: the host's name for its
        // user; empty: the login name.
        QString operatorName;
    };

    // Determines the platform and the workstation, reads the first options.
    // `store` null: the process-wide settings store; `shared` null: values
    // of the controller's own (a controller outside a session).
    explicit PrtPzcls(SettingsStore *store = nullptr, std::shared_ptr<PzShared> shared = nullptr);
    ~PrtPzcls();
    PrtPzcls(const PrtPzcls &) = delete;
    PrtPzcls &operator=(const PrtPzcls &) = delete;

    PzState &state() { return m_state; }
    const PzState &state() const { return m_state; }
    VoucherList &list() { return m_list; }
    PrtCls &grid() { return *m_grid; }
    // The line expressions, built at Opendata / RecordString (null before).
    LineAssembly *lines() { return m_lines.get(); }

    RunContext &context() { return m_context; }
    const RunContext &context() const { return m_context; }
    // The context's connection (null: none handed over yet).
    Connection *connection() const { return m_context.connection.get(); }
    void setConnection(std::shared_ptr<Connection> connection) { m_context.connection = std::move(connection); }

    // Reads the system settings, builds the line expressions, prepares the
    // printer and overlay settings and opens the list.
    void Opendata();
    // The list-query setter (also reloads the system settings); throws
    // korvada::Error when the text is not one SELECT statement.
    void setRecordString(const QString &text);
    QString RecordString() const { return m_list.RecordString(); }
    QString listQuery() const;
    // A complete list query with its bound values, kept as it is (the query
    // operation's, and its copy in a continuous run's second controller).
    void setListQuery(const QString &text, const QVariantList &params);
    // The query operation's first part: records the numbering range, kind and
    // prefix and makes the query the list query, not yet opened (the tool's filters).
    void setQuery(const VoucherQuery &query);
    // The query setQuery last set, while the list query is its (else none).
    const std::optional<VoucherQuery> &query() const { return m_query; }
    void keepQuery(const std::optional<VoucherQuery> &query) { m_query = query; }
    // The query operation: records the numbering range, kind and prefix
    // (Qsbh, Jsbh, Cxlx, Cxbh), makes the query the list query and opens
    // it; the dates become the controller's once it found vouchers. False
    // when nothing matched (the message has been shown). Database errors propagate.
    bool Query(const VoucherQuery &query);
    // Opens the list and draws the first voucher; false when nothing was
    // selected (the message has been shown). Database errors propagate.
    bool OpenList(bool hidePrinted);
    // The draw request: a record number of 1 or more wins (a position, or a
    // serial when FindLxbh is set); else code 0 first, 1 previous, 2 next, 3
    // last. Positions the list (CurrentRecord, OutOfRange) and draws with the
    // renderer of the current mode (Pztd: overlay); a mode without a renderer,
    // or a controller without line expressions, only positions.
    void Draw(int code, int recordNumber);
    // Positions as Draw does and draws with `renderer` whatever the mode.
    void drawWith(VoucherRenderer &renderer, int code, int recordNumber);
    // The renderers Draw calls (not owned; null: none for that mode).
    void setRenderers(VoucherRenderer *normal, VoucherRenderer *overlay)
    {
        m_normalRenderer = normal;
        m_overlayRenderer = overlay;
    }
    VoucherRenderer *normalRenderer() const { return m_normalRenderer; }
    VoucherRenderer *overlayRenderer() const { return m_overlayRenderer; }
    // The session whose preview window the controller loads and shows (not
    // owned; null: no window).
    void setSession(PreviewSession *session) { m_session = session; }
    PreviewSession *session() const { return m_session; }
    // The live overlay positions: the session's, else the controller's own.
    OverlayPanels &overlayPanels();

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

    // Applies the stored printer settings of a print type (0 normal, 1 overlay)
    // to the print object when it is a printer, else to the current printer
    // that the next print job starts from; the window's print commands call
    // it before printing. Errors end it silently (see RunContext::printerProblem).
    void applyStoredPrinterSettings(int printType);
    void applyStoredPrinterSettings(int printType, PrinterPrintObject &printer);

    // Printer setup of a print type on the current printer: with `showDialog`
    // the session's printer dialog owned by `owner` and the question of the
    // scope come first (no session or no dialog: nothing is saved). Returns whether a setting was saved; a failing statement throws.
    bool printerSetup(int printType, bool showDialog, QObject *owner);
    // The voucher pages a sheet stored for a print type here (1 when none
    // is stored or it cannot be read).
    int storedPagesPerSheet(int printType);
    // The voucher pages a continuous print of the open list takes, from the
    // entry counts of its rows (a summarised voucher may take fewer).
    int continuousPages() const;

private:
    // The line options of the state, for the tables of `db`'s workstation.
    LineOptions lineOptions(const Connection &db);
    // Printer settings of normal printing, quietly, before the list opens.
    void preparePrinterSettings();
    // The workstation the printer settings go by: the one the connection
    // names to the server, else this machine's.
    QString printerWorkstation(const Connection &db) const;
    // The overlay settings table and the current overlay formats.
    void prepareOverlaySettings();
    void setProgressRunning(bool running);

    PzState m_state;
    VoucherList m_list;
    std::optional<VoucherQuery> m_query;
    std::unique_ptr<PrtCls> m_grid;
    std::unique_ptr<LineAssembly> m_lines;
    RunContext m_context;
    VoucherRenderer *m_normalRenderer = nullptr;
    VoucherRenderer *m_overlayRenderer = nullptr;
    PreviewSession *m_session = nullptr;
    std::unique_ptr<OverlayPanels> m_ownPanels;
};

} // namespace korvada
