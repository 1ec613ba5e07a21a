#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <QWidget>

namespace korvada {

class SettingsStore;

// A panel filled with a colour gradient (the preview window's title bars).
// Colours are Windows RGB values 0x00BBGGRR. The gradient is painted once per
// size, device pixel ratio and settings into a cached pixmap. Under a software
// name other than the built-in one the panel shows the configured picture
// (client name + "LZ连接" / System / Picture) instead, painted once.
class GradientPanel : public QWidget
{
    Q_OBJECT
public:
    // The values of a new control (a form that saved nothing reads the
    // "not saved" defaults of fromProperties instead).
    explicit GradientPanel(QWidget *parent = nullptr);

    int Startcolor() const { return m_start; }
    void setStartcolor(int bgr);
    int Endcolor() const { return m_end; }
    void setEndcolor(int bgr);
    float Rate() const { return m_rate; }
    void setRate(float rate);
    float IncRate1() const { return m_inc1; }
    void setIncRate1(float value);
    float IncRate2() const { return m_inc2; }
    void setIncRate2(float value);
    int GradientDirection() const { return m_direction; }
    // 0..4; anything else is refused with a message and the direction stays.
    void setGradientDirection(int direction);
    int Backcolor() const { return m_back; }
    void setBackcolor(int bgr);
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    QImage Picture() const { return m_background; }
    void setPicture(const QImage &picture);
    int Appearance() const { return 1; }

    // The part of the picture last copied into the child.
    QImage Image() const { return m_childImage; }

    // Attaches a child that shows the part of the panel behind it.
    void Picc(QWidget *child, const QRectF &rect);
    void setNodisp(bool hidden);
    bool Nodisp() const { return m_nodisp; }
    void REDRA();
    void Redr();
    void Refresh();

    // Red, green and blue parts of a colour (0 for a negative value).
    static int Getred(qint64 colour);
    static int Getgreen(qint64 colour);
    static int GetBLUE(qint64 colour);
    static QString Getwsrjmc();
    // Where the branding picture is configured: the settings store and the
    // client name (empty outside a terminal session); unset: the process's store.
    void setBrandingSource(const SettingsStore &store, const QString &clientName)
    {
        m_brandingStore = &store;
        m_brandingClient = clientName;
    }

    // The colour the gradient has at row (direction 1) or column `position`.
    QColor colourAt(double position) const;

    // The host form's property store: only values other than the "not saved"
    // defaults are written; reading fills in those defaults.
    void writeProperties(QVariantMap &bag) const;
    void readProperties(const QVariantMap &bag);

signals:
    // The saved name of the property that changed ("BACKCOLOR" for Backcolor).
    void propertyChanged(const QString &name);
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void changed(const QString &name);
    QPixmap renderGradient(const QSize &size, qreal dpr) const;
    QPixmap renderBranding(const QSize &size, qreal dpr) const;
    void copyToChild();

    int m_start = 15987699;
    int m_end = 12615680;
    float m_rate = 1;
    float m_inc1 = 1;
    float m_inc2 = 0.5f;
    int m_direction = 1;
    int m_back = 0xFFFFFF;
    int m_borderStyle = 0;
    QImage m_background;
    const SettingsStore *m_brandingStore = nullptr;
    QString m_brandingClient;

    QPixmap m_cache;
    bool m_cacheValid = false;
    bool m_brandingPainted = false; // the configured picture, painted once

    QPointer<QWidget> m_child;
    QRectF m_childRect;
    bool m_nodisp = false;
    QImage m_childImage;
};

} // namespace korvada
