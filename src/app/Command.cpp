#include "Command.h"

#include "common/Error.h"
#include "db/Connection.h"

#include <QCommandLineParser>

namespace korvada {

namespace {
QList<Command> &registry()
{
    static QList<Command> commands;
    return commands;
}
} // namespace

bool CommandRegistry::add(Command command)
{
    registry().append(std::move(command));
    return true;
}

const QList<Command> &CommandRegistry::all()
{
    auto &commands = registry();
    std::sort(commands.begin(), commands.end(), [](const Command &a, const Command &b) { return a.name < b.name; });
    return commands;
}

const Command *CommandRegistry::find(const QString &name)
{
    for (const Command &c : registry()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

namespace {
const Command *g_command = nullptr;
bool g_describeOnly = false;

QString helpText(const QList<OptionHelp> &options)
{
    QString text;
    if (g_command)
        text += QStringLiteral("usage: korvada %1\n\n%2\n\n").arg(g_command->usage, g_command->summary);
    text += QStringLiteral("options:\n");
    for (const OptionHelp &o : options) {
        const QString head = QStringLiteral("  --") + o.name + (o.valueName.isEmpty() ? QString() : u' ' + o.valueName);
        text += head.leftJustified(26) + QStringLiteral("  ") + o.description + u'\n';
    }
    return text;
}
} // namespace

void CommandLine::setCommand(const Command *command)
{
    g_command = command;
}

void CommandLine::setDescribeOnly(bool on)
{
    g_describeOnly = on;
}

CommandLine::CommandLine(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions)
    : m_known(QStringList{QStringLiteral("db"), QStringLiteral("odbc"), QStringLiteral("pg"), QStringLiteral("workstation")} + valueOptions)
    , m_flags(flagOptions)
{
    const QString command = g_command ? g_command->name : QString();
    QList<OptionHelp> described;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const QString &name : std::as_const(m_known)) {
        described.append(describeOption(command, name, true));
        parser.addOption(QCommandLineOption(name, described.last().description, described.last().valueName));
    }
    for (const QString &name : std::as_const(m_flags)) {
        described.append(describeOption(command, name, false));
        parser.addOption(QCommandLineOption(name, described.last().description));
    }
    described.append({QStringLiteral("help"), QString(), QStringLiteral("shows this help and exits")});
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    if (g_describeOnly)
        throw HelpRequested(helpText(described), described);

    if (!parser.parse(QStringList{QStringLiteral("korvada")} + args)) {
        if (!parser.unknownOptionNames().isEmpty())
            throw UsageError(QStringLiteral("unknown option --%1").arg(parser.unknownOptionNames().first()));
        // Qt's own sentence names the option: a missing or an unexpected value.
        throw UsageError(parser.errorText().replace(QStringLiteral("'"), QString()).toLower().remove(u'.'));
    }
    if (parser.isSet(help))
        throw HelpRequested(helpText(described), described);
    for (const QString &name : std::as_const(m_known)) {
        if (parser.isSet(name))
            m_values.insert(name, parser.value(name));
    }
    for (const QString &name : std::as_const(m_flags)) {
        if (parser.isSet(name))
            m_values.insert(name, QString());
    }
    m_positional = parser.positionalArguments();
}

bool CommandLine::has(const QString &option) const
{
    return m_values.contains(option);
}

QString CommandLine::value(const QString &option, const QString &fallback) const
{
    return m_values.value(option, fallback);
}

int CommandLine::intValue(const QString &option, int fallback) const
{
    if (!has(option))
        return fallback;
    bool ok = false;
    const int v = value(option).toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("option --%1 needs a whole number, not '%2'").arg(option, value(option)));
    return v;
}

QString CommandLine::workstation() const
{
    return value(QStringLiteral("workstation"), Connection::defaultWorkstation());
}

std::unique_ptr<Connection> CommandLine::openConnection() const
{
    const int named = int(has(QStringLiteral("db"))) + int(has(QStringLiteral("odbc"))) + int(has(QStringLiteral("pg")));
    if (named != 1)
        throw UsageError(QStringLiteral("name the database with either --db PATH (SQLite), --odbc \"DRIVER={FreeTDS};…\" "
                                        "or --pg \"host=… dbname=… user=…\""));
    if (has(QStringLiteral("db")))
        return Connection::openSqlite(value(QStringLiteral("db")), Connection::SqliteMode::MustExist, workstation());
    if (has(QStringLiteral("pg")))
        return Connection::openPostgres(value(QStringLiteral("pg")), workstation());
    return Connection::openOdbc(value(QStringLiteral("odbc")), workstation());
}

} // namespace korvada
