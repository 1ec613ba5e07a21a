#pragma once

#include "output/PrintObject.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>

namespace korvada {

// The preview picture: an image at 96 dpi, 15 twips per pixel. Left and Top
// place it in its container; Width and Height (twips) size the image.
class PicturePrintObject : public PrintObject
{
public:
    static constexpr double TwipsPerPixel = 15.0;

    explicit PicturePrintObject(double widthTwips = 12000, double heightTwips = 8000);
    ~PicturePrintObject() override;

    double Left() const { return m_left; }
    void setLeft(double twips) { m_left = twips; }
    double Top() const { return m_top; }
    void setTop(double twips) { m_top = twips; }
    double Width() const { return m_width; }
    void setWidth(double twips);
    double Height() const { return m_height; }
    void setHeight(double twips);
    bool Visible() const { return m_visible; }
    // Image pixels per screen pixel: above 1 on a high-density screen, so the
    // picture keeps sharp text there. Sizes and positions stay in twips.
    double devicePixelRatio() const { return m_dpr; }
    void setDevicePixelRatio(double ratio);
    void setVisible(bool visible) { m_visible = visible; }

    int BackColor() const { return m_backColor; }
    void setBackColor(int bgr) { m_backColor = bgr; }
    // Shown under the drawing at the top-left, unscaled; Cls restores it.
    QImage Picture() const { return m_picture; }
    void setPicture(const QImage &picture);

    // Clears to the background colour and picture; the current point goes to (0, 0).
    void Cls();
    // Tells the viewer that the image changed.
    void Refresh();
    std::function<void()> onRefresh;

    // The drawing so far.
    QImage image() const;

protected:
    void drawText(const QPointF &topLeft, const QString &text) override;
    void drawLine(const QPointF &from, const QPointF &to, int bgr, int widthPixels) override;

private:
    QPainter &painter();
    void endPainting() const;
    void resizeImage();

    double m_left = 0;
    double m_top = 0;
    double m_width;
    double m_height;
    bool m_visible = true;
    double m_dpr = 1;
    int m_backColor = 0xFFFFFF;
    QImage m_picture;
    mutable QImage m_image;
    mutable std::unique_ptr<QPainter> m_painter;
};

} // namespace korvada
