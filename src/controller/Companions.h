#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace korvada {

class Connection;

// Companion components of the host suite, created by name (ProgID) at run
// time. A host registers a factory per name; a name without a factory, or a
// factory that fails, yields no component, and every caller copes with that.
class Companion
{
public:
    virtual ~Companion() = default;
};

// "Ombrel.Gauge": the progress display of long operations.
class ProgressComponent : public Companion
{
public:
    virtual void setStartend(bool running) = 0;
    virtual void setTitle(const QString &title) = 0;
};

// "Tellun.Session": the remote-desktop session the process runs in.
class TerminalSession : public Companion
{
public:
    // The client machine's name, empty outside a remote session.
    virtual QString Clientname() = 0;
};

// "LZ_FLANG.LANCLS": the suite's translation of interface texts.
class LanguageComponent : public Companion
{
public:
    // Loads the translations `query` selects (the source texts in `keyColumn`);
    // may hand back another connection through `connection`. Returns the number loaded.
    virtual int Sqlcx(std::shared_ptr<Connection> &connection, const QString &query, const QString &keyColumn) = 0;
    // Translates a window's texts; may replace the window.
    virtual void Translang(QObject *&window) = 0;
    // The translation of one text.
    virtual QString findxm(const QString &text) = 0;
};

class CompanionRegistry
{
public:
    using Factory = std::function<std::shared_ptr<Companion>()>;

    // Names compare without regard to case. The session and language
    // components have built-in factories until a host replaces or removes them.
    static void registerFactory(const QString &progId, Factory factory);
    static void unregister(const QString &progId);
    static bool isRegistered(const QString &progId);
    // Restores the built-in factories only.
    static void resetToDefaults();

    // The component, or null when the name is unknown or its factory fails.
    static std::shared_ptr<Companion> create(const QString &progId);
    template<class T>
    static std::shared_ptr<T> createAs(const QString &progId)
    {
        return std::dynamic_pointer_cast<T>(create(progId));
    }
};

inline const QString kGaugeProgId = QStringLiteral("Ombrel.Gauge");
inline const QString kSessionProgId = QStringLiteral("Tellun.Session");
inline const QString kLanguageProgId = QStringLiteral("LZ_FLANG.LANCLS");

} // namespace korvada
