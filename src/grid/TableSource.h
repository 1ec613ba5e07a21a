#pragma once

#include <QString>

namespace korvada {

// The rows the grid engine draws, read through a forward cursor so that the
// engine never depends on where they come from. Before the first row and
// past the last one Eof() holds; reading a field without a current row, a
// missing field, or anything from a closed source throws the source's error.
class TableSource
{
public:
    virtual ~TableSource() = default;

    virtual bool isOpen() const = 0;
    virtual int RecordCount() const = 0; // -1 when closed
    virtual int FieldCount() const = 0;
    virtual QString FieldName(int index) const = 0;

    virtual void MoveFirst() = 0;
    virtual void MoveNext() = 0;
    virtual void Move(int n) = 0; // relative to the current row; past either end stops there
    virtual bool Eof() const = 0;

    // The current row's field as drawn: a missing value reads as an empty text.
    virtual QString Text(int index) const = 0;

protected:
    TableSource() = default;
    TableSource(const TableSource &) = default;
    TableSource &operator=(const TableSource &) = default;
};

} // namespace korvada
