#pragma once

#include <QList>

namespace korvada {
class Connection;
}

namespace korvada::test {

// Transfers of 2026-11-05 with serials 1.. and the given entry lines each
// (summaries 摘要<serial>-<line>, odd lines debit, even lines credit); a
// voucher takes a page per five lines.
void addTransfers(Connection &db, const QList<int> &lineCounts);
// One such transfer, its amounts `unit` times the line's number.
void addTransfer(Connection &db, int serial, int lines, double unit = 100.0);

} // namespace korvada::test
