#pragma once

#include <QString>
#include <memory>

namespace korvada {

// The per-user settings store shared with the host application: application
// name -> section -> key -> text. Each application is one UTF-8 INI file in
// the store's directory. Applications, sections and keys compare without
// regard to case, as the host's own store does; a key keeps the spelling it
// was first written with, so "tdwbhj" updates an existing "Tdwbhj".
//
// Every read takes a default: a missing directory, file, section or key reads
// as the default. Writes replace the file atomically; a write that fails is
// reported by the return value only, because no caller can do more than go on.
class SettingsStore
{
public:
    // A store rooted at `directory` (created on the first write).
    explicit SettingsStore(QString directory);

    // The process-wide store: $KORVADA_SETTINGS_DIR when set, else
    // <generic config location>/korvada.
    static SettingsStore &instance();
    // Replaces the process-wide store (tests, hosts); returns the previous one.
    static std::shared_ptr<SettingsStore> install(std::shared_ptr<SettingsStore> store);
    static QString defaultDirectory();

    QString directory() const { return m_directory; }
    // The INI file that holds `application` (the name is case-folded and made file-name safe).
    QString filePath(const QString &application) const;

    QString value(const QString &application, const QString &section, const QString &key,
                  const QString &defaultValue = QString()) const;
    bool setValue(const QString &application, const QString &section, const QString &key, const QString &value);
    bool remove(const QString &application, const QString &section, const QString &key);
    // Every later write and removal here is made in `also` as well (null: in
    // none): a run's private copy passes the user's own choices on. A write
    // reports success only when it landed in both.
    void setWriteThrough(SettingsStore *also) { m_writeThrough = also; }

    // The boolean reading of an option: any text whose numeric value is 0
    // (empty and non-numeric texts included) is false.
    bool flag(const QString &application, const QString &section, const QString &key,
              const QString &defaultValue = QStringLiteral("0")) const;
    // The numeric value of a text: its leading number, 0 when there is none.
    static double numericValue(const QString &text);
    // A stored number read as numericValue does, kept only when it is finite
    // and from `low` to `high`; anything else (a hand-edited 1e308) reads as
    // `defaultValue`, as a missing key does.
    double number(const QString &application, const QString &section, const QString &key, double defaultValue,
                  double low, double high) const;

private:
    QString m_directory;
    SettingsStore *m_writeThrough = nullptr;
};

} // namespace korvada
