// The demo month: what the later work relies on finding in it.
#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "demo/DemoGenerator.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;

// Generates one demo SQLite file in a temporary directory for the checks that query it. The last
// two tests build their own databases or files.
class TstDemoGenerator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_db; // the default month: 2000 vouchers of 2026-11

    // Any Error aborts the whole run through qFatal, with the error's description and context. A
    // failing query therefore never yields a value to compare, and no return is needed after the
    // catch.
    QVariant one(const QString &sql)
    {
        try {
            return m_db->scalar(sql);
        } catch (const Error &e) {
            qFatal("%s: %s", qPrintable(e.description()), qPrintable(e.context()));
        }
    }

    // Hashes every value of both tables with SHA-256, in voucher and line order, so the digest
    // does not depend on storage order. NULL is written as "<null>" so it differs from empty text.
    // Each value ends with 0x1f, so ("ab","c") and ("a","bc") hash differently.
    static QByteArray dump(Connection &c)
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const QString &sql : {QStringLiteral("select * from [05凭证相关内容A] order by 凭证连续编号"),
                                   QStringLiteral("select * from [04会计凭证A] order by 凭证连续编号, 分录顺序号")}) {
            Recordset rs = c.Open(sql);
            for (const auto &row : rs.GetRows())
                for (const QVariant &v : row)
                    h.addData((v.isNull() ? QStringLiteral("<null>") : v.toString()).toUtf8() + '\x1f');
        }
        return h.result();
    }

private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("demo.sqlite"));
        // Passing false refuses to overwrite an existing file; the last test relies on that.
        DemoGenerator::createFile(path, DemoGenerator::Options{}, false);
        // MustExist makes a missing file an error instead of opening a new empty database.
        m_db = Connection::openSqlite(path, Connection::SqliteMode::MustExist, QStringLiteral("WS"));
    }

    void countsAndMonth()
    {
        QCOMPARE(one(QStringLiteral("select count(*) from [05凭证相关内容]")).toInt(), 2000);
        // Equal total and distinct counts mean the 2000 voucher numbers are unique.
        QCOMPARE(one(QStringLiteral("select count(distinct 凭证连续编号) from [05凭证相关内容]")).toInt(), 2000);
        QCOMPARE(one(QStringLiteral("select count(*) from [05凭证相关内容] where 工作年月<>'2026-11' or 凭证录入日期 not like '2026-11-%'")).toInt(), 0);
        // both date spellings occur, so that comparisons by day are exercised
        QVERIFY(one(QStringLiteral("select count(*) from [05凭证相关内容] where length(凭证录入日期)=19")).toInt() > 0);
        // every voucher has its lines, on the same day
        QCOMPARE(one(QStringLiteral("select count(*) from [05凭证相关内容] h where not exists (select 1 from [04会计凭证] a "
                                    "where a.凭证连续编号=h.凭证连续编号 and a.凭证录入日期=h.凭证录入日期)")).toInt(), 0);
    }

    void everyKindWithItsCashBankScheme_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("xyKinds");
        // Each row gives a voucher kind and the sorted distinct 现银转记类型 values expected on its
        // lines.
        QTest::newRow("收") << 0 << "0,1";
        QTest::newRow("付") << 1 << "0,1";
        QTest::newRow("转") << 2 << "2";
        QTest::newRow("记") << 3 << "0,1,3";
    }

    void everyKindWithItsCashBankScheme()
    {
        QFETCH(int, kind);
        QFETCH(QString, xyKinds);
        QVERIFY(one(QStringLiteral("select count(*) from [05凭证相关内容] where 收付转记类型=%1").arg(kind)).toInt() > 100);
        // The inner ORDER BY gives group_concat sorted input, yielding "0,1" rather than an
        // arbitrary order.
        QCOMPARE(one(QStringLiteral("select group_concat(k) from (select distinct 现银转记类型 k from [04会计凭证A] a "
                                    "where 收付转记类型=%1 order by k)").arg(kind)).toString(),
                 xyKinds);
        // This check does not depend on the row, so it runs once per kind.
        QCOMPARE(one(QStringLiteral("select count(*) from [04会计凭证] a join [05凭证相关内容] h using (凭证连续编号) "
                                    "where a.收付转记类型<>h.收付转记类型")).toInt(), 0);
    }

    void debitEqualsCreditAndTheTotal()
    {
        // Sums are compared in whole cents after rounding, so float noise cannot break equality;
        // 0.1+0.2, for example, rounds to 30. d<=0 also rejects vouchers whose debits are zero.
        QCOMPARE(one(QStringLiteral("select count(*) from (select 凭证连续编号, round(sum(ifnull(借方金额,0))*100) d, round(sum(ifnull(贷方金额,0))*100) c "
                                    "from [04会计凭证] group by 凭证连续编号) where d<>c or d<=0")).toInt(), 0);
        QCOMPARE(one(QStringLiteral("select count(*) from [05凭证相关内容] h where round(凭证合计数*100)<>(select round(sum(ifnull(借方金额,0))*100) "
                                    "from [04会计凭证] a where a.凭证连续编号=h.凭证连续编号)")).toInt(), 0);
    }

    void receiptsAndPaymentsPlaceTheirCashBankEntry()
    {
        // receipt: line 1 debits the voucher's cash/bank account, the rest credit; 分录条数 leaves it out
        QCOMPARE(one(QStringLiteral(
                     "select count(*) from [05凭证相关内容] h where 收付转记类型=0 and ("
                     " (select count(*) from [04会计凭证] a where a.凭证连续编号=h.凭证连续编号) <> 分录条数+1"
                     " or not exists (select 1 from [04会计凭证] a where a.凭证连续编号=h.凭证连续编号 and 分录顺序号=1"
                     "   and 科目代码=h.收付代码 and 借方金额>0 and ifnull(贷方金额,0)=0)"
                     " or exists (select 1 from [04会计凭证] a where a.凭证连续编号=h.凭证连续编号 and 分录顺序号>1 and ifnull(借方金额,0)<>0))"))
                     .toInt(),
                 0);
        // payment: the last line, 分录条数+1, credits the cash/bank account
        QCOMPARE(one(QStringLiteral(
                     "select count(*) from [05凭证相关内容] h where 收付转记类型=1 and ("
                     " (select count(*) from [04会计凭证] a where a.凭证连续编号=h.凭证连续编号) <> 分录条数+1"
                     " or not exists (select 1 from [04会计凭证] a where a.凭证连续编号=h.凭证连续编号 and 分录顺序号=h.分录条数+1"
                     "   and 科目代码=h.收付代码 and 贷方金额>0 and ifnull(借方金额,0)=0)"
                     " or exists (select 1 from [04会计凭证] a where a.凭证连续编号=h.凭证连续编号 and 分录顺序号<=h.分录条数 and ifnull(贷方金额,0)<>0))"))
                     .toInt(),
                 0);
        // transfer and general: every entry counts
        QCOMPARE(one(QStringLiteral("select count(*) from [05凭证相关内容] h where 收付转记类型>=2 and 分录条数<>"
                                    "(select count(*) from [04会计凭证] a where a.凭证连续编号=h.凭证连续编号)")).toInt(), 0);
        // line numbers run 1..n without gaps
        QCOMPARE(one(QStringLiteral("select count(*) from (select 凭证连续编号, min(分录顺序号) lo, max(分录顺序号) hi, count(*) n "
                                    "from [04会计凭证] group by 凭证连续编号) where lo<>1 or hi<>n")).toInt(), 0);
    }

    void printedLinesFromOneToTwentyThree()
    {
        QCOMPARE(one(QStringLiteral("select min(分录条数) from [05凭证相关内容]")).toInt(), 1);
        QCOMPARE(one(QStringLiteral("select max(分录条数) from [05凭证相关内容]")).toInt(), 23);
        // At least 10 vouchers must exceed each of 5, 10 and 15 lines, so long vouchers are not
        // rare.
        for (int over : {5, 10, 15})
            QVERIFY2(one(QStringLiteral("select count(*) from [05凭证相关内容] where 分录条数>%1").arg(over)).toInt() >= 10,
                     qPrintable(QString::number(over)));
    }

    void realisticContent()
    {
        // some() counts the 04会计凭证 lines matching a condition.
        const auto some = [&](const QString &where) {
            return one(QStringLiteral("select count(*) from [04会计凭证] a where ") + where).toInt();
        };
        // The doubled backslashes are C++ escapes; SQL sees a single backslash between name
        // levels.
        QVERIFY(some(QStringLiteral("科目名称='银行存款\\工行\\城西支行' and 科目代码='10020101'")) > 0);
        // Either shape counts: a 核算名称 path with no 客户名称, or a 客户名称 with two levels.
        QVERIFY(some(QStringLiteral("核算名称 like '%\\%' and 客户名称 is null")) + some(QStringLiteral("客户名称 like '%\\%\\%'")) > 0);
        QVERIFY(some(QStringLiteral("项目名称 like '%\\%'")) > 0);
        QVERIFY(some(QStringLiteral("人员名称 like '%\\%'")) > 0);
        QVERIFY(some(QStringLiteral("ifnull(借方数量,0)+ifnull(贷方数量,0)>0 and 单价>0")) > 0);
        QVERIFY(some(QStringLiteral("ifnull(发票编号,'')<>'' and ifnull(核销类型,'')<>''")) > 0);
        QVERIFY(some(QStringLiteral("ifnull(发票编号,'')='' and ifnull(核销类型,'')<>''")) > 0);
        QVERIFY(some(QStringLiteral("ifnull(单据编号,'')<>''")) > 0);
        QVERIFY(some(QStringLiteral("ifnull(结算方式,'')<>'' and ifnull(票据编号,'')<>''")) > 0);
        QVERIFY(some(QStringLiteral("摘要 is null")) > 0);
        // Both NULL and empty 发票编号 must occur, since they are told apart.
        QVERIFY(some(QStringLiteral("发票编号 is null")) > 0 && some(QStringLiteral("发票编号=''")) > 0);
        // foreign currencies with 2, 4 and 6 rate places, and one missing from the rate table
        QCOMPARE(one(QStringLiteral("select group_concat(p) from (select distinct b.保留位数 p from [04会计凭证] a join [035外币汇率] b "
                                    "on b.外币代号=a.币种 where ifnull(外币借方金额,0)+ifnull(外币贷方金额,0)<>0 order by p)")).toString(),
                 QStringLiteral("2,4,6"));
        QVERIFY(some(QStringLiteral("币种 not in (select 外币代号 from [035外币汇率]) and ifnull(币种,'')<>''")) > 0);
        QVERIFY(one(QStringLiteral("select count(*) from [05凭证相关内容] where 是否打印=-1")).toInt() > 0);
        QVERIFY(one(QStringLiteral("select count(*) from [05凭证相关内容] where 是否打印=0")).toInt() > 1500);
    }

    void referenceRows()
    {
        // Each listed setting must occur exactly once, not just at least once.
        for (const char *name : {"是否套打", "会计主管", "折行数", "数量位数", "单价位数", "不打印单据编号", "编号类型"})
            QVERIFY2(one(QStringLiteral("select count(*) from [10系统设置A] where 系统设置名称='%1'").arg(QString::fromUtf8(name))).toInt() == 1,
                     name);
        QCOMPARE(one(QStringLiteral("select English from Language where Chinese='提示'")).toString(), QStringLiteral("Information"));
        // The permission row for print settings must hold the text "-1".
        QCOMPARE(one(QStringLiteral("select 结果 from Lz_fQxjc where 模块='凭证' and 功能='打印设置'")).toString(), QStringLiteral("-1"));
    }

    void deterministicPerSeed()
    {
        DemoGenerator::Options options;
        options.voucherCount = 150;
        options.month = QDate(2025, 2, 1);
        // Three separate empty databases, so the fills cannot see each other.
        test::TestDatabase a(test::TestDatabase::Content::Empty), b(test::TestDatabase::Content::Empty),
            c(test::TestDatabase::Content::Empty);
        DemoGenerator(options).fill(a.connection());
        DemoGenerator(options).fill(b.connection());
        options.seed = 2;
        DemoGenerator(options).fill(c.connection());
        // Equal options give equal dumps, while changing only the seed changes the dump.
        QCOMPARE(dump(a.connection()), dump(b.connection()));
        QVERIFY(dump(a.connection()) != dump(c.connection()));
        // With month 2025-02, dates must reach the 28th, the last day of that month.
        QCOMPARE(a->scalar(QStringLiteral("select max(substr(凭证录入日期,1,10)) from [05凭证相关内容]")).toString(),
                 QStringLiteral("2025-02-28"));
    }

    void refusesToOverwriteAndLeavesNothingOnFailure()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.sqlite"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();
        DemoGenerator::Options small;
        small.voucherCount = 5;
        // The file already exists and overwrite is false, so the call throws and the file keeps
        // "precious".
        QVERIFY_THROWS_EXCEPTION(Error, DemoGenerator::createFile(path, small, false));
        QFile g(path);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), QByteArray("precious"));
        g.close();
        // With overwrite true, the file is replaced by a 5-voucher database.
        DemoGenerator::createFile(path, small, true);
        QCOMPARE(Connection::openSqlite(path, Connection::SqliteMode::MustExist, QStringLiteral("WS"))
                     ->scalar(QStringLiteral("select count(*) from [05凭证相关内容]")).toInt(),
                 5);
        // Hidden files are listed too, so no temporary or journal file may remain beside the
        // result.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // A path into a missing directory fails, and the directory is not created.
        QVERIFY_THROWS_EXCEPTION(Error, DemoGenerator::createFile(dir.filePath(QStringLiteral("no/such/x.sqlite")), small, false));
        QVERIFY(!QDir(dir.filePath(QStringLiteral("no"))).exists());
    }
};

QTEST_GUILESS_MAIN(TstDemoGenerator)
#include "tst_demogenerator.moc"
