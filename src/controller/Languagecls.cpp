#include "controller/Languagecls.h"

#include <korvada/Connection.h>
#include "common/SettingsStore.h"
#include "controller/Companions.h"
#include "controller/DefaultCompanions.h"
#include "data/PzState.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"

#include <QCoreApplication>

#include <exception>

namespace korvada {

namespace {
QString &runLanguageName()
{
    static QString name;
    return name;
}
} // namespace

void Languagecls::setRunLanguage(const QString &name)
{
    runLanguageName() = name;
}

QString Languagecls::runLanguage()
{
    return runLanguageName();
}

bool Languagecls::isChinese(const QString &name)
{
    return name.isEmpty() || name.compare(QStringLiteral("Chinese"), Qt::CaseInsensitive) == 0;
}

QString Languagecls::ownText(const QString &text)
{
    return QCoreApplication::translate("korvada", text.toUtf8().constData());
}

void Languagecls::reset()
{
    m_enabled = false;
    m_language.clear();
    m_component.reset();
}

void Languagecls::load(std::shared_ptr<Connection> &connection, SettingsStore &store, const QString &clientName)
{
    reset();
    m_language = runLanguage().isEmpty() ? store.value(clientName + QStringLiteral("LZ语言"), QStringLiteral("财务"),
                                                       QStringLiteral("语言"), QStringLiteral("Chinese"))
                                         : runLanguage();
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
    if (m_enabled && m_component) {
        try {
            m_component->Translang(window);
        } catch (const std::exception &) {
        }
    }
    // What the table left in Chinese, the application's own texts fill.
    if (!isChinese(m_language))
        TableLanguage::translateTree(window, &Languagecls::ownText);
}

QString Languagecls::translateText(const QString &text)
{
    QString translated = text;
    if (m_enabled && m_component) {
        try {
            translated = m_component->findxm(text);
        } catch (const std::exception &) {
        }
    }
    return translated == text && !isChinese(m_language) ? ownText(text) : translated;
}

} // namespace korvada
