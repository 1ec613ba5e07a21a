#pragma once

#include "db/SqlStatement.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

namespace korvada {

class SqlDialect;

// Statements on the host's voucher and setting tables, rendered for one dialect.

// One row of [10系统设置A] by 系统设置名称.
QString settingQuery(const SqlDialect &dialect, const QString &name);
// Marks one voucher printed in the table behind the header view.
QString markPrintedStatement(const SqlDialect &dialect, const QDate &day, qint64 serial);
// The same with its values as the dialect writes them (bound, one text for every voucher).
SqlStatement markPrinted(const SqlDialect &dialect, const QDate &day, qint64 serial);
// The statements marking these vouchers printed, in as few exchanges as the
// engine allows: on the server its own per-voucher statements, several to a
// batch; on PostgreSQL one statement over every voucher; elsewhere the one
// bound statement a voucher at a time.
std::vector<SqlStatement> markPrintedBatches(const SqlDialect &dialect, const QList<QPair<QDate, qint64>> &vouchers);
// Vouchers a batch of the server's statements marks.
constexpr qsizetype kMarksPerBatch = 500;
// 现银转记类型 of one voucher.
QString xyzjlxQuery(const SqlDialect &dialect, const QDate &day, qint64 serial);
// The host's print-settings right: a row whose first column is "-1" when
// allowed. The server answers through its stored procedure; elsewhere the
// table Lz_fQxjc(模块, 功能, 结果) stands in for it.
QString printRightQuery(const SqlDialect &dialect);

} // namespace korvada
