/*
 * Renders statements on the host's setting and voucher tables for one dialect. Marking vouchers
 * printed shares one text builder between a literal form and a bound form. markPrintedBatches
 * picks by dialect kind: newline-joined literal batches, one unnest statement, or one bound
 * statement per voucher.
 */
#include "data/VoucherStatements.h"

#include "db/SqlDialect.h"

#include <QStringList>

namespace korvada {

QString settingQuery(const SqlDialect &dialect, const QString &name)
{
    return QStringLiteral("selecT * FROM [10系统设置A] ") + dialect.nolock() + QStringLiteral(" where 系统设置名称=")
        + dialect.literal(name);
}

namespace {

QString markPrintedText(const SqlDialect &dialect, const QString &day, const QString &serial)
{
    // A row matches by the day part of 凭证录入日期 and the serial, and -1 is stored as the printed
    // mark.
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
    // The values are bound before the text is appended, day first and then serial, which is the
    // order markPrintedText places them.
    const QString dayValue = s.value(day);
    const QString serialValue = s.value(serial);
    s << markPrintedText(dialect, dayValue, serialValue);
    return s;
}

std::vector<SqlStatement> markPrintedBatches(const SqlDialect &dialect, const QList<QPair<QDate, qint64>> &vouchers)
{
    std::vector<SqlStatement> out;
    // An empty list yields no statements at all.
    if (vouchers.isEmpty())
        return out;
    switch (dialect.kind()) {
    case SqlDialect::Kind::TSql:
        // For example, 1200 vouchers make three statements of 500, 500 and 200 lines.
        for (qsizetype i = 0; i < vouchers.size(); i += kMarksPerBatch) {
            QStringList batch;
            for (const auto &[day, serial] : vouchers.mid(i, kMarksPerBatch))
                batch.append(markPrintedStatement(dialect, day, serial));
            out.emplace_back(dialect, batch.join(u'\n'));
        }
        break;
    case SqlDialect::Kind::Postgres: {
        // The days and serials as two lists walked side by side (no [] in the
        // text: it reads as a quoted name there).
        QStringList days;
        QStringList serials;
        for (const auto &[day, serial] : vouchers) {
            // Whatever the count, there are two bound texts: ISO days and decimal serials, each
            // joined by commas. The two-argument unnest pairs the i-th day with the i-th serial,
            // and the serial is cast back to bigint.
            days.append(day.toString(Qt::ISODate));
            serials.append(QString::number(serial));
        }
        SqlStatement s(dialect);
        const QString dayList = s.value(days.join(u','));
        const QString serialList = s.value(serials.join(u','));
        s << QStringLiteral("Update [05凭证相关内容A] set 是否打印=-1 from unnest(string_to_array(") + dayList
                + QStringLiteral(",','),string_to_array(") + serialList
                + QStringLiteral(",',')) as marked(day,serial) where ") + dialect.dayOf(QStringLiteral("凭证录入日期"))
                + QStringLiteral("=marked.day and 凭证连续编号=cast(marked.serial as bigint)");
        out.push_back(s);
        break;
    }
    default:
        // One exchange per voucher.
        for (const auto &[day, serial] : vouchers)
            out.push_back(markPrinted(dialect, day, serial));
        break;
    }
    return out;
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
    // Asks for module 凭证 and function 打印设置 and reads 结果.
    return dialect.procedureResult(QStringLiteral("Lz_fQxjc"), {QStringLiteral("凭证"), QStringLiteral("打印设置")},
                                   QStringLiteral("结果"), {QStringLiteral("模块"), QStringLiteral("功能")});
}

} // namespace korvada
