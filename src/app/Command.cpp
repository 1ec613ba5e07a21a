#include "Command.h"

#include "common/Error.h"
#include "db/Connection.h"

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

CommandLine::CommandLine(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions)
    : m_known(valueOptions + QStringList{QStringLiteral("db"), QStringLiteral("odbc"), QStringLiteral("workstation")})
    , m_flags(flagOptions)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (!a.startsWith(QLatin1String("--")) || a == QLatin1String("--")) {
            if (a == QLatin1String("--")) {
                m_positional += args.mid(i + 1);
                break;
            }
            m_positional.append(a);
            continue;
        }
        QString name = a.mid(2);
        QString val;
        bool inlineValue = false;
        const qsizetype eq = name.indexOf(u'=');
        if (eq >= 0) {
            val = name.mid(eq + 1);
            name.truncate(eq);
            inlineValue = true;
        }
        if (m_flags.contains(name)) {
            if (inlineValue)
                throw UsageError(QStringLiteral("option --%1 takes no value").arg(name));
            m_values.insert(name, QString());
        } else if (m_known.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    throw UsageError(QStringLiteral("option --%1 needs a value").arg(name));
                val = args.at(++i);
            }
            m_values.insert(name, val);
        } else {
            throw UsageError(QStringLiteral("unknown option --%1").arg(name));
        }
    }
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
    const bool db = has(QStringLiteral("db"));
    const bool odbc = has(QStringLiteral("odbc"));
    if (db == odbc)
        throw UsageError(QStringLiteral("name the database with either --db PATH (SQLite) or --odbc \"DRIVER={FreeTDS};…\""));
    if (db)
        return Connection::openSqlite(value(QStringLiteral("db")), Connection::SqliteMode::MustExist, workstation());
    return Connection::openOdbc(value(QStringLiteral("odbc")), workstation());
}

} // namespace korvada
