#include "cmd_print.h"

#include "common/Error.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "gridprint/PicturePrintObject.h"
#include "overlay/OverlayPanels.h"
#include "overlay/OverlayStore.h"
#include "render/NormalRenderer.h"
#include "render/RenderOverlay.h"

#include <QDir>
#include <QImage>
#include <QTextStream>

using namespace korvada;

namespace {

// Preview images of every page of every selected voucher: the picture target
// of the preview, which marks nothing printed.
int runRender(const QStringList &args)
{
    const CommandLine cl(PrintRun::normalised(args), PrintRun::valueOptions() + QStringList{QStringLiteral("png")},
                         PrintRun::flagOptions());
    if (!cl.positional().isEmpty())
        throw UsageError(QStringLiteral("unexpected argument '%1'").arg(cl.positional().first()));
    if (!cl.has(QStringLiteral("png")))
        throw UsageError(QStringLiteral("name the folder for the images with --png DIR"));
    const QDir dir(cl.value(QStringLiteral("png")));
    if (!QDir().mkpath(dir.path()))
        throw Error(QStringLiteral("The folder cannot be created"), dir.path());

    PrintRun run(cl);
    NormalRenderer renderer;
    OverlayRenderer overlay(renderer);
    PrintLoop::installRenderer(renderer, &overlay);
    PrtPzcls &c = *run.controller;
    PzState &s = c.state();
    s.Pztd = cl.has(QStringLiteral("overlay"));
    if (s.Pztd) {
        OverlayStore store(*run.connection, OverlayPanels::shared());
        store.setPrintFormat(s.Dygs());
        store.EnsureOverlayTable();
    }
    s.PrtObject = nullptr;
    if (!c.OpenList(false)) {
        PrtPzcls::process().drawHandler = nullptr;
        return 1;
    }

    TerminalProgress progress(QStringLiteral("rendering"));
    InterruptGuard interrupt;
    int images = 0;
    const int total = s.TotalRecord;
    for (int i = 1; i <= total && !InterruptGuard::interrupted(); ++i) {
        s.PageNo = 1;
        s.MorePages = false;
        int pages = 1;
        for (int q = 1; q <= pages; ++q) {
            s.PageNo = q;
            c.Draw(0, i);
            pages = std::max(1, s.MorePages ? int(s.PageCount) : 1);
            const QString serial = c.list().hasCurrent() ? c.list().text(QStringLiteral("凭证连续编号")) : QString::number(i);
            const QString file = dir.filePath(QStringLiteral("%1-p%2.png").arg(serial).arg(q));
            if (!renderer.picture().image().save(file))
                throw Error(QStringLiteral("The image cannot be written"), file);
            ++images;
        }
        s.MorePages = false;
        s.PageNo = 1;
        s.PageCount = 1;
        progress.show(i, total, images);
    }
    progress.finish();
    PrtPzcls::process().drawHandler = nullptr;
    if (InterruptGuard::interrupted()) {
        std::fputs("interrupted\n", stderr);
        return 130;
    }
    QTextStream(stdout) << QStringLiteral("%1 vouchers, %2 images in %3\n").arg(total).arg(images).arg(dir.path());
    return 0;
}

} // namespace

KORVADA_COMMAND(render,
                "render (--db PATH | --odbc STRING) [--from DATE] [--to DATE] [--query TEXT] --png DIR "
                "[format options of print]",
                "writes preview images (PNG) of every page of the selected vouchers; marks nothing printed",
                runRender);
