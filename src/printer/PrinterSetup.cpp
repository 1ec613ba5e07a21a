/*
 * Keeps one process-wide printer object, opened lazily and released with the application object,
 * from which each print job is copied with its settings. PrinterSetup saves a printer's setting
 * through PrinterSettingsStore, optionally after the printer dialog and a question about scope,
 * and before printing applies the stored setting: queue, pages a sheet, orientation, quality and
 * paper. Voucher stationery and user-defined sizes are turned into a named paper form through
 * PaperForms, with the size converted from twips to thousandths of a millimetre.
 */
#include "printer/PrinterSetup.h"

#include "common/Prompt.h"
#include "output/PrinterPrintObject.h"
#include "printer/PaperForms.h"
#include "printer/PrinterSnapshot.h"

#include <QCoreApplication>

#include <exception>

namespace korvada {

namespace {

std::unique_ptr<PrinterPrintObject> &theCurrentPrinter()
{
    // The single current printer lives here; get creates it and reset destroys it.
    static std::unique_ptr<PrinterPrintObject> printer;
    return printer;
}

// 5.67 twips are taken as one tenth of a millimetre; forms go in thousandths.
int formThousandths(int twips)
{
    // Rounds to a tenth of a millimetre first: 5670 twips / 5.67 = 1000 tenths, giving 100000,
    // i.e. 100 mm.
    return qRound(twips / 5.67) * 100;
}

bool useForm(PrinterPrintObject &printer, int width, int height, QString *problem)
{
    QString why;
    // A positive result from setPaperForm means the form was taken; otherwise the message shows
    // the size in millimetres, e.g. 100000 as 100.
    if (PaperForms::setPaperForm(printer, PaperForms::voucherFormName(), width, height, &why) > 0)
        return true;
    if (problem)
        *problem = QStringLiteral("%1 cannot take paper of %2 × %3 mm (%4); it prints on its current paper")
                       .arg(printer.DeviceName())
                       .arg(width / 1000.0)
                       .arg(height / 1000.0)
                       .arg(why);
    return false;
}

// The queue's default orientation is a convenience for later jobs; without
// the right to change the queue this job still gets its orientation.
void setOrientationEverywhere(PrinterPrintObject &printer, int orientation)
{
    if (!PaperForms::setDefaultOrientation(printer, orientation))
        printer.setOrientation(orientation);
}

} // namespace

PrinterPrintObject &CurrentPrinter::get()
{
    auto &printer = theCurrentPrinter();
    if (!printer) {
        printer = std::make_unique<PrinterPrintObject>();
        // Qt's printing goes with the application object, not at process exit.
        static const bool released = [] {
            qAddPostRoutine(&CurrentPrinter::reset);
            return true;
        }();
        Q_UNUSED(released);
    }
    return *printer;
}

std::shared_ptr<PrinterPrintObject> CurrentPrinter::newJob()
{
    PrinterPrintObject &current = get();
    // The job is a separate object on the same queue, so changes made to it leave the current
    // printer as it is.
    auto job = std::make_shared<PrinterPrintObject>(current.DeviceName());
    PrinterSnapshot::of(current).applyTo(*job);
    return job;
}

void CurrentPrinter::reset()
{
    theCurrentPrinter().reset();
}

bool CurrentPrinter::selectPrinter(PrinterPrintObject &printer, const QString &name)
{
    // The queue already current keeps the settings made on it.
    if (name.isEmpty() || printer.isPdf() || printer.DeviceName().compare(name, Qt::CaseInsensitive) == 0)
        return false;
    for (const QString &queue : PrinterPrintObject::printerNames()) {
        if (queue.compare(name, Qt::CaseInsensitive) == 0) {
            // The installed spelling of the name is used, not the one asked for.
            printer.selectPrinter(queue);
            return true;
        }
    }
    return false;
}

PrinterValues printerValues(const PrinterPrintObject &printer)
{
    PrinterValues v;
    v.paper = printer.PaperSize();
    // Height and width are rounded to whole units; they are the page as the printer reports it,
    // turned with its orientation.
    v.height = qRound(printer.Height());
    v.width = qRound(printer.Width());
    v.orientation = printer.Orientation();
    v.quality = printer.PrintQuality();
    v.device = printer.DeviceName();
    v.perSheet = printer.pagesPerSheet();
    return v;
}

PrinterSetup::PrinterSetup(Connection &db, QString workstationName) : m_store(db, std::move(workstationName)) {}

bool PrinterSetup::run(int t, bool showDialog, QObject *owner, PrinterPrintObject &printer, bool keepExisting)
{
    PrinterSettingsStore::Scope scope = PrinterSettingsStore::Scope::Shared;
    if (showDialog) {
        // No owner, no dialog set, or a dialog returning 0 all end here with nothing saved.
        if (!owner || !m_dialog || m_dialog(printer, owner) == 0)
            return false;
        Prompt &prompt = m_prompt ? *m_prompt : Prompt::instance();
        // The default answer No keeps the shared scope; without the dialog the save is always
        // shared.
        if (prompt.question(QStringLiteral("询问"), QStringLiteral("打印设置是否仅适用于本机?"), Prompt::Answer::No)
            == Prompt::Answer::Yes)
            scope = PrinterSettingsStore::Scope::Workstation;
    }
    // A failing statement throws out of run, so it returns true only after a completed save.
    m_store.save(t, scope, printerValues(printer), keepExisting);
    return true;
}

bool PrinterSetup::apply(int t, PrinterPrintObject &printer, QString *problem, bool keepQueue)
{
    try {
        // Without the table nothing is stored, which is no problem to report.
        std::optional<StoredPrinterSetting> row;
        if (m_store.hasTable()) {
            // Neither a read-only setup nor a PDF printer alters the table.
            if (!m_readOnly && !printer.isPdf())
                m_store.addDriverColumn();
            row = m_store.read(t);
        }
        // A PDF file takes the sheet layout only: its paper is the file's own.
        if (row)
            printer.setPagesPerSheet(row->values.perSheet);
        if (printer.isPdf())
            return true;
        // With no stored row, only a printer already on voucher paper is changed: medium quality
        // and the voucher form.
        if (!row) {
            if (printer.PaperSize() != VoucherPaper)
                return true;
            printer.setPrintQuality(MediumQuality);
            return useForm(printer, PaperForms::VoucherWidth, PaperForms::VoucherHeight, problem);
        }
        const PrinterValues &v = row->values;
        bool complete = true;
        // The queue is switched only when allowed, stored, and different; a failed switch keeps
        // going with `complete` false, and a later failing form step overwrites this message.
        if (!keepQueue && !v.device.isEmpty() && printer.DeviceName().compare(v.device, Qt::CaseInsensitive) != 0
            && !CurrentPrinter::selectPrinter(printer, v.device)) {
            complete = false;
            if (problem)
                *problem = QStringLiteral("the stored queue %1 is not installed; printing on %2")
                               .arg(v.device, printer.DeviceName());
        }
        // Every stored orientation other than landscape counts as portrait.
        const int orientation = v.orientation == PrinterPrintObject::Landscape ? PrinterPrintObject::Landscape
                                                                              : PrinterPrintObject::Portrait;
        switch (v.paper) {
        case VoucherPaper:
            setOrientationEverywhere(printer, orientation);
            printer.setPrintQuality(MediumQuality);
            // A form that cannot be taken ends the apply with false; the steps already made stay
            // on the printer.
            if (!useForm(printer, PaperForms::VoucherWidth, PaperForms::VoucherHeight, problem))
                return false;
            break;
        case UserDefinedPaper: {
            printer.setOrientation(orientation);
            setOrientationEverywhere(printer, orientation);
            printer.setPrintQuality(MediumQuality);
            // The stored size is the page as the printer reported it, turned
            // with the orientation; the form is the paper, upright.
            const bool turned = orientation == PrinterPrintObject::Landscape;
            // Example: landscape with stored width 16838 and height 11906 twips gives a form
            // 11906/5.67 → 2100 tenths = 210000 wide and 16838/5.67 → 2970 tenths = 297000 high,
            // i.e. 210 × 297 mm upright.
            const int width = formThousandths(turned ? v.height : v.width);
            const int height = formThousandths(turned ? v.width : v.height);
            if (!useForm(printer, width, height, problem))
                return false;
            break;
        }
        default:
            // Any other code is set directly as the paper size.
            printer.setPaperSize(v.paper);
            printer.setPrintQuality(MediumQuality);
            break;
        }
        return complete;
    } catch (const std::exception &e) {
        // Any std::exception, such as a failing statement of the store, becomes the problem text
        // and a false result.
        if (problem)
            *problem = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace korvada
