#pragma once

#include "data/PzState.h"
#include "data/VoucherList.h"
#include "render/VoucherRenderer.h"

namespace korvada::test {

// A draw request as the controller serves it: position the list, then draw.
inline void positionAndDraw(VoucherRenderer &renderer, PzState &state, VoucherList &list, LineAssembly &lines,
                            PrtCls &grid, int code, int record)
{
    if (!list.isOpen() || list.count() <= 0)
        return;
    state.OutOfRange = false;
    const VoucherList::MoveKind move = list.position(code, record, state);
    renderer.drawPage(DrawRequest{state, list, lines, grid, move});
}

} // namespace korvada::test
