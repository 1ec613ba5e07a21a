#include "Command.h"
#include "RunLanguage.h"
#include "OptionValues.h"
#include "QueryOptions.h"
#include "ToolPrompt.h"
#include "cmd_print.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "common/ValueParse.h"
#include "controller/PreviewSession.h"
#include "controller/PrtPzcls.h"
#include "data/LineAssembly.h"
#include "data/PzState.h"
#include "output/PicturePrintObject.h"
#include "output/PrinterPrintObject.h"
#include "overlay/OverlayPanels.h"
#include "overlay/OverlayStore.h"
#include "render/CalibrationSheet.h"
#include "render/NormalRenderer.h"
#include "render/OverlayFit.h"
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

// What `overlay preview` draws, read from the command line before the
// database is opened.
struct PreviewOptions
{
    QString file;
    int record = 1;
    int page = 1;
    double zoom = 1.5;
    QDate from;
    QDate to;
};

PreviewOptions previewOptions(const CommandLine &cl)
{
    PreviewOptions o;
    o.file = cl.value(QStringLiteral("png"));
    if (o.file.isEmpty())
        throw UsageError(RunLanguage::tool("preview takes --png FILE"));
    o.record = cl.intValue(QStringLiteral("record"), 1);
    o.page = cl.intValue(QStringLiteral("page"), 1);
    if (o.record < 1 || o.page < 1)
        throw UsageError(RunLanguage::tool("--record and --page count from 1"));
    o.zoom = OptionValues::number(QStringLiteral("zoom"), cl.value(QStringLiteral("zoom"), QStringLiteral("1.5")), 0.5, 4);
    if (cl.has(QStringLiteral("from")))
        o.from = OptionValues::date(QStringLiteral("from"), cl.value(QStringLiteral("from")));
    if (cl.has(QStringLiteral("to")))
        o.to = OptionValues::date(QStringLiteral("to"), cl.value(QStringLiteral("to")));
    QueryOptions::requireOrdered(o.from, o.to);
    return o;
}

// The ruled form of one voucher page with the overlay data drawn over it in
// red: where each item lands on stationery at the current positions.
int runPreview(const CommandLine &cl, const PreviewOptions &o, const std::shared_ptr<Connection> &db)
{
    // The run's scale goes to a copy of the settings, not to the user's.
    QTemporaryDir settingsCopy;
    const QDir user(SettingsStore::instance().directory());
    for (const QFileInfo &f : user.entryInfoList(QDir::Files))
        QFile::copy(f.absoluteFilePath(), settingsCopy.filePath(f.fileName()));
    SettingsStore store(settingsCopy.path());

    PreviewSession session(&store);
    PrtPzcls &c = session.controller();
    c.setConnection(db);
    PzState &s = c.state();
    s.loadWindowOptions();
    if (cl.has(QStringLiteral("foreign")))
        s.setDygs(3);
    s.setRate(o.zoom);
    if (o.from.isValid())
        s.setDateStart(o.from);
    if (o.to.isValid())
        s.setDateEnd(o.to);
    if (!cl.has(QStringLiteral("query")))
        QueryOptions::requireOrdered(s.DateStart(), s.DateEnd());
    ToolPrompt::setSelection(cl, s.DateStart(), s.DateEnd());
    c.setRecordString(cl.value(QStringLiteral("query")));
    // A preview reads the positions: without the table it shows the defaults.
    OverlayStore overlayStore(*db, session.overlayPanels());
    overlayStore.setPrintFormat(s.Dygs());
    overlayStore.LoadInUseFormats();
    if (!c.OpenList(false) || !c.lines())
        return 1;

    NormalRenderer &normal = session.normalRenderer();
    OverlayRenderer &overlay = session.overlayRenderer();
    s.PageNo = o.page;
    c.drawWith(normal, 0, o.record);
    QImage form = normal.picture().image().convertToFormat(QImage::Format_RGB32);
    s.PageNo = o.page;
    c.drawWith(overlay, 0, o.record);
    const QImage data = normal.picture().image().convertToFormat(QImage::Format_RGB32);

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
    if (!form.save(o.file))
        throw Error(RunLanguage::tool("The image cannot be written"), o.file);
    QTextStream(stdout) << RunLanguage::tool("voucher %1, page %2: form and overlay data (red) in %3\n")
                               .arg(s.CurrentRecord)
                               .arg(std::max(1, s.PageNo))
                               .arg(o.file);
    return 0;
}

// One page with every overlay item at its current position, to hold against
// the stationery. It prints no voucher, so it marks nothing.
int runCalibrate(const CommandLine &cl, const std::shared_ptr<Connection> &db, const OverlayPanels &panels,
                 bool transferGeneral, bool foreign)
{
    std::unique_ptr<PrinterPrintObject> sheet;
    if (cl.has(QStringLiteral("pdf"))) {
        sheet = PrinterPrintObject::toPdf(cl.value(QStringLiteral("pdf")));
        // The voucher stationery's size, so the sheet printed at 100% lies on it.
        sheet->setOrientation(PrinterPrintObject::Landscape);
        sheet->setWidth(300 * 1440 / 25.4);
        sheet->setHeight(139.7 * 1440 / 25.4);
    } else {
        sheet = std::make_unique<PrinterPrintObject>(cl.value(QStringLiteral("printer")));
        // The paper and orientation stored for overlay printing, as print
        // applies them; read as they are stored.
        PrtPzcls controller;
        controller.setConnection(db);
        controller.context().readOnly = true;
        controller.applyStoredPrinterSettings(1, *sheet);
    }
    const auto items = CalibrationSheet::draw(*sheet, panels, transferGeneral, foreign, sheet->Width(),
                                              sheet->Height());
    sheet->EndDoc();
    QTextStream(stdout) << RunLanguage::tool("calibration sheet of %1 items: %2\n")
                               .arg(items.size())
                               .arg(sheet->outputDescription());
    return 0;
}

const QStringList &actions()
{
    static const QStringList names{QStringLiteral("show"), QStringLiteral("set"),     QStringLiteral("save"),
                                   QStringLiteral("use"),  QStringLiteral("list"),    QStringLiteral("preview"),
                                   QStringLiteral("calibrate"), QStringLiteral("fit-form")};
    return names;
}

// "N=VALUE" with N an overlay item and VALUE a number within reach of a sheet.
std::pair<int, QString> overlayValue(const QString &pair)
{
    const qsizetype eq = pair.indexOf(u'=');
    const auto n = eq > 0 ? ValueParse::wholeNumber(pair.left(eq), 0, OverlayPanels::Size - 1) : std::nullopt;
    // A position or size far beyond any sheet is a typo, never a calibration.
    const auto v = ValueParse::number(pair.mid(eq + 1), -kMaxOverlayValue, kMaxOverlayValue);
    if (!n || !v)
        throw UsageError(RunLanguage::tool("'%1' is not N=VALUE with N from 0 to 47 and a number from %2 to %3")
                             .arg(pair)
                             .arg(-kMaxOverlayValue)
                             .arg(kMaxOverlayValue));
    return {int(*n), pair.mid(eq + 1).trimmed()};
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
        throw UsageError(RunLanguage::tool("name an action: show, set, save, use, list, preview, calibrate or fit-form"));
    const QString action = pos.first();
    const bool tg = cl.has(QStringLiteral("transfer"));
    const QString format = cl.value(QStringLiteral("format")).trimmed();

    // Every mistake the arguments can hold is found before the database is opened.
    if (!actions().contains(action))
        throw UsageError(RunLanguage::tool("unknown action '%1': show, set, save, use, list, preview, calibrate or fit-form").arg(action),
                         didYouMean(similarNames(action, actions()), QStringLiteral("'")));
    if (action != QLatin1String("set") && action != QLatin1String("save") && pos.size() != 1)
        throw UsageError(RunLanguage::tool("%1 takes no further argument").arg(action));
    QList<std::pair<int, QString>> values;
    if (action == QLatin1String("set")) {
        if (pos.size() < 2)
            throw UsageError(RunLanguage::tool("set takes N=VALUE pairs, for example 17=250"));
        for (const QString &pair : pos.mid(1))
            values.append(overlayValue(pair));
    }
    if (action == QLatin1String("save")) {
        if (pos.size() != 2)
            throw UsageError(RunLanguage::tool("save takes the name of the format"));
        // A blank name would write the in-use row instead of a named format.
        if (pos.at(1).trimmed().isEmpty())
            throw UsageError(RunLanguage::tool("save takes a name that is not blank"));
    }
    if (action == QLatin1String("use") && format.isEmpty())
        throw UsageError(RunLanguage::tool("use takes --format NAME"));
    if (action == QLatin1String("calibrate") && cl.has(QStringLiteral("pdf")) == cl.has(QStringLiteral("printer")))
        throw UsageError(RunLanguage::tool("calibrate takes --pdf FILE or --printer QUEUE"));
    if (cl.has(QStringLiteral("unit")) && cl.value(QStringLiteral("unit")) != QLatin1String("mm")
        && cl.value(QStringLiteral("unit")) != QLatin1String("twips"))
        throw UsageError(RunLanguage::tool("--unit: 'mm' or 'twips', not '%1'").arg(cl.value(QStringLiteral("unit"))));
    PreviewOptions preview;
    if (action == QLatin1String("preview")) {
        preview = previewOptions(cl);
        OutputPath::checkFile(cl, preview.file, QStringLiteral("png"));
    }
    // Before the database is opened: a refused output leaves it as it was.
    if (action == QLatin1String("calibrate") && cl.has(QStringLiteral("pdf")))
        OutputPath::checkFile(cl, cl.value(QStringLiteral("pdf")), QStringLiteral("pdf"));

    std::shared_ptr<Connection> db = cl.openConnection();
    if (action == QLatin1String("preview"))
        return runPreview(cl, preview, db);
    // No voucher is drawn: the state and the panels it sizes are all the
    // command needs of a session.
    PzState state;
    state.loadWindowOptions(); // the user's overlay unit and print format
    // --foreign chooses the foreign groups for this run only: the user's stored
    // print format stays as it is.
    const bool foreign = cl.has(QStringLiteral("foreign")) || state.Dygs() == 3;
    OverlayPanels panels(state.sharedHandle());
    // For this run only: the unit the values are shown and given in.
    if (cl.has(QStringLiteral("unit")))
        state.shared().overlayUnitFlag = cl.value(QStringLiteral("unit")) == QLatin1String("mm") ? 1 : 0;

    // Showing, listing and calibrating read the table as it is (the defaults
    // without it); only the actions that store positions create or upgrade it.
    const bool writes = action == QLatin1String("set") || action == QLatin1String("save") || action == QLatin1String("use")
        || action == QLatin1String("fit-form");
    OverlayStore store(*db, panels);
    store.setPrintFormat(foreign ? 3 : 0);
    if (writes)
        store.EnsureOverlayTable();
    else
        store.LoadInUseFormats();
    const OverlayPanels::Panel panel = tg ? OverlayPanels::TransferGeneral : OverlayPanels::ReceiptPayment;
    const QString group = (foreign ? QStringLiteral("外币") : QString())
        + (tg ? QStringLiteral("记帐") : QStringLiteral("收付"));
    QTextStream out(stdout);

    if (action == QLatin1String("list")) {
        QStringList names;
        store.ListOverlayFormats(names, !tg);
        for (const QString &name : names)
            out << name << '\n';
        return 0;
    }

    // The in-use values of the group, or a named format's.
    if (writes && !store.LoadOverlayFormat(tg, QString()))
        return 1;
    if (!format.isEmpty()) {
        QStringList names;
        store.ListOverlayFormats(names, !tg);
        if (!names.contains(format))
            throw Error(RunLanguage::tool("No overlay format '%1' for %2").arg(format, group));
        if (writes ? !store.LoadOverlayFormat(tg, format) : !store.ReadOverlayFormat(tg, format))
            return 1;
    }

    const auto showValues = [&] {
        out << QStringLiteral("%1 %2 (%3)\n")
                   .arg(group, format.isEmpty() ? QStringLiteral("在用") : format,
                        panels.millimetres() ? QStringLiteral("mm") : QStringLiteral("twips"));
        for (int n = 0; n < OverlayPanels::Size; ++n) {
            if (OverlayPanels::hiddenInEditor(n, tg) && !cl.has(QStringLiteral("all")))
                continue;
            out << QStringLiteral("%1  %2  %3\n").arg(n, 2).arg(panels.text(panel, n), 8).arg(caption(n, tg));
        }
    };
    if (action == QLatin1String("show")) {
        showValues();
        return 0;
    }

    if (action == QLatin1String("set") || action == QLatin1String("fit-form")) {
        if (action == QLatin1String("set")) {
            for (const auto &[n, text] : std::as_const(values))
                panels.setText(panel, n, text);
        } else {
            // Fitted to the form of receipts or of transfers, with the
            // signature captions the user prints.
            OverlayFit::Form form = OverlayFit::formFor(panel, state);
            form.foreign = foreign;
            OverlayFit::apply(panels, panel, form);
            out << RunLanguage::tool("fitted to the ruled form of %1 vouchers (%2)\n")
                       .arg(tg ? QStringLiteral("转") : QStringLiteral("收"),
                            foreign ? QStringLiteral("外币格式") : QStringLiteral("本币格式"));
            showValues();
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
        out << RunLanguage::tool("saved to %1\n").arg(target);
        return 0;
    }

    if (action == QLatin1String("save")) {
        if (!store.SaveOverlayFormat(tg, pos.at(1)))
            return 1;
        out << RunLanguage::tool("saved as %1\n").arg(OverlayStore::defaultRowName(tg, foreign) + pos.at(1).trimmed());
        return 0;
    }

    if (action == QLatin1String("calibrate"))
        return runCalibrate(cl, db, panels, tg, foreign);

    // use: a named format becomes the in-use one, as choosing it and saving does in the editor.
    auto prompt = std::make_shared<ScriptedPrompt>();
    prompt->answers = {cl.has(QStringLiteral("default")) ? Prompt::Answer::Yes : Prompt::Answer::No};
    ScopedPrompt guard(prompt);
    if (!store.SaveOverlayFormat(tg, QString()))
        return 1;
    const QString key = tg ? QStringLiteral("JzTdgs") : QStringLiteral("SfTdgs");
    state.settings().setValue(state.optionApp(), PzState::optionSection(), key, QStringLiteral("当前设置:\r") + format);
    out << RunLanguage::tool("%1 is now in use for %2\n").arg(format, group);
    return 0;
}

} // namespace

KORVADA_COMMAND(overlay,
                "overlay (show [--all] | set N=VALUE... [--default] | save NAME | use --format NAME | list | "
                "preview --png FILE [--record N] [--page Q] [--zoom RATE] [--from DATE] [--to DATE] [--query TEXT] | "
                "calibrate (--pdf FILE | --printer QUEUE) | fit-form [--default]) "
                "(--db PATH | --odbc STRING | --pg STRING) [--transfer] [--foreign] [--format NAME] [--unit mm|twips]",
                "shows and calibrates the overlay positions (套打) of receipt/payment or transfer/general vouchers",
                runOverlay);
