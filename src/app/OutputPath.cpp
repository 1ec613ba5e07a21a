#include "OutputPath.h"
#include "RunLanguage.h"

#include "Command.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace korvada::OutputPath {

namespace {

constexpr int MaxLinks = 40; // the kernel's own limit on links in one lookup

// Which file of the database of --db a write to `path` would replace: an
// empty suffix for the database itself, "-wal" and the like for SQLite's
// files beside it, nothing when it is none of them.
std::optional<QString> databaseFileAt(const CommandLine &cl, const QString &path)
{
    if (!cl.has(QStringLiteral("db")))
        return std::nullopt;
    const QString db = cl.value(QStringLiteral("db"));
    const QString reached = reachedPath(path);
    struct stat out {};
    const bool exists = ::stat(QFile::encodeName(reached).constData(), &out) == 0;
    // SQLite names its files after the path it was given or, in newer
    // versions, after the file that path leads to: both count.
    const QString bases[] = {QDir::cleanPath(QFileInfo(db).absoluteFilePath()), reachedPath(db)};
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        for (const QString &base : bases) {
            if (reached == base + suffix)
                return suffix;
            struct stat file {};
            if (exists && ::stat(QFile::encodeName(base + suffix).constData(), &file) == 0 && file.st_dev == out.st_dev
                && file.st_ino == out.st_ino)
                return suffix;
        }
    }
    return std::nullopt;
}

QString whichFile(const QString &suffix)
{
    return suffix.isEmpty() ? RunLanguage::tool("the database of --db")
                            : RunLanguage::tool("SQLite's %1 file of the database of --db").arg(suffix);
}

} // namespace

QString reachedPath(const QString &path)
{
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int hop = 0; hop < MaxLinks; ++hop) {
        const QFileInfo info(p);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (!folder.isEmpty() && !info.fileName().isEmpty())
            p = folder + u'/' + info.fileName();
        char target[PATH_MAX];
        const ssize_t n = ::readlink(QFile::encodeName(p).constData(), target, sizeof target);
        if (n <= 0 || n == ssize_t(sizeof target))
            return p;
        const QString to = QFile::decodeName(QByteArray(target, qsizetype(n)));
        p = QDir::cleanPath(QDir::isAbsolutePath(to) ? to : QFileInfo(p).absolutePath() + u'/' + to);
    }
    return p;
}

void checkFile(const CommandLine &cl, const QString &path, const QString &option)
{
    const QFileInfo file(path);
    if (file.fileName().isEmpty() || file.isDir())
        throw UsageError(RunLanguage::tool("--%1: '%2' is a folder, not a file").arg(option, path));
    if (const auto suffix = databaseFileAt(cl, path))
        throw UsageError(RunLanguage::tool("--%1 '%2' is %3: refused, nothing was written").arg(option, path, whichFile(*suffix)));
    // The folder the file would land in, after any link.
    const QFileInfo folder(QFileInfo(reachedPath(path)).absolutePath());
    if (!folder.isDir())
        throw UsageError(RunLanguage::tool("--%1: the folder of '%2' does not exist").arg(option, path));
}

void checkFolder(const CommandLine &cl, const QString &path, const QString &option, const QRegularExpression &written)
{
    if (const auto suffix = databaseFileAt(cl, path))
        throw UsageError(RunLanguage::tool("--%1 '%2' is %3: refused, nothing was written").arg(option, path, whichFile(*suffix)));
    const QDir dir(path);
    if (!dir.exists() || !cl.has(QStringLiteral("db")))
        return;
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!written.match(name).hasMatch())
            continue;
        if (const auto suffix = databaseFileAt(cl, dir.filePath(name)))
            throw UsageError(RunLanguage::tool("--%1 '%2' holds '%3', which is %4: refused, nothing was written")
                                 .arg(option, path, name, whichFile(*suffix)));
    }
}

} // namespace korvada::OutputPath
