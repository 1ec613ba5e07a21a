/*
 * Checks the SQL texts NormalQueries builds for ordinary vouchers with a T-SQL dialect and no
 * server. The fixture builds a LineAssembly for workstation WS1 and a voucher key with serial 12,
 * and each test compares the generated text exactly or by its ending. Page queries use the same
 * entry ranges that LongVoucher computes; summarised ones read a global temporary table named
 * after the workstation, and the others read the voucher table and filter on the entry day.
 * Spacing and case in the expected strings are compared character for character.
 */
#include "data/LineAssembly.h"
#include "db/SqlDialect.h"
#include "render/NormalQueries.h"
#include "support/TSqlGate.h"

#include <QtTest>

using namespace korvada;

class TestNormalQueries : public QObject
{
    Q_OBJECT

    struct TSql
    {
        // Declared before lines because the constructor's initialiser list builds lines from
        // *dialect; members are built in declaration order, so moving this below lines would
        // dereference an empty pointer.
        std::unique_ptr<SqlDialect> dialect = SqlDialect::create(SqlDialect::Kind::TSql);
        LineAssembly lines;
        // Declared after lines, so q is only given lines once lines has been constructed.
        NormalQueries q{lines};
        VoucherKey v;

        TSql() : lines(*dialect, options())
        {
            // The tests read plain() and summary() from this assembly, so both are prepared once
            // per fixture, before any query text is requested.
            lines.BuildPlainExpressions();
            lines.SaveSummarySettings();
            // Serial 12 turns up in every expected WHERE clause as 凭证连续编号=12.
            v.serial = 12;
            v.day = QDate(2026, 11, 5);
            v.entryCount = 7;
        }
        static LineOptions options()
        {
            LineOptions o;
            // The workstation name becomes part of the temporary table name dbo.[##WS1_Pz] used by
            // summarised queries.
            o.workstation = QStringLiteral("WS1");
            return o;
        }
    };

private slots:
    void everyStatementParses()
    {
        TSql t;
        QStringList texts;
        // 4 kinds × 2 currencies × (3 one-page texts + 2 summarised states × 2 long-page texts)
        // gives 56 statements, all handed to the gate together.
        for (int kind = 0; kind <= 3; ++kind)
            for (bool foreign : {false, true}) {
                const NormalLayout one = NormalLayout::make(kind, foreign, false, QString(), QString());
                const NormalLayout long_ = NormalLayout::make(kind, foreign, true, QString(), QString());
                texts << t.q.onePageLines(one, t.v, false).text << t.q.onePageLines(one, t.v, true).text
                      << t.q.onePageTotals(one, t.v).text;
                for (bool hz : {false, true})
                    texts << t.q.pageLines(long_, t.v, hz, 2, 7).text << t.q.pageTotals(long_, t.v, hz, 2, 7).text;
            }
        KORVADA_TSQL_GATE(texts);
    }

    // The server receives the numbers and the day in the text, as it always did.
    void longPaymentFilters()
    {
        TSql t;
        const NormalLayout l = NormalLayout::make(1, false, true, QString(), QString());
        // Page 2 of a 7-entry payment lists entries 6 to 10 without entry 8, the same range that
        // LongVoucher::pageEntries gives.
        const QString lines = t.q.pageLines(l, t.v, true, 2, 7).text;
        QCOMPARE(lines, QStringLiteral("SELECT [摘 要],[应 借 科 目],[金 额] FROM dbo.[##WS1_Pz]  WHERE 分录顺序号>=6 and "
                                       "分录顺序号<=10 and 分录顺序号<>8 and  凭证连续编号=12   order by 分录顺序号"));
        // Totals keep only the upper bound, so the page-2 sum runs from the first entry through
        // entry 10, still without 8.
        const QString totals = t.q.pageTotals(l, t.v, true, 2, 7).text;
        QCOMPARE(totals, QStringLiteral(" select '合 计' as '合计',convert(nvarchar(50),sum(cast([金 额] as money)),1) FROM "
                                        "dbo.[##WS1_Pz]  WHERE 分录顺序号<=10 and 分录顺序号<>8 and  凭证连续编号=12"));
        // Unsummarised totals read the voucher table with nolock and also filter on the entry day.
        const QString plain = t.q.pageTotals(l, t.v, false, 2, 7).text;
        QVERIFY2(plain.endsWith(QStringLiteral(" FROM [04会计凭证]  with(nolock) WHERE 分录顺序号<=10 and 分录顺序号<>8 and  "
                                               "凭证连续编号=12  and CONVERT(CHAR(10),凭证录入日期,20)='2026-11-05' ")),
                 qPrintable(plain));
    }

    void receiptRunningTotalLeavesOutTheCashLine()
    {
        TSql t;
        const NormalLayout l = NormalLayout::make(0, true, true, QString(), QString());
        // Page 1 of a long foreign receipt: the total leaves out entry 1 and stops at entry 6.
        const QString totals = t.q.pageTotals(l, t.v, true, 1, 7).text;
        QVERIFY2(totals.endsWith(QStringLiteral(" WHERE 分录顺序号<>1 and 分录顺序号<=6 and  凭证连续编号=12")), qPrintable(totals));
        QVERIFY(totals.contains(QStringLiteral("' ' +convert(nvarchar(50),sum(cast(外币金额 AS MONEY)),1) as '合计:'")));
        // The lines start at entry 2, so the entry left out of the total is not listed either.
        const QString lines = t.q.pageLines(l, t.v, false, 1, 7).text;
        QVERIFY2(lines.contains(QStringLiteral(" FROM [04会计凭证] as a  with(nolock) WHERE 分录顺序号>=2 and 分录顺序号<=6 and  "
                                               "凭证连续编号=12")),
                 qPrintable(lines));
    }

    // The foreign receipt and payment totals differ in spacing and case; the
    // server gets each text as it always did.
    void foreignCashTotals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("longVoucher");
        QTest::addColumn<bool>("summarised");
        QTest::addColumn<QString>("expected"); // {WB}/{PAIR}: the plain sum expressions
        // Only the unsummarised one-page texts end with this day filter; the summarised long texts
        // read the temporary table and carry none.
        const QString day = QStringLiteral("  and CONVERT(CHAR(10),凭证录入日期,20)='2026-11-05' ");
        // Receipt totals leave out entry 1 and payment totals entry 8, one past the 7 counted
        // entries; note the blank before the plus sign that only the receipt text has.
        QTest::newRow("receipt one page")
            << 0 << false << false
            << QStringLiteral(" select '合 计' as [合计],' ' +{WB} as '合计:','' as 汇率,{PAIR} FROM [04会计凭证]  "
                              "with(nolock) WHERE 分录顺序号<>1 and 凭证连续编号=12")
                   + day;
        QTest::newRow("payment one page")
            << 1 << false << false
            << QStringLiteral(" select '合 计' as [合计],' '+{WB} as '合计:','' as 汇率,{PAIR} FROM [04会计凭证]  "
                              "with(nolock) WHERE 分录顺序号<>8 and  凭证连续编号=12")
                   + day;
        // On page 2 with 7 entries, receipt running totals stop at 11 and payment ones at 10, as
        // in the layout test's page ranges.
        QTest::newRow("receipt long summarised")
            << 0 << true << true
            << QStringLiteral(" select '合 计' as [合计],' ' +convert(nvarchar(50),sum(cast(外币金额 AS MONEY)),1) as "
                              "'合计:','' as 汇率,convert(nvarchar(50),sum(cast([金 额] as money)),1) FROM "
                              "dbo.[##WS1_Pz]  WHERE 分录顺序号<>1 and 分录顺序号<=11 and  凭证连续编号=12");
        QTest::newRow("payment long summarised")
            << 1 << true << true
            << QStringLiteral(" select '合 计' as [合计],' '+convert(nvarchar(50),sum(cast(外币金额 as money)),1) as "
                              "'合计:','' as 汇率,convert(nvarchar(50),sum(cast([金 额] as money)),1) FROM "
                              "dbo.[##WS1_Pz]  WHERE 分录顺序号<=10 and 分录顺序号<>8 and  凭证连续编号=12");
    }
    void foreignCashTotals()
    {
        QFETCH(int, kind);
        QFETCH(bool, longVoucher);
        QFETCH(bool, summarised);
        QFETCH(QString, expected);
        TSql t;
        const PlainExpressions &p = t.lines.plain();
        // Kind 0 takes the Df expressions and the payment kind takes the Jf ones, so each expected
        // text holds exactly what the assembly generated.
        expected.replace(QStringLiteral("{WB}"), kind == 0 ? p.SumWbdfExpr : p.SumWbjfExpr);
        expected.replace(QStringLiteral("{PAIR}"), kind == 0 ? p.SumDfPair : p.SumJfPair);
        const NormalLayout l = NormalLayout::make(kind, true, longVoucher, QString(), QString());
        // The summarised flag only applies to long pages; onePageTotals takes no such flag.
        const QString text = longVoucher ? t.q.pageTotals(l, t.v, summarised, 2, 7).text : t.q.onePageTotals(l, t.v).text;
        QCOMPARE(text, expected);
    }

    void summarisedOnePageGroupsByAccount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("ordering");
        QTest::newRow("receipt") << 0 << QStringLiteral(" order by min(分录顺序号)");
        // Payment groups are ordered by their highest entry number, the other kinds by their
        // lowest.
        QTest::newRow("payment") << 1 << QStringLiteral(" order by max(分录顺序号)");
        QTest::newRow("general") << 3 << QStringLiteral(" order by min(分录顺序号)");
    }
    void summarisedOnePageGroupsByAccount()
    {
        QFETCH(int, kind);
        QFETCH(QString, ordering);
        TSql t;
        const QString s = t.q.onePageLines(NormalLayout::make(kind, false, false, QString(), QString()), t.v, true).text;
        // The text must end with the group-by on the summary account text, followed by that
        // ordering.
        QVERIFY2(s.endsWith(QStringLiteral("' group by ") + t.lines.summary().HzKmText + ordering), qPrintable(s));
    }
};

QTEST_MAIN(TestNormalQueries)
#include "tst_normalqueries.moc"
