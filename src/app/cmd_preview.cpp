#include "cmd_print.h"
#include "RunLanguage.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/PreviewSession.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "output/FontAlias.h"
#include "output/PrinterPrintObject.h"
#include "printer/PrinterSetup.h"

#ifdef KORVADA_HAVE_WIDGETS
#include "preview/AccessibleTexts.h"
#include "preview/PreviewPicture.h"
#include "preview/PreviewWindow.h"
#include "preview/QueryPanel.h"
#include "preview/RunSettings.h"
#include "preview/WidgetPrompt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QStatusBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#endif

#include <QTextStream>

#include <optional>
#include <utility>

#include <unistd.h>

using namespace korvada;

namespace {

#ifdef KORVADA_HAVE_WIDGETS

// The window's load reads the options from the settings store; this run's
// options go into the run's private copy of it first, and stay there.
void storeRunOptions(PzState &s)
{
    SettingsStore &store = s.settings();
    const QString app = s.optionApp();
    const QString sec = PzState::optionSection();
    auto put = [&](const char *key, bool on) {
        store.setValue(app, sec, QString::fromLatin1(key), on ? QStringLiteral("1") : QStringLiteral("0"));
    };
    put("Dygs", s.Dygs() == 3);
    put("DyLx", s.DyLx == 1);
    put("DyJZ", s.sfDyjz);
    put("DyFKQS", s.Sfdyfkqs);
    put("DyFKCN", s.Sfdyfkcn);
    put("Dyds", s.SFdyds);
    put("Mxdm", s.Mxdm);
    put("Dyhxlx", s.Dyhxlx);
    put("Dyhsjc", s.Dyhsjc);
    put("Hzpz", s.Hzpz);
    store.setValue(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE"),
                   QString::number(s.shared().fontRatio));
}

// Takes the start's hint off the status bar, and shows the page again, once the
// query panel has found vouchers.
class HintWhileEmpty : public QObject
{
public:
    HintWhileEmpty(PreviewWindow &window, const PzState &state) : QObject(&window), m_window(window), m_state(state) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && m_state.TotalRecord > 0) {
            m_window.statusBar()->clearMessage();
            m_window.picture()->show();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    PreviewWindow &m_window;
    const PzState &m_state;
};

// The whole screen under a window system (what a user sees), else the window itself.
QImage screenshot(QWidget &window)
{
    QScreen *screen = window.screen();
    if (screen && QGuiApplication::platformName() != QLatin1String("offscreen"))
        return screen->grabWindow(0).toImage();
    return window.grab().toImage();
}

CommandLine previewCommandLine(const QStringList &args)
{
    return CommandLine(PrintRun::normalised(args),
                       PrintRun::valueOptions() + QStringList{QStringLiteral("printer"), QStringLiteral("screenshot"),
                                                                QStringLiteral("describe"), QStringLiteral("overlay-editor")},
                       PrintRun::flagOptions() + QStringList{QStringLiteral("query-panel"), QStringLiteral("print-log")});
}

// The month of the latest voucher, or nothing when the database holds none.
std::optional<std::pair<QDate, QDate>> latestMonth(const CommandLine &cl)
{
    const std::unique_ptr<Connection> db = cl.openConnection();
    const QVariant last = db->scalar(QStringLiteral("select max(凭证录入日期) from [05凭证相关内容]"));
    const QDate day = last.metaType().id() == QMetaType::QDate       ? last.toDate()
                      : last.metaType().id() == QMetaType::QDateTime ? last.toDateTime().date()
                                                                     : PzState::parseDate(last.toString());
    if (!day.isValid())
        return std::nullopt;
    const QDate first(day.year(), day.month(), 1);
    return std::make_pair(first, first.addMonths(1).addDays(-1));
}

// The desktop entry's "--db %f" started from the menu names no file; without a
// terminal the user chooses one. Empty when the choice is cancelled.
QStringList withDatabaseChosen(QStringList args)
{
    if (args.value(args.size() - 1) != QLatin1String("--db") || isatty(STDERR_FILENO) == 1
        || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return args;
    const QString file =
        QFileDialog::getOpenFileName(nullptr, RunLanguage::own(QStringLiteral("Korvada 凭证打印：选择凭证数据库")),
                                     QDir::homePath(),
                                     RunLanguage::own(QStringLiteral("SQLite 数据库 (*.sqlite *.sqlite3 *.db);;所有文件 (*)")));
    if (file.isEmpty())
        return {};
    args.append(file);
    return args;
}

int runPreview(const QStringList &original)
{
    const QStringList given = withDatabaseChosen(original);
    if (given.isEmpty() && !original.isEmpty())
        return 0;
    const CommandLine asGiven = previewCommandLine(given);
    if (!asGiven.positional().isEmpty())
        throw UsageError(RunLanguage::tool("unexpected argument '%1'").arg(asGiven.positional().first()));
    const bool shot = asGiven.has(QStringLiteral("screenshot")) || asGiven.has(QStringLiteral("describe"));
    for (const QString &option : {QStringLiteral("screenshot"), QStringLiteral("describe")}) {
        if (asGiven.has(option))
            OutputPath::checkFile(asGiven, asGiven.value(option), option);
    }
    // Without a screen the window would wait for keys nobody can press.
    if (!shot && QGuiApplication::platformName() == QLatin1String("offscreen"))
        throw Error(RunLanguage::tool("No display: set DISPLAY or WAYLAND_DISPLAY to open the preview window"));
    if (!PreviewWindow::displayAvailable())
        throw Error(RunLanguage::tool("No screen for the preview window"));
    const QString editor = asGiven.value(QStringLiteral("overlay-editor"));
    if (asGiven.has(QStringLiteral("overlay-editor")) && editor != QLatin1String("receipt") && editor != QLatin1String("general"))
        throw UsageError(RunLanguage::tool("--overlay-editor: 'receipt' or 'general', not '%1'").arg(editor));
    const QString queue = asGiven.value(QStringLiteral("printer"));
    if (!queue.isEmpty())
        PrinterPrintObject::requireQueue(queue);

    // Without a range (the desktop entry) the window opens where the vouchers are.
    const bool ranged = asGiven.has(QStringLiteral("from")) || asGiven.has(QStringLiteral("to"))
        || asGiven.has(QStringLiteral("query"));
    QStringList args = given;
    bool empty = false;
    if (!ranged) {
        if (const auto month = latestMonth(asGiven))
            args += QStringList{QStringLiteral("--from"), month->first.toString(Qt::ISODate), QStringLiteral("--to"),
                                month->second.toString(Qt::ISODate)};
        else
            empty = true;
    }
    const CommandLine cl = previewCommandLine(args);

    installFontAliases();
    QApplication::setFont(QFont(songFontFamilies().value(0, QStringLiteral("宋体")), 10));

    PrintRun run(cl);
    PzState &s = run.controller->state();
    storeRunOptions(s);
    s.setRate(run.zoom);
    if (!queue.isEmpty())
        CurrentPrinter::selectPrinter(CurrentPrinter::get(), queue);
    PreviewWindowOpener opener;
    run.session->setWindowOpener(&opener);
    // The window goes before the prompt that shows its boxes.
    struct Unload
    {
        PreviewSession &session;
        ~Unload() { session.unloadWindow(); }
    } unload{*run.session};

    run.controller->Opendata();
    // A range asked for and found empty ends the run (the message has been
    // shown); a start without one goes on to the window, to choose there.
    if (s.TotalRecord == 0 && ranged)
        return 1;
    run.controller->Show(true);
    auto *window = dynamic_cast<PreviewWindow *>(run.session->window());
    if (!window)
        throw Error(RunLanguage::tool("The preview window could not be opened"));
    // From now on messages and questions are boxes over the window, not lines on stderr.
    const ScopedPrompt boxes(std::make_shared<WidgetPrompt>(window));
    if (s.TotalRecord == 0) {
        window->statusBar()->showMessage(window->translated(
            empty ? QStringLiteral("数据库中还没有凭证：录入凭证后，在查询面板中选择日期")
                  : QStringLiteral("没有找到凭证：在查询面板中选择日期和条件")));
        // No page yet: nothing is drawn where one would be.
        window->picture()->hide();
        if (auto *panel = window->findChild<QueryPanel *>())
            panel->installEventFilter(new HintWhileEmpty(*window, s));
        window->openQueryDialog();
    }
    if (!editor.isEmpty()) {
        // The overlay data with its editor panel, as 套打格式 and 套打格式设置 show them.
        s.Pztd = true;
        window->redraw();
        window->overlayEditorCommand(editor == QLatin1String("general") ? 1 : 0);
    }
    if (cl.has(QStringLiteral("query-panel")))
        window->Comclick(5); // as 查询(F2)
    if (cl.has(QStringLiteral("print-log")))
        window->openPrintLog(); // as 打印管理 → 打印记录
    keepWindowChoices(*window, *run.store, SettingsStore::instance(), cl.has(QStringLiteral("zoom")));

    if (shot) {
        // Give the window system time to map and paint the window.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QString described = cl.value(QStringLiteral("describe"));
        if (!described.isEmpty()) {
            QFile out(described);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || out.write((accessibleTexts(window).join(u'\n') + u'\n').toUtf8()) < 0)
                throw Error(RunLanguage::tool("The window's description cannot be written"), described);
        }
        const QString file = cl.value(QStringLiteral("screenshot"));
        if (file.isEmpty()) {
            QTextStream(stdout) << RunLanguage::tool("%1 vouchers; window described in %2\n")
                                       .arg(s.TotalRecord)
                                       .arg(described);
            return 0;
        }
        if (!screenshot(*window).save(file))
            throw Error(RunLanguage::tool("The screenshot cannot be written"), file);
        QTextStream(stdout) << RunLanguage::tool("%1 vouchers; window captured to %2\n")
                                   .arg(s.TotalRecord)
                                   .arg(file);
        return 0;
    }
    QTextStream(stdout) << RunLanguage::tool("%1 vouchers; PageDown/PageUp page through them, Esc closes\n")
                               .arg(s.TotalRecord);
    return QApplication::exec();
}

#else

int runPreview(const QStringList &)
{
    throw Error(RunLanguage::tool("This build has no preview window (Qt Widgets was not found)"));
}

#endif

} // namespace

KORVADA_COMMAND(preview,
                "preview (--db PATH | --odbc STRING | --pg STRING) [--from DATE] [--to DATE] [--query TEXT] [--printer QUEUE] "
                "[--screenshot PNG] [--describe FILE] [--overlay-editor receipt|general] [--query-panel] [--print-log] [format options of print]",
                "opens the preview window on the selected vouchers (keys: PageDown, PageUp, F9 print, Esc)",
                runPreview);
