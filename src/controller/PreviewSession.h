#pragma once

#include "controller/PrtPzcls.h"
#include "overlay/OverlayPanels.h"
#include "printer/PrinterSetup.h"
#include "render/NormalRenderer.h"
#include "render/RenderOverlay.h"

#include <functional>
#include <memory>

namespace korvada {

class Languagecls;
class PreviewSession;
class PreviewWindowHost;
class PrinterPrintObject;
class SettingsStore;

// Makes the preview window of a session; implemented by the window layer.
class WindowOpener
{
public:
    virtual ~WindowOpener() = default;
    // The window for `session`; null when none can be shown (no display).
    virtual std::shared_ptr<PreviewWindowHost> open(PreviewSession &session) = 0;
    // The printer dialog of the window layer; null: none.
    virtual ShowPrinterDialog printerDialog() const { return nullptr; }
};

// One preview or print session: the values its parts share (with the prompt
// its messages go to), the live overlay positions, the language, the
// controller, the two renderers it draws with (sharing one preview picture
// and one set of printed marks, so that a document commits the vouchers of
// both modes), the printer the print commands start their jobs on and the
// preview window once loaded.
class PreviewSession
{
public:
    using PrinterFactory = std::function<std::shared_ptr<PrinterPrintObject>()>;

    // `store` null: the process-wide settings store; `opener` null: headless;
    // `prompt` null: the process's prompt at each message.
    explicit PreviewSession(SettingsStore *store = nullptr, WindowOpener *opener = nullptr,
                            std::shared_ptr<Prompt> prompt = nullptr);
    // Unloads a loaded window first: it draws through this session.
    ~PreviewSession();
    PreviewSession(const PreviewSession &) = delete;
    PreviewSession &operator=(const PreviewSession &) = delete;

    PrtPzcls &controller() { return m_controller; }
    PzShared &shared() { return *m_shared; }
    // Where the session's messages and questions go.
    Prompt &prompt() const { return m_shared->prompt(); }
    void setPrompt(std::shared_ptr<Prompt> prompt);
    OverlayPanels &overlayPanels() { return m_overlayPanels; }
    // The interface language the window is translated into (untranslated
    // until one is set or loaded).
    Languagecls &language() { return *m_language; }
    // Also the texts' translator and the page words of the shared state.
    void setLanguage(std::shared_ptr<Languagecls> language);
    NormalRenderer &normalRenderer() { return m_normal; }
    OverlayRenderer &overlayRenderer() { return m_overlay; }

    // A new job for the print commands: on the system's current printer
    // unless a printer was set; null when the set factory has none.
    std::shared_ptr<PrinterPrintObject> newPrintJob() const;
    void setPrinter(PrinterFactory printer) { m_printer = std::move(printer); }
    // The printer dialog of the printer setup: the one set, else the window opener's (null: none).
    ShowPrinterDialog printerDialog() const;
    void setPrinterDialog(ShowPrinterDialog dialog) { m_printerDialog = std::move(dialog); }

    // The loaded window, or null.
    PreviewWindowHost *window() const { return m_window.get(); }
    // The loaded window, loading it first when there is an opener.
    PreviewWindowHost *loadWindow();
    void setWindowOpener(WindowOpener *opener) { m_opener = opener; }
    // Unloads the window (its unload closes the list and writes the run value).
    void unloadWindow();
    // The window's own unload lets go of it (it is deleted later, outside its handler).
    void releaseWindow(PreviewWindowHost *window);

private:
    std::shared_ptr<PzShared> m_shared;
    OverlayPanels m_overlayPanels;
    std::shared_ptr<Languagecls> m_language;
    NormalRenderer m_normal;
    OverlayRenderer m_overlay;
    PrinterFactory m_printer;
    ShowPrinterDialog m_printerDialog;
    WindowOpener *m_opener = nullptr;
    std::shared_ptr<PreviewWindowHost> m_window;
    PrtPzcls m_controller; // last: it goes before what it draws with
};

} // namespace korvada
