#include "output/PdfCheck.h"

#include "output/PrinterError.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace korvada {

namespace {

// Reads a file forwards through a small buffer: the PDF of a long run is
// hundreds of megabytes, and its check must not hold it in memory.
class ForwardReader
{
public:
    ForwardReader(int fd, qint64 from) : m_fd(fd), m_pos(from) {}
    // The next byte, or -1 at the end (or on a read error).
    int get()
    {
        if (m_at == m_len && !fill())
            return -1;
        return static_cast<unsigned char>(m_buf[m_at++]);
    }
    void restart(qint64 from)
    {
        m_pos = from;
        m_len = m_at = 0;
    }
    // The offset of the byte get() returns next.
    qint64 pos() const { return m_pos - m_len + m_at; }
    int peek()
    {
        if (m_at == m_len && !fill())
            return -1;
        return static_cast<unsigned char>(m_buf[m_at]);
    }

private:
    bool fill()
    {
        const ssize_t n = ::pread(m_fd, m_buf, sizeof m_buf, m_pos);
        if (n <= 0)
            return false;
        m_pos += n;
        m_len = int(n);
        m_at = 0;
        return true;
    }
    int m_fd;
    qint64 m_pos;
    char m_buf[64 * 1024];
    int m_len = 0;
    int m_at = 0;
};

QByteArray readAt(int fd, qint64 offset, qint64 length)
{
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    const ssize_t n = ::pread(fd, out.data(), size_t(length), offset);
    out.truncate(n > 0 ? qsizetype(n) : 0);
    return out;
}

} // namespace

// Why the file `fd` (of `size` bytes) is not a whole PDF as Qt writes it, or
// empty when it is: the header, the %%EOF of the trailer, a startxref
// pointing at the xref table, and every object that table lists at the
// offset it gives; an update appended to it (the outline) is followed
// through its /Prev back to Qt's own table. A write cut short or lost
// anywhere breaks one of them.
QString PdfCheck::defect(int fd, qint64 size)
{
    if (readAt(fd, 0, 5) != "%PDF-")
        return QStringLiteral("no PDF header");
    // The trailer is a few hundred bytes; a tail this long holds it whole.
    const qint64 tailStart = std::max<qint64>(0, size - 4096);
    const QByteArray tail = readAt(fd, tailStart, size - tailStart);
    if (!tail.trimmed().endsWith("%%EOF"))
        return QStringLiteral("the end of the file is missing");
    const qsizetype start = tail.lastIndexOf("startxref");
    if (start < 0)
        return QStringLiteral("no cross-reference pointer");
    ForwardReader in(fd, tailStart + start + 9);
    auto skipBlanks = [&] {
        while (in.peek() >= 0 && std::isspace(in.peek()))
            in.get();
    };
    auto number = [&]() -> qint64 {
        skipBlanks();
        qint64 n = -1;
        while (in.peek() >= 0 && std::isdigit(in.peek())) {
            n = (n < 0 ? 0 : n * 10) + (in.get() - '0');
            if (n > std::numeric_limits<qint32>::max())
                return -1;
        }
        return n;
    };
    qint64 xref = number();
    if (xref <= 0 || xref >= size || readAt(fd, xref, 4) != "xref")
        return QStringLiteral("the cross-reference table is not where the trailer says");
    in.restart(xref + 4);
    for (;;) {
        skipBlanks();
        if (in.peek() < 0)
            break;
        if (readAt(fd, in.pos(), 7) == "trailer") {
            // The trailer dictionary ends before its startxref.
            const QByteArray trailer = readAt(fd, in.pos(), 4096);
            const QByteArray dictionary = trailer.left(trailer.indexOf("startxref"));
            const qsizetype prev = dictionary.indexOf("/Prev");
            if (prev < 0)
                return QString();
            in.restart(in.pos() + prev + 5);
            const qint64 earlier = number();
            // Each section points further back, so the walk ends.
            if (earlier <= 0 || earlier >= xref || readAt(fd, earlier, 4) != "xref")
                return QStringLiteral("an earlier cross-reference table is not where the update says");
            xref = earlier;
            in.restart(xref + 4);
            continue;
        }
        const qint64 first = number();
        const qint64 count = number();
        if (first < 0 || count < 0)
            return QStringLiteral("the cross-reference table is damaged");
        for (qint64 i = 0; i < count; ++i) {
            const qint64 offset = number();
            const qint64 generation = number();
            skipBlanks();
            const int kind = in.get();
            if (offset < 0 || offset >= size || generation < 0 || kind < 0)
                return QStringLiteral("the cross-reference table is damaged");
            if (kind != 'n')
                continue;
            const QByteArray object = QByteArray::number(first + i) + ' ' + QByteArray::number(generation) + " obj";
            if (readAt(fd, offset, object.size()) != object)
                return QStringLiteral("object %1 is not where the table says").arg(first + i);
        }
    }
    return QStringLiteral("the trailer is missing");
}

// Reads the finished spool file back: the writer does not report failed
// writes (a full disk, a file size limit), the file does. `shownAs` names the
// output in messages.
void PdfCheck::requireComplete(const QString &path, const QString &shownAs)
{
    QFile f(path);
    if (!f.exists())
        throw PrinterError(QStringLiteral("The PDF vanished while it was written (was its folder removed?)"), shownAs);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw PrinterError(QStringLiteral("The PDF just written cannot be read back: %1").arg(f.errorString()), shownAs);
    // On disk before it replaces anything: a crash after the rename must not
    // leave an empty file where the previous one was.
    if (::fsync(f.handle()) != 0)
        throw PrinterError(QStringLiteral("The PDF could not be written to disk: %1").arg(QString::fromLocal8Bit(std::strerror(errno))), shownAs);
    const QString fault = defect(f.handle(), f.size());
    if (!fault.isEmpty())
        throw PrinterError(QStringLiteral("The PDF was not written completely (%1; is the disk full?)").arg(fault), shownAs);
}

} // namespace korvada
