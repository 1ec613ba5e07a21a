#include "data/VoucherList.h"

#include "common/Error.h"
#include "common/Prompt.h"
#include "db/Connection.h"
#include "data/PzState.h"
#include "data/VoucherStatements.h"
#include "db/SqlDialect.h"
#include "db/SqlLexer.h"

namespace korvada {

namespace {

bool isYes(const Recordset &row)
{
    return row.Text(QStringLiteral("系统设置内容")) == QStringLiteral("是");
}

// A settings row, or nothing when the row is missing or the read fails: every
// setting has a rule for both, so the failure itself is of no further use.
Recordset readRow(Connection &db, const QString &name)
{
    try {
        Recordset row = VoucherList::readSetting(db, name);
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
    const int v = row.Text(QStringLiteral("系统设置内容")).trimmed().toInt(&ok);
    if (ok)
        return v;
    return qRound(row.Text(QStringLiteral("系统设置内容")).trimmed().toDouble());
}

bool is(QStringView word, QLatin1StringView keyword)
{
    return word.compare(keyword, Qt::CaseInsensitive) == 0;
}

template<std::size_t N>
bool isOneOf(QStringView word, const QLatin1StringView (&keywords)[N])
{
    for (const QLatin1StringView k : keywords) {
        if (is(word, k))
            return true;
    }
    return false;
}

// Words of statements that change something, on every engine; INTO turns a
// SELECT into one that creates a table.
constexpr QLatin1StringView kChanging[] = {
    QLatin1StringView("insert"), QLatin1StringView("update"), QLatin1StringView("delete"),
    QLatin1StringView("merge"),  QLatin1StringView("into"),   QLatin1StringView("exec"),
    QLatin1StringView("execute"), QLatin1StringView("drop"),  QLatin1StringView("create"),
    QLatin1StringView("alter"),  QLatin1StringView("truncate"), QLatin1StringView("grant"),
    QLatin1StringView("deny"),   QLatin1StringView("revoke")};

// SQL Server runs a statement that follows a SELECT without a ';': the words
// that begin one, and the functions that run a text on another server.
constexpr QLatin1StringView kTSqlStatements[] = {
    QLatin1StringView("add"),         QLatin1StringView("backup"),       QLatin1StringView("begin"),
    QLatin1StringView("break"),       QLatin1StringView("bulk"),         QLatin1StringView("checkpoint"),
    QLatin1StringView("close"),       QLatin1StringView("commit"),       QLatin1StringView("continue"),
    QLatin1StringView("conversation"), QLatin1StringView("dbcc"),        QLatin1StringView("deallocate"),
    QLatin1StringView("declare"),     QLatin1StringView("dialog"),       QLatin1StringView("disable"),
    QLatin1StringView("dump"),        QLatin1StringView("enable"),       QLatin1StringView("fetch"),
    QLatin1StringView("get"),         QLatin1StringView("goto"),         QLatin1StringView("if"),
    QLatin1StringView("kill"),        QLatin1StringView("lineno"),       QLatin1StringView("load"),
    QLatin1StringView("move"),        QLatin1StringView("open"),         QLatin1StringView("opendatasource"),
    QLatin1StringView("openquery"),   QLatin1StringView("openrowset"),   QLatin1StringView("print"),
    QLatin1StringView("raiserror"),   QLatin1StringView("readtext"),     QLatin1StringView("receive"),
    QLatin1StringView("reconfigure"), QLatin1StringView("restore"),      QLatin1StringView("return"),
    QLatin1StringView("revert"),      QLatin1StringView("rollback"),     QLatin1StringView("save"),
    QLatin1StringView("send"),        QLatin1StringView("set"),          QLatin1StringView("setuser"),
    QLatin1StringView("shutdown"),    QLatin1StringView("throw"),        QLatin1StringView("tran"),
    QLatin1StringView("transaction"), QLatin1StringView("trigger"),      QLatin1StringView("updatetext"),
    QLatin1StringView("use"),         QLatin1StringView("waitfor"),      QLatin1StringView("while"),
    QLatin1StringView("writetext")};

// Where a word may stand in one query expression, given the token before it.
bool mayContinueSelect(QStringView word, QStringView previous, int depth, bool tsql)
{
    static const QLatin1StringView setOperators[] = {QLatin1StringView("union"), QLatin1StringView("all"),
                                                     QLatin1StringView("except"), QLatin1StringView("intersect"),
                                                     QLatin1StringView("distinct")};
    static const QLatin1StringView rows[] = {QLatin1StringView("row"), QLatin1StringView("rows")};
    if (isOneOf(word, kChanging))
        return false;
    if (is(word, QLatin1StringView("select")))
        return depth > 0 || isOneOf(previous, setOperators);
    if (tsql && isOneOf(word, kTSqlStatements)) {
        if (is(word, QLatin1StringView("use")))
            return depth > 0; // OPTION (USE HINT (…)), OPTION (USE PLAN …)
        if (is(word, QLatin1StringView("fetch")))
            return isOneOf(previous, rows); // OFFSET n ROWS FETCH NEXT m ROWS ONLY
        return false;
    }
    return true;
}

} // namespace

QString VoucherList::columnList()
{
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
    return QStringLiteral("select ") + columns + QStringLiteral(" FROM [05凭证相关内容] ") + dialect.nolock()
        + QStringLiteral(" WHERE (") + dialect.compareDate(column, QStringLiteral(">="), from) + QStringLiteral(" and ")
        + dialect.compareDate(column, QStringLiteral("<="), to) + QStringLiteral(" ) order by 工作年月,凭证连续编号");
}

Recordset VoucherList::readSetting(Connection &db, const QString &name)
{
    return db.Open(settingQuery(db.dialect(), name));
}

void VoucherList::readSftd(Connection &db, PzState &state)
{
    const Recordset row = readRow(db, QStringLiteral("是否套打"));
    state.Sftd = !hasRow(row) || isYes(row);
}

void VoucherList::readPrintSettings(Connection &db, PzState &state)
{
    Recordset row = readRow(db, QStringLiteral("会计主管"));
    if (hasRow(row)) {
        state.Kjzg = row.Text(QStringLiteral("系统设置内容"));
        state.Kjzgdh = row.FieldIndex(QStringLiteral("口令代号")) >= 0 ? row.Text(QStringLiteral("口令代号")) : QString();
    }

    row = readRow(db, QStringLiteral("折行数"));
    state.Zhs = hasRow(row) ? intOf(row) : 0;
    if (state.Zhs == 0)
        state.Zhs = 3;

    row = readRow(db, QStringLiteral("数量位数"));
    state.Slws = hasRow(row) ? row.Text(QStringLiteral("系统设置内容")) : QString();
    if (state.Slws.isEmpty())
        state.Slws = QStringLiteral("0");

    row = readRow(db, QStringLiteral("单价位数"));
    state.Djws = hasRow(row) ? row.Text(QStringLiteral("系统设置内容")) : QString();
    if (state.Djws.isEmpty())
        state.Djws = QStringLiteral("0");

    row = readRow(db, QStringLiteral("不打印单据编号"));
    if (hasRow(row))
        state.Sfbddjbh = isYes(row);
}

void VoucherList::readBhlx(Connection &db, PzState &state)
{
    const Recordset row = readRow(db, QStringLiteral("编号类型"));
    if (hasRow(row))
        state.Bhlx = intOf(row);
}

bool VoucherList::isSingleSelect(const QString &sql, SqlDialect::Kind dialect)
{
    // Read as the engine reads it: a quote read otherwise would hide a
    // statement inside a "text", or show a text as statements. Where the
    // reading is uncertain the text is refused; a list query is a plain select.
    const bool tsql = dialect == SqlDialect::Kind::TSql;
    const QString text = SqlDialect::create(dialect)->serverText(sql);
    // The ODBC driver turns {call …} and its other escapes into statement
    // text, inside comments too.
    if (tsql && (text.contains(u'{') || text.contains(u'}')))
        return false;
    SqlLexer lexer(text, dialect);
    if (lexer.next() != SqlLexer::Token::Word || !is(lexer.token(), QLatin1StringView("select")))
        return false;
    int depth = 0;
    bool ended = false;      // a ';' was read: only blanks and comments may follow
    bool withClause = false; // WITH at the top level: a table hint, TIES, ROLLUP, CUBE or a type's WITH TIME ZONE
    QStringView previous = lexer.token();
    for (;;) {
        const SqlLexer::Token t = lexer.next();
        if (t == SqlLexer::Token::End)
            return depth == 0;
        if (t == SqlLexer::Token::Unreadable || ended)
            return false;
        const QStringView token = lexer.token();
        if (withClause) {
            static const QLatin1StringView after[] = {QLatin1StringView("ties"), QLatin1StringView("rollup"),
                                                      QLatin1StringView("cube"), QLatin1StringView("ordinality"),
                                                      QLatin1StringView("time")};
            if (token != u"(" && !(t == SqlLexer::Token::Word && isOneOf(token, after)))
                return false; // a common table expression: the start of another statement
            withClause = false;
        }
        switch (t) {
        case SqlLexer::Token::Symbol:
            if (token == u"(") {
                ++depth;
            } else if (token == u")") {
                if (--depth < 0)
                    return false;
            } else if (token == u";") {
                if (depth > 0)
                    return false;
                ended = true;
            } else if (tsql && token == u":") {
                // "name:" is a label, and a statement follows it; "::" is a scope.
                const qsizetype at = lexer.begin();
                if (!((at > 0 && text.at(at - 1) == u':') || (at + 1 < text.size() && text.at(at + 1) == u':')))
                    return false;
            }
            break;
        case SqlLexer::Token::Text:
            // The driver numbers '?' placeholders as "$1" even inside a
            // dollar-quoted text, where that "$" could end the quote.
            if (dialect == SqlDialect::Kind::Postgres && token.startsWith(u'$') && token.contains(u'?'))
                return false;
            break;
        case SqlLexer::Token::Word:
            if (!mayContinueSelect(token, previous, depth, tsql))
                return false;
            withClause = depth == 0 && is(token, QLatin1StringView("with"));
            break;
        default:
            break;
        }
        previous = token;
    }
}

void VoucherList::setRecordString(const QString &text, const SqlDialect &dialect, const PzState &state)
{
    QString query = text;
    if (m_keepAsIs) {
        m_keepAsIs = false;
    } else if (query.isEmpty()) {
        query = dateRangeQuery(dialect, columnList(), state.DateStart(), state.DateEnd());
    } else if (!query.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive)) {
        // A host may pass only the FROM ... WHERE ... part.
        query = QStringLiteral("select ") + columnList() + QStringLiteral(" ") + query;
    }
    // The host chooses its query, but it only ever selects: anything else (a
    // second statement, an update) would run with the host's rights unseen.
    if (!isSingleSelect(query, dialect.kind()))
        throw Error(QStringLiteral("凭证列表查询必须是一条 SELECT 语句"), query);
    m_recordString = query;
    m_params.clear();
}

void VoucherList::setPreparedQuery(const QString &text, const QVariantList &params, const SqlDialect &dialect)
{
    if (!isSingleSelect(text, dialect.kind()))
        throw Error(QStringLiteral("凭证列表查询必须是一条 SELECT 语句"), text);
    m_keepAsIs = false;
    m_recordString = text;
    m_params = params;
}

QString VoucherList::listQuery(const SqlDialect &dialect, const PzState &state) const
{
    if (!m_recordString.isEmpty())
        return m_recordString;
    return dateRangeQuery(dialect, fallbackColumnList(), state.DateStart(), state.DateEnd());
}

bool VoucherList::open(Connection &db, PzState &state)
{
    readBhlx(db, state);
    const QString query = listQuery(db.dialect(), state);
    // Where the engine can, it holds the query to reading.
    Recordset list = db.openReadOnly(query, m_recordString.isEmpty() ? QVariantList() : m_params);
    m_records = list;
    if (m_records.RecordCount() <= 0) {
        state.DataOpen = false;
        return false;
    }
    state.DataOpen = true;
    m_records.MoveLast();
    m_records.MoveFirst();
    state.TotalRecord = m_records.RecordCount();
    return true;
}

void VoucherList::showEmptySelection(const PzState &state)
{
    const PzShared &sh = state.shared();
    sh.prompt().message(Prompt::Icon::Information, sh.tr(QStringLiteral("提示")),
                               sh.tr(QStringLiteral("没有找到匹配的记录,请检查!")));
}

void VoucherList::close()
{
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
    Recordset clone = m_records.Clone();
    clone.MoveFirst();
    return clone.Find(QStringLiteral("凭证连续编号=") + QString::number(state.Pzlxbh));
}

VoucherList::MoveKind VoucherList::position(int code, int recordNumber, PzState &state)
{
    state.OutOfRange = false;
    MoveKind kind = MoveKind::First;
    if (!m_records.isOpen() || m_records.RecordCount() <= 0) {
        state.CurrentRecord = 0;
        return kind;
    }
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
        state.FindLxbh = false;
        // Searching starts at the current row, as the positioning always did;
        // before any row is current that is the first.
        if (m_records.Bof() || m_records.Eof())
            m_records.MoveFirst();
        m_records.Find(QStringLiteral("凭证连续编号=") + QString::number(recordNumber));
        kind = MoveKind::Search;
    } else {
        m_records.MoveFirst();
        if (recordNumber > state.TotalRecord) {
            state.OutOfRange = true;
            kind = MoveKind::OutOfRange;
        } else {
            m_records.Move(recordNumber - 1);
            kind = MoveKind::ByNumber;
        }
    }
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
        Recordset r = db.Open(printRightQuery(db.dialect()));
        if (!r.isOpen() || r.RecordCount() <= 0 || r.FieldCount() < 1)
            return false;
        r.MoveFirst();
        return r.Text(0).trimmed() == QStringLiteral("-1");
    } catch (const Error &) {
        // A check that cannot run grants nothing.
        return false;
    }
}

} // namespace korvada
