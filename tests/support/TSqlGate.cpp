/*
 * Runs T-SQL statements through a node script in tools/tsql-gate and turns its verdict into an
 * outcome with a message. The statements are written to a temporary file, node runs check.mjs on
 * that file from the gate folder, and a normal exit with code 0 counts as passed. When node or the
 * parser package is missing, the result is Unavailable, or Failed if KORVADA_REQUIRE_TSQL_GATE is
 * exactly "1".
 */
#include "TSqlGate.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace korvada::test {

namespace {
QString sourceDir()
{
    // The environment variable overrides the folder fixed at build time.
    const QString env = qEnvironmentVariable("KORVADA_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(KORVADA_SOURCE_DIR_DEFAULT) : env;
}
} // namespace

TSqlGate::Result TSqlGate::check(const QStringList &statements)
{
    const bool required = qEnvironmentVariable("KORVADA_REQUIRE_TSQL_GATE") == QLatin1String("1");
    const Outcome missing = required ? Outcome::Failed : Outcome::Unavailable;
    const QString gateDir = QDir(sourceDir()).filePath(QStringLiteral("tools/tsql-gate"));
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return {missing, QStringLiteral("T-SQL gate: node is not installed")};
    if (!QFileInfo::exists(gateDir + QStringLiteral("/node_modules/@guanmingchiu/sqlparser-ts/package.json")))
        return {missing, QStringLiteral("T-SQL gate: run 'npm install' in %1").arg(gateDir)};

    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("korvada-tsql-XXXXXX.sql")));
    if (!file.open())
        return {Outcome::Failed, QStringLiteral("T-SQL gate: cannot write a temporary file")};
    // Statements are separated by a GO line, so {"a", "b"} is written as "a\nGO\nb".
    file.write(statements.join(QStringLiteral("\nGO\n")).toUtf8());
    file.close();

    QProcess p;
    p.setWorkingDirectory(gateDir);
    // Merging the two output channels lets the returned message carry both the script's output and
    // its errors.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(node, {QStringLiteral("check.mjs"), file.fileName()});
    if (!p.waitForFinished(120000)) {
        // After the two-minute wait the process is killed and then waited on again, so it has
        // ended before the function returns.
        p.kill();
        p.waitForFinished();
        return {Outcome::Failed, QStringLiteral("T-SQL gate: node did not finish")};
    }
    const QString output = QString::fromUtf8(p.readAll()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {Outcome::Failed, QStringLiteral("T-SQL gate rejected:\n") + output};
    return {Outcome::Passed, output};
}

} // namespace korvada::test
