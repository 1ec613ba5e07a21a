#include "ToolRun.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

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
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace korvada::test
