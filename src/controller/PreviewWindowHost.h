#pragma once

#include <QString>

class QObject;

namespace korvada {

class PrtPzcls;

// What the controller asks of the preview window. The window (a Widgets
// class) implements it; without one the controller runs headless and these
// steps do nothing.
class PreviewWindowHost
{
public:
    virtual ~PreviewWindowHost() = default;

    // Preselects entry `xhlx` of the query dialog's numbering-type list.
    virtual void preselectNumbering(int xhlx) = 0;
    // Topmost, in front, centred, with `caption`; does not block the caller.
    virtual void showOnTop(const QString &caption) = 0;
    // The query dialog (select-and-print runs).
    virtual void openQueryDialog() = 0;
    // The window as an object tree for the translator (may be replaced by it).
    virtual QObject *windowObject() = 0;
    virtual void setWindowObject(QObject *window) { (void)window; }
    virtual void focus() = 0;
    // Hides the mark that tells a voucher was printed.
    virtual void hidePrintedMark() = 0;
    // Unloads the window (its unload closes the list and writes the run value).
    virtual void unload() = 0;
};

} // namespace korvada
