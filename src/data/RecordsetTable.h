#pragma once

#include <korvada/Recordset.h>
#include "grid/TableSource.h"

namespace korvada {

// A recordset as the grid engine's rows. The cursor is the recordset's own, so
// drawing moves it as the caller sees it.
class RecordsetTable final : public TableSource
{
public:
    explicit RecordsetTable(Recordset &rows) : m_rows(rows) {}

    bool isOpen() const override { return m_rows.isOpen(); }
    int RecordCount() const override { return m_rows.RecordCount(); }
    int FieldCount() const override { return m_rows.FieldCount(); }
    QString FieldName(int index) const override { return m_rows.FieldName(index); }

    void MoveFirst() override { m_rows.MoveFirst(); }
    void MoveNext() override { m_rows.MoveNext(); }
    void Move(int n) override { m_rows.Move(n); }
    bool Eof() const override { return m_rows.Eof(); }

    QString Text(int index) const override { return m_rows.Text(index); }

private:
    Recordset &m_rows;
};

} // namespace korvada
