/*
 * Checks that VoucherQuery turns a voucher-list filter into SQL that selects the intended
 * vouchers. The selection test fills the shared database with ten vouchers, resolves serial bounds
 * through numberingBounds, runs listQuery in the connection's dialect and compares the serials
 * that come back. Other tests build the T-SQL text for the server and compare it word for word.
 * They also check that typed texts stay one literal and change no rows, and that resolved() fills
 * blank bounds with defaults. initTestCase must run first: it installs the settings store and
 * seeds the one TestDatabase that every other test reads.
 */
#include "TSqlGate.h"
#include "TestDatabase.h"
#include "common/SettingsStore.h"
#include "data/VoucherList.h"
#include "data/VoucherQuery.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;

// Registering VoucherQuery with the meta-type system lets it be a QTest data column through
// addColumn<VoucherQuery> and be read back with QFETCH.
Q_DECLARE_METATYPE(korvada::VoucherQuery)

namespace {

// One seeded voucher. addVouchers writes it as one header row in [05凭证相关内容A] and two line rows in
// [04会计凭证A], both keyed by serial.
struct Voucher
{
    // 凭证连续编号 in both tables. The December voucher uses 12, so serials 10 and 11 do not exist.
    int serial;
    const char *number; // nullptr: no 凭证编号
    // 连续编号, stored as text. Its order differs from the serial order, which the "other numbering"
    // row relies on.
    const char *continuous;
    // The entry date. Its first seven characters become 工作年月, and voucher 4 carries a time of day
    // to test the end of the date range.
    const char *day;
    // 收付转记类型, written to the header and to both lines alike.
    int kind;
    int cashBank; // 现银转记类型 of its lines
    const char *preparer;
    // 凭证合计数 of the header. Voucher 5 is negative, so total and line-amount bounds can drop it.
    double total;
    // Stored as -1 when true and 0 otherwise, which is what 是否打印=0 in the unprinted filter tests
    // against.
    bool printed;
    double amount; // each of its two lines: debit resp. credit
    const char *summary; // nullptr: no 摘要
    // 科目名称 on both lines. Voucher 7 holds a single quote, used by the quoting rows.
    const char *accountName;
};

// One month of 2026-11 (serials 1..9) and one December voucher.
const Voucher vouchers[] = {
    {1, "收-1", "3", "2026-11-02", 0, 0, "周", 500, false, 500, "收货款", "银行存款"},
    {2, "付-1", "1", "2026-11-03", 1, 0, "周", 12000, false, 12000, "付差旅费", "库存现金"},
    {3, "付-2", "2", "2026-11-04", 1, 1, "李", 20000, true, 20000, "付货款", "银行存款"},
    {4, "付-3", "5", "2026-11-05 10:30:00", 1, 1, "周", 300, false, 300, "付办公费", "银行存款"},
    {5, "转-1", "4", "2026-11-06", 2, 2, "周", -800, false, -800, "冲销", "应收账款"},
    {6, "付-4", "7", "2026-11-07", 1, 1, "王", 15000, false, 15000, "付货款", "银行存款"},
    {7, "记-1", "6", "2026-11-08", 3, 3, "周", 100, false, 100, "计提", "O'Brien银行"},
    {8, "收-2", "8", "2026-11-09", 0, 0, "周", 100, false, 100, nullptr, "银行存款"},
    {9, nullptr, "9", "2026-11-10", 3, 3, "周", 100, false, 100, "计提", "银行存款"},
    {12, "记-9", "10", "2026-12-01", 3, 3, "周", 100, false, 100, "计提", "银行存款"},
};

void addVouchers(Connection &db)
{
    for (const Voucher &v : vouchers) {
        const QString day = QString::fromUtf8(v.day);
        // A null number or summary is bound as an invalid QVariant, giving SQL null. That null is
        // what keeps vouchers 8 and 9 out of most rows.
        db.Execute(QStringLiteral("insert into [05凭证相关内容A] (工作年月,凭证连续编号,凭证编号,连续编号,制单,凭证录入日期,"
                                  "收付转记类型,分录条数,凭证合计数,是否打印) values (?,?,?,?,?,?,?,?,?,?)"),
                   {day.left(7), v.serial, v.number ? QVariant(QString::fromUtf8(v.number)) : QVariant(),
                    QString::fromUtf8(v.continuous), QString::fromUtf8(v.preparer), day, v.kind, 2, v.total,
                    v.printed ? -1 : 0});
        for (int line = 1; line <= 2; ++line)
            db.Execute(QStringLiteral("insert into [04会计凭证A] (凭证连续编号,分录顺序号,凭证录入日期,收付转记类型,现银转记类型,"
                                      "摘要,科目代码,科目名称,借方金额,贷方金额) values (?,?,?,?,?,?,?,?,?,?)"),
                       {v.serial, line, day, v.kind, v.cashBank,
                        v.summary ? QVariant(QString::fromUtf8(v.summary)) : QVariant(),
                        line == 1 ? QStringLiteral("1002") : QStringLiteral("5001"), QString::fromUtf8(v.accountName),
                        line == 1 ? QVariant(v.amount) : QVariant(), line == 2 ? QVariant(v.amount) : QVariant()});
    }
}

// A query over 2026-11-01 to 2026-11-30 with every other field left at its default. This always
// excludes the December voucher 12.
VoucherQuery november()
{
    VoucherQuery q;
    q.from = QDate(2026, 11, 1);
    q.to = QDate(2026, 11, 30);
    return q;
}

// simplified() collapses whitespace runs, so the double spaces that listQuery emits compare equal
// to the single spaces in the expected texts.
QString squeezed(const QString &sql)
{
    return sql.simplified();
}

// The serials a query selects on SQLite, in the list's order.
QList<int> selected(Connection &db, const VoucherQuery &q, int bhlx)
{
    // Asks numberingBounds for the serial range of the kind digit and prefix within the query's
    // work month, passing the resolved positions with 0 replaced by 1. For example, the payment
    // vouchers are serials 2, 3, 4 and 6, and positions 1 to 2 yield serials 2 and 3.
    const auto [low, high] = VoucherQuery::numberingBounds(db, q.from.toString(QStringLiteral("yyyy-MM")), q.kindDigit,
                                                           q.numberPrefix, q.resolved().positionFrom == 0 ? 1 : q.resolved().positionFrom,
                                                           q.resolved().positionTo == 0 ? 1 : q.resolved().positionTo);
    // bhlx goes through unchanged. Under 8 the kind digit is compared with 现银转记类型, and otherwise
    // with 收付转记类型.
    const VoucherQuery::Statement s = q.listQuery(dialectOf(db), bhlx, low, high);
    Recordset rs = db.Open(s.text, s.params);
    QList<int> serials;
    // Keeps the statement's own row order, so an ordering change fails the comparison even when
    // the same serials come back.
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        serials.append(rs.Value(QStringLiteral("凭证连续编号")).toInt());
    return serials;
}

// Counts rows of a table. hostileTexts uses it to show that no statement altered [04会计凭证A].
int rowCount(Connection &db, const QString &table)
{
    Recordset rs = db.Open(QStringLiteral("select count(*) as n from ") + table);
    return rs.Value(QStringLiteral("n")).toInt();
}

} // namespace

// All test functions share the one seeded database in m_db. None of them write to it, which
// hostileTexts confirms by counting line rows.
class TestVoucherQuery : public QObject
{
    Q_OBJECT

private slots:
    // Skips everything when no test backend is available. Otherwise it installs a settings store
    // in a temporary folder and seeds the vouchers once.
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        QVERIFY(m_settingsDir.isValid());
        SettingsStore::install(std::make_shared<SettingsStore>(m_settingsDir.path()));
        m_db = std::make_unique<TestDatabase>();
        addVouchers(m_db->connection());
    }

    // Each row pairs a query and a numbering type with the serials expected in list order.
    void selection_data()
    {
        QTest::addColumn<VoucherQuery>("query");
        QTest::addColumn<int>("bhlx");
        QTest::addColumn<QList<int>>("serials");

        // Lines need a summary, account and kind; the voucher a number.
        QTest::newRow("dates only") << november() << 0 << QList<int>{1, 2, 3, 4, 5, 6, 7};
        VoucherQuery q = november();
        // Bound::of(0) counts as set, unlike a blank bound. The per-line sum must then reach 0,
        // which voucher 5 with -800 on both lines cannot.
        q.lineAmount.low = VoucherQuery::Bound::of(0);
        QTest::newRow("explicit 0 in the first line amount drops all-negative vouchers")
            << q << 0 << QList<int>{1, 2, 3, 4, 6, 7};
        q = november();
        // Only the upper side is set, so the lower side stays at its default of 0 and serials 1 to
        // 5 pass.
        q.serial.high = VoucherQuery::Bound::of(5);
        QTest::newRow("serial upper bound 5 alone") << q << 0 << QList<int>{1, 2, 3, 4, 5};
        q = november();
        // Kind 1 with prefix 付 matches the four payment vouchers 2, 3, 4 and 6, numbered 付-1 to
        // 付-4. The position rows below count within that list.
        q.kindDigit = QStringLiteral("1");
        q.numberPrefix = QStringLiteral("付");
        q.position.low = VoucherQuery::Bound::of(3);
        QTest::newRow("position from 3 of four payment vouchers") << q << 0 << QList<int>{4, 6};
        q.position.low = VoucherQuery::Bound::of(4);
        QTest::newRow("position 4 of four falls back to the first") << q << 0 << QList<int>{2, 3, 4, 6};
        q.position.low = VoucherQuery::Bound::of(1);
        q.position.high = VoucherQuery::Bound::of(2);
        QTest::newRow("positions 1 to 2") << q << 0 << QList<int>{2, 3};
        q = november();
        // The digit kindDigitOf gives for 现 reads 现银转记类型 under numbering type 8, which is 0 for
        // vouchers 1 and 2. Under type 0 it reads 收付转记类型 and matches only the receipt voucher 1.
        q.kindDigit = VoucherQuery::kindDigitOf(QStringLiteral("现"));
        QTest::newRow("现 under numbering type 8 reads 现银转记类型") << q << 8 << QList<int>{1, 2};
        QTest::newRow("the same digit is 收 otherwise") << q << 0 << QList<int>{1};
        q = november();
        // Drops voucher 3, the only printed one.
        q.unprintedOnly = true;
        QTest::newRow("unprinted only") << q << 0 << QList<int>{1, 2, 4, 5, 6, 7};
        q = november();
        q.kindDigit = QStringLiteral("1");
        // The spaces around 周 are ignored, as the expected result shows. Of the payments, 3 is
        // printed, 4 totals 300 and 6 belongs to 王, which leaves 2 with 12000.
        q.preparer = QStringLiteral(" 周 ");
        q.total.low = VoucherQuery::Bound::of(10000);
        q.unprintedOnly = true;
        QTest::newRow("unprinted payments of 周 from 10000") << q << 0 << QList<int>{2};
        q = november();
        // A % typed by the user still works as a wildcard: it matches 付差旅费 (2) and 付办公费 (4).
        q.summary = QStringLiteral("%费");
        QTest::newRow("a typed wildcard keeps its meaning") << q << 0 << QList<int>{2, 4};
        q = november();
        // 连续编号 is compared as a number: 1→2, 2→3, 3→1, 4→5, 5→4, 6→7, 7→6.
        q.defaultNumbering = false;
        QTest::newRow("other numbering orders by 连续编号") << q << 0 << QList<int>{2, 3, 1, 5, 4, 7, 6};
        q = november();
        // The quote in O'Brien is matched as a character and finds only voucher 7's account.
        q.accountName = QStringLiteral("O'Brien");
        QTest::newRow("a quote is part of the value") << q << 0 << QList<int>{7};
        q = november();
        q.to = QDate(2026, 11, 5);
        // As on the server, the last day compares as its midnight: a time on it is past the range.
        QTest::newRow("the last day ends at its midnight") << q << 0 << QList<int>{1, 2, 3};
    }

    // Runs each row of selection_data against the seeded database.
    void selection()
    {
        QFETCH(VoucherQuery, query);
        QFETCH(int, bhlx);
        QFETCH(QList<int>, serials);
        QCOMPARE(selected(m_db->connection(), query, bhlx), serials);
    }

    // Texts that hold a quote, a statement separator with a comment, or a closing bracket with a
    // comment opener.
    void hostileTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << QStringLiteral("付'");
        QTest::newRow("statement") << QStringLiteral("'; drop table [04会计凭证A]; --");
        QTest::newRow("bracket and comment") << QStringLiteral("]/*");
    }

    // Puts the text into each string field in turn. On SQLite, no voucher may match. On the server
    // text, isSingleSelect must still find exactly one select. At the end the line count must be
    // unchanged, and every server text is handed to KORVADA_TSQL_GATE.
    void hostileTexts()
    {
        QFETCH(QString, text);
        Connection &db = m_db->connection();
        const int lines = rowCount(db, QStringLiteral("[04会计凭证A]"));
        const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
        QStringList serverTexts;
        for (QString VoucherQuery::*field : {&VoucherQuery::numberPrefix, &VoucherQuery::accountCode,
                                              &VoucherQuery::accountName, &VoucherQuery::summary,
                                              &VoucherQuery::preparer, &VoucherQuery::kindDigit}) {
            VoucherQuery q = november();
            q.*field = text;
            QVERIFY(selected(db, q, 0).isEmpty());
            // Built with the full serial range 1 to NumberCeiling rather than bounds read from a
            // database, since only the text is checked.
            const QString server = q.listQuery(*tsql, 0, 1, VoucherQuery::NumberCeiling).text;
            // The value stays one literal: nothing of it stands outside quotes.
            QVERIFY2(VoucherList::isSingleSelect(server, *tsql), qPrintable(server));
            serverTexts << server;
        }
        // numberingList receives the text as both kind digit and prefix, the two values it places
        // inside its charindex and LEFT comparisons.
        serverTexts << VoucherQuery::numberingList(*tsql, QStringLiteral("2026-11"), text, text).text;
        QVERIFY(VoucherList::isSingleSelect(serverTexts.last(), *tsql));
        VoucherQuery q = november();
        q.kindDigit = text;
        q.numberPrefix = text;
        // Kind digit and prefix set together, with a position, reach numberingBounds in
        // selected(), so the texts also pass through the numbering lookup on SQLite.
        q.position.low = VoucherQuery::Bound::of(1);
        QVERIFY(selected(db, q, 0).isEmpty());
        QCOMPARE(rowCount(db, QStringLiteral("[04会计凭证A]")), lines);
        KORVADA_TSQL_GATE(serverTexts);
    }

    // Compares whole T-SQL texts after whitespace squeezing. Any change in column list, clause
    // order or literal form fails here.
    void serverTexts()
    {
        const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
        // Blank line-amount bounds appear as -99999999 to 999999999, and the blank total high as
        // 999999999. The preparer 周 becomes a prefix match, isnull(制单,'') like '周%'.
        VoucherQuery a = november();
        a.numberPrefix = QStringLiteral("付");
        a.kindDigit = VoucherQuery::kindDigitOf(QStringLiteral("付"));
        a.preparer = QStringLiteral("周");
        a.total.low = VoucherQuery::Bound::of(10000);
        a.unprintedOnly = true;
        const QString expectedA = QStringLiteral(
            "SELECT 工作年月,凭证连续编号,凭证编号 as Bh,主管,复核,制单,附件,操作员代码,凭证录入日期,收付代码,收付科目,"
            "收付转记类型,分录条数,修改次数,删除标记,凭证合计数,是否打印 FROM [05凭证相关内容]  with(nolock) where 凭证编号 "
            "like '付%' and 是否打印=0 and  (凭证合计数>=10000 and 凭证合计数<=999999999) and  isnull(制单,'') like '周%' "
            "and (凭证录入日期>='2026-11-01' and 凭证录入日期<='2026-11-30') AND (凭证连续编号= any (select 凭证连续编号 "
            "from [04会计凭证] where ((isnull(借方金额,0)+isnull(贷方金额,0))>=-99999999 and "
            "(isnull(借方金额,0)+isnull(贷方金额,0))<=999999999) and 科目名称 like '%' and (凭证录入日期>='2026-11-01' "
            "and 凭证录入日期<='2026-11-30') and cast(收付转记类型 as nvarchar(1)) like '1%' and 科目代码 like '%' and "
            "摘要 like '%')) and (凭证连续编号>=0 and 凭证连续编号<=2107483647) and (凭证连续编号>=1 and "
            "凭证连续编号<=2107483647) order by 工作年月,凭证连续编号");
        // Numbering type 0 with serial bounds 1 and NumberCeiling, the same call hostileTexts
        // makes.
        const QString textA = a.listQuery(*tsql, 0, 1, VoucherQuery::NumberCeiling).text;
        QCOMPARE(squeezed(textA), squeezed(expectedA));

        // Other numbering selects 连续编号 as Bh and orders by cast(连续编号 as int). 银 under type 8
        // filters 现银转记类型. The trailing space of "O'Brien " is dropped and its quote doubled, and
        // %费 is wrapped to '%费%'.
        VoucherQuery b = november();
        b.defaultNumbering = false;
        b.kindDigit = VoucherQuery::kindDigitOf(QStringLiteral("银"));
        b.accountName = QStringLiteral("O'Brien ");
        b.summary = QStringLiteral("%费");
        b.lineAmount.low = VoucherQuery::Bound::of(0);
        b.serial.high = VoucherQuery::Bound::of(5);
        b.total.low = VoucherQuery::Bound::of(-12.5);
        b.total.high = VoucherQuery::Bound::of(1234.75);
        const QString expectedB = QStringLiteral(
            "SELECT 工作年月,凭证连续编号,连续编号 as Bh,主管,复核,制单,附件,操作员代码,凭证录入日期,收付代码,收付科目,"
            "收付转记类型,分录条数,修改次数,删除标记,凭证合计数,是否打印 FROM [05凭证相关内容]  with(nolock) where 凭证编号 "
            "like '%' and  (凭证合计数>=-12.5 and 凭证合计数<=1234.75) and  isnull(制单,'') like '%' "
            "and (凭证录入日期>='2026-11-01' and 凭证录入日期<='2026-11-30') AND (凭证连续编号= any (select 凭证连续编号 "
            "from [04会计凭证]  with(nolock) where ((isnull(借方金额,0)+isnull(贷方金额,0))>=0 and "
            "(isnull(借方金额,0)+isnull(贷方金额,0))<=999999999) and 科目名称 like 'O''Brien%' and "
            "(凭证录入日期>='2026-11-01' and 凭证录入日期<='2026-11-30') and cast(现银转记类型 as nvarchar(1)) like '1%' "
            "and 科目代码 like '%' and 摘要 like '%费%')) and (凭证连续编号>=0 and 凭证连续编号<=5) and (凭证连续编号>=4 "
            "and 凭证连续编号<=6) order by 工作年月,cast(连续编号 as int),凭证连续编号");
        // Serial bounds 4 and 6 from the caller appear as a second range beside the one from
        // serial.high 5. The total bounds are written as plain decimals, -12.5 and 1234.75.
        const QString textB = b.listQuery(*tsql, 8, 4, 6).text;
        QCOMPARE(squeezed(textB), squeezed(expectedB));

        // The numbering list filters on the work month, on the kind digit found in 收付转记类型, and on
        // the 凭证编号 prefix, ordered by serial.
        const QString numbering = VoucherQuery::numberingList(*tsql, QStringLiteral("2026-11"), QStringLiteral("1"),
                                                              QStringLiteral("付"))
                                      .text;
        QCOMPARE(squeezed(numbering),
                 squeezed(QStringLiteral(" select * from [05凭证相关内容]  with(nolock) where 工作年月='2026-11' and "
                                         "charindex('1',cast(收付转记类型 as nvarchar(1)))>0 and "
                                         "LEFT(凭证编号,LEN('付'))='付' order by 凭证连续编号")));
        KORVADA_TSQL_GATE((QStringList{textA, textB, numbering}));
    }

    // Each row gives the query and the eight values resolved() should produce, in the order of the
    // comment on the bounds column.
    void rangeTable_data()
    {
        QTest::addColumn<VoucherQuery>("query");
        QTest::addColumn<QList<double>>("bounds"); // line, total, serial, position: low, high

        // The default upper bound for serial and position. Its numeric value is whatever
        // NumberCeiling holds.
        const double top = double(VoucherQuery::NumberCeiling);
        QTest::newRow("all blank") << november()
                                   << QList<double>{-99999999, 999999999, -999999999, 999999999, 0, top, 0, top};
        VoucherQuery q = november();
        q.lineAmount.low = VoucherQuery::Bound::of(0);
        q.total.low = VoucherQuery::Bound::of(0);
        q.serial.low = VoucherQuery::Bound::of(0);
        // Explicit zeros for line and total replace the negative defaults. A serial low of 0
        // matches the blank default anyway.
        QTest::newRow("explicit zeros") << q << QList<double>{0, 999999999, 0, 999999999, 0, top, 0, top};
        q = november();
        q.lineAmount.low = VoucherQuery::Bound::of(-5);
        q.total.high = VoucherQuery::Bound::of(50);
        q.serial.low = VoucherQuery::Bound::of(7);
        q.position.low = VoucherQuery::Bound::of(2);
        q.position.high = VoucherQuery::Bound::of(3);
        // The unset side of each range keeps its default. Here that is line high 999999999, total
        // low -999999999 and serial high top.
        QTest::newRow("one side or both") << q << QList<double>{-5, 999999999, 0, 50, 7, top, 2, 3};
    }

    // Serial and position are integer fields, converted to double so all eight values compare in
    // one list.
    void rangeTable()
    {
        QFETCH(VoucherQuery, query);
        QFETCH(QList<double>, bounds);
        const VoucherQuery::Resolved r = query.resolved();
        const QList<double> got{r.lineLow,          r.lineHigh,          r.totalLow,           r.totalHigh,
                                double(r.serialLow), double(r.serialHigh), double(r.positionFrom), double(r.positionTo)};
        QCOMPARE(got, bounds);
    }

private:
    // Holds the settings written during the run. It is removed with the test object.
    QTemporaryDir m_settingsDir;
    // Created once in initTestCase and shared by every test function.
    std::unique_ptr<TestDatabase> m_db;
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestVoucherQuery)
#include "tst_voucherquery.moc"
