/*
 * Adds an outline, page labels and metadata to a finished PDF as an incremental update appended
 * after its last byte, leaving the bytes already written unchanged. append() maps the file and has
 * qpdf read the trailer, catalogue, pages and old info dictionary. It builds the new objects as
 * text in an Update, which numbers new objects from the old /Size, records each object's offset,
 * and writes a cross-reference section and a trailer whose /Prev points at the old table. The
 * catalogue, and an indirect info dictionary, are rewritten under their own numbers so they
 * replace the old ones. clean() and pdfString() turn texts into PDF strings; xmpPacket() writes
 * the same metadata as XMP.
 */
#include "output/PdfNavigation.h"

#include "output/PrinterError.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamWriter>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <map>

namespace korvada::PdfNavigation {

namespace {

using Handle = QPDFObjectHandle;

// Database texts reach titles and XML: no control characters (XML 1.0 has
// no way to write most of them) and no unpaired surrogates.
QString clean(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid surrogate pair is copied whole, and the index skips its second half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate() || c.unicode() == 0xfffe || c.unicode() == 0xffff) {
            continue;
        } else if (c.category() == QChar::Other_Control) {
            // Controls become spaces, which simplified() then collapses and trims: "Ab\tc\n"
            // becomes "Ab c".
            out += u' ';
        } else {
            out += c;
        }
    }
    return out.simplified();
}

// A PDF text string: literal when it is printable ASCII, else UTF-16BE
// behind its byte-order mark.
QByteArray pdfString(const QString &value)
{
    const QString text = clean(value);
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (ascii) {
        QByteArray literal = text.toLatin1();
        // Backslashes are escaped first, so the backslashes added before parentheses are not
        // doubled: a(b) becomes (a\(b\)).
        literal.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        return '(' + literal + ')';
    }
    QByteArray utf16("feff");
    // Each UTF-16 unit becomes four hex digits and a surrogate pair becomes two units: "é" becomes
    // <feff00e9>.
    for (const QChar c : text)
        utf16 += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return '<' + utf16 + '>';
}

QByteArray reference(int id, int generation = 0)
{
    // For example reference(12) gives "12 0 R".
    return QByteArray::number(id) + ' ' + QByteArray::number(generation) + " R";
}

QByteArray reference(const QPDFObjGen &og)
{
    return reference(og.getObj(), og.getGen());
}

// The objects of an incremental update, written after the file's end
// (`start`), and its cross-reference section and trailer.
class Update
{
public:
    explicit Update(qint64 start) : m_start(start) {}
    // Only raises the counter, so new numbers start at or above the old /Size and never reuse an
    // existing object's number.
    void setFirstFree(int id) { m_next = std::max(m_next, id); }
    int reserve() { return m_next++; }
    void add(int id, const QByteArray &body, int generation = 0)
    {
        // Offsets are absolute in the file: the update's start plus what it already holds. The map
        // keeps ids sorted for the cross-reference section.
        m_offsets[id] = {m_start + m_out.size(), generation};
        m_out += QByteArray::number(id) + ' ' + QByteArray::number(generation) + " obj\n" + body + "\nendobj\n";
    }
    QByteArray finish(const QByteArray &root, const QByteArray &info, const QByteArray &fileId, qint64 previous)
    {
        const qint64 xref = m_start + m_out.size();
        m_out += "xref\n";
        // Runs of consecutive ids share one subsection: ids 1, 5, 6, 7 give "1 1" and then "5 3".
        for (auto it = m_offsets.begin(); it != m_offsets.end();) {
            auto end = it;
            int count = 0;
            while (end != m_offsets.end() && end->first == it->first + count) {
                ++end;
                ++count;
            }
            m_out += QByteArray::number(it->first) + ' ' + QByteArray::number(count) + '\n';
            // Each entry is a 10-digit offset, a 5-digit generation and " n " plus a newline, 20
            // bytes in all.
            for (; it != end; ++it)
                m_out += QByteArray::number(it->second.first).rightJustified(10, '0') + ' '
                    + QByteArray::number(it->second.second).rightJustified(5, '0') + " n \n";
        }
        // /Size is one past the highest number written or reserved. rbegin() needs at least one
        // object added; append() always adds the catalogue.
        m_out += "trailer\n<< /Size " + QByteArray::number(std::max(m_next, m_offsets.rbegin()->first + 1)) + " /Root "
            + root;
        if (!info.isEmpty())
            m_out += " /Info " + info;
        if (!fileId.isEmpty())
            m_out += " /ID " + fileId;
        // /Prev lets readers reach the old table and its objects; startxref points at this
        // update's table.
        m_out += " /Prev " + QByteArray::number(previous) + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return m_out;
    }

private:
    qint64 m_start;
    int m_next = 1;
    QByteArray m_out;
    std::map<int, std::pair<qint64, int>> m_offsets; // object → offset, generation
};

QString xmpDate(const QDateTime &when)
{
    // The offset is in seconds: 19800 gives "+05:30".
    const int offset = when.offsetFromUtc();
    QString zone = QStringLiteral("Z");
    if (offset != 0)
        zone = QStringLiteral("%1%2:%3")
                   .arg(offset < 0 ? u'-' : u'+')
                   .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                   .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + zone;
}

// An alternative-language XMP property with one default entry.
void writeAlt(QXmlStreamWriter &w, const QString &element, const QString &value)
{
    w.writeStartElement(element);
    w.writeStartElement(QStringLiteral("rdf:Alt"));
    w.writeStartElement(QStringLiteral("rdf:li"));
    w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("x-default"));
    w.writeCharacters(value);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
}

} // namespace

QString pageLabel(const PdfSection &section, int page)
{
    // A one-page section shows its bare label, otherwise the label, the page and the section's
    // page count: "Voucher 7", page 2 of 3, gives "Voucher 7 2/3".
    if (section.pages <= 1)
        return section.label;
    return QStringLiteral("%1 %2/%3").arg(section.label).arg(page).arg(section.pages);
}

QByteArray pdfDate(const QDateTime &when)
{
    const int offset = when.offsetFromUtc();
    QByteArray zone("Z");
    // PDF dates mark the zone with apostrophes: an offset of -3600 gives "-01'00'".
    if (offset != 0)
        zone = QStringLiteral("%1%2'%3'")
                   .arg(offset < 0 ? u'-' : u'+')
                   .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                   .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'))
                   .toLatin1();
    return "D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + zone;
}

QByteArray xmpPacket(const PdfDocumentInfo &info, const QString &producer)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeProcessingInstruction(QStringLiteral("xpacket"),
                                 QStringLiteral("begin=\"%1\" id=\"W5M0MpCehiHzreSzNTczkc9d\"").arg(QChar(0xfeff)));
    w.writeStartElement(QStringLiteral("x:xmpmeta"));
    w.writeNamespace(QStringLiteral("adobe:ns:meta/"), QStringLiteral("x"));
    w.writeStartElement(QStringLiteral("rdf:RDF"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#"), QStringLiteral("rdf"));

    // One description per schema, as PDF/A-1 readers expect.
    auto description = [&](const QString &prefix, const QString &uri) {
        w.writeStartElement(QStringLiteral("rdf:Description"));
        // An empty rdf:about makes each description apply to this document.
        w.writeAttribute(QStringLiteral("rdf:about"), QString());
        w.writeNamespace(uri, prefix);
    };
    description(QStringLiteral("dc"), QStringLiteral("http://purl.org/dc/elements/1.1/"));
    w.writeTextElement(QStringLiteral("dc:format"), QStringLiteral("application/pdf"));
    // Cleaned before the emptiness test, so a value made only of controls is left out.
    if (!clean(info.title).isEmpty())
        writeAlt(w, QStringLiteral("dc:title"), clean(info.title));
    if (!clean(info.author).isEmpty()) {
        w.writeStartElement(QStringLiteral("dc:creator"));
        w.writeStartElement(QStringLiteral("rdf:Seq"));
        w.writeTextElement(QStringLiteral("rdf:li"), clean(info.author));
        w.writeEndElement();
        w.writeEndElement();
    }
    if (!clean(info.subject).isEmpty())
        writeAlt(w, QStringLiteral("dc:description"), clean(info.subject));
    w.writeEndElement();

    description(QStringLiteral("xmp"), QStringLiteral("http://ns.adobe.com/xap/1.0/"));
    if (!clean(info.creator).isEmpty())
        w.writeTextElement(QStringLiteral("xmp:CreatorTool"), clean(info.creator));
    // One date serves as creation, modification and metadata date.
    if (info.created.isValid()) {
        const QString date = xmpDate(info.created);
        w.writeTextElement(QStringLiteral("xmp:CreateDate"), date);
        w.writeTextElement(QStringLiteral("xmp:ModifyDate"), date);
        w.writeTextElement(QStringLiteral("xmp:MetadataDate"), date);
    }
    w.writeEndElement();

    description(QStringLiteral("pdf"), QStringLiteral("http://ns.adobe.com/pdf/1.3/"));
    if (!clean(info.keywords).isEmpty())
        w.writeTextElement(QStringLiteral("pdf:Keywords"), clean(info.keywords));
    if (!clean(producer).isEmpty())
        w.writeTextElement(QStringLiteral("pdf:Producer"), clean(producer));
    w.writeEndElement();

    if (info.archival) {
        // Written only for archival output: the PDF/A identification schema, part 1, conformance
        // B.
        description(QStringLiteral("pdfaid"), QStringLiteral("http://www.aiim.org/pdfa/ns/id/"));
        w.writeTextElement(QStringLiteral("pdfaid:part"), QStringLiteral("1"));
        w.writeTextElement(QStringLiteral("pdfaid:conformance"), QStringLiteral("B"));
        w.writeEndElement();
    }
    w.writeEndElement(); // rdf:RDF
    w.writeEndElement(); // x:xmpmeta
    w.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("end=\"w\""));
    return out.trimmed();
}

void append(const QString &path, const PdfDocumentInfo &info, const std::vector<PdfSection> &sections)
{
    // Nothing to add, so the file is not even opened.
    if (info.isEmpty() && sections.empty())
        return;
    auto fail = [&](const QString &why) {
        return PrinterError(QStringLiteral("The outline and metadata could not be added to the PDF: %1").arg(why), path);
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw fail(file.errorString());
    // The old end of the file is where the update goes.
    const qint64 start = file.size();
    // qpdf reads the mapped file from memory: a seek and a read for every
    // object it parses cost more than the whole update otherwise.
    uchar *mapped = start > 0 ? file.map(0, start) : nullptr;
    // An empty file cannot be mapped and fails here.
    if (!mapped)
        throw fail(QStringLiteral("the file cannot be read back (%1)").arg(file.errorString()));
    // The last 1024 bytes, or the whole file when shorter, are viewed in place without copying.
    const QByteArray tail = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped) + std::max<qint64>(0, start - 1024),
                                                    qsizetype(std::min<qint64>(start, 1024)));
    const qsizetype pointer = tail.lastIndexOf("startxref");
    bool ok = pointer >= 0;
    // The number after the last startxref is the old table's offset and becomes /Prev: a tail
    // "startxref\n48213\n%%EOF\n" gives 48213. `ok` is false when there is no pointer or no
    // number.
    const qint64 previous = ok ? tail.mid(pointer + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok) : -1;
    // Without a final newline one is written first, and the update's offsets start one byte later
    // to count it.
    const bool endsWithLine = tail.endsWith('\n');

    Update update(start + (endsWithLine ? 0 : 1));
    QByteArray rootRef;
    QByteArray infoRef;
    QByteArray fileId;
    try {
        // Thrown inside the try, so the catch below unmaps the file.
        if (!ok)
            throw fail(QStringLiteral("it has no cross-reference pointer"));
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // qpdf parses the mapped bytes; the path only names the input.
        pdf.processMemoryFile(QFile::encodeName(path).constData(), reinterpret_cast<const char *>(mapped), size_t(start));
        Handle trailer = pdf.getTrailer();
        Handle root = pdf.getRoot();
        const std::vector<Handle> &pages = pdf.getAllPages();
        const int pageCount = int(pages.size());
        // New object numbers start at the old /Size, or at 1 when it is missing.
        update.setFirstFree(trailer.getKey("/Size").isInteger() ? int(trailer.getKey("/Size").getIntValue()) : 1);
        // Pages are numbered from 1 here.
        auto pageRef = [&](int page) { return reference(pages[size_t(page - 1)].getObjGen()); };

        QByteArray rootExtra;
        if (!sections.empty()) {
            std::vector<QString> labels(static_cast<size_t>(pageCount));
            for (const PdfSection &s : sections) {
                // Each section must lie inside the document: first page 9 with 3 pages in a
                // 10-page file ends at 11 and throws before anything is written.
                if (s.firstPage < 1 || s.pages < 1 || s.firstPage + s.pages - 1 > pageCount)
                    throw PrinterError(QStringLiteral("The outline names pages %1 to %2 of a document of %3 pages")
                                           .arg(s.firstPage)
                                           .arg(s.firstPage + s.pages - 1)
                                           .arg(pageCount),
                                       path);
                // Labels are indexed from 0; a later section overwrites labels on pages it shares
                // with an earlier one.
                for (int p = 1; p <= s.pages; ++p)
                    labels[size_t(s.firstPage + p - 2)] = pageLabel(s, p);
            }

            // Groups in the order they first appear, each with its sections.
            std::vector<QString> groups;
            QHash<QString, size_t> groupOf;
            std::vector<std::vector<const PdfSection *>> members;
            // Groups keep their first-appearance order: sections in groups A, B, A give groups A
            // and B, with A holding two sections.
            for (const PdfSection &s : sections) {
                auto it = groupOf.constFind(s.group);
                if (it == groupOf.constEnd()) {
                    it = groupOf.insert(s.group, groups.size());
                    groups.push_back(s.group);
                    members.emplace_back();
                }
                members[*it].push_back(&s);
            }
            // Numbers are reserved before any object is written, so each object can refer to
            // siblings and children written after it.
            const int outlines = update.reserve();
            std::vector<int> groupIds;
            for (size_t g = 0; g < groups.size(); ++g)
                groupIds.push_back(update.reserve());
            // Siblings point at each other; the parent at its first and last.
            auto siblings = [](const std::vector<int> &ids, size_t i) {
                QByteArray links;
                if (i > 0)
                    links += " /Prev " + reference(ids[i - 1]);
                if (i + 1 < ids.size())
                    links += " /Next " + reference(ids[i + 1]);
                return links;
            };
            auto children = [](const std::vector<int> &ids) {
                return " /First " + reference(ids.front()) + " /Last " + reference(ids.back());
            };
            // The outline root counts its groups, the only items shown while the groups stay
            // closed.
            update.add(outlines, "<< /Type /Outlines" + children(groupIds) + " /Count "
                                     + QByteArray::number(qsizetype(groupIds.size())) + " >>");
            // A group opens its first section's first page fitted to the window. Its negative
            // /Count marks it closed, hiding that many entries.
            for (size_t g = 0; g < groups.size(); ++g) {
                std::vector<int> entryIds;
                for (size_t e = 0; e < members[g].size(); ++e)
                    entryIds.push_back(update.reserve());
                // Closed: a month's vouchers would bury the other groups.
                update.add(groupIds[g], "<< /Title " + pdfString(groups[g]) + " /Parent " + reference(outlines)
                                            + " /Dest [" + pageRef(members[g].front()->firstPage) + " /Fit]"
                                            + siblings(groupIds, g) + children(entryIds) + " /Count -"
                                            + QByteArray::number(qsizetype(entryIds.size())) + " >>");
                // Each entry opens its own section's first page.
                for (size_t e = 0; e < members[g].size(); ++e)
                    update.add(entryIds[e], "<< /Title " + pdfString(members[g][e]->title) + " /Parent "
                                                + reference(groupIds[g]) + " /Dest ["
                                                + pageRef(members[g][e]->firstPage) + " /Fit]"
                                                + siblings(entryIds, e) + " >>");
            }

            // One label range per page (a label with no numbering part is its
            // prefix alone); pages outside every section keep their numbers.
            // Leaves of 1,024 ranges keep each array far below the 8,191
            // elements older readers (and PDF/A-1) allow.
            QByteArray kids;
            QByteArray nums;
            int ranges = 0;
            int leafFirst = 0;
            int leafLast = 0;
            // A leaf lists its ranges with /Limits giving the first and last page index in it; an
            // empty leaf is skipped.
            auto closeLeaf = [&] {
                if (ranges == 0)
                    return;
                const int leaf = update.reserve();
                update.add(leaf, "<< /Limits [" + QByteArray::number(leafFirst) + ' ' + QByteArray::number(leafLast)
                                     + "] /Nums [" + nums + "] >>");
                kids += (kids.isEmpty() ? "" : " ") + reference(leaf);
                nums.clear();
                ranges = 0;
            };
            auto addRange = [&](int index, const QByteArray &style) {
                if (ranges == 0)
                    leafFirst = index;
                leafLast = index;
                nums += (nums.isEmpty() ? "" : " ") + QByteArray::number(index) + " << " + style + " >>";
                // A leaf is closed at 1024 ranges.
                if (++ranges == 1024)
                    closeLeaf();
            };
            // A labelled page starts a range using its label as prefix. The first unlabelled page,
            // or one after a labelled page, restarts decimal numbering at its real number. Pages
            // 1–2 labelled and 3–5 not give ranges at 0, 1 and 2, the last "/S /D /St 3", so pages
            // 3 to 5 read 3, 4, 5.
            for (int i = 0; i < pageCount; ++i) {
                const QString &label = labels[size_t(i)];
                if (!label.isEmpty())
                    addRange(i, "/P " + pdfString(label));
                else if (i == 0 || !labels[size_t(i - 1)].isEmpty())
                    addRange(i, "/S /D /St " + QByteArray::number(i + 1));
            }
            // Writes the last partial leaf. Index 0 always opens a range, so the kids array is
            // never empty.
            closeLeaf();
            rootExtra += " /Outlines " + reference(outlines) + " /PageLabels << /Kids [" + kids + "] >> /PageMode /UseOutlines";
        }

        if (!info.isEmpty()) {
            Handle old = trailer.getKey("/Info");
            QString producer;
            // The producer the writer recorded is kept in both the new info dictionary and the
            // XMP.
            if (old.isDictionary() && old.getKey("/Producer").isString())
                producer = QString::fromStdString(old.getKey("/Producer").getUTF8Value());
            // An indirect old info dictionary is rewritten under its own number; a direct or
            // missing one gets a new object.
            const QPDFObjGen infoId = old.isIndirect() ? old.getObjGen() : QPDFObjGen(update.reserve(), 0);
            QByteArray body = "<<";
            const std::pair<const char *, QString> entries[] = {
                {"/Title", info.title},     {"/Author", info.author},   {"/Subject", info.subject},
                {"/Keywords", info.keywords}, {"/Creator", info.creator}, {"/Producer", producer}};
            // Empty values are left out, as are values made only of controls.
            for (const auto &[key, value] : entries) {
                if (!clean(value).isEmpty())
                    body += QByteArray(" ") + key + ' ' + pdfString(value);
            }
            if (info.created.isValid()) {
                // Through pdfString, so the ASCII date becomes a literal string.
                const QByteArray date = pdfString(QString::fromLatin1(pdfDate(info.created)));
                body += " /CreationDate " + date + " /ModDate " + date;
            }
            update.add(infoId.getObj(), body + " >>", infoId.getGen());
            infoRef = reference(infoId);

            // Unfiltered, as PDF/A-1 wants metadata.
            const QByteArray xmp = xmpPacket(info, producer);
            const int metadata = update.reserve();
            // /Length is the XMP byte count, and the stream is not compressed.
            update.add(metadata, "<< /Type /Metadata /Subtype /XML /Length " + QByteArray::number(xmp.size())
                                     + " >>\nstream\n" + xmp + "\nendstream");
            rootExtra += " /Metadata " + reference(metadata);
        } else if (trailer.hasKey("/Info")) {
            // With no new info the old /Info is carried into the new trailer; an indirect one
            // prints as "n g R".
            infoRef = QByteArray::fromStdString(trailer.getKey("/Info").unparse());
        }

        // The catalogue as it was, with the new entries in place of any old ones.
        Handle catalogue = root.shallowCopy();
        for (const char *key : {"/Outlines", "/PageLabels", "/PageMode", "/Metadata"}) {
            // Only keys this update supplies are removed, so with no new info an old /Metadata
            // stays.
            if (rootExtra.contains(QByteArray(key) + ' '))
                catalogue.removeKey(key);
        }
        // The catalogue is printed as dictionary text; its closing ">>" is cut so the new entries
        // can follow before it is closed again.
        QByteArray body = QByteArray::fromStdString(catalogue.unparseResolved()).trimmed();
        if (!body.endsWith(">>"))
            throw fail(QStringLiteral("its catalogue is not a dictionary"));
        body.chop(2);
        // The catalogue keeps the root's number and generation, so the new cross-reference entry
        // replaces the old one.
        update.add(root.getObjectID(), body.trimmed() + rootExtra + " >>", root.getGeneration());
        rootRef = reference(root.getObjGen());
        // The file identifier carries over to the new trailer.
        if (trailer.hasKey("/ID"))
            fileId = QByteArray::fromStdString(trailer.getKey("/ID").unparse());
    } catch (const PrinterError &) {
        // A PrinterError passes through unchanged; any other exception, such as one from qpdf, is
        // wrapped by fail().
        file.unmap(mapped);
        throw;
    } catch (const std::exception &e) {
        file.unmap(mapped);
        throw fail(QString::fromLocal8Bit(e.what()));
    }
    // Unmapped before anything is written to the file.
    file.unmap(mapped);

    QByteArray out = endsWithLine ? QByteArray() : QByteArray("\n");
    out += update.finish(rootRef, infoRef, fileId, previous);
    // Writes only from the old end onward; a short write or a failed flush throws.
    if (!file.seek(start) || file.write(out) != out.size() || !file.flush())
        throw fail(file.errorString());
}

} // namespace korvada::PdfNavigation
