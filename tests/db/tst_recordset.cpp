// The client-side recordset: cursor semantics callers rely on, on rows read from SQLite.
#include "support/TestDatabase.h"
#include "common/Error.h"
#include "db/Recordset.h"

#include <QTest>

using namespace korvada;

class TstRecordset : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> m_db;

    Recordset open(const QString &sql)
    {
        try {
            return m_db->connection().Open(sql);
        } catch (const Error &e) {
            qFatal("%s: %s", qPrintable(e.description()), qPrintable(e.context()));
        }
    }

    // serials 10, 20, 30, 40, 50
    Recordset five() { return open(QStringLiteral("select n as 凭证连续编号, 'v'||n as [摘 要], null as 空 from t order by n")); }

private slots:
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        m_db = std::make_unique<test::TestDatabase>(test::TestDatabase::Content::Empty);
        m_db->connection().executeScript(QStringLiteral(
            "create table t(n integer); insert into t values (10),(20),(30),(40),(50);"));
    }

    void opensOnFirstRowWithExactCount()
    {
        Recordset rs = five();
        QCOMPARE(rs.RecordCount(), 5);
        QVERIFY(!rs.Bof());
        QVERIFY(!rs.Eof());
        QCOMPARE(rs.AbsolutePosition(), 1);
        QCOMPARE(rs.Value(0).toInt(), 10);
    }

    void emptyIsBofAndEof()
    {
        Recordset rs = open(QStringLiteral("select n from t where n < 0"));
        QCOMPARE(rs.RecordCount(), 0);
        QVERIFY(rs.Bof() && rs.Eof());
        rs.MoveLast();
        QVERIFY(rs.Bof() && rs.Eof());
        QVERIFY_THROWS_EXCEPTION(Error, rs.MovePrevious());
        QVERIFY_THROWS_EXCEPTION(Error, rs.MoveNext());
        QVERIFY(rs.Bof() && rs.Eof());
        QVERIFY(!rs.Find(QStringLiteral("n=1")));
        QVERIFY(rs.Eof());
    }

    void moveStopsAtBofAndEof_data()
    {
        QTest::addColumn<int>("start"); // 1-based row moved to first
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("position"); // -1: BOF, 0: EOF
        QTest::newRow("forward within") << 2 << 2 << 4;
        QTest::newRow("back within") << 5 << -3 << 2;
        QTest::newRow("past the end") << 3 << 10 << 0;
        QTest::newRow("just past the end") << 5 << 1 << 0;
        QTest::newRow("before the start") << 3 << -10 << -1;
        QTest::newRow("just before the start") << 1 << -1 << -1;
    }

    void moveStopsAtBofAndEof()
    {
        QFETCH(int, start);
        QFETCH(int, by);
        QFETCH(int, position);
        Recordset rs = five();
        rs.Move(start - 1);
        QCOMPARE(rs.AbsolutePosition(), start);
        rs.Move(by);
        if (position > 0) {
            QCOMPARE(rs.AbsolutePosition(), position);
            QCOMPARE(rs.Value(0).toInt(), position * 10);
        } else {
            QCOMPARE(rs.Eof(), position == 0);
            QCOMPARE(rs.Bof(), position == -1);
            QCOMPARE(rs.AbsolutePosition(), -1);
            // no current row: reads fail (callers ignore the failure)
            QVERIFY_THROWS_EXCEPTION(Error, rs.Value(0));
        }
    }

    void moveNextAtEofFailsButPreviousReturns()
    {
        Recordset rs = five();
        rs.MoveLast();
        rs.MoveNext();
        QVERIFY(rs.Eof());
        QVERIFY_THROWS_EXCEPTION(Error, rs.MoveNext());
        rs.MovePrevious();
        QCOMPARE(rs.Value(0).toInt(), 50);
        rs.MoveFirst();
        rs.MovePrevious();
        QVERIFY(rs.Bof());
        QVERIFY_THROWS_EXCEPTION(Error, rs.MovePrevious());
        rs.MoveNext();
        QCOMPARE(rs.Value(0).toInt(), 10);
    }

    void findSearchesForwardFromCurrentRow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<int>("found"); // 0: miss (EOF)
        QTest::newRow("ahead") << 1 << "凭证连续编号=40" << 4;
        QTest::newRow("current row counts") << 3 << "凭证连续编号=30" << 3;
        QTest::newRow("behind is a miss") << 4 << "凭证连续编号=20" << 0;
        QTest::newRow("absent") << 1 << "凭证连续编号=35" << 0;
        QTest::newRow("numeric compare") << 1 << "凭证连续编号=40.0" << 4;
        QTest::newRow("greater") << 1 << "凭证连续编号>25" << 3;
        QTest::newRow("text quoted") << 1 << "[摘 要]='V20'" << 2;
        QTest::newRow("spaces around") << 1 << " 凭证连续编号 = 50 " << 5;
    }

    void findSearchesForwardFromCurrentRow()
    {
        QFETCH(int, from);
        QFETCH(QString, criterion);
        QFETCH(int, found);
        Recordset rs = five();
        rs.Move(from - 1);
        QCOMPARE(rs.Find(criterion), found > 0);
        if (found > 0) {
            QCOMPARE(rs.AbsolutePosition(), found);
        } else {
            QVERIFY(rs.Eof());
            QCOMPARE(rs.AbsolutePosition(), -1);
        }
    }

    void findOnUnknownFieldFails()
    {
        Recordset rs = five();
        QVERIFY_THROWS_EXCEPTION(Error, rs.Find(QStringLiteral("没有=1")));
    }

    void cloneHasItsOwnCursor()
    {
        Recordset rs = five();
        rs.MoveLast();
        Recordset clone = rs.Clone();
        QCOMPARE(clone.AbsolutePosition(), 1); // a clone starts on the first row
        QVERIFY(clone.Find(QStringLiteral("凭证连续编号=30")));
        clone.MoveNext();
        QCOMPARE(rs.AbsolutePosition(), 5);
        QCOMPARE(clone.AbsolutePosition(), 4);
        clone.Close();
        QCOMPARE(rs.Value(0).toInt(), 50); // closing the clone leaves the original open
        QCOMPARE(rs.RecordCount(), 5);
    }

    void rowsOutliveTheConnection()
    {
        test::TestDatabase db(test::TestDatabase::Content::Empty);
        db->executeScript(QStringLiteral("create table t(n integer); insert into t values (1),(2),(3);"));
        Recordset rs = db->Open(QStringLiteral("select n from t order by n"));
        rs.MoveNext();
        db->Execute(QStringLiteral("delete from t where n=3"));
        db->Execute(QStringLiteral("insert into t values (4)"));
        db->Execute(QStringLiteral("drop table t"));
        QCOMPARE(rs.RecordCount(), 3);
        QCOMPARE(rs.AbsolutePosition(), 2);
        db->close();
        rs.MoveLast();
        QCOMPARE(rs.Value(0).toInt(), 3);
    }

    void fieldsByIndexOrNameWithBlanksKept()
    {
        Recordset rs = open(QStringLiteral("select n as [凭证连续编号], 'x' as [汇   率], null as [摘 要] from t"));
        QCOMPARE(rs.FieldCount(), 3);
        QCOMPARE(rs.FieldName(1), QStringLiteral("汇   率"));
        QCOMPARE(rs.FieldName(2), QStringLiteral("摘 要"));
        QCOMPARE(rs.Value(QStringLiteral("汇   率")).toString(), QStringLiteral("x"));
        QCOMPARE(rs.FieldIndex(QStringLiteral("汇 率")), -1);
        QVERIFY(rs.Value(2).isNull());
        QCOMPARE(rs.Text(QStringLiteral("摘 要")), QString()); // NULL reads as an empty text
        QVERIFY_THROWS_EXCEPTION(Error, rs.Value(3));
        QVERIFY_THROWS_EXCEPTION(Error, rs.Value(QStringLiteral("nope")));
    }

    void getRowsReadsFromTheCurrentRow()
    {
        Recordset rs = five();
        rs.MoveNext();
        const auto two = rs.GetRows(2);
        QCOMPARE(two.size(), 2);
        QCOMPARE(two.at(0).at(0).toInt(), 20);
        QCOMPARE(rs.AbsolutePosition(), 4);
        const auto rest = rs.GetRows(10000);
        QCOMPARE(rest.size(), 2);
        QVERIFY(rs.Eof());
    }

    void closedRecordset()
    {
        Recordset rs = five();
        Recordset copy = rs;
        rs.Close();
        QVERIFY(!rs.isOpen());
        QCOMPARE(rs.RecordCount(), -1);
        QVERIFY_THROWS_EXCEPTION(Error, rs.MoveFirst());
        QCOMPARE(copy.RecordCount(), 5); // copies keep the rows
    }
};

QTEST_GUILESS_MAIN(TstRecordset)
#include "tst_recordset.moc"
