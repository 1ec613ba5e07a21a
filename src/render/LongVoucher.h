#pragma once

#include "data/VoucherList.h"

#include <QString>

namespace korvada {

// The paging rules of vouchers with more than five entry lines.
namespace LongVoucher {

constexpr int LinesPerPage = 5;

inline int pageCount(int lines)
{
    return lines <= 0 ? 0 : (lines + LinesPerPage - 1) / LinesPerPage;
}

// The page shown after a move: previous and last show the last page, first,
// a search and an out-of-range request page 1; next and by-number keep the
// page the caller set (0 meaning 1).
inline int pageAfterMove(VoucherList::MoveKind move, int pageNo, int pages)
{
    switch (move) {
    case VoucherList::MoveKind::Previous:
    case VoucherList::MoveKind::Last:
        return pages;
    case VoucherList::MoveKind::First:
    case VoucherList::MoveKind::Search:
    case VoucherList::MoveKind::OutOfRange:
        return 1;
    case VoucherList::MoveKind::Next:
    case VoucherList::MoveKind::ByNumber:
        break;
    }
    return pageNo == 0 ? 1 : pageNo;
}

// The entry numbers (分录顺序号) on page q of a layout, and those its running
// total covers. A receipt's lines start at entry 2 (entry 1 is its cash line);
// a payment's cash line is entry n + 1, which may fall inside the range.
struct EntryRange
{
    int first = 0;    // 0: no lower bound
    int last = 0;
    int excluded = 0; // an entry left out inside the range, 0 when none
};

inline EntryRange pageEntries(int layoutKind, int page, int lineCount)
{
    if (layoutKind == 0)
        return {5 * page - 3, 5 * page + 1, 0};
    if (layoutKind == 1)
        return {5 * page - 4, 5 * page, lineCount + 1};
    return {5 * page - 4, 5 * page, 0};
}

inline EntryRange runningEntries(int layoutKind, int page, int lineCount)
{
    if (layoutKind == 0)
        return {0, 5 * page + 1, 1};
    if (layoutKind == 1)
        return {0, 5 * page, lineCount + 1};
    return {0, 5 * page, 0};
}

// The voucher number printed on page q of p: "0012 1/3 ".
inline QString pageNumberText(const QString &bh, int page, int pages)
{
    return bh + u' ' + QString::number(page) + u'/' + QString::number(pages) + u' ';
}

} // namespace LongVoucher

} // namespace korvada
