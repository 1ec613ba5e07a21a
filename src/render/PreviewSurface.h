#pragma once

#include <QString>
#include <optional>

namespace korvada {

// What the ruled-form renderer asks of the preview window around the picture
// it draws on: the printed mark, the page labels, the shadow frame and the
// room the picture is placed in. The window implements it; this base is the
// headless preview, which keeps only the picture's size.
class PreviewSurface
{
public:
    // The window's client area in twips: where the picture may go.
    struct Room
    {
        double scaleWidth = 0;
        double scaleHeight = 0;
        double toolbarBottom = 0; // Frame1.Top + Frame1.Height
        double twipsPerPixel = 15; // Screen.TwipsPerPixelX
    };

    virtual ~PreviewSurface() = default;

    // The mark (Image1) telling that the voucher on screen was printed.
    virtual void setPrintedMark(bool visible) { (void)visible; }
    // XH(0) and XH(1): "第n页" and "共m页" (they count vouchers).
    virtual void setPageLabels(const QString &position, const QString &count)
    {
        (void)position;
        (void)count;
    }
    virtual void hideShadow() {}
    // The picture's place, for the shadow (Frame3, 30 × k down and right)
    // and for the margin commands.
    virtual void picturePlaced(double left, double top, double width, double height)
    {
        (void)left;
        (void)top;
        (void)width;
        (void)height;
    }
    // The window's room, or none when there is no window to place the picture in.
    virtual std::optional<Room> room() const { return std::nullopt; }

    static PreviewSurface &headless();
};

} // namespace korvada
