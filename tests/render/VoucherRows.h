/*
 * addVoucher writes a voucher as one header row in [05凭证相关内容A] plus one row per Entry in
 * [04会计凭证A], all dated VoucherDay and tied together by the serial number, so render tests can read
 * them without the host's entry code. Entry carries one line's summary, account code and name, and
 * its amounts in local and foreign currency.
 */
#pragma once

// Vouchers of one day written straight into the host tables, for the renderer tests.

#include <korvada/Connection.h>

#include <QList>
#include <QString>

namespace korvada::test {

inline const QString VoucherDay = QStringLiteral("2026-11-05");

struct Entry
{
    QString summary;
    QString code;
    QString name;
    double debit = 0;
    double credit = 0;
    double fdebit = 0;
    double fcredit = 0;
};

// A receipt or payment (kinds 0, 1) names its cash account, 现金 or with `bank` 银行存款.
inline void addVoucher(Connection &db, int serial, const QString &bh, int kind, const QList<Entry> &entries,
                       int countLines, int attachments = 0, int xyzjlx = 0, bool bank = false, double rate = 0,
                       const QString &currency = QStringLiteral(""))
{
    const bool cash = kind <= 1;
    // The header has eight placeholders, filled in order from the list below. countLines goes into
    // 分录条数 as given and is not checked against entries.size().
    db.Execute(QStringLiteral("insert into [05凭证相关内容A] (工作年月,凭证连续编号,凭证编号,主管,复核,制单,附件,凭证录入日期,"
                              "收付代码,收付科目,收付转记类型,分录条数) values ('2026-11',?,?,'张三','李四','王五',?,?,?,?,?,?)"),
               {serial, bh, attachments, VoucherDay,
                cash ? (bank ? QStringLiteral("1002") : QStringLiteral("1001")) : QString(),
                cash ? (bank ? QStringLiteral("银行存款") : QStringLiteral("现金")) : QString(), kind, countLines});
    // Numbers the entry rows from 1 in list order, which gives 分录顺序号.
    int order = 1;
    for (const Entry &e : entries)
        db.Execute(QStringLiteral("insert into [04会计凭证A] (凭证连续编号,分录顺序号,凭证录入日期,收付转记类型,现银转记类型,摘要,"
                                  "科目代码,科目名称,借方金额,贷方金额,外币借方金额,外币贷方金额,汇率,币种) "
                                  "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                   {serial, order++, VoucherDay, kind, xyzjlx, e.summary, e.code, e.name, e.debit, e.credit, e.fdebit,
                    e.fcredit, rate, currency});
}

} // namespace korvada::test
