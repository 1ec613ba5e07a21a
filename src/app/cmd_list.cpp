/*
 * Runs the list command. It checks every option before opening the database, then drives the
 * preview facade read-only to select vouchers, and prints the list as a padded table or as JSON.
 * Vouchers are selected either through a query built from the filters, or through Opendata with
 * the --query text or the default list. The controller is read from CPreviewAccess both before and
 * after Opendata. ToolPrompt gets the database's translator and the selection, so an empty
 * selection ends as one line on stderr and exit status 1.
 */
#include "Command.h"
#include "OptionValues.h"
#include "QueryOptions.h"
#include "RunLanguage.h"
#include "TerminalText.h"
#include "ToolPrompt.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "controller/Companions.h"
#include "controller/DefaultCompanions.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "facade/CPreviewAccess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace korvada;

namespace {

QString kindText(const QVariant &kind)
{
    static const QString kinds[] = {QStringLiteral("收"), QStringLiteral("付"), QStringLiteral("转"),
                                    QStringLiteral("记")};
    bool ok = false;
    const int k = kind.toInt(&ok);
    // The numbers 0 to 3 map to the four kind characters. Any other value shows its own text; for
    // example, 7 shows "7".
    return ok && k >= 0 && k < 4 ? kinds[k] : kind.toString();
}

// A host query chooses its own columns: a column it left out reads empty.
QVariant field(const Recordset &rs, const QString &name)
{
    // A missing column gives a null value, which later shows as an empty cell or a JSON null.
    return rs.FieldIndex(name) >= 0 ? rs.Value(name) : QVariant();
}

int runList(const QStringList &args)
{
    const CommandLine cl(args, QStringList{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("query")}
                                   + QueryOptions::valueOptions(),
                         QStringList{QStringLiteral("json")} + QueryOptions::flagOptions());
    if (!cl.positional().isEmpty())
        throw UsageError(RunLanguage::tool("unexpected argument '%1'").arg(cl.positional().first()));
    // A date left invalid means its option was not given.
    QDate dates[2];
    const QString dateOptions[] = {QStringLiteral("from"), QStringLiteral("to")};
    for (int i = 0; i < 2; ++i) {
        if (cl.has(dateOptions[i]))
            dates[i] = OptionValues::date(dateOptions[i], cl.value(dateOptions[i]));
    }
    // Every value is checked before the database is opened.
    QueryOptions::requireOrdered(dates[0], dates[1]);
    // The result is dropped: the call is made only to check the filters, and it is made again
    // below with the final dates.
    QueryOptions::fromCommandLine(cl, dates[0], dates[1]);

    // The terminal gauge is registered only when nothing is yet registered under kGaugeProgId.
    if (!CompanionRegistry::isRegistered(kGaugeProgId))
        CompanionRegistry::registerFactory(kGaugeProgId, [] { return std::make_shared<TerminalGauge>(); });
    std::shared_ptr<Connection> connection = cl.openConnection();

    CPreview preview;
    // Listing reads only: no table of the tool's own is created or written.
    CPreviewAccess::controller()->context().readOnly = true;
    preview.setGetDb(connection);
    // The translator reads the database's table, so ToolPrompt can recognise the nothing-found
    // text in the run's language.
    ToolPrompt::setTranslate([shared = CPreviewAccess::controller()->state().sharedHandle()](const QString &text) {
        return shared->tr(text);
    });
    if (cl.has(QStringLiteral("from")))
        preview.setDateStart(cl.value(QStringLiteral("from")));
    if (cl.has(QStringLiteral("to")))
        preview.setDateEnd(cl.value(QStringLiteral("to")));
    std::shared_ptr<PrtPzcls> controller = CPreviewAccess::controller();
    const PzState &state = controller->state();
    // For an option that was not given, the date the preview holds is used.
    const QDate from = dates[0].isValid() ? dates[0] : state.DateStart();
    const QDate to = dates[1].isValid() ? dates[1] : state.DateEnd();
    if (!cl.has(QStringLiteral("query")))
        QueryOptions::requireOrdered(from, to); // one of the two may be the stored one
    // The selection is set before the query runs, so the empty-selection line can name it.
    ToolPrompt::setSelection(cl, from, to);
    if (const auto query = QueryOptions::fromCommandLine(cl, from, to)) {
        // The filters select as the preview's query panel does.
        if (!controller->Query(*query))
            return 1; // the empty-selection message has been shown
    } else {
        // Without a query the default list (with the printed flag), not the
        // fallback the facade would use for a host that never set one.
        if (!cl.has(QStringLiteral("query")))
            preview.setRecordString(QString());
        preview.Opendata(cl.value(QStringLiteral("query")));
        // The controller is read again because Opendata may leave a different one, or none.
        controller = CPreviewAccess::controller();
        if (!controller || !controller->state().DataOpen)
            return 1; // the empty-selection message has been shown
    }

    Recordset rs = controller->list().records().Clone();
    QTextStream out(stdout);
    const bool json = cl.has(QStringLiteral("json"));
    QJsonArray rows;
    QList<QStringList> table;
    // Positions count from 1 in list order.
    int position = 0;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        ++position;
        const QVariant date = field(rs, QStringLiteral("凭证录入日期"));
        // The first 10 characters are kept; for example, "2026-11-05T00:00:00" gives "2026-11-05".
        const QString day = date.toString().left(10);
        const QVariant total = field(rs, QStringLiteral("凭证合计数"));
        const QVariant printed = field(rs, QStringLiteral("是否打印"));
        if (json) {
            QJsonObject row;
            row.insert(QStringLiteral("position"), position);
            row.insert(QStringLiteral("serial"), field(rs, QStringLiteral("凭证连续编号")).toLongLong());
            row.insert(QStringLiteral("number"), field(rs, QStringLiteral("Bh")).toString());
            row.insert(QStringLiteral("kind"), kindText(field(rs, QStringLiteral("收付转记类型"))));
            row.insert(QStringLiteral("date"), day);
            row.insert(QStringLiteral("total"), total.isNull() ? QJsonValue() : QJsonValue(total.toDouble()));
            // A null printed flag becomes JSON null; any nonzero value becomes true.
            row.insert(QStringLiteral("printed"), printed.isNull() ? QJsonValue() : QJsonValue(printed.toInt() != 0));
            rows.append(row);
        } else {
            // There are three states: empty when unknown, "yes", and "no".
            const QString printedText = printed.isNull() ? QString()
                : printed.toInt() != 0 ? RunLanguage::tool("yes")
                                       : RunLanguage::tool("no");
            QStringList cells{QString::number(position), field(rs, QStringLiteral("凭证连续编号")).toString(),
                              field(rs, QStringLiteral("Bh")).toString(), kindText(field(rs, QStringLiteral("收付转记类型"))),
                              day, total.isNull() ? QString() : QString::number(total.toDouble(), 'f', 2), printedText};
            table.append(cells);
        }
    }
    if (json) {
        out << QJsonDocument(rows).toJson(QJsonDocument::Indented);
        return 0;
    }
    const QStringList heading{RunLanguage::tool("position"), RunLanguage::tool("serial"), RunLanguage::tool("number"),
                              RunLanguage::tool("kind"),     RunLanguage::tool("date"),   RunLanguage::tool("total"),
                              RunLanguage::tool("printed")};
    // The position, serial and total columns are right-aligned.
    const QList<bool> right{true, true, false, false, false, true, false};
    TerminalText::printTable(out, heading, table, right);
    // The count is the number of rows printed.
    out << RunLanguage::tool("%1 vouchers\n").arg(table.size());
    return 0;
}

} // namespace

KORVADA_COMMAND(list, "list (--db PATH | --odbc STRING | --pg STRING) [--from DATE] [--to DATE] [--query TEXT | FILTERS] [--json]",
                "lists the selected vouchers (position, serial, number, kind, date, total, printed)", runList);
