#pragma once

#include <QString>
#include <memory>

class QObject;

namespace korvada {

class Connection;
class LanguageComponent;
class SettingsStore;

// Translates captions and messages into the host's interface language
// through the suite's language component; a session holds one. Every
// failure is silent: a text without a translation comes back unchanged.
class Languagecls
{
public:
    // Reads the interface language (client name + "LZ语言" / 财务 / 语言,
    // "Chinese" by default) and, for another language, loads the Language
    // table through `connection` (which the component may replace).
    void load(std::shared_ptr<Connection> &connection, SettingsStore &store, const QString &clientName);

    bool enabled() const { return m_enabled; }
    QString language() const { return m_language; }

    void translateWindow(QObject *&window);
    QString translateText(const QString &text);

    // Back to the untranslated state.
    void reset();

    // The interface language of this process in place of the stored one
    // (the tool's --language or locale); empty: the stored one.
    static void setRunLanguage(const QString &name);
    static QString runLanguage();
    static bool isChinese(const QString &name);
    // The application's own translation (context "korvada") of a text the
    // Language table leaves as it is; the text itself when there is none.
    static QString ownText(const QString &text);

private:
    bool m_enabled = false;
    QString m_language;
    std::shared_ptr<LanguageComponent> m_component;
};

} // namespace korvada
