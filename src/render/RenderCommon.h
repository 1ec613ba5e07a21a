#pragma once

namespace korvada {

class LineAssembly;
class PicturePrintObject;
class PreviewSurface;
class PzState;
class SummaryControls;

// Steps every page of both renderers takes before it draws.
namespace RenderCommon {

// Hands the state's summarising options to the line assembly and, when the
// voucher is summarised or the preview window's controls exist, lets them
// store their choices (the state keeps the stored values). `controls` null:
// no window, the state's values stay.
void saveSummarySettings(PzState &state, LineAssembly &lines, const SummaryControls *controls);

// Clears the preview picture, sizes it to 7350 × 14545 twips at the state's
// rate (and the screen's pixel size) and, when the window asked for it,
// places it in the window's room: centred when it fits, else anchored so
// that the form's origin stays in view.
void placePicture(PzState &state, PicturePrintObject &picture, const PreviewSurface &surface);

} // namespace RenderCommon

} // namespace korvada
