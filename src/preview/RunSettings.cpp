/*
 * Brings back the zoom stored in the user's settings unless the run gives one, then makes the
 * run's settings copy write through to the user's settings.
 */
#include "preview/RunSettings.h"

#include "common/SettingsStore.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "preview/PreviewWindow.h"

#include <QtMath>

namespace korvada {

void keepWindowChoices(PreviewWindow &window, SettingsStore &runCopy, SettingsStore &user, bool zoomGiven)
{
    const PzState &s = window.controller().state();
    if (!zoomGiven) {
        // The stored rate is used only between 0.1 and 4 and only when it differs from the current
        // rate; 1.25 becomes zoom(125).
        if (const double rate = s.storedRate(user); rate >= 0.1 && rate <= 4 && !qFuzzyCompare(rate, s.Rate()))
            window.zoom(qRound(rate * 100));
    }
    runCopy.setWriteThrough(&user);
}

} // namespace korvada
