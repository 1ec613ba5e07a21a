#include "Command.h"
#include "OptionValues.h"
#include "cmd_print.h"

#include "common/Error.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "common/ValueParse.h"
#include "controller/PrtPzcls.h"
#include "db/Connection.h"
#include "data/LineAssembly.h"
#include "data/PzState.h"
#include "gridprint/PicturePrintObject.h"
#include "gridprint/PrinterPrintObject.h"
#include "overlay/OverlayPanels.h"
#include "overlay/OverlayStore.h"
#include "render/CalibrationSheet.h"
#include "render/NormalRenderer.h"
#include "render/RenderOverlay.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

using namespace korvada;

namespace {

// Overlay values in twips or millimetres; ten metres either way is no calibration.
constexpr double kMaxOverlayValue = 10000 * 56.7;

// Captions of the 48 boxes as the editor's panels show them (receipt/payment, transfer/general).
QString caption(int n, bool transferGeneral)
{
    static const char *const rows[] = {"科目/凭证类型", "当前记录", "单位名称", "日期", "编号",
                                       "附件",          "复核",     "制单",     "合计", "累计"};
    if (n < 20) {
        QString row = QString::fromUtf8(rows[n / 2]);
        if (n < 2)
            row = transferGeneral ? QStringLiteral("凭证类型") : QStringLiteral("科目");
        return row + (n % 2 == 0 ? QStringLiteral(" X") : QStringLiteral(" Y"));
    }
    static const char *const spacing[] = {"左边距", "上边距", "行间距", "中间距"};
    if (n < 24)
        return QString::fromUtf8(spacing[n - 20]);
    static const char *const columns[] = {"第一列", "第二列", "第三列", "第四列", "第五列", "第六列", "第七列"};
    if (n < 29)
        return QStringLiteral("列间距 ") + QString::fromUtf8(columns[n - 24]);
    if (n < 34)
        return QStringLiteral("列移动距离 ") + QString::fromUtf8(columns[n - 29]);
    if (n < 41)
        return QStringLiteral("外币 列间距 ") + QString::fromUtf8(columns[n - 34]);
    return QStringLiteral("外币 列移动距离 ") + QString::fromUtf8(columns[n - 41]);
}

// The ruled form of one voucher page with the overlay data drawn over it in
// red: where each item lands on stationery at the current positions.
int runPreview(const CommandLine &cl, const std::shared_ptr<Connection> &db)
{
    const QString file = cl.value(QStringLiteral("png"));
    if (file.isEmpty())
        throw UsageError(QStringLiteral("preview takes --png FILE"));
    const int record = cl.intValue(QStringLiteral("record"), 1);
    const int page = cl.intValue(QStringLiteral("page"), 1);
    if (record < 1 || page < 1)
        throw UsageError(QStringLiteral("--record and --page count from 1"));

    // The run's scale goes to a copy of the settings, not to the user's.
    QTemporaryDir settingsCopy;
    const QDir user(SettingsStore::instance().directory());
    for (const QFileInfo &f : user.entryInfoList(QDir::Files))
        QFile::copy(f.absoluteFilePath(), settingsCopy.filePath(f.fileName()));
    SettingsStore store(settingsCopy.path());

    PrtPzcls::process().connection = db;
    PrtPzcls::process().drawHandler = nullptr;
    PrtPzcls c(&store);
    PzState &s = c.state();
    s.loadWindowOptions();
    if (cl.has(QStringLiteral("foreign")))
        s.setDygs(3);
    s.setRate(OptionValues::number(QStringLiteral("zoom"), cl.value(QStringLiteral("zoom"), QStringLiteral("1.5")), 0.5, 4));
    for (const QString &option : {QStringLiteral("from"), QStringLiteral("to")}) {
        if (!cl.has(option))
            continue;
        const QDate day = OptionValues::date(option, cl.value(option));
        if (option == QLatin1String("from"))
            s.setDateStart(day);
        else
            s.setDateEnd(day);
    }
    c.setRecordString(cl.value(QStringLiteral("query")));
    OverlayStore overlayStore(*db, OverlayPanels::shared());
    overlayStore.setPrintFormat(s.Dygs());
    overlayStore.EnsureOverlayTable();
    if (!c.OpenList(false) || !c.lines())
        return 1;

    NormalRenderer normal;
    OverlayRenderer overlay(normal);
    s.PageNo = page;
    normal.RenderNormal(s, c.list(), *c.lines(), c.grid(), 0, record);
    QImage form = normal.picture().image().convertToFormat(QImage::Format_RGB32);
    s.PageNo = page;
    overlay.RenderOverlay(s, c.list(), *c.lines(), c.grid(), 0, record);
    const QImage data = normal.picture().image().convertToFormat(QImage::Format_RGB32);
    PrtPzcls::process().connection.reset();

    // Every inked pixel of the data page becomes red over the form.
    const int h = std::min(form.height(), data.height());
    const int w = std::min(form.width(), data.width());
    for (int y = 0; y < h; ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(data.constScanLine(y));
        QRgb *outLine = reinterpret_cast<QRgb *>(form.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int ink = 255 - qGray(in[x]);
            if (ink > 40)
                outLine[x] = qRgb(std::min(255, 80 + ink), 0, 0);
        }
    }
    if (!form.save(file))
        throw Error(QStringLiteral("The image cannot be written"), file);
    QTextStream(stdout) << QStringLiteral("voucher %1, page %2: form and overlay data (red) in %3\n")
                               .arg(s.CurrentRecord)
                               .arg(std::max(1, s.PageNo))
                               .arg(file);
    return 0;
}

// One page with every overlay item at its current position, to hold against
// the stationery. It prints no voucher, so it marks nothing.
int runCalibrate(const CommandLine &cl, const std::shared_ptr<Connection> &db, bool transferGeneral, bool foreign)
{
    const bool toPdf = cl.has(QStringLiteral("pdf"));
    if (toPdf == cl.has(QStringLiteral("printer")))
        throw UsageError(QStringLiteral("calibrate takes --pdf FILE or --printer QUEUE"));
    std::unique_ptr<PrinterPrintObject> sheet;
    if (toPdf) {
        sheet = PrinterPrintObject::toPdf(cl.value(QStringLiteral("pdf")));
        // The voucher stationery's size, so the sheet printed at 100% lies on it.
        sheet->setOrientation(PrinterPrintObject::Landscape);
        sheet->setWidth(300 * 1440 / 25.4);
        sheet->setHeight(139.7 * 1440 / 25.4);
    } else {
        sheet = std::make_unique<PrinterPrintObject>(cl.value(QStringLiteral("printer")));
        // The paper and orientation stored for overlay printing, as print applies them.
        PrtPzcls::process().connection = db;
        PrtPzcls controller;
        controller.applyStoredPrinterSettings(1, *sheet);
        PrtPzcls::process().connection.reset();
    }
    const auto items = CalibrationSheet::draw(*sheet, OverlayPanels::shared(), transferGeneral, foreign, sheet->Width(),
                                              sheet->Height());
    sheet->EndDoc();
    QTextStream(stdout) << QStringLiteral("calibration sheet of %1 items: %2\n")
                               .arg(items.size())
                               .arg(sheet->outputDescription());
    return 0;
}

int runOverlay(const QStringList &args)
{
    const CommandLine cl(args,
                         {QStringLiteral("format"), QStringLiteral("unit"), QStringLiteral("png"), QStringLiteral("record"),
                          QStringLiteral("page"), QStringLiteral("zoom"), QStringLiteral("query"), QStringLiteral("from"),
                          QStringLiteral("to"), QStringLiteral("pdf"), QStringLiteral("printer")},
                         {QStringLiteral("transfer"), QStringLiteral("foreign"), QStringLiteral("default"),
                          QStringLiteral("all")});
    const QStringList pos = cl.positional();
    if (pos.isEmpty())
        throw UsageError(QStringLiteral("name an action: show, set, save, use, list, preview or calibrate"));
    const QString action = pos.first();
    const bool tg = cl.has(QStringLiteral("transfer"));
    const QString format = cl.value(QStringLiteral("format")).trimmed();

    // Before the database is opened: a refused output leaves it as it was.
    if (action == QLatin1String("preview") && cl.has(QStringLiteral("png")))
        OutputPath::checkFile(cl, cl.value(QStringLiteral("png")), QStringLiteral("png"));
    if (action == QLatin1String("calibrate") && cl.has(QStringLiteral("pdf")))
        OutputPath::checkFile(cl, cl.value(QStringLiteral("pdf")), QStringLiteral("pdf"));
    std::shared_ptr<Connection> db = cl.openConnection();
    if (action == QLatin1String("preview"))
        return runPreview(cl, db);
    PzState state;
    state.loadWindowOptions(); // the user's overlay unit and print format
    // --foreign chooses the foreign groups for this run only: the user's stored
    // print format stays as it is.
    const bool foreign = cl.has(QStringLiteral("foreign")) || state.Dygs() == 3;
    OverlayPanels &panels = OverlayPanels::shared();
    if (cl.has(QStringLiteral("unit"))) {
        const QString unit = cl.value(QStringLiteral("unit"));
        if (unit != QLatin1String("mm") && unit != QLatin1String("twips"))
            throw UsageError(QStringLiteral("--unit: 'mm' or 'twips', not '%1'").arg(unit));
        // For this run only: the unit the values are shown and given in.
        PzState::shared().overlayUnitFlag = unit == QLatin1String("mm") ? 1 : 0;
    }

    OverlayStore store(*db, panels);
    store.setPrintFormat(foreign ? 3 : 0);
    store.EnsureOverlayTable();
    const OverlayPanels::Panel panel = tg ? OverlayPanels::TransferGeneral : OverlayPanels::ReceiptPayment;
    const QString group = (foreign ? QStringLiteral("外币") : QString())
        + (tg ? QStringLiteral("记帐") : QStringLiteral("收付"));
    QTextStream out(stdout);

    if (action == QLatin1String("list")) {
        if (pos.size() != 1)
            throw UsageError(QStringLiteral("list takes no further argument"));
        QStringList names;
        store.ListOverlayFormats(names, !tg);
        for (const QString &name : names)
            out << name << '\n';
        return 0;
    }

    // The in-use values of the group, or a named format's.
    if (!store.LoadOverlayFormat(tg, QString()))
        return 1;
    if (!format.isEmpty()) {
        QStringList names;
        store.ListOverlayFormats(names, !tg);
        if (!names.contains(format))
            throw Error(QStringLiteral("No overlay format '%1' for %2").arg(format, group));
        if (!store.LoadOverlayFormat(tg, format))
            return 1;
    }

    if (action == QLatin1String("show")) {
        if (pos.size() != 1)
            throw UsageError(QStringLiteral("show takes no further argument"));
        out << QStringLiteral("%1 %2 (%3)\n")
                   .arg(group, format.isEmpty() ? QStringLiteral("在用") : format,
                        panels.millimetres() ? QStringLiteral("mm") : QStringLiteral("twips"));
        for (int n = 0; n < OverlayPanels::Size; ++n) {
            if (OverlayPanels::hiddenInEditor(n, tg) && !cl.has(QStringLiteral("all")))
                continue;
            out << QStringLiteral("%1  %2  %3\n").arg(n, 2).arg(panels.text(panel, n), 8).arg(caption(n, tg));
        }
        return 0;
    }

    if (action == QLatin1String("set")) {
        if (pos.size() < 2)
            throw UsageError(QStringLiteral("set takes N=VALUE pairs, for example 17=250"));
        for (const QString &pair : pos.mid(1)) {
            const qsizetype eq = pair.indexOf(u'=');
            const auto n = eq > 0 ? ValueParse::wholeNumber(pair.left(eq), 0, OverlayPanels::Size - 1) : std::nullopt;
            // A position or size far beyond any sheet is a typo, never a calibration.
            const auto v = ValueParse::number(pair.mid(eq + 1), -kMaxOverlayValue, kMaxOverlayValue);
            if (!n || !v)
                throw UsageError(QStringLiteral("'%1' is not N=VALUE with N from 0 to 47 and a number from %2 to %3")
                                     .arg(pair)
                                     .arg(-kMaxOverlayValue)
                                     .arg(kMaxOverlayValue));
            panels.setText(panel, int(*n), pair.mid(eq + 1).trimmed());
        }
        // Written to the named format when one is given, else to the in-use row;
        // --default answers the question about the default row with Yes.
        auto prompt = std::make_shared<ScriptedPrompt>();
        prompt->answers = {cl.has(QStringLiteral("default")) ? Prompt::Answer::Yes : Prompt::Answer::No};
        bool saved = false;
        {
            ScopedPrompt guard(prompt);
            saved = store.SaveOverlayFormat(tg, format);
        }
        for (const ScriptedPrompt::Entry &e : prompt->log)
            if (!e.isQuestion)
                Prompt::instance().message(e.icon, e.caption, e.text);
        if (!saved)
            return 1;
        QString target = OverlayStore::defaultRowName(tg, foreign) + format;
        if (format.isEmpty()) {
            target = OverlayStore::inUseRowName(tg, foreign);
            if (cl.has(QStringLiteral("default")))
                target += QStringLiteral(" and ") + OverlayStore::defaultRowName(tg, foreign);
        }
        out << QStringLiteral("saved to %1\n").arg(target);
        return 0;
    }

    if (action == QLatin1String("save")) {
        if (pos.size() != 2)
            throw UsageError(QStringLiteral("save takes the name of the format"));
        // A blank name would write the in-use row instead of a named format.
        if (pos.at(1).trimmed().isEmpty())
            throw UsageError(QStringLiteral("save takes a name that is not blank"));
        if (!store.SaveOverlayFormat(tg, pos.at(1)))
            return 1;
        out << QStringLiteral("saved as %1\n").arg(OverlayStore::defaultRowName(tg, foreign) + pos.at(1).trimmed());
        return 0;
    }

    if (action == QLatin1String("calibrate")) {
        if (pos.size() != 1)
            throw UsageError(QStringLiteral("calibrate takes no further argument"));
        return runCalibrate(cl, db, tg, foreign);
    }

    if (action == QLatin1String("use")) {
        // A named format becomes the in-use one, as choosing it and saving does in the editor.
        if (pos.size() != 1 || format.isEmpty())
            throw UsageError(QStringLiteral("use takes --format NAME"));
        auto prompt = std::make_shared<ScriptedPrompt>();
        prompt->answers = {cl.has(QStringLiteral("default")) ? Prompt::Answer::Yes : Prompt::Answer::No};
        ScopedPrompt guard(prompt);
        if (!store.SaveOverlayFormat(tg, QString()))
            return 1;
        const QString key = tg ? QStringLiteral("JzTdgs") : QStringLiteral("SfTdgs");
        state.settings().setValue(state.optionApp(), PzState::optionSection(), key,
                                  QStringLiteral("当前设置:\r") + format);
        out << QStringLiteral("%1 is now in use for %2\n").arg(format, group);
        return 0;
    }

    throw UsageError(QStringLiteral("unknown action '%1': show, set, save, use, list, preview or calibrate").arg(action));
}

} // namespace

KORVADA_COMMAND(overlay,
                "overlay (show [--all] | set N=VALUE... [--default] | save NAME | use --format NAME | list | "
                "preview --png FILE [--record N] [--page Q] [--zoom RATE] [--from DATE] [--to DATE] [--query TEXT] | "
                "calibrate (--pdf FILE | --printer QUEUE)) "
                "(--db PATH | --odbc STRING | --pg STRING) [--transfer] [--foreign] [--format NAME] [--unit mm|twips]",
                "shows and calibrates the overlay positions (套打) of receipt/payment or transfer/general vouchers",
                runOverlay);
