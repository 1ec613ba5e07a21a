#include "facade/CPreviewAccess.h"

#include <korvada/Error.h>
#include "common/SettingsStore.h"
#include "controller/Companions.h"
#include "controller/Environment.h"
#include "controller/Languagecls.h"
#include "controller/PreviewSession.h"
#include "controller/PreviewWindowHost.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "controller/ThreadPriorityGuard.h"
#include "data/PzState.h"
#include "output/PrinterPrintObject.h"
#include "preview/PreviewWindow.h"
#include "printer/PrinterSetup.h"
#include "render/NormalRenderer.h"

#include <QGuiApplication>

#include <exception>
#include <utility>

namespace korvada {

namespace {

// The host's interface promises one session at a time; what the host handed
// over outlives each session and goes to the next.
struct Process
{
    std::shared_ptr<PreviewSession> session;
    WindowOpener *opener = nullptr;
    std::shared_ptr<Connection> connection;
    std::shared_ptr<ProgressComponent> progress;
    bool selectAndPrint = false; // the host's Sfxzdy
    // The interface language loaded when the connection was handed over (null before).
    std::shared_ptr<Languagecls> language;
};

Process &process()
{
    static Process values;
    return values;
}

// Hands what the host set up to `session`.
void handOver(PreviewSession &session)
{
    const Process &p = process();
    PrtPzcls::RunContext &context = session.controller().context();
    context.connection = p.connection;
    context.progress = p.progress;
    PzShared &sh = session.shared();
    sh.selectAndPrint = p.selectAndPrint;
    if (!p.language)
        return;
    session.setLanguage(p.language);
}

// Releases the process's session. A loaded preview window draws through the
// session it was loaded with, so it is unloaded first instead of outliving it.
void releaseController()
{
    if (const std::shared_ptr<PreviewSession> session = process().session)
        session->unloadWindow();
    process().session.reset();
}

// The print loop on the session's printer and renderers; `overlay` prints
// the data only (套打).
struct Printing
{
    std::shared_ptr<PrinterPrintObject> printer;
    std::unique_ptr<PrintLoop> loop;

    Printing(const char *member, bool overlay)
    {
        const std::shared_ptr<PreviewSession> session = process().session;
        if (session)
            printer = session->newPrintJob();
        if (!printer)
            throw Error(QStringLiteral("没有可用的打印机"), QString::fromLatin1(member));
        loop = std::make_unique<PrintLoop>(session->normalRenderer(), *printer);
        loop->setOverlay(overlay);
    }
};

// Drawing needs Qt's font database, which exists only under a
// QGuiApplication; without one Qt aborts the whole host on the first text.
void requireGuiApplication(const char *member)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw Error(QStringLiteral("CPreview needs a QGuiApplication (or QApplication) created before it"),
                    QStringLiteral("CPreview::") + QString::fromLatin1(member));
}

PrtPzcls &require(const char *member)
{
    PrtPzcls *c = process().session ? &process().session->controller() : nullptr;
    if (!c)
        throw Error(QStringLiteral("凭证打印对象已释放，请重新创建 CPreview"),
                    QStringLiteral("CPreview::") + QString::fromLatin1(member));
    return *c;
}

} // namespace

CPreview::CPreview(QObject *parent) : QObject(parent)
{
    requireGuiApplication("CPreview");
    Process &p = process();
    if (!p.progress)
        p.progress = CompanionRegistry::createAs<ProgressComponent>(kGaugeProgId);
    // Release the old session first: its window would otherwise still be
    // loaded while the new one sets up.
    releaseController();
    // A host that sets up nothing still draws and prints: the session's
    // renderers and the system's default print queue.
    p.session = std::make_shared<PreviewSession>(nullptr, p.opener);
    handOver(*p.session);
}

CPreview::~CPreview()
{
    Process &p = process();
    p.progress.reset();
    if (p.session)
        p.session->controller().context().progress.reset();
    try {
        Closeme();
    } catch (const std::exception &) {
    }
    // Left with the process, the connection would outlive the application,
    // whose exit cannot close it (the database file stays open, its memory lost).
    if (p.connection && p.connection == m_handedDb.lock())
        p.connection.reset();
}

std::shared_ptr<PrtPzcls> CPreviewAccess::controller()
{
    const std::shared_ptr<PreviewSession> session = process().session;
    return session ? std::shared_ptr<PrtPzcls>(session, &session->controller()) : nullptr;
}

std::shared_ptr<PreviewSession> CPreviewAccess::session()
{
    return process().session;
}

void CPreviewAccess::setWindowOpener(WindowOpener *opener)
{
    process().opener = opener;
}

WindowOpener *CPreviewAccess::windowOpener()
{
    return process().opener;
}

void CPreview::setSfxzdy(bool selectAndPrint)
{
    process().selectAndPrint = selectAndPrint;
    if (const std::shared_ptr<PreviewSession> session = process().session)
        session->shared().selectAndPrint = selectAndPrint;
}

void CPreview::WBGS(int l)
{
    require("WBGS").setDygs(l);
}

void CPreview::WbLx(int l)
{
    require("WbLx").setDygs(l);
}

void CPreview::setStraight(bool value)
{
    m_straight = value;
    require("Straight").state().Straight = value;
}

void CPreview::setOperatorName(const QString &name)
{
    require("setOperatorName").context().operatorName = name;
}

void CPreview::setGetDb(std::shared_ptr<Connection> connection)
{
    Process &p = process();
    p.connection = connection;
    auto language = std::make_shared<Languagecls>();
    try {
        const QString client = p.session ? p.session->shared().clientName : Environment::clientName();
        language->load(connection, SettingsStore::instance(), client);
        // The language component may hand back the connection to use from now on.
        p.connection = connection;
    } catch (const std::exception &) {
    }
    p.language = language;
    m_handedDb = p.connection;
    if (p.session)
        handOver(*p.session);
}

void CPreview::setDwdm(const QString &value)
{
    require("Dwdm").state().Dwdm = value;
}

void CPreview::setXhlx(int value)
{
    require("Xhlx").state().Xhlx = value;
}

void CPreview::PrintTdset(bool Sfshowprint, QObject *frm)
{
    try {
        require("PrintTdset").printerSetup(1, Sfshowprint, frm);
    } catch (const std::exception &) {
    }
}

void CPreview::PrintZcdyset(bool Sfshowprint, QObject *frm)
{
    try {
        require("PrintZcdyset").printerSetup(0, Sfshowprint, frm);
    } catch (const std::exception &) {
    }
}

void CPreview::PrintLxdy()
{
    PrtPzcls &c = require("PrintLxdy");
    // A failed job is abandoned with nothing marked printed, and the host learns of it.
    Printing printing("CPreview::PrintLxdy", false);
    printing.loop->PrintLxdy(c);
}

void CPreview::PrintTdlxdy()
{
    PrtPzcls &c = require("PrintTdlxdy");
    Printing printing("CPreview::PrintTdlxdy", true);
    printing.loop->PrintLxdy(c);
}

void CPreview::PrintTddq()
{
    PrtPzcls &c = require("PrintTddq");
    Printing printing("CPreview::PrintTddq", true);
    c.applyStoredPrinterSettings(1, *printing.printer);
    printing.loop->PrintDq(c);
}

void CPreview::PrintDq()
{
    PrtPzcls &c = require("PrintDq");
    Printing printing("CPreview::PrintDq", false);
    c.applyStoredPrinterSettings(0, *printing.printer);
    printing.loop->PrintDq(c);
}

void CPreview::Dydqy(int Pzlxbh)
{
    PrtPzcls &c = require("Dydqy");
    Printing printing("CPreview::Dydqy", false);
    c.applyStoredPrinterSettings(0, *printing.printer);
    printing.loop->Dydqy(c, Pzlxbh);
}

void CPreview::setTd(bool value)
{
    if (value)
        emit Readly();
}

void CPreview::setLeftnum(float value)
{
    require("Leftnum").state().Leftnum = value;
}

void CPreview::setTopnum(float value)
{
    require("Topnum").state().Topnum = value;
}

void CPreview::setPztd(bool value)
{
    m_pztd = value;
    require("Pztd").state().Pztd = value;
}

void CPreview::setZzws(int value)
{
    m_zzws = value;
    require("Zzws").state().setZzws(value);
}

void CPreview::setRecordString(const QString &value)
{
    m_recordString = value;
    require("RecordString").setRecordString(value);
}

void CPreview::setFindLxbh(bool value)
{
    m_findLxbh = value;
    require("FindLxbh").state().FindLxbh = value;
}

void CPreview::setDbname(const QString &value)
{
    require("Dbname").state().Dbname = value;
}

void CPreview::setDbConet(const QString &value)
{
    require("DbConet").state().DbConet = value;
}

void CPreview::setDateStart(const QString &value)
{
    PrtPzcls &c = require("DateStart");
    const QDate date = PzState::parseDate(value);
    if (!date.isValid())
        throw Error(QStringLiteral("类型不匹配：不是日期"), QStringLiteral("CPreview::DateStart: ") + value);
    c.state().setDateStart(date);
}

void CPreview::setDateEnd(const QString &value)
{
    PrtPzcls &c = require("DateEnd");
    const QDate date = PzState::parseDate(value);
    if (!date.isValid())
        throw Error(QStringLiteral("类型不匹配：不是日期"), QStringLiteral("CPreview::DateEnd: ") + value);
    c.state().setDateEnd(date);
}

void CPreview::setRate(float value)
{
    require("Rate").setRate(value);
}

void CPreview::Opendata(const QString &RecordsetString, int Pzlxbh)
{
    requireGuiApplication("Opendata");
    PrtPzcls &c = require("Opendata");
    {
        ThreadPriorityGuard priority;
        c.state().shared().layoutPending = true;
        if (!RecordsetString.isEmpty())
            c.setRecordString(RecordsetString);
        c.state().Pzlxbh = Pzlxbh;
        c.Opendata();
    }
    // An empty selection leaves TotalRecord at its previous count, so a
    // second Opendata that finds nothing is told by DataOpen instead.
    if (c.state().TotalRecord == 0 || !c.state().DataOpen)
        releaseController();
}

void CPreview::ShowMe(bool l)
{
    (void)l;
    require("ShowMe").Show(true);
}

void CPreview::setShowWindow(bool value)
{
    require("ShowWindow");
    WindowOpener *opener = nullptr;
    if (value) {
        // Made on the first request only: it also makes Qt's print dialog the printer dialog.
        static PreviewWindowOpener windows;
        opener = &windows;
    }
    process().session->setWindowOpener(opener);
}

void CPreview::Closeme()
{
    releaseController();
}

} // namespace korvada
