#pragma once

#include "db/SqlStatement.h"

#include <QDate>
#include <QString>

namespace korvada {

class SqlDialect;

// Statements on the host's voucher and setting tables, rendered for one dialect.

// One row of [10系统设置A] by 系统设置名称.
QString settingQuery(const SqlDialect &dialect, const QString &name);
// Marks one voucher printed in the table behind the header view.
QString markPrintedStatement(const SqlDialect &dialect, const QDate &day, qint64 serial);
// The same with its values as the dialect writes them (bound, one text for every voucher).
SqlStatement markPrinted(const SqlDialect &dialect, const QDate &day, qint64 serial);
// 现银转记类型 of one voucher.
QString xyzjlxQuery(const SqlDialect &dialect, const QDate &day, qint64 serial);
// The host's print-settings right: a row whose first column is "-1" when
// allowed. The server answers through its stored procedure; elsewhere the
// table Lz_fQxjc(模块, 功能, 结果) stands in for it.
QString printRightQuery(const SqlDialect &dialect);

} // namespace korvada
