/*
 * Writes transfer vouchers of 2026-11 straight into the voucher tables: each voucher gets one
 * header row carrying its line count, plus one entry row per line numbered from 1.
 */
#include "TransferFixture.h"

#include <korvada/Connection.h>

#include <QString>

namespace korvada::test {

void addTransfer(Connection &db, int serial, int lines, double unit)
{
    // The voucher number is 转 plus the serial padded to four digits, so serial 7 gives 转0007.
    db.Execute(QStringLiteral("insert into [05凭证相关内容A] (工作年月,凭证连续编号,凭证编号,复核,制单,附件,凭证录入日期,"
                              "收付转记类型,分录条数) values ('2026-11',?,?,'李四','王五',1,'2026-11-05',2,?)"),
               {serial, QStringLiteral("转%1").arg(serial, 4, 10, QLatin1Char('0')), lines});
    for (int i = 1; i <= lines; ++i)
        db.Execute(QStringLiteral("insert into [04会计凭证A] (凭证连续编号,分录顺序号,凭证录入日期,收付转记类型,摘要,科目代码,"
                                  "科目名称,借方金额,贷方金额) values (?,?,'2026-11-05',2,?,'5001','生产成本',?,?)"),
                   {serial, i, QStringLiteral("摘要%1-%2").arg(serial).arg(i), i % 2 ? unit * i : 0.0, i % 2 ? 0.0 : unit * i});
}

void addTransfers(Connection &db, const QList<int> &lineCounts)
{
    int serial = 1;
    for (int lines : lineCounts)
        addTransfer(db, serial++, lines);
}

} // namespace korvada::test
