/*
 * Starts the command-line tool and runs the one command named by the first argument. Before the Qt
 * application exists it picks the offscreen platform when there is no display and sets a private
 * runtime folder. Next it installs the run's language, and only then builds any message, so every
 * later line uses that language. Version, manual and usage requests are answered here. Anything
 * else goes to a registered command, and its exceptions are turned into the exit codes that
 * printUsage lists: 0 done, 1 failed, 2 usage error.
 */
#include "Command.h"
#include "RunLanguage.h"
#include "ToolPrompt.h"

#include <korvada/Error.h>
#include "common/SettingsStore.h"
#include "controller/Environment.h"

#include <QDir>
#include <QFile>

#ifdef KORVADA_HAVE_WIDGETS
#include <QApplication>
#include <QMessageBox>
#else
#include <QGuiApplication>
#endif

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvada;

namespace {

// Each registered command's usage and summary, then the notes shared by all commands; the caller
// picks the stream (stderr for a bare call, stdout when help is asked for).
void printUsage(FILE *out)
{
    QString text = QStringLiteral("usage: korvada COMMAND [OPTIONS] [ARGS]\n"
                                  "       korvada COMMAND --help | korvada --version\n\ncommands:\n");
    for (const Command &c : CommandRegistry::all())
        text += QStringLiteral("  %1\n      %2\n").arg(c.usage, c.summary);
    text += QStringLiteral("\nthe database: --db PATH (SQLite), --odbc \"DRIVER={FreeTDS};SERVER=…;PORT=1433;DATABASE=…;"
                           "UID=…;PWD=…;TDS_Version=7.4;ClientCharset=UTF-8\" (SQL Server) or --pg \"host=… dbname=… "
                           "user=…\" or a postgresql:// URL (PostgreSQL); --workstation NAME overrides the machine name\n"
                           "the language: --language English|Chinese|COLUMN for one run, else the stored interface "
                           "language, else LANGUAGE, LC_ALL, LC_MESSAGES or LANG; English when none is set\n"
                           "exit status: 0 done, 1 failed, 2 usage error, 130 cancelled\n");
    std::fputs(text.toUtf8().constData(), out);
}

// Only the candidates for the spelling hint of unknownCommand.
QStringList commandNames()
{
    QStringList names;
    for (const Command &c : CommandRegistry::all())
        names.append(c.name);
    return names;
}

// Returns 2, the usage-error status, so callers can return its result directly; the hint line is
// added only when didYouMean finds a close enough name.
int unknownCommand(const QString &name)
{
    QString text = QStringLiteral("korvada: ") + RunLanguage::tool("unknown command '%1'").arg(name) + u'\n';
    const QString hint = didYouMean(similarNames(name, commandNames()), QStringLiteral("'"));
    if (!hint.isEmpty())
        text += hint + u'\n';
    text += RunLanguage::tool("Try 'korvada --help'.") + u'\n';
    std::fputs(text.toUtf8().constData(), stderr);
    return 2;
}

// Either an X11 or a Wayland display counts; an empty variable counts as unset.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Qt warns on stderr when XDG_RUNTIME_DIR is unset (root shells, CI); a
// private folder keeps the tool's stderr to its own one-line messages.
void ensureRuntimeDir()
{
    // A runtime folder the environment already names is left alone.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // One folder per user id, so two users of the same temp folder do not share one.
    const QByteArray dir = QFile::encodeName(QDir::tempPath()) + "/korvada-runtime-" + QByteArray::number(getuid());
    ::mkdir(dir.constData(), 0700);
    struct stat st {};
    // mkdir fails when the folder already exists, perhaps made by another user or with wider
    // rights, so the folder is used only if it is ours and exactly 0700; otherwise the variable
    // stays unset.
    if (::stat(dir.constData(), &st) == 0 && st.st_uid == getuid() && (st.st_mode & 0777) == 0700)
        qputenv("XDG_RUNTIME_DIR", dir);
}

// The window's start from a desktop has no terminal to read the message on.
void showOnDesktop(const QString &command, const QString &text)
{
#ifdef KORVADA_HAVE_WIDGETS
    // Only the preview command, started without a terminal on stderr and on a real screen, gets a
    // box; in every other case the stderr line is enough.
    if (command != QLatin1String("preview") || isatty(STDERR_FILENO) == 1
        || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QMessageBox::critical(nullptr, QStringLiteral("Korvada"), text.trimmed());
#else
    Q_UNUSED(command);
    Q_UNUSED(text);
#endif
}

// --language, else the interface language stored for the user, else the
// locale; the tool speaks English when nothing is set.
QString runLanguage(QStringList &args)
{
    // args is taken by reference so that the language option can be taken out before the command
    // reads the rest.
    QString name = RunLanguage::takeOption(args);
    // The interface language stored for this workstation's client name in the user settings.
    if (name.isEmpty())
        name = RunLanguage::normalised(SettingsStore::instance().value(
            Environment::clientName() + QStringLiteral("LZ语言"), QStringLiteral("财务"), QStringLiteral("语言"), QString()));
    if (name.isEmpty())
        name = RunLanguage::fromLocale(QProcessEnvironment::systemEnvironment());
    return name.isEmpty() ? QStringLiteral("English") : name;
}

} // namespace

// The environment variables are set before the application object is built, because Qt reads them
// when it starts.
int main(int argc, char **argv)
{
    // Printing and drawing need a GUI application even without a screen.
    if (!hasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureRuntimeDir();
#ifdef KORVADA_HAVE_WIDGETS
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("korvada"));

    QCoreApplication::setApplicationVersion(QStringLiteral(KORVADA_VERSION));

    QStringList args = QCoreApplication::arguments().mid(1);
    try {
        // A bad language name is a usage error and ends the run with 2 before any command is
        // looked up.
        RunLanguage::install(runLanguage(args));
    } catch (const UsageError &e) {
        std::fprintf(stderr, "korvada: %s\n", e.text().toUtf8().constData());
        return 2;
    }
    // --version counts only as the first argument.
    if (!args.isEmpty() && (args.first() == QLatin1String("--version") || args.first() == QLatin1String("-V"))) {
        std::printf("korvada %s\n", KORVADA_VERSION);
        return 0;
    }
    // Exactly "help --man"; "help --man X" falls through to the usage text.
    if (args.size() == 2 && args.first() == QLatin1String("help") && args.at(1) == QLatin1String("--man")) {
        std::fputs(manPage().toUtf8().constData(), stdout);
        return 0;
    }
    // "help COMMAND" is "COMMAND --help".
    if (args.size() == 2 && args.first() == QLatin1String("help")) {
        if (!CommandRegistry::find(args.at(1)))
            return unknownCommand(args.at(1));
        args = QStringList{args.at(1), QStringLiteral("--help")};
    }
    // A bare call prints usage on stderr and exits 2; help, --help or -h print it on stdout and
    // exit 0; a "help" with more than one word also lands here.
    if (args.isEmpty() || args.first() == QLatin1String("help") || args.first() == QLatin1String("--help")
        || args.first() == QLatin1String("-h")) {
        printUsage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    const Command *command = CommandRegistry::find(name);
    if (!command)
        return unknownCommand(name);
    // The command and the tool's prompt are installed before it runs, so its questions and usage
    // errors know which command they belong to.
    CommandLine::setCommand(command);
    Prompt::install(std::make_shared<ToolPrompt>(name));
    try {
        return command->run(args);
    } catch (const HelpRequested &help) {
        std::fputs(help.text().toUtf8().constData(), stdout);
        return 0;
    } catch (const UsageError &e) {
        // What is wrong in one line, and where to read more: the usage line
        // of most commands is longer than the mistake.
        QString text = QStringLiteral("korvada %1: %2\n").arg(name, e.text().simplified());
        if (!e.hint().isEmpty())
            text += e.hint() + u'\n';
        text += RunLanguage::tool("Try 'korvada %1 --help'.").arg(name) + u'\n';
        std::fputs(text.toUtf8().constData(), stderr);
        showOnDesktop(name, text);
        return 2;
    } catch (const Error &e) {
        // One line: what failed, and where when that adds something.
        QString line = RunLanguage::own(e.description()); // the system's own failures are Chinese
        // The context is added only when the description does not already hold it, and is cut to
        // 300 characters; a description "cannot open" with context "/tmp/a" prints "cannot open
        // [/tmp/a]".
        if (!e.context().isEmpty() && !line.contains(e.context()))
            line += QStringLiteral(" [") + e.context().simplified().left(300) + u']';
        std::fprintf(stderr, "korvada %s: %s\n", name.toUtf8().constData(), line.simplified().toUtf8().constData());
        showOnDesktop(name, line.simplified());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "korvada %s: %s\n", name.toUtf8().constData(), e.what());
        showOnDesktop(name, QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
