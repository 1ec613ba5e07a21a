// `korvada print` and `korvada render` on vouchers that cannot be read or
// make no sense: the run stops with one line naming the voucher and the
// reason and exits 1; print writes no PDF and marks nothing printed, render
// keeps the images of the vouchers before it.
#include <korvada/Connection.h>
#include "support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;

class TestUnreadableVouchers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_base;
    qint64 m_serial = 0; // a receipt of more than five lines, alone on its day
    QString m_day;

    test::ToolRun run(const QStringList &args) const
    {
        return test::runTool(args, m_dir.filePath(QStringLiteral("settings")));
    }

    static int printedCount(const QString &path)
    {
        auto c = Connection::openSqlite(path, Connection::SqliteMode::MustExist, QStringLiteral("CHECK"));
        return c->scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印<>0")).toInt();
    }

private slots:
    void initTestCase()
    {
        if (test::toolPath().isEmpty())
            QSKIP("the korvada tool is not built");
        m_base = m_dir.filePath(QStringLiteral("base.sqlite"));
        const test::ToolRun made = run({QStringLiteral("demo-db"), m_base, QStringLiteral("--count"), QStringLiteral("120")});
        QVERIFY2(made.status == 0, qPrintable(made.err));
        auto c = Connection::openSqlite(m_base, Connection::SqliteMode::MustExist, QStringLiteral("SETUP"));
        const Recordset r = c->Open(QStringLiteral(
            "select 凭证连续编号, substr(凭证录入日期,1,10) as 日 from [05凭证相关内容A] v where 收付转记类型=0 and 分录条数>5 "
            "order by 凭证连续编号 limit 1"));
        QVERIFY(r.RecordCount() == 1);
        m_serial = r.Value(0).toLongLong();
        m_day = r.Text(1);
        // Alone on its day, unprinted: the run prints exactly this voucher.
        c->Execute(QStringLiteral("update [05凭证相关内容A] set 凭证录入日期=?, 是否打印=0 where 凭证连续编号=?"),
                   {QStringLiteral("2026-11-30"), m_serial});
        c->Execute(QStringLiteral("update [04会计凭证A] set 凭证录入日期=? where 凭证连续编号=?"),
                   {QStringLiteral("2026-11-30"), m_serial});
        c->Execute(QStringLiteral("update [05凭证相关内容A] set 凭证录入日期='2026-11-29' where 凭证录入日期 like "
                                  "'2026-11-30%' and 凭证连续编号<>?"),
                   {m_serial});
        c->Execute(QStringLiteral("update [04会计凭证A] set 凭证录入日期='2026-11-29' where 凭证录入日期 like "
                                  "'2026-11-30%' and 凭证连续编号<>?"),
                   {m_serial});
        m_day = QStringLiteral("2026-11-30");
    }

private:
    // Damage done to one voucher (the statements run on a copy; %1 is its serial).
    static void voucherDamages()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text in an amount")
            << "update [04会计凭证A] set 贷方金额='12a.50' where 凭证连续编号=%1 and 分录顺序号=2" << "money";
        QTest::newRow("kind 7") << "update [05凭证相关内容A] set 收付转记类型=7 where 凭证连续编号=%1"
                                << "unknown voucher kind '7'";
        QTest::newRow("more lines than exist") << "update [05凭证相关内容A] set 分录条数=100000 where 凭证连续编号=%1"
                                               << "of 20000 (分录条数 is 100000)";
    }

    QString damagedCopy(const QString &damage) const
    {
        const QString db = m_dir.filePath(QStringLiteral("damaged.sqlite"));
        QFile::remove(db);
        if (!QFile::copy(m_base, db))
            return QString();
        auto c = Connection::openSqlite(db, Connection::SqliteMode::MustExist, QStringLiteral("SETUP"));
        c->Execute(damage.contains(QLatin1String("%1")) ? damage.arg(m_serial) : damage);
        return db;
    }

private slots:
    void failedReadFailsTheRun_data()
    {
        voucherDamages();
        QTest::newRow("entry view missing") << "drop view [04会计凭证]" << "no such table: 04会计凭证";
    }

    void failedReadFailsTheRun()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        const QString db = damagedCopy(damage);
        QVERIFY(!db.isEmpty());
        const int printedBefore = printedCount(db);
        const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
        QFile::remove(pdf);

        const test::ToolRun r = run({QStringLiteral("print"), QStringLiteral("--db"), db, QStringLiteral("--from"), m_day,
                           QStringLiteral("--to"), m_day, QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.trimmed().count(u'\n') == 0, qPrintable(r.err));
        const QString voucher = QStringLiteral("voucher %1 of %2 cannot be printed").arg(m_serial).arg(m_day);
        QVERIFY2(r.err.contains(voucher), qPrintable(r.err));
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(printedCount(db), printedBefore);
        QVERIFY(!QFile::exists(pdf));
    }

    // Render stops at the damaged voucher as print does, instead of writing a
    // blank or partial image for it; the images before it stay.
    void renderStopsAtTheDamagedVoucher_data() { voucherDamages(); }

    void renderStopsAtTheDamagedVoucher()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        const QString db = damagedCopy(damage);
        QVERIFY(!db.isEmpty());
        int before = 0; // vouchers listed before it (the list goes by serial)
        {
            auto c = Connection::openSqlite(db, Connection::SqliteMode::MustExist, QStringLiteral("CHECK"));
            before = c->scalar(QStringLiteral("select count(*) from [05凭证相关内容] where 凭证连续编号<?"), {m_serial}).toInt();
        }
        QVERIFY(before > 0);
        const QString png = m_dir.filePath(QStringLiteral("png"));
        QDir(png).removeRecursively();

        const test::ToolRun r = run({QStringLiteral("render"), QStringLiteral("--db"), db, QStringLiteral("--from"),
                                     QStringLiteral("2026-11-01"), QStringLiteral("--to"), m_day, QStringLiteral("--png"), png});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.trimmed().count(u'\n') == 0, qPrintable(r.err));
        const QString voucher = QStringLiteral("korvada render: voucher %1 of %2 cannot be drawn").arg(m_serial).arg(m_day);
        QVERIFY2(r.err.startsWith(voucher), qPrintable(r.err));
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // Every voucher before it has its first page; none of its own pages stays.
        QStringList vouchers;
        for (const QString &image : QDir(png).entryList(QDir::Files, QDir::Name))
            if (!vouchers.contains(image.left(4)))
                vouchers << image.left(4);
        QStringList expected;
        for (int i = 1; i <= before; ++i)
            expected << QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        QCOMPARE(vouchers, expected);
    }

    // The same day undamaged prints and marks its one voucher.
    void undamagedDayPrints()
    {
        const QString db = m_dir.filePath(QStringLiteral("whole.sqlite"));
        QFile::remove(db);
        QVERIFY(QFile::copy(m_base, db));
        const int printedBefore = printedCount(db);
        const QString pdf = m_dir.filePath(QStringLiteral("whole.pdf"));
        const test::ToolRun r = run({QStringLiteral("print"), QStringLiteral("--db"), db, QStringLiteral("--from"), m_day,
                           QStringLiteral("--to"), m_day, QStringLiteral("--pdf"), pdf});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(printedCount(db), printedBefore + 1);
        QVERIFY(QFile::exists(pdf));
    }
};

QTEST_GUILESS_MAIN(TestUnreadableVouchers)
#include "tst_unreadablevouchers.moc"
