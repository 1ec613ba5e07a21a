/*
 * Stores query results compactly and reads them back through an ADO-style cursor. Builder::Private
 * packs each value into tagged bytes, appends each finished row to an Arena and records where the
 * row starts. The packing puts small integers and text indexes in the tag byte, uses varints,
 * stores two-decimal doubles as cents and keeps a dictionary of texts per column. finish hands the
 * Data to a Recordset. Reading decodes lazily: value skips the earlier values of a row, then
 * decodes one. Recordsets share Data through shared_ptr, so Clone only gets its own position.
 * m_pos stays within -1..rowCount, where -1 is BOF and rowCount is EOF.
 */
#include "db/RecordsetBuilder.h"

#include <korvada/Error.h>

#include <QDataStream>
#include <QDate>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace korvada {

namespace {

// How a packed value starts. Small integers and the first texts of a column
// sit in the tag byte itself; the rest is followed by a payload.
enum class Tag : uchar {
    Invalid,    // QVariant()
    NullOf,     // varint metatype id: a NULL keeps the type its column had
    NullOfText, // a NULL of a text column, the most frequent NULL
    Int,        // zig-zag varint
    LongLong,   // zig-zag varint
    UInt,       // varint
    ULongLong,  // varint
    False,
    True,
    Double,     // 8 bytes as in memory (-0.0 and NaN payloads survive)
    Cents,      // zig-zag varint n of a double that is exactly n / 100.0
    NullText,   // a QString that is null, in a variant that is not
    EmptyText,
    Text,       // varint index into the column's texts
    Literal,    // a text written out (see putText)
    Date,       // zig-zag varint Julian day of a valid date
    Other,      // varint index into the other values
    Length,     // varint: the row holds another number of values than there are fields
    // The tags from 0x20 up carry a value in their low bits: 0x20–0x3F an int, 0x40–0x7F a
    // qlonglong, 0x80–0xFF a text index. Every plain tag stays below 0x20, and Length is 17.
    SmallInt = 0x20,      // + zig-zag value below 32: an int
    SmallLongLong = 0x40, // + zig-zag value below 64: a qlonglong
    SmallText = 0x80,     // + index below 128 into the column's texts
};

constexpr uchar kSmallInts = uchar(Tag::SmallInt);
constexpr uchar kSmallLongLongs = uchar(Tag::SmallLongLong);
constexpr uchar kSmallTexts = uchar(Tag::SmallText);

using Bytes = std::vector<uchar>;

// `small` is added to the tag, so callers keep it below the width of the tag's range.
void put(Bytes &out, Tag tag, uchar small = 0)
{
    out.push_back(uchar(uchar(tag) + small));
}

// Seven bits go in each byte, lowest first, with the high bit set on every byte but the last: 300
// is written as 0xAC 0x02.
void putVarint(Bytes &out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(uchar(v) | 0x80);
        v >>= 7;
    }
    out.push_back(uchar(v));
}

// Maps 0, -1, 1, -2, 2 to 0, 1, 2, 3, 4, so a small number of either sign gives a short varint; -3
// becomes 5.
quint64 zigzag(qint64 v)
{
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

quint64 readVarint(const uchar *&p)
{
    quint64 v = 0;
    for (int shift = 0;; shift += 7) {
        const uchar b = *p++;
        v |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
    }
}

qint64 unzigzag(quint64 v)
{
    // The inverse of zigzag: 5 gives 2 ^ -1, which is -3.
    return qint64(v >> 1) ^ -qint64(v & 1);
}

qint64 readSigned(const uchar *&p)
{
    return unzigzag(readVarint(p));
}

void skipVarint(const uchar *&p)
{
    // Moves past a varint without assembling its value.
    while (*p++ & 0x80) {
    }
}

double fromCents(qint64 n)
{
    return double(n) / 100.0;
}

// Money read as a double mostly has two decimals: then it packs as a whole
// number of cents, when that gives back exactly the same bits.
bool asCents(double d, qint64 &n)
{
    // NaN and the infinities fail this test, as do magnitudes of 1e15 or more, and so they stay
    // Double.
    if (!(std::abs(d) < 1e15))
        return false;
    // 12.34 gives 1234, and 1234 / 100.0 is the same double, so it packs as Cents. 0.1 + 0.2
    // rounds to 30, but 0.3 has other bits, so it stays Double.
    n = qRound64(d * 100.0);
    const double back = fromCents(n);
    // Bits are compared, not values: -0.0 comes back as +0.0, and so it stays Double.
    return std::memcmp(&back, &d, sizeof d) == 0;
}

// A text as stored: varint (byte length << 1 | wide), then UTF-8 or, where
// that is not shorter, UTF-16 as QString holds it (a text that is not valid
// UTF-16, with an unpaired surrogate, always: it would not survive UTF-8).
void putText(Bytes &out, QStringView s)
{
    const qsizetype n = s.size();
    const char16_t *u = s.utf16();
    size_t utf8 = 0;
    bool valid = true;
    // A first pass counts the UTF-8 length and stops at an unpaired surrogate.
    for (qsizetype i = 0; i < n && valid; ++i) {
        const char16_t c = u[i];
        if (c < 0x80)
            utf8 += 1;
        else if (c < 0x800)
            utf8 += 2;
        else if (!QChar::isSurrogate(c))
            utf8 += 3;
        else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            utf8 += 4;
            ++i;
        } else {
            valid = false;
        }
    }
    // "abc" has n = 3 and utf8 = 3 < 6, so it goes out as UTF-8 behind a header of 6. Three CJK
    // characters take 9 ≥ 6 bytes in UTF-8, so they go as UTF-16 behind a header of (6 << 1) | 1 =
    // 13.
    if (!valid || utf8 >= size_t(n) * 2) {
        putVarint(out, (quint64(n) * 2) << 1 | 1);
        const auto *bytes = reinterpret_cast<const uchar *>(u);
        // The code units are copied in the machine's byte order, which readText copies straight
        // back with memcpy.
        out.insert(out.end(), bytes, bytes + n * 2);
        return;
    }
    putVarint(out, quint64(utf8) << 1);
    size_t at = out.size();
    out.resize(at + utf8);
    uchar *o = out.data() + at;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = u[i];
        if (c < 0x80) {
            *o++ = uchar(c);
        } else if (c < 0x800) {
            *o++ = uchar(0xc0 | (c >> 6));
            *o++ = uchar(0x80 | (c & 0x3f));
        } else if (!QChar::isSurrogate(c)) {
            *o++ = uchar(0xe0 | (c >> 12));
            *o++ = uchar(0x80 | ((c >> 6) & 0x3f));
            *o++ = uchar(0x80 | (c & 0x3f));
        } else {
            // The first pass has proved the pair valid, so u[i + 1] exists and is a low surrogate.
            c = QChar::surrogateToUcs4(u[i], u[i + 1]);
            ++i;
            *o++ = uchar(0xf0 | (c >> 18));
            *o++ = uchar(0x80 | ((c >> 12) & 0x3f));
            *o++ = uchar(0x80 | ((c >> 6) & 0x3f));
            *o++ = uchar(0x80 | (c & 0x3f));
        }
    }
}

QString readText(const uchar *&p)
{
    const quint64 lengthAndKind = readVarint(p);
    const auto bytes = qsizetype(lengthAndKind >> 1);
    const uchar *start = p;
    p += bytes;
    // The low bit marks UTF-16: the byte count halved is the number of code units.
    if (lengthAndKind & 1) {
        QString s(bytes / 2, Qt::Uninitialized);
        std::memcpy(s.data(), start, size_t(bytes));
        return s;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(start), bytes);
}

void skipText(const uchar *&p)
{
    // Moves past the header varint and the byte count it holds.
    p += readVarint(p) >> 1;
}

[[noreturn]] void tooLarge()
{
    throw Error(QStringLiteral("The recordset is too large to hold in memory."));
}

// Bytes in chunks that never move once written: growing never copies what is
// there nor holds twice the room. A position counts the bytes written before.
class Arena
{
public:
    quint32 append(const uchar *bytes, size_t n)
    {
        // A new chunk starts when the last one cannot take all n bytes, so a row or text never
        // straddles two chunks and its bytes stay contiguous.
        if (m_chunks.empty() || m_chunks.back().size - m_chunks.back().used < n) {
            const size_t written = m_chunks.empty() ? 0 : m_chunks.back().base + m_chunks.back().used;
            // A new chunk is as large as everything written so far, clamped to 1 KiB–256 KiB and
            // at least n. The total roughly doubles at first; after 1 MiB, chunks are 256 KiB
            // each.
            const size_t size = std::max(n, std::clamp<size_t>(written, kMinChunk, kMaxChunk));
            m_chunks.push_back({std::unique_ptr<uchar[]>(new uchar[size]), quint32(written), size, 0});
        }
        Chunk &c = m_chunks.back();
        const size_t position = size_t(c.base) + c.used;
        // Positions are quint32, so writing past 4 GiB − 1 bytes throws instead of wrapping.
        if (position + n > std::numeric_limits<quint32>::max())
            tooLarge();
        std::memcpy(c.bytes.get() + c.used, bytes, n);
        c.used += n;
        return quint32(position);
    }

    const uchar *at(quint32 position) const
    {
        // upper_bound finds the first chunk starting after `position`, and the chunk before it
        // holds the byte; this takes a position that append returned.
        auto it = std::upper_bound(m_chunks.begin(), m_chunks.end(), position,
                                   [](quint32 pos, const Chunk &c) { return pos < c.base; });
        --it;
        return it->bytes.get() + (position - it->base);
    }

    // Gives back the unused end of the last chunk.
    void squeeze()
    {
        if (m_chunks.empty())
            return;
        Chunk &c = m_chunks.back();
        // Only the last chunk is trimmed, and only when at least 64 bytes would be freed. Its base
        // stays the same, so every position stays valid.
        if (c.size - c.used < 64)
            return;
        // An empty chunk still gets one byte, so `bytes` is never a zero-length array.
        std::unique_ptr<uchar[]> bytes(new uchar[std::max<size_t>(c.used, 1)]);
        std::memcpy(bytes.get(), c.bytes.get(), c.used);
        c.bytes = std::move(bytes);
        c.size = c.used;
    }

private:
    static constexpr size_t kMinChunk = 1024;
    static constexpr size_t kMaxChunk = 256 * 1024;
    struct Chunk
    {
        std::unique_ptr<uchar[]> bytes;
        quint32 base;
        size_t size;
        size_t used;
    };
    std::vector<Chunk> m_chunks;
};

} // namespace

struct Recordset::Fields
{
    QStringList names;
    QHash<QString, int> index; // case-folded name -> first column with it
    QHash<QString, int> exact; // each name as it is -> the same, found without folding
};

struct Recordset::Data
{
    std::shared_ptr<const Fields> fields;
    // Equals the number of names; a row with another number of values carries a Length header.
    qsizetype fieldCount = 0;
    Arena bytes;               // the rows (see Tag) and the columns' texts (see putText)
    // rowStart[r] is the arena position of row r's first byte; its size is the row count.
    std::vector<quint32> rowStart;
    // Per column, where its distinct texts are: a month repeats names,
    // account titles and dates a lot.
    std::vector<std::vector<quint32>> texts;
    QVariantList others; // values of any other kind, kept as they came

    int rowCount() const { return int(rowStart.size()); }

    QString text(int column, quint64 i) const
    {
        const uchar *p = bytes.at(texts[size_t(column)][size_t(i)]);
        return readText(p);
    }

    static void skip(const uchar *&p)
    {
        const uchar tag = *p++;
        // Every tag from 0x20 up is a whole value in one byte; Invalid, False, True, NullOfText,
        // NullText and EmptyText have no payload and fall to default.
        if (tag >= kSmallInts)
            return;
        switch (Tag(tag)) {
        case Tag::Double:
            p += sizeof(double);
            break;
        case Tag::Literal:
            skipText(p);
            break;
        case Tag::NullOf:
        case Tag::Int:
        case Tag::LongLong:
        case Tag::UInt:
        case Tag::ULongLong:
        case Tag::Cents:
        case Tag::Text:
        case Tag::Date:
        case Tag::Other:
            skipVarint(p);
            break;
        default:
            break;
        }
    }

    QVariant decode(const uchar *p, int column) const
    {
        const uchar tag = *p++;
        // The ranges are checked from the top down: tag 0x45 is the qlonglong unzigzag(5) = -3,
        // and tag 0x83 is the column's text 3.
        if (tag >= kSmallTexts)
            return QVariant(text(column, tag - kSmallTexts));
        if (tag >= kSmallLongLongs)
            return QVariant(qlonglong(unzigzag(tag - kSmallLongLongs)));
        if (tag >= kSmallInts)
            return QVariant(int(unzigzag(tag - kSmallInts)));
        switch (Tag(tag)) {
        case Tag::NullOf:
            // A QVariant built from a metatype is a null value of that type, so a NULL keeps its
            // column's type.
            return QVariant(QMetaType(int(readVarint(p))));
        case Tag::NullOfText:
            return QVariant(QMetaType::fromType<QString>());
        case Tag::Int:
            return QVariant(int(readSigned(p)));
        case Tag::LongLong:
            return QVariant(qlonglong(readSigned(p)));
        case Tag::UInt:
            return QVariant(uint(readVarint(p)));
        case Tag::ULongLong:
            return QVariant(qulonglong(readVarint(p)));
        case Tag::False:
            return QVariant(false);
        case Tag::True:
            return QVariant(true);
        case Tag::Double: {
            double d;
            std::memcpy(&d, p, sizeof d);
            return QVariant(d);
        }
        case Tag::Cents:
            return QVariant(fromCents(readSigned(p)));
        case Tag::NullText:
            return QVariant(QString());
        case Tag::EmptyText:
            return QVariant(QStringLiteral(""));
        case Tag::Text:
            return QVariant(text(column, readVarint(p)));
        case Tag::Literal:
            return QVariant(readText(p));
        case Tag::Date:
            return QVariant(QDate::fromJulianDay(readSigned(p)));
        case Tag::Other:
            return others.at(qsizetype(readVarint(p)));
        default:
            return QVariant();
        }
    }

    // The row's values start at p; returns how many it holds.
    qsizetype rowLength(const uchar *&p) const
    {
        // No value starts with the Length tag, so a row without this header holds exactly
        // fieldCount values.
        if (Tag(*p) != Tag::Length)
            return fieldCount;
        ++p;
        return qsizetype(readVarint(p));
    }

    // Value `column` of row `row`; QVariant() past the row's own values.
    QVariant value(int row, int column) const
    {
        const uchar *p = bytes.at(rowStart[size_t(row)]);
        if (column >= rowLength(p))
            return QVariant();
        // Values vary in length, so reaching column c means skipping the c values before it.
        for (int i = 0; i < column; ++i)
            skip(p);
        return decode(p, column);
    }

    QVariantList row(int row) const
    {
        const uchar *p = bytes.at(rowStart[size_t(row)]);
        const qsizetype count = rowLength(p);
        QVariantList out;
        out.reserve(count);
        for (int i = 0; i < count; ++i) {
            // decode takes p by value, so skip then moves past the same value.
            out.append(decode(p, i));
            skip(p);
        }
        return out;
    }
};

// The same statements run again and again (a page's queries for every
// voucher): their field lists are folded and indexed once and shared.
std::shared_ptr<const Recordset::Fields> Recordset::fieldsFor(QStringList names)
{
    constexpr size_t kRecent = 16;
    // A ring of 16 recent field lists per thread. A match compares the whole list,
    // case-sensitively, and shares its Fields; a miss builds new ones and overwrites the oldest
    // slot.
    thread_local std::array<std::shared_ptr<const Fields>, kRecent> recent;
    thread_local size_t next = 0;
    for (const auto &f : recent) {
        if (f && f->names == names)
            return f;
    }
    auto f = std::make_shared<Fields>();
    f->names = std::move(names);
    for (int i = 0; i < f->names.size(); ++i) {
        const QString key = f->names.at(i).toCaseFolded();
        // The first column with each folded name wins: with "ID" and "id", both fold to column 0.
        if (!f->index.contains(key))
            f->index.insert(key, i);
        if (!f->exact.contains(f->names.at(i)))
            f->exact.insert(f->names.at(i), f->index.value(key));
    }
    // `next` wraps modulo 16, so the 17th new list replaces slot 0.
    recent[next++ % kRecent] = f;
    return f;
}

struct Recordset::Builder::Private
{
    std::shared_ptr<Data> data = std::make_shared<Data>();
    // Reused for every row; endRow clears it after copying it into the arena.
    Bytes row;  // the row being built
    Bytes text; // a text being looked up
    int rowValues = 0;

    // Open addressing over the columns' texts, to find repeats while
    // building; a free bucket has no text.
    struct Bucket
    {
        // This points into the arena, which stays valid because finish() discards the buckets
        // before squeeze() replaces the last chunk.
        const uchar *text = nullptr; // stored, see putText (chunks never move while building)
        int column = 0;
        quint32 index = 0;
    };
    // The bucket count is a power of two (64, then doubling), so `hash & mask` selects a bucket.
    std::vector<Bucket> buckets;
    size_t textCount = 0;
    // A column's first texts are written out in the row (a small recordset
    // gains nothing from looking them up); then it keeps its distinct texts,
    // until most of them turn out to be distinct (voucher numbers).
    static constexpr quint32 kWrittenFirst = 16;
    static constexpr quint32 kTrial = 256;
    struct ColumnTexts
    {
        quint32 seen = 0;
        quint32 distinct = 0;
        bool written = false;
    };
    std::vector<ColumnTexts> columnTexts;
    QHash<QByteArray, quint32> otherIndex; // streamed form -> index in others

    // The column seeds the hash, so equal texts in different columns fall apart; bucketFor also
    // compares the column.
    static size_t hashOf(int column, const uchar *bytes, size_t n)
    {
        return qHash(QByteArrayView(bytes, qsizetype(n)), size_t(column));
    }

    // The length of a stored text, header included, as the comparison with an encoded text needs.
    static size_t storedLength(const uchar *stored)
    {
        const uchar *p = stored;
        skipText(p);
        return size_t(p - stored);
    }

    size_t bucketFor(int column, const uchar *bytes, size_t n, size_t hash) const
    {
        const size_t mask = buckets.size() - 1;
        // Linear probing stops at a free bucket or at a match; the table is never more than half
        // full, so a free bucket always exists.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Bucket &b = buckets[i];
            if (!b.text || (b.column == column && storedLength(b.text) == n && std::memcmp(b.text, bytes, n) == 0))
                return i;
        }
    }

    void grow()
    {
        // Grows to twice the size, at least 64, and reinserts every entry; the texts themselves
        // stay where they are in the arena.
        std::vector<Bucket> old(std::max<size_t>(64, buckets.size() * 2));
        old.swap(buckets);
        for (const Bucket &b : old) {
            if (!b.text)
                continue;
            const size_t n = storedLength(b.text);
            buckets[bucketFor(b.column, b.text, n, hashOf(b.column, b.text, n))] = b;
        }
    }

    void encodeText(QStringView s, int column)
    {
        if (size_t(column) >= columnTexts.size())
            columnTexts.resize(size_t(column) + 1);
        ColumnTexts &stats = columnTexts[size_t(column)];
        if (stats.written || stats.seen < kWrittenFirst) {
            ++stats.seen;
            put(row, Tag::Literal);
            putText(row, s);
            return;
        }
        text.clear();
        // The text is encoded into scratch bytes, so the lookup compares encoded forms; equal
        // strings always encode to equal bytes.
        putText(text, s);
        if (buckets.empty())
            grow();
        const size_t i = bucketFor(column, text.data(), text.size(), hashOf(column, text.data(), text.size()));
        quint64 index;
        if (buckets[i].text) {
            index = buckets[i].index;
        } else {
            std::vector<std::vector<quint32>> &texts = data->texts;
            if (size_t(column) >= texts.size())
                texts.resize(size_t(column) + 1);
            std::vector<quint32> &own = texts[size_t(column)];
            index = own.size();
            // A new distinct text is stored once in the arena, and its position goes on the
            // column's list and into the bucket.
            const quint32 at = data->bytes.append(text.data(), text.size());
            own.push_back(at);
            buckets[i] = {data->bytes.at(at), column, quint32(index)};
            ++stats.distinct;
            // Grows when more than half full: with 64 buckets, the 33rd text makes it 128.
            if (++textCount * 2 > buckets.size())
                grow();
        }
        // Indexes 0..127 fit in the tag byte; from 128 on, a Text tag and a varint follow.
        if (index < kSmallTexts) {
            put(row, Tag::SmallText, uchar(index));
        } else {
            put(row, Tag::Text);
            putVarint(row, index);
        }
        // After 16 written texts and 256 trial texts (seen = 272), more than 128 distinct trial
        // texts switch the column to writing out. The check repeats for later texts, and texts
        // already in the dictionary stay valid.
        if (++stats.seen >= kWrittenFirst + kTrial && stats.distinct * 2 > stats.seen - kWrittenFirst)
            stats.written = true;
    }

    quint32 otherIndexOf(const QVariant &v)
    {
        QVariantList &others = data->others;
        const QMetaType type = v.metaType();
        QByteArray key;
        // Values of types with stream operators are deduplicated by their streamed bytes, but an
        // entry is reused only if its type and value also match. Other types are appended each
        // time.
        if (type.hasRegisteredDataStreamOperators()) {
            QDataStream out(&key, QIODevice::WriteOnly);
            out << v;
            const auto it = otherIndex.constFind(key);
            if (it != otherIndex.cend() && others.at(*it).metaType() == type && others.at(*it) == v)
                return *it;
        }
        // The index has to fit the quint32 written after the Other tag, so `others` is capped at
        // INT32_MAX entries.
        if (others.size() >= std::numeric_limits<qint32>::max())
            tooLarge();
        const auto index = quint32(others.size());
        others.append(v);
        if (!key.isEmpty())
            otherIndex.insert(key, index);
        return index;
    }

    void putSigned(Tag tag, Tag small, uchar smallCount, qint64 v)
    {
        const quint64 z = zigzag(v);
        // Only zig-zag values under the range width fit in the tag: 32 for int, 64 for qlonglong.
        // The int -3 gives z = 5 and tag 0x25; 40 gives z = 80, so an Int tag and a varint of 80
        // follow.
        if (z < smallCount) {
            put(row, small, uchar(z));
        } else {
            put(row, tag);
            putVarint(row, z);
        }
    }

    void encode(const QVariant &v, int column)
    {
        const QMetaType type = v.metaType();
        if (!type.isValid()) {
            put(row, Tag::Invalid);
            return;
        }
        // A null pointer is a value, not a NULL: it goes with the other values.
        if (v.isNull() && !(type.flags() & QMetaType::IsPointer)) {
            if (type.id() == QMetaType::QString) {
                put(row, Tag::NullOfText);
            } else {
                put(row, Tag::NullOf);
                putVarint(row, quint64(type.id()));
            }
            return;
        }
        switch (type.id()) {
        case QMetaType::Int:
            putSigned(Tag::Int, Tag::SmallInt, kSmallLongLongs - kSmallInts, *static_cast<const int *>(v.constData()));
            return;
        case QMetaType::LongLong:
            putSigned(Tag::LongLong, Tag::SmallLongLong, kSmallTexts - kSmallLongLongs,
                      *static_cast<const qlonglong *>(v.constData()));
            return;
        case QMetaType::UInt:
            put(row, Tag::UInt);
            putVarint(row, *static_cast<const uint *>(v.constData()));
            return;
        case QMetaType::ULongLong:
            put(row, Tag::ULongLong);
            putVarint(row, *static_cast<const qulonglong *>(v.constData()));
            return;
        case QMetaType::Bool:
            put(row, *static_cast<const bool *>(v.constData()) ? Tag::True : Tag::False);
            return;
        case QMetaType::Double: {
            const double d = *static_cast<const double *>(v.constData());
            qint64 cents;
            if (asCents(d, cents)) {
                put(row, Tag::Cents);
                putVarint(row, zigzag(cents));
            } else {
                put(row, Tag::Double);
                const auto *bytes = static_cast<const uchar *>(v.constData());
                // Any double that does not pack as cents is stored as its 8 raw bytes.
                row.insert(row.end(), bytes, bytes + sizeof(double));
            }
            return;
        }
        case QMetaType::QString: {
            const QString &s = *static_cast<const QString *>(v.constData());
            if (s.isNull())
                put(row, Tag::NullText);
            else if (s.isEmpty())
                put(row, Tag::EmptyText);
            else
                encodeText(s, column);
            return;
        }
        case QMetaType::QDate: {
            const QDate &d = *static_cast<const QDate *>(v.constData());
            // An invalid date has no Julian day, so it falls through to Other and comes back as it
            // was given.
            if (d.isValid()) {
                put(row, Tag::Date);
                putVarint(row, zigzag(d.toJulianDay()));
                return;
            }
            break;
        }
        default:
            break;
        }
        // Every other type, and invalid dates, is kept whole in `others` and referred to by index.
        put(row, Tag::Other);
        putVarint(row, otherIndexOf(v));
    }
};

Recordset::Builder::Builder(QStringList fieldNames)
    : d(std::make_unique<Private>())
{
    Data &data = *d->data;
    data.fields = fieldsFor(std::move(fieldNames));
    data.fieldCount = data.fields->names.size();
    // One entry per field; encodeText grows the vector for rows handed in with extra values.
    d->columnTexts.resize(size_t(data.fieldCount));
}

Recordset::Builder::Builder(Builder &&) noexcept = default;
Recordset::Builder &Recordset::Builder::operator=(Builder &&) noexcept = default;
Recordset::Builder::~Builder() = default;

void Recordset::Builder::append(const QVariant &value)
{
    // rowValues is the column of this value and counts the values appended to the row.
    d->encode(value, d->rowValues++);
}

void Recordset::Builder::endRow()
{
    Data &data = *d->data;
    Bytes &row = d->row;
    // With 3 fields, a row of 2 values gets Length 2 in front; reading its column 2 then gives
    // QVariant().
    if (d->rowValues != data.fieldCount) {
        // Rare (only rows handed in whole can differ): the length goes in front.
        Bytes head;
        put(head, Tag::Length);
        putVarint(head, quint64(d->rowValues));
        row.insert(row.begin(), head.begin(), head.end());
    }
    // rowCount returns an int, so the row count stops at INT_MAX.
    if (data.rowStart.size() >= size_t(std::numeric_limits<int>::max()))
        tooLarge();
    // A row of no fields still gets a byte, so that its position is its own.
    if (row.empty())
        put(row, Tag::Invalid);
    // The whole row goes into one append, so its bytes are contiguous for the pointer walks in
    // value and row.
    data.rowStart.push_back(data.bytes.append(row.data(), row.size()));
    row.clear();
    d->rowValues = 0;
}

void Recordset::Builder::addRow(const QVariantList &row)
{
    for (const QVariant &v : row)
        append(v);
    endRow();
}

Recordset Recordset::Builder::finish()
{
    std::shared_ptr<Data> data = std::move(d->data);
    // `d` is reset before squeeze so that no bucket keeps a pointer into the replaced chunk; after
    // finish the Builder holds nothing.
    d.reset();
    // The room left for growing goes, where it is worth a copy.
    data->bytes.squeeze();
    // Spare room is shrunk only when more than 1024 row entries, or more than 256 text entries in
    // a column, would be freed.
    if (data->rowStart.capacity() - data->rowStart.size() > 1024)
        data->rowStart.shrink_to_fit();
    for (std::vector<quint32> &texts : data->texts) {
        if (texts.capacity() - texts.size() > 256)
            texts.shrink_to_fit();
    }
    Recordset rs;
    rs.m_data = std::move(data);
    rs.m_pos = 0; // opened on the first row (BOF and EOF at once when empty)
    return rs;
}

Recordset::Recordset() = default;

Recordset::Recordset(QStringList fieldNames, const QList<QVariantList> &rows)
{
    // Each row is added whole, so a row of another length gets its own Length header.
    Builder builder(std::move(fieldNames));
    for (const QVariantList &row : rows)
        builder.addRow(row);
    *this = builder.finish();
}

void Recordset::Close()
{
    // Only this Recordset lets go of the Data; clones keep theirs.
    m_data.reset();
    m_pos = -1;
}

void Recordset::requireOpen() const
{
    if (!m_data)
        throw Error(QStringLiteral("Operation is not allowed when the object is closed."));
}

int Recordset::rowCount() const
{
    // rowCount does not check that the Recordset is open; its callers here check first.
    return m_data->rowCount();
}

int Recordset::RecordCount() const
{
    // A closed Recordset reports -1 instead of throwing.
    return m_data ? rowCount() : -1;
}

bool Recordset::Bof() const
{
    requireOpen();
    // At -1, or at any position when there are no rows.
    return m_pos < 0 || rowCount() == 0;
}

bool Recordset::Eof() const
{
    requireOpen();
    return m_pos >= rowCount() || rowCount() == 0;
}

void Recordset::MoveFirst()
{
    requireOpen();
    m_pos = 0; // on an empty recordset this is EOF (and BOF)
}

void Recordset::MoveLast()
{
    requireOpen();
    // An empty Recordset lands on 0, which is EOF.
    m_pos = rowCount() == 0 ? 0 : rowCount() - 1;
}

void Recordset::MoveNext()
{
    Move(1);
}

void Recordset::MovePrevious()
{
    Move(-1);
}

void Recordset::Move(int n)
{
    requireOpen();
    const int count = rowCount();
    // Stepping forward from EOF or back from BOF throws, and so does any nonzero step on an empty
    // Recordset; Move(0) never throws.
    if (n != 0 && count == 0)
        throw Error(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    if (n > 0 && m_pos >= count)
        throw Error(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    if (n < 0 && m_pos < 0)
        throw Error(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    // The target is computed in qint64 so that a large n cannot overflow. It clamps to -1 or the
    // row count: from row 3 of 5, Move(10) lands on 5 (EOF) and Move(-10) on -1 (BOF).
    const qint64 target = qint64(m_pos) + n;
    if (target < 0)
        m_pos = -1;
    else if (target >= count)
        m_pos = count;
    else
        m_pos = int(target);
}

namespace {
bool compareMatches(const QVariant &cell, const QString &op, const QString &wanted)
{
    bool cellNumeric = false;
    bool wantedNumeric = false;
    // When both the trimmed cell and the wanted text read as numbers, they compare as numbers, so
    // "10" > "9" although it is smaller as text. A NULL cell never matches, not even with <>, and
    // any other pair compares as text without regard to case.
    const double a = cell.toString().trimmed().toDouble(&cellNumeric);
    const double b = wanted.toDouble(&wantedNumeric);
    int cmp;
    if (!cell.isNull() && cellNumeric && wantedNumeric)
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    else if (cell.isNull())
        return false;
    else
        cmp = QString::compare(cell.toString(), wanted, Qt::CaseInsensitive);
    if (op == QLatin1String("="))
        return cmp == 0;
    if (op == QLatin1String("<>"))
        return cmp != 0;
    if (op == QLatin1String(">"))
        return cmp > 0;
    if (op == QLatin1String("<"))
        return cmp < 0;
    if (op == QLatin1String(">="))
        return cmp >= 0;
    // Only "<=" is left from the regex's six operators.
    return cmp <= 0;
}
} // namespace

bool Recordset::Find(const QString &criterion)
{
    requireOpen();
    // An optionally bracketed field name, an operator, then the rest as the value. Two-character
    // operators come first in the alternation so that they win: "[Amount] >= 100" gives Amount,
    // ">=" and "100".
    static const QRegularExpression re(QStringLiteral("^\\s*\\[?([^\\]<>=]+?)\\]?\\s*(<>|>=|<=|=|>|<)\\s*(.*?)\\s*$"));
    const auto m = re.match(criterion);
    if (!m.hasMatch())
        throw Error(QStringLiteral("Invalid search criterion: %1").arg(criterion));
    const int field = FieldIndex(m.captured(1).trimmed());
    if (field < 0)
        throw Error(QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."),
                    criterion);
    QString wanted = m.captured(3);
    // A value wrapped in matching single quotes or # marks loses them: 'abc' becomes abc.
    if (wanted.size() >= 2 && (wanted.startsWith(u'\'') || wanted.startsWith(u'#')) && wanted.back() == wanted.front())
        wanted = wanted.mid(1, wanted.size() - 2);
    const QString op = m.captured(2);
    // The search starts at the current row, treating BOF as the first row. It stops on a match, or
    // else leaves the cursor at EOF.
    if (m_pos < 0)
        m_pos = 0;
    for (const int count = rowCount(); m_pos < count; ++m_pos) {
        if (compareMatches(m_data->value(m_pos, field), op, wanted))
            return true;
    }
    return false;
}

Recordset Recordset::Clone() const
{
    Recordset copy;
    copy.m_data = m_data;
    // The copy shares the rows but starts at the first row, whatever this one's position is.
    copy.m_pos = 0;
    return copy;
}

int Recordset::AbsolutePosition() const
{
    if (!m_data || m_pos < 0 || m_pos >= rowCount())
        return -1;
    // 1-based; -1 at BOF, at EOF or when closed.
    return m_pos + 1;
}

int Recordset::FieldCount() const
{
    requireOpen();
    return int(m_data->fieldCount);
}

int Recordset::requireField(int index) const
{
    requireOpen();
    if (index < 0 || index >= m_data->fieldCount)
        throw Error(QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
    return index;
}

QString Recordset::FieldName(int index) const
{
    // requireField checks that the Recordset is open and the index in range before the name is
    // read.
    return m_data->fields->names.at(requireField(index));
}

int Recordset::FieldIndex(const QString &name) const
{
    requireOpen();
    const Fields &f = *m_data->fields;
    const auto it = f.exact.constFind(name);
    // The exact spelling is tried first, then the case-folded name, and -1 comes back when neither
    // is found: "NAME" on a field called Name misses the exact map but finds "name".
    return it != f.exact.cend() ? *it : f.index.value(name.toCaseFolded(), -1);
}

QStringList Recordset::FieldNames() const
{
    requireOpen();
    return m_data->fields->names;
}

int Recordset::requireCurrent() const
{
    requireOpen();
    if (m_pos < 0 || m_pos >= rowCount())
        throw Error(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    return m_pos;
}

QVariant Recordset::Value(int index) const
{
    requireField(index);
    // The field is checked before the current row, so a bad index is reported even at BOF or EOF.
    return m_data->value(requireCurrent(), index);
}

QVariant Recordset::Value(const QString &name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw Error(QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."), name);
    return Value(index);
}

QString Recordset::Text(int index) const
{
    const QVariant v = Value(index);
    // A NULL gives a null QString, not the text of an empty variant.
    return v.isNull() ? QString() : v.toString();
}

QString Recordset::Text(const QString &name) const
{
    const QVariant v = Value(name);
    return v.isNull() ? QString() : v.toString();
}

QList<QVariantList> Recordset::GetRows(int maxRows)
{
    requireOpen();
    QList<QVariantList> out;
    // Reads from the current row (BOF counts as the first row), at most maxRows rows, or all of
    // them when maxRows is negative, and moves the cursor past each row read.
    if (m_pos < 0)
        m_pos = 0;
    while (m_pos < rowCount() && (maxRows < 0 || out.size() < maxRows))
        out.append(m_data->row(m_pos++));
    return out;
}

} // namespace korvada
