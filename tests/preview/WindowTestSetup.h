#pragma once

#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/Companions.h"
#include "controller/PreviewSession.h"
#include "facade/CPreviewAccess.h"
#include "output/FontAlias.h"
#include "preview/PreviewWindow.h"

#include <QTemporaryDir>
#include <memory>

namespace korvada {

// What every window suite sets up once: Qt's runtime folder and the user's
// settings inside `dir`, no terminal-session companion (the workstation is the
// machine's), the scripted prompt that answers message boxes, the Song font
// alias, and the preview window opener of the facade's sessions.
inline void setUpWindowTests(const QTemporaryDir &dir, const std::shared_ptr<ScriptedPrompt> &prompt)
{
    static PreviewWindowOpener opener;
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    SettingsStore::install(std::make_shared<SettingsStore>(dir.filePath(QStringLiteral("settings"))));
    CompanionRegistry::unregister(kSessionProgId);
    Prompt::install(prompt);
    installFontAliases();
    CPreviewAccess::setWindowOpener(&opener);
}

// The window of the facade's session, or null.
inline PreviewWindowHost *loadedWindow()
{
    const std::shared_ptr<PreviewSession> session = CPreviewAccess::session();
    return session ? session->window() : nullptr;
}

} // namespace korvada
