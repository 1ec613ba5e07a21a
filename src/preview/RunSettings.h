#pragma once

namespace korvada {

class PreviewWindow;
class SettingsStore;

// The command-line tool's window works on a private copy of the user's
// settings that holds the run's own options (given on the command line, they
// are for the one run). From here on what is chosen in `window` is written to
// `user` as well, for the next window and the next print; the zoom last
// chosen comes back unless the run gives its own (`zoomGiven`).
void keepWindowChoices(PreviewWindow &window, SettingsStore &runCopy, SettingsStore &user, bool zoomGiven);

} // namespace korvada
