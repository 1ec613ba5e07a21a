/*
 * Runs the built korvada tool as a separate process against a demo database and checks its query
 * filters. One test compares how many JSON records a filtered list prints with a count taken
 * straight from the database. The other feeds bad filter values to both list and render and
 * expects a failing status, a first error line naming the problem and nothing on standard output.
 * initTestCase must run first: it skips everything when the tool is absent and creates the
 * settings directory and database that every test uses.
 */
#include "TestDatabase.h"
#include "ToolRun.h"

#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;
using korvada::test::runTool;
using korvada::test::toolPath;

// The query filters of the tool: they select what the database says they should,
// and a bad value is one line and a failing status.
class TestQueryFilters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // An empty path means no tool binary to run, so the whole case is skipped instead of
        // failing.
        if (toolPath().isEmpty())
            QSKIP("the korvada tool is not built");
        QVERIFY(m_settings.isValid());
        m_db = std::make_unique<TestDatabase>(TestDatabase::Content::Demo, QStringLiteral("TESTWS"), 200);
    }

    void unprintedPaymentsFromTenThousand()
    {
        // November 2026 only, kind 付, a total from 10000 with no upper bound after the colon,
        // unprinted vouchers only, printed as JSON.
        const auto r = runTool({QStringLiteral("list"), QStringLiteral("--db"), m_db->path(), QStringLiteral("--from"),
                                QStringLiteral("2026-11-01"), QStringLiteral("--to"), QStringLiteral("2026-11-30"),
                                QStringLiteral("--kind"), QStringLiteral("付"), QStringLiteral("--total"),
                                QStringLiteral("10000:"), QStringLiteral("--unprinted"), QStringLiteral("--json")},
                               m_settings.path());
        QCOMPARE(r.status, 0);
        // The expected count comes from the same database with matching conditions, so the test
        // holds whatever demo content is generated; here kind 付 is paired with 收付转记类型=1 and
        // unprinted with 是否打印=0.
        const int expected = m_db->connection()
                                 .scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 收付转记类型=1 and "
                                                        "凭证合计数>=10000 and 是否打印=0 and 工作年月='2026-11'"))
                                 .toInt();
        // Without this, zero matching vouchers and zero printed records would agree and the test
        // would pass on nothing.
        QVERIFY(expected > 0);
        // Counting substrings of the JSON assumes each record prints its kind and printed fields
        // once, so both counts equal the record count.
        QCOMPARE(r.out.count(QStringLiteral("\"kind\": \"付\"")), expected);
        QCOMPARE(r.out.count(QStringLiteral("\"printed\": false")), expected);
    }

    // Each row's arguments follow the command and --db; the mentions text must appear in the first
    // line of the error output.
    void badValues_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("not a number") << QStringList{QStringLiteral("--total"), QStringLiteral("abc:")}
                                      << QStringLiteral("--total");
        QTest::newRow("reversed range") << QStringList{QStringLiteral("--line-amount"), QStringLiteral("500:100")}
                                        << QStringLiteral("reversed");
        QTest::newRow("reversed dates") << QStringList{QStringLiteral("--from"), QStringLiteral("2026-11-30"),
                                                       QStringLiteral("--to"), QStringLiteral("2026-11-01"),
                                                       QStringLiteral("--unprinted")}
                                        << QStringLiteral("reversed");
        QTest::newRow("unknown kind") << QStringList{QStringLiteral("--kind"), QStringLiteral("X")}
                                      << QStringLiteral("--kind");
        QTest::newRow("fractional serial") << QStringList{QStringLiteral("--serial"), QStringLiteral("1.5:")}
                                           << QStringLiteral("--serial");
        // Filters given beside --query are refused, and the message names --query.
        QTest::newRow("filters beside a query") << QStringList{QStringLiteral("--query"), QStringLiteral("x"),
                                                               QStringLiteral("--unprinted")}
                                                << QStringLiteral("--query");
    }

    void badValues()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        // Both commands run the same bad arguments, so list and render must share the same
        // validation; render also needs a --png directory placed before them.
        for (const QString &command : {QStringLiteral("list"), QStringLiteral("render")}) {
            QStringList all{command, QStringLiteral("--db"), m_db->path()};
            if (command == QLatin1String("render"))
                all << QStringLiteral("--png") << m_settings.filePath(QStringLiteral("png"));
            const auto r = runTool(all + args, m_settings.path());
            // A status of -1 is refused as well as 0, so only a real failing exit passes; stderr
            // is shown when it does not.
            QVERIFY2(r.status != 0 && r.status != -1, qPrintable(r.err));
            // Only the first line counts: "a\nb" gives "a", so a matching phrase later in the
            // output does not pass.
            const QString first = r.err.section(u'\n', 0, 0);
            QVERIFY2(first.contains(mentions), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
        }
    }

private:
    // Passed to every run as the settings directory, and also holds the png output directory
    // render writes to.
    QTemporaryDir m_settings;
    std::unique_ptr<TestDatabase> m_db;
};

QTEST_GUILESS_MAIN(TestQueryFilters)
#include "tst_queryfilters.moc"
