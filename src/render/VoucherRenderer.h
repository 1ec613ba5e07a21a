#pragma once

#include "data/VoucherList.h"

namespace korvada {

class LineAssembly;
class PrtCls;
class PzState;

// One draw: the list is already positioned on the voucher to draw (or on
// none, after a missed search); `move` says how it got there, which decides
// the page of a long voucher.
struct DrawRequest
{
    PzState &state;
    VoucherList &list;
    LineAssembly &lines;
    PrtCls &grid;
    VoucherList::MoveKind move;
};

// Draws a page of the list's current voucher on the state's PrtObject or,
// when none is set, on the preview picture. It never moves the list.
class VoucherRenderer
{
public:
    virtual ~VoucherRenderer() = default;
    // Leaves PageNo, PageCount, MorePages and LineCount of a long voucher.
    virtual void drawPage(const DrawRequest &request) = 0;
};

} // namespace korvada
