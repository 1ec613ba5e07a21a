/*
 * Reads the system settings that shape printing into a PzState, and holds the recordset of
 * vouchers that are previewed or printed. The list query comes from setRecordString or
 * setPreparedQuery, each checked to be a single SELECT, or else falls back to a date range over
 * [05凭证相关内容]. open runs that query read-only, records the total and sets DataOpen. position then
 * moves the cursor by direction, by 凭证连续编号 or by ordinal, and writes CurrentRecord and OutOfRange
 * back into the state. Settings reads and the print-right check swallow errors and leave defaults
 * in place.
 */
#include "data/VoucherList.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "common/Prompt.h"
#include "data/PzState.h"
#include "data/VoucherStatements.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"

namespace korvada {

namespace {

bool isYes(const Recordset &row)
{
    // Only the exact text "是" counts as yes.
    return row.Text(QStringLiteral("系统设置内容")) == QStringLiteral("是");
}

// A settings row, or nothing when the row is missing or the read fails: every
// setting has a rule for both, so the failure itself is of no further use.
Recordset readRow(Connection &db, const QString &name)
{
    try {
        Recordset row = VoucherList::readSetting(db, name);
        // A query that opens but returns no row counts as missing; otherwise the cursor is placed
        // on the first row so callers can read Text directly.
        if (row.isOpen() && row.RecordCount() > 0) {
            row.MoveFirst();
            return row;
        }
    } catch (const Error &) {
    }
    return Recordset();
}

bool hasRow(const Recordset &row)
{
    return row.isOpen() && row.RecordCount() > 0;
}

int intOf(const Recordset &row)
{
    bool ok = false;
    // Integer text is tried first; otherwise the text is read as a double and rounded, so "2.6"
    // gives 3 and non-numeric text gives 0.
    const int v = row.Text(QStringLiteral("系统设置内容")).trimmed().toInt(&ok);
    if (ok)
        return v;
    return qRound(row.Text(QStringLiteral("系统设置内容")).trimmed().toDouble());
}

} // namespace

QString VoucherList::columnList()
{
    // setRecordString uses this full list, while the fallback in listQuery leaves out 是否打印.
    return fallbackColumnList() + QStringLiteral(",是否打印");
}

QString VoucherList::fallbackColumnList()
{
    return QStringLiteral("工作年月,凭证连续编号,凭证编号 as Bh,主管,复核,制单,附件,操作员代码,凭证录入日期,"
                          "收付代码,收付科目,收付转记类型,分录条数,修改次数,删除标记,凭证合计数");
}

QString VoucherList::dateRangeQuery(const SqlDialect &dialect, const QString &columns, const QDate &from,
                                    const QDate &to)
{
    // The dates are formatted from QDate here, never taken as text from outside.
    const QString column = QStringLiteral("凭证录入日期");
    // Both bounds are inclusive and are compared through the dialect; rows come ordered by 工作年月
    // and then by 凭证连续编号.
    return QStringLiteral("select ") + columns + QStringLiteral(" FROM [05凭证相关内容] ") + dialect.nolock()
        + QStringLiteral(" WHERE (") + dialect.compareDate(column, QStringLiteral(">="), from) + QStringLiteral(" and ")
        + dialect.compareDate(column, QStringLiteral("<="), to) + QStringLiteral(" ) order by 工作年月,凭证连续编号");
}

Recordset VoucherList::readSetting(Connection &db, const QString &name)
{
    // This throws whatever db.Open throws; readRow is the wrapper that catches.
    return db.Open(settingQuery(dialectOf(db), name));
}

void VoucherList::readSftd(Connection &db, PzState &state)
{
    const Recordset row = readRow(db, QStringLiteral("是否套打"));
    // A missing or unreadable row counts as overlay printing available; only a row whose text is
    // not "是" turns it off.
    state.Sftd = !hasRow(row) || isYes(row);
}

void VoucherList::readPrintSettings(Connection &db, PzState &state)
{
    Recordset row = readRow(db, QStringLiteral("会计主管"));
    if (hasRow(row)) {
        state.Kjzg = row.Text(QStringLiteral("系统设置内容"));
        // 口令代号 is read only when the row has that column; both fields stay unchanged when there is
        // no 会计主管 row.
        state.Kjzgdh = row.FieldIndex(QStringLiteral("口令代号")) >= 0 ? row.Text(QStringLiteral("口令代号")) : QString();
    }

    row = readRow(db, QStringLiteral("折行数"));
    // A missing row, non-numeric text and 0 all become 3; a negative value is kept as read.
    state.Zhs = hasRow(row) ? intOf(row) : 0;
    if (state.Zhs == 0)
        state.Zhs = 3;

    row = readRow(db, QStringLiteral("数量位数"));
    state.Slws = hasRow(row) ? row.Text(QStringLiteral("系统设置内容")) : QString();
    // An absent row and an empty text both give "0" decimals, as they do for 单价位数 below.
    if (state.Slws.isEmpty())
        state.Slws = QStringLiteral("0");

    row = readRow(db, QStringLiteral("单价位数"));
    state.Djws = hasRow(row) ? row.Text(QStringLiteral("系统设置内容")) : QString();
    if (state.Djws.isEmpty())
        state.Djws = QStringLiteral("0");

    row = readRow(db, QStringLiteral("不打印单据编号"));
    // Only a present row changes Sfbddjbh; otherwise the earlier value stays, and the same holds
    // for Bhlx in readBhlx.
    if (hasRow(row))
        state.Sfbddjbh = isYes(row);
}

void VoucherList::readBhlx(Connection &db, PzState &state)
{
    const Recordset row = readRow(db, QStringLiteral("编号类型"));
    if (hasRow(row))
        state.Bhlx = intOf(row);
}

bool VoucherList::isSingleSelect(const QString &sql, const SqlDialect &dialect)
{
    return dialect.isSingleSelect(sql);
}

void VoucherList::setRecordString(const QString &text, const SqlDialect &dialect, const PzState &state)
{
    QString query = text;
    // The text is used unchanged once and the flag is cleared, but the single-SELECT check below
    // still applies.
    if (m_keepAsIs) {
        m_keepAsIs = false;
    } else if (query.isEmpty()) {
        // Empty text becomes the date-range query over DateStart..DateEnd, which fall back to
        // today when unset.
        query = dateRangeQuery(dialect, columnList(), state.DateStart(), state.DateEnd());
    } else if (!query.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive)) {
        // A host may pass only the FROM ... WHERE ... part.
        query = QStringLiteral("select ") + columnList() + QStringLiteral(" ") + query;
    }
    // The host chooses its query, but it only ever selects: anything else (a
    // second statement, an update) would run with the host's rights unseen.
    if (!isSingleSelect(query, dialect))
        throw Error(QStringLiteral("凭证列表查询必须是一条 SELECT 语句"), query);
    m_recordString = query;
    // Parameters belong only to prepared queries, so plain text clears any left over from
    // setPreparedQuery.
    m_params.clear();
}

void VoucherList::setPreparedQuery(const QString &text, const QVariantList &params, const SqlDialect &dialect)
{
    if (!isSingleSelect(text, dialect))
        throw Error(QStringLiteral("凭证列表查询必须是一条 SELECT 语句"), text);
    // Clearing the one-shot flag here keeps it from carrying over to a later setRecordString.
    m_keepAsIs = false;
    m_recordString = text;
    m_params = params;
}

QString VoucherList::listQuery(const SqlDialect &dialect, const PzState &state) const
{
    // The fallback runs only while no query has been set, and it leaves out 是否打印.
    if (!m_recordString.isEmpty())
        return m_recordString;
    return dateRangeQuery(dialect, fallbackColumnList(), state.DateStart(), state.DateEnd());
}

bool VoucherList::open(Connection &db, PzState &state)
{
    // Bhlx is refreshed on every open.
    readBhlx(db, state);
    const QString query = listQuery(dialectOf(db), state);
    // Where the engine can, it holds the query to reading.
    Recordset list = db.openReadOnly(query, m_recordString.isEmpty() ? QVariantList() : m_params);
    m_records = list;
    // An empty result still replaces the previous list and leaves DataOpen false.
    if (m_records.RecordCount() <= 0) {
        state.DataOpen = false;
        return false;
    }
    state.DataOpen = true;
    // The cursor is run to the last row and back before the total is taken, which leaves it on the
    // first row.
    m_records.MoveLast();
    m_records.MoveFirst();
    state.TotalRecord = m_records.RecordCount();
    return true;
}

void VoucherList::showEmptySelection(const PzState &state)
{
    const PzShared &sh = state.shared();
    // Uses the session's prompt and translator.
    sh.prompt().message(Prompt::Icon::Information, sh.tr(QStringLiteral("提示")),
                               sh.tr(QStringLiteral("没有找到匹配的记录,请检查!")));
}

void VoucherList::close()
{
    // Closing a list that is not open does nothing here, whereas closeChecked raises an error.
    if (m_records.isOpen())
        m_records.Close();
}

void VoucherList::closeChecked()
{
    if (!m_records.isOpen())
        throw Error(QStringLiteral("凭证列表没有打开"), QStringLiteral("CloseDataRecord"));
    m_records.Close();
}

bool VoucherList::PzlxbhCheck(const PzState &state) const
{
    if (!m_records.isOpen() || m_records.RecordCount() <= 0)
        return false;
    // The search runs on a clone so the cursor that positioning uses does not move.
    Recordset clone = m_records.Clone();
    clone.MoveFirst();
    return clone.Find(QStringLiteral("凭证连续编号=") + QString::number(state.Pzlxbh));
}

VoucherList::MoveKind VoucherList::position(int code, int recordNumber, PzState &state)
{
    // OutOfRange is cleared on every call, so it reports only this positioning.
    state.OutOfRange = false;
    MoveKind kind = MoveKind::First;
    // With no rows, the kind is First and CurrentRecord is 0, and the cursor is not moved.
    if (!m_records.isOpen() || m_records.RecordCount() <= 0) {
        state.CurrentRecord = 0;
        return kind;
    }
    // A number below 1 means a move by code: 1 is previous, 2 is next, 3 is last, and anything
    // else is first.
    if (recordNumber < 1) {
        // A move past either end fails in the recordset and leaves it at
        // BOF/EOF; the positioning goes on without a current row, as the
        // host's moves did with errors ignored.
        switch (code) {
        case 1:
            if (!m_records.Bof())
                m_records.MovePrevious();
            kind = MoveKind::Previous;
            break;
        case 2:
            if (!m_records.Eof())
                m_records.MoveNext();
            kind = MoveKind::Next;
            break;
        case 3:
            m_records.MoveLast();
            kind = MoveKind::Last;
            break;
        default:
            m_records.MoveFirst();
            kind = MoveKind::First;
            break;
        }
    } else if (state.FindLxbh) {
        // The search flag is used up by one positioning, so the next numbered call counts by
        // ordinal again.
        state.FindLxbh = false;
        // Searching starts at the current row, as the positioning always did;
        // before any row is current that is the first.
        if (m_records.Bof() || m_records.Eof())
            m_records.MoveFirst();
        m_records.Find(QStringLiteral("凭证连续编号=") + QString::number(recordNumber));
        kind = MoveKind::Search;
    } else {
        m_records.MoveFirst();
        // An ordinal past the total is not moved to: with 12 requested of 10 rows, row 1 stays
        // current and OutOfRange is set.
        if (recordNumber > state.TotalRecord) {
            state.OutOfRange = true;
            kind = MoveKind::OutOfRange;
        } else {
            // The move is relative to the first row, so ordinal 5 is four steps past it.
            m_records.Move(recordNumber - 1);
            kind = MoveKind::ByNumber;
        }
    }
    // At BOF or EOF, CurrentRecord is 0.
    state.CurrentRecord = hasCurrent() ? m_records.AbsolutePosition() : 0;
    return kind;
}

bool VoucherList::hasCurrent() const
{
    return m_records.isOpen() && !m_records.Bof() && !m_records.Eof();
}

bool VoucherList::printRight(Connection &db)
{
    try {
        Recordset r = db.Open(printRightQuery(dialectOf(db)));
        if (!r.isOpen() || r.RecordCount() <= 0 || r.FieldCount() < 1)
            return false;
        r.MoveFirst();
        // The right is granted only when the trimmed first column is exactly "-1"; an empty result
        // or no column denies it.
        return r.Text(0).trimmed() == QStringLiteral("-1");
    } catch (const Error &) {
        // A check that cannot run grants nothing.
        return false;
    }
}

} // namespace korvada
