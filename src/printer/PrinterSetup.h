#pragma once

#include "printer/PrinterSettingsStore.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace korvada {

class Connection;
class PrinterPrintObject;
class Prompt;

// The process's current printer, as the platform's one printer object is:
// the queue and settings the printer dialog chose. It opens the system's
// default queue on first use. Print jobs are objects of their own that start
// from it (newJob).
class CurrentPrinter
{
public:
    // Throws PrinterError when no queue is installed.
    static PrinterPrintObject &get();
    // A print object for one document on the current printer's queue, with its settings.
    static std::shared_ptr<PrinterPrintObject> newJob();
    // Forgets the current printer (the next get opens the default queue again).
    static void reset();

    // Makes the installed queue whose name equals `name` without regard to
    // case current on `printer`; an empty or unknown name, or the queue
    // already current, changes nothing. Returns whether the queue changed.
    static bool selectPrinter(PrinterPrintObject &printer, const QString &name);
};

// Shows the printer dialog for `printer` owned by `owner`; nonzero when the
// user confirmed it and the choices were copied onto the printer. The
// Widgets layer provides it; headless there is none.
using ShowPrinterDialog = std::function<int(PrinterPrintObject &printer, QObject *owner)>;

// The printer's current setting in the units the store keeps.
PrinterValues printerValues(const PrinterPrintObject &printer);

// Printer setup and the apply step before printing, for one workstation.
class PrinterSetup
{
public:
    static constexpr int VoucherPaper = 39; // Windows' US fanfold code marks voucher stationery
    static constexpr int UserDefinedPaper = 256;
    static constexpr int MediumQuality = -3;

    PrinterSetup(Connection &db, QString workstationName);

    // Saves the printer's setting for print type `t` (0 normal, 1 overlay).
    // `showDialog`: the printer dialog owned by `owner` first (cancelled or
    // without an owner: nothing saved), then the question whether the setting
    // is for this workstation only; otherwise the shared row. `keepExisting`:
    // a row already in the scope stays (opening the vouchers). Returns whether
    // it saved; a failing statement throws korvada::Error.
    bool run(int t, bool showDialog, QObject *owner, PrinterPrintObject &printer, bool keepExisting = false);
    // The dialog `run` shows (unset: none, so a setup with the dialog saves nothing).
    void setDialog(ShowPrinterDialog dialog) { m_dialog = std::move(dialog); }
    // Where `run` asks the question of the scope (null: the process's prompt).
    void setPrompt(std::shared_ptr<Prompt> prompt) { m_prompt = std::move(prompt); }

    // Applies the setting stored for print type `t` to `printer` before a
    // document starts: its queue, paper and orientation. Voucher stationery
    // and user-defined sizes become a paper form and the queue's default
    // orientation. False with `problem` set when a step failed; the printer
    // then prints as it is from that step on; without the table of settings
    // nothing is stored and nothing fails. The stored pages a sheet apply to
    // every printer; a PDF file takes nothing else.
    // `keepQueue`: the stored queue does not replace the printer's.
    bool apply(int t, PrinterPrintObject &printer, QString *problem = nullptr, bool keepQueue = false);
    // Apply reads the stored setting as it is, without first adding the
    // queue column to a table made before it existed.
    void setReadOnly(bool on) { m_readOnly = on; }

    PrinterSettingsStore &store() { return m_store; }

private:
    PrinterSettingsStore m_store;
    ShowPrinterDialog m_dialog;
    std::shared_ptr<Prompt> m_prompt;
    bool m_readOnly = false;
};

} // namespace korvada
