/*
 * Turns statements written in the server's T-SQL style into PostgreSQL. It quotes names, folds
 * column names to lower case, and writes coalesce and numeric casts and catalog queries for tables
 * and columns. serverText rewrites bracketed names, quoted texts after AS and the word nvarchar in
 * one pass. hasSeveralStatements and serverText both walk the text while stepping over comments
 * and quoted parts with closingQuote, so a semicolon or bracket inside a string is never read as
 * syntax. compareDate and function are left to SqlDialect.
 */
#include "db/PostgresDialect.h"

namespace korvada {

namespace {

// Where the quote that `from` is inside ends (a doubled closer stays inside), or the text's end.
qsizetype closingQuote(const QString &statement, qsizetype from, QChar close)
{
    const qsizetype n = statement.size();
    qsizetype j = from;
    while (j < n) {
        // A doubled closer is an escaped quote, and the scan steps over both characters. For the
        // text 'a''b' scanned from index 1, the pair at 2–3 is skipped and 5 is returned; an
        // unclosed quote returns the text's size.
        if (statement.at(j) == close) {
            if (j + 1 < n && statement.at(j + 1) == close) {
                j += 2;
                continue;
            }
            break;
        }
        ++j;
    }
    return j;
}

} // namespace

QString PostgresDialect::dayOf(const QString &column) const
{
    // Renders the column's day as text in the 'YYYY-MM-DD' pattern.
    return QStringLiteral("to_char(") + column + QStringLiteral(",'YYYY-MM-DD')");
}

QString PostgresDialect::compareDate(const QString &column, const QString &op, const QDate &day) const
{
    return SqlDialect::compareDate(column, op, day);
}

QString PostgresDialect::function(const QString &tsqlName) const
{
    return SqlDialect::function(tsqlName);
}

QString PostgresDialect::quoteColumn(const QString &name) const
{
    // Only ASCII A–Z are lowered, so that the quoted name matches the lower-case name PostgreSQL
    // gives an unquoted one: AccountNo becomes accountno.
    QString folded = name;
    for (QChar &c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return quoteIdentifier(folded);
}

// There are several statements when anything other than blanks or comments follows a semicolon
// outside quotes: "select 1; " is one statement, "select 1; select 2" is two.
bool PostgresDialect::hasSeveralStatements(const QString &statement)
{
    const qsizetype n = statement.size();
    bool ended = false;
    for (qsizetype i = 0; i < n;) {
        const QChar c = statement.at(i);
        // A line comment runs up to its newline, which the next pass then treats as a blank; an
        // unclosed block comment swallows the rest of the text.
        if (c == u'-' && i + 1 < n && statement.at(i + 1) == u'-') {
            const qsizetype j = statement.indexOf(u'\n', i);
            i = j < 0 ? n : j;
            continue;
        }
        if (c == u'/' && i + 1 < n && statement.at(i + 1) == u'*') {
            const qsizetype j = statement.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 2;
            continue;
        }
        if (c == u';') {
            ended = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // This is checked before quotes, so a quoted text after a ';' also counts as a second
        // statement.
        if (ended)
            return true;
        // Single quotes, double quotes and [ ] are skipped whole, so a ';' inside them ends
        // nothing; the +1 steps past the closer.
        if (c == u'\'' || c == u'"' || c == u'[') {
            i = closingQuote(statement, i + 1, c == u'[' ? QChar(u']') : c) + 1;
            continue;
        }
        ++i;
    }
    return false;
}

QString PostgresDialect::isNull(const QString &expr, const QString &fallback) const
{
    // T-SQL's isnull(expr, fallback) is written as coalesce with the same two arguments.
    return QStringLiteral("coalesce(") + expr + u',' + fallback + u')';
}

// Worked example: '1,234.50' loses its commas to become '1234.50', then numeric 1234.50. For '',
// nullif gives NULL and coalesce turns it into '0', so the result is 0.
QString PostgresDialect::numberFromText(const QString &text) const
{
    // Exact decimals (REAL would round a month's sums); '' is the money text of zero.
    return QStringLiteral("cast(coalesce(nullif(replace(") + text + QStringLiteral(",',',''),''),'0') as numeric)");
}

// Both sides are lowered, so the case of the name does not matter; relkind r, v and p are ordinary
// tables, views and partitioned tables.
QString PostgresDialect::tableExistsQuery(const QString &table) const
{
    // Visible tables only: this session's temporary tables, never another's.
    return QStringLiteral("select relname from pg_class where lower(relname)=lower(") + literal(table)
        + QStringLiteral(") and relkind in ('r','v','p') and pg_table_is_visible(oid)");
}

// attnum>0 leaves out system columns, and attisdropped leaves out columns that were dropped but
// are still in the catalog.
QString PostgresDialect::columnExistsQuery(const QString &table, const QString &column) const
{
    return QStringLiteral("select a.attname from pg_attribute a join pg_class c on c.oid=a.attrelid where lower(c.relname)=lower(")
        + literal(table) + QStringLiteral(") and c.relkind in ('r','v','p') and pg_table_is_visible(c.oid) and lower(a.attname)=lower(")
        + literal(column) + QStringLiteral(") and a.attnum>0 and not a.attisdropped");
}

QString PostgresDialect::serverText(const QString &statement) const
{
    // One pass over the text: quoted texts, quoted names and comments pass
    // unchanged; [name] becomes "name", and so does a quoted text after AS
    // (a column alias); the word nvarchar becomes varchar.
    QString out;
    // afterAs stays true only while nothing but blanks or comments follows the word AS, so "as
    // 'Total'" still turns 'Total' into a name.
    bool afterAs = false;
    out.reserve(statement.size() + 16);
    const qsizetype n = statement.size();
    qsizetype i = 0;
    const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    while (i < n) {
        const QChar c = statement.at(i);
        if (c == u'\'' || c == u'"') {
            // j is clamped to the size for an unclosed quote.
            const qsizetype j = std::min(closingQuote(statement, i + 1, c) + 1, n);
            if (c == u'\'' && afterAs) {
                // The text between the quotes (j - i - 2 drops both of them) has its doubled
                // quotes undone, so 'Net ''A''' after AS is quoted as the name Net 'A'. A
                // double-quoted name passes unchanged.
                QString alias = statement.mid(i + 1, j - i - 2);
                out += quoteIdentifier(alias.replace(QStringLiteral("''"), QStringLiteral("'")));
            } else {
                out += QStringView(statement).mid(i, j - i);
            }
            afterAs = false;
            i = j;
        } else if (c == u'-' && i + 1 < n && statement.at(i + 1) == u'-') {
            // Comments are copied as they are and leave afterAs alone, so "as -- note" followed by
            // a quoted text on the next line still makes an alias.
            qsizetype j = statement.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out += QStringView(statement).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && statement.at(i + 1) == u'*') {
            qsizetype j = statement.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += QStringView(statement).mid(i, j - i);
            i = j;
        } else if (c == u'[') {
            // ']]' inside brackets is one ']'.
            QString name;
            qsizetype j = i + 1;
            // For [a]]b] the name collected is a]b.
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
            // min keeps i at the size when the bracket is never closed.
            i = std::min(j + 1, n);
            afterAs = false;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(statement.at(j)))
                ++j;
            const QStringView word = QStringView(statement).mid(i, j - i);
            // The whole word is compared, so "nvarchar(50)" becomes "varchar(50)" while
            // "nvarchar_x" stays as it is.
            if (word.compare(QLatin1StringView("nvarchar"), Qt::CaseInsensitive) == 0)
                out += QStringLiteral("varchar");
            else
                out += word;
            afterAs = word.compare(QLatin1StringView("as"), Qt::CaseInsensitive) == 0;
            i = j;
        } else {
            // Blanks keep afterAs; any other character, such as ',' or '(', clears it.
            if (!c.isSpace())
                afterAs = false;
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace korvada
