#include "data/VoucherStatements.h"

#include "db/SqlDialect.h"

namespace korvada {

QString settingQuery(const SqlDialect &dialect, const QString &name)
{
    return QStringLiteral("selecT * FROM [10系统设置A] ") + dialect.nolock() + QStringLiteral(" where 系统设置名称=")
        + dialect.literal(name);
}

namespace {

QString markPrintedText(const SqlDialect &dialect, const QString &day, const QString &serial)
{
    return QStringLiteral("Update [05凭证相关内容A] set 是否打印=-1 where ") + dialect.dayOf(QStringLiteral("凭证录入日期"))
        + u'=' + day + QStringLiteral(" and 凭证连续编号=") + serial;
}

} // namespace

QString markPrintedStatement(const SqlDialect &dialect, const QDate &day, qint64 serial)
{
    return markPrintedText(dialect, dialect.dayLiteral(day), QString::number(serial));
}

SqlStatement markPrinted(const SqlDialect &dialect, const QDate &day, qint64 serial)
{
    SqlStatement s(dialect);
    const QString dayValue = s.value(day);
    const QString serialValue = s.value(serial);
    s << markPrintedText(dialect, dayValue, serialValue);
    return s;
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
    return dialect.procedureResult(QStringLiteral("Lz_fQxjc"), {QStringLiteral("凭证"), QStringLiteral("打印设置")},
                                   QStringLiteral("结果"), {QStringLiteral("模块"), QStringLiteral("功能")});
}

} // namespace korvada
