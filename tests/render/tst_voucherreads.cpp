// What a voucher's pages read is held for its later pages only briefly and
// only once: a page drawn again, or after the moment, shows the database as
// it is then.
#include <korvada/Connection.h>
#include "VoucherRows.h"
#include "data/LineAssembly.h"
#include "render/VoucherReads.h"
#include "support/TestDatabase.h"

#include <QTest>
#include <QThread>

using namespace korvada;

class TestVoucherReads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KORVADA_REQUIRE_TEST_BACKEND(); }

    void heldOnceAndBriefly()
    {
        test::TestDatabase db;
        test::addVoucher(db.connection(), 1, QStringLiteral("0001"), 2,
                         {{QStringLiteral("转一"), QStringLiteral("5001"), QStringLiteral("生产成本"), 100, 0},
                          {QStringLiteral("转二"), QStringLiteral("1403"), QStringLiteral("原材料"), 0, 100}},
                         2);
        LineAssembly lines(db.connection());
        lines.BuildPlainExpressions();
        VoucherKey key;
        key.serial = 1;
        key.day = QDate::fromString(test::VoucherDay, Qt::ISODate);
        key.entryCount = 2;
        const VoucherReads::Subject subject(key, 2, false, lines.options());
        // Two pages, each reading the voucher's summaries; the page drawn is
        // `current`, in the order `order` (a format the options do not name).
        int current = 1;
        QString order = QStringLiteral("分录顺序号");
        const auto plan = [&](const VoucherReads::Subject &, int) { return VoucherReads::Pages{{1, 2}, current}; };
        const auto statements = [&](const VoucherReads::Subject &s, int, int) {
            return QList<LineStatement>{{QStringLiteral("select 摘要 from [04会计凭证A] where 凭证连续编号=? order by ") + order,
                                         {s.voucher.serial}},
                                        {QStringLiteral("select count(*) from [04会计凭证A]"), {}}};
        };
        const auto firstSummary = [](QList<Recordset> rows) {
            rows[0].MoveFirst();
            return rows.at(0).Text(0);
        };

        VoucherReads reads(std::chrono::milliseconds(300));
        Connection &c = db.connection();
        QVERIFY(reads.read(lines, subject, plan, statements));
        QCOMPARE(reads.statements(), 4);
        QCOMPARE(firstSummary(*reads.takePage(1)), QStringLiteral("转一"));
        QVERIFY(!reads.takePage(1)); // handed out once

        c.Execute(QStringLiteral("update [04会计凭证A] set 摘要=? where 摘要=?"), {QStringLiteral("转壹"), QStringLiteral("转一")});
        current = 2;
        QVERIFY(reads.read(lines, subject, plan, statements));
        QCOMPARE(reads.statements(), 4); // the next page comes from the same reading
        QCOMPARE(firstSummary(*reads.takePage(2)), QStringLiteral("转一"));

        current = 1; // drawn again
        QVERIFY(reads.read(lines, subject, plan, statements));
        QCOMPARE(reads.statements(), 8);
        QCOMPARE(firstSummary(*reads.takePage(1)), QStringLiteral("转壹"));

        c.Execute(QStringLiteral("update [04会计凭证A] set 摘要=? where 摘要=?"), {QStringLiteral("转一"), QStringLiteral("转壹")});
        QThread::msleep(400);
        current = 2; // held, but no longer fresh
        QVERIFY(reads.read(lines, subject, plan, statements));
        QCOMPARE(reads.statements(), 12);
        QCOMPARE(firstSummary(*reads.takePage(2)), QStringLiteral("转一"));

        // A held page whose statements differ now is read afresh.
        order = QStringLiteral("分录顺序号 desc");
        current = 1;
        QVERIFY(reads.read(lines, subject, plan, statements));
        QCOMPARE(reads.statements(), 16);
        QCOMPARE(firstSummary(*reads.takePage(1)), QStringLiteral("转二"));

        // Another voucher under the same options is another subject.
        VoucherKey other = key;
        other.serial = 2;
        QVERIFY(reads.read(lines, VoucherReads::Subject(other, 2, false, lines.options()), plan, statements));
        QCOMPARE(reads.statements(), 20);
        QCOMPARE(reads.takePage(1)->at(0).RecordCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVoucherReads)
#include "tst_voucherreads.moc"
