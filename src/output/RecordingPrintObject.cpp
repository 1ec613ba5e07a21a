/*
 * Records drawing instead of printing: every text and line is kept with the font and colour
 * current at the call, and a log holds one string per call and per property set. failAtPrint arms
 * a one-time failure thrown by a chosen text call.
 */
#include "output/RecordingPrintObject.h"

#include "output/PrinterError.h"

namespace korvada {

RecordingPrintObject::RecordingPrintObject()
{
    // With this set, property changes also reach propertySet and appear in the log.
    m_logProperties = true;
}

QStringList RecordingPrintObject::printedTexts() const
{
    QStringList out;
    // Texts recorded as empty are left out.
    for (const TextOp &t : m_texts)
        if (!t.text.isEmpty())
            out.append(t.text);
    return out;
}

void RecordingPrintObject::clear()
{
    // Only recorded output is cleared; a failure armed with failAtPrint stays armed.
    m_texts.clear();
    m_lines.clear();
    m_log.clear();
}

void RecordingPrintObject::failAtPrint(int index, const QString &description, bool printerError)
{
    // The count restarts at zero, so index is 0-based from this call: index 2 makes the third
    // following text throw.
    m_printCount = 0;
    m_failAt = index;
    m_failDescription = description;
    m_failPrinter = printerError;
}

void RecordingPrintObject::drawText(const QPointF &topLeft, const QString &text)
{
    // The failing call records and logs nothing, and m_failAt goes back to -1 so it throws only
    // once.
    if (m_failAt >= 0 && m_printCount++ == m_failAt) {
        m_failAt = -1;
        if (m_failPrinter)
            throw PrinterError(m_failDescription);
        throw Error(m_failDescription);
    }
    m_texts.append({topLeft.x(), topLeft.y(), text, Fontname(), Fontsize(), FontBold(), ForeColor()});
    m_log.append(QStringLiteral("Print(%1,%2,\"%3\")").arg(topLeft.x()).arg(topLeft.y()).arg(text));
}

void RecordingPrintObject::drawLine(const QPointF &from, const QPointF &to, int bgr, int widthPixels)
{
    m_lines.append({from.x(), from.y(), to.x(), to.y(), bgr, widthPixels});
    m_log.append(QStringLiteral("Line(%1,%2,%3,%4,%5,%6)")
                     .arg(from.x())
                     .arg(from.y())
                     .arg(to.x())
                     .arg(to.y())
                     .arg(bgr)
                     .arg(widthPixels));
}

void RecordingPrintObject::propertySet(const char *name, const QString &value)
{
    m_log.append(QString::fromLatin1(name) + u'=' + value);
}

} // namespace korvada
