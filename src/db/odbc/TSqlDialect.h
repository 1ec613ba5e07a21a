#pragma once

#include "db/SqlDialect.h"

namespace korvada {

// Microsoft SQL Server: the texts as the bookkeeping application's server expects them.
class TSqlDialect : public SqlDialect
{
public:
    Kind kind() const override { return Kind::TSql; }
    // Values written into the text as the bookkeeping application writes them.
    QString value(const QVariant &value, QVariantList &params) const override;
    QString nolock() const override;
    QString dayOf(const QString &column) const override;
    QString concat(const QStringList &parts) const override;
    QString isNull(const QString &expr, const QString &fallback) const override;
    QString moneyText(const QString &amount) const override;
    QString selectTop1(const QString &columns, const QString &fromAndWhere,
                       const QString &serverHead = QStringLiteral("select TOP 1")) const override;
    QString tableExistsQuery(const QString &table) const override;
    QString columnExistsQuery(const QString &table, const QString &column) const override;
};

} // namespace korvada
