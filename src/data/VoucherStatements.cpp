#include "data/VoucherStatements.h"

#include "db/SqlDialect.h"

namespace korvada {

QString settingQuery(const SqlDialect &dialect, const QString &name)
{
    return QStringLiteral("selecT * FROM [10系统设置A] ") + dialect.nolock() + QStringLiteral(" where 系统设置名称=")
        + dialect.literal(name);
}

QString markPrintedStatement(const SqlDialect &dialect, const QDate &day, qint64 serial)
{
    return QStringLiteral("Update [05凭证相关内容A] set 是否打印=-1 where ") + dialect.dayOf(QStringLiteral("凭证录入日期"))
        + u'=' + dialect.dayLiteral(day) + QStringLiteral(" and 凭证连续编号=") + QString::number(serial);
}

QString xyzjlxQuery(const SqlDialect &dialect, const QDate &day, qint64 serial)
{
    return dialect.selectTop1(QStringLiteral("现银转记类型"),
                              QStringLiteral("FROM [04会计凭证A] where ") + dialect.dayOf(QStringLiteral("凭证录入日期"))
                                  + u'=' + dialect.dayLiteral(day) + QStringLiteral(" and 凭证连续编号=")
                                  + QString::number(serial));
}

QString printRightQuery(const SqlDialect &dialect)
{
    if (dialect.isTSql())
        return QStringLiteral("Lz_fQxjc '凭证','打印设置'");
    return QStringLiteral("select 结果 from Lz_fQxjc where 模块='凭证' and 功能='打印设置'");
}

} // namespace korvada
