#pragma once

#include "db/SqlDialect.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace korvada {

class Connection;

// The values of the voucher query (the preview's query panel, the tool's
// filters) and the list query they make. Texts are matched as prefixes with
// LIKE, so a "%" or "_" the user types keeps its wildcard meaning; no text
// ever changes what the statement does: the server's text carries them as
// literals with their quotes doubled, every other engine gets them bound.
struct VoucherQuery
{
    // The first value, as the panel's numbers read: the value and whether the field was blank.
    struct Bound
    {
        double value = 0;
        bool blank = true;
        static Bound of(double v) { return Bound{v, false}; }
    };
    struct Range
    {
        Bound low;
        Bound high;
    };

    // The bounds a range of the panel stands for (blank and zero fields have their own rules).
    struct Resolved
    {
        double lineLow = 0, lineHigh = 0;
        double totalLow = 0, totalHigh = 0;
        qint64 serialLow = 0, serialHigh = 0;
        qint64 positionFrom = 0, positionTo = 0;
    };

    // Upper bound of the number ranges and of a numbering bound that does not apply.
    static constexpr qint64 NumberCeiling = 2107483647;

    QDate from;
    QDate to;
    bool defaultNumbering = true; // 默认编号; every other numbering orders by 连续编号
    QString numberPrefix;         // 凭证编号, taken untrimmed
    QString kindDigit;            // "0".."3", empty for any kind (see kindDigitOf)
    QString accountCode;
    QString accountName;
    QString summary;
    QString preparer;
    Range lineAmount;
    Range total;
    Range serial;
    Range position;
    bool unprintedOnly = false;
    // A further condition on the list's rows (a print run's claim), or empty.
    QString extraCondition;

    // The kind digit of a kind list entry: 收/现 "0", 付/银 "1", 转 "2", 记 "3",
    // blank empty, anything else unchanged.
    static QString kindDigitOf(const QString &entry);
    // The kind list of the panel: 收付转记, or 现银转记 under numbering type 8.
    static QStringList kindEntries(int bhlx);
    // The numbering list of the panel (entry 0 is 默认编号).
    static QStringList numberingEntries();

    Resolved resolved() const;

    struct Statement
    {
        QString text;
        QVariantList params;
    };

    // The list of vouchers of one kind and number prefix in a month, whose
    // Qsbh-th and Jsbh-th rows bound the numbering positions.
    static Statement numberingList(const SqlDialect &dialect, const QString &month, const QString &kindDigit,
                                   const QString &numberPrefix);
    // The 凭证连续编号 bounds of positions `from` and `to` in that list: a
    // position not below the list's length (or an empty kind) does not bound
    // (1, resp. NumberCeiling).
    static std::pair<qint64, qint64> numberingBounds(Connection &db, const QString &month, const QString &kindDigit,
                                                     const QString &numberPrefix, qint64 from, qint64 to);

    // The list query over [05凭证相关内容] and [04会计凭证]; `K` is
    // 现银转记类型 under numbering type 8, else 收付转记类型.
    Statement listQuery(const SqlDialect &dialect, int bhlx, qint64 numberingLow, qint64 numberingHigh) const;
};

} // namespace korvada
