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
// Fails the current test when a child's error output holds an undefined-behaviour
// report of the sanitizer build (those reach only the error output); a test that
// expects the tool to fail would otherwise take the report's exit for that failure.
void failOnSanitizerReport(const QString &err);

} // namespace korvada::test
