/*
 * Stores settings as one INI file per application in a single folder. Each read loads and parses
 * the whole file. Each change loads it, edits the parsed sections and writes the whole file back
 * through QSaveFile. Section and key names are matched without regard to case, and names and
 * values are escaped so that any text survives a round trip. A process-wide store is made on first
 * use under a mutex and can be swapped with install; an optional write-through store receives each
 * change before the file does.
 */
#include "common/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>
#include <mutex>

namespace korvada {

namespace {

struct Entry
{
    QString key;
    QString value;
};

// Sections and entries are kept in file order, so a rewrite keeps the order of a hand-edited file.
struct Section
{
    QString name;
    QList<Entry> entries;
};

bool sameName(const QString &a, const QString &b)
{
    // Two names match if Qt's case-insensitive compare or their case-folded forms agree.
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.toCaseFolded() == b.toCaseFolded();
}

// Names (sections, keys) never carry the characters the INI syntax reserves;
// they are written as \xHHHH so that any name round-trips.
QString escapeName(const QString &name)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool edgeBlank = c.isSpace() && (i == 0 || i == name.size() - 1);
        // "a=b" is written as "a\x003db"; a blank at the start or end is escaped too, since parse
        // trims each line.
        if (c == u'\\' || c == u'=' || c == u'[' || c == u']' || c == u';' || c == u'#' || c == u'"'
            || c.unicode() < 0x20 || edgeBlank)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString escapeValue(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        // A tab is kept as it is; other control characters become \x and four hex digits, and
        // "a\nb" is written as "a\\nb".
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'"')
            out += QStringLiteral("\\\"");
        else if (c.unicode() < 0x20 && c != u'\t')
            out += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    // Quotes keep blanks at either end that a hand edit would otherwise lose.
    if (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()))
        return u'"' + out + u'"';
    return out;
}

QString unescape(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash as the last character is kept as it is.
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar n = text.at(++i);
        if (n == u'n')
            out += u'\n';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'x' && i + 4 < text.size()) {
            bool ok = false;
            const ushort code = text.mid(i + 1, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 4;
            } else {
                out += n;
            }
        } else {
            out += n;
        }
    }
    return out;
}

// Lines are trimmed, which also drops the \r of CRLF files; blank lines and lines starting with ;
// or # are skipped. Keys before the first section and lines without = are ignored. A repeated
// section header continues the first one, and a repeated key keeps its first spelling and its last
// value. keyAt runs parallel to sections, one key index per section.
QList<Section> parse(const QString &text)
{
    // Names are looked up by their folded form: a file of many keys is read in
    // one pass instead of comparing every key with every earlier one.
    QList<Section> sections;
    QHash<QString, qsizetype> sectionAt;
    QList<QHash<QString, qsizetype>> keyAt;
    qsizetype current = -1;
    for (const QStringView whole : QStringView(text).tokenize(u'\n')) {
        const QStringView line = whole.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = unescape(line.mid(1, line.size() - 2).trimmed().toString());
            const QString folded = name.toCaseFolded();
            const auto known = sectionAt.constFind(folded);
            if (known != sectionAt.cend()) {
                current = known.value();
            } else {
                current = sections.size();
                sectionAt.insert(folded, current);
                sections.append(Section{name, {}});
                keyAt.append(QHash<QString, qsizetype>());
            }
            continue;
        }
        // The first = splits the line, so a key's own = must be escaped and a value may hold any
        // number of them.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || current < 0)
            continue;
        const QString key = unescape(line.left(eq).trimmed().toString());
        QStringView raw = line.mid(eq + 1).trimmed();
        // A value's own quotes are escaped, so a leading quote is always the writer's.
        if (raw.size() >= 2 && raw.front() == u'"' && raw.back() == u'"')
            raw = raw.mid(1, raw.size() - 2);
        QString value = unescape(raw.toString());
        QHash<QString, qsizetype> &keys = keyAt[current];
        const QString folded = key.toCaseFolded();
        const auto known = keys.constFind(folded);
        if (known != keys.cend()) {
            sections[current].entries[known.value()].value = std::move(value);
        } else {
            keys.insert(folded, sections[current].entries.size());
            sections[current].entries.append(Entry{key, std::move(value)});
        }
    }
    return sections;
}

QString serialize(const QList<Section> &sections)
{
    QString out;
    for (const Section &s : sections) {
        // A blank line goes between sections; a section with no entries is still written.
        if (!out.isEmpty())
            out += u'\n';
        out += u'[' + escapeName(s.name) + QStringLiteral("]\n");
        for (const Entry &e : s.entries)
            out += escapeName(e.key) + u'=' + escapeValue(e.value) + u'\n';
    }
    return out;
}

QList<Section> load(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so value returns its default and setValue
    // starts a new file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(QString::fromUtf8(file.readAll()));
}

bool save(const QString &path, const QList<Section> &sections)
{
    // The folder is made first; if that fails the open below fails and false is returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(serialize(sections).toUtf8());
    return file.commit();
}

std::mutex g_instanceMutex;
std::shared_ptr<SettingsStore> g_instance;

} // namespace

SettingsStore::SettingsStore(QString directory) : m_directory(std::move(directory)) {}

QString SettingsStore::defaultDirectory()
{
    // KORVADA_SETTINGS_DIR, when set and not empty, moves the whole store elsewhere.
    const QString redirected = qEnvironmentVariable("KORVADA_SETTINGS_DIR");
    if (!redirected.isEmpty())
        return redirected;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/korvada");
}

SettingsStore &SettingsStore::instance()
{
    std::lock_guard lock(g_instanceMutex);
    // Made on first call with the default folder unless install has already set one.
    if (!g_instance)
        g_instance = std::make_shared<SettingsStore>(defaultDirectory());
    return *g_instance;
}

std::shared_ptr<SettingsStore> SettingsStore::install(std::shared_ptr<SettingsStore> store)
{
    std::lock_guard lock(g_instanceMutex);
    // Returns the previous store, which is null if none was made yet.
    std::swap(g_instance, store);
    return store;
}

QString SettingsStore::filePath(const QString &application) const
{
    // Application names come from client names and may hold anything: keep
    // letters (Chinese included) readable and escape what a file name cannot hold.
    const QString folded = application.toCaseFolded();
    QString name;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar c = folded.at(i);
        const bool unsafe = c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"'
            || c == u'<' || c == u'>' || c == u'|' || c == u'%' || c.unicode() < 0x20 || (i == 0 && c == u'.');
        if (unsafe)
            name += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            name += c;
    }
    if (name.isEmpty())
        name = QStringLiteral("%");
    return m_directory + u'/' + name + QStringLiteral(".ini");
}

QString SettingsStore::value(const QString &application, const QString &section, const QString &key,
                             const QString &defaultValue) const
{
    // The file is read again on every call, so changes by other processes are seen at once.
    const QList<Section> sections = load(filePath(application));
    for (const Section &s : sections) {
        if (!sameName(s.name, section))
            continue;
        for (const Entry &e : s.entries) {
            if (sameName(e.key, key))
                return e.value;
        }
    }
    return defaultValue;
}

bool SettingsStore::setValue(const QString &application, const QString &section, const QString &key,
                             const QString &value)
{
    // The write-through store is called first, and its failure does not stop the file write; the
    // result is false if either one fails.
    const bool through = !m_writeThrough || m_writeThrough->setValue(application, section, key, value);
    const QString path = filePath(application);
    QList<Section> sections = load(path);
    Section *target = nullptr;
    // No break here: the last matching section is the one changed.
    for (Section &s : sections) {
        if (sameName(s.name, section))
            target = &s;
    }
    if (!target) {
        sections.append(Section{section, {}});
        // The pointer is taken after the append and nothing is appended to sections while it is in
        // use.
        target = &sections.last();
    }
    bool found = false;
    // Every entry with a matching key gets the value.
    for (Entry &e : target->entries) {
        if (sameName(e.key, key)) {
            e.value = value;
            found = true;
        }
    }
    if (!found)
        target->entries.append(Entry{key, value});
    return save(path, sections) && through;
}

bool SettingsStore::remove(const QString &application, const QString &section, const QString &key)
{
    const bool through = !m_writeThrough || m_writeThrough->remove(application, section, key);
    const QString path = filePath(application);
    QList<Section> sections = load(path);
    bool removed = false;
    for (Section &s : sections) {
        if (sameName(s.name, section))
            removed |= s.entries.removeIf([&](const Entry &e) { return sameName(e.key, key); }) > 0;
    }
    // The file is rewritten only when an entry was removed; removing a key that is not there still
    // succeeds.
    return (!removed || save(path, sections)) && through;
}

bool SettingsStore::flag(const QString &application, const QString &section, const QString &key,
                         const QString &defaultValue) const
{
    // Nonzero numbers are true: "1" and "0.5" give true; "0", "yes" and an empty text give false.
    return numericValue(value(application, section, key, defaultValue)) != 0;
}

double SettingsStore::number(const QString &application, const QString &section, const QString &key,
                             double defaultValue, double low, double high) const
{
    // The default goes in as text with 17 significant digits, so it reads back as the same double;
    // a value outside low and high, or one that is not finite, gives the default, as "12" does for
    // the range 0 to 10.
    const double v = numericValue(value(application, section, key, QString::number(defaultValue, 'g', 17)));
    return std::isfinite(v) && v >= low && v <= high ? v : defaultValue;
}

double SettingsStore::numericValue(const QString &text)
{
    // Only a leading number counts: "3.5mm" gives 3.5 and "abc" gives 0.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

} // namespace korvada
