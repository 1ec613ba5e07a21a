/*
 * Draws the preview into an in-memory RGB32 image whose pixel size is the twip width and height
 * divided by 15, times the device pixel ratio. One painter, made on first draw and scaled so one
 * unit is one twip, serves every text and line. Resizing, clearing, reading the image and
 * refreshing each end that painter first, so the image is never filled, replaced or handed out
 * while a painter is active on it. A new image is made only when its pixel size or ratio changes,
 * and each new image is cleared to the background and picture.
 */
#include "output/PicturePrintObject.h"

#include <QPen>
#include <cmath>

namespace korvada {

PicturePrintObject::PicturePrintObject(double widthTwips, double heightTwips) : m_width(widthTwips), m_height(heightTwips)
{
    resizeImage();
}

PicturePrintObject::~PicturePrintObject()
{
    endPainting();
}

void PicturePrintObject::setWidth(double twips)
{
    m_width = twips;
    resizeImage();
}

void PicturePrintObject::setHeight(double twips)
{
    m_height = twips;
    resizeImage();
}

void PicturePrintObject::setDevicePixelRatio(double ratio)
{
    if (ratio <= 0 || ratio == m_dpr)
        return;
    m_dpr = ratio;
    resizeImage();
}

void PicturePrintObject::setPicture(const QImage &picture)
{
    m_picture = picture;
    // Clearing at once puts the new picture on the image over the background.
    Cls();
}

void PicturePrintObject::resizeImage()
{
    endPainting();
    // Example: 12000 twips at ratio 1 gives 12000 / 15 = 800 pixels, at ratio 2 gives 1600; a zero
    // or negative side still gives one pixel.
    const int w = std::max(1, int(std::lround(m_width / TwipsPerPixel * m_dpr)));
    const int h = std::max(1, int(std::lround(m_height / TwipsPerPixel * m_dpr)));
    // The renderer sets both sides after clearing, before every page: the same
    // size keeps the image and its drawing (a full clear each time is most of a
    // large page's cost).
    if (m_image.width() == w && m_image.height() == h && m_image.devicePixelRatio() == m_dpr)
        return;
    m_image = QImage(w, h, QImage::Format_RGB32);
    m_image.setDevicePixelRatio(m_dpr);
    Cls();
}

void PicturePrintObject::Cls()
{
    endPainting();
    m_image.fill(colorFromBgr(m_backColor));
    if (!m_picture.isNull()) {
        QPainter p(&m_image);
        p.drawImage(0, 0, m_picture);
    }
    setCurrentX(0);
    setCurrentY(0);
}

void PicturePrintObject::Refresh()
{
    endPainting();
    if (onRefresh)
        onRefresh();
}

QImage PicturePrintObject::image() const
{
    // Ending the painter flushes its pending drawing, so the copy returned holds everything drawn
    // so far; the next draw opens a new painter.
    endPainting();
    return m_image;
}

void PicturePrintObject::endPainting() const
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

QPainter &PicturePrintObject::painter()
{
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&m_image);
        // After this scale 15 twips make one logical pixel, and the image's device pixel ratio
        // maps logical pixels to image pixels.
        m_painter->scale(1.0 / TwipsPerPixel, 1.0 / TwipsPerPixel);
        m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    }
    return *m_painter;
}

void PicturePrintObject::drawText(const QPointF &topLeft, const QString &text)
{
    if (text.isEmpty())
        return;
    QPainter &p = painter();
    p.setPen(colorFromBgr(ForeColor()));
    for (const QGlyphRun &run : glyphRuns(text))
        p.drawGlyphRun(topLeft, run);
}

void PicturePrintObject::drawLine(const QPointF &from, const QPointF &to, int bgr, int widthPixels)
{
    QPainter &p = painter();
    QPen pen(colorFromBgr(bgr));
    // A cosmetic pen keeps its width in pixels, unaffected by the twip scale, as DrawWidth asks.
    pen.setCosmetic(true);
    pen.setWidth(std::max(1, widthPixels));
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    // A 1-pixel rule on a whole coordinate would smear over two grey pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawLine(from, to);
}

} // namespace korvada
