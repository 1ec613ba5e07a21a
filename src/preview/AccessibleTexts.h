#pragma once

#include <QStringList>

class QWidget;

namespace korvada {

// What a screen reader can read of `root`: one line per shown accessible
// object, indented by depth, "role: name | description", the window's menus
// and their commands included though closed.
QStringList accessibleTexts(QWidget *root);

} // namespace korvada
