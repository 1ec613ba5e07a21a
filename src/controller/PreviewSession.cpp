#include "controller/PreviewSession.h"

#include "controller/PreviewWindowHost.h"
#include "output/PrinterPrintObject.h"
#include "overlay/OverlayPanels.h"
#include "printer/PrinterSetup.h"

#include <exception>

namespace korvada {

PreviewSession::PreviewSession(SettingsStore *store, WindowOpener *opener)
    : m_overlay(m_normal.picture(), m_normal.printedMarks(), OverlayPanels::shared()), m_opener(opener),
      m_controller(store)
{
    m_controller.setRenderers(&m_normal, &m_overlay);
    m_controller.setSession(this);
}

PreviewSession::~PreviewSession()
{
    unloadWindow();
}

std::shared_ptr<PrinterPrintObject> PreviewSession::newPrintJob() const
{
    return m_printer ? m_printer() : CurrentPrinter::newJob();
}

PreviewWindowHost *PreviewSession::loadWindow()
{
    if (!m_window && m_opener)
        m_window = m_opener->open(*this);
    return m_window.get();
}

void PreviewSession::unloadWindow()
{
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
    if (m_window.get() == window)
        m_window.reset();
}

} // namespace korvada
