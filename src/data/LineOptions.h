#pragma once

#include <QDate>
#include <QString>

namespace korvada {

class PzState;
class Recordset;

// The controller settings that enter the voucher line texts, already in their
// effective form (Zzws 3 for 0, Fgf "\" for empty, Hzjs at least 1).
struct LineOptions
{
    QString Slws = QStringLiteral("0"); // quantity decimals (system setting text)
    QString Djws = QStringLiteral("0"); // unit-price decimals
    bool Sfbddjbh = false;              // leave 单据编号 out of the summary
    bool Dyhxlx = false;                // leave 核销类型 out of the summary
    bool Mxdm = false;                  // account code shows only its first-level part
    bool Dyhsjc = false;                // dimension names by their short form
    int Zzws = 3;                       // length of the first-level account code
    QString Fgf = QStringLiteral("\\"); // separator between name levels
    bool Hzpz = false;                  // summarise lines by account
    int Hzjs = 1;                       // name levels kept when summarising
    bool Hzkm = false;                  // summarise to the account, without dimensions
    bool SFKmdm = false;                // overlay receipts/payments print account codes
    bool JZKmdm = false;                // overlay transfers/general vouchers print account codes
    int DyLx = 0;                       // 1: every kind in the general layout
    int Bhlx = 0;                       // numbering type; 8 titles by 现银转记类型
    int Xyzjlx = 0;                     // 现银转记类型 of the current voucher
    QString workstation;                // names the per-workstation line table

    bool operator==(const LineOptions &) const = default;

    // Copies the controller's values (reads Hzjs/Hzkm through its settings rules).
    static LineOptions fromState(PzState &state);
};

// The voucher whose lines are assembled: its serial, entry day and 分录条数.
struct VoucherKey
{
    qint64 serial = 0;  // 凭证连续编号
    QDate day;          // day of 凭证录入日期
    int entryCount = 0; // 分录条数 (receipts and payments: without the cash/bank entry)

    // From the current row of a voucher list (凭证连续编号, 凭证录入日期, 分录条数).
    static VoucherKey fromRecord(const Recordset &voucher);
    bool operator==(const VoucherKey &) const = default;
};

} // namespace korvada
