/*
 * Runs the built korvada executable as a child process and collects its status and UTF-8 output.
 * Every run's error output goes through the sanitizer check, so an undefined-behaviour report
 * fails the calling test even when the exit status is what the test expects.
 */
#include "ToolRun.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace korvada::test {

QString toolPath()
{
    const QString path = qEnvironmentVariable("KORVADA_BINARY_DIR") + QStringLiteral("/src/app/korvada");
    return QFile::exists(path) ? path : QString();
}

ToolRun runTool(const QStringList &args, const QString &settingsDir)
{
    QProcess p;
    if (!settingsDir.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVADA_SETTINGS_DIR"), settingsDir);
        p.setProcessEnvironment(env);
    }
    p.start(toolPath(), args);
    if (!p.waitForFinished(120000))
        qFatal("korvada did not finish: %s", qPrintable(args.join(u' ')));
    // A crashed or killed child gets status -1, because exitCode only holds the tool's own value
    // after a normal exit.
    const ToolRun run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                      QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    failOnSanitizerReport(run.err);
    return run;
}

void failOnSanitizerReport(const QString &err)
{
    if (err.contains(QLatin1String(": runtime error: ")))
        QTest::qFail(qPrintable(QStringLiteral("korvada: ") + err), __FILE__, __LINE__);
}

} // namespace korvada::test
