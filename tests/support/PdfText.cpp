/*
 * Test helpers that inspect a PDF by running the pdftotext, pdfinfo and qpdf tools as child
 * processes and parsing what they print on standard output. Each function starts its own process,
 * waits for it to end, and parses the whole output at once, so no state is kept between calls.
 * Page text and word boxes come from pdftotext, the page count and metadata fields from pdfinfo,
 * and JSON, page labels and a structure check from qpdf.
 */
#include "PdfText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace korvada::test {

QStringList pdfPageTexts(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished();
    // pdftotext ends every page with a form feed.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QList<QList<PdfWord>> pdfWords(const QString &pdf, QList<QSizeF> *pageSizes)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished();
    // One pattern matches either a page header or a word, so a single pass over the XML keeps
    // pages and words in document order.
    static const QRegularExpression item(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                       "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<QList<PdfWord>> pages;
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = item.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        // Group 1 is filled only by the page alternative, which opens a new word list and records
        // the size. Each later word goes into the page opened last, and a word seen before any
        // page is dropped.
        if (!m.captured(1).isEmpty()) {
            pages.append(QList<PdfWord>());
            if (pageSizes)
                pageSizes->append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
        } else if (!pages.isEmpty()) {
            // The rectangle runs from (xMin, yMin) at the top-left to (xMax, yMax) at the
            // bottom-right.
            const QPointF from(m.captured(3).toDouble(), m.captured(4).toDouble());
            const QPointF to(m.captured(5).toDouble(), m.captured(6).toDouble());
            pages.last().append(PdfWord{m.captured(7), QRectF(from, to)});
        }
    }
    return pages;
}

int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished();
    // "Pages:" is six characters long, so mid(6) followed by trim turns "Pages:          3" into
    // 3. When no such line appears, for example when the tool cannot read the file, the result is
    // -1.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QMap<QString, QString> pdfInfo(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished();
    QMap<QString, QString> fields;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        // The line is split at its first colon, so a value that itself holds colons stays whole. A
        // line with no colon, or one that starts with a colon, is skipped.
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

QJsonObject qpdfJson(const QString &pdf, const QStringList &keys)
{
    QStringList args{QStringLiteral("--json")};
    // Each key becomes its own --json-key flag, and the file name goes last.
    for (const QString &key : keys)
        args += QStringLiteral("--json-key=") + key;
    QProcess p;
    p.start(QStringLiteral("qpdf"), args + QStringList{pdf});
    p.waitForFinished(60000);
    // Output that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QStringList pageLabels(const QString &pdf)
{
    QStringList labels;
    for (const QJsonValue &page : qpdfJson(pdf, {QStringLiteral("pages")}).value(QStringLiteral("pages")).toArray()) {
        // qpdf writes a text string as "u:" and its text.
        QString label = page.toObject().value(QStringLiteral("label")).toObject().value(QStringLiteral("/P")).toString();
        if (label.startsWith(QLatin1String("u:")))
            label.remove(0, 2);
        labels += label;
    }
    return labels;
}

QString qpdfCheck(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    // A timeout or crash gets a fixed message, so it cannot be mistaken for the result of a check
    // that ran.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("qpdf --check did not finish");
    if (p.exitCode() == 0)
        return QString();
    // Both output streams are joined, so the message holds whatever qpdf reported.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

bool haveQpdf()
{
    return !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty();
}

} // namespace korvada::test
