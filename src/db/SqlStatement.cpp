/*
 * Lets the dialect place each value: a literal, or '?' bound into m_params.
 */
#include "db/SqlStatement.h"

#include "db/SqlDialect.h"

namespace korvada {

QString SqlStatement::value(const QVariant &value)
{
    return m_dialect.value(value, m_params);
}

} // namespace korvada
