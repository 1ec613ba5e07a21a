#include "render/VoucherReads.h"

#include <korvada/Error.h>

namespace korvada {

namespace {

// The first value of the first row; invalid without a row.
QVariant firstValue(Recordset &rows)
{
    if (!rows.isOpen() || rows.RecordCount() <= 0 || rows.FieldCount() < 1)
        return {};
    rows.MoveFirst();
    return rows.Value(0);
}

} // namespace

VoucherReads::Subject::Subject(const VoucherKey &v, int k, bool s, LineOptions o)
    : voucher(v), kind(k), split(s), options(std::move(o))
{
    options.Xyzjlx = 0;
}

void VoucherReads::clear()
{
    m_subject.reset();
    m_facts = {};
    m_pages.clear();
}

std::optional<QList<Recordset>> VoucherReads::takePage(int page)
{
    const auto it = m_pages.find(page);
    if (it == m_pages.end())
        return std::nullopt;
    QList<Recordset> rows = std::move(*it);
    m_pages.erase(it);
    return rows;
}

std::optional<VoucherReads::Facts> VoucherReads::read(LineAssembly &lines, const Subject &subject,
                                                      const PlanPages &plan, const PageStatements &statements)
{
    if (m_subject && *m_subject == subject && m_pages.contains(plan(m_facts.prepared.lineCount).current)) {
        LineOptions o = lines.options();
        o.Xyzjlx = m_facts.xyzjlx;
        lines.setOptions(o);
        return m_facts;
    }
    clear();
    try {
        return readAfresh(lines, subject, plan, statements);
    } catch (const Error &) {
        clear();
        return std::nullopt;
    }
}

QList<Recordset> VoucherReads::openTogether(Connection &db, const QList<LineStatement> &statements)
{
    QList<Connection::Query> queries;
    queries.reserve(statements.size());
    for (const LineStatement &s : statements)
        queries.append({s.text, s.params});
    m_statements += queries.size();
    return db.openTogether(queries);
}

std::optional<VoucherReads::Facts> VoucherReads::readAfresh(LineAssembly &lines, const Subject &subject,
                                                            const PlanPages &plan, const PageStatements &statements)
{
    Connection &db = lines.connection();
    const bool numbered = subject.options.Bhlx == 8;
    QList<LineStatement> batch;
    if (numbered)
        batch.append(lines.xyzjlxStatement(subject.voucher));
    int xyzjlx = 0;
    int lineCount = subject.voucher.entryCount;
    if (subject.options.Hzpz) {
        // The table is built where the server takes it with the rest;
        // elsewhere its missing drop would fail the lot.
        if (!db.takesQueriesTogether())
            return std::nullopt;
        const QList<LineStatement> build = lines.lineTableBuild(lines.preparedKind(subject.kind), subject.split,
                                                                subject.voucher);
        if (build.size() < 3)
            return std::nullopt;
        batch += build;
        QList<Recordset> built = openTogether(db, batch);
        const QVariant count = firstValue(built.last());
        lineCount = count.isValid() ? count.toInt() : 0;
        if (numbered) {
            const QVariant value = firstValue(built.first());
            xyzjlx = value.isValid() ? int(value.toDouble()) : 0;
        }
        batch.clear();
    }

    const Pages pages = plan(lineCount);
    const qsizetype first = batch.size();
    QList<qsizetype> sizes;
    for (const int page : pages.pages) {
        const QList<LineStatement> own = statements(page, lineCount);
        sizes.append(own.size());
        batch += own;
    }
    QList<Recordset> rows = openTogether(db, batch);
    if (first > 0) {
        const QVariant value = firstValue(rows.first());
        xyzjlx = value.isValid() ? int(value.toDouble()) : 0;
    }
    qsizetype at = first;
    for (qsizetype i = 0; i < pages.pages.size(); ++i) {
        m_pages.insert(pages.pages.at(i), rows.mid(at, sizes.at(i)));
        at += sizes.at(i);
    }

    LineOptions o = lines.options();
    o.Xyzjlx = xyzjlx;
    lines.setOptions(o);
    m_facts.xyzjlx = xyzjlx;
    m_facts.prepared = lines.preparedWith(subject.kind, lineCount);
    m_subject = subject;
    return m_facts;
}

} // namespace korvada
