/*
 * Parses each subcommand's arguments and keeps the list of subcommands. KORVADA_COMMAND
 * initializers append to a function-local static list; all() sorts it by name and find() scans it.
 * A CommandLine reads the command set by setCommand to head its help. While describe-only is set,
 * it throws HelpRequested with its option descriptions before parsing anything, which is how the
 * manual collects options. Parse failures become UsageError, an unknown option with up to three
 * suggestions from similarNames and didYouMean, and openConnection turns the single database
 * option given into a Connection.
 */
#include "Command.h"
#include "RunLanguage.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>

#include <QCommandLineParser>

#include <algorithm>

namespace korvada {

namespace {
// A function-local static exists before the first KORVADA_COMMAND initializer calls add, whatever
// order the files' static initializers run in.
QList<Command> &registry()
{
    static QList<Command> commands;
    return commands;
}
} // namespace

// Returns true only so the macro can store the result in a static bool, which is what makes
// registration run at start-up.
bool CommandRegistry::add(Command command)
{
    registry().append(std::move(command));
    return true;
}

// Sorts the shared list in place on every call, so callers see commands by name, not in
// registration order.
const QList<Command> &CommandRegistry::all()
{
    auto &commands = registry();
    std::sort(commands.begin(), commands.end(), [](const Command &a, const Command &b) { return a.name < b.name; });
    return commands;
}

// Exact, case-sensitive match on the name, scanning the whole list; nullptr when no command has
// it.
const Command *CommandRegistry::find(const QString &name)
{
    for (const Command &c : registry()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

namespace {

// Optimal string alignment distance: insertions, deletions, substitutions and
// transpositions of neighbours each count one.
int editDistance(const QString &a, const QString &b)
{
    // Example: "form" against "from" gives 1 through the transposition step below, where
    // insertions, deletions and substitutions alone would give 2.
    const qsizetype n = a.size(), m = b.size();
    // Row i, column j holds the distance between the first i characters of a and the first j of b;
    // row 0 and column 0 count from an empty prefix.
    QList<QList<int>> d(n + 1, QList<int>(m + 1, 0));
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // The last two characters are swapped neighbours, so one step from the cell two back
            // in each word is allowed.
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

} // namespace

// Example with "form": "from" is at distance 1 (allowed 1) and "format" at 2 but has "form" as its
// beginning, so both come back, "from" first.
QStringList similarNames(const QString &typed, const QStringList &names)
{
    const QString t = typed.toLower();
    // Two slips in a word of four letters or fewer make another word ("form", "zoom").
    const int allowed = t.size() <= 4 ? 1 : 2;
    QList<std::pair<int, QString>> found;
    for (const QString &name : names) {
        // Compared before lowering case, so a name differing from the typed word only in case
        // stays in, at distance 0.
        if (name == typed)
            continue;
        const int distance = editDistance(t, name.toLower());
        // A beginning of two letters or more names a family ("pr": print, printer, preview).
        const bool prefix = t.size() >= 2 && name.startsWith(t, Qt::CaseInsensitive);
        if (distance <= allowed || prefix)
            found.append({distance, name});
    }
    // Pairs sort by distance, then alphabetically by name, so ties come out in name order.
    std::sort(found.begin(), found.end());
    QStringList out;
    // A name given twice is kept once, at its first (smallest) distance.
    for (const auto &f : std::as_const(found)) {
        if (!out.contains(f.second))
            out.append(f.second);
    }
    return out.mid(0, 3);
}

// Two names give "Did you mean --from or --format?"; three give "a, b or c"; the template and " or
// " both pass through RunLanguage::tool.
QString didYouMean(const QStringList &names, const QString &quote)
{
    if (names.isEmpty())
        return QString();
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(quote + name + quote);
    const QString last = quoted.takeLast();
    return RunLanguage::tool("Did you mean %1?")
        .arg(quoted.isEmpty() ? last : quoted.join(QStringLiteral(", ")) + RunLanguage::tool(" or ") + last);
}

namespace {
// Process-wide state read by every CommandLine constructor; the manual sets both around each
// command's run and clears them afterwards.
const Command *g_command = nullptr;
bool g_describeOnly = false;

// The usage header appears only when a command is set. leftJustified pads each option head to 26
// columns without cutting a longer one, which then pushes its description to the right.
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

CommandLine::CommandLine(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions,
                         const DatabaseOptions &databases)
    : m_known(databases.names + valueOptions)
    , m_flags(flagOptions)
{
    const QString command = g_command ? g_command->name : QString();
    QList<OptionHelp> described;
    QCommandLineParser parser;
    // A single dash before a word reads as a long option, so -db means --db.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options written after a positional argument are still parsed as options.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const QString &name : std::as_const(m_known)) {
        described.append(describeOption(command, name, true));
        parser.addOption(QCommandLineOption(name, described.last().description, described.last().valueName));
    }
    for (const QString &name : std::as_const(m_flags)) {
        described.append(describeOption(command, name, false));
        parser.addOption(QCommandLineOption(name, described.last().description));
    }
    // Known, so that they get the command's own refusal instead of "unknown option".
    QStringList refused;
    for (const QString &name : DatabaseOptions().names) {
        if (!databases.names.contains(name)) {
            refused.append(name);
            parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("VALUE")));
        }
    }
    // Taken off by main before any command sees its arguments.
    described.append({QStringLiteral("language"), QStringLiteral("NAME"),
                      QStringLiteral("the run's language: English, Chinese or a column of the Language table")});
    described.append({QStringLiteral("help"), QString(), QStringLiteral("shows this help and exits")});
    // Both -h and --help select help; "language" is described but not added here.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    // Thrown before parse, so the arguments are never read; this lets the manual run a command
    // with an empty argument list.
    if (g_describeOnly)
        throw HelpRequested(helpText(described), described);

    // QCommandLineParser takes the first element as the program name, so one is put in front.
    if (!parser.parse(QStringList{QStringLiteral("korvada")} + args)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            // Only the first unknown option is reported; a one-letter name is shown with one dash,
            // others with two.
            const QString typed = parser.unknownOptionNames().first();
            const QStringList similar =
                similarNames(typed, m_known + m_flags + QStringList{QStringLiteral("help")});
            QStringList options;
            for (const QString &name : similar)
                options.append(QStringLiteral("--") + name);
            throw UsageError(RunLanguage::tool("unknown option %1%2").arg(typed.size() == 1 ? u"-" : u"--", typed),
                             didYouMean(options, QString()));
        }
        // Qt's own sentence names the option: a missing or an unexpected value.
        throw UsageError(parser.errorText().replace(QStringLiteral("'"), QString()).toLower().remove(u'.'));
    }
    // Checked only after a successful parse, so an unknown option is reported even when --help is
    // also given.
    if (parser.isSet(help))
        throw HelpRequested(helpText(described), described);
    // A database option this command does not take parsed fine above and is refused here, with the
    // command's own refusal text when it has one.
    for (const QString &name : std::as_const(refused)) {
        if (parser.isSet(name))
            throw UsageError(databases.refusal.isEmpty() ? RunLanguage::tool("--%1 is not an option of %2").arg(name, command)
                                                         : databases.refusal);
    }
    for (const QString &name : std::as_const(m_known)) {
        if (parser.isSet(name))
            m_values.insert(name, parser.value(name));
    }
    // A flag is stored with an empty value, so has() sees it and value() returns an empty string
    // for it.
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

// Absent gives the fallback; "12" gives 12; "1.5" or an empty value throws UsageError naming the
// option.
int CommandLine::intValue(const QString &option, int fallback) const
{
    if (!has(option))
        return fallback;
    bool ok = false;
    const int v = value(option).toInt(&ok);
    if (!ok)
        throw UsageError(RunLanguage::tool("option --%1 needs a whole number, not '%2'").arg(option, value(option)));
    return v;
}

QString CommandLine::workstation() const
{
    return value(QStringLiteral("workstation"), Connection::defaultWorkstation());
}

std::unique_ptr<Connection> CommandLine::openConnection() const
{
    // Exactly one of --db, --odbc and --pg must be given: none, or --db with --pg, both count
    // wrong and throw UsageError.
    const int named = int(has(QStringLiteral("db"))) + int(has(QStringLiteral("odbc"))) + int(has(QStringLiteral("pg")));
    if (named != 1)
        throw UsageError(RunLanguage::tool("name the database with either --db PATH (SQLite), --odbc \"DRIVER={FreeTDS};…\" "
                                        "or --pg \"host=… dbname=… user=…\""));
    if (has(QStringLiteral("db")))
        return Connection::openSqlite(value(QStringLiteral("db")), Connection::SqliteMode::MustExist, workstation());
    if (has(QStringLiteral("pg")))
        return Connection::openPostgres(value(QStringLiteral("pg")), workstation());
    return Connection::openOdbc(value(QStringLiteral("odbc")), workstation());
}

} // namespace korvada
