/*
 * Drives one voucher preview or print run. A PzState, a VoucherList of selected vouchers, the
 * LineAssembly of line expressions and the grid engine all share that state. Opendata reads the
 * stored settings into the state, builds the line expressions, prepares printer and overlay
 * settings, then calls OpenList. OpenList opens the list and draws its first voucher through Draw,
 * which picks the overlay or the normal renderer by Pztd. The connection comes from RunContext.
 * Preparatory steps run through ignoringErrors, while a missing connection for opening or querying
 * throws korvada::Error.
 */
#include "controller/PrtPzcls.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "controller/Companions.h"
#include "controller/Environment.h"
#include "controller/Languagecls.h"
#include "controller/PreviewSession.h"
#include "controller/PreviewWindowHost.h"
#include "data/LineAssembly.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "grid/PrtCls.h"
#include "output/PrinterPrintObject.h"
#include "overlay/OverlayPanels.h"
#include "overlay/OverlayStore.h"
#include "printer/PrintLog.h"
#include "printer/PrinterSetup.h"
#include "render/LongVoucher.h"
#include "render/VoucherRenderer.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace korvada {

namespace {

// Runs one step whose failure the run survives: the next step goes on as if
// this one had found nothing.
template<class F>
void ignoringErrors(F &&step)
{
    // Only failures derived from std::exception are swallowed; anything else thrown by the step
    // still reaches the caller.
    try {
        step();
    } catch (const std::exception &) {
    }
}

} // namespace

PrtPzcls::PrtPzcls(SettingsStore *store, std::shared_ptr<PzShared> shared)
    : m_state(store, std::move(shared)), m_grid(std::make_unique<PrtCls>())
{
    m_grid->setPrompt(m_state.shared().promptHandle);
    PzShared &sh = m_state.shared();
    sh.platformCode = Environment::platformVersion();
    sh.clientName = Environment::clientName();
    // The workstation name is derived from the client name, so the client name must be read first.
    sh.workstationName = Environment::workstationName(sh.clientName);
    sh.layoutPending = true;
    // Runs last, after the platform, client and workstation values are in the shared state.
    m_state.loadConstructionOptions();
}

PrtPzcls::~PrtPzcls() = default;

OverlayPanels &PrtPzcls::overlayPanels()
{
    // While a session is set its panels win. The controller's own panels are made only without a
    // session, and once made they are kept.
    if (m_session)
        return m_session->overlayPanels();
    if (!m_ownPanels)
        m_ownPanels = std::make_unique<OverlayPanels>(m_state.sharedHandle());
    return *m_ownPanels;
}

LineOptions PrtPzcls::lineOptions(const Connection &db)
{
    LineOptions o = LineOptions::fromState(m_state);
    // The connection names the workstation the server knows (WSID, host_name());
    // the workstation's line table goes by the same name.
    if (!db.workstation().isEmpty())
        o.workstation = db.workstation();
    return o;
}

void PrtPzcls::buildLineExpressions()
{
    Connection *db = connection();
    if (!db)
        return;
    // A LineAssembly is rebuilt only when the connection changed. Prompt and options are set again
    // on every call, since the options are taken from the current state.
    if (!m_lines || &m_lines->connection() != db)
        m_lines = std::make_unique<LineAssembly>(*db);
    m_lines->setPrompt(m_state.shared().promptHandle);
    m_lines->setOptions(lineOptions(*db));
    m_lines->BuildPlainExpressions();
}

void PrtPzcls::Opendata()
{
    Connection *db = connection();
    if (!db)
        throw Error(QStringLiteral("没有数据库连接"), QStringLiteral("Opendata"));
    // These reads come before buildLineExpressions, whose options are taken from m_state.
    ignoringErrors([&] { VoucherList::readSftd(*db, m_state); });
    ignoringErrors([&] { VoucherList::readPrintSettings(*db, m_state); });
    ignoringErrors([&] { buildLineExpressions(); });
    // A read-only run leaves printer settings and the print-log tables untouched.
    if (!m_context.readOnly) {
        ignoringErrors([&] { preparePrinterSettings(); });
        ignoringErrors([&] { PrintLog(*db).ensureTables(); });
    }
    ignoringErrors([&] { prepareOverlaySettings(); });
    // Not guarded: a refused list query or a database error from OpenList reaches Opendata's
    // caller. Its false result is dropped here.
    OpenList(false);
}

void PrtPzcls::setRecordString(const QString &text)
{
    Connection *db = connection();
    if (db) {
        ignoringErrors([&] { VoucherList::readPrintSettings(*db, m_state); });
        ignoringErrors([&] { buildLineExpressions(); });
    }
    // Without a connection the server dialect is used. m_query is cleared because the list query
    // no longer comes from a VoucherQuery.
    m_list.setRecordString(text, db ? dialectOf(*db) : SqlDialect::server(), m_state);
    m_query.reset();
}

void PrtPzcls::setListQuery(const QString &text, const QVariantList &params)
{
    Connection *db = connection();
    if (db) {
        ignoringErrors([&] { VoucherList::readPrintSettings(*db, m_state); });
        ignoringErrors([&] { buildLineExpressions(); });
    }
    m_list.setPreparedQuery(text, params, db ? dialectOf(*db) : SqlDialect::server());
    m_query.reset();
}

void PrtPzcls::setQuery(const VoucherQuery &query)
{
    Connection *db = connection();
    if (!db)
        throw Error(QStringLiteral("没有数据库连接"), QStringLiteral("Query"));
    const VoucherQuery::Resolved r = query.resolved();
    // A position of 0 becomes 1, and other values are clamped into int. For example, 5000000000
    // becomes 2147483647.
    m_state.Qsbh = r.positionFrom == 0 ? 1 : int(std::clamp<qint64>(r.positionFrom, INT_MIN, INT_MAX));
    m_state.Jsbh = r.positionTo == 0 ? 1 : int(std::clamp<qint64>(r.positionTo, INT_MIN, INT_MAX));
    m_state.Cxlx = query.kindDigit.trimmed();
    m_state.Cxbh = query.numberPrefix;
    ignoringErrors([&] { VoucherList::readBhlx(*db, m_state); });
    // The month of the dates before this query changes them.
    const auto [low, high] = VoucherQuery::numberingBounds(
        *db, m_state.DateStart().toString(QStringLiteral("yyyy-MM")), m_state.Cxlx, m_state.Cxbh, m_state.Qsbh,
        m_state.Jsbh);
    const VoucherQuery::Statement sql = query.listQuery(dialectOf(*db), m_state.Bhlx, low, high);
    // setListQuery clears m_query, so the query must be stored after this call.
    setListQuery(sql.text, sql.params);
    m_query = query;
}

bool PrtPzcls::Query(const VoucherQuery &query)
{
    setQuery(query);
    // The dates become the state's only after the list opened; on false they keep their earlier
    // values.
    if (!OpenList(query.unprintedOnly))
        return false;
    m_state.setDateStart(query.from);
    m_state.setDateEnd(query.to);
    return true;
}

QString PrtPzcls::listQuery() const
{
    Connection *db = connection();
    if (db)
        return m_list.listQuery(dialectOf(*db), m_state);
    return m_list.listQuery(SqlDialect::server(), m_state);
}

bool PrtPzcls::OpenList(bool hidePrinted)
{
    Connection *db = connection();
    if (!db)
        throw Error(QStringLiteral("没有数据库连接"), QStringLiteral("OpenList"));
    // A list query the database refuses is not an empty selection: it goes
    // to the caller instead of the "nothing found" message.
    if (!m_list.open(*db, m_state)) {
        // Stops the progress display and shows the window before the empty-selection message.
        setProgressRunning(false);
        Show(true);
        VoucherList::showEmptySelection(m_state);
        return false;
    }
    if (m_session)
        m_session->normalRenderer().printedMarks().forgetMarked();
    if (PreviewWindowHost *window = hidePrinted && m_session ? m_session->window() : nullptr)
        window->hidePrintedMark();
    // A non-null PrtObject means printing rather than preview. The stored settings use print type
    // 1 in overlay mode (Pztd) and 0 otherwise.
    const bool onPrinter = m_state.PrtObject != nullptr;
    if (onPrinter)
        applyStoredPrinterSettings(m_state.Pztd ? 1 : 0);
    // Code 0 means the first voucher. Pzlxbh is passed as the record number only when PzlxbhCheck
    // accepts it; otherwise 0 lets the code decide.
    Draw(0, m_list.PzlxbhCheck(m_state) ? m_state.Pzlxbh : 0);
    // When printing, the window is shown after the first draw; in preview, Draw has already loaded
    // it.
    if (onPrinter)
        Show(true);
    return true;
}

void PrtPzcls::Draw(int code, int recordNumber)
{
    // The first draw into the preview loads the window; its load reads the
    // stored options before this voucher is drawn.
    if (!m_state.PrtObject && m_session)
        m_session->loadWindow();
    // With no renderer for the mode, or no line expressions yet, the list is still positioned but
    // nothing is drawn.
    VoucherRenderer *renderer = m_state.Pztd ? m_overlayRenderer : m_normalRenderer;
    if (renderer && m_lines)
        drawWith(*renderer, code, recordNumber);
    else
        m_list.position(code, recordNumber, m_state);
}

void PrtPzcls::drawWith(VoucherRenderer &renderer, int code, int recordNumber)
{
    // A closed or empty list draws nothing and leaves the position and OutOfRange as they were.
    if (!m_lines || !m_list.isOpen() || m_list.count() <= 0)
        return;
    // Cleared before positioning, so only this move can set it.
    m_state.OutOfRange = false;
    const VoucherList::MoveKind move = m_list.position(code, recordNumber, m_state);
    renderer.drawPage(DrawRequest{m_state, m_list, *m_lines, *m_grid, move});
}

void PrtPzcls::Show(bool on)
{
    if (!on)
        return;
    // The window draws through its session's controller: a printing
    // controller (a continuous run's second one) shows a loaded window only.
    if (!m_session)
        return;
    // A printing controller only takes an already loaded window, while a preview controller loads
    // it.
    PreviewWindowHost *host = m_state.PrtObject ? m_session->window() : m_session->loadWindow();
    if (!host)
        return;
    host->preselectNumbering(m_state.Xhlx);
    host->showOnTop(Environment::softwareName() + QStringLiteral("凭证打印"));
    if (m_state.shared().selectAndPrint)
        host->openQueryDialog();
    QObject *window = host->windowObject();
    QObject *before = window;
    // Translation may replace the window object, and the host is updated only when it did.
    m_session->language().translateWindow(window);
    if (window != before)
        host->setWindowObject(window);
    host->focus();
}

void PrtPzcls::CloseData()
{
    m_list.close();
}

void PrtPzcls::CloseDataRecord()
{
    m_list.closeChecked();
}

bool PrtPzcls::printRight()
{
    Connection *db = connection();
    // Without a connection the right is denied.
    return db && VoucherList::printRight(*db);
}

void PrtPzcls::AddDriverColumn()
{
    if (Connection *db = connection())
        ignoringErrors([&] { db->Execute(PrinterSql::addDriverColumn()); });
}

void PrtPzcls::AddWorkstationColumn(const QString &table)
{
    if (Connection *db = connection())
        ignoringErrors([&] {
            db->Execute(QStringLiteral("ALTER TABLE ") + dialectOf(*db).quoteIdentifier(table)
                        + QStringLiteral(" ADD 工作站 NVARCHAR(255) default  ''"));
        });
}

void PrtPzcls::DropTempTable()
{
    Connection *db = connection();
    if (!db)
        return;
    ignoringErrors([&] {
        // The name comes from the existing assembly, or else from a temporary one built with the
        // current line options.
        const QString table =
            m_lines ? m_lines->TempTable() : LineAssembly(*db, lineOptions(*db)).TempTable();
        db->Execute(dialectOf(*db).dropWorkTable(table));
    });
}

QString PrtPzcls::printerWorkstation(const Connection &db) const
{
    // The workstation named by the connection wins, and this machine's name is the fallback.
    return db.workstation().isEmpty() ? m_state.shared().workstationName : db.workstation();
}

void PrtPzcls::preparePrinterSettings()
{
    Connection *db = connection();
    if (!db)
        return;
    // Print type 0 (normal), with no dialog and no owner.
    PrinterSetup(*db, printerWorkstation(*db)).run(0, false, nullptr, CurrentPrinter::get(), true);
}

bool PrtPzcls::printerSetup(int printType, bool showDialog, QObject *owner)
{
    Connection *db = connection();
    if (!db)
        throw Error(QStringLiteral("没有数据库连接"), QStringLiteral("printer setup"));
    PrinterSetup setup(*db, printerWorkstation(*db));
    setup.setPrompt(m_state.shared().promptHandle);
    // Without a session no dialog is set.
    if (m_session)
        setup.setDialog(m_session->printerDialog());
    return setup.run(printType, showDialog, owner, CurrentPrinter::get());
}

int PrtPzcls::storedPagesPerSheet(int printType)
{
    Connection *db = connection();
    if (!db)
        return 1;
    try {
        PrinterSettingsStore store(*db, printerWorkstation(*db));
        if (!store.hasTable())
            return 1;
        const std::optional<StoredPrinterSetting> row = store.read(printType);
        return row ? row->values.perSheet : 1;
    } catch (const std::exception &) {
        // a setting that cannot be read prints one a sheet, as apply does
        return 1;
    }
}

int PrtPzcls::continuousPages() const
{
    if (!m_list.isOpen())
        return 0;
    // The walk uses a clone of the list's records.
    Recordset rows = m_list.records().Clone();
    int pages = 0;
    for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext()) {
        int lines = 0;
        try {
            lines = VoucherKey::fromRecord(rows).entryCount;
        } catch (const Error &) {
            // a row without its count still prints its first page
        }
        // A general-layout receipt or payment shows its cash entry as a line.
        if (m_state.DyLx == 1 && !m_state.Hzpz) {
            const int kind = rows.FieldIndex(QStringLiteral("收付转记类型")) >= 0
                ? rows.Value(QStringLiteral("收付转记类型")).toInt()
                : -1;
            if (kind == 0 || kind == 1)
                ++lines;
        }
        // Each row takes at least one page, even with 0 lines or an unreadable count.
        pages += std::max(1, LongVoucher::pageCount(lines));
    }
    return pages;
}

void PrtPzcls::prepareOverlaySettings()
{
    Connection *db = connection();
    if (!db)
        return;
    // A read-only run loads the stored formats, and otherwise the overlay table is made sure to
    // exist.
    OverlayStore store(*db, overlayPanels());
    store.setPrintFormat(m_state.Dygs());
    if (m_context.readOnly)
        store.LoadInUseFormats();
    else
        store.EnsureOverlayTable();
}

void PrtPzcls::applyStoredPrinterSettings(int printType)
{
    // A PrtObject that is not a printer, or none at all, falls back to the current printer. If
    // that cannot be had, the reason goes to printerProblem and nothing is applied.
    auto *printer = dynamic_cast<PrinterPrintObject *>(m_state.PrtObject);
    if (!printer) {
        try {
            printer = &CurrentPrinter::get();
        } catch (const std::exception &e) {
            if (m_context.printerProblem)
                m_context.printerProblem(QString::fromUtf8(e.what()));
            return;
        }
    }
    applyStoredPrinterSettings(printType, *printer);
}

void PrtPzcls::applyStoredPrinterSettings(int printType, PrinterPrintObject &printer)
{
    Connection *db = connection();
    if (!db)
        return;
    QString problem;
    PrinterSetup setup(*db, printerWorkstation(*db));
    setup.setReadOnly(m_context.readOnly);
    // The problem is reported only when apply fails and a callback is set.
    if (!setup.apply(printType, printer, &problem, m_context.keepPrinterQueue) && m_context.printerProblem)
        m_context.printerProblem(problem);
    // A per-run pages-per-sheet value set in the context overrides the stored one, since it is set
    // after apply.
    if (m_context.pagesPerSheet > 0)
        printer.setPagesPerSheet(m_context.pagesPerSheet);
}

void PrtPzcls::setProgressRunning(bool running)
{
    // The progress component is optional, and its failures never stop the run.
    if (auto progress = m_context.progress)
        ignoringErrors([&] { progress->setStartend(running); });
}

} // namespace korvada
