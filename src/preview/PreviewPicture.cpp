/*
 * Shows a QImage that the window hands over, painting it one image pixel to one screen pixel and
 * filling any part of the widget the image does not cover with a pale colour. Presses, moves and
 * releases go out as signals that carry the event, and a double click goes out as a bare signal,
 * so the window decides what dragging and clicks do.
 */
#include "preview/PreviewPicture.h"

#include <QMouseEvent>
#include <QPainter>

namespace korvada {

PreviewPicture::PreviewPicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    // Every paint covers its whole rect with either the image or the fill, so Qt need not clear
    // the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void PreviewPicture::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void PreviewPicture::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // The image carries its own pixel ratio, so it lands one to one on the screen's pixels.
    p.drawImage(event->rect().topLeft(), m_image,
                QRectF(QPointF(event->rect().topLeft()) * m_image.devicePixelRatio(),
                       QSizeF(event->rect().size()) * m_image.devicePixelRatio()));
    // This is the image's area in widget pixels: a 2000×1000 image with ratio 2 covers 1000×500,
    // and whatever part of the event rect falls outside that gets the fill.
    const QRect drawn(QPoint(0, 0), (QSizeF(m_image.size()) / m_image.devicePixelRatio()).toSize());
    const QRegion rest = QRegion(event->rect()).subtracted(drawn);
    for (const QRect &r : rest)
        p.fillRect(r, QColor(0xFF, 0xFF, 0xEE));
    // Counted after drawing, so a caller that sees the count change knows a paint has finished.
    ++m_paints;
}

void PreviewPicture::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed(event);
}

void PreviewPicture::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(event);
}

void PreviewPicture::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseReleased(event);
}

void PreviewPicture::mouseDoubleClickEvent(QMouseEvent *event)
{
    (void)event;
    emit doubleClicked();
}

} // namespace korvada
