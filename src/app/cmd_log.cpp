/*
 * Runs the log command, which reads the print log through PrintLog. Without --run it lists the
 * runs, filtered by --from, --to and --voucher. With --run it shows that run's details and its
 * vouchers. Output is either padded text tables, whose texts from the database are escaped, or
 * indented JSON. Options are checked before the database is opened. A database without the log
 * table prints a note and exits 0, not an error.
 */
#include "Command.h"
#include "RunLanguage.h"
#include "OptionValues.h"
#include "TerminalText.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "printer/PrintLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace korvada;

namespace {

QString timeText(const QDateTime &t)
{
    // An invalid time, such as a run that has not ended, gives an empty text.
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString outputText(const LoggedRun &r)
{
    // A positive job number is shown after the output; for example, output "P" with job 42 gives
    // "P job 42". A job of zero or less shows the output alone.
    return r.job > 0 ? RunLanguage::tool("%1 job %2").arg(r.output).arg(r.job) : r.output;
}

QString stateText(const LoggedRun &r)
{
    // The log keeps the English word; the run's language shows it.
    const QString state = RunLanguage::tool(LoggedRun::stateName(r.state).toUtf8().constData());
    // A stored message is added after ": ".
    return r.message.isEmpty() ? state : state + QStringLiteral(": ") + r.message;
}

QJsonObject runJson(const LoggedRun &r)
{
    // JSON carries the raw fields unescaped, with the English state name and the output without
    // the job.
    return QJsonObject{{QStringLiteral("run"), r.id},
                       {QStringLiteral("started"), timeText(r.started)},
                       {QStringLiteral("ended"), timeText(r.ended)},
                       {QStringLiteral("workstation"), r.workstation},
                       {QStringLiteral("operator"), r.operatorName},
                       {QStringLiteral("output"), r.output},
                       {QStringLiteral("job"), r.job},
                       {QStringLiteral("type"), r.overlay ? QStringLiteral("overlay") : QStringLiteral("normal")},
                       {QStringLiteral("format"), r.format},
                       {QStringLiteral("pages"), r.pages},
                       {QStringLiteral("vouchers"), r.vouchers},
                       {QStringLiteral("state"), LoggedRun::stateName(r.state)},
                       {QStringLiteral("message"), r.message}};
}

int runLog(const QStringList &args)
{
    const CommandLine cl(args,
                         {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("voucher"), QStringLiteral("run")},
                         {QStringLiteral("json")});
    if (!cl.positional().isEmpty())
        throw UsageError(RunLanguage::tool("unexpected argument '%1'").arg(cl.positional().first()));
    PrintLog::Filter filter;
    if (cl.has(QStringLiteral("from")))
        filter.from = OptionValues::date(QStringLiteral("from"), cl.value(QStringLiteral("from")));
    if (cl.has(QStringLiteral("to")))
        filter.to = OptionValues::date(QStringLiteral("to"), cl.value(QStringLiteral("to")));
    filter.voucherNumber = cl.value(QStringLiteral("voucher")).trimmed();
    qint64 runId = 0;
    if (cl.has(QStringLiteral("run")))
        runId = OptionValues::wholeNumber(QStringLiteral("run"), cl.value(QStringLiteral("run")), 1, 2147483647);
    // --run cannot be combined with --from, --to or --voucher, because it selects one run by
    // itself.
    if (runId > 0 && (cl.has(QStringLiteral("from")) || cl.has(QStringLiteral("to")) || cl.has(QStringLiteral("voucher"))))
        throw UsageError(RunLanguage::tool("--run shows one run: it takes no --from, --to or --voucher"));

    const auto db = cl.openConnection();
    PrintLog log(*db);
    // The log table is looked up with the dialect's existence query, and an empty result means the
    // table is missing.
    if (db->Open(dialectOf(*db).tableExistsQuery(PrintLog::runTable())).Eof()) {
        std::fputs(RunLanguage::tool("no print log in this database: nothing printed yet\n").toUtf8().constData(), stderr);
        return 0;
    }
    QTextStream out(stdout);
    const bool json = cl.has(QStringLiteral("json"));
    if (runId > 0) {
        const std::optional<LoggedRun> run = log.run(runId);
        // An unknown run number raises an Error, unlike a missing log, which exits 0.
        if (!run)
            throw Error(RunLanguage::tool("no run %1 in the print log").arg(runId));
        const QList<LoggedVoucher> vouchers = log.vouchers(runId);
        if (json) {
            QJsonArray rows;
            for (const LoggedVoucher &v : vouchers)
                rows.append(QJsonObject{{QStringLiteral("date"), v.day.toString(Qt::ISODate)},
                                        {QStringLiteral("serial"), v.serial},
                                        {QStringLiteral("number"), v.number},
                                        {QStringLiteral("first_page"), v.firstPage},
                                        {QStringLiteral("pages"), v.pages},
                                        {QStringLiteral("reprint"), v.reprint},
                                        {QStringLiteral("sheet"), v.sheet},
                                        {QStringLiteral("slot"), v.slot}});
            QJsonObject o = runJson(*run);
            o.insert(QStringLiteral("voucher_list"), rows);
            out << QJsonDocument(o).toJson(QJsonDocument::Indented);
            return 0;
        }
        // The workstation, operator, output and state come from the database, so they are escaped
        // here; printTable escapes its cells itself.
        out << RunLanguage::tool("run %1, %2 to %3, %4 (%5), %6, %7 pages, %8 vouchers, %9\n")
                   .arg(run->id)
                   .arg(timeText(run->started), timeText(run->ended), TerminalText::escaped(run->workstation),
                        TerminalText::escaped(run->operatorName), TerminalText::escaped(outputText(*run)))
                   .arg(run->pages)
                   .arg(run->vouchers)
                   .arg(TerminalText::escaped(stateText(*run)));
        QList<QStringList> rows;
        for (const LoggedVoucher &v : vouchers)
            rows << QStringList{QString::number(v.firstPage), QString::number(v.pages), v.day.toString(Qt::ISODate),
                                QString::number(v.serial), v.number, v.reprint ? RunLanguage::tool("reprint") : QString()};
        TerminalText::printTable(out,
                   {RunLanguage::tool("page"), RunLanguage::tool("pages"), RunLanguage::tool("date"),
                    RunLanguage::tool("serial"), RunLanguage::tool("number"), QString()},
                   rows, {true, true, false, true, false, false});
        return 0;
    }
    // The date filters and the voucher number are applied by PrintLog.
    const QList<LoggedRun> runs = log.runs(filter);
    if (json) {
        QJsonArray rows;
        for (const LoggedRun &r : runs)
            rows.append(runJson(r));
        out << QJsonDocument(rows).toJson(QJsonDocument::Indented);
        return 0;
    }
    QList<QStringList> rows;
    for (const LoggedRun &r : runs)
        rows << QStringList{QString::number(r.id),
                            timeText(r.started),
                            r.workstation,
                            r.operatorName,
                            r.overlay ? RunLanguage::tool("overlay") : RunLanguage::tool("normal"),
                            outputText(r),
                            QString::number(r.pages),
                            QString::number(r.vouchers),
                            stateText(r)};
    TerminalText::printTable(out,
               {RunLanguage::tool("run"), RunLanguage::tool("started"), RunLanguage::tool("workstation"),
                RunLanguage::tool("operator"), RunLanguage::tool("type"), RunLanguage::tool("output"),
                RunLanguage::tool("pages"), RunLanguage::tool("vouchers"), RunLanguage::tool("state")},
               rows, {true, false, false, false, false, false, true, true, false});
    return 0;
}

} // namespace

KORVADA_COMMAND(log,
                "log (--db PATH | --odbc STRING | --pg STRING) [--from DATE] [--to DATE] [--voucher NUMBER] [--run ID] "
                "[--json]",
                "lists the print runs, newest first, or one run's vouchers with their pages", runLog);
