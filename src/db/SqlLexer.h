#pragma once

#include "db/SqlDialect.h"

#include <QStringView>

namespace korvada {

// Reads a statement text token by token as one engine reads it: its quoted
// texts, quoted names and comments, so that a check sees the statement the
// server runs and not what a simpler reading would take for it. What it
// cannot read for certain (an unterminated quote or comment, a character the
// engine might split or join otherwise) is Unreadable: a check then refuses
// the text rather than guess.
//
// PostgreSQL is read as the server reads it with standard_conforming_strings
// on (Connection::openPostgres requires it): '…' has no backslash escapes,
// E'…' has; $$…$$, $tag$…$tag$ and U&'…' are texts too.
class SqlLexer
{
public:
    enum class Token {
        End,        // only blanks and comments are left
        Word,       // a keyword or a plain name (T-SQL: also @variable, #temp)
        Name,       // a quoted name: "…"; […] on T-SQL and SQLite; `…` on SQLite
        Text,       // a quoted text, with its prefix (N is a Word before it)
        Number,
        Parameter,  // PostgreSQL $1; SQLite ?1, :name, @name, $name
        Symbol,     // one character of an operator or punctuation
        Unreadable,
    };

    SqlLexer(QStringView text, SqlDialect::Kind kind);

    // The next token after blanks and comments; End or Unreadable again once reached.
    Token next();
    // The characters of the last token and where they start and end in the text.
    QStringView token() const { return m_text.mid(m_begin, m_pos - m_begin); }
    qsizetype begin() const { return m_begin; }
    qsizetype end() const { return m_pos; }
    // Reads on from `position` (a caller that has read a part itself, or
    // steps over what could not be read).
    void seek(qsizetype position)
    {
        m_pos = position;
        m_unreadable = false;
    }

private:
    bool isBlank(char32_t c) const;
    bool startsWord(char32_t c) const;
    bool continuesWord(char32_t c) const;
    char32_t codePointAt(qsizetype i, qsizetype *length = nullptr) const;
    bool skipBlanksAndComments();
    bool skipLineComment();
    bool skipBlockComment();
    Token quoted(QChar close, bool backslashEscapes, Token kind);
    Token dollarQuoted();
    Token number();
    Token word();
    Token sqliteVariable();

    QStringView m_text;
    SqlDialect::Kind m_kind;
    qsizetype m_pos = 0;
    qsizetype m_begin = 0;
    bool m_unreadable = false;
};

} // namespace korvada
