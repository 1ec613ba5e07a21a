#include "render/PrintedMarks.h"

#include "db/Connection.h"
#include "db/SqlDialect.h"

namespace korvada {

void PrintedMarks::add(const QDate &day, qint64 serial)
{
    const quint64 key = (quint64(day.toJulianDay()) << 40) ^ quint64(serial);
    if (m_seen.contains(key))
        return;
    m_seen.insert(key);
    m_list.append({day, serial});
}

void PrintedMarks::commit(Connection &db)
{
    if (m_list.isEmpty())
        return;
    const SqlDialect &dialect = db.dialect();
    // SQL Server receives the bookkeeping application's own statement; SQLite
    // one bound statement, prepared once for the whole document.
    const QString bound = QStringLiteral("Update [05凭证相关内容A] set 是否打印=-1 where ")
        + dialect.dayOf(QStringLiteral("凭证录入日期")) + QStringLiteral("=? and 凭证连续编号=?");
    db.begin();
    try {
        for (const Voucher &v : std::as_const(m_list)) {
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
    m_seen.clear();
}

} // namespace korvada
