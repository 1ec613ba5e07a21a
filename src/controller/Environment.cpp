/*
 * Answers where the program runs from the session companion, the host name and the settings store.
 * Each answer falls back instead of failing.
 */
#include "controller/Environment.h"

#include "common/SettingsStore.h"
#include "controller/Companions.h"

#include <QSysInfo>
#include <QWindow>
#include <exception>

namespace korvada {

QString Environment::clientName()
{
    const auto session = CompanionRegistry::createAs<TerminalSession>(kSessionProgId);
    if (!session)
        return QString();
    // A companion that throws counts as no remote session.
    try {
        return session->Clientname();
    } catch (const std::exception &) {
        return QString();
    }
}

QString Environment::computerName()
{
    return QSysInfo::machineHostName();
}

QString Environment::workstationName(const QString &client)
{
    return client.isEmpty() ? computerName() : client;
}

int Environment::platformVersion()
{
    return 2;
}

QString Environment::builtInSoftwareName()
{
    return QStringLiteral("岚舟");
}

QString Environment::softwareName()
{
    // Read from the process-wide store at each call, so installing another store changes the
    // answer.
    const QString stored =
        SettingsStore::instance().value(QStringLiteral("Software"), QStringLiteral("Version"), QStringLiteral("Rjmc"));
    return stored.isEmpty() ? builtInSoftwareName() : stored;
}

void Environment::keepOnTop(QWindow *window, bool on)
{
    if (window)
        window->setFlag(Qt::WindowStaysOnTopHint, on);
}

} // namespace korvada
