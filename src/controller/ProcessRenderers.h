#pragma once

#include <memory>

namespace korvada {

class NormalRenderer;
class OverlayRenderer;

// The renderers of the process's preview and print members: the ruled-form
// renderer of PrintLoop::process() (made when none is set) and the overlay
// renderer beside it, which shares its picture and printed marks so that one
// document commits the vouchers of both modes. Both live for the process,
// since an installed draw handler keeps pointing at them.
namespace ProcessRenderers {

std::shared_ptr<NormalRenderer> normal();
OverlayRenderer &overlayFor(const std::shared_ptr<NormalRenderer> &renderer);
// Routes the process's draws to normal() and its overlay renderer.
void install();

} // namespace ProcessRenderers

} // namespace korvada
