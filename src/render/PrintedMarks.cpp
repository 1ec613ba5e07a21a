#include "render/PrintedMarks.h"

#include "db/Connection.h"
#include "db/SqlDialect.h"

#include <QSet>

namespace korvada {

void PrintedMarks::add(const QDate &day, qint64 serial)
{
    const Voucher v{day, serial};
    if (!m_list.empty() && m_list.back() == v)
        return;
    m_list.push_back(v);
}

QList<PrintedMarks::Voucher> PrintedMarks::pending() const
{
    QList<Voucher> out;
    out.reserve(qsizetype(m_list.size()));
    QSet<std::pair<qint64, qint64>> seen;
    for (const Voucher &v : m_list) {
        if (!seen.contains({v.day.toJulianDay(), v.serial})) {
            seen.insert({v.day.toJulianDay(), v.serial});
            out.append(v);
        }
    }
    return out;
}

void PrintedMarks::commit(Connection &db)
{
    if (m_list.empty())
        return;
    const SqlDialect &dialect = db.dialect();
    // SQL Server receives the bookkeeping application's own statement; SQLite
    // one bound statement, prepared once for the whole document.
    const QString bound = QStringLiteral("Update [05凭证相关内容A] set 是否打印=-1 where ")
        + dialect.dayOf(QStringLiteral("凭证录入日期")) + QStringLiteral("=? and 凭证连续编号=?");
    const QList<Voucher> vouchers = pending();
    db.begin();
    try {
        for (const Voucher &v : vouchers) {
            if (dialect.isTSql())
                db.Execute(dialect.markPrintedStatement(v.day, v.serial));
            else
                db.Execute(bound, {v.day.toString(QStringLiteral("yyyy-MM-dd")), v.serial});
        }
        db.commit();
    } catch (...) {
        try {
            db.rollback();
        } catch (...) {
            // the statement's error is the one to report
        }
        throw;
    }
    discard();
}

void PrintedMarks::discard()
{
    m_list.clear();
    m_list.shrink_to_fit();
}

} // namespace korvada
