#pragma once

#include <QString>
#include <QStringList>

namespace korvada::test {

// One run of the korvada tool built beside the tests (KORVADA_BINARY_DIR).
struct ToolRun
{
    int status = -1; // -1: crashed
    QString out;
    QString err;
};

// The tool's path, or empty when it is not built.
QString toolPath();
// Runs the tool to its end (a tool that hangs for two minutes ends the test
// program); `settingsDir` non-empty: the run's KORVADA_SETTINGS_DIR.
ToolRun runTool(const QStringList &args, const QString &settingsDir = QString());

} // namespace korvada::test
