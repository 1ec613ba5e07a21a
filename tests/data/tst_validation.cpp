// Values from outside: the readers every option parser uses, and the
// options the controller state takes from the settings store.
#include "common/SettingsStore.h"
#include "common/ValueParse.h"
#include "data/PzState.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace korvada;

// Each *_data slot fills a table of rows, and the slot of the same name without the suffix runs
// once per row, reading the columns with QFETCH.
class TestValidation : public QObject
{
    Q_OBJECT

private slots:
    // Rows for ValueParse::number with the range 0.1 to 4 used below: blanks around the text, an
    // exponent and a leading point are accepted; non-finite values, values outside the range, hex,
    // trailing text, a decimal comma and the empty text are refused.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "1.5" << true << 1.5;
        QTest::newRow("blanks around") << " 2 " << true << 2.0;
        QTest::newRow("exponent") << "1e0" << true << 1.0;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("low end") << "0.1" << true << 0.1;
        QTest::newRow("high end") << "4" << true << 4.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("NaN") << "NaN" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("-inf") << "-inf" << false << 0.0;
        QTest::newRow("overflow") << "1e999" << false << 0.0;
        // 1e24 is finite, so this row is refused by the upper bound 4, not by overflow.
        QTest::newRow("huge") << "1e24" << false << 0.0;
        QTest::newRow("below") << "0.09" << false << 0.0;
        QTest::newRow("negative") << "-1" << false << 0.0;
        QTest::newRow("hex") << "0x1" << false << 0.0;
        QTest::newRow("trailing text") << "1.5x" << false << 0.0;
        QTest::newRow("comma") << "1,5" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }

    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto v = ValueParse::number(text, 0.1, 4);
        QCOMPARE(v.has_value(), ok);
        // The value is compared only for accepted rows, since a refused text gives an empty
        // optional with nothing to dereference.
        if (ok)
            QCOMPARE(*v, value);
    }

    // Rows for wholeNumber with the range 1 to 1000000: 1e3 would be 1000, inside the range, yet
    // it is refused, so only plain digits count; a text past 64 bits must be refused.
    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("one") << "1" << true;
        QTest::newRow("a million") << "1000000" << true;
        QTest::newRow("a hundred million") << "100000000" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("fraction") << "2.5" << false;
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("beyond 64 bits") << "99999999999999999999999" << false;
        QTest::newRow("exponent") << "1e3" << false;
    }

    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(ValueParse::wholeNumber(text, 1, 1000000).has_value(), ok);
    }

    // An invalid QDate marks a text isoDate must refuse: exactly a four-digit year, two-digit
    // month and two-digit day, no sign, no year 0, no time part, and a real calendar day (2028 is
    // a leap year, 2026 is not).
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("day"); // invalid: refused
        QTest::newRow("plain") << "2026-11-01" << QDate(2026, 11, 1);
        QTest::newRow("leap day") << "2028-02-29" << QDate(2028, 2, 29);
        QTest::newRow("no leap day") << "2026-02-29" << QDate();
        QTest::newRow("30 February") << "2026-02-30" << QDate();
        QTest::newRow("month 13") << "2026-13-01" << QDate();
        QTest::newRow("negative year") << "-2026-11-01" << QDate();
        QTest::newRow("plus sign") << "+2026-11-01" << QDate();
        QTest::newRow("year 0") << "0000-01-01" << QDate();
        QTest::newRow("short month") << "2026-1-01" << QDate();
        QTest::newRow("slashes") << "2026/11/01" << QDate();
        QTest::newRow("time part") << "2026-11-01 10:00" << QDate();
        QTest::newRow("five-digit year") << "12026-11-01" << QDate();
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, day);
        const auto d = ValueParse::isoDate(text);
        QCOMPARE(d.has_value(), day.isValid());
        if (d)
            QCOMPARE(*d, day);
    }

    // isoMonth takes only the year-month form and answers the first day of that month.
    void months()
    {
        QCOMPARE(ValueParse::isoMonth(QStringLiteral("2026-02")), std::optional<QDate>(QDate(2026, 2, 1)));
        QVERIFY(!ValueParse::isoMonth(QStringLiteral("2026-13")));
        QVERIFY(!ValueParse::isoMonth(QStringLiteral("-2026-01")));
        QVERIFY(!ValueParse::isoMonth(QStringLiteral("2026-01-01")));
    }

    // The host's date texts keep their forms, but no year before the common era.
    void hostDatesRefuseASign()
    {
        // Unlike isoDate, parseDate accepts slashes and a one-digit day; its refusal is an invalid
        // QDate rather than an empty optional.
        QCOMPARE(PzState::parseDate(QStringLiteral("2026/11/1")), QDate(2026, 11, 1));
        QVERIFY(!PzState::parseDate(QStringLiteral("-2026-11-01")).isValid());
        QVERIFY(!PzState::parseDate(QStringLiteral("+2026-11-01")).isValid());
    }

    // Options the state reads from the settings store: a stored value out of
    // range (a hand edit, a damaged file) reads as the key's default.
    void storedOptionsOutOfRangeReadAsDefaults_data()
    {
        // font, top and level are the stored texts; the other columns are what the state must
        // read. In the out-of-range rows 100, 0 and 1 are the defaults, while 75, -300 and 2 pass
        // as in range.
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("level");
        QTest::addColumn<double>("fontRatio");
        QTest::addColumn<double>("topnum");
        QTest::addColumn<int>("hzjs");
        QTest::newRow("in range") << "75" << "-300" << "2" << 75.0 << -300.0 << 2;
        QTest::newRow("1e308") << "1e308" << "1e308" << "1e308" << 100.0 << 0.0 << 1;
        QTest::newRow("overflow") << "1e999" << "-1e999" << "1e999" << 100.0 << 0.0 << 1;
        QTest::newRow("too small") << "1" << "-20000" << "100" << 100.0 << 0.0 << 1;
    }

    void storedOptionsOutOfRangeReadAsDefaults()
    {
        QFETCH(QString, font);
        QFETCH(QString, top);
        QFETCH(QString, level);
        QFETCH(double, fontRatio);
        QFETCH(double, topnum);
        QFETCH(int, hzjs);
        // Each row gets its own temporary directory, so its store holds none of the previous row's
        // values.
        QTemporaryDir dir;
        SettingsStore store(dir.path());
        PzState s(&store);
        store.setValue(QStringLiteral("LZ连接"), QStringLiteral("PZDYFONT"), QStringLiteral("SIZE"), font);
        store.setValue(s.optionApp(), PzState::optionSection(), QStringLiteral("PzTop"), top);
        store.setValue(s.summaryApp(), QStringLiteral("HZPZ"), QStringLiteral("HZJS"), level);
        s.loadConstructionOptions();
        QCOMPARE(s.shared().fontRatio, fontRatio);
        // Cleared between the two loads, so the second comparison shows loadWindowOptions reads
        // and range-checks SIZE itself instead of keeping the value loaded before.
        s.shared().fontRatio = 0;
        s.loadWindowOptions();
        QCOMPARE(s.shared().fontRatio, fontRatio);
        QCOMPARE(s.Topnum, topnum);
        QCOMPARE(s.Hzjs(), hzjs);
        // fontRatio is left at 100, the value the out-of-range rows expect, once the row is done.
        s.shared().fontRatio = 100;
    }
};

QTEST_GUILESS_MAIN(TestValidation)
#include "tst_validation.moc"
