/*
 * Runs the archive command. It prints the selected vouchers as PDF files into a hidden work folder
 * beside the target, writes the manifests, and renames the folder into place, so the archive
 * appears whole or not at all. The order is fixed: check the options and the target before the
 * database is opened, create the work folder, print with marking off, write the manifests, sync,
 * check for an interrupt, rename, then sync the parent folder. A scope guard deletes the work
 * folder on every earlier exit or exception. The exit codes are 0 for done, 1 for an empty
 * selection or for differences found by verify, 2 for a refused target, and 130 for a cancelled
 * run.
 */
#include "cmd_print.h"
#include "RunLanguage.h"

#include <korvada/Error.h>
#include "controller/DocumentInfo.h"
#include "controller/PreviewSession.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "controller/VoucherArchive.h"
#include "data/PzState.h"
#include "output/PrinterPrintObject.h"
#include "output/TemporaryFiles.h"
#include "render/NormalRenderer.h"
#include "render/RenderOverlay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvada;

namespace {

// An fsync on the folder itself makes its entries durable. A folder that cannot be opened is
// skipped silently.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool isEmptyFolder(const QString &path)
{
    // Hidden and system entries count, so a folder that holds only a dotfile is not empty.
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A new folder beside `target` that only this run uses.
QString createWorkFolder(const QString &target)
{
    const QFileInfo info(target);
    // Up to 100 random names are tried. For example, the target /a/arch gives
    // /a/.arch.0f3a91c2.part, where the 32-bit random number is written as 8 hex digits. Because
    // mkdir is atomic, EEXIST only means the next name is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3.part")
                                 .arg(info.absolutePath(), info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (::mkdir(QFile::encodeName(name).constData(), 0777) == 0)
            return name;
        // Any other mkdir failure, such as a missing permission, ends the attempts at once.
        if (errno != EEXIST)
            throw Error(RunLanguage::tool("No folder can be created beside the archive: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))),
                        info.absolutePath());
    }
    // Reached only when all 100 names were already taken.
    throw Error(RunLanguage::tool("No free temporary name beside the archive"), info.absolutePath());
}

int runVerify(const QStringList &args)
{
    const CommandLine cl(args, {});
    // verify takes exactly one folder and no options.
    if (cl.positional().size() != 1)
        throw UsageError(RunLanguage::tool("name the archive folder: archive verify DIR"));
    const QString folder = cl.positional().first();
    if (!QFileInfo(folder).isDir())
        throw Error(RunLanguage::tool("No archive folder '%1'").arg(folder));
    int files = 0;
    // verify sets files to the number of files checked and returns one line per difference. Any
    // difference makes the exit status 1.
    const QStringList differences = VoucherArchive::verify(folder, files);
    for (const QString &line : differences)
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    if (!differences.isEmpty())
        return 1;
    QTextStream(stdout) << RunLanguage::tool("%1 files verified\n").arg(files);
    return 0;
}

int runArchive(const QStringList &args)
{
    // "verify" as the first word switches modes; the remaining words are its arguments.
    if (!args.isEmpty() && args.first() == QLatin1String("verify"))
        return runVerify(args.mid(1));
    // The normalised arguments are both parsed here and recorded in the manifest later.
    const QStringList normalised = PrintRun::normalised(args);
    const CommandLine cl(normalised, PrintRun::valueOptions() + QStringList{QStringLiteral("out")},
                         PrintRun::flagOptions() + QStringList{QStringLiteral("per-voucher")});
    // interrupted() is checked again after the manifests are written, which is the last point
    // where a signal can still cancel the archive.
    InterruptGuard interrupt;
    if (!cl.positional().isEmpty())
        throw UsageError(RunLanguage::tool("unexpected argument '%1'").arg(cl.positional().first()));
    for (const QString &required : {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("out")}) {
        if (!cl.has(required))
            throw UsageError(RunLanguage::tool("an archive needs --%1").arg(required));
    }
    // Checked before the database is opened: an archive is never added to
    // or written over.
    const QString out = QDir::cleanPath(QFileInfo(cl.value(QStringLiteral("out"))).absoluteFilePath());
    const QFileInfo target(out);
    // A missing target or an empty folder is accepted. A file or a folder with entries gives exit
    // 2, with nothing written.
    if (target.exists() && (!target.isDir() || !isEmptyFolder(out))) {
        const QString refused = QStringLiteral("korvada archive: ")
            + RunLanguage::tool("'%1' exists and is not an empty folder: refused, nothing was written\n")
                  .arg(cl.value(QStringLiteral("out")));
        std::fputs(refused.toUtf8().constData(), stderr);
        return 2;
    }
    // The rename needs an existing parent folder, so the parent is checked before any printing.
    if (!QFileInfo(target.absolutePath()).isDir())
        throw Error(RunLanguage::tool("The folder of the archive does not exist"), target.absolutePath());

    const QDateTime started = QDateTime::currentDateTime();
    PrintRun run(cl);
    PzState &s = run.controller->state();
    const bool overlayMode = cl.has(QStringLiteral("overlay"));
    s.Pztd = overlayMode;
    const QString unit = DocumentInfo::unitName(s, run.connection.get());

    // The work folder shares the target's parent folder, so the final rename moves it within that
    // folder in one step.
    const QString work = createWorkFolder(out);
    TemporaryFiles::Entry workEntry(work, true);
    bool kept = false;
    // The guard runs on every return and exception until kept is set after a successful rename.
    const auto removeWork = qScopeGuard([&] {
        if (!kept)
            QDir(work).removeRecursively();
    });

    const bool perVoucher = cl.has(QStringLiteral("per-voucher"));
    // Without --per-voucher, one PDF named for the date range holds every voucher. With
    // --per-voucher, the callback below names each voucher's document, and taken is shared across
    // calls so fileNameFor sees the names already given.
    auto printer = PrinterPrintObject::toPdf(
        QDir(work).filePath(perVoucher ? QStringLiteral("voucher.pdf") : VoucherArchive::fileNameFor(s.DateStart(), s.DateEnd())));
    printer->setOrientation(PrinterPrintObject::Landscape);
    printer->setDocumentInfo(DocumentInfo::forRun(s, unit, s.DateStart(), s.DateEnd(), started, true));
    // An archive keeps each voucher page a page of its own, whatever layout printing uses.
    run.controller->context().pagesPerSheet = 1;

    PrintLoop loop(run.session->normalRenderer(), *printer);
    // An archive copy is not the printout the marks record.
    loop.setMarkPrinted(false);
    QSet<QString> taken;
    if (perVoucher)
        loop.setDocumentPerVoucher([&](const PrintedVoucher &v) {
            return PrintLoop::VoucherDocument{QDir(work).filePath(VoucherArchive::fileNameFor(v, taken)),
                                              DocumentInfo::forVoucher(s, unit, v, started, true)};
        });
    // On an empty result, the selection message has been printed and the guard removes the work
    // folder.
    const PrintLoop::Outcome outcome = printContinuously(run, loop, *printer, overlayMode, QStringLiteral("archiving"));
    switch (outcome) {
    case PrintLoop::Outcome::Empty:
        return 1;
    case PrintLoop::Outcome::Cancelled:
        std::fputs(RunLanguage::tool("cancelled: no archive was made\n").toUtf8().constData(), stderr);
        return 130;
    case PrintLoop::Outcome::Printed:
        break;
    }

    // The manifests record the creator, the start time and the normalised options.
    VoucherArchive::writeManifests(work, loop.vouchers(),
                                   {DocumentInfo::creator(), started, VoucherArchive::recordedOptions(normalised)});
    // The folder entries are flushed before the last interrupt check and the rename.
    syncFolder(work);
    if (InterruptGuard::interrupted()) {
        std::fputs(RunLanguage::tool("cancelled: no archive was made\n").toUtf8().constData(), stderr);
        return 130;
    }
    // An empty folder of that name is replaced; one filled meanwhile is not.
    if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(out).constData()) != 0) {
        // errno is saved first, because building the message can change it.
        const int error = errno;
        throw Error(RunLanguage::tool("The archive could not be put in place: %1").arg(QString::fromLocal8Bit(std::strerror(error))),
                    out);
    }
    // kept is set only after the rename, so the guard no longer deletes what is now the archive.
    // reset takes the folder off the temporary entries.
    kept = true;
    workEntry.reset();
    // Syncing the parent folder makes the rename itself durable.
    syncFolder(target.absolutePath());

    QSet<QString> files;
    // A set of names counts distinct PDFs, so one combined file counts once however many vouchers
    // it holds.
    for (const PrintedVoucher &v : loop.vouchers())
        files.insert(v.file);
    // The hash is read from the manifest at its final place, inside out.
    QTextStream(stdout) << RunLanguage::tool("%1 vouchers, %2 pages in %3 PDF/A files archived to %4 (manifest.json SHA-256 %5)\n")
                               .arg(loop.vouchers().size())
                               .arg(loop.pages())
                               .arg(files.size())
                               .arg(cl.value(QStringLiteral("out")),
                                    VoucherArchive::sha256(QDir(out).filePath(VoucherArchive::jsonManifest())));
    return 0;
}

} // namespace

KORVADA_COMMAND(archive,
                "archive (--db PATH | --odbc STRING | --pg STRING) --from DATE --to DATE --out DIR [--per-voucher] "
                "[FILTERS] [--foreign] [--general-layout] [--summarise[=LEVEL]] [--to-account] [--mono] "
                "[--caption-entered] [--caption-receipt] [--caption-cashier] [--no-detail-codes] [--no-writeoff] "
                "[--short-dimensions] [--account-font=PERCENT] [--zoom=RATE] [--overlay] | archive verify DIR",
                "writes the selected vouchers as PDF/A-1b files with a manifest of SHA-256 hashes, marking nothing "
                "printed; 'archive verify DIR' checks a folder against its manifest",
                runArchive);
