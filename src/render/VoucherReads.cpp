/*
 * Holds the rows a voucher draw reads, so that the voucher's other pages need no further exchange.
 * read() keeps the current holdings only while they are fresh and the shown page's statements
 * still match. Otherwise it clears them and reads every page of the subject, and of the plain
 * vouchers drawn next, in one batch. takePage() then hands each page's rows out once. m_current
 * points into m_held, so anything that changes m_held must reset or re-find it.
 */
#include "render/VoucherReads.h"

#include <korvada/Error.h>

#include <algorithm>

namespace korvada {

namespace {

// The first value of the first row; invalid without a row.
QVariant firstValue(Recordset rows)
{
    // A closed, empty or columnless recordset gives an invalid value, which xyzjlxOf reads as 0.
    if (!rows.isOpen() || rows.RecordCount() <= 0 || rows.FieldCount() < 1)
        return {};
    rows.MoveFirst();
    return rows.Value(0);
}

bool sameStatements(const QList<LineStatement> &a, const QList<LineStatement> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LineStatement &x, const LineStatement &y) {
        return x.text == y.text && x.params == y.params;
    });
}

int xyzjlxOf(const Recordset &rows)
{
    const QVariant value = firstValue(rows);
    return value.isValid() ? int(value.toDouble()) : 0;
}

} // namespace

VoucherReads::Subject::Subject(const VoucherKey &v, int k, bool s, LineOptions o)
    : voucher(v), kind(k), split(s), options(std::move(o))
{
    // Zeroed so that subject equality ignores the value read() later writes into the assembly's
    // options.
    options.Xyzjlx = 0;
}

void VoucherReads::clear()
{
    m_held.clear();
    m_current = nullptr;
}

VoucherReads::Held *VoucherReads::find(const Subject &subject)
{
    for (Held &held : m_held) {
        if (held.subject == subject)
            return &held;
    }
    return nullptr;
}

std::optional<QList<Recordset>> VoucherReads::takePage(int page)
{
    if (!m_current)
        return std::nullopt;
    const auto it = m_current->pages.find(page);
    if (it == m_current->pages.end())
        return std::nullopt;
    QList<Recordset> rows = std::move(it->rows);
    m_current->pages.erase(it);
    return rows;
}

std::optional<VoucherReads::Facts> VoucherReads::read(LineAssembly &lines, const Subject &subject,
                                                      const PlanPages &plan, const PageStatements &statements,
                                                      const std::function<QList<Subject>()> &ahead)
{
    // Before any read the timer is invalid; with the default 2 s hold, a draw 2.5 s after the last
    // fresh read reads afresh.
    const bool fresh = m_readAt.isValid() && m_readAt.elapsed() <= m_holdFor.count();
    m_current = fresh ? find(subject) : nullptr;
    bool held = false;
    if (m_current) {
        const int lineCount = m_current->facts.prepared.lineCount;
        const int page = plan(subject, lineCount).current;
        const auto it = m_current->pages.constFind(page);
        // A page already taken was erased from pages, so drawing it again also reads afresh.
        held = it != m_current->pages.cend() && sameStatements(it->statements, statements(subject, page, lineCount));
    }
    if (!held) {
        // Everything held goes, including the vouchers read ahead, and the hold timer restarts.
        clear();
        m_readAt.start();
        try {
            readAfresh(lines, subject, plan, statements, ahead);
        } catch (const Error &) {
            clear();
            return std::nullopt;
        }
        m_current = find(subject);
        // readAfresh holds nothing when a summarised table cannot be built in the same exchange.
        if (!m_current)
            return std::nullopt;
    }
    LineOptions o = lines.options();
    o.Xyzjlx = m_current->facts.xyzjlx;
    lines.setOptions(o);
    return m_current->facts;
}

QList<Recordset> VoucherReads::openTogether(Connection &db, const QList<LineStatement> &statements)
{
    QList<Connection::Query> queries;
    queries.reserve(statements.size());
    for (const LineStatement &s : statements)
        queries.append({s.text, s.params});
    // Counts statements, not exchanges: a batch of five adds 5.
    m_statements += queries.size();
    return db.openTogether(queries);
}

void VoucherReads::readAfresh(LineAssembly &lines, const Subject &subject, const PlanPages &plan,
                              const PageStatements &statements, const std::function<QList<Subject>()> &ahead)
{
    Connection &db = lines.connection();
    const bool numbered = subject.options.Bhlx == 8;
    QList<Subject> subjects{subject};
    QList<int> lineCounts{subject.voucher.entryCount};
    QList<int> xyzjlx{0};
    QList<LineStatement> batch;
    if (subject.options.Hzpz) {
        // The table is built where the server takes it with the rest;
        // elsewhere its missing drop would fail the lot.
        if (!db.takesQueriesTogether())
            return;
        const QList<LineStatement> build =
            lines.lineTableBuild(lines.preparedKind(subject.kind), subject.split, subject.voucher);
        if (build.size() < 3)
            return;
        if (numbered)
            batch.append(lines.xyzjlxStatement(subject.voucher));
        batch += build;
        const QList<Recordset> built = openTogether(db, batch);
        // The line count is the first value of the last build statement; the xyzjlx statement, put
        // first, gives the first rows.
        const QVariant count = firstValue(built.last());
        lineCounts[0] = count.isValid() ? count.toInt() : 0;
        if (numbered)
            xyzjlx[0] = xyzjlxOf(built.first());
        // The build is sent alone, before the page statements that read the table it builds, and
        // batch is emptied so that its indices line up with the page rows.
        batch.clear();
    } else if (ahead) {
        // Plain vouchers come along; a summarised one needs its line table built first.
        for (const Subject &next : ahead()) {
            if (!next.options.Hzpz && !(next == subject)) {
                subjects.append(next);
                lineCounts.append(next.voucher.entryCount);
                xyzjlx.append(0);
            }
        }
    }

    // A summarised subject's value came with the build, so it is not read twice.
    const bool readsXyzjlx = numbered && !subject.options.Hzpz;
    QList<QList<qsizetype>> sizes;
    QList<Pages> pages;
    for (qsizetype i = 0; i < subjects.size(); ++i) {
        if (readsXyzjlx)
            batch.append(lines.xyzjlxStatement(subjects.at(i).voucher));
        pages.append(plan(subjects.at(i), lineCounts.at(i)));
        QList<qsizetype> own;
        for (const int page : pages.last().pages) {
            const QList<LineStatement> pageStatements = statements(subjects.at(i), page, lineCounts.at(i));
            own.append(pageStatements.size());
            batch += pageStatements;
        }
        sizes.append(own);
    }
    const QList<Recordset> rows = openTogether(db, batch);
    qsizetype at = 0;
    for (qsizetype i = 0; i < subjects.size(); ++i) {
        Held held{subjects.at(i), {}, {}};
        if (readsXyzjlx)
            xyzjlx[i] = xyzjlxOf(rows.at(at++));
        for (qsizetype p = 0; p < pages.at(i).pages.size(); ++p) {
            const qsizetype size = sizes.at(i).at(p);
            // Each page keeps the statements that read it, which read() compares before using the
            // held rows.
            held.pages.insert(pages.at(i).pages.at(p), {batch.mid(at, size), rows.mid(at, size)});
            at += size;
        }
        held.facts.xyzjlx = xyzjlx.at(i);
        held.facts.prepared = lines.preparedWith(subjects.at(i).kind, lineCounts.at(i), xyzjlx.at(i));
        m_held.append(std::move(held));
    }
}

} // namespace korvada
