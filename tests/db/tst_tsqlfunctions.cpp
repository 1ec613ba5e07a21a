// The T-SQL helper functions as SQLite runs them, against the server's results.
#include <korvada/Error.h>
#include "support/TestDatabase.h"

#include <QTest>

using namespace korvada;

class TstTSqlFunctions : public QObject
{
    Q_OBJECT

private:
    // Prefixes the expression with "select " and returns the single value. An Error becomes the
    // string "error: " plus its description, so data rows can expect a failure as ordinary text
    // and compare it like any other result.
    QVariant eval(const QString &expr)
    {
        try {
            return m_db->connection().scalar(QStringLiteral("select ") + expr);
        } catch (const Error &e) {
            return QStringLiteral("error: ") + e.description();
        }
    }

    // Created once in initTestCase and shared by every test function. Its connection is the one
    // whose host_name() is expected to be TESTWS.
    std::unique_ptr<test::TestDatabase> m_db;

private slots:
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        // An empty database is enough because every expression here is table-free.
        m_db = std::make_unique<test::TestDatabase>(test::TestDatabase::Content::Empty);
    }

    void expressions_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QVariant>("expected");
        // text() turns UTF-8 literals, including the CJK rows, into QString values. null is a
        // default QVariant, which expressions() reads as "the result must be SQL NULL".
        const auto text = [](const char *s) { return QVariant(QString::fromUtf8(s)); };
        const QVariant null;
        // money text: MONEY keeps four decimals, style 1 shows two, half away from zero
        QTest::newRow("money zero") << "moneytext(0)" << text("");
        QTest::newRow("money 12.5") << "moneytext(12.5)" << text("12.50");
        QTest::newRow("money grouping") << "moneytext(1234567.891)" << text("1,234,567.89");
        QTest::newRow("money negative") << "moneytext(-1234.5)" << text("-1,234.50");
        QTest::newRow("money 0.005") << "moneytext(0.005)" << text("0.01");
        QTest::newRow("money 1.005") << "moneytext(1.005)" << text("1.01");
        QTest::newRow("money 999.995") << "moneytext(999.995)" << text("1,000.00");
        QTest::newRow("money below a cent") << "moneytext(0.004)" << text("");
        // This row shows the two roundings. 0.00499 is first kept to four decimals as 0.0050, then
        // shown at two decimals half away from zero as 0.01. Rounding straight to two places would
        // give 0.00, the empty case.
        QTest::newRow("money via four decimals") << "moneytext(0.00499)" << text("0.01");
        QTest::newRow("money -0.001") << "moneytext(-0.001)" << text("");
        QTest::newRow("money integer") << "moneytext(1000)" << text("1,000.00");
        QTest::newRow("money text input") << "moneytext('2500.5')" << text("2,500.50");
        QTest::newRow("money null") << "moneytext(null)" << null;
        QTest::newRow("money sum of floats") << "moneytext(0.1+0.2)" << text("0.30");
        QTest::newRow("money -0.005") << "moneytext(-0.005)" << text("-0.01");
        // 99999.99995 rounds to 100000.0000 at four decimals, so the carry runs through every nine
        // and adds a group separator.
        QTest::newRow("money carry through the nines") << "moneytext(99999.99995)" << text("100,000.00");
        QTest::newRow("money largest whole") << "moneytext(999999999999999)" << text("999,999,999,999,999.00");
        // The overflow rows call money1 so that the conversion itself raises the error.
        // 999999999999999.995 rounds up to sixteen whole digits, one past the 15 digits that
        // money1 accepts.
        QTest::newRow("money overflow at the limit") << "money1(999999999999999.995)"
                                                    << text("error: Arithmetic overflow error converting expression to data type money.");
        QTest::newRow("money overflow integer") << "money1(9223372036854775807)"
                                                << text("error: Arithmetic overflow error converting expression to data type money.");
        QTest::newRow("money overflow real") << "money1(-1e300)"
                                             << text("error: Arithmetic overflow error converting expression to data type money.");
        // SQLite reads 1e999 as infinity. That is reported with the char-conversion error, not the
        // overflow error.
        QTest::newRow("money infinity") << "money1(1e999)"
                                        << text("error: Cannot convert a char value to money. The char value has incorrect syntax.");
        QTest::newRow("money tiny") << "moneytext(5e-324)" << text("");
        QTest::newRow("money1 zero") << "money1(0)" << text("0.00");
        QTest::newRow("money not a number") << "moneytext('abc')"
                                            << text("error: Cannot convert a char value to money. The char value has incorrect syntax.");
        // charindex: 1-based, 0 when absent, case-insensitive, optional start
        QTest::newRow("charindex") << "charindex('\\','银行存款\\工行\\城西支行')" << QVariant(5);
        QTest::newRow("charindex start") << "charindex('\\','银行存款\\工行\\城西支行',6)" << QVariant(8);
        QTest::newRow("charindex start on match") << "charindex('\\','银行存款\\工行',5)" << QVariant(5);
        QTest::newRow("charindex start past end") << "charindex('a','abc',9)" << QVariant(0);
        // A start below 1 searches from the first character, giving the same result as no start.
        QTest::newRow("charindex start below 1") << "charindex('b','abc',-3)" << QVariant(2);
        QTest::newRow("charindex absent") << "charindex('x','abc')" << QVariant(0);
        QTest::newRow("charindex case") << "charindex('B','abc')" << QVariant(2);
        QTest::newRow("charindex null") << "charindex('a',null)" << null;
        // STR: rounds, drops decimals to fit, '*' when the integer part overflows
        QTest::newRow("str default") << "str(123.456)" << text("       123");
        QTest::newRow("str decimals") << "str(7.12345,9,4)" << text("   7.1235");
        QTest::newRow("str half up") << "str(2.5,3,0)" << text("  3");
        QTest::newRow("str half away from zero") << "str(-2.5,3,0)" << text(" -3");
        QTest::newRow("str decimal value") << "str(1.005,6,2)" << text("  1.01");
        // "123.456" needs 7 characters. With length 6 the decimals shrink from 3 to 2, and 123.46
        // is rounded to fit.
        QTest::newRow("str shrinks decimals") << "str(123.456,6,3)" << text("123.46");
        QTest::newRow("str drops point") << "str(123.456,4,2)" << text(" 123");
        // The integer part 123 needs 3 characters but only 2 are allowed, so the whole field
        // becomes '*'.
        QTest::newRow("str overflow") << "str(123.45,2,2)" << text("**");
        // 999.9 rounds to 1000, and four digits no longer fit in 3.
        QTest::newRow("str rounding overflow") << "str(999.9,3,0)" << text("***");
        // ltrim strips the padding, so only the formatted digits are compared.
        QTest::newRow("str zero") << "ltrim(str(0,9,4))" << text("0.0000");
        QTest::newRow("str zero no decimals") << "ltrim(str(0.0001,9,0))" << text("0");
        QTest::newRow("str null") << "str(null,9,2)" << null;
        // A length of 0 gives NULL rather than an error.
        QTest::newRow("str bad length") << "str(1,0,0)" << null;
        // LEN ignores trailing blanks only
        QTest::newRow("len trailing") << "len('ab  ')" << QVariant(2);
        QTest::newRow("len leading") << "len('  ab')" << QVariant(4);
        QTest::newRow("len blank") << "len('   ')" << QVariant(0);
        QTest::newRow("len cjk") << "len('应收账款')" << QVariant(4);
        QTest::newRow("len number") << "len(1001)" << QVariant(4);
        QTest::newRow("len null") << "len(null)" << null;
        // LEFT/RIGHT (quoted: join keywords in SQLite), REVERSE
        QTest::newRow("left") << "[left]('100201',4)" << text("1002");
        QTest::newRow("left longer") << "[left]('ab',5)" << text("ab");
        QTest::newRow("left negative") << "[left]('ab',-1)" << text("error: Invalid length parameter passed to the left function.");
        QTest::newRow("right") << "[right]('银行存款\\工行',2)" << text("工行");
        QTest::newRow("right number") << "[right](100201,2)" << text("01");
        QTest::newRow("reverse") << "reverse('华东\\上海')" << text("海上\\东华");
        // Takes the last path segment. reverse gives '海上\东华', where the backslash is at 3; 3-1=2,
        // and right(…,2) gives 上海. The bare right( here is bracketed by expressions() before it
        // runs.
        QTest::newRow("short name") << "right('华东\\上海',charindex('\\',reverse('华东\\上海'))-1)" << text("上海");
        // host_name() returns the workstation name the shared test connection was opened with.
        QTest::newRow("host_name") << "host_name()" << text("TESTWS");
    }

    void expressions()
    {
        QFETCH(QString, expr);
        QFETCH(QVariant, expected);
        // Skips, on the server only, the rows whose outcome differs there for the reasons given in
        // each skip message.
        if (test::TestDatabase::onPostgres()) {
            const QString row = QString::fromUtf8(QTest::currentDataTag());
            if (row == u"money largest whole")
                QSKIP("the server's money1 stops at MONEY's own limit (922,337,203,685,477.58), SQLite's at 15 digits");
            if (row == u"money infinity" || row == u"money not a number")
                QSKIP("the server rejects these with its own conversion error");
            if (row == u"left negative")
                QSKIP("the server's built-in left takes a negative length as all but the last characters");
        }
        // Brackets each bare right( so rows can be written naturally. Rows already written as
        // [right]( do not contain "right(" and stay as they are.
        expr.replace(QStringLiteral("right("), QStringLiteral("[right]("));
        const QVariant actual = eval(expr);
        // A NULL expectation accepts only NULL; the actual value is printed on failure.
        if (expected.isNull()) {
            QVERIFY2(actual.isNull(), qPrintable(expr + QStringLiteral(" gave ") + actual.toString()));
            return;
        }
        QVERIFY2(!actual.isNull(), qPrintable(expr + QStringLiteral(" gave NULL")));
        // On the server, error rows compare by the "error: " prefix and by containment. mid(7)
        // drops the expected row's own 7-character "error: " prefix before the search.
        if (test::TestDatabase::onPostgres() && expected.toString().startsWith(u"error: ")) {
            // The server frames the raised message ("ERROR:  …", its context and code).
            const QString message = expected.toString().mid(7);
            QVERIFY2(actual.toString().startsWith(u"error: ") && actual.toString().contains(message),
                     qPrintable(expr + QStringLiteral(" gave ") + actual.toString()));
            return;
        }
        // Both sides are compared as strings, so an integer result like 5 matches QVariant(5)
        // whatever numeric type the driver returns.
        QCOMPARE(actual.toString(), expected.toString());
    }

    void hostNameIsPerConnection()
    {
        // A second connection opened with its own host name must report that name. The shared
        // connection's TESTWS is checked afterwards to show it was left unchanged.
        auto other = m_db->openAnother(QStringLiteral("OTHER-WS"));
        QCOMPARE(other->scalar(QStringLiteral("select host_name()")).toString(), QStringLiteral("OTHER-WS"));
        QCOMPARE(m_db->connection().scalar(QStringLiteral("select host_name()")).toString(), QStringLiteral("TESTWS"));
    }
};

QTEST_GUILESS_MAIN(TstTSqlFunctions)
#include "tst_tsqlfunctions.moc"
