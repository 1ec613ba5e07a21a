#pragma once

#include <korvada/CPreview.h>

#include <memory>

namespace korvada {

class PreviewSession;
class PrtPzcls;
class WindowOpener;

// What the tool and the tests reach behind CPreview: the process's session
// and its controller, and the window opener of the sessions to come.
class CPreviewAccess
{
public:
    // The process's controller, or null after it was released.
    static std::shared_ptr<PrtPzcls> controller();
    // The session that owns it: its renderers, its printer, its window.
    static std::shared_ptr<PreviewSession> session();
    // What opens the preview window of the sessions constructed from now on
    // (not owned; null, the default: headless).
    static void setWindowOpener(WindowOpener *opener);
    static WindowOpener *windowOpener();
};

} // namespace korvada
