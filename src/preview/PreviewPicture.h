#pragma once

#include <QImage>
#include <QWidget>

namespace korvada {

// Picture1: shows the picture the renderers drew (the preview print object's
// image, at the screen's pixel density) and hands its mouse to the window.
class PreviewPicture : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    // Drops the reference to the image without repainting (a new one follows).
    void releaseImage() { m_image = QImage(); }
    QImage image() const { return m_image; }
    // Paints so far (the benchmark waits for the next one).
    quint64 paintCount() const { return m_paints; }

signals:
    void mousePressed(QMouseEvent *event);
    void mouseMoved(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    quint64 m_paints = 0;
};

} // namespace korvada
