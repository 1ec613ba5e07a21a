#pragma once

#include <korvada/Recordset.h>
#include "db/SqlDialect.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace korvada {

class Connection;
class PzState;

// The selected vouchers of one controller: a detached recordset over
// [05凭证相关内容] in a fixed order, the list query that selects them, the
// system settings that shape the printout, and the positioning every draw
// starts with.
class VoucherList
{
public:
    // How the last positioning moved; it decides which page of the voucher is shown.
    enum class MoveKind {
        First,      // code 0 with no number: page 1
        Previous,   // code 1: the last page of that voucher
        Next,       // code 2: page PageNo (1 when 0)
        Last,       // code 3: the last page
        Search,     // by 凭证连续编号 (FindLxbh): page 1
        OutOfRange, // number beyond TotalRecord, first voucher shown: page 1
        ByNumber,   // by position: page PageNo (1 when 0)
    };

    // The column lists of the list queries (the fallback has no 是否打印).
    static QString columnList();
    static QString fallbackColumnList();
    // "select <columns> FROM [05凭证相关内容] ... order by 工作年月,凭证连续编号" for a date range.
    static QString dateRangeQuery(const SqlDialect &dialect, const QString &columns, const QDate &from,
                                  const QDate &to);

    // ---- system settings from [10系统设置A]; a missing row or a failed read keeps the rule's default
    static void readSftd(Connection &db, PzState &state); // 是否套打
    // 会计主管, 折行数, 数量位数, 单价位数, 不打印单据编号
    static void readPrintSettings(Connection &db, PzState &state);
    static void readBhlx(Connection &db, PzState &state); // 编号类型
    // The row of one setting (系统设置内容, 口令代号), or an empty recordset.
    static Recordset readSetting(Connection &db, const QString &name);

    // ---- the list query
    // Stores the list query: empty = the default query over the state's date
    // range; a text not beginning with SELECT gets "select <columns> " in front
    // (a host may pass only FROM ... WHERE ...); kept unchanged after
    // keepNextQueryAsIs(). Throws korvada::Error, keeping the previous query,
    // when the result is not one SELECT statement.
    void setRecordString(const QString &text, const SqlDialect &dialect, const PzState &state);
    // The stored query text (empty before the first set).
    QString RecordString() const { return m_recordString; }
    // The effective list query: the stored one, else the fallback over the current dates.
    QString listQuery(const SqlDialect &dialect, const PzState &state) const;
    // The query dialog hands over a complete query: the next set keeps it as it is.
    void keepNextQueryAsIs() { m_keepAsIs = true; }
    // A complete list query with the values bound to its placeholders (the
    // query panel's on engines other than the server), kept as it is; throws
    // like setRecordString. A later setRecordString drops the values.
    void setPreparedQuery(const QString &text, const QVariantList &params, const SqlDialect &dialect);
    // The values bound to the stored query (empty for a plain text).
    QVariantList listParams() const { return m_params; }
    // Whether `sql` is one SELECT statement, read token by token as the
    // dialect's engine reads it (SqlLexer: every quote and comment form; a
    // text it cannot read for certain is refused): balanced parentheses, a
    // ';' only at the end, another SELECT only after UNION, EXCEPT or
    // INTERSECT, and no word of a changing statement (INSERT, UPDATE, DELETE,
    // MERGE, EXEC, INTO, DROP, CREATE, ALTER, TRUNCATE, GRANT, DENY, REVOKE).
    // On SQL Server, which runs a statement that follows without a ';', no
    // word that begins a statement (SHUTDOWN, WAITFOR, DECLARE, SET, …), no
    // label, no common table expression after the select and no ODBC escape
    // ({…}) either. The first line of defence only: the engines that can
    // enforce reading do so when the query runs (Connection::openReadOnly).
    static bool isSingleSelect(const QString &sql, const SqlDialect &dialect = SqlDialect::server());

    // ---- opening
    // Reads 编号类型 and opens the list query. Returns false when it selects
    // nothing (DataOpen false, TotalRecord unchanged); else DataOpen true,
    // TotalRecord the count, on the first row. Database errors propagate, and
    // the engine refuses a query that would write (Connection::openReadOnly).
    bool open(Connection &db, PzState &state);
    // "没有找到匹配的记录,请检查!" / "提示", translated, through the prompt.
    static void showEmptySelection(const PzState &state);
    void close();        // tolerates a list that is not open
    void closeChecked(); // throws korvada::Error when the list is not open

    Recordset &records() { return m_records; }
    const Recordset &records() const { return m_records; }
    bool isOpen() const { return m_records.isOpen(); }
    int count() const { return m_records.isOpen() ? m_records.RecordCount() : 0; }

    // Whether the list holds the voucher whose 凭证连续编号 is state.Pzlxbh.
    bool PzlxbhCheck(const PzState &state) const;

    // Moves to the voucher a draw request asks for and sets CurrentRecord
    // (0 when a search missed and no row is current), OutOfRange and FindLxbh.
    MoveKind position(int code, int recordNumber, PzState &state);
    // Whether a voucher row is current (a missed search leaves none).
    bool hasCurrent() const;
    // Fields of the current row (throw korvada::Error without a current row).
    QVariant value(const QString &field) const { return m_records.Value(field); }
    QString text(const QString &field) const { return m_records.Text(field); }

    // Whether the user may change print settings: the host's rights check,
    // denied when the check itself fails.
    static bool printRight(Connection &db);

private:
    Recordset m_records;
    QString m_recordString;
    QVariantList m_params;
    bool m_keepAsIs = false;
};

} // namespace korvada
