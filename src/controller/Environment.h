#pragma once

#include <QString>

class QWindow;

namespace korvada {

// Where the component runs: the workstation, the platform family, the
// software's name. None of these fails: a missing companion or setting yields
// the fallback.
namespace Environment {

// The remote-desktop client's name through "Tellun.Session"; empty outside a
// terminal session or without the companion.
QString clientName();
// The client name when there is one, else the computer name.
QString workstationName(const QString &clientName);
QString computerName();
// Platform family code: 2, the NT family, whose printer rules apply here.
int platformVersion();
// The built-in software name.
QString builtInSoftwareName();
// The name stored under Software/Version/Rjmc, or the built-in one when it
// is missing or empty.
QString softwareName();
// Keeps a window above all others (or lets it drop back).
void keepOnTop(QWindow *window, bool on);

} // namespace Environment

} // namespace korvada
