#include "cmd_print.h"
#include "RunLanguage.h"

#include <korvada/Error.h>
#include "controller/PreviewSession.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "output/PicturePrintObject.h"
#include "overlay/OverlayPanels.h"
#include "overlay/OverlayStore.h"
#include "render/NormalRenderer.h"
#include "render/RenderOverlay.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

using namespace korvada;

namespace {

// Preview images of every page of every selected voucher: the picture target
// of the preview, which marks nothing printed and writes nothing to the
// database. Files are named by the voucher's position in the selection and
// the page ("0001-p1.png"), never by data from the database, so they stay
// inside --png.
int runRender(const QStringList &args)
{
    const CommandLine cl(PrintRun::normalised(args), PrintRun::valueOptions() + QStringList{QStringLiteral("png")},
                         PrintRun::flagOptions());
    if (!cl.positional().isEmpty())
        throw UsageError(RunLanguage::tool("unexpected argument '%1'").arg(cl.positional().first()));
    if (!cl.has(QStringLiteral("png")))
        throw UsageError(RunLanguage::tool("name the folder for the images with --png DIR"));
    InterruptGuard interrupt;
    const QDir dir(cl.value(QStringLiteral("png")));
    static const QRegularExpression imageName(QStringLiteral("^\\d+-p\\d+\\.png$"));
    OutputPath::checkFolder(cl, dir.path(), QStringLiteral("png"), imageName);
    if (!QDir().mkpath(dir.path()))
        throw Error(RunLanguage::tool("The folder cannot be created"), dir.path());

    PrintRun run(cl);
    run.controller->context().readOnly = true;
    NormalRenderer &renderer = run.session->normalRenderer();
    PrtPzcls &c = *run.controller;
    PzState &s = c.state();
    // A voucher that cannot be read ends the run as it ends a print run: a
    // blank or partial image would pass for the voucher.
    s.strictReads = true;
    s.Pztd = cl.has(QStringLiteral("overlay"));
    if (s.Pztd) {
        OverlayStore store(*run.connection, run.session->overlayPanels());
        store.setPrintFormat(s.Dygs());
        store.LoadInUseFormats();
    }
    s.PrtObject = nullptr;
    if (InterruptGuard::interrupted() || !c.OpenList(false)) {
            if (InterruptGuard::interrupted()) {
            std::fputs(RunLanguage::tool("interrupted\n").toUtf8().constData(), stderr);
            return 130;
        }
        return 1;
    }

    TerminalProgress progress(QStringLiteral("rendering"));
    int images = 0;
    const int total = s.TotalRecord;
    const int digits = std::max(4, int(QString::number(total).size()));
    for (int i = 1; i <= total && !InterruptGuard::interrupted(); ++i) {
        s.PageNo = 1;
        s.MorePages = false;
        int pages = 1;
        QStringList written; // this voucher's images: all of its pages or none
        try {
            for (int q = 1; q <= pages; ++q) {
                s.PageNo = q;
                c.Draw(0, i);
                pages = std::max(1, s.MorePages ? int(s.PageCount) : 1);
                const QString file = dir.filePath(QStringLiteral("%1-p%2.png").arg(i, digits, 10, QLatin1Char('0')).arg(q));
                // Written whole or not at all: a full disk or a signal leaves no half image.
                QSaveFile out(file);
                if (!out.open(QIODevice::WriteOnly) || !renderer.picture().image().save(&out, "PNG") || !out.commit())
                    throw Error(RunLanguage::tool("The image cannot be written: %1").arg(out.errorString()), file);
                written << file;
                ++images;
            }
        } catch (...) {
            for (const QString &file : std::as_const(written))
                QFile::remove(file);
            progress.finish();
            throw;
        }
        s.MorePages = false;
        s.PageNo = 1;
        s.PageCount = 1;
        progress.show(i, total, images);
    }
    progress.finish();
    if (InterruptGuard::interrupted()) {
        std::fputs(RunLanguage::tool("interrupted\n").toUtf8().constData(), stderr);
        return 130;
    }
    QTextStream(stdout) << RunLanguage::tool("%1 vouchers, %2 images in %3\n").arg(total).arg(images).arg(dir.path());
    return 0;
}

} // namespace

KORVADA_COMMAND(render,
                "render (--db PATH | --odbc STRING | --pg STRING) [--from DATE] [--to DATE] [--query TEXT | FILTERS] --png DIR "
                "[format options of print]",
                "writes preview images (PNG) of every page of the selected vouchers; marks nothing printed",
                runRender);
