#pragma once

#include <korvada/Recordset.h>

#include <QVariant>
#include <memory>

namespace korvada {

// Builds a recordset row by row straight into the packed store, so a reader
// never holds all rows as lists of values on the way.
class KORVADA_NO_EXPORT Recordset::Builder
{
public:
    explicit Builder(QStringList fieldNames);
    Builder(Builder &&) noexcept;
    Builder &operator=(Builder &&) noexcept;
    ~Builder();

    void append(const QVariant &value); // the next value of the row being built
    void endRow();
    void addRow(const QVariantList &row);
    // The recordset, on its first row; the builder is spent afterwards.
    Recordset finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace korvada
