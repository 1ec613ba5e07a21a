#include "db/Recordset.h"

#include "common/Error.h"

#include <QBuffer>
#include <QDataStream>
#include <QDate>
#include <QRegularExpression>

#include <cstring>
#include <limits>
#include <vector>

namespace korvada {

namespace {

// How a packed value starts; the payload follows.
enum class Tag : uchar {
    Invalid,     // QVariant()
    NullOf,      // varint metatype id: a NULL keeps the type its column had
    Int,         // zig-zag varint
    LongLong,    // zig-zag varint
    UInt,        // varint
    ULongLong,   // varint
    False,
    True,
    Double,      // 8 bytes as in memory (-0.0 and NaN payloads survive)
    NullText,    // a QString that is null, in a variant that is not
    EmptyText,
    Text,        // varint index into the texts
    Date,        // zig-zag varint Julian day of a valid date
    Other,       // varint index into the other values
};

using Bytes = std::vector<uchar>;

void put(Bytes &out, Tag tag)
{
    out.push_back(uchar(tag));
}

void putVarint(Bytes &out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(uchar(v) | 0x80);
        v >>= 7;
    }
    out.push_back(uchar(v));
}

void putSigned(Bytes &out, qint64 v)
{
    putVarint(out, (quint64(v) << 1) ^ quint64(v >> 63));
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

qint64 readSigned(const uchar *&p)
{
    const quint64 v = readVarint(p);
    return qint64(v >> 1) ^ -qint64(v & 1);
}

void skipVarint(const uchar *&p)
{
    while (*p++ & 0x80) {
    }
}

[[noreturn]] void tooLarge()
{
    throw Error(QStringLiteral("The recordset is too large to hold in memory."));
}

quint32 offsetOf(size_t size)
{
    if (size > std::numeric_limits<quint32>::max())
        tooLarge();
    return quint32(size);
}

} // namespace

struct Recordset::Data
{
    QStringList names;
    QHash<QString, int> index; // case-folded name -> first column with it
    // Each row: a varint count of its values, then the values (see Tag).
    Bytes rows;
    std::vector<quint32> rowStart; // one per row and one past the last
    // The distinct texts, one after the other in UTF-16 as QString holds them
    // (unpaired surrogates included); a month repeats names and titles a lot.
    std::vector<char16_t> texts;
    std::vector<quint32> textStart; // one per text and one past the last
    QVariantList others;            // values of any other kind, kept as they came

    int rowCount() const { return int(rowStart.size()) - 1; }

    QStringView text(quint64 i) const
    {
        return QStringView(texts.data() + textStart[i], qsizetype(textStart[i + 1] - textStart[i]));
    }

    static void skip(const uchar *&p)
    {
        switch (Tag(*p++)) {
        case Tag::Double:
            p += sizeof(double);
            break;
        case Tag::NullOf:
        case Tag::Int:
        case Tag::LongLong:
        case Tag::UInt:
        case Tag::ULongLong:
        case Tag::Text:
        case Tag::Date:
        case Tag::Other:
            skipVarint(p);
            break;
        default:
            break;
        }
    }

    QVariant decode(const uchar *p) const
    {
        switch (Tag(*p++)) {
        case Tag::NullOf:
            return QVariant(QMetaType(int(readVarint(p))));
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
        case Tag::NullText:
            return QVariant(QString());
        case Tag::EmptyText:
            return QVariant(QStringLiteral(""));
        case Tag::Text:
            return QVariant(text(readVarint(p)).toString());
        case Tag::Date:
            return QVariant(QDate::fromJulianDay(readSigned(p)));
        case Tag::Other:
            return others.at(qsizetype(readVarint(p)));
        default:
            return QVariant();
        }
    }

    // Value `column` of row `row`; QVariant() past the row's own values.
    QVariant value(int row, int column) const
    {
        const uchar *p = rows.data() + rowStart[size_t(row)];
        if (quint64(column) >= readVarint(p))
            return QVariant();
        for (int i = 0; i < column; ++i)
            skip(p);
        return decode(p);
    }

    QVariantList row(int row) const
    {
        const uchar *p = rows.data() + rowStart[size_t(row)];
        const quint64 count = readVarint(p);
        QVariantList out;
        out.reserve(qsizetype(count));
        for (quint64 i = 0; i < count; ++i) {
            out.append(decode(p));
            skip(p);
        }
        return out;
    }
};

struct Recordset::Builder::Private
{
    std::shared_ptr<Data> data = std::make_shared<Data>();
    Bytes row; // the row being built, without its count
    quint64 rowValues = 0;
    // Open addressing over the texts: a bucket holds a text index + 1, 0 when free. It only
    // finds repeats while building and goes with the builder.
    std::vector<quint32> buckets = std::vector<quint32>(64, 0);
    size_t textCount = 0;
    QHash<QByteArray, quint32> otherIndex; // streamed form -> index in others

    size_t bucketFor(QStringView s) const
    {
        const size_t mask = buckets.size() - 1;
        for (size_t i = qHash(s) & mask;; i = (i + 1) & mask) {
            const quint32 bucket = buckets[i];
            if (bucket == 0 || data->text(bucket - 1) == s)
                return i;
        }
    }

    quint32 textIndex(QStringView s)
    {
        size_t i = bucketFor(s);
        if (buckets[i] != 0)
            return buckets[i] - 1;
        Data &dt = *data;
        dt.texts.insert(dt.texts.end(), s.utf16(), s.utf16() + s.size());
        dt.textStart.push_back(offsetOf(dt.texts.size()));
        const quint32 index = offsetOf(textCount++);
        buckets[i] = index + 1;
        if (textCount * 2 > buckets.size()) {
            std::vector<quint32> old(buckets.size() * 2, 0);
            old.swap(buckets);
            for (const quint32 bucket : old) {
                if (bucket != 0)
                    buckets[bucketFor(dt.text(bucket - 1))] = bucket;
            }
        }
        return index;
    }

    quint32 otherIndexOf(const QVariant &v)
    {
        QVariantList &others = data->others;
        const QMetaType type = v.metaType();
        QByteArray key;
        if (type.hasRegisteredDataStreamOperators()) {
            QDataStream out(&key, QIODevice::WriteOnly);
            out << v;
            const auto it = otherIndex.constFind(key);
            if (it != otherIndex.cend() && others.at(*it).metaType() == type && others.at(*it) == v)
                return *it;
        }
        const quint32 index = offsetOf(size_t(others.size()));
        others.append(v);
        if (!key.isEmpty())
            otherIndex.insert(key, index);
        return index;
    }

    void encode(const QVariant &v)
    {
        const QMetaType type = v.metaType();
        if (!type.isValid()) {
            put(row, Tag::Invalid);
            return;
        }
        // A null pointer is a value, not a NULL: it goes with the other values.
        if (v.isNull() && !(type.flags() & QMetaType::IsPointer)) {
            put(row, Tag::NullOf);
            putVarint(row, quint64(type.id()));
            return;
        }
        switch (type.id()) {
        case QMetaType::Int:
            put(row, Tag::Int);
            putSigned(row, *static_cast<const int *>(v.constData()));
            return;
        case QMetaType::LongLong:
            put(row, Tag::LongLong);
            putSigned(row, *static_cast<const qlonglong *>(v.constData()));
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
            put(row, Tag::Double);
            const auto *bytes = static_cast<const uchar *>(v.constData());
            row.insert(row.end(), bytes, bytes + sizeof(double));
            return;
        }
        case QMetaType::QString: {
            const QString &s = *static_cast<const QString *>(v.constData());
            if (s.isNull()) {
                put(row, Tag::NullText);
            } else if (s.isEmpty()) {
                put(row, Tag::EmptyText);
            } else {
                put(row, Tag::Text);
                putVarint(row, textIndex(s));
            }
            return;
        }
        case QMetaType::QDate: {
            const QDate &d = *static_cast<const QDate *>(v.constData());
            if (d.isValid()) {
                put(row, Tag::Date);
                putSigned(row, d.toJulianDay());
                return;
            }
            break;
        }
        default:
            break;
        }
        put(row, Tag::Other);
        putVarint(row, otherIndexOf(v));
    }
};

Recordset::Builder::Builder(QStringList fieldNames)
    : d(std::make_unique<Private>())
{
    Data &data = *d->data;
    data.names = std::move(fieldNames);
    for (int i = 0; i < data.names.size(); ++i) {
        const QString key = data.names.at(i).toCaseFolded();
        if (!data.index.contains(key))
            data.index.insert(key, i);
    }
    data.rowStart.push_back(0);
    data.textStart.push_back(0);
}

Recordset::Builder::Builder(Builder &&) noexcept = default;
Recordset::Builder &Recordset::Builder::operator=(Builder &&) noexcept = default;
Recordset::Builder::~Builder() = default;

void Recordset::Builder::append(const QVariant &value)
{
    d->encode(value);
    ++d->rowValues;
}

void Recordset::Builder::endRow()
{
    Data &data = *d->data;
    putVarint(data.rows, d->rowValues);
    data.rows.insert(data.rows.end(), d->row.begin(), d->row.end());
    data.rowStart.push_back(offsetOf(data.rows.size()));
    d->row.clear();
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
    d.reset();
    data->rows.shrink_to_fit();
    data->rowStart.shrink_to_fit();
    data->texts.shrink_to_fit();
    data->textStart.shrink_to_fit();
    Recordset rs;
    rs.m_data = std::move(data);
    rs.m_pos = 0; // opened on the first row (BOF and EOF at once when empty)
    return rs;
}

Recordset::Recordset() = default;

Recordset::Recordset(QStringList fieldNames, const QList<QVariantList> &rows)
{
    Builder builder(std::move(fieldNames));
    for (const QVariantList &row : rows)
        builder.addRow(row);
    *this = builder.finish();
}

void Recordset::Close()
{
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
    return m_data->rowCount();
}

int Recordset::RecordCount() const
{
    return m_data ? rowCount() : -1;
}

bool Recordset::Bof() const
{
    requireOpen();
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
    if (n != 0 && count == 0)
        throw Error(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    if (n > 0 && m_pos >= count)
        throw Error(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    if (n < 0 && m_pos < 0)
        throw Error(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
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
    return cmp <= 0;
}
} // namespace

bool Recordset::Find(const QString &criterion)
{
    requireOpen();
    static const QRegularExpression re(QStringLiteral("^\\s*\\[?([^\\]<>=]+?)\\]?\\s*(<>|>=|<=|=|>|<)\\s*(.*?)\\s*$"));
    const auto m = re.match(criterion);
    if (!m.hasMatch())
        throw Error(QStringLiteral("Invalid search criterion: %1").arg(criterion));
    const int field = FieldIndex(m.captured(1).trimmed());
    if (field < 0)
        throw Error(QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."),
                    criterion);
    QString wanted = m.captured(3);
    if (wanted.size() >= 2 && (wanted.startsWith(u'\'') || wanted.startsWith(u'#')) && wanted.back() == wanted.front())
        wanted = wanted.mid(1, wanted.size() - 2);
    const QString op = m.captured(2);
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
    copy.m_pos = 0;
    return copy;
}

int Recordset::AbsolutePosition() const
{
    if (!m_data || m_pos < 0 || m_pos >= rowCount())
        return -1;
    return m_pos + 1;
}

int Recordset::FieldCount() const
{
    requireOpen();
    return int(m_data->names.size());
}

int Recordset::requireField(int index) const
{
    requireOpen();
    if (index < 0 || index >= m_data->names.size())
        throw Error(QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
    return index;
}

QString Recordset::FieldName(int index) const
{
    return m_data->names.at(requireField(index));
}

int Recordset::FieldIndex(const QString &name) const
{
    requireOpen();
    return m_data->index.value(name.toCaseFolded(), -1);
}

QStringList Recordset::FieldNames() const
{
    requireOpen();
    return m_data->names;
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
    if (m_pos < 0)
        m_pos = 0;
    while (m_pos < rowCount() && (maxRows < 0 || out.size() < maxRows))
        out.append(m_data->row(m_pos++));
    return out;
}

} // namespace korvada
