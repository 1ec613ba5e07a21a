#include "render/RenderCommon.h"

#include "data/LineAssembly.h"
#include "data/PzState.h"
#include "gridprint/PicturePrintObject.h"
#include "render/PreviewSurface.h"

#include <algorithm>
#include <optional>

namespace korvada::RenderCommon {

void saveSummarySettings(PzState &state, LineAssembly &lines, const SummaryControls *controls)
{
    LineOptions o = lines.options();
    o.Hzpz = state.Hzpz;
    o.DyLx = state.DyLx;
    o.Bhlx = state.Bhlx;
    o.Xyzjlx = state.Xyzjlx;
    o.SFKmdm = state.SFKmdm;
    o.JZKmdm = state.JZKmdm;
    // The summary options live in the settings store; read them only when they count.
    if (state.Hzpz) {
        o.Hzjs = std::max(1, state.Hzjs());
        o.Hzkm = state.Hzkm();
    }
    if (!(o == lines.options()))
        lines.setOptions(o);
    if (!state.Hzpz && !controls)
        return;
    const SummaryControls none;
    if (lines.SaveSummarySettings(controls ? *controls : none)) {
        state.setHzjs(lines.options().Hzjs);
        state.setHzkm(lines.options().Hzkm);
    }
}

void placePicture(PzState &state, PicturePrintObject &pic, const PreviewSurface &surface)
{
    PzShared &shared = PzState::shared();
    const std::optional<PreviewSurface::Room> room = surface.room();
    const double k = room ? room->twipsPerPixel / 15 : 1;
    const double rate = state.Rate() > 0 ? state.Rate() : 1;
    pic.Cls();
    pic.setHeight(7350 * rate * k);
    pic.setWidth(14545 * rate * k);
    if (shared.layoutPending && room) {
        shared.layoutPending = false;
        if (pic.Height() > room->scaleHeight)
            pic.setTop(room->toolbarBottom - (state.Topnum + 500 * k) * rate);
        else
            pic.setTop(room->toolbarBottom + (room->scaleHeight - room->toolbarBottom - pic.Height()) / 2);
        if (pic.Width() > room->scaleWidth)
            pic.setLeft(30 * k - (state.Leftnum + 280 * k) * rate);
        else
            pic.setLeft((room->scaleWidth - pic.Width()) / 2);
    }
}

} // namespace korvada::RenderCommon
