#pragma once

// The rows a korvada::Connection returns (Connection::Open): a detached,
// read-only recordset with an ADO-like cursor.
//   #include <korvada/Recordset.h> (Connection.h includes it)

#include <korvada/Export.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace korvada {

// A client-side, read-only recordset: every row is read when it is opened and
// the recordset is then detached from its connection, so the row count is
// exact and positions stay stable while the connection runs other statements.
//
// The cursor is ADO-like (Bof/Eof stand for BOF/EOF, which the C library
// reserves as a macro): BOF is before the first row, EOF after the last; an
// empty recordset is at BOF and EOF at once. Reading a field without a current
// row, or a field that does not exist, throws korvada::Error. Copies share the
// rows and the cursor position is per copy (Clone gives an independent cursor).
//
// The rows are held packed (a month of vouchers is read whole): a value reads
// back as the same QVariant that was put in, type and nullness included.
class KORVADA_EXPORT Recordset
{
public:
    class Builder;

    Recordset(); // closed
    Recordset(QStringList fieldNames, const QList<QVariantList> &rows);

    bool isOpen() const { return m_data != nullptr; }
    void Close();

    int RecordCount() const; // -1 when closed
    bool Bof() const;
    bool Eof() const;

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(int n); // relative to the current row; past either end stops at BOF/EOF

    // Searches forward from the current row (included) for a criterion of the
    // form "field=value" (also >, <, >=, <=, <>); numbers compare as numbers,
    // other values as text (quotes around the value are accepted). A miss
    // leaves the recordset at EOF. Returns whether a row was found.
    bool Find(const QString &criterion);

    Recordset Clone() const;

    // 1-based position of the current row; -1 at BOF/EOF or when closed.
    int AbsolutePosition() const;

    int FieldCount() const;
    QString FieldName(int index) const;
    int FieldIndex(const QString &name) const; // -1 when absent; names compare without regard to case
    QStringList FieldNames() const;

    QVariant Value(int index) const;
    QVariant Value(const QString &name) const;
    // The value in a text context: NULL reads as an empty text.
    QString Text(int index) const;
    QString Text(const QString &name) const;

    // Up to `maxRows` rows from the current row on (all when negative), as
    // rows of values; the cursor moves past them.
    QList<QVariantList> GetRows(int maxRows = -1);

private:
    struct Fields; // the field names and their index, shared by recordsets of the same fields
    struct Data;

    static std::shared_ptr<const Fields> fieldsFor(QStringList names);

    int rowCount() const;
    int requireCurrent() const; // the current row's index
    int requireField(int index) const;
    void requireOpen() const;

    std::shared_ptr<const Data> m_data;
    int m_pos = -1; // -1 BOF, rowCount() EOF
};

} // namespace korvada
