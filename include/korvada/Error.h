#pragma once

// The one exception type of the library: every failure a host can meet
// (a database, a printer, a file, a call at the wrong time) throws
// korvada::Error. A host catches it around its calls and shows description().
//   #include <korvada/Error.h>

#include <korvada/Export.h>

#include <QString>
#include <stdexcept>

namespace korvada {

// The error type that crosses layer boundaries. `what()` is the description a
// message box shows; `context()` says where it happened (a statement, a file),
// and never carries a password.
class KORVADA_EXPORT Error : public std::runtime_error
{
public:
    explicit Error(const QString &description, const QString &context = QString())
        : std::runtime_error(description.toStdString()), m_description(description), m_context(context)
    {
    }

    QString description() const { return m_description; }
    QString context() const { return m_context; }

    // Adds what the caller knows (the layer that knows the context adds it).
    Error withContext(const QString &outer) const
    {
        return Error(m_description, m_context.isEmpty() ? outer : outer + QStringLiteral(": ") + m_context);
    }

private:
    QString m_description;
    QString m_context;
};

} // namespace korvada
