#pragma once

#include <QString>

namespace korvada {

// Whether a PDF just written is whole: the writer does not report failed
// writes (a full disk, a file size limit), the file does.
class PdfCheck
{
public:
    // Why the file `fd` (of `size` bytes) is not a whole PDF as Qt writes it,
    // or empty when it is.
    static QString defect(int fd, qint64 size);
    // Puts the file on disk and checks it; throws PrinterError naming `shownAs`.
    static void requireComplete(const QString &path, const QString &shownAs);
};

} // namespace korvada
