#pragma once

#include "Command.h"
#include "OutputPath.h"

#include "controller/PrintLoop.h"

#include "output/TemporaryFiles.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace korvada {

class PrinterPrintObject;
class Connection;
class PreviewSession;
class PrtPzcls;
class SettingsStore;

// What `print` and `render` share: the database, the date range, the list
// query and the print-format options, which start from the user's settings
// as the preview window loads them. Options given on the command line apply
// to this run only: the run works on a private copy of the settings store.
struct PrintRun
{
    static QStringList valueOptions();
    static QStringList flagOptions();
    // "--summarise" may stand alone (the stored level) or carry a level:
    // "--summarise=2" or "--summarise 2".
    static QStringList normalised(const QStringList &args);

    // Parses the shared options and prepares a session whose controller has
    // its list query (not yet opened). Throws UsageError or korvada::Error.
    explicit PrintRun(const CommandLine &cl);
    ~PrintRun();

    std::shared_ptr<Connection> connection;
    std::unique_ptr<QTemporaryDir> settingsCopy;
    TemporaryFiles::Entry settingsCopyEntry; // removed by a second signal too
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<PreviewSession> session;
    PrtPzcls *controller = nullptr; // the session's
    double zoom = 1;
};

// A progress bar on stderr when it is a terminal.
class TerminalProgress
{
public:
    explicit TerminalProgress(QString what);
    void show(int done, int total, int pages);
    void finish();

private:
    QString m_what;
    bool m_tty = false;
    int m_lastPercent = -1;
};

// Ctrl-C, SIGTERM and SIGHUP ask the running job to stop (the print job is
// then abandoned and the run's files removed); one that comes after the
// output is complete (the PDF in place, the job accepted) cannot take it back,
// and the run says so. A second signal removes the run's temporary files at
// once and ends the process.
class InterruptGuard
{
public:
    InterruptGuard();
    ~InterruptGuard();
    static bool interrupted();
};

// Prints every selected voucher of `run` through `loop` onto `printer` in the
// mode asked for, showing progress on the terminal and stopping on Ctrl-C;
// the overlay positions in use are loaded first, as opening the vouchers does.
PrintLoop::Outcome printContinuously(PrintRun &run, PrintLoop &loop, PrinterPrintObject &printer, bool overlayMode, const QString &what);

} // namespace korvada
