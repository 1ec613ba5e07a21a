/*
 * Implements the printer command, which shows or stores the printer settings of normal printing
 * (type 0) and overlay printing (type 1). runPrinter picks the action. runShow reads both types
 * from PrinterSettingsStore and prints them in millimetres and twips. runSet checks its options
 * before opening the database, sets up a PrinterPrintObject on the named queue, reads the
 * resulting values back with printerValues, and saves them either shared or for this workstation;
 * when an orientation was given, it also tries to make that the queue's default.
 */
#include "Command.h"
#include "RunLanguage.h"
#include "OptionValues.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "output/PrinterPrintObject.h"
#include "output/SheetLayout.h"
#include "printer/PaperForms.h"
#include "printer/PrinterSetup.h"

#include <QPageSize>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

using namespace korvada;

namespace {

// 1440 twips an inch over 25.4 mm an inch; example: 8505 twips shows as 150.0 mm.
constexpr double TwipsPerMillimetre = 56.7;

// 0 is normal printing; every other value is named overlay.
QString typeName(int t)
{
    return t == 0 ? RunLanguage::tool("normal (正常打印)") : RunLanguage::tool("overlay (套打)");
}

// The two special codes are checked first; any other code is read as a Windows paper code through
// QPageSize, and one Qt maps to no standard size is named unknown.
QString paperName(int code)
{
    if (code == PrinterSetup::VoucherPaper)
        return RunLanguage::tool("voucher stationery 300 × 139.7 mm");
    if (code == PrinterSetup::UserDefinedPaper)
        return RunLanguage::tool("user-defined");
    const QPageSize::PageSizeId id = QPageSize::id(code);
    return id == QPageSize::Custom ? RunLanguage::tool("unknown") : QPageSize::name(id);
}

QString millimetres(int twips)
{
    return QString::number(twips / TwipsPerMillimetre, 'f', 1);
}

// A missing settings table is not an error and returns 0; a type with no stored row says the
// current queue is used as it is.
int runShow(const CommandLine &cl)
{
    std::unique_ptr<Connection> db = cl.openConnection();
    PrinterSettingsStore store(*db, db->workstation());
    QTextStream out(stdout);
    if (!store.hasTable()) {
        out << RunLanguage::tool("no printer settings are stored yet ([100打印机设置] does not exist)\n");
        return 0;
    }
    for (int t = 0; t <= 1; ++t) {
        const std::optional<StoredPrinterSetting> s = store.read(t);
        out << typeName(t) << QStringLiteral(":\n");
        if (!s) {
            out << RunLanguage::tool("  none stored: the current queue prints as it is\n");
            continue;
        }
        const PrinterValues &v = s->values;
        // An empty workstation marks a setting shared by all workstations.
        out << QStringLiteral("  scope:       %1\n")
                   .arg(s->workstation.isEmpty() ? QStringLiteral("shared by every workstation")
                                                 : QStringLiteral("workstation %1").arg(s->workstation));
        out << QStringLiteral("  queue:       %1\n")
                   .arg(v.device.isEmpty() ? QStringLiteral("(the workstation's current queue)") : v.device);
        out << QStringLiteral("  paper:       %1 %2\n").arg(v.paper).arg(paperName(v.paper));
        out << QStringLiteral("  size:        %1 × %2 mm (%3 × %4 twips)\n")
                   .arg(millimetres(v.width), millimetres(v.height))
                   .arg(v.width)
                   .arg(v.height);
        out << QStringLiteral("  orientation: %1\n")
                   .arg(v.orientation == PrinterPrintObject::Landscape ? QStringLiteral("2 landscape")
                                                                       : QStringLiteral("1 portrait"));
        // Adds the plural "s" only for more than one page a sheet.
        out << QStringLiteral("  per sheet:   %1 voucher page%2\n").arg(v.perSheet).arg(v.perSheet > 1 ? "s" : "");
    }
    return 0;
}

// Every argument check, including that the queue exists, comes before the database is opened, so a
// bad option leaves the stored settings unchanged.
int runSet(const CommandLine &cl)
{
    const bool normal = cl.has(QStringLiteral("normal"));
    // Exactly one of --normal and --overlay is needed: both or neither are refused.
    if (normal == cl.has(QStringLiteral("overlay")))
        throw UsageError(RunLanguage::tool("name the print type with either --normal or --overlay"));
    // Counts the paper options; more than one is refused, and none leaves paper at 0, which keeps
    // the queue's paper.
    const int papers = int(cl.has(QStringLiteral("paper"))) + int(cl.has(QStringLiteral("size")))
        + int(cl.has(QStringLiteral("voucher-paper")));
    if (papers > 1)
        throw UsageError(RunLanguage::tool("give one of --paper CODE, --size WxHmm or --voucher-paper"));
    if (cl.has(QStringLiteral("portrait")) && cl.has(QStringLiteral("landscape")))
        throw UsageError(RunLanguage::tool("give either --portrait or --landscape"));
    // One page a sheet unless --per-sheet gives 1 to SheetLayout::MaxPagesPerSheet.
    int perSheet = 1;
    if (cl.has(QStringLiteral("per-sheet")))
        perSheet = int(OptionValues::wholeNumber(QStringLiteral("per-sheet"), cl.value(QStringLiteral("per-sheet")), 1,
                                                 SheetLayout::MaxPagesPerSheet));
    const QString queue = cl.value(QStringLiteral("printer"));
    if (queue.isEmpty())
        throw UsageError(RunLanguage::tool("--printer QUEUE names the queue whose setting is stored"));

    // The arguments are checked before the database is opened.
    int paper = 0;
    int widthMm1000 = 0, heightMm1000 = 0;
    if (cl.has(QStringLiteral("paper"))) {
        bool ok = false;
        paper = cl.value(QStringLiteral("paper")).toInt(&ok);
        // Accepted only as a number that is the voucher code or a code Qt knows as a standard
        // size.
        if (!ok || (paper != PrinterSetup::VoucherPaper && QPageSize::id(paper) == QPageSize::Custom))
            throw UsageError(RunLanguage::tool("--paper: '%1' is no Windows paper code of a standard size (A4 is 9, "
                                            "A5 11; 39 is voucher stationery; --size gives other sizes)")
                                 .arg(cl.value(QStringLiteral("paper"))));
    } else if (cl.has(QStringLiteral("voucher-paper"))) {
        paper = PrinterSetup::VoucherPaper;
    } else if (cl.has(QStringLiteral("size"))) {
        // Accepts sizes such as "210x297mm", "210 × 297" or "148.5*210 mm"; the unit is optional
        // and the sides are always read as millimetres.
        static const QRegularExpression re(
            QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?)\\s*[x×*]\\s*([0-9]+(?:\\.[0-9]+)?)\\s*(?:mm)?\\s*$"));
        const auto m = re.match(cl.value(QStringLiteral("size")));
        // w and h are read before hasMatch; with no match they are 0, and the check refuses the
        // value either way.
        const double w = m.captured(1).toDouble(), h = m.captured(2).toDouble();
        if (!m.hasMatch() || w < 10 || h < 10 || w > 2000 || h > 2000)
            throw UsageError(RunLanguage::tool("--size: '%1' is not WIDTHxHEIGHTmm with sides from 10 to 2000 mm")
                                 .arg(cl.value(QStringLiteral("size"))));
        // Kept in thousandths of a millimetre: 148.5 becomes 148500.
        widthMm1000 = qRound(w * 1000);
        heightMm1000 = qRound(h * 1000);
        paper = PrinterSetup::UserDefinedPaper;
    }
    PrinterPrintObject::requireQueue(queue);

    std::unique_ptr<Connection> db = cl.openConnection();
    PrinterPrintObject printer(queue);
    // Starts from the queue's own orientation, so it is kept when neither --portrait nor
    // --landscape is given.
    int orientation = printer.Orientation();
    if (cl.has(QStringLiteral("portrait")))
        orientation = PrinterPrintObject::Portrait;
    if (cl.has(QStringLiteral("landscape")))
        orientation = PrinterPrintObject::Landscape;
    printer.setOrientation(orientation);
    // paper 0 means no paper option, and the queue's paper is left alone.
    if (paper == PrinterSetup::UserDefinedPaper)
        PaperForms::selectSize(printer, widthMm1000, heightMm1000);
    else if (paper == PrinterSetup::VoucherPaper)
        PaperForms::selectSize(printer, PaperForms::VoucherWidth, PaperForms::VoucherHeight);
    else if (paper != 0)
        printer.setPaperSize(paper);

    printer.setPagesPerSheet(perSheet);
    // The saved values are read from the configured printer object rather than taken directly from
    // the options.
    PrinterValues values = printerValues(printer);
    // The stationery is known by its code, whatever size the queue reports for it.
    if (paper == PrinterSetup::VoucherPaper)
        values.paper = PrinterSetup::VoucherPaper;
    const bool thisWorkstation = cl.has(QStringLiteral("this-workstation"));
    PrinterSettingsStore store(*db, db->workstation());
    // 0 is normal and 1 overlay, the same numbering runShow reads.
    const int t = normal ? 0 : 1;
    store.save(t, thisWorkstation ? PrinterSettingsStore::Scope::Workstation : PrinterSettingsStore::Scope::Shared,
               values);

    // The confirmation names the queue only for a workstation setting.
    QTextStream out(stdout);
    out << RunLanguage::tool("%1: %2 setting saved: paper %3 %4, %5 × %6 mm, %7, %8 a sheet%9\n")
               .arg(typeName(t),
                    thisWorkstation ? RunLanguage::tool("workstation %1's").arg(db->workstation()) : RunLanguage::tool("shared"))
               .arg(values.paper)
               .arg(paperName(values.paper), millimetres(values.width), millimetres(values.height),
                    values.orientation == PrinterPrintObject::Landscape ? RunLanguage::tool("landscape")
                                                                        : RunLanguage::tool("portrait"),
                    QString::number(values.perSheet), thisWorkstation ? RunLanguage::tool(", queue %1").arg(queue) : QString());
    out.flush();
    // A standard paper keeps the queue's orientation when printing: make the
    // chosen one the queue's default, as later jobs on any workstation see it.
    if (cl.has(QStringLiteral("portrait")) || cl.has(QStringLiteral("landscape"))) {
        QString problem;
        // A failure here only warns: the setting is already saved and the exit status stays 0.
        if (!PaperForms::setDefaultOrientation(printer, orientation, &problem))
            std::fputs(qPrintable(RunLanguage::tool("warning: the default orientation of %1 is unchanged (%2)\n")
                                      .arg(queue, problem)),
                       stderr);
    }
    return 0;
}

// Exactly one positional action is taken; an unknown one is refused with a suggestion among the
// two action names.
int runPrinter(const QStringList &args)
{
    const CommandLine cl(args,
                         {QStringLiteral("printer"), QStringLiteral("paper"), QStringLiteral("size"),
                          QStringLiteral("per-sheet")},
                         {QStringLiteral("normal"), QStringLiteral("overlay"), QStringLiteral("this-workstation"),
                          QStringLiteral("voucher-paper"), QStringLiteral("portrait"), QStringLiteral("landscape")});
    const QStringList pos = cl.positional();
    if (pos.size() != 1)
        throw UsageError(RunLanguage::tool("printer takes one action: show or set"));
    if (pos.first() == QLatin1String("show"))
        return runShow(cl);
    if (pos.first() == QLatin1String("set"))
        return runSet(cl);
    throw UsageError(RunLanguage::tool("unknown action '%1': show or set").arg(pos.first()),
                     didYouMean(similarNames(pos.first(), {QStringLiteral("show"), QStringLiteral("set")}),
                                QStringLiteral("'")));
}

} // namespace

// Registers printer with its usage line and description; runPrinter receives the command's
// arguments.
KORVADA_COMMAND(printer,
                "printer (show | set (--normal | --overlay) [--this-workstation] --printer QUEUE "
                "[--paper CODE | --size WxHmm | --voucher-paper] [--portrait | --landscape] [--per-sheet N]) "
                "(--db PATH | --odbc STRING | --pg STRING)",
                "shows and stores the printer settings (queue, paper, orientation, pages a sheet) of normal and overlay "
                "printing",
                runPrinter);
