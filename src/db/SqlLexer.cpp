/*
 * Splits a statement text into tokens the way the chosen engine reads it, so that blanks,
 * comments, quoted texts and names, dollar texts, numbers, words, parameters and symbols fall
 * where that engine puts them. next() is the only entry point: it skips blanks and comments,
 * records where the token starts, and passes control to one helper chosen by the first code point.
 * Each helper moves m_pos past its token and returns the token's kind. Any Unreadable result sets
 * m_unreadable, and every later next() then returns Unreadable until seek() clears it; token(),
 * begin() and end() describe the last token read.
 */
#include "db/SqlLexer.h"

#include <QChar>

namespace korvada {

namespace {

bool isAsciiLetter(char32_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char32_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char32_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Characters that end a line for one engine and not for another.
bool isOtherLineBreak(char32_t c)
{
    // Used only inside line comments, where they make the text unreadable rather than guess which
    // engine ends the comment there.
    return c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

SqlLexer::SqlLexer(QStringView text, SqlDialect::Kind kind)
    : m_text(text), m_kind(kind)
{
}

// A valid surrogate pair becomes one code point with length 2; for example, U+1F600 stored as D83D
// DE00 gives 0x1F600. A lone surrogate is returned as its own unit with length 1, so a malformed
// text never reads past its end.
char32_t SqlLexer::codePointAt(qsizetype i, qsizetype *length) const
{
    const QChar c = m_text.at(i);
    if (c.isHighSurrogate() && i + 1 < m_text.size() && m_text.at(i + 1).isLowSurrogate()) {
        if (length)
            *length = 2;
        return QChar::surrogateToUcs4(c, m_text.at(i + 1));
    }
    if (length)
        *length = 1;
    return c.unicode();
}

// Space, tab, LF, CR and FF are blanks on every engine; vertical tab is also a blank on PostgreSQL
// and T-SQL, and SQLite accepts nothing more.
bool SqlLexer::isBlank(char32_t c) const
{
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f')
        return true;
    switch (m_kind) {
    case SqlDialect::Kind::Postgres:
        return c == u'\v';
    case SqlDialect::Kind::Sqlite:
        return false;
    case SqlDialect::Kind::TSql:
        // Taking an unusual space for a blank only splits words finer, so a
        // keyword the server would see is never hidden inside a longer word.
        return c == u'\v' || (c >= 0x80 && QChar::isSpace(c));
    }
    // Reached only for a Kind value outside the enum.
    return false;
}

bool SqlLexer::startsWord(char32_t c) const
{
    // On every engine an ASCII letter or '_' starts a word; T-SQL adds '@' and '#', so that @var
    // and #temp each read as one Word.
    if (isAsciiLetter(c) || c == u'_')
        return true;
    // A leading '$' is a money sign on SQL Server ("$shutdown" may be "$"
    // and a keyword), a quote or parameter on PostgreSQL, a variable on SQLite.
    if (m_kind == SqlDialect::Kind::TSql)
        return c == u'@' || c == u'#' || (c >= 0x80 && QChar::isLetterOrNumber(c));
    // Both read every byte of a non-ASCII character as part of a name.
    return c >= 0x80;
}

bool SqlLexer::continuesWord(char32_t c) const
{
    // Digits and '$' continue a word on every engine but never start one here.
    return startsWord(c) || isDigit(c) || c == u'$';
}

// m_pos points at "--". The scan stops on the LF and leaves it for the blank loop; at the end of
// the text, the comment simply ends there. A CRLF pair passes, but a lone CR or another line break
// gives false, because the engines disagree on where the comment ends.
bool SqlLexer::skipLineComment()
{
    const qsizetype n = m_text.size();
    qsizetype i = m_pos + 2;
    while (i < n && m_text.at(i) != u'\n') {
        const char16_t c = m_text.at(i).unicode();
        // PostgreSQL ends the comment at a lone CR, SQLite does not: the next
        // line would be a statement to one and a comment to the other.
        if ((c == u'\r' && (i + 1 >= n || m_text.at(i + 1) != u'\n')) || isOtherLineBreak(c))
            return false;
        if (m_kind == SqlDialect::Kind::TSql && i + 1 < n
            && ((c == u'/' && m_text.at(i + 1) == u'*') || (c == u'*' && m_text.at(i + 1) == u'/')))
            return false;
        ++i;
    }
    m_pos = i;
    return true;
}

bool SqlLexer::skipBlockComment()
{
    // SQL Server and PostgreSQL nest block comments, SQLite does not.
    const bool nested = m_kind != SqlDialect::Kind::Sqlite;
    const qsizetype n = m_text.size();
    int depth = 1;
    qsizetype i = m_pos + 2;
    // The scan needs two characters to see an opener or closer, so a text that ends inside the
    // comment leaves the loop and is refused.
    while (i + 1 < n) {
        const QChar c = m_text.at(i);
        const QChar d = m_text.at(i + 1);
        if (c == u'*' && d == u'/') {
            i += 2;
            if (--depth == 0) {
                m_pos = i;
                return true;
            }
            continue;
        }
        if (nested && c == u'/' && d == u'*') {
            ++depth;
            i += 2;
            continue;
        }
        // On T-SQL, a "--" inside a block comment makes the text unreadable.
        if (m_kind == SqlDialect::Kind::TSql && c == u'-' && d == u'-')
            return false;
        ++i;
    }
    return false;
}

bool SqlLexer::skipBlanksAndComments()
{
    const qsizetype n = m_text.size();
    while (m_pos < n) {
        qsizetype length = 1;
        const char32_t c = codePointAt(m_pos, &length);
        if (isBlank(c)) {
            m_pos += length;
        } else if (c == u'-' && m_pos + 1 < n && m_text.at(m_pos + 1) == u'-') {
            if (!skipLineComment())
                return false;
        } else if (c == u'/' && m_pos + 1 < n && m_text.at(m_pos + 1) == u'*') {
            if (!skipBlockComment())
                return false;
        } else {
            // Anything else begins a token; m_pos stays on it.
            break;
        }
    }
    // On a false return from a comment helper, m_pos is still at the comment's start, and next()
    // reports the token from there.
    return true;
}

// m_pos is on the opening character. A doubled closer stays inside the quote, so on T-SQL "[a]]b]"
// is one name. With backslashEscapes, a backslash takes the next character with it, so E'\'' is
// one text. If no closer is found, the result is Unreadable and m_pos does not move.
SqlLexer::Token SqlLexer::quoted(QChar close, bool backslashEscapes, Token kind)
{
    // SQLite ends […] at the first ']'; every other quote doubles its closer inside.
    const bool doubled = !(m_kind == SqlDialect::Kind::Sqlite && close == u']');
    const qsizetype n = m_text.size();
    qsizetype i = m_pos + 1;
    while (i < n) {
        const QChar c = m_text.at(i);
        if (backslashEscapes && c == u'\\') {
            i += 2;
            continue;
        }
        if (c == close) {
            if (doubled && i + 1 < n && m_text.at(i + 1) == close) {
                i += 2;
                continue;
            }
            m_pos = i + 1;
            return kind;
        }
        ++i;
    }
    return Token::Unreadable;
}

SqlLexer::Token SqlLexer::dollarQuoted()
{
    const qsizetype n = m_text.size();
    qsizetype i = m_pos + 1;
    // "$1" is a positional parameter, but "$1a" is refused because a word character follows the
    // digits.
    if (i < n && isDigit(m_text.at(i).unicode())) {
        while (i < n && isDigit(m_text.at(i).unicode()))
            ++i;
        if (i < n && continuesWord(codePointAt(i)))
            return Token::Unreadable;
        m_pos = i;
        return Token::Parameter;
    }
    // A tag may not start with a digit; the delimiter is the whole "$tag$", both dollars included.
    // For example, "$x$a$x$" matches "$x$" again at offset 4, so the text ends at 4 + 3 = 7. For
    // "$$abc$$" the tag is empty and the delimiter is "$$".
    const auto tagChar = [](char16_t c, bool first) {
        return isAsciiLetter(c) || c == u'_' || c >= 0x80 || (!first && isDigit(c));
    };
    while (i < n && tagChar(m_text.at(i).unicode(), i == m_pos + 1))
        ++i;
    // A '$' that is not followed by a tag and a second '$' forms no token that is read here.
    if (i >= n || m_text.at(i) != u'$')
        return Token::Unreadable;
    const QStringView tag = m_text.mid(m_pos, i + 1 - m_pos);
    const qsizetype close = m_text.indexOf(tag, i + 1);
    if (close < 0)
        return Token::Unreadable;
    m_pos = close + tag.size();
    return Token::Text;
}

SqlLexer::Token SqlLexer::number()
{
    const qsizetype n = m_text.size();
    qsizetype i = m_pos;
    const auto digits = [&] {
        while (i < n && isDigit(m_text.at(i).unicode()))
            ++i;
    };
    // This is either a hex form ("0x" and hex digits) or decimal digits with an optional fraction
    // and exponent. The exponent is taken only when digits follow the optional sign. For example,
    // "12.5e+3" is read whole, while in "1e+" the 'e' is left unread and the check below refuses
    // it. next() sends ".5" here too; it reads no leading digits.
    if (m_text.at(i) == u'0' && i + 1 < n && (m_text.at(i + 1) == u'x' || m_text.at(i + 1) == u'X')) {
        i += 2;
        while (i < n && isHexDigit(m_text.at(i).unicode()))
            ++i;
    } else {
        digits();
        if (i < n && m_text.at(i) == u'.') {
            ++i;
            digits();
        }
        if (i < n && (m_text.at(i) == u'e' || m_text.at(i) == u'E')) {
            qsizetype j = i + 1;
            if (j < n && (m_text.at(j) == u'+' || m_text.at(j) == u'-'))
                ++j;
            if (j < n && isDigit(m_text.at(j).unicode())) {
                i = j;
                digits();
            }
        }
    }
    // "1e'…'" is a number and an escaped text to an older PostgreSQL, an
    // error to a newer one, and "1abc" reads differently on every engine.
    if (i < n && continuesWord(codePointAt(i)))
        return Token::Unreadable;
    m_pos = i;
    return Token::Number;
}

SqlLexer::Token SqlLexer::word()
{
    const qsizetype n = m_text.size();
    qsizetype i = m_pos;
    while (i < n) {
        qsizetype length = 1;
        if (!continuesWord(codePointAt(i, &length)))
            break;
        i += length;
    }
    // On PostgreSQL, a one-letter word glued to a quote is a prefix. E'…' is read with backslash
    // escapes; U&'…' is a text and U&"…" is a name. m_begin still points at the prefix, so token()
    // includes it.
    if (m_kind == SqlDialect::Kind::Postgres && i - m_pos == 1 && i < n) {
        const QChar prefix = m_text.at(m_pos);
        if ((prefix == u'E' || prefix == u'e') && m_text.at(i) == u'\'') {
            m_pos = i;
            return quoted(u'\'', true, Token::Text);
        }
        if ((prefix == u'U' || prefix == u'u') && i + 1 < n && m_text.at(i) == u'&'
            && (m_text.at(i + 1) == u'\'' || m_text.at(i + 1) == u'"')) {
            m_pos = i + 1;
            return m_text.at(m_pos) == u'\'' ? quoted(u'\'', false, Token::Text) : quoted(u'"', false, Token::Name);
        }
    }
    m_pos = i;
    return Token::Word;
}

SqlLexer::Token SqlLexer::sqliteVariable()
{
    // $name, @name, :name, #name; "::" joins parts, and "(…)" after the name
    // is part of it up to a blank or ')', whatever it holds.
    const qsizetype n = m_text.size();
    // The loop counts the word characters after the sigil, and "::" pairs pass between them, so
    // ":a::b" is one Parameter. A lone sigil, or a name followed directly by '(', is refused.
    qsizetype i = m_pos + 1;
    int letters = 0;
    while (i < n) {
        qsizetype length = 1;
        if (continuesWord(codePointAt(i, &length))) {
            i += length;
            ++letters;
        } else if (m_text.at(i) == u':' && i + 1 < n && m_text.at(i + 1) == u':') {
            i += 2;
        } else {
            break;
        }
    }
    if (letters == 0 || (i < n && m_text.at(i) == u'('))
        return Token::Unreadable;
    m_pos = i;
    return Token::Parameter;
}

SqlLexer::Token SqlLexer::next()
{
    if (m_unreadable)
        return Token::Unreadable;
    const bool read = skipBlanksAndComments();
    // Set after blanks and comments, so token() never includes them.
    m_begin = m_pos;
    Token t = Token::Unreadable;
    if (!read) {
        // the comment that could not be read is the token
    } else if (m_pos >= m_text.size()) {
        return Token::End;
    } else {
        const char32_t c = codePointAt(m_pos);
        const bool sqlite = m_kind == SqlDialect::Kind::Sqlite;
        const bool postgres = m_kind == SqlDialect::Kind::Postgres;
        // Quotes are checked before words, so in N'…' the N is a Word and the quote that follows
        // is a separate Text.
        if (c == u'\'') {
            t = quoted(u'\'', false, Token::Text);
        } else if (c == u'"') {
            t = quoted(u'"', false, Token::Name);
        } else if (c == u'[' && !postgres) {
            t = quoted(u']', false, Token::Name);
        } else if (c == u'`') {
            // A backquote is a name only on SQLite; the other engines refuse it.
            t = sqlite ? quoted(u'`', false, Token::Name) : Token::Unreadable;
        } else if (c == u'$' && postgres) {
            t = dollarQuoted();
        } else if (sqlite && (c == u'$' || c == u'@' || c == u':' || c == u'#')) {
            t = sqliteVariable();
        } else if (sqlite && c == u'?') {
            ++m_pos;
            while (m_pos < m_text.size() && isDigit(m_text.at(m_pos).unicode()))
                ++m_pos;
            t = Token::Parameter;
        } else if (isDigit(c)
                   || (c == u'.' && m_pos + 1 < m_text.size() && isDigit(m_text.at(m_pos + 1).unicode()))) {
            t = number();
        } else if (startsWord(c)) {
            t = word();
        } else if (c > 0x20 && c < 0x7f) {
            ++m_pos;
            t = Token::Symbol;
        }
    }
    // Latches the state, so a caller cannot read tokens past a point it could not interpret
    // without first calling seek().
    if (t == Token::Unreadable)
        m_unreadable = true;
    return t;
}

} // namespace korvada
