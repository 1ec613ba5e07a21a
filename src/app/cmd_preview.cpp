#include "cmd_print.h"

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
#include "preview/PreviewWindow.h"
#include "preview/WidgetPrompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#endif

#include <QTextStream>

using namespace korvada;

namespace {

#ifdef KORVADA_HAVE_WIDGETS

// The window's load reads the options from the settings store; this run's
// options go into the run's private copy of it first.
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

// The whole screen under a window system (what a user sees), else the window itself.
QImage screenshot(QWidget &window)
{
    QScreen *screen = window.screen();
    if (screen && QGuiApplication::platformName() != QLatin1String("offscreen"))
        return screen->grabWindow(0).toImage();
    return window.grab().toImage();
}

int runPreview(const QStringList &args)
{
    const CommandLine cl(PrintRun::normalised(args),
                         PrintRun::valueOptions() + QStringList{QStringLiteral("printer"), QStringLiteral("screenshot"),
                                                                  QStringLiteral("overlay-editor")},
                         PrintRun::flagOptions() + QStringList{QStringLiteral("query-panel")});
    if (!cl.positional().isEmpty())
        throw UsageError(QStringLiteral("unexpected argument '%1'").arg(cl.positional().first()));
    const bool shot = cl.has(QStringLiteral("screenshot"));
    if (shot)
        OutputPath::checkFile(cl, cl.value(QStringLiteral("screenshot")), QStringLiteral("screenshot"));
    // Without a screen the window would wait for keys nobody can press.
    if (!shot && QGuiApplication::platformName() == QLatin1String("offscreen"))
        throw Error(QStringLiteral("No display: set DISPLAY or WAYLAND_DISPLAY to open the preview window"));
    if (!PreviewWindow::displayAvailable())
        throw Error(QStringLiteral("No screen for the preview window"));
    const QString editor = cl.value(QStringLiteral("overlay-editor"));
    if (cl.has(QStringLiteral("overlay-editor")) && editor != QLatin1String("receipt") && editor != QLatin1String("general"))
        throw UsageError(QStringLiteral("--overlay-editor: 'receipt' or 'general', not '%1'").arg(editor));
    const QString queue = cl.value(QStringLiteral("printer"));
    if (!queue.isEmpty())
        PrinterPrintObject::requireQueue(queue);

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
    if (s.TotalRecord == 0)
        return 1; // the empty-selection message has been shown
    run.controller->Show(true);
    auto *window = dynamic_cast<PreviewWindow *>(run.session->window());
    if (!window)
        throw Error(QStringLiteral("The preview window could not be opened"));
    // From now on messages and questions are boxes over the window, not lines on stderr.
    const ScopedPrompt boxes(std::make_shared<WidgetPrompt>(window));
    if (!editor.isEmpty()) {
        // The overlay data with its editor panel, as 套打格式 and 套打格式设置 show them.
        s.Pztd = true;
        window->redraw();
        window->overlayEditorCommand(editor == QLatin1String("general") ? 1 : 0);
    }
    if (cl.has(QStringLiteral("query-panel")))
        window->Comclick(5); // as 查询(F2)

    if (shot) {
        // Give the window system time to map and paint the window.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QString file = cl.value(QStringLiteral("screenshot"));
        if (!screenshot(*window).save(file))
            throw Error(QStringLiteral("The screenshot cannot be written"), file);
        QTextStream(stdout) << QStringLiteral("%1 vouchers; window captured to %2\n").arg(s.TotalRecord).arg(file);
        return 0;
    }
    QTextStream(stdout) << QStringLiteral("%1 vouchers; PageDown/PageUp page through them, Esc closes\n")
                               .arg(s.TotalRecord);
    return QApplication::exec();
}

#else

int runPreview(const QStringList &)
{
    throw Error(QStringLiteral("This build has no preview window (Qt Widgets was not found)"));
}

#endif

} // namespace

KORVADA_COMMAND(preview,
                "preview (--db PATH | --odbc STRING | --pg STRING) [--from DATE] [--to DATE] [--query TEXT] [--printer QUEUE] "
                "[--screenshot PNG] [--overlay-editor receipt|general] [--query-panel] [format options of print]",
                "opens the preview window on the selected vouchers (keys: PageDown, PageUp, F9 print, Esc)",
                runPreview);
