#pragma once

#include <QRegularExpression>
#include <QString>

namespace korvada {

class CommandLine;

// Checks of a path the tool is told to write (--pdf FILE, --png DIR), made
// before the database or the output is opened: a refused path leaves both
// as they were. Each throws UsageError (exit status 2) with one line.
namespace OutputPath {

// Refuses `path`, given with --`option`, when it is the database of --db or
// one of the files SQLite keeps beside it (-journal, -wal, -shm), also through
// symbolic links and before such a file exists; a second name of the database
// (a hard link) too. For a file it also refuses an existing folder and a path
// whose folder does not exist.
void checkFile(const CommandLine &cl, const QString &path, const QString &option);

// Refuses the folder `path` as checkFile refuses a file (except that a
// missing folder is fine: it will be made), and every entry already in it
// named like the files the command writes there (`written`) that would
// replace the database or its files.
void checkFolder(const CommandLine &cl, const QString &path, const QString &option, const QRegularExpression &written);

// The file a write to `path` reaches: every symbolic link on the way and at
// the end followed, also one naming a file that does not exist (yet).
QString reachedPath(const QString &path);

} // namespace OutputPath

} // namespace korvada
