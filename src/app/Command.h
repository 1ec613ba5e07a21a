#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

namespace korvada {

class Connection;

struct Command;

// The database options a command takes: those it names are listed in its
// help; another one given is refused with `refusal`.
struct DatabaseOptions
{
    QStringList names{QStringLiteral("db"), QStringLiteral("odbc"), QStringLiteral("pg"), QStringLiteral("workstation")};
    QString refusal;
};

// The parsed arguments of one subcommand: options (--name value, --name=value,
// flags) and positional arguments, read by QCommandLineParser. Unknown options
// are an error, so a typo never passes silently.
class CommandLine
{
public:
    // `valueOptions` take a value, `flagOptions` do not; the database options
    // are those of `databases`. Throws UsageError on a bad argument and
    // HelpRequested for -h/--help (or while the manual is being written).
    CommandLine(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions = {},
                const DatabaseOptions &databases = {});

    // The subcommand being run, whose usage and summary head its help.
    static void setCommand(const Command *command);
    // While set, every CommandLine describes its options instead of parsing.
    static void setDescribeOnly(bool on);

    bool has(const QString &option) const;
    QString value(const QString &option, const QString &fallback = QString()) const;
    int intValue(const QString &option, int fallback) const;
    QStringList positional() const { return m_positional; }

    // The database the user named: --db PATH (an existing SQLite file) or
    // --odbc "DRIVER={FreeTDS};…" (SQL Server). Throws korvada::Error.
    std::unique_ptr<Connection> openConnection() const;
    QString workstation() const;

private:
    QStringList m_known;
    QStringList m_flags;
    QHash<QString, QString> m_values;
    QStringList m_positional;
};

// One option as --help and the manual describe it.
struct OptionHelp
{
    QString name;
    QString valueName; // empty for a flag
    QString description;
};

// The description of `option` as `command` reads it (most options mean the
// same in every command); empty when nobody wrote one.
OptionHelp describeOption(const QString &command, const QString &option, bool takesValue);

// -h/--help: the command's help text, printed on standard output (status 0).
class HelpRequested : public std::runtime_error
{
public:
    HelpRequested(QString text, QList<OptionHelp> options)
        : std::runtime_error("help"), m_text(std::move(text)), m_options(std::move(options))
    {
    }
    QString text() const { return m_text; }
    const QList<OptionHelp> &options() const { return m_options; }

private:
    QString m_text;
    QList<OptionHelp> m_options;
};

// The manual page korvada(1) in roff, from every command's own options.
QString manPage();

// A usage mistake (exit status 2) as opposed to a failure of the work (1).
// `hint` is a second line such as "Did you mean --from?".
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString &text, const QString &hint = QString())
        : std::runtime_error(text.toStdString()), m_text(text), m_hint(hint)
    {
    }
    QString text() const { return m_text; }
    QString hint() const { return m_hint; }

private:
    QString m_text;
    QString m_hint;
};

// The names within a typing slip of `typed` (a transposition, a letter too
// many, too few or wrong; one for words of up to four letters, else two),
// or that begin with it; the closest first, at most three.
QStringList similarNames(const QString &typed, const QStringList &names);
// "Did you mean 'list'?" or "Did you mean --from or --format?"; empty
// without a name. `quote` wraps each name ("'" for commands, none for options).
QString didYouMean(const QStringList &names, const QString &quote);

struct Command
{
    QString name;
    QString usage;   // e.g. "demo-db PATH [--count N]"
    QString summary; // one line
    std::function<int(const QStringList &args)> run; // exit status
};

// The subcommands, filled by KORVADA_COMMAND at start-up.
class CommandRegistry
{
public:
    static bool add(Command command);
    static const QList<Command> &all();
    static const Command *find(const QString &name);
};

} // namespace korvada

// Registers a subcommand from its own .cpp file in src/app:
//   KORVADA_COMMAND(list, "list --db PATH …", "lists the vouchers", [](const QStringList &args) { … return 0; });
#define KORVADA_COMMAND(id, usage, summary, ...)                                                                      \
    static const bool korvada_command_registered_##id = ::korvada::CommandRegistry::add(                            \
        ::korvada::Command{QStringLiteral(#id).replace(u'_', u'-'), QStringLiteral(usage), QStringLiteral(summary),  \
                           __VA_ARGS__})
