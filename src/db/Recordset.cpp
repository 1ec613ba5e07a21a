#include "db/Recordset.h"

#include "common/Error.h"

#include <QRegularExpression>

namespace korvada {

Recordset::Recordset() = default;

Recordset::Recordset(QStringList fieldNames, QList<QVariantList> rows)
{
    auto data = std::make_shared<Data>();
    data->names = std::move(fieldNames);
    for (int i = 0; i < data->names.size(); ++i) {
        const QString key = data->names.at(i).toCaseFolded();
        if (!data->index.contains(key))
            data->index.insert(key, i);
    }
    data->rows = std::move(rows);
    m_data = std::move(data);
    m_pos = 0; // opened on the first row (BOF and EOF at once when empty)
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

int Recordset::RecordCount() const
{
    return m_data ? int(m_data->rows.size()) : -1;
}

bool Recordset::Bof() const
{
    requireOpen();
    return m_pos < 0 || m_data->rows.isEmpty();
}

bool Recordset::Eof() const
{
    requireOpen();
    return m_pos >= m_data->rows.size() || m_data->rows.isEmpty();
}

void Recordset::MoveFirst()
{
    requireOpen();
    m_pos = 0; // on an empty recordset this is EOF (and BOF)
}

void Recordset::MoveLast()
{
    requireOpen();
    m_pos = m_data->rows.isEmpty() ? 0 : int(m_data->rows.size()) - 1;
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
    const int count = int(m_data->rows.size());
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
    for (; m_pos < m_data->rows.size(); ++m_pos) {
        if (compareMatches(m_data->rows.at(m_pos).value(field), op, wanted))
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
    if (!m_data || m_pos < 0 || m_pos >= m_data->rows.size())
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

const QVariantList &Recordset::currentRow() const
{
    requireOpen();
    if (m_pos < 0 || m_pos >= m_data->rows.size())
        throw Error(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    return m_data->rows.at(m_pos);
}

QVariant Recordset::Value(int index) const
{
    requireField(index);
    return currentRow().value(index);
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
    while (m_pos < m_data->rows.size() && (maxRows < 0 || out.size() < maxRows))
        out.append(m_data->rows.at(m_pos++));
    return out;
}

} // namespace korvada
