#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace korvada {

// The document information of a PDF file, written both into its information
// dictionary and as its XMP metadata, so the two agree as PDF/A asks.
struct PdfDocumentInfo
{
    QString title;
    QString author;
    QString subject;
    QString keywords;
    QString creator; // the program that made the document
    QDateTime created;
    bool archival = false; // PDF/A-1b: fonts embedded, XMP identification

    bool isEmpty() const { return title.isEmpty() && author.isEmpty() && creator.isEmpty() && !created.isValid(); }
};

// One run of consecutive pages that the outline and the page labels name:
// an outline entry under the entry `group`, pointing at `firstPage`.
struct PdfSection
{
    QString group; // the parent entry, one per distinct text, in order of first use
    QString title; // the entry
    QString label; // the page label; a section of several pages numbers them "label 1/2"
    int firstPage = 0; // 1-based
    int pages = 1;
};

// The navigation and metadata of a finished PDF, appended to it as an
// incremental update: the pages and their objects stay byte for byte as
// written, and the update adds an outline, page labels, a new information
// dictionary and XMP metadata. Reading the file takes its cross-reference
// table and page tree only, so a document of thousands of pages costs
// milliseconds, not a rewrite.
namespace PdfNavigation {

// Appends the update to `path`. Sections naming a page past the end throw
// PrinterError, as does a file that cannot be read or written.
void append(const QString &path, const PdfDocumentInfo &info, const std::vector<PdfSection> &sections);

// The page label of page `page` (1-based) of a section.
QString pageLabel(const PdfSection &section, int page);

// The XMP packet for `info` (with `producer` as the information dictionary
// has it).
QByteArray xmpPacket(const PdfDocumentInfo &info, const QString &producer);

// A date as the information dictionary writes it: D:YYYYMMDDHHmmSS+hh'mm'.
QByteArray pdfDate(const QDateTime &when);

} // namespace PdfNavigation

} // namespace korvada
