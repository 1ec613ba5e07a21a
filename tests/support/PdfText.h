#pragma once

#include <QString>
#include <QStringList>

namespace korvada::test {

// The text of each page of a PDF, as pdftotext -layout extracts it.
QStringList pdfPageTexts(const QString &pdf);
// The page count pdfinfo reports, -1 when it cannot read the file.
int pdfPages(const QString &pdf);

} // namespace korvada::test
