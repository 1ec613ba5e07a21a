/*
 * Creates the process's NormalRenderer on PrintLoop::process() when none is set, and pairs each
 * renderer it is given with one OverlayRenderer built over it; install() hands both to PrintLoop.
 */
#include "controller/ProcessRenderers.h"

#include "controller/PrintLoop.h"
#include "render/NormalRenderer.h"
#include "render/RenderOverlay.h"

#include <utility>
#include <vector>

namespace korvada::ProcessRenderers {

std::shared_ptr<NormalRenderer> normal()
{
    PrintLoop::Process &p = PrintLoop::process();
    if (!p.renderer)
        p.renderer = std::make_shared<NormalRenderer>();
    return p.renderer;
}

OverlayRenderer &overlayFor(const std::shared_ptr<NormalRenderer> &renderer)
{
    // Entries are never erased, and each overlay sits behind its own unique_ptr, so a returned
    // reference stays valid when the vector grows. A renderer seen again gets the overlay already
    // made for it.
    static std::vector<std::pair<std::shared_ptr<NormalRenderer>, std::unique_ptr<OverlayRenderer>>> made;
    for (const auto &m : made)
        if (m.first == renderer)
            return *m.second;
    made.emplace_back(renderer, std::make_unique<OverlayRenderer>(*renderer));
    return *made.back().second;
}

void install()
{
    const std::shared_ptr<NormalRenderer> renderer = normal();
    PrintLoop::installRenderer(*renderer, &overlayFor(renderer));
}

} // namespace korvada::ProcessRenderers
