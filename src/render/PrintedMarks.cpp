#include "render/PrintedMarks.h"

#include <korvada/Connection.h>
#include "data/VoucherStatements.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"

#include <algorithm>
#include <numeric>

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
    // Repeats found by sorting positions (4 bytes a voucher) by day and
    // serial rather than with a hash set of every voucher, at the end of the
    // run where the memory peak is. A stable sort keeps the first drawn first.
    std::vector<quint32> order(m_list.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto before = [this](quint32 a, quint32 b) {
        const Voucher &x = m_list[a];
        const Voucher &y = m_list[b];
        return x.day != y.day ? x.day < y.day : x.serial < y.serial;
    };
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<bool> repeat(m_list.size(), false);
    for (size_t i = 1; i < order.size(); ++i) {
        if (m_list[order[i]] == m_list[order[i - 1]])
            repeat[order[i]] = true;
    }
    QList<Voucher> out;
    out.reserve(qsizetype(m_list.size()));
    for (size_t i = 0; i < m_list.size(); ++i) {
        if (!repeat[i])
            out.append(m_list[i]);
    }
    return out;
}

void PrintedMarks::commit(Connection &db, const std::function<void()> &alongside)
{
    if (m_list.empty() && !alongside)
        return;
    const QList<Voucher> vouchers = pending();
    QList<QPair<QDate, qint64>> keys;
    keys.reserve(vouchers.size());
    for (const Voucher &v : vouchers)
        keys.append({v.day, v.serial});
    db.begin();
    try {
        for (const SqlStatement &s : markPrintedBatches(dialectOf(db), keys))
            db.Execute(s.text(), s.params());
        if (alongside)
            alongside();
        db.commit();
    } catch (...) {
        try {
            db.rollback();
        } catch (...) {
            // the statement's error is the one to report
        }
        throw;
    }
    for (const Voucher &v : vouchers)
        m_marked.insert({v.day.toJulianDay(), v.serial});
    discard();
}

bool PrintedMarks::wasMarked(const QDate &day, qint64 serial) const
{
    return m_marked.contains({day.toJulianDay(), serial});
}

void PrintedMarks::discard()
{
    m_list.clear();
    m_list.shrink_to_fit();
}

} // namespace korvada
