#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace korvada::test {

// The text of each page of a PDF, as pdftotext -layout extracts it.
QStringList pdfPageTexts(const QString &pdf);
// A word of a page as pdftotext -bbox reads it, in points from the top-left.
struct PdfWord
{
    QString text;
    QRectF box;
};
// The words of each page, in the order the page draws them, and each page's size.
QList<QList<PdfWord>> pdfWords(const QString &pdf, QList<QSizeF> *pageSizes = nullptr);

// The page count pdfinfo reports, -1 when it cannot read the file.
int pdfPages(const QString &pdf);
// pdfinfo's fields ("Title", "Author", …) with their values.
QMap<QString, QString> pdfInfo(const QString &pdf);

// What `qpdf --json` reports of `keys` (e.g. "outlines", "pages"); empty
// when qpdf is missing or cannot read the file.
QJsonObject qpdfJson(const QString &pdf, const QStringList &keys);
// The label of each page (qpdf's "pages"), in page order; a page without
// one reads empty.
QStringList pageLabels(const QString &pdf);
// Empty when `qpdf --check` finds the file sound, else what it says.
QString qpdfCheck(const QString &pdf);
// Whether the qpdf tool is installed.
bool haveQpdf();

} // namespace korvada::test
