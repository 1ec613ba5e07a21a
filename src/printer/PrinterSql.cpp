/*
 * Builds the SQL texts of [100打印机设置], binding each value through SqlStatement and returning text
 * and parameters together. A row's scope is its 工作站 column: empty or NULL marks the shared row,
 * and writes address this workstation's row by the server's host_name(). Reads match instead a
 * given name within a comma-separated 工作站 list, without regard to case.
 */
#include "printer/PrinterSql.h"

#include "db/SqlDialect.h"
#include "db/SqlStatement.h"

namespace korvada {

namespace {

const QString kTable = QStringLiteral("[100打印机设置]");
// Shared inserts use the shorter list, leaving 驱动 and 工作站 to their defaults.
const QString kAllColumns = QStringLiteral("(打印类型,打印纸类型,高度,宽度,方向,精度,驱动,工作站)");
const QString kSharedColumns = QStringLiteral("(打印类型,打印纸类型,高度,宽度,方向,精度)");

// The server's scripts name the table schema-qualified right after creating it.
QString table(const SqlDialect &dialect, bool qualified)
{
    // Only the inserts made right after creating the table use the dbo-qualified name.
    return qualified ? dialect.qualified(QStringLiteral("dbo"), kTable) : kTable;
}

QString valueList(SqlStatement &s, int t, const PrinterValues &v)
{
    // The print type comes first, then the five values in the order of the column lists; the
    // device is added by the caller where needed.
    QString text = s.value(t);
    for (const int n : {v.paper, v.height, v.width, v.orientation, v.quality})
        text += u',' + s.value(n);
    return text;
}

QString assignments(SqlStatement &s, const PrinterValues &v)
{
    // Neither the print type nor the device is assigned here, so both kinds of update can share
    // it.
    QString text = QStringLiteral("打印纸类型=") + s.value(v.paper);
    text += QStringLiteral(",高度=") + s.value(v.height);
    text += QStringLiteral(",宽度=") + s.value(v.width);
    text += QStringLiteral(",方向=") + s.value(v.orientation);
    text += QStringLiteral(",精度=") + s.value(v.quality);
    return text;
}

QString workstationColumn(const SqlDialect &dialect)
{
    // NULL and '' in 工作站 both compare as '', so old rows without a workstation count as shared.
    return dialect.function(QStringLiteral("isnull")) + QStringLiteral("(工作站,'')");
}

BoundStatement bound(const SqlStatement &s)
{
    return {s.text(), s.params()};
}

} // namespace

QString PrinterSql::createTable(const SqlDialect &dialect)
{
    // Only the six original columns; 驱动, 工作站 and the sheet column come later by ALTER.
    return QStringLiteral("CREATE TABLE ") + dialect.qualified(QStringLiteral("DBO"), kTable)
        + QStringLiteral(" (打印类型 SMALLINT,打印纸类型 SMALLINT,高度 INT,宽度 INT,方向 SMALLINT,精度 SMALLINT)");
}

QString PrinterSql::addDriverColumn()
{
    return QStringLiteral("alter table ") + kTable + QStringLiteral(" ADD 驱动 NVARCHAR(500)");
}

QString PrinterSql::addWorkstationColumn(const SqlDialect &dialect)
{
    // The default '' gives later shared inserts, which omit the column, an empty workstation.
    return QStringLiteral("ALTER TABLE ") + dialect.quoteIdentifier(tableName())
        + QStringLiteral(" ADD 工作站 NVARCHAR(255) default  ''");
}

QString PrinterSql::addSheetColumn()
{
    return QStringLiteral("alter table ") + kTable + QStringLiteral(" ADD ") + sheetColumn() + QStringLiteral(" SMALLINT");
}

BoundStatement PrinterSql::updateSheetLayout(const SqlDialect &dialect, int t, bool workstation, int perSheet)
{
    SqlStatement s(dialect);
    s << QStringLiteral("update ") << kTable << QStringLiteral(" set ") << sheetColumn() << QStringLiteral("=")
      << s.value(perSheet) << QStringLiteral(" where 打印类型=") << s.value(t) << QStringLiteral(" and ")
      << workstationColumn(dialect) << (workstation ? QStringLiteral("=host_name()") : QStringLiteral("=''"));
    return bound(s);
}

BoundStatement PrinterSql::selectScopeRow(const SqlDialect &dialect, int t, bool workstation)
{
    SqlStatement s(dialect);
    const QString scope = workstation ? QStringLiteral("=host_name()") : QStringLiteral("=''");
    const QString where = QStringLiteral("from ") + kTable + u' ' + dialect.nolock() + QStringLiteral(" where 打印类型=")
        + s.value(t) + QStringLiteral(" and ") + workstationColumn(dialect) + scope;
    // The dialect builds its own form of a one-row select from this clause, given the T-SQL form
    // as well.
    s << dialect.selectTop1(QStringLiteral("*"), where, QStringLiteral("select top 1"));
    return bound(s);
}

BoundStatement PrinterSql::insertWorkstationRow(const SqlDialect &dialect, int t, const PrinterValues &v, bool qualified)
{
    SqlStatement s(dialect);
    // The workstation written is the server's host_name() for this connection, not the name the
    // store reads by.
    s << QStringLiteral("insert into ") << table(dialect, qualified) << QStringLiteral(" ") << kAllColumns
      << QStringLiteral(" VALUES (") << valueList(s, t, v) << QStringLiteral(",") << s.value(v.device)
      << QStringLiteral(",host_name())");
    return bound(s);
}

BoundStatement PrinterSql::insertSharedRow(const SqlDialect &dialect, int t, const PrinterValues &v, bool qualified)
{
    SqlStatement s(dialect);
    s << QStringLiteral("insert into ") << table(dialect, qualified) << QStringLiteral(" ") << kSharedColumns
      << QStringLiteral(" VALUES (") << valueList(s, t, v) << QStringLiteral(")");
    return bound(s);
}

BoundStatement PrinterSql::updateWorkstationRow(const SqlDialect &dialect, int t, const PrinterValues &v)
{
    SqlStatement s(dialect);
    // Only the workstation update rewrites 驱动; a shared update leaves it.
    s << QStringLiteral("update ") << kTable << QStringLiteral(" set 驱动=") << s.value(v.device) << QStringLiteral(", ")
      << assignments(s, v) << QStringLiteral(" where 打印类型=") << s.value(t) << QStringLiteral(" and ")
      << workstationColumn(dialect) << QStringLiteral("=host_name()");
    return bound(s);
}

BoundStatement PrinterSql::updateSharedRow(const SqlDialect &dialect, int t, const PrinterValues &v)
{
    SqlStatement s(dialect);
    s << QStringLiteral("update ") << kTable << QStringLiteral(" set ") << assignments(s, v)
      << QStringLiteral(" where 打印类型=") << s.value(t) << QStringLiteral(" and ") << workstationColumn(dialect)
      << QStringLiteral("=''");
    return bound(s);
}

BoundStatement PrinterSql::deleteWorkstationRow(const SqlDialect &dialect, int t)
{
    SqlStatement s(dialect);
    s << QStringLiteral("DELETE FROM ") << kTable << QStringLiteral(" WHERE 打印类型=") << s.value(t)
      << QStringLiteral(" and ") << workstationColumn(dialect) << QStringLiteral("=host_name()");
    return bound(s);
}

BoundStatement PrinterSql::selectForWorkstation(const SqlDialect &dialect, int t, const QString &workstation)
{
    SqlStatement s(dialect);
    // Matches a whole name in the list: 工作站 "pc1,PC2" and name "pc2" give ',PC2,' within
    // ',PC1,PC2,', while "PC" finds no ',PC,' there.
    s << QStringLiteral("select * from ") << kTable << QStringLiteral(" ") << dialect.nolock()
      << QStringLiteral(" WHERE 打印类型=") << s.value(t) << QStringLiteral(" and charindex(")
      << dialect.concat({QStringLiteral("','"), s.value(workstation.toUpper()), QStringLiteral("','")})
      << QStringLiteral(",")
      << dialect.concat({QStringLiteral("','"), QStringLiteral("upper(") + workstationColumn(dialect) + u')',
                         QStringLiteral("','")})
      << QStringLiteral(")>0");
    return bound(s);
}

BoundStatement PrinterSql::selectShared(const SqlDialect &dialect, int t)
{
    SqlStatement s(dialect);
    s << QStringLiteral("select * from ") << kTable << QStringLiteral(" ") << dialect.nolock()
      << QStringLiteral(" WHERE 打印类型=") << s.value(t) << QStringLiteral(" and ") << workstationColumn(dialect)
      << QStringLiteral("=''");
    return bound(s);
}

} // namespace korvada
