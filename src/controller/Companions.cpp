/*
 * Keeps the process-wide table from case-folded ProgID to factory, seeded with the built-in
 * session and language factories on first use. Each access holds one mutex. create copies the
 * factory out under the lock, calls it outside the lock, and turns a thrown std::exception into a
 * null component.
 */
#include "controller/Companions.h"

#include "controller/DefaultCompanions.h"

#include <QHash>
#include <exception>
#include <mutex>

namespace korvada {

namespace {

QHash<QString, CompanionRegistry::Factory> defaults()
{
    QHash<QString, CompanionRegistry::Factory> map;
    map.insert(kSessionProgId.toCaseFolded(), [] { return std::make_shared<EnvironmentSession>(); });
    map.insert(kLanguageProgId.toCaseFolded(), [] { return std::make_shared<TableLanguage>(); });
    return map;
}

std::mutex g_mutex;

QHash<QString, CompanionRegistry::Factory> &factories()
{
    // A function-local static, so defaults() fills the table before the first registration or
    // lookup touches it.
    static QHash<QString, CompanionRegistry::Factory> map = defaults();
    return map;
}

} // namespace

void CompanionRegistry::registerFactory(const QString &progId, Factory factory)
{
    std::lock_guard lock(g_mutex);
    // An empty factory removes the name, just as unregister does.
    if (factory)
        factories().insert(progId.toCaseFolded(), std::move(factory));
    else
        factories().remove(progId.toCaseFolded());
}

void CompanionRegistry::unregister(const QString &progId)
{
    std::lock_guard lock(g_mutex);
    factories().remove(progId.toCaseFolded());
}

bool CompanionRegistry::isRegistered(const QString &progId)
{
    std::lock_guard lock(g_mutex);
    return factories().contains(progId.toCaseFolded());
}

void CompanionRegistry::resetToDefaults()
{
    std::lock_guard lock(g_mutex);
    factories() = defaults();
}

std::shared_ptr<Companion> CompanionRegistry::create(const QString &progId)
{
    Factory factory;
    {
        std::lock_guard lock(g_mutex);
        // Copied out so that a factory which calls back into the registry does not block on the
        // non-recursive mutex.
        factory = factories().value(progId.toCaseFolded());
    }
    if (!factory)
        return nullptr;
    // A component that cannot be created counts as absent, like an unregistered one.
    try {
        return factory();
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace korvada
