#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace korvada {

class SqlDialect;

// One statement composed once for every engine: text as written, and values
// whose form the dialect decides (a literal in the text, or '?' bound).
//   SqlStatement s(dialect);
//   s << "select * from t where a=" << s.value(a) << " and b=" << s.value(b);
//   db.Open(s.text(), s.params());
// (A chain of << runs from left to right, so the values bind in text order.)
class SqlStatement
{
public:
    explicit SqlStatement(const SqlDialect &dialect, const QString &text = QString())
        : m_dialect(dialect), m_text(text)
    {
    }

    // The value's place in the text (append it next): its literal, or '?'
    // with the value appended to params().
    QString value(const QVariant &value);

    SqlStatement &operator<<(const QString &text)
    {
        m_text += text;
        return *this;
    }

    const SqlDialect &dialect() const { return m_dialect; }
    const QString &text() const { return m_text; }
    const QVariantList &params() const { return m_params; }

private:
    const SqlDialect &m_dialect;
    QString m_text;
    QVariantList m_params;
};

} // namespace korvada
