#include "controller/Languagecls.h"

#include <korvada/Connection.h>
#include "common/SettingsStore.h"
#include "controller/Companions.h"
#include "data/PzState.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"

#include <exception>

namespace korvada {

void Languagecls::reset()
{
    m_enabled = false;
    m_language.clear();
    m_component.reset();
}

void Languagecls::load(std::shared_ptr<Connection> &connection, SettingsStore &store, const QString &clientName)
{
    reset();
    m_language = store.value(clientName + QStringLiteral("LZ语言"), QStringLiteral("财务"), QStringLiteral("语言"),
                             QStringLiteral("Chinese"));
    if (m_language == QStringLiteral("Chinese"))
        return;
    // From here on a failure leaves translation on, in name only: every
    // lookup then fails inside and hands the text back unchanged.
    m_enabled = true;
    m_component = CompanionRegistry::createAs<LanguageComponent>(kLanguageProgId);
    if (!m_component || !connection)
        return;
    try {
        // The language name comes from the settings store and names a column:
        // quoted, it can only ever be a column.
        const SqlDialect &dialect = dialectOf(*connection);
        const QString query = QStringLiteral("SELECT Chinese,") + dialect.quoteColumn(m_language)
            + QStringLiteral(" from Language ") + dialect.nolock() + QStringLiteral(" ");
        if (m_component->Sqlcx(connection, query, QStringLiteral("Chinese")) <= 0)
            m_enabled = false;
    } catch (const std::exception &) {
    }
}

void Languagecls::translateWindow(QObject *&window)
{
    if (!m_enabled || !m_component)
        return;
    try {
        m_component->Translang(window);
    } catch (const std::exception &) {
    }
}

QString Languagecls::translateText(const QString &text)
{
    if (!m_enabled || !m_component)
        return text;
    try {
        return m_component->findxm(text);
    } catch (const std::exception &) {
        return text;
    }
}

} // namespace korvada
