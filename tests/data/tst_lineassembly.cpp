/*
 * Tests LineAssembly, which turns voucher entries into SQL expression texts and builds a
 * per-workstation table of summarised lines. A fixture of five vouchers is written once into
 * [04会计凭证A] and read back through [04会计凭证]. Some tests run the built expressions on the test
 * database and compare the rendered rows. Others compare the T-SQL texts with expected strings
 * after removing whitespace and lowercasing, or pass them through a T-SQL syntax gate. Most tests
 * call BuildPlainExpressions, then SaveSummarySettings, and only then read expressions or call
 * BuildLineTable or PrepareVoucher. A fresh ScriptedPrompt per test records any message, so a test
 * can require none or exactly one.
 */
#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "common/Prompt.h"
#include "data/LineAssembly.h"
#include "data/LineDialect.h"
#include "data/LineExpressions.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "support/TSqlGate.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QTest>

using namespace korvada;

namespace {

// Day of every fixture entry except Receipt's entry 5. voucher() parses it as an ISO date, and the
// expected filter texts compare it through CONVERT(CHAR(10),...,20), which keeps only the day
// part.
const QString kDay = QStringLiteral("2026-11-05");

// The vouchers of the fixture, all entered on kDay.
enum Serial : qint64 {
    Receipt = 101,     // three credit lines to different accounts (two of one first-level account)
    ReceiptSame = 102, // two credit lines to one account around another
    Payment = 201,     // two debit lines to one account around another; the bank credit is last
    Transfer = 301,    // two detail accounts of 1122, one with a NULL summary
    General = 401,     // foreign amounts and rates
};

// Inserts one entry row: the three key columns first, then each map entry in QVariantMap key
// order. One '?' is written per value and the values are bound by position. Column names come from
// the map keys and go into the text unquoted. The day defaults to kDay, and callers pass a text
// with a time part to show that the day filter still matches it.
void addEntry(Connection &db, qint64 serial, int order, const QVariantMap &fields, const QString &day = kDay)
{
    // Columns and values are appended in step; the placeholders are positional, so the two lists
    // must keep the same order.
    QStringList columns{QStringLiteral("凭证连续编号"), QStringLiteral("分录顺序号"), QStringLiteral("凭证录入日期")};
    QVariantList values{serial, order, day};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        columns << it.key();
        values << it.value();
    }
    // One placeholder per bound value, so values.size() sets the count: three key values plus one
    // per field.
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    db.Execute(QStringLiteral("insert into [04会计凭证A] (%1) values (%2)").arg(columns.join(u','), marks.join(u',')),
               values);
}

// Adds code, name and amount to the extra fields. side is the column name of the debit or credit
// amount. insert replaces any same-named key already in more, and more is a by-value copy, so the
// caller's map is untouched.
QVariantMap account(const QString &code, const QString &name, const char *side, double amount, QVariantMap more = {})
{
    more.insert(QStringLiteral("科目代码"), code);
    more.insert(QStringLiteral("科目名称"), name);
    more.insert(QString::fromUtf8(side), amount);
    return more;
}

// Inserts the entries of the five vouchers plus the currency-decimals rows. The expected texts and
// sums in the tests below are worked from these exact values.
void fillFixture(Connection &db)
{
    // Column names for the two amount sides, passed to account() as the key of the amount.
    const char *debit = "借方金额";
    const char *credit = "贷方金额";
    // Entry days are stored with and without a time part; both belong to the day.
    addEntry(db, Receipt, 1, account("1001", "库存现金", debit, 2247, {{"摘要", "收货款"}}));
    // Receipt entry 2 carries every field that the summary and account texts append: customer,
    // invoice, write-off type, document, settlement, note and person. Names with a backslash give
    // the level tests something to cut.
    addEntry(db, Receipt, 2,
             account("112201", "应收账款\\甲公司", credit, 1234.5,
                     {{"摘要", "收货款A"}, {"客户代码", "C01"}, {"客户名称", "华东\\上海"}, {"发票编号", "F001"},
                      {"核销类型", "全额"}, {"单据编号", "D9"}, {"结算方式", "现金"}, {"票据编号", "P1"},
                      {"人员代码", "E1"}, {"人员名称", "销售部\\张三"}}),
             kDay + QStringLiteral(" 00:00:00"));
    // Account 6051 has no backslash in its name, so its first-level and detail texts fall back to
    // the whole name or an empty detail.
    addEntry(db, Receipt, 3, account("6051", "其他业务收入", credit, 12.5, {{"摘要", "零星收入"}}));
    // A write-off type without an invoice number is never printed.
    addEntry(db, Receipt, 4, account("112202", "应收账款\\乙公司", credit, 1000, {{"摘要", "收货款B"}, {"核销类型", "部分"}}));
    // Same serial on another day: not part of the voucher.
    addEntry(db, Receipt, 5, account("6051", "其他业务收入", credit, 99, {{"摘要", "他日"}}), QStringLiteral("2026-11-06"));

    // ReceiptSame entry 1 is the counter-entry that the receipt table leaves out; it comes back
    // only in the general layout of prepareVoucher.
    addEntry(db, ReceiptSame, 1, account("1002", "银行存款\\工行", debit, 167, {{"摘要", "收款"}}));
    // Entries 2 and 4 share account 6001 around 2221. Grouping sums them to 100+50 = 150, and
    // ordering by the smallest entry number puts 6001 (entry 2) before 2221 (entry 3).
    addEntry(db, ReceiptSame, 2, account("6001", "主营业务收入", credit, 100, {{"摘要", "主营收入"}}));
    addEntry(db, ReceiptSame, 3, account("2221", "应交税费", credit, 17, {{"摘要", "销项税"}}));
    // Same summary as entry 2, so the grouped MAX summary is unaffected by which entry wins.
    addEntry(db, ReceiptSame, 4, account("6001", "主营业务收入", credit, 50, {{"摘要", "主营收入"}}));

    // Quantity 10 and price 50 show in the summary as "数量:10.00 单价:50.00" under two decimals.
    // Entries 1 and 3 share 1403, so its group totals 500+20 = 520.
    addEntry(db, Payment, 1,
             account("1403", "原材料", debit, 500, {{"摘要", "付材料款"}, {"借方数量", 10}, {"单价", 50}}));
    // Project code X1 and project name are appended to the account text after the code and the
    // name.
    addEntry(db, Payment, 2,
             account("6601", "销售费用\\运输费", debit, 80,
                     {{"摘要", "付运费"}, {"项目代码", "X1"}, {"项目名称", "华东\\物流"}}));
    // As the last entry of the 1403 group (entry 3, against 6601's entry 2), it puts 1403 after
    // 6601 in the payment table, which orders by the largest entry number.
    addEntry(db, Payment, 3, account("1403", "原材料", debit, 20, {{"摘要", "付材料款"}}));
    // Bank credit that the payment layout leaves out through 分录顺序号<>4.
    addEntry(db, Payment, 4, account("1002", "银行存款\\工行", credit, 600, {{"摘要", "付款"}}));

    // No summary is given, so 摘要 is NULL. The plain summary becomes NULL, while the summarised one
    // becomes four blanks.
    addEntry(db, Transfer, 1, account("112201", "应收账款\\甲公司", debit, 300));
    // 112201 and 112202 fold into 1122 with first-level codes: 300+200 = 500.
    addEntry(db, Transfer, 2, account("112202", "应收账款\\乙公司", debit, 200, {{"摘要", "结转"}}));
    addEntry(db, Transfer, 3, account("6001", "主营业务收入", credit, 500, {{"摘要", "结转"}}));

    // Every General entry gets 现银转记类型 1, which lookupXyzjlx returns under numbering 8.
    const QVariantMap cashBank{{"现银转记类型", 1}};
    // Builds the cash/bank flag plus summary, currency, foreign debit amount and rate for one
    // General entry.
    auto foreign = [&](const char *summary, const char *currency, double amount, double rate) {
        QVariantMap m = cashBank;
        m.insert(QStringLiteral("摘要"), QString::fromUtf8(summary));
        m.insert(QStringLiteral("币种"), QString::fromUtf8(currency));
        m.insert(QStringLiteral("外币借方金额"), amount);
        m.insert(QStringLiteral("汇率"), rate);
        return m;
    };
    // Foreign amounts times rates give the yuan amounts: 100×6.8312 = 683.12, 1000×0.4 = 400 and
    // 10×7.6 = 76, summing to 1159.12 against a foreign total of 1110.
    addEntry(db, General, 1, account("100201", "银行存款\\美元户", debit, 683.12, foreign("美元", "USD", 100, 6.8312)));
    addEntry(db, General, 2, account("100202", "银行存款\\日元户", debit, 400, foreign("日元", "JPY", 1000, 0.4)));
    addEntry(db, General, 3, account("100203", "银行存款\\欧元户", debit, 76, foreign("欧元", "EUR", 10, 7.6)));
    // 1234567.891 is printed as 1,234,567.89 by the MONEY conversion, which rounds to two decimals
    // and adds thousands separators.
    addEntry(db, General, 4, account("6001", "主营业务收入", credit, 1234567.891, cashBank));

    // Decimals shown for each currency's rate; EUR has no row, so its rate is printed with 0
    // decimals.
    db.Execute(QStringLiteral("insert into [035外币汇率] (外币代号, 保留位数) values ('USD', 4), ('JPY', 0)"));
}

// Key of a fixture voucher: serial, kDay as a date and the entry count the caller states.
VoucherKey voucher(qint64 serial, int entryCount)
{
    return {serial, QDate::fromString(kDay, Qt::ISODate), entryCount};
}

// Zzws 4 matches the left(科目代码,4) that the expected texts use to cut first-level codes. Slws and
// Djws hold the quantity and price decimals as text; serverTexts shows Djws 3 becoming
// str(...,11,3).
LineOptions baseOptions()
{
    LineOptions o;
    o.Zzws = 4;
    o.Slws = QStringLiteral("2");
    o.Djws = QStringLiteral("2");
    return o;
}

// Every row of a recordset, its fields joined by '|' (NULL reads as empty).
QStringList rowsOf(Recordset rs)
{
    // MoveFirst runs before reading, so the whole recordset is read whatever its current position.
    QStringList rows;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QStringList fields;
        // Fields are taken by index in select order, so expected rows list the columns in the
        // order the query names them.
        for (int i = 0; i < rs.FieldCount(); ++i)
            fields << rs.Text(i);
        rows << fields.join(u'|');
    }
    return rows;
}

// Whitespace and keyword case carry no meaning in the server's texts.
QString normalized(QString sql)
{
    // Static, so the pattern is compiled once. Removing every whitespace run also removes spaces
    // inside string literals, so two texts that differ only in spacing compare equal.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return sql.remove(blanks).toLower();
}

// The rows of a voucher's table of summarised lines, numbering first.
QStringList tableRows(LineAssembly &lines, const QString &columns)
{
    // The columns text is inserted verbatim and must name the table's bracketed columns. Rows come
    // out in numbering order, so the expected lists follow it.
    return rowsOf(lines.connection().Open(QStringLiteral("select 分录顺序号,") + columns + QStringLiteral(" FROM ")
                                          + lines.TempTable() + QStringLiteral(" order by 分录顺序号")));
}

} // namespace

// Qt Test class. Each private slot is a test, and a _data slot feeds rows to the slot of the same
// name.
class tst_LineAssembly : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void plainLines_data();
    void plainLines();
    void summarisedLines_data();
    void summarisedLines();
    void splitVariantNumbersLikeSingle();
    void deepLevelsBuildTheTable_data();
    void deepLevelsBuildTheTable();
    void nullSummaryEmptiesOnlyThePlainLine();
    void rateAndAmountTexts();
    void entryTexts_data();
    void entryTexts();
    void cutLevels_data();
    void cutLevels();
    void shortName_data();
    void shortName();

    void prepareVoucher_data();
    void prepareVoucher();
    void lookupXyzjlx_data();
    void lookupXyzjlx();
    void failedBuildPromptsAndCountsZero();
    void workstationNameIsEscaped();
    void saveSummarySettings_data();
    void saveSummarySettings();

    void serverTexts_data();
    void serverTexts();
    void serverTextsPassTheSyntaxGate();

private:
    // Test database for the whole run, created in initTestCase and released in cleanupTestCase.
    std::unique_ptr<test::TestDatabase> m_db;
    // Recreated in init, so each test starts with an empty log.
    std::shared_ptr<ScriptedPrompt> m_prompt;
    // Holds the prompt for the duration of one test and is released in cleanup.
    std::unique_ptr<ScopedPrompt> m_scopedPrompt;
};

// The fixture is only read; the line table is rebuilt by every build.
void tst_LineAssembly::initTestCase()
{
    // Runs before the database is created, so no fixture is written when the check does not pass.
    KORVADA_REQUIRE_TEST_BACKEND();
    m_db = std::make_unique<test::TestDatabase>();
    // The fixture is written once and shared by every test.
    fillFixture(m_db->connection());
}

void tst_LineAssembly::cleanupTestCase()
{
    m_db.reset();
}

void tst_LineAssembly::init()
{
    // New prompt for each test, so log.size() and log.isEmpty() count only that test's messages.
    m_prompt = std::make_shared<ScriptedPrompt>();
    m_scopedPrompt = std::make_unique<ScopedPrompt>(m_prompt);
}

void tst_LineAssembly::cleanup()
{
    // Releasing the scope here ends the prompt's use before the next init makes a new one.
    m_scopedPrompt.reset();
}

// The lines of the one-page layouts, built from the plain set as the normal renderer does.
void tst_LineAssembly::plainLines_data()
{
    // where leaves out the counter-entry that the one-page layout shows elsewhere: entry 1 for the
    // receipt, entry 4 for the payment and none for the transfer.
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("expected");

    // Each row is summary|account|debit|credit, and a zero amount prints empty. "零星收入    " is the
    // summary followed by the four ' ' separators that the summary text adds between invoice,
    // settlement, note and person, all empty here. Entry 5 is dropped by the day filter.
    QTest::newRow("receipt") << qint64(Receipt) << QStringLiteral("分录顺序号<>1")
                             << QStringList{QStringLiteral("收货款A全额 F001单据:D9 现金 P1 E1销售部\\张三|112201-C01 "
                                                           "应收账款\\甲公司-华东\\上海||1,234.50"),
                                            QStringLiteral("零星收入    |6051 其他业务收入||12.50"),
                                            QStringLiteral("收货款B    |112202 应收账款\\乙公司||1,000.00")};
    // Only entry 1 has quantity and price, so only its summary carries them.
    QTest::newRow("payment") << qint64(Payment) << QStringLiteral("分录顺序号<>4")
                             << QStringList{QStringLiteral("付材料款 数量:10.00 单价:50.00    |1403 原材料|500.00|"),
                                            QStringLiteral("付运费    |6601-X1 销售费用\\运输费-华东\\物流|80.00|"),
                                            QStringLiteral("付材料款    |1403 原材料|20.00|")};
    // Entry 1's NULL summary reads as an empty first field, since rowsOf prints NULL as empty.
    QTest::newRow("transfer") << qint64(Transfer) << QStringLiteral("1=1")
                              << QStringList{QStringLiteral("|112201 应收账款\\甲公司|300.00|"),
                                             QStringLiteral("结转    |112202 应收账款\\乙公司|200.00|"),
                                             QStringLiteral("结转    |6001 主营业务收入||500.00")};
}

void tst_LineAssembly::plainLines()
{
    QFETCH(qint64, serial);
    QFETCH(QString, where);
    QFETCH(QStringList, expected);

    // Plain expressions only; no summary settings are needed for these columns.
    LineAssembly lines(m_db->connection(), baseOptions());
    lines.BuildPlainExpressions();
    const PlainExpressions &p = lines.plain();
    QVariantList params;
    // voucherFilter returns the WHERE text and appends its bound values to params, which must then
    // go with the statement to Open.
    const QString filter = lines.voucherFilter(voucher(serial, 3), params);
    // Assembles the select the same way a renderer would, with the expressions' own column aliases
    // for the summary and the fixed alias a for the table.
    const QString sql = QStringLiteral("select ") + p.ZyExpr + u',' + p.KmText + QStringLiteral(" as 科目,") + p.JfjeExpr
        + QStringLiteral(" AS [借 方],") + p.DfjeExpr + QStringLiteral(" AS [贷 方] FROM [04会计凭证] as a WHERE ") + where
        + QStringLiteral(" and ") + filter + QStringLiteral(" order by 分录顺序号");
    QCOMPARE(rowsOf(m_db->connection().Open(sql, params)), expected);
}

// The table of summarised lines: numbering, grouping, order and sums.
void tst_LineAssembly::summarisedLines_data()
{
    // kind selects the layout by its columns: 0 receipt, 1 payment, 2 transfer, 3 general. mxdm
    // and hzkm set the first-level-code and to-account options. The first field of each row is the
    // table's numbering.
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<int>("entryCount");
    QTest::addColumn<bool>("mxdm");
    QTest::addColumn<bool>("hzkm");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QStringList>("expected");

    const QString receiptColumns = QStringLiteral("[摘 要],[应 贷 科 目],[金 额],[贷 方]");
    // Without the to-account option the names are cut to the first level, so 应收账款\甲公司 prints as
    // 应收账款. The receipt's numbering starts at 2.
    QTest::newRow("receipt: lines 2, 3, 4")
        << 0 << qint64(Receipt) << 3 << false << false << receiptColumns
        << QStringList{QStringLiteral("2|收货款A全额 F001单据:D9 现金 P1 E1销售部\\张三|112201-C01 应收账款-华东\\上海|1,234.50|1,234.50"),
                       QStringLiteral("3|零星收入    |6051 其他业务收入|12.50|12.50"),
                       QStringLiteral("4|收货款B    |112202 应收账款|1,000.00|1,000.00")};
    // One level, to the account, first-level codes: 112201 and 112202 become 1122 应收账款.
    QTest::newRow("receipt: first-level account")
        << 0 << qint64(Receipt) << 3 << true << true << receiptColumns
        << QStringList{QStringLiteral("2|收货款B    |1122 应收账款|2,234.50|2,234.50"),
                       QStringLiteral("3|零星收入    |6051 其他业务收入|12.50|12.50")};
    // ReceiptSame gives two groups: 6001 with 100+50 = 150 first, by its first entry 2, then 2221
    // with 17.
    QTest::newRow("receipt: same account, order of first entries")
        << 0 << qint64(ReceiptSame) << 3 << false << false << receiptColumns
        << QStringList{QStringLiteral("2|主营收入    |6001 主营业务收入|150.00|150.00"),
                       QStringLiteral("3|销项税    |2221 应交税费|17.00|17.00")};
    // Payments follow each group's last entry; the greatest summary of a group wins.
    QTest::newRow("payment")
        << 1 << qint64(Payment) << 3 << false << false << QStringLiteral("[摘 要],[应 借 科 目],[金 额],[借 方]")
        << QStringList{QStringLiteral("1|付运费    |6601-X1 销售费用-华东\\物流|80.00|80.00"),
                       QStringLiteral("2|付材料款 数量:10.00 单价:50.00    |1403 原材料|520.00|520.00")};
    // 112201 (300) and 112202 (200) fold into 1122 for 500. The grouped MAX summary is 结转, because
    // the NULL summary reads as four blanks.
    QTest::newRow("transfer: first-level account")
        << 2 << qint64(Transfer) << 3 << true << true << QStringLiteral("[摘 要],[会 计 科 目],[借 方],[贷 方]")
        << QStringList{QStringLiteral("1|结转    |1122 应收账款|500.00|"),
                       QStringLiteral("2|结转    |6001 主营业务收入||500.00")};
    // With full codes, 112201 and 112202 stay apart, and entry 1's missing summary shows as four
    // blanks.
    QTest::newRow("transfer: full codes stay apart")
        << 2 << qint64(Transfer) << 3 << false << true << QStringLiteral("[摘 要],[会 计 科 目],[借 方],[贷 方]")
        << QStringList{QStringLiteral("1|    |112201 应收账款|300.00|"), QStringLiteral("2|结转    |112202 应收账款|200.00|"),
                       QStringLiteral("3|结转    |6001 主营业务收入||500.00")};
    // The three bank entries fold into 1002: foreign 100+1000+10 = 1,110.00 and yuan 683.12+400+76
    // = 1,159.12. The rate column stays empty in this summarised row.
    QTest::newRow("general: foreign columns")
        << 3 << qint64(General) << 4 << true << true << QStringLiteral("[会 计 科 目],外币金额,[汇   率],外币借方,[借 方],[贷 方]")
        << QStringList{QStringLiteral("1|1002 银行存款|1,110.00||1,110.00|1,159.12|"),
                       QStringLiteral("2|6001 主营业务收入|||||1,234,567.89")};
}

// BuildLineTable returns the number of rows it built, which must match the expected row count
// before the rows themselves are read.
void tst_LineAssembly::summarisedLines()
{
    QFETCH(int, kind);
    QFETCH(qint64, serial);
    QFETCH(int, entryCount);
    QFETCH(bool, mxdm);
    QFETCH(bool, hzkm);
    QFETCH(QString, columns);
    QFETCH(QStringList, expected);

    LineOptions o = baseOptions();
    // Hzpz selects the summarised layout; Mxdm and Hzkm come from the row.
    o.Hzpz = true;
    o.Mxdm = mxdm;
    o.Hzkm = hzkm;
    LineAssembly lines(m_db->connection(), o);
    lines.BuildPlainExpressions();
    // Called without controls, it keeps the options and fills the summary expressions from them.
    lines.SaveSummarySettings();
    QCOMPARE(lines.BuildLineTable(kind, false, voucher(serial, entryCount)), expected.size());
    // log.value(0) gives an empty entry when the log is empty, so the message text is only read
    // for a failure.
    QVERIFY2(m_prompt->log.isEmpty(), qPrintable(m_prompt->log.value(0).text));
    QCOMPARE(tableRows(lines, columns), expected);
}

// With split on, the account goes into a first-level column and a detail column, and the rows keep
// the numbering of the single column: 2, 3, 4.
void tst_LineAssembly::splitVariantNumbersLikeSingle()
{
    LineOptions o = baseOptions();
    o.Hzpz = true;
    LineAssembly lines(m_db->connection(), o);
    lines.SaveSummarySettings();
    // Detail "甲公司 -华东\上海" is the name after the first separator, then ' ', then the customer part
    // "-华东\上海". 6051 has no separator, so its detail is the lone ' '.
    QCOMPARE(lines.BuildLineTable(0, true, voucher(Receipt, 3)), 3);
    QCOMPARE(tableRows(lines, QStringLiteral("一级科目,明细科目,[金 额]")),
             (QStringList{QStringLiteral("2|1122 应收账款|甲公司 -华东\\上海|1,234.50"),
                          QStringLiteral("3|6051 其他业务收入| |12.50"), QStringLiteral("4|1122 应收账款|乙公司 |1,000.00")}));

    // With the overlay's account-code option the detail column carries the code part.
    o.SFKmdm = true;
    // The options must be set again before SaveSummarySettings, so that the summary expressions
    // pick up SFKmdm for the next build.
    lines.setOptions(o);
    lines.SaveSummarySettings();
    QCOMPARE(lines.BuildLineTable(0, true, voucher(Receipt, 3)), 3);
    // The code part is the code after the four first-level characters: 112201 gives 01. 6051 has
    // none, so the detail stays a single blank.
    QCOMPARE(tableRows(lines, QStringLiteral("明细科目")),
             (QStringList{QStringLiteral("2|01 甲公司"), QStringLiteral("3| "), QStringLiteral("4|02 乙公司")}));
}

void tst_LineAssembly::deepLevelsBuildTheTable_data()
{
    // Level counts from small to far beyond what the server text nests.
    QTest::addColumn<int>("levels");
    QTest::newRow("3") << 3;
    QTest::newRow("4") << 4;
    QTest::newRow("6") << 6;
    QTest::newRow("99") << 99;
}

// For each level count, every kind from 0 to 3 with and without split must build at least one row
// without any prompt.
void tst_LineAssembly::deepLevelsBuildTheTable()
{
    QFETCH(int, levels);
    LineOptions o = baseOptions();
    o.Hzpz = true;
    o.Hzjs = levels;
    LineAssembly lines(m_db->connection(), o);
    for (int kind = 0; kind <= 3; ++kind) {
        for (bool split : {false, true}) {
            QVERIFY(lines.BuildLineTable(kind, split, voucher(Receipt, 3)) > 0);
            QVERIFY2(m_prompt->log.isEmpty(), qPrintable(m_prompt->log.value(0).text));
        }
    }
}

// The plain summary begins with 摘要+, so a NULL summary makes the whole text NULL. The summarised
// one wraps isnull(摘要,''), leaving the four separator blanks.
void tst_LineAssembly::nullSummaryEmptiesOnlyThePlainLine()
{
    LineOptions o = baseOptions();
    o.Hzkm = true;
    LineAssembly lines(m_db->connection(), o);
    lines.BuildPlainExpressions();
    lines.SaveSummarySettings();
    Connection &db = m_db->connection();
    QVariant plain = db.scalar(QStringLiteral("select ") + lines.plain().ZyExpr
                               + QStringLiteral(" FROM [04会计凭证] WHERE 凭证连续编号=301 and 分录顺序号=1"));
    // isValid first, so a NULL value is told apart from no value returned at all.
    QVERIFY(plain.isValid());
    QVERIFY(plain.isNull());
    QVariant summarised = db.scalar(QStringLiteral("select ") + lines.summary().HzZyExpr
                                    + QStringLiteral(" FROM [04会计凭证] WHERE 凭证连续编号=301 and 分录顺序号=1"));
    QCOMPARE(summarised.toString(), QStringLiteral("    "));
}

void tst_LineAssembly::rateAndAmountTexts()
{
    LineAssembly lines(m_db->connection(), baseOptions());
    lines.BuildPlainExpressions();
    const PlainExpressions &p = lines.plain();
    // USD keeps 4 decimals; JPY's 0 rounds 0.4 to 0, printed empty; EUR is not in
    // [035外币汇率] and prints without decimals; no rate at all prints empty.
    const QString sql = QStringLiteral("select ") + p.HlExpr + u',' + p.WbjeExpr + u',' + p.JfjeExpr + u',' + p.DfjeExpr
        + QStringLiteral(" FROM [04会计凭证] as a WHERE 凭证连续编号=401 order by 分录顺序号");
    // The credit entry has no rate or foreign amount, so both print empty; its zero debit prints
    // empty through the '0.00' check. EUR's 7.6 at 0 decimals prints 8.
    QCOMPARE(rowsOf(m_db->connection().Open(sql)),
             (QStringList{QStringLiteral("6.8312|100.00|683.12|"), QStringLiteral("|1,000.00|400.00|"),
                          QStringLiteral("8|10.00|76.00|"), QStringLiteral("|||1,234,567.89")}));

    // SumJfPair gives the debit sum and the foreign debit sum: 683.12+400+76 = 1,159.12 and
    // 100+1000+10 = 1,110.00. SumDfPair gives 1,234,567.89 and an empty foreign credit, since 0.00
    // prints empty.
    const QString sums = QStringLiteral("select ") + p.SumJfPair + u',' + p.SumDfPair
        + QStringLiteral(" FROM [04会计凭证] WHERE 凭证连续编号=401");
    QCOMPARE(rowsOf(m_db->connection().Open(sums)), QStringList{QStringLiteral("1,159.12|1,110.00|1,234,567.89|")});
}

// One entry's texts under the options that shape them.
void tst_LineAssembly::entryTexts_data()
{
    // flags names the options to turn on; each is found by substring, and an empty string turns
    // all of them off.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("expected");

    // Summary, write-off type 全额, ' ', invoice F001, 单据:D9, then ' '-separated settlement, note,
    // person code and person name.
    const QString full = QStringLiteral("收货款A全额 F001单据:D9 现金 P1 E1销售部\\张三");
    QTest::newRow("summary") << QStringLiteral("ZyExpr") << QStringLiteral("") << qint64(Receipt) << 2 << full;
    // Dyhxlx drops the write-off type and leaves the rest.
    QTest::newRow("summary without write-off type") << QStringLiteral("ZyExpr") << QStringLiteral("Dyhxlx") << qint64(Receipt) << 2
                                                    << QStringLiteral("收货款A F001单据:D9 现金 P1 E1销售部\\张三");
    // Entry 4 has a write-off type but no invoice, so the type is dropped and only the four
    // separators follow the summary.
    QTest::newRow("write-off type needs an invoice") << QStringLiteral("ZyExpr") << QStringLiteral("") << qint64(Receipt) << 4
                                                     << QStringLiteral("收货款B    ");
    // Sfbddjbh drops the 单据: part.
    QTest::newRow("summary without document number") << QStringLiteral("ZyExpr") << QStringLiteral("Sfbddjbh") << qint64(Receipt) << 2
                                                     << QStringLiteral("收货款A全额 F001 现金 P1 E1销售部\\张三");
    // Dyhsjc keeps only the last level of the person name.
    QTest::newRow("summary with short person name") << QStringLiteral("ZyExpr") << QStringLiteral("Dyhsjc") << qint64(Receipt) << 2
                                                    << QStringLiteral("收货款A全额 F001单据:D9 现金 P1 E1张三");
    QTest::newRow("account") << QStringLiteral("KmText") << QStringLiteral("") << qint64(Receipt) << 2
                             << QStringLiteral("112201-C01 应收账款\\甲公司-华东\\上海");
    // Mxdm cuts the code to its first four characters but keeps the full name.
    QTest::newRow("account, first-level code") << QStringLiteral("KmText") << QStringLiteral("Mxdm") << qint64(Receipt) << 2
                                               << QStringLiteral("1122-C01 应收账款\\甲公司-华东\\上海");
    // Dyhsjc shortens the customer name to its last level, 上海.
    QTest::newRow("account, short dimension names") << QStringLiteral("KmText") << QStringLiteral("Dyhsjc") << qint64(Receipt) << 2
                                                    << QStringLiteral("112201-C01 应收账款\\甲公司-上海");
    QTest::newRow("project dimension, short") << QStringLiteral("KmText") << QStringLiteral("Dyhsjc") << qint64(Payment) << 2
                                              << QStringLiteral("6601-X1 销售费用\\运输费-物流");
    // First four code characters plus the name up to its first separator.
    QTest::newRow("first-level account") << QStringLiteral("YjkmText") << QStringLiteral("") << qint64(Receipt) << 2 << QStringLiteral("1122 应收账款");
    // 6051's name has no separator, so the whole name stays.
    QTest::newRow("first-level account, no level") << QStringLiteral("YjkmText") << QStringLiteral("") << qint64(Receipt) << 3
                                                   << QStringLiteral("6051 其他业务收入");
    // Code after the first four characters, the dimension codes, ' ', the name after the first
    // separator, then the dimension names.
    QTest::newRow("detail") << QStringLiteral("MxkmText") << QStringLiteral("") << qint64(Receipt) << 2 << QStringLiteral("01-C01 甲公司-华东\\上海");
    // Under Mxdm the detail name text drops the codes.
    QTest::newRow("detail name") << QStringLiteral("MxkmNameText") << QStringLiteral("Mxdm") << qint64(Receipt) << 2 << QStringLiteral("甲公司-华东\\上海");
    QTest::newRow("detail name with codes") << QStringLiteral("MxkmNameText") << QStringLiteral("") << qint64(Receipt) << 2
                                            << QStringLiteral("01-C01 甲公司-华东\\上海");
    // Code rest, ' ' and detail name only; the dimensions are left out.
    QTest::newRow("brief detail") << QStringLiteral("MxkmBriefText") << QStringLiteral("") << qint64(Receipt) << 2 << QStringLiteral("01 甲公司");
    QTest::newRow("quantity and price") << QStringLiteral("ZyExpr") << QStringLiteral("") << qint64(Payment) << 1
                                        << QStringLiteral("付材料款 数量:10.00 单价:50.00    ");
    // A Slws that is no number and an empty Djws both give no decimals, and the statement still
    // runs.
    QTest::newRow("decimals from a non-numeric setting") << QStringLiteral("ZyExpr") << QStringLiteral("BadDecimals") << qint64(Payment) << 1
                                                         << QStringLiteral("付材料款 数量:10 单价:50    ");
}

// Each row selects one plain expression for a single entry. An unknown name would give an empty
// expression from byName.
void tst_LineAssembly::entryTexts()
{
    QFETCH(QString, expression);
    QFETCH(QString, flags);
    QFETCH(qint64, serial);
    QFETCH(int, order);
    QFETCH(QString, expected);

    LineOptions o = baseOptions();
    o.Dyhxlx = flags.contains(QLatin1String("Dyhxlx"));
    o.Sfbddjbh = flags.contains(QLatin1String("Sfbddjbh"));
    o.Dyhsjc = flags.contains(QLatin1String("Dyhsjc"));
    o.Mxdm = flags.contains(QLatin1String("Mxdm"));
    if (flags.contains(QLatin1String("BadDecimals"))) {
        // Text that is not a number, with SQL punctuation in it, to check that it only sets the
        // decimals.
        o.Slws = QStringLiteral("2) from x; --");
        o.Djws = QString();
    }
    LineAssembly lines(m_db->connection(), o);
    lines.BuildPlainExpressions();
    const PlainExpressions &p = lines.plain();
    const QHash<QString, QString> byName{{"ZyExpr", p.ZyExpr},
                                         {"KmText", p.KmText},
                                         {"YjkmText", p.YjkmText},
                                         {"MxkmText", p.MxkmText},
                                         {"MxkmNameText", p.MxkmNameText},
                                         {"MxkmBriefText", p.MxkmBriefText}};
    const QString sql = QStringLiteral("select ") + byName.value(expression)
        + QStringLiteral(" FROM [04会计凭证] WHERE 凭证连续编号=%1 and 分录顺序号=%2").arg(serial).arg(order);
    // Error thrown by the server is caught so the failure shows its description together with the
    // statement that was run.
    try {
        QCOMPARE(m_db->connection().scalar(sql).toString(), expected);
    } catch (const Error &e) {
        QFAIL(qPrintable(e.description() + QStringLiteral("\n") + sql));
    }
}

void tst_LineAssembly::cutLevels_data()
{
    // levels is Hzjs; the expected text keeps that many backslash-separated levels of the name.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("levels");
    QTest::addColumn<QString>("expected");

    const QString bank = QStringLiteral("银行存款\\工行\\城西支行");
    QTest::newRow("1") << bank << 1 << QStringLiteral("银行存款");
    QTest::newRow("2") << bank << 2 << QStringLiteral("银行存款\\工行");
    QTest::newRow("3") << bank << 3 << bank;
    QTest::newRow("more levels than the name") << bank << 5 << bank;
    QTest::newRow("no separator") << QStringLiteral("银行存款") << 2 << QStringLiteral("银行存款");
    // A name ending in a separator loses it: the two kept levels are "a\b".
    QTest::newRow("trailing separator") << QStringLiteral("a\\b\\") << 2 << QStringLiteral("a\\b");
    // The next level is searched two characters after a separator.
    QTest::newRow("double separator") << QStringLiteral("a\\\\b\\c") << 2 << QStringLiteral("a\\\\b");
    // Five levels cut to four.
    QTest::newRow("4") << bank + QStringLiteral("\\一部\\二组") << 4 << bank + QStringLiteral("\\一部");
    QTest::newRow("double separator, 4") << QStringLiteral("a\\\\b\\c\\d\\e") << 4
                                         << QStringLiteral("a\\\\b\\c\\d");
    QTest::newRow("many more levels") << bank << 99 << bank;
    // A null QString is sent as SQL NULL and must come back NULL.
    QTest::newRow("NULL") << QString() << 2 << QString();
}

// Both the server's nested text and the flat one are run on the test connection's dialect and must
// give the same value.
void tst_LineAssembly::cutLevels()
{
    QFETCH(QString, name);
    QFETCH(int, levels);
    QFETCH(QString, expected);

    LineOptions o = baseOptions();
    o.Hzjs = levels;
    const auto dialect = LineDialect::create(dialectOf(m_db->connection()));
    // literal quotes the name for the dialect; a null name is passed as NULL.
    const QString x = name.isNull() ? QStringLiteral("NULL") : dialect->literal(name);
    const LineExpressions expressions(*dialect, o);
    // Both renderings: the server's nested text (where it can nest) and the flat one.
    for (const QString &cut : {expressions.CutLevels(x), expressions.cutLevelsFlat(x)}) {
        const QVariant value = m_db->connection().scalar(QStringLiteral("select ") + cut);
        QCOMPARE(value.isNull(), name.isNull());
        QCOMPARE(value.toString(), expected);
    }
    // The server's text stays bounded however many levels are asked for
    // (it grows fourfold a round up to the five rounds the server can nest).
    const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
    const auto server = LineDialect::create(*tsql);
    QVERIFY(LineExpressions(*server, o).CutLevels(QStringLiteral("科目名称")).size() < 200000);
}

void tst_LineAssembly::shortName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two levels") << QStringLiteral("华东\\上海") << QStringLiteral("上海");
    QTest::newRow("three levels") << QStringLiteral("a\\b\\c") << QStringLiteral("c");
    QTest::newRow("one level") << QStringLiteral("上海") << QStringLiteral("上海");
}

// With Dyhsjc on, the text after the last separator is returned; with it off, the expression comes
// back unchanged.
void tst_LineAssembly::shortName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);

    LineOptions o = baseOptions();
    o.Dyhsjc = true;
    const auto dialect = LineDialect::create(dialectOf(m_db->connection()));
    QCOMPARE(m_db->connection().scalar(QStringLiteral("select ") + LineExpressions(*dialect, o).ShortName(dialect->literal(name))).toString(),
             expected);
    o.Dyhsjc = false;
    QCOMPARE(LineExpressions(*dialect, o).ShortName(QStringLiteral("x")), QStringLiteral("x"));
}

void tst_LineAssembly::prepareVoucher_data()
{
    // bhlx and xyzjlx set the title. dyLx and hzpz set the layout. Rmbzjs and Wbjzs are the
    // expected titles, spaced by two and by three blanks.
    QTest::addColumn<int>("bhlx");
    QTest::addColumn<int>("xyzjlx");
    QTest::addColumn<int>("dyLx");
    QTest::addColumn<bool>("hzpz");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<QString>("rmbzjs");
    QTest::addColumn<QString>("wbjzs");
    QTest::addColumn<int>("effectiveKind");
    QTest::addColumn<int>("lineCount");

    const QString ji2 = QStringLiteral("记  帐  凭  证");
    const QString ji3 = QStringLiteral("记   帐   凭   证");
    // Not summarised: Receipt's three entries after the counter-entry give three lines under the
    // general title.
    QTest::newRow("entry count") << 0 << 1 << 0 << false << 0 << qint64(Receipt) << ji2 << ji3 << 0 << 3;
    // Summarised: ReceiptSame folds into 6001 and 2221, giving two lines.
    QTest::newRow("summarised count") << 0 << 0 << 0 << true << 0 << qint64(ReceiptSame) << ji2 << ji3 << 0 << 2;
    // Printed as a general voucher the receipt's cash entry is a line of its own.
    QTest::newRow("general layout") << 0 << 0 << 1 << true << 0 << qint64(ReceiptSame) << ji2 << ji3 << 3 << 3;
    // Under numbering 8 the title follows o.Xyzjlx: 0 cash, 1 bank, 2 and 3 transfer. General's
    // four entries give four lines.
    QTest::newRow("cash") << 8 << 0 << 0 << false << 3 << qint64(General) << QStringLiteral("现  金  凭  证")
                          << QStringLiteral("现   金   凭   证") << 3 << 4;
    QTest::newRow("bank") << 8 << 1 << 0 << false << 3 << qint64(General) << QStringLiteral("银  行  凭  证")
                          << QStringLiteral("银   行   凭   证") << 3 << 4;
    QTest::newRow("transfer") << 8 << 2 << 0 << false << 3 << qint64(General) << QStringLiteral("转  帐  凭  证")
                              << QStringLiteral("转   帐   凭   证") << 3 << 4;
    QTest::newRow("other") << 8 << 3 << 0 << false << 3 << qint64(General) << QStringLiteral("转  帐  凭  证")
                           << QStringLiteral("转   帐   凭   证") << 3 << 4;
}

void tst_LineAssembly::prepareVoucher()
{
    QFETCH(int, bhlx);
    QFETCH(int, xyzjlx);
    QFETCH(int, dyLx);
    QFETCH(bool, hzpz);
    QFETCH(int, kind);
    QFETCH(qint64, serial);
    QFETCH(QString, rmbzjs);
    QFETCH(QString, wbjzs);
    QFETCH(int, effectiveKind);
    QFETCH(int, lineCount);

    LineOptions o = baseOptions();
    o.Bhlx = bhlx;
    o.Xyzjlx = xyzjlx;
    o.DyLx = dyLx;
    o.Hzpz = hzpz;
    LineAssembly lines(m_db->connection(), o);
    lines.BuildPlainExpressions();
    lines.SaveSummarySettings();
    // Kind 3 counts every entry, so it gets General's four; the other kinds get three.
    const PreparedVoucher prepared = lines.PrepareVoucher(false, kind, voucher(serial, kind == 3 ? 4 : 3));
    QCOMPARE(prepared.Rmbzjs, rmbzjs);
    QCOMPARE(prepared.Wbjzs, wbjzs);
    QCOMPARE(prepared.kind, effectiveKind);
    QCOMPARE(prepared.lineCount, lineCount);
    QVERIFY2(m_prompt->log.isEmpty(), qPrintable(m_prompt->log.value(0).text));
}

void tst_LineAssembly::lookupXyzjlx_data()
{
    QTest::addColumn<int>("bhlx");
    QTest::addColumn<qint64>("serial");
    QTest::addColumn<int>("expected");
    // Numbering 8 reads the voucher's 现银转记类型, 1 for General. Other numbering, a missing voucher
    // and a NULL value all give 0.
    QTest::newRow("numbering 8") << 8 << qint64(General) << 1;
    QTest::newRow("other numbering") << 0 << qint64(General) << 0;
    QTest::newRow("no row") << 8 << qint64(999) << 0;
    QTest::newRow("NULL value") << 8 << qint64(Receipt) << 0;
}

void tst_LineAssembly::lookupXyzjlx()
{
    QFETCH(int, bhlx);
    QFETCH(qint64, serial);
    QFETCH(int, expected);
    LineOptions o = baseOptions();
    o.Bhlx = bhlx;
    QCOMPARE(LineAssembly(m_db->connection(), o).LookupXyzjlx(voucher(serial, 0)), expected);
}

// Kind 7 builds no table, so BuildLineTable returns 0 with exactly one information prompt
// captioned 提示.
void tst_LineAssembly::failedBuildPromptsAndCountsZero()
{
    LineOptions o = baseOptions();
    o.Hzpz = true;
    LineAssembly lines(m_db->connection(), o);
    // No table is built for an unknown kind, so counting it fails.
    QCOMPARE(lines.BuildLineTable(7, false, voucher(Receipt, 3)), 0);
    QCOMPARE(m_prompt->log.size(), 1);
    QCOMPARE(m_prompt->log.first().caption, QStringLiteral("提示"));
    QCOMPARE(int(m_prompt->log.first().icon), int(Prompt::Icon::Information));
    QVERIFY(!m_prompt->log.first().text.isEmpty());

    // The next voucher builds again on the same connection.
    QCOMPARE(lines.BuildLineTable(0, false, voucher(Receipt, 3)), 3);
    QCOMPARE(lines.BuildLineTable(0, false, voucher(ReceiptSame, 3)), 2);
    QCOMPARE(m_prompt->log.size(), 1);
}

// The workstation name goes into the temporary table name ##<name>_Pz within brackets; ']' is
// doubled, while the quotes stay as they are.
void tst_LineAssembly::workstationNameIsEscaped()
{
    LineOptions o = baseOptions();
    o.workstation = QStringLiteral("PC]1\"'");
    const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
    QCOMPARE(LineAssembly(*tsql, o).TempTable(), QStringLiteral("dbo.[##PC]]1\"'_Pz] "));

    o.Hzpz = true;
    LineAssembly lines(m_db->connection(), o);
    // The same name also builds a real table: the payment gives 2 rows.
    QCOMPARE(lines.BuildLineTable(1, false, voucher(Payment, 3)), 2);
    QVERIFY2(m_prompt->log.isEmpty(), qPrintable(m_prompt->log.value(0).text));
}

// Control values for SaveSummarySettings: the level count as entered text and the to-account check
// state, both always present.
class FakeSummaryControls : public SummaryControls
{
public:
    FakeSummaryControls(QString text, bool checked) : m_text(std::move(text)), m_checked(checked) {}
    std::optional<QString> levelsText() const override { return m_text; }
    std::optional<bool> toAccount() const override { return m_checked; }

private:
    QString m_text;
    bool m_checked;
};

void tst_LineAssembly::saveSummarySettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("hzjs");
    // Leading integer of the trimmed text: "2级" gives 2 and "2.9" gives 2. Zero, negative and
    // non-numeric text read as 1.
    QTest::newRow("two levels") << QStringLiteral("2") << true << 2;
    QTest::newRow("zero reads as one") << QStringLiteral("0") << false << 1;
    QTest::newRow("negative") << QStringLiteral("-3") << true << 1;
    QTest::newRow("not a number") << QStringLiteral("abc") << false << 1;
    QTest::newRow("number before text") << QStringLiteral("2级") << true << 2;
    QTest::newRow("blanks around") << QStringLiteral(" 4 ") << false << 4;
    QTest::newRow("fraction cut") << QStringLiteral("2.9") << true << 2;
}

void tst_LineAssembly::saveSummarySettings()
{
    QFETCH(QString, text);
    QFETCH(bool, checked);
    QFETCH(int, hzjs);

    LineOptions o = baseOptions();
    o.Hzjs = 3;
    o.Hzpz = true;
    LineAssembly lines(m_db->connection(), o);
    // Without controls the call returns false and Hzjs stays 3. HzKmText is kept to check that the
    // controls change it.
    QVERIFY(!lines.SaveSummarySettings());
    QCOMPARE(lines.options().Hzjs, 3);
    const QString headless = lines.summary().HzKmText;

    // With controls it returns true and takes Hzjs and Hzkm from them. No row keeps 3 levels, so
    // HzKmText must change.
    QVERIFY(lines.SaveSummarySettings(FakeSummaryControls(text, checked)));
    QCOMPARE(lines.options().Hzjs, hzjs);
    QCOMPARE(lines.options().Hzkm, checked);
    QVERIFY(lines.summary().HzKmText != headless);
    // The table of the next voucher is built with the new settings.
    QVERIFY(lines.BuildLineTable(0, false, voucher(Receipt, 3)) > 0);
}

// The server's texts of the plain and summarised sets and of the line table.
void tst_LineAssembly::serverTexts_data()
{
    // Texts built for T-SQL from a dialect alone, without a connection, so they are compared as
    // strings only.
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    LineOptions o = baseOptions();
    o.Slws = QStringLiteral("2");
    o.Djws = QStringLiteral("3");
    o.Mxdm = true;
    o.workstation = QStringLiteral("WS");
    const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
    LineAssembly lines(*tsql, o);
    lines.BuildPlainExpressions();
    lines.SaveSummarySettings();
    const PlainExpressions &p = lines.plain();
    const SummaryExpressions &s = lines.summary();

    // Each dimension code, with '-' before it, only when it is not empty.
    const QString codes = QStringLiteral(
        "case when ISNULL(核算代码,'')<>'' then '-' + ISNULL(核算代码,'') else '' end+case when ISNULL(客户代码,'')<>'' "
        "then '-' + ISNULL(客户代码,'')  else '' end +case when ISNULL(项目代码,'')<>'' then '-' + ISNULL(项目代码,'') "
        "else '' end");
    const QString names = QStringLiteral(
        "case when ISNULL(核算代码,'')<>'' then '-' + ISNULL(核算名称,'') else '' end+case when ISNULL(客户代码,'')<>'' "
        "then '-' + ISNULL(客户名称,'')  else '' end +case when ISNULL(项目代码,'')<>'' then '-' + ISNULL(项目名称,'') "
        "else '' end");
    // Credit quantity is checked before debit quantity. Quantity uses width 20 with Slws 2 and
    // price width 11 with Djws 3. The write-off type needs an invoice, and Dyhxlx is inlined as
    // cast(0 as bit).
    const QString zyHead = QStringLiteral(
        "case when ISNULL(贷方数量,0) <> 0 then ' 数量:'+ltrim(str(ISNULL(贷方数量,0),20,2)) when ISNULL(借方数量,0) <> 0 "
        "then ' 数量:'+ltrim(str(ISNULL(借方数量,0),20,2)) else '' end + case when ISNULL(单价, 0) <> 0 then ' 单价:' "
        "+ltrim(str(ISNULL(单价 , 0),11,3)) else '' end  + case when ISNULL(发票编号,'')<>''  then case when cast(0 as "
        "bit)=1 then '' else ISNULL(核销类型,'') end else '' end + ' ' + ISNULL(发票编号,'')+CASE WHEN "
        "ISNULL(单据编号,'')<>'' THEN '单据:'+ISNULL(单据编号,'') else '' END+ ' ' + ISNULL(结算方式,'') + ' ' + "
        "ISNULL(票据编号,'')  + ' ' + ISNULL(人员代码,'') + ");
    // Name after the first separator, or empty when there is none.
    const QString detail = QStringLiteral(
        "case when charindex('\\',科目名称)>0 then right(科目名称,len(科目名称)-charindex('\\',科目名称)) else '' end");
    // CONVERT style 1 of MONEY prints two decimals with thousands commas; '0.00' becomes empty.
    auto money = [](const QString &a) {
        return QStringLiteral("CASE WHEN CONVERT(NVARCHAR(40),CAST(") + a
            + QStringLiteral(" AS MONEY),1)='0.00' THEN '' ELSE CONVERT(NVARCHAR(40),CAST(") + a
            + QStringLiteral(" AS MONEY),1) END");
    };
    // One level: the text up to and including its first separator, without that separator.
    auto cut1 = [](const QString &x) {
        // Text up to and including the first separator, or the whole text when there is none.
        const QString prefix = QStringLiteral(" case when charindex('\\',") + x + QStringLiteral(",1)>0 then LEFT(") + x
            + QStringLiteral(",charindex('\\',") + x + QStringLiteral(",1)) else ") + x + QStringLiteral(" end");
        return QStringLiteral("CASE WHEN RIGHT(") + prefix + QStringLiteral(",1)='\\' THEN LEFT(") + prefix
            + QStringLiteral(",LEN(") + prefix + QStringLiteral(")-1) ELSE ") + prefix + QStringLiteral(" END");
    };

    QTest::newRow("ZyExpr") << p.ZyExpr << QStringLiteral("摘要+") + zyHead + QStringLiteral("ISNULL(人员名称,'')   as [摘 要]");
    // Mxdm is inlined as cast(1 as bit), so the code is cut to four characters.
    QTest::newRow("KmText") << p.KmText
                            << QStringLiteral("case when cast(1 as bit)=1 then left(科目代码,4) else 科目代码 end+") + codes
            + QStringLiteral("+' '+科目名称+") + names;
    QTest::newRow("YjkmText") << p.YjkmText
                              << QStringLiteral("left(科目代码,4)+' '+case  when charindex('\\',科目名称)>0 then "
                                                "left(科目名称,charindex('\\',科目名称)-1) else 科目名称 end");
    QTest::newRow("MxkmText") << p.MxkmText
                              << QStringLiteral("right(科目代码,len(科目代码)-4) + ") + codes + QStringLiteral(" + ' ' + ")
            + detail + u'+' + names;
    QTest::newRow("MxkmNameText") << p.MxkmNameText << detail + u'+' + names;
    QTest::newRow("MxkmBriefText") << p.MxkmBriefText
                                   << QStringLiteral("(right(科目代码,len(科目代码)-4) + ' ' + ") + detail + u')';
    QTest::newRow("WbjeExpr") << p.WbjeExpr << money(QStringLiteral("isnull(外币借方金额,0)+ isnull(外币贷方金额,0)"));
    // Decimals for the entry's currency from [035外币汇率], or 0 when it has no row, as for EUR.
    const QString blws = QStringLiteral("cast(ISNULL((select top 1 b.保留位数 FROM [035外币汇率] as b  with(nolock) where "
                                        "b.外币代号=ISNULL(a.币种,'')),0) as int)");
    // STR width 9 with those decimals; a result of '0' prints empty, as JPY's 0.4 does.
    QTest::newRow("HlExpr") << p.HlExpr
                            << QStringLiteral("CASE WHEN LTRIM(STR(isnull(汇率,0),9,") + blws
            + QStringLiteral("))='0' THEN '' ELSE LTRIM(STR(isnull(汇率,0),9,") + blws + QStringLiteral(")) END");
    QTest::newRow("SumDfPair") << p.SumDfPair
                               << money(QStringLiteral("sum(isnull(贷方金额,0))")) + QStringLiteral(" AS [金 额],")
            + money(QStringLiteral("sum(isnull(外币贷方金额,0))")) + QStringLiteral(" AS [外币]");
    QTest::newRow("HzZyExpr") << s.HzZyExpr
                              << QStringLiteral("MAX(isnull(摘要,'')+") + zyHead
            + QStringLiteral("ISNULL(人员名称,''))  as [摘 要]");
    QTest::newRow("HzKmText") << s.HzKmText
                              << QStringLiteral("(case when cast(1 as bit)=1 then left(科目代码,4) else ")
            + cut1(QStringLiteral("科目代码")) + QStringLiteral("  end+") + codes + QStringLiteral("+' '+")
            + cut1(QStringLiteral("科目名称")) + u'+' + names + u')';
    QTest::newRow("HzYjkmText") << s.HzYjkmText
                                << QStringLiteral("(left(科目代码,4)+' '+case  when charindex('\\',科目名称)>0 then "
                                                  "left(科目名称,charindex('\\',科目名称)-1) else ")
            + cut1(QStringLiteral("科目名称")) + QStringLiteral(" end)");
    QTest::newRow("HzMxkmText") << s.HzMxkmText << u'(' + detail + QStringLiteral(" +' '+") + names + u')';
    QTest::newRow("HzWbjeExpr") << s.HzWbjeExpr
                                << money(QStringLiteral("SUM(isnull(外币借方金额,0)+ isnull(外币贷方金额,0))"));
    // The name ends in a blank, which the statements below rely on when they append text to it.
    QTest::newRow("TempTable") << lines.TempTable() << QStringLiteral("dbo.[##WS_Pz] ");

    const VoucherKey key = voucher(Receipt, 3);
    // One statement creates the table, numbered from 2, and fills it grouped by HzKmText in order
    // of each group's first entry. Serial and day are inlined, and the day is compared as its
    // first ten characters only.
    QTest::newRow("receipt table")
        << lines.lineTableStatements(0, false, key).value(0).text
        << QStringLiteral(
               "create table dbo.[##WS_Pz]  ([摘 要] nvarchar(500),[应 贷 科 目] nvarchar(500),外币金额 "
               "nvarchar(50),[汇   率] nvarchar(50),[金 额] nvarchar(50),[贷 方] NVARCHAR(50),凭证连续编号 INT,分录顺序号 "
               "INT IDENTITY(2,1)) insert into dbo.[##WS_Pz]  ([摘 要],[应 贷 科 目],外币金额,[汇   率],[金 额],[贷 方] "
               ",凭证连续编号) select ")
            + s.HzZyExpr + u',' + s.HzKmText + QStringLiteral(" as [应 贷 科 目],") + s.HzWbjeExpr
            + QStringLiteral(" as 外币金额,'' as [汇   率],") + s.HzDfjeExpr + QStringLiteral(" AS [金 额],") + s.HzDfjeExpr
            + QStringLiteral(",max(凭证连续编号) FROM [04会计凭证]  with(nolock) WHERE 分录顺序号<>1 and  凭证连续编号=101  and "
                             "CONVERT(CHAR(10),凭证录入日期,20)='2026-11-05' group by ")
            + s.HzKmText + QStringLiteral(" order by min(分录顺序号)");
    // The split payment gives separate create and insert statements. It is numbered from 1,
    // grouped by first-level and detail texts, and ordered by each group's last entry.
    const QList<LineStatement> payment = lines.lineTableStatements(1, true, voucher(Payment, 3));
    QTest::newRow("payment split create")
        << payment.value(0).text
        << QStringLiteral("create table dbo.[##WS_Pz]  ([摘 要] nvarchar(500),[一级科目] nvarchar(500),明细科目 "
                          "nvarchar(500),外币金额 nvarchar(50),[汇   率] nvarchar(50),[金 额] nvarchar(50),[借 方] "
                          "NVARCHAR(50), 凭证连续编号 INT,分录顺序号 INT IDENTITY(1,1))");
    QTest::newRow("payment split insert")
        << payment.value(1).text
        << QStringLiteral("insert into dbo.[##WS_Pz]  ([摘 要],[一级科目],明细科目,外币金额,[汇   率],[金 额],[借 方], "
                          "凭证连续编号) select ")
            + QStringList{s.HzZyExpr, s.HzYjkmText, s.HzMxkmText, s.HzWbjeExpr, s.HzHlExpr, s.HzJfjeExpr, s.HzJfjeExpr,
                          QStringLiteral("MAX(凭证连续编号)")}
                  .join(u',')
            + QStringLiteral(" FROM [04会计凭证] as a  with(nolock) WHERE 分录顺序号<>4 and  凭证连续编号=201  and "
                             "CONVERT(CHAR(10),凭证录入日期,20)='2026-11-05' group by ")
            + s.HzYjkmText + u',' + s.HzMxkmText + QStringLiteral(" order by max(分录顺序号)");
    // First 现银转记类型 of the voucher on its day.
    QTest::newRow("现银转记类型") << lines.xyzjlxStatement(voucher(General, 4)).text
                                   << QStringLiteral("select TOP 1 现银转记类型 FROM [04会计凭证A] where "
                                                     "CONVERT(CHAR(10),凭证录入日期,20)='2026-11-05' and 凭证连续编号=401");
}

// Normalised texts are compared first; only on a mismatch does QCOMPARE run on the raw texts, so
// the failure shows both in full.
void tst_LineAssembly::serverTexts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    if (normalized(actual) != normalized(expected))
        QCOMPARE(actual, expected);
}

// Four option variants from the bits of variant, each with a workstation name holding a quote and
// a bracket. Every expression and statement they produce is collected and passed to the gate.
void tst_LineAssembly::serverTextsPassTheSyntaxGate()
{
    const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
    QStringList statements;
    for (int variant = 0; variant < 4; ++variant) {
        LineOptions o = baseOptions();
        o.workstation = QStringLiteral("WS'1]");
        o.Hzkm = variant & 1;
        o.Dyhsjc = variant & 2;
        o.Mxdm = variant & 1;
        o.Sfbddjbh = variant & 2;
        // Hzjs takes 1 to 4 across the variants, so different level cuts are checked.
        o.Hzjs = 1 + variant;
        o.SFKmdm = o.JZKmdm = variant & 1;
        LineAssembly lines(*tsql, o);
        lines.BuildPlainExpressions();
        lines.SaveSummarySettings();
        const PlainExpressions &p = lines.plain();
        const SummaryExpressions &s = lines.summary();
        statements << QStringLiteral("select ")
                + QStringList{p.ZyExpr, p.KmExpr, p.YjkmText + QStringLiteral(" as 一级科目"), p.MxkmText, p.MxkmNameText,
                              p.MxkmBriefText, p.WbjeExpr, p.JfjeExpr, p.DfjeExpr, p.HlExpr}
                      .join(u',')
                + QStringLiteral(" FROM [04会计凭证] as a  with(nolock) WHERE 凭证连续编号=1");
        statements << QStringLiteral("select ")
                + QStringList{p.SumJfExpr, p.SumDfExpr, p.SumWbjfExpr, p.SumWbdfExpr, p.SumJfPair, p.SumDfPair}.join(u',')
                + QStringLiteral(" FROM [04会计凭证]  with(nolock) WHERE 凭证连续编号=1");
        // Summarised expressions must group by HzKmGroup to form a valid aggregate select.
        statements << QStringLiteral("select ")
                + QStringList{s.HzZyExpr, s.HzKmExpr, s.HzWbjeExpr, s.HzHlExpr, s.HzJfjeExpr, s.HzDfjeExpr}.join(u',')
                + QStringLiteral(" FROM [04会计凭证]  with(nolock) WHERE 凭证连续编号=1 group by ") + s.HzKmGroup;
        // Every kind from 0 to 3, with and without split, adds all of its statements.
        for (int kind = 0; kind <= 3; ++kind) {
            for (bool split : {false, true}) {
                for (const LineStatement &statement : lines.lineTableStatements(kind, split, voucher(Payment, 3)))
                    statements << statement.text;
            }
        }
        // Drop and count statements use the escaped temporary name as it is.
        statements << QStringLiteral("drop table ") + lines.TempTable()
                   << QStringLiteral("SELECT COUNT(*) FROM ") + lines.TempTable()
                   << lines.xyzjlxStatement(voucher(General, 4)).text;
    }
    KORVADA_TSQL_GATE(statements);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(tst_LineAssembly)
#include "tst_lineassembly.moc"
