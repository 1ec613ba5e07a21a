/*
 * Builds PostgreSQL text for the dialect's building blocks, inheriting SQLite's spelling where it
 * matches and replacing only what differs: day text via to_char, coalesce for isnull, strpos,
 * pg_temp work tables, lower-cased column names and catalog queries limited to visible relations.
 * serverText() rewrites a whole statement in one lexer pass. hasSeveralStatements() runs that same
 * rewrite before lexing again, so it judges the text the server would actually receive rather than
 * the bracketed source.
 */
#include "db/postgres/PostgresDialect.h"

#include "db/SqlLexer.h"

namespace korvada {

QString PostgresDialect::dayOf(const QString &column) const
{
    // to_char with 'YYYY-MM-DD' yields the same ten-character day text that SqliteDialect gets
    // from substr(column,1,10), so callers can compare the result against the same literals on
    // both backends.
    return QStringLiteral("to_char(") + column + QStringLiteral(",'YYYY-MM-DD')");
}

QString PostgresDialect::compareDate(const QString &column, const QString &op, const QDate &day) const
{
    // Calls SqlDialect's version directly, skipping SqliteDialect::compareDate and its pairing of
    // bare and midnight spellings, which only matters when days are stored as text.
    return SqlDialect::compareDate(column, op, day);
}

QString PostgresDialect::function(const QString &tsqlName) const
{
    // Only isnull is renamed here; every other name, including left and right, goes to
    // SqlDialect::function, not to SqliteDialect's bracketed form.
    if (tsqlName.compare(QLatin1String("isnull"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("coalesce");
    return SqlDialect::function(tsqlName);
}

QString PostgresDialect::position(const QString &needle, const QString &haystack) const
{
    // strpos takes the haystack first and the needle second, so the arguments appear in the
    // reverse of this method's parameter order.
    return QStringLiteral("strpos(") + haystack + u',' + needle + u')';
}

QString PostgresDialect::workTable(const QString &name) const
{
    // pg_temp names the session's own temporary schema; the name itself is quoted as given,
    // without the case folding that quoteColumn applies.
    return QStringLiteral("pg_temp.") + quoteIdentifier(name);
}

QString PostgresDialect::quoteColumn(const QString &name) const
{
    // Folds only ASCII A to Z, by adding the distance from 'A' to 'a'; every other character
    // stays, so "ÄBc" becomes "Äbc" before it is quoted.
    QString folded = name;
    for (QChar &c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return quoteIdentifier(folded);
}

bool PostgresDialect::hasSeveralStatements(const QString &statement)
{
    // Lexing the rewritten text matters: a bracketed name such as [a;b] becomes a double-quoted
    // name, so its ';' is no longer read as a symbol.
    const QString text = PostgresDialect().serverText(statement);
    SqlLexer lexer(text, Kind::Postgres);
    // Set by a ';'; the next token that is neither End nor another ';' means a second command.
    // "select 1;" and ";;" give false, while "select 1; select 2" gives true at the word select.
    bool ended = false;
    for (;;) {
        switch (lexer.next()) {
        case SqlLexer::Token::End:
            return false;
        case SqlLexer::Token::Unreadable:
            // Where the server's reading is not certain, it may be several.
            return true;
        case SqlLexer::Token::Symbol:
            if (lexer.token() == u";") {
                ended = true;
                continue;
            }
            break;
        default:
            break;
        }
        if (ended)
            return true;
    }
}

QString PostgresDialect::isNull(const QString &expr, const QString &fallback) const
{
    return QStringLiteral("coalesce(") + expr + u',' + fallback + u')';
}

QString PostgresDialect::numberFromText(const QString &text) const
{
    // Exact decimals (REAL would round a month's sums); '' is the money text of zero.
    return QStringLiteral("cast(coalesce(nullif(replace(") + text + QStringLiteral(",',',''),''),'0') as numeric)");
}

QString PostgresDialect::tableExistsQuery(const QString &table) const
{
    // Visible tables only: this session's temporary tables, never another's.
    return QStringLiteral("select relname from pg_class where lower(relname)=lower(") + literal(table)
        + QStringLiteral(") and relkind in ('r','v','p') and pg_table_is_visible(oid)");
}

QString PostgresDialect::columnExistsQuery(const QString &table, const QString &column) const
{
    // attnum>0 leaves out the system columns, and attisdropped leaves out columns that were
    // dropped but still have a catalog row.
    return QStringLiteral("select a.attname from pg_attribute a join pg_class c on c.oid=a.attrelid where lower(c.relname)=lower(")
        + literal(table) + QStringLiteral(") and c.relkind in ('r','v','p') and pg_table_is_visible(c.oid) and lower(a.attname)=lower(")
        + literal(column) + QStringLiteral(") and a.attnum>0 and not a.attisdropped");
}

QString PostgresDialect::serverText(const QString &statement) const
{
    // One pass over the text as the server reads it: texts in all their
    // forms, quoted names and comments pass unchanged; [name] becomes "name",
    // and so does a quoted text after AS (a column alias); the word nvarchar
    // becomes varchar.
    QString out;
    out.reserve(statement.size() + 16);
    SqlLexer lexer(statement, Kind::Postgres);
    // Position up to which the source has been written to out; the gap between it and the next
    // token's begin is blanks and comments, copied verbatim.
    qsizetype copied = 0;
    bool afterAs = false;
    for (;;) {
        const SqlLexer::Token t = lexer.next();
        out += QStringView(statement).mid(copied, lexer.begin() - copied); // blanks and comments
        copied = lexer.begin();
        if (t == SqlLexer::Token::End)
            break;
        const QStringView token = lexer.token();
        if (t == SqlLexer::Token::Unreadable) {
            // The server refuses it; what follows is still converted as before.
            out += statement.at(copied);
            lexer.seek(++copied);
            afterAs = false;
            continue;
        }
        if (t == SqlLexer::Token::Symbol && token == u"[") {
            // ']]' inside brackets is one ']'.
            const qsizetype n = statement.size();
            QString name;
            qsizetype j = copied + 1;
            while (j < n) {
                if (statement.at(j) == u']') {
                    if (j + 1 < n && statement.at(j + 1) == u']') {
                        name += u']';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += statement.at(j);
                ++j;
            }
            out += quoteIdentifier(name);
            copied = std::min(j + 1, n);
            lexer.seek(copied);
            afterAs = false;
            continue;
        }
        if (t == SqlLexer::Token::Text && afterAs && token.startsWith(u'\'')) {
            // Strips the outer quotes and undoubles '', so AS 'it''s' becomes the quoted name
            // it's; any token other than the word AS resets afterAs.
            QString alias = token.mid(1, token.size() - 2).toString();
            out += quoteIdentifier(alias.replace(QStringLiteral("''"), QStringLiteral("'")));
            afterAs = false;
        } else if (t == SqlLexer::Token::Word) {
            // The comparison is against the whole word token, so a longer word that merely begins
            // with nvarchar passes unchanged.
            if (token.compare(QLatin1StringView("nvarchar"), Qt::CaseInsensitive) == 0)
                out += QStringLiteral("varchar");
            else
                out += token;
            afterAs = token.compare(QLatin1StringView("as"), Qt::CaseInsensitive) == 0;
        } else {
            out += token;
            afterAs = false;
        }
        // Moves past the token, so the next iteration's gap copy starts right after it.
        copied = lexer.end();
    }
    return out;
}

} // namespace korvada
