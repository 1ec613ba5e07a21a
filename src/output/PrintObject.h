#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QColor;

namespace korvada {

// A drawing surface addressed in twips (1/1440 inch) from its top-left corner:
// the preview picture, a printer or PDF file, or a recording for tests. The
// renderers and the grid engine draw through this interface only, so every
// target receives the same calls.
//
// Font sizes are points (fractional sizes are kept as given), line widths are
// device pixels, colours Windows RGB values 0x00BBGGRR. Text is measured with
// the same font on every target, so layouts agree across them.
class PrintObject
{
public:
    PrintObject();
    virtual ~PrintObject();
    PrintObject(const PrintObject &) = delete;
    PrintObject &operator=(const PrintObject &) = delete;

    QString Fontname() const { return m_fontName; }
    void setFontname(const QString &name);
    double Fontsize() const { return m_fontSize; } // points
    void setFontsize(double points);
    bool FontBold() const { return m_bold; }
    void setFontBold(bool bold);
    int ForeColor() const { return m_foreColor; } // 0x00BBGGRR
    void setForeColor(int bgr);
    int DrawWidth() const { return m_drawWidth; } // device pixels
    void setDrawWidth(int pixels);

    double CurrentX() const { return m_currentX; }
    void setCurrentX(double x);
    double CurrentY() const { return m_currentY; }
    void setCurrentY(double y);

    // Prints `text` with its top-left corner at the current point in the
    // current font and colour; the current point does not move.
    void Print(const QString &text);
    // Size of `text` in the current font, in twips of this object.
    double TextWidth(const QString &text) const;
    // Advance of one character on its own, unshaped: an estimate for the fit.
    double charWidth(QChar c) const;
    double TextHeight(const QString &text) const;
    // A line in the current DrawWidth; the current point becomes (x2, y2).
    void Line(double x1, double y1, double x2, double y2, int bgr);

    // While tracking, the extent in twips of the texts and lines drawn since
    // clearInk(): what a mark added to a finished page must keep clear of.
    void setTrackInk(bool on) { m_trackInk = on; }
    QRectF ink() const { return m_ink; }
    void clearInk() { m_ink = QRectF(); }

    // The font for the current state: pixel size in twips (points × 20), so
    // it is meant for a painter whose one unit is one twip.
    QFont font() const;
    double ascent() const; // of font(), in twips
    // The current font's own face (without fallbacks), and a number that
    // names the current font for as long as this object lives.
    QRawFont rawFont() const;
    quint64 fontSerial() const { return m_font->serial; }

    // `text` shaped in the current font, positioned for a top-left corner at
    // (0, 0): targets draw these instead of shaping the same text again.
    const QList<QGlyphRun> &glyphRuns(const QString &text) const;

    static QColor colorFromBgr(int bgr);
    static QFont fontFor(const QString &name, double points, bool bold);
    // `text` shaped in `font` as one line from (0, 0), uncached.
    static QList<QGlyphRun> shapeText(const QString &text, const QFont &font);

protected:
    // Forgets the remembered widths and shapes (they are made again on demand).
    void dropTextCaches() const;
    virtual void drawText(const QPointF &topLeft, const QString &text) = 0;
    virtual void drawLine(const QPointF &from, const QPointF &to, int bgr, int widthPixels) = 0;
    // Every property change, for targets that log them (those set m_logProperties).
    virtual void propertySet(const char *name, const QString &value);
    bool m_logProperties = false;

private:
    void fontChanged();
    const QFontMetricsF &metrics() const;

    QString m_fontName;
    double m_fontSize = 9;
    bool m_bold = false;
    int m_foreColor = 0;
    int m_drawWidth = 1;
    double m_currentX = 0;
    double m_currentY = 0;
    bool m_trackInk = false;
    QRectF m_ink;

    // Every font this object has used, made once: cells switch fonts all the
    // time, and a new QFont each time costs a font-engine lookup and new
    // metrics. The current one is m_fonts[m_font].
    struct FontState
    {
        QString family;
        double points;
        bool bold;
        QFont font;
        std::optional<QFontMetricsF> metrics; // made on first use
        std::optional<QRawFont> raw;
        quint64 serial;
    };
    std::vector<std::unique_ptr<FontState>> m_fonts;
    FontState *m_font = nullptr;

    // Text shaping is the dearest part of a page (the fit algorithm measures
    // prefixes of every cell, and every drawn text is shaped), and vouchers
    // repeat their texts; widths and shaped runs are remembered per font,
    // within a bound so memory stays flat.
    struct TextKey
    {
        const FontState *font;
        QString text;
        bool operator==(const TextKey &o) const { return font == o.font && text == o.text; }
    };
    friend size_t qHash(const TextKey &k, size_t seed) { return qHashMulti(seed, k.text, quintptr(k.font)); }

    // Two generations: when the newer is full the older is dropped, and an
    // entry found in the older moves to the newer. Texts a run keeps drawing
    // (captions, names, accounts) stay; a month of one-off amounts passes
    // through without holding memory.
    template<typename V>
    class Recent
    {
    public:
        explicit Recent(qsizetype perGeneration) : m_limit(perGeneration) {}
        const V *find(const TextKey &k)
        {
            const auto hit = m_new.constFind(k);
            if (hit != m_new.cend())
                return &hit.value();
            const auto old = m_old.find(k);
            if (old == m_old.end())
                return nullptr;
            V value = std::move(old.value());
            m_old.erase(old);
            return insert(k, std::move(value));
        }
        const V *insert(const TextKey &k, V value)
        {
            if (m_new.size() >= m_limit) {
                m_old = std::move(m_new);
                m_new = QHash<TextKey, V>();
            }
            return &m_new.insert(k, std::move(value)).value();
        }
        void clear()
        {
            m_new.clear();
            m_old.clear();
        }

    private:
        qsizetype m_limit;
        QHash<TextKey, V> m_new;
        QHash<TextKey, V> m_old;
    };
    mutable Recent<double> m_widths{4096};
    mutable Recent<QList<QGlyphRun>> m_runs{2048};
};

} // namespace korvada
