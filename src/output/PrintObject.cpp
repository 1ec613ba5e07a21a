/*
 * Keeps the drawing state every target shares (font, colour, line width, current point) and does
 * all measuring and shaping, so subclasses only implement drawText and drawLine. Each family, size
 * and bold combination becomes one FontState kept in m_fonts, m_font points at the current one,
 * and the width and glyph-run caches are keyed by that pointer plus the text. Setters rebuild the
 * font only when a value really changes, but report every call through propertySet while
 * m_logProperties is on. Print and Line widen the ink rectangle while tracking is on.
 */
#include "output/PrintObject.h"

#include "output/FontAlias.h"

#include <QColor>
#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace korvada {

PrintObject::PrintObject() : m_fontName(QStringLiteral("宋体"))
{
    installFontAliases();
    // This sets m_font, which every measuring call dereferences, so it must run before any of
    // them.
    fontChanged();
}

PrintObject::~PrintObject() = default;

QFont PrintObject::fontFor(const QString &name, double points, bool bold)
{
    // Example: 9 points gives a pixel size of 180 and 4.95 points gives 99; any size below 0.05
    // points still gives 1.
    QFont f(name);
    // Pixel sizes in twips under a painter scaled to twips: point sizes would
    // be converted by the device resolution a second time, and whole device
    // pixels would merge 4.95 and 5 points at preview resolution.
    f.setPixelSize(std::max(1, int(std::lround(points * 20))));
    f.setBold(bold);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void PrintObject::fontChanged()
{
    // Points are compared exactly, so 9 and 9.0 share a state while 9.001 makes a new one.
    for (const auto &f : m_fonts) {
        if (f->points == m_fontSize && f->bold == m_bold && f->family == m_fontName) {
            m_font = f.get();
            return;
        }
    }
    // A host setting ever new sizes must not grow this without end; the
    // caches refer to the fonts, so they go too.
    if (m_fonts.size() >= 256) {
        // The caches go first: their keys are raw FontState pointers, and a freed address reused
        // by a new state would otherwise find stale widths and runs.
        m_widths.clear();
        m_runs.clear();
        m_fonts.clear();
    }
    // One counter for every object, pre-incremented from zero, so serials start at 1 and are never
    // reused, not even after the fonts are cleared.
    static std::atomic<quint64> serials{0};
    m_fonts.push_back(std::make_unique<FontState>(
        FontState{m_fontName, m_fontSize, m_bold, fontFor(m_fontName, m_fontSize, m_bold), {}, {}, ++serials}));
    m_font = m_fonts.back().get();
}

const QFontMetricsF &PrintObject::metrics() const
{
    // Metrics and the raw font are made on first use and stored in the FontState, which a const
    // method may change through the pointer.
    if (!m_font->metrics)
        m_font->metrics.emplace(m_font->font);
    return *m_font->metrics;
}

QFont PrintObject::font() const
{
    return m_font->font;
}

QRawFont PrintObject::rawFont() const
{
    if (!m_font->raw)
        m_font->raw = QRawFont::fromFont(m_font->font);
    return *m_font->raw;
}

double PrintObject::ascent() const
{
    return metrics().ascent();
}

void PrintObject::setFontname(const QString &name)
{
    if (name != m_fontName) {
        m_fontName = name;
        fontChanged();
    }
    // The property is reported even when the value did not change.
    if (m_logProperties)
        propertySet("Fontname", name);
}

void PrintObject::setFontsize(double points)
{
    if (points != m_fontSize) {
        m_fontSize = points;
        fontChanged();
    }
    if (m_logProperties)
        propertySet("Fontsize", QString::number(points));
}

void PrintObject::setFontBold(bool bold)
{
    if (bold != m_bold) {
        m_bold = bold;
        fontChanged();
    }
    if (m_logProperties)
        propertySet("FontBold", bold ? QStringLiteral("true") : QStringLiteral("false"));
}

void PrintObject::setForeColor(int bgr)
{
    m_foreColor = bgr;
    if (m_logProperties)
        propertySet("ForeColor", QString::number(bgr));
}

void PrintObject::setDrawWidth(int pixels)
{
    m_drawWidth = pixels;
    if (m_logProperties)
        propertySet("DrawWidth", QString::number(pixels));
}

void PrintObject::setCurrentX(double x)
{
    m_currentX = x;
    if (m_logProperties)
        propertySet("CurrentX", QString::number(x));
}

void PrintObject::setCurrentY(double y)
{
    m_currentY = y;
    if (m_logProperties)
        propertySet("CurrentY", QString::number(y));
}

void PrintObject::Print(const QString &text)
{
    drawText(QPointF(m_currentX, m_currentY), text);
    // Blank texts leave no ink.
    if (m_trackInk && !text.trimmed().isEmpty())
        m_ink |= QRectF(m_currentX, m_currentY, TextWidth(text), TextHeight(text));
}

const QList<QGlyphRun> &PrintObject::glyphRuns(const QString &text) const
{
    const TextKey key{m_font, text};
    if (const QList<QGlyphRun> *hit = m_runs.find(key))
        return *hit;
    return *m_runs.insert(key, shapeText(text, m_font->font));
}

void PrintObject::dropTextCaches() const
{
    m_widths.clear();
    m_runs.clear();
}

QList<QGlyphRun> PrintObject::shapeText(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // There is no valid line when nothing is left to lay out, as for empty text.
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    QList<QGlyphRun> runs = layout.glyphRuns();
    // A text set in several fonts comes back in an order that varies from
    // process to process (Qt collects the runs in a hash): put them left to
    // right so every run of the program draws them alike.
    if (runs.size() > 1) {
        const auto left = [](const QGlyphRun &r) {
            const QList<QPointF> p = r.positions();
            return p.isEmpty() ? 0.0 : p.front().x();
        };
        // The stable sort keeps runs that start at the same x in the order Qt gave them; a run
        // without glyphs counts as starting at 0.
        std::stable_sort(runs.begin(), runs.end(),
                         [&left](const QGlyphRun &a, const QGlyphRun &b) { return left(a) < left(b); });
    }
    return runs;
}

double PrintObject::TextWidth(const QString &text) const
{
    const TextKey key{m_font, text};
    if (const double *hit = m_widths.find(key))
        return *hit;
    // The width comes from the font metrics, not from the shaped runs; charWidth asks the metrics
    // too but is not cached.
    const double width = metrics().horizontalAdvance(text);
    m_widths.insert(key, width);
    return width;
}

double PrintObject::charWidth(QChar c) const
{
    return metrics().horizontalAdvance(c);
}

double PrintObject::TextHeight(const QString &) const
{
    // Every text gets the font's line height, whatever its content.
    return metrics().height();
}

void PrintObject::Line(double x1, double y1, double x2, double y2, int bgr)
{
    drawLine(QPointF(x1, y1), QPointF(x2, y2), bgr, m_drawWidth);
    if (m_trackInk)
        m_ink |= QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    // The point moves without the setters, so no propertySet call reports it.
    m_currentX = x2;
    m_currentY = y2;
}

QColor PrintObject::colorFromBgr(int bgr)
{
    // Example: 0x0000FF gives red 255 and 0xFF0000 gives blue 255, the reverse of a 0xRRGGBB
    // value.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void PrintObject::propertySet(const char *, const QString &)
{
}

} // namespace korvada
