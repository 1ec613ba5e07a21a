#include "printer/PrinterSql.h"

#include "db/SqlDialect.h"

namespace korvada {

namespace {

const QString kTable = QStringLiteral("[100打印机设置]");
const QString kAllColumns = QStringLiteral("(打印类型,打印纸类型,高度,宽度,方向,精度,驱动,工作站)");
const QString kSharedColumns = QStringLiteral("(打印类型,打印纸类型,高度,宽度,方向,精度)");

// The server's scripts name the table schema-qualified right after creating
// it; SQLite has no schema of that name.
QString table(const SqlDialect &dialect, bool qualified)
{
    return qualified && dialect.isTSql() ? QStringLiteral("dbo.") + kTable : kTable;
}

QString number(int v)
{
    return QString::number(v);
}

QString valueList(int t, const PrinterValues &v)
{
    return number(t) + u',' + number(v.paper) + u',' + number(v.height) + u',' + number(v.width) + u','
        + number(v.orientation) + u',' + number(v.quality);
}

QVariantList valueParams(int t, const PrinterValues &v)
{
    return {t, v.paper, v.height, v.width, v.orientation, v.quality};
}

QString assignments(const PrinterValues &v)
{
    return QStringLiteral("打印纸类型=") + number(v.paper) + QStringLiteral(",高度=") + number(v.height)
        + QStringLiteral(",宽度=") + number(v.width) + QStringLiteral(",方向=") + number(v.orientation)
        + QStringLiteral(",精度=") + number(v.quality);
}

const QString kBoundAssignments = QStringLiteral("打印纸类型=?,高度=?,宽度=?,方向=?,精度=?");

QVariantList assignmentParams(const PrinterValues &v)
{
    return {v.paper, v.height, v.width, v.orientation, v.quality};
}

// "isnull(工作站,'')" on the server, its SQLite spelling otherwise.
QString workstationColumn(const SqlDialect &dialect)
{
    return dialect.isTSql() ? QStringLiteral("isnull(工作站,'')") : dialect.isNull(QStringLiteral("工作站"), QStringLiteral("''"));
}

} // namespace

QString PrinterSql::createTable(const SqlDialect &dialect)
{
    return QStringLiteral("CREATE TABLE ") + (dialect.isTSql() ? QStringLiteral("DBO.") : QString()) + kTable
        + QStringLiteral(" (打印类型 SMALLINT,打印纸类型 SMALLINT,高度 INT,宽度 INT,方向 SMALLINT,精度 SMALLINT)");
}

QString PrinterSql::addDriverColumn()
{
    return QStringLiteral("alter table ") + kTable + QStringLiteral(" ADD 驱动 NVARCHAR(500)");
}

QString PrinterSql::addWorkstationColumn(const SqlDialect &dialect)
{
    return QStringLiteral("ALTER TABLE ") + dialect.quoteIdentifier(tableName())
        + QStringLiteral(" ADD 工作站 NVARCHAR(255) default  ''");
}

BoundStatement PrinterSql::selectScopeRow(const SqlDialect &dialect, int t, bool workstation)
{
    const QString scope = workstation ? QStringLiteral("=host_name()") : QStringLiteral("=''");
    if (dialect.isTSql())
        return {QStringLiteral("select top 1 * from ") + kTable + QStringLiteral(" ") + dialect.nolock()
                    + QStringLiteral(" where 打印类型=") + number(t) + QStringLiteral(" and ")
                    + workstationColumn(dialect) + scope,
                {}};
    return {dialect.selectTop1(QStringLiteral("*"), QStringLiteral("from ") + kTable + QStringLiteral(" where 打印类型=? and ")
                                                         + workstationColumn(dialect) + scope),
            {t}};
}

BoundStatement PrinterSql::insertWorkstationRow(const SqlDialect &dialect, int t, const PrinterValues &v, bool qualified)
{
    const QString head = QStringLiteral("insert into ") + table(dialect, qualified) + u' ' + kAllColumns
        + QStringLiteral(" VALUES (");
    if (dialect.isTSql())
        return {head + valueList(t, v) + u',' + dialect.literal(v.device) + QStringLiteral(",host_name())"), {}};
    return {head + QStringLiteral("?,?,?,?,?,?,?,host_name())"), valueParams(t, v) << v.device};
}

BoundStatement PrinterSql::insertSharedRow(const SqlDialect &dialect, int t, const PrinterValues &v, bool qualified)
{
    const QString head = QStringLiteral("insert into ") + table(dialect, qualified) + u' ' + kSharedColumns
        + QStringLiteral(" VALUES (");
    if (dialect.isTSql())
        return {head + valueList(t, v) + u')', {}};
    return {head + QStringLiteral("?,?,?,?,?,?)"), valueParams(t, v)};
}

BoundStatement PrinterSql::updateWorkstationRow(const SqlDialect &dialect, int t, const PrinterValues &v)
{
    const QString where = QStringLiteral(" and ") + workstationColumn(dialect) + QStringLiteral("=host_name()");
    if (dialect.isTSql())
        return {QStringLiteral("update ") + kTable + QStringLiteral(" set 驱动=") + dialect.literal(v.device)
                    + QStringLiteral(", ") + assignments(v) + QStringLiteral(" where 打印类型=") + number(t) + where,
                {}};
    return {QStringLiteral("update ") + kTable + QStringLiteral(" set 驱动=?, ") + kBoundAssignments
                + QStringLiteral(" where 打印类型=?") + where,
            QVariantList{v.device} + assignmentParams(v) + QVariantList{t}};
}

BoundStatement PrinterSql::updateSharedRow(const SqlDialect &dialect, int t, const PrinterValues &v)
{
    const QString where = QStringLiteral(" and ") + workstationColumn(dialect) + QStringLiteral("=''");
    if (dialect.isTSql())
        return {QStringLiteral("update ") + kTable + QStringLiteral(" set ") + assignments(v)
                    + QStringLiteral(" where 打印类型=") + number(t) + where,
                {}};
    return {QStringLiteral("update ") + kTable + QStringLiteral(" set ") + kBoundAssignments
                + QStringLiteral(" where 打印类型=?") + where,
            assignmentParams(v) << t};
}

BoundStatement PrinterSql::deleteWorkstationRow(const SqlDialect &dialect, int t)
{
    const QString where = QStringLiteral(" and ") + workstationColumn(dialect) + QStringLiteral("=host_name()");
    if (dialect.isTSql())
        return {QStringLiteral("DELETE FROM ") + kTable + QStringLiteral(" WHERE 打印类型=") + number(t) + where, {}};
    return {QStringLiteral("DELETE FROM ") + kTable + QStringLiteral(" WHERE 打印类型=?") + where, {t}};
}

BoundStatement PrinterSql::selectForWorkstation(const SqlDialect &dialect, int t, const QString &workstation)
{
    const QString name = workstation.toUpper();
    if (dialect.isTSql())
        return {QStringLiteral("select * from ") + kTable + QStringLiteral(" ") + dialect.nolock()
                    + QStringLiteral(" WHERE 打印类型=") + number(t) + QStringLiteral(" and charindex(','+")
                    + dialect.literal(name) + QStringLiteral("+',',','+upper(isnull(工作站,''))+',')>0"),
                {}};
    return {QStringLiteral("select * from ") + kTable + QStringLiteral(" WHERE 打印类型=? and charindex(") + dialect.concat({QStringLiteral("','"), QStringLiteral("?"), QStringLiteral("','")})
                + u',' + dialect.concat({QStringLiteral("','"), QStringLiteral("upper(") + workstationColumn(dialect) + u')', QStringLiteral("','")})
                + QStringLiteral(")>0"),
            {t, name}};
}

BoundStatement PrinterSql::selectShared(const SqlDialect &dialect, int t)
{
    const QString where = QStringLiteral(" and ") + workstationColumn(dialect) + QStringLiteral("=''");
    if (dialect.isTSql())
        return {QStringLiteral("select * from ") + kTable + QStringLiteral(" ") + dialect.nolock()
                    + QStringLiteral(" WHERE 打印类型=") + number(t) + where,
                {}};
    return {QStringLiteral("select * from ") + kTable + QStringLiteral(" WHERE 打印类型=?") + where, {t}};
}

} // namespace korvada
