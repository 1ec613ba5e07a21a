/*
 * Assembles a preview session. The shared state, made first, goes to the overlay panels and the
 * controller. The overlay renderer draws on the normal renderer's picture and printed marks, so
 * the members rely on their declaration order. The window opens lazily through the opener and is
 * unloaded before destruction.
 */
#include "controller/PreviewSession.h"

#include "controller/Languagecls.h"
#include "controller/PreviewWindowHost.h"
#include "grid/PrtCls.h"
#include "output/PrinterPrintObject.h"
#include "printer/PrinterSetup.h"

#include <exception>

namespace korvada {

PreviewSession::PreviewSession(SettingsStore *store, WindowOpener *opener, std::shared_ptr<Prompt> prompt)
    : m_shared(std::make_shared<PzShared>()), m_overlayPanels(m_shared),
      m_language(std::make_shared<Languagecls>()),
      m_overlay(m_normal.picture(), m_normal.printedMarks(), m_overlayPanels), m_opener(opener),
      m_controller(store, m_shared)
{
    // The grid keeps its own handle to the prompt, so setPrompt repeats both steps.
    m_shared->promptHandle = std::move(prompt);
    m_controller.grid().setPrompt(m_shared->promptHandle);
    m_controller.setRenderers(&m_normal, &m_overlay);
    m_controller.setSession(this);
}

PreviewSession::~PreviewSession()
{
    unloadWindow();
}

void PreviewSession::setPrompt(std::shared_ptr<Prompt> prompt)
{
    m_shared->promptHandle = std::move(prompt);
    m_controller.grid().setPrompt(m_shared->promptHandle);
}

void PreviewSession::setLanguage(std::shared_ptr<Languagecls> language)
{
    if (!language) {
        m_language = std::make_shared<Languagecls>();
        return;
    }
    m_language = std::move(language);
    // The translator holds its own shared_ptr, so the language lives as long as that function
    // does.
    m_shared->translator = [language = m_language](const QString &text) { return language->translateText(text); };
    m_shared->pageWordDi = m_shared->tr(QStringLiteral("第"));
    // A language without a word after the number has only blanks there.
    m_shared->pageWordYe = m_shared->tr(QStringLiteral("页")).trimmed();
    m_shared->pageWordGong = m_shared->tr(QStringLiteral("共"));
    // A word of letters ("of") stands apart from the number after it.
    for (QString *word : {&m_shared->pageWordDi, &m_shared->pageWordGong}) {
        // For example "of" becomes "of " before the number, while 第 stays as it is.
        if (!word->isEmpty() && word->back().isLetter() && word->back().script() == QChar::Script_Latin)
            word->append(u' ');
    }
}

std::shared_ptr<PrinterPrintObject> PreviewSession::newPrintJob() const
{
    // A set factory is used even when it yields null; only an unset one falls back to the current
    // printer.
    return m_printer ? m_printer() : CurrentPrinter::newJob();
}

ShowPrinterDialog PreviewSession::printerDialog() const
{
    if (m_printerDialog)
        return m_printerDialog;
    return m_opener ? m_opener->printerDialog() : nullptr;
}

PreviewWindowHost *PreviewSession::loadWindow()
{
    if (!m_window && m_opener)
        m_window = m_opener->open(*this);
    return m_window.get();
}

void PreviewSession::unloadWindow()
{
    // The local copy keeps the window alive through unload, which may reset m_window through
    // releaseWindow.
    if (std::shared_ptr<PreviewWindowHost> window = m_window) {
        try {
            window->unload();
        } catch (const std::exception &) {
        }
    }
    m_window.reset();
}

void PreviewSession::releaseWindow(PreviewWindowHost *window)
{
    // Ignores a window that is no longer the loaded one.
    if (m_window.get() == window)
        m_window.reset();
}

} // namespace korvada
