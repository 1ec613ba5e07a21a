#pragma once

#include "output/PrintObject.h"

#include <QList>
#include <QStringList>

namespace korvada {

// For tests: records every operation and measures text like the real targets.
class RecordingPrintObject : public PrintObject
{
public:
    struct TextOp
    {
        double x;
        double y;
        QString text;
        QString font;
        double size;
        bool bold;
        int color;
    };
    struct LineOp
    {
        double x1, y1, x2, y2;
        int color;
        int width;
    };

    RecordingPrintObject();

    QList<TextOp> texts() const { return m_texts; }
    QList<LineOp> lines() const { return m_lines; }
    // Non-empty texts only, in drawing order.
    QStringList printedTexts() const;
    // Every operation as one line: "Print(x,y,\"text\")", "Line(x1,y1,x2,y2,color,width)",
    // "Fontsize=10" and so on.
    QStringList log() const { return m_log; }
    void clear();

    // Makes the `index`-th Print (0-based, counted from now) throw `error`.
    void failAtPrint(int index, const QString &description, bool printerError = false);

protected:
    void drawText(const QPointF &topLeft, const QString &text) override;
    void drawLine(const QPointF &from, const QPointF &to, int bgr, int widthPixels) override;
    void propertySet(const char *name, const QString &value) override;

private:
    QList<TextOp> m_texts;
    QList<LineOp> m_lines;
    QStringList m_log;
    int m_printCount = 0;
    int m_failAt = -1;
    QString m_failDescription;
    bool m_failPrinter = false;
};

} // namespace korvada
