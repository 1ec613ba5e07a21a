#pragma once

#include <QIcon>
#include <QString>

namespace korvada {

// The icon of a window command named by its menu or toolbar caption
// ("打印当前页", "首页(^Home)", "正常打印..."; keys in brackets, "&" and a
// trailing "..." are ignored). From the desktop's icon theme, then from the
// installed Adwaita theme, then from the widget style; null for a command
// without an icon (a tool button then shows its text).
QIcon commandIcon(const QString &caption);

// The theme icon name of a caption's command; empty when it has none.
QString commandIconName(const QString &caption);

// The window title naming the program, from the controller's caption.
QString programTitle(const QString &caption);

// Style sheet of the page labels on the toolbar strip: dark text on a light
// plate, readable over any part of the strip's gradient.
QString statusTextStyle();

} // namespace korvada
