#include "db/SqlDialect.h"

#include <korvada/Error.h>
#include "db/odbc/TSqlDialect.h"
#include "db/postgres/PostgresDialect.h"
#include "db/sqlite/SqliteDialect.h"
#include "db/SqlLexer.h"

namespace korvada {

namespace {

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

std::unique_ptr<SqlDialect> SqlDialect::create(Kind kind)
{
    if (kind == Kind::TSql)
        return std::make_unique<TSqlDialect>();
    if (kind == Kind::Postgres)
        return std::make_unique<PostgresDialect>();
    return std::make_unique<SqliteDialect>();
}

const SqlDialect &SqlDialect::server()
{
    static const TSqlDialect dialect;
    return dialect;
}

QString SqlDialect::value(const QVariant &value, QVariantList &params) const
{
    if (value.metaType().id() == QMetaType::QDate)
        params << value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    else
        params << value;
    return QStringLiteral("?");
}

QString SqlDialect::quoteIdentifier(const QString &name) const
{
    QString inner = name;
    inner.replace(u']', QStringLiteral("]]"));
    return u'[' + inner + u']';
}

QString SqlDialect::literal(const QString &text) const
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

QString SqlDialect::dayLiteral(const QDate &day) const
{
    return u'\'' + day.toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
}

QString SqlDialect::compareDate(const QString &column, const QString &op, const QDate &day) const
{
    return column + op + dayLiteral(day);
}

QString SqlDialect::numberFromText(const QString &text) const
{
    return QStringLiteral("cast(replace(") + text + QStringLiteral(",',','') as real)");
}

QString SqlDialect::flagIsOn(bool on) const
{
    return QStringLiteral("cast(") + (on ? u'1' : u'0') + QStringLiteral(" as bit)=1");
}

QString SqlDialect::function(const QString &tsqlName) const
{
    return tsqlName;
}

QString SqlDialect::position(const QString &needle, const QString &haystack) const
{
    return QStringLiteral("charindex(") + needle + u',' + haystack + u')';
}

QString SqlDialect::leftOf(const QString &text, const QString &length) const
{
    return QStringLiteral("LEFT(") + text + u',' + length + u')';
}

QString SqlDialect::lengthOf(const QString &text) const
{
    return QStringLiteral("LEN(") + text + u')';
}

QString SqlDialect::inSubquery() const
{
    return QStringLiteral("= any ");
}

QString SqlDialect::sumOfMoneyTexts(const QString &column, const QString &serverSpelling) const
{
    return serverSpelling.arg(column);
}

QString SqlDialect::qualified(const QString &schema, const QString &table) const
{
    return schema + u'.' + table;
}

QString SqlDialect::workTable(const QString &name) const
{
    return qualified(QStringLiteral("dbo"), quoteIdentifier(name));
}

QString SqlDialect::identityColumn(const QString &column, int seed) const
{
    return column + QStringLiteral(" INT IDENTITY(") + QString::number(seed) + QStringLiteral(",1)");
}

QString SqlDialect::insertedRowNumber(const QString &, int) const
{
    return QString();
}

QStringList SqlDialect::batch(const QStringList &statements) const
{
    return {statements.join(u' ')};
}

QString SqlDialect::procedureResult(const QString &procedure, const QStringList &arguments, const QString &,
                                    const QStringList &) const
{
    QStringList values;
    for (const QString &a : arguments)
        values << literal(a);
    return procedure + u' ' + values.join(u',');
}

bool SqlDialect::isSingleSelect(const QString &sql) const
{
    // Read as the engine reads it: a quote read otherwise would hide a
    // statement inside a "text", or show a text as statements. Where the
    // reading is uncertain the text is refused; a list query is a plain select.
    const bool tsql = kind() == Kind::TSql;
    const QString text = serverText(sql);
    // The ODBC driver turns {call …} and its other escapes into statement
    // text, inside comments too.
    if (tsql && (text.contains(u'{') || text.contains(u'}')))
        return false;
    SqlLexer lexer(text, kind());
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
            if (kind() == Kind::Postgres && token.startsWith(u'$') && token.contains(u'?'))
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

} // namespace korvada
