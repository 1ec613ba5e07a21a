#include "render/PrintedMarks.h"

#include "db/Connection.h"
#include "db/SqlDialect.h"

#include <algorithm>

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
    // Which entries repeat an earlier one, found on a sorted copy of their
    // keys: a hash set of a long run's vouchers would take twice the memory
    // of the list itself, at the very end of the run where the peak is.
    using Key = std::pair<qint64, qint64>;
    const auto key = [](const Voucher &v) { return Key{v.day.toJulianDay(), v.serial}; };
    std::vector<std::pair<Key, size_t>> order; // key and position, sorted
    order.reserve(m_list.size());
    for (size_t i = 0; i < m_list.size(); ++i)
        order.emplace_back(key(m_list[i]), i);
    std::sort(order.begin(), order.end());
    std::vector<bool> repeat(m_list.size(), false);
    for (size_t i = 1; i < order.size(); ++i) {
        if (order[i].first == order[i - 1].first)
            repeat[order[i].second] = true;
    }
    order.clear();
    order.shrink_to_fit();
    QList<Voucher> out;
    out.reserve(qsizetype(m_list.size()));
    for (size_t i = 0; i < m_list.size(); ++i) {
        if (!repeat[i])
            out.append(m_list[i]);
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
