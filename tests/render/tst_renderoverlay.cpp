/*
 * Tests the data-only overlay renderer. It covers the column widths and nudges its layouts take
 * from panel positions, the SQL texts built for the server, where heading, table, total and
 * signature items land under rate and window offsets, the paging of continued vouchers, and record
 * positioning. Most tests build a Fixture: settings in a temporary directory, a test database
 * filled by fillVouchers, a PzState, an opened VoucherList, a LineAssembly, panels tied to the
 * state's shared handle, and a NormalRenderer whose picture and printed marks the OverlayRenderer
 * shares. Fixture::draw clears the recording target before each drawing, so the lookups only ever
 * see the latest page.
 */
#include <korvada/Connection.h>
#include "PositionAndDraw.h"
#include "VoucherRows.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "data/LineAssembly.h"
#include "data/PzState.h"
#include "data/VoucherList.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "grid/PrtCls.h"
#include "output/RecordingPrintObject.h"
#include "overlay/OverlayPanels.h"
#include "render/NormalRenderer.h"
#include "render/RenderOverlay.h"
#include "render/RenderOverlayLayout.h"
#include "render/RenderOverlayQueries.h"
#include "support/TSqlGate.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using namespace korvada;

namespace {

using test::Entry;
const QString &Day = test::VoucherDay;

// Receipts and payments here go through the bank.
void addBankVoucher(Connection &db, int serial, const QString &bh, int kind, const QList<Entry> &entries, int countLines,
                int attachments)
{
    // Every voucher here is added with the two fixed values 0 and true; only the attachment count
    // varies.
    test::addVoucher(db, serial, bh, kind, entries, countLines, attachments, 0, true);
}

// 1 receipt (bank + 3 credits), 2 payment of 分录条数 2, 3 general of 12 lines,
// 4 transfer without attachments, 5 receipt of 5 credit lines, 6 receipt of 4 credits to different accounts.
void fillVouchers(Connection &db)
{
    // Receipt: bank debit 600 = 100 + 200 + 300, entry count 3, two attachments.
    addBankVoucher(db, 1, QStringLiteral("0001"), 0,
               {{QStringLiteral("收银行"), QStringLiteral("1002"), QStringLiteral("银行存款"), 600, 0},
                {QStringLiteral("收一"), QStringLiteral("6001"), QStringLiteral("主营业务收入\\产品甲"), 0, 100},
                {QStringLiteral("收二"), QStringLiteral("6001"), QStringLiteral("主营业务收入\\产品乙"), 0, 200},
                {QStringLiteral("收三"), QStringLiteral("6051"), QStringLiteral("其他业务收入"), 0, 300}},
               3, 2);
    // Payment: expenses 40 + 60 = 100, with the bank credit as the line after its entry count of
    // 2.
    addBankVoucher(db, 2, QStringLiteral("0002"), 1,
               {{QStringLiteral("付一"), QStringLiteral("6602"), QStringLiteral("管理费用"), 40, 0},
                {QStringLiteral("付二"), QStringLiteral("6602"), QStringLiteral("管理费用"), 60, 0},
                {QStringLiteral("付银行"), QStringLiteral("1002"), QStringLiteral("银行存款"), 0, 100}},
               2, 1);
    QList<Entry> general;
    for (int i = 1; i <= 11; ++i)
        general.append({QStringLiteral("记%1").arg(i), QStringLiteral("6602"), QStringLiteral("管理费用"), 100.0 * i, 0});
    general.append({QStringLiteral("记12"), QStringLiteral("1002"), QStringLiteral("银行存款"), 0, 6600});
    addBankVoucher(db, 3, QStringLiteral("0003"), 3, general, 12, 4);
    addBankVoucher(db, 4, QStringLiteral("0004"), 2,
               {{QStringLiteral("转一"), QStringLiteral("5001"), QStringLiteral("生产成本"), 70, 0},
                {QStringLiteral("转二"), QStringLiteral("1403"), QStringLiteral("原材料"), 0, 70}},
               2, 0);
    // Five receipt credits of 3 each against a bank debit of 15.
    QList<Entry> receipt{{QStringLiteral("收银行"), QStringLiteral("1002"), QStringLiteral("银行存款"), 15, 0}};
    for (int i = 1; i <= 5; ++i)
        receipt.append({QStringLiteral("收款%1").arg(i), QStringLiteral("6001"), QStringLiteral("主营业务收入"), 0, 3});
    addBankVoucher(db, 5, QStringLiteral("0005"), 0, receipt, 5, 0);
    // Four credits of 2.5 to accounts 6001 to 6004, totalling the bank's 10.
    QList<Entry> four{{QStringLiteral("收银行"), QStringLiteral("1002"), QStringLiteral("银行存款"), 10, 0}};
    for (int i = 1; i <= 4; ++i)
        four.append({QStringLiteral("收入%1").arg(i), QStringLiteral("600%1").arg(i), QStringLiteral("收入%1").arg(i), 0, 2.5});
    addBankVoucher(db, 6, QStringLiteral("0006"), 0, four, 4, 0);
}

double twips(double v)
{
    // Positions pass through unchanged, so a box holding n gives position n and each layout entry
    // shows the box it came from.
    return v;
}

} // namespace

class TestRenderOverlay : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Members are built in declaration order, and this order is needed: the store needs the
        // directory, the state needs the store, the panels need the state's shared handle, and the
        // renderer needs normal's picture and marks.
        QTemporaryDir settingsDir;
        SettingsStore store{settingsDir.path()};
        test::TestDatabase db;
        PzState state{&store};
        VoucherList list;
        std::unique_ptr<LineAssembly> lines;
        PrtCls grid;
        RecordingPrintObject target;
        OverlayPanels panels{state.sharedHandle()};
        NormalRenderer normal;
        OverlayRenderer renderer{normal.picture(), normal.printedMarks(), panels};

        Fixture()
        {
            PzShared &sh = state.shared();
            sh.workstationName = QStringLiteral("TESTWS");
            sh.fontRatio = 100;
            sh.windowLeft = 0;
            sh.windowTop = 0;
            sh.overlayUnitFlag = 0;
            // Colour mode. Later changes to SFdyds take effect only after another
            // applyAccentColours call.
            state.SFdyds = false;
            state.applyAccentColours();
            // The vouchers must exist before the list is opened below.
            fillVouchers(db.connection());
            state.Kjzg = QStringLiteral("主管甲");
            state.Dwdm = QStringLiteral("测试公司");
            state.Pztd = true;
            state.setRate(1);
            state.setDateStart(QDate(2026, 11, 1));
            state.setDateEnd(QDate(2026, 11, 30));
            list.setRecordString(QString(), dialectOf(*db), state);
            // With no vouchers the whole test binary stops here.
            if (!list.open(db.connection(), state))
                qFatal("no vouchers");
            // LineOptions are read from the state at this point, after all the settings above.
            lines = std::make_unique<LineAssembly>(db.connection(), LineOptions::fromState(state));
            lines->BuildPlainExpressions();
        }
        void draw(int code, int record)
        {
            // Each drawing starts from an empty recording and sends output to this target, even
            // when a test has pointed PrtObject elsewhere.
            target.clear();
            state.PrtObject = &target;
            // In the tests below, code 0 draws the given record, code 1 (as in
            // previousVoucherShowsItsLastPage) steps back a voucher, and code 2 draws the page set
            // in PageNo.
            test::positionAndDraw(renderer, state, list, *lines, grid, code, record);
        }
        std::optional<RecordingPrintObject::TextOp> text(const QString &s) const
        {
            // Exact match: the first recorded text equal to s, or nothing.
            for (const auto &t : target.texts())
                if (t.text == s)
                    return t;
            return std::nullopt;
        }
        // Trimmed match, for texts drawn with blanks around them such as the summaries.
        std::optional<RecordingPrintObject::TextOp> summary(const QString &s) const
        {
            for (const auto &t : target.texts())
                if (t.text.trimmed() == s)
                    return t;
            return std::nullopt;
        }
        QStringList summaries(const QString &prefix) const
        {
            QStringList out;
            for (const QString &t : target.printedTexts())
                if (t.trimmed().startsWith(prefix) && !t.contains(QStringLiteral("凭  证")))
                    out << t.trimmed();
            return out;
        }
    };

private slots:
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        Prompt::install(std::make_shared<ScriptedPrompt>());
    }

    // ---- the grid entries from the positions

    void entriesAreDecimalTextsOfTheSingleProducts()
    {
        OverlayPanels panels;
        panels.setText(OverlayPanels::TransferGeneral, 26, QStringLiteral("2.5"));
        panels.setMillimetres(true);
        // P reads the panel each time it is called, so the millimetre flag must stay on until
        // columnWidths has run.
        const auto P = [&](int n) { return panels.twips(OverlayPanels::TransferGeneral, n); };
        const RenderOverlayLayout l = RenderOverlayLayout::make(2, false, false);
        // Each entry is "column-width". Position 26 in millimetres gives 2.5 × 56.7 = 141.75 twips
        // and column 0's 2500 mm gives 141750; the trailing digits belong to the expected texts.
        const QStringList widths = l.columnWidths(P);
        panels.setMillimetres(false);
        QCOMPARE(widths.size(), 5);
        QCOMPARE(widths.at(2), QStringLiteral("2-141.750001907349"));
        QCOMPARE(widths.at(0), QStringLiteral("0-141750.001907349")); // 2500 mm
    }

    void layoutColumns_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<bool>("continued");
        QTest::addColumn<QStringList>("widths");
        QTest::addColumn<QStringList>("nudges");
        QTest::addColumn<QStringList>("totalWidths");
        QTest::addColumn<QStringList>("totalNudges");
        QTest::addColumn<double>("totalDefault");
        QTest::addColumn<bool>("accentLabel");
        // Position n is n itself, so every entry shows which box it came from.
        QTest::newRow("receipt local") << 0 << false << false << QStringList{"0-24", "1-25", "2-26", "3-27"}
                                       << QStringList{"0-29", "1-30", "2-31", "3-32"} << QStringList{"0-75", "1-27"}
                                       << QStringList{"1-32"} << 27.0 << true;
        // The foreign rows use columns from box 34 and nudges from box 41, and start the totals
        // with a fixed width of 180 (196 for the general layout).
        QTest::newRow("payment foreign") << 1 << true << false
                                         << QStringList{"0-34", "1-35", "2-36", "3-37", "4-38", "5-39"}
                                         << QStringList{"0-41", "1-42", "2-43", "3-44", "4-45", "5-46"}
                                         << QStringList{"0-180", "1-39"} << QStringList{"1-46"} << 39.0 << false;
        QTest::newRow("transfer local") << 2 << false << true << QStringList{"0-24", "1-25", "2-26", "3-27", "4-28"}
                                        << QStringList{"0-29", "1-30", "2-31", "3-32", "4-33"}
                                        << QStringList{"0-75", "1-27", "2-28"} << QStringList{"1-32", "2-33"} << 27.0
                                        << true;
        QTest::newRow("transfer foreign one page")
            << 2 << true << false << QStringList{"0-34", "1-35", "2-36", "3-37", "4-38", "5-39", "6-40"}
            << QStringList{"0-41", "1-42", "2-43", "3-44", "4-45", "5-46", "6-47"} << QStringList{"0-180", "1-39", "2-40"}
            << QStringList{"1-46", "2-47"} << 27.0 << false;
        QTest::newRow("general foreign continued")
            << 3 << true << true << QStringList{"0-34", "1-35", "2-36", "3-37", "4-38", "5-39", "6-40"}
            << QStringList{"0-41", "1-42", "2-43", "3-44", "4-45", "5-46", "6-47"} << QStringList{"0-196", "1-39", "2-40"}
            << QStringList{"1-46", "2-47"} << 40.0 << true;
    }
    // kind, foreign and continued pick the layout; P makes each box's position equal to its
    // number.
    void layoutColumns()
    {
        QFETCH(int, kind);
        QFETCH(bool, foreign);
        QFETCH(bool, continued);
        const RenderOverlayLayout l = RenderOverlayLayout::make(kind, foreign, continued);
        const RenderOverlayLayout::Position P = [](int n) { return twips(n); };
        QTEST(l.columnWidths(P), "widths");
        QTEST(l.columnNudges(P), "nudges");
        QTEST(l.totalWidths(P), "totalWidths");
        QTEST(l.totalNudges(P), "totalNudges");
        QTEST(l.totalDefaultWidth(P), "totalDefault");
        QTEST(l.accentTotalLabel(), "accentLabel");
    }

    void statementsAsTheServerReceivesThem()
    {
        // A T-SQL dialect with no connection: the statements are only built as text here, never
        // run.
        const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
        LineOptions o;
        o.workstation = QStringLiteral("WS1");
        LineAssembly lines(*tsql, o);
        lines.BuildPlainExpressions();
        const RenderOverlayQueries q(lines);
        VoucherKey v;
        v.serial = 12;
        v.day = QDate(2026, 11, 5);
        v.entryCount = 2;
        QStringList texts;
        // 4 kinds × 2 currencies × 2 summary flags × 2 pages gives 32 combinations and 64
        // statement texts for the gate.
        for (int kind = 0; kind <= 3; ++kind)
            for (bool foreign : {false, true})
                for (bool hz : {false, true})
                    for (int page : {0, 2}) {
                        const RenderOverlayLayout l = RenderOverlayLayout::make(kind, foreign, page > 0);
                        texts << q.entries(l, v, hz, kind == 2, page, 7).text << q.totals(l, v, hz, page, 7).text;
                    }
        // The page and running filters of a payment leave out its cash line.
        QVariantList params;
        QCOMPARE(q.pageFilter(1, false, 2, 7, v, params),
                 QStringLiteral("分录顺序号>=6 and 分录顺序号<=10 and 分录顺序号<>8 and  凭证连续编号=12"));
        QCOMPARE(q.pageFilter(0, true, 2, 7, v, params),
                 QStringLiteral("分录顺序号<>1 and 分录顺序号<=11 and  凭证连续编号=12"));
        const QString receipt = q.entries(RenderOverlayLayout::make(0, false, false), v, false, false, 0, 3).text;
        QVERIFY2(receipt.contains(QStringLiteral("分录顺序号<>1 and")) && receipt.contains(QStringLiteral(" as 一级科目,"))
                     && receipt.contains(QStringLiteral(" as [金 额] FROM [04会计凭证] as a  with(nolock) WHERE ")),
                 qPrintable(receipt));
        const QString payment = q.entries(RenderOverlayLayout::make(1, false, false), v, false, false, 0, 2).text;
        QVERIFY2(payment.contains(QStringLiteral("分录顺序号<>3 and")), qPrintable(payment));
        KORVADA_TSQL_GATE(texts);
    }

    // ---- one-page layouts

    void receiptPrintsItsCreditLinesAndTheBankAsHeader()
    {
        Fixture f;
        f.draw(0, 1);
        QCOMPARE(f.summaries(QStringLiteral("收")), QStringList({"收一", "收二", "收三"}));
        // The bank line appears once as the header account, not among the entry lines.
        QVERIFY(f.text(QStringLiteral("1002 银行存款")));
        QVERIFY(f.text(QStringLiteral("600.00"))); // the total of the three credits
        // First-level account (wrapped in its 1500-twip column) and detail account in two columns.
        QVERIFY(f.text(QStringLiteral("600 主营业务收")) && f.text(QStringLiteral("1 产品甲")));
        QCOMPARE(f.state.Wbpz, 0);
        QVERIFY(!f.state.MorePages);
        // Positions: company at (P4, P5 + 1400), serial at y P9 + 1150.
        const auto company = f.text(QStringLiteral("测试公司"));
        QVERIFY(company);
        // Company at P4 = 4 and P5 + 1400 = 1405. Serial at P9 + 1150 = 1159.
        QCOMPARE(company->x, 4.0);
        QCOMPARE(company->y, 1405.0);
        QCOMPARE(f.text(QStringLiteral("1"))->y, 1159.0);
        QCOMPARE(f.text(QStringLiteral("2"))->size, 9.0); // the attachment count of a one-page receipt
        // Attachment count at P10 + 500 + 9060 = 9570. Its size 9 at rate 1 becomes 18 at rate 2
        // in the scaling test.
        QCOMPARE(f.text(QStringLiteral("2"))->x, 10.0 + 500 + 9060);
        // Only the data: no titles, labels or rules.
        QVERIFY(f.target.lines().isEmpty());
        QVERIFY(!f.text(QStringLiteral("借方科目:")));
    }

    void paymentLeavesOutTheLineAfterItsCount()
    {
        Fixture f;
        f.draw(0, 2);
        // Only the lines up to the entry count print; the bank line after them shows as the
        // header.
        QCOMPARE(f.summaries(QStringLiteral("付")), QStringList({"付一", "付二"}));
        QVERIFY(f.text(QStringLiteral("100.00")));
        QVERIFY(f.text(QStringLiteral("1002 银行存款")));
    }

    void attachmentCountZeroPrintsNothing()
    {
        Fixture f;
        f.draw(0, 4);
        QVERIFY(f.summary(QStringLiteral("转一")));
        QVERIFY(f.text(QStringLiteral("转  帐  凭  证")));
        // The attachment row is at P11 + 3500. With zero attachments, no non-empty text may sit
        // there.
        const double y = 11 + 3500;
        for (const auto &t : f.target.texts())
            QVERIFY2(!(t.y == y && !t.text.isEmpty()), qPrintable(t.text));
    }

    void namesFollowTheTotalsRow()
    {
        Fixture f;
        f.draw(0, 4);
        const auto total = f.text(QStringLiteral("70.00"));
        QVERIFY(total);
        // 70.00 is drawn on the entry lines and in the totals row; the lowest one is the totals
        // row.
        double totalY = 0;
        for (const auto &t : f.target.texts())
            if (t.text == QLatin1String("70.00"))
                totalY = std::max(totalY, t.y); // the totals row is below the entry lines
        const auto checker = f.text(QStringLiteral("李四"));
        const auto supervisor = f.text(QStringLiteral("主管甲"));
        const auto preparer = f.text(QStringLiteral("王五"));
        QVERIFY(checker && supervisor && preparer);
        // The supervisor's name sits 1500 twips left of the checker's.
        QCOMPARE(supervisor->x, checker->x - 1500);

        // Box 17 goes from 17 to 417, 400 more. This moves the totals row and all three names down
        // by 400 and leaves their x unchanged.
        f.panels.setText(OverlayPanels::TransferGeneral, 17, QStringLiteral("417"));
        f.draw(0, 4);
        double movedTotalY = 0;
        for (const auto &t : f.target.texts())
            if (t.text == QLatin1String("70.00"))
                movedTotalY = std::max(movedTotalY, t.y);
        QCOMPARE(movedTotalY - totalY, 400.0);
        QCOMPARE(f.text(QStringLiteral("李四"))->y - checker->y, 400.0);
        QCOMPARE(f.text(QStringLiteral("主管甲"))->y - supervisor->y, 400.0);
        QCOMPARE(f.text(QStringLiteral("王五"))->y - preparer->y, 400.0);
        QCOMPARE(f.text(QStringLiteral("李四"))->x, checker->x);
    }

    void monochromeDrawsTheAccentItemsBlack_data()
    {
        QTest::addColumn<bool>("mono");
        QTest::newRow("colour") << false;
        QTest::newRow("monochrome") << true;
    }
    void monochromeDrawsTheAccentItemsBlack()
    {
        QFETCH(bool, mono);
        Fixture f;
        f.state.SFdyds = mono;
        // The accent colours are taken again after changing the mode.
        f.state.applyAccentColours();
        f.draw(0, 4);
        // The transfer title is green in colour mode and black in monochrome.
        QCOMPARE(f.text(QStringLiteral("转  帐  凭  证"))->color, mono ? 0 : 0x00FF00);
        f.draw(0, 1);
        // The accent cell of the receipt's totals row (its blank label, size 12).
        bool found = false;
        for (const auto &t : f.target.texts())
            if (t.size == 12) {
                found = true;
                QCOMPARE(t.color, mono ? 0 : 0xFF00FF);
            }
        QVERIFY(found);
        // The date is black on the printer whatever the mode.
        QCOMPARE(f.text(QStringLiteral("2026   11  05  "))->color, 0);
    }

    // At scale R and window offsets L, T the heading items sit at
    // L·R + P(x)·R + a·R, T·R + P(y)·R + b·R; the initial boxes 0 … 19 hold
    // their own numbers, so P(n) = n. R = 2, L = 100, T = 50.
    void headingItemsScaleWithRateAndOffsets_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("x"); // -1: depends on text widths, not checked
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("size");
        // Company: x = 100·2 + 4·2 = 208, y = 50·2 + 5·2 + 1400·2 = 2910.
        QTest::newRow("company") << 4 << "测试公司" << 100.0 * 2 + 4 * 2 << 50.0 * 2 + 5 * 2 + 1400 * 2 << 18.0;
        QTest::newRow("title") << 4 << "转  帐  凭  证" << -1.0 << 50.0 * 2 + 1 * 2 + 1000 * 2 << 30.0;
        QTest::newRow("date") << 4 << "2026   11  05  " << -1.0 << 50.0 * 2 + 7 * 2 + 1400 * 2 << 22.0;
        QTest::newRow("number") << 4 << "0004" << -1.0 << 50.0 * 2 + 9 * 2 + 1750 * 2 << 18.0;
        QTest::newRow("serial") << 4 << "4" << -1.0 << 50.0 * 2 + 9 * 2 + 1150 * 2 << 18.0;
        QTest::newRow("header account") << 1 << "1002 银行存款" << -1.0 << 50.0 * 2 + 1 * 2 + 1750 * 2 << 18.0;
        // Attachments: x = 200 + 20 + 1000 + 18120 = 19340, y = 100 + 22 + 7000 = 7122.
        QTest::newRow("attachments") << 1 << "2" << 100.0 * 2 + 10 * 2 + 500 * 2 + 9060 * 2
                                     << 50.0 * 2 + 11 * 2 + 3500 * 2 << 18.0;
    }
    void headingItemsScaleWithRateAndOffsets()
    {
        QFETCH(int, record);
        QFETCH(QString, text);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, size);
        Fixture f;
        PzShared &sh = f.state.shared();
        sh.windowLeft = 100;
        sh.windowTop = 50;
        f.state.setRate(2);
        f.draw(0, record);
        sh.windowLeft = 0;
        sh.windowTop = 0;
        const auto t = f.text(text);
        // On failure, the message lists every printed text joined by |.
        QVERIFY2(t, qPrintable(f.target.printedTexts().join(u'|')));
        if (x >= 0)
            QCOMPARE(t->x, x);
        QCOMPARE(t->y, y);
        QCOMPARE(t->size, size);
    }

    // The entry table's top is T·R + P(21) + P(23) + 2600 before the grid
    // scales it: 50 more of T at R = 2 moves the lines as far as 100 more of
    // P(21) or P(23). The signatures' P(13) is scaled by R.
    void tableAndSignaturesFollowTheirBoxes()
    {
        Fixture f;
        f.state.setRate(2);
        const auto firstLineY = [&f] { return f.summary(QStringLiteral("转一"))->y; };
        f.draw(0, 4);
        const double base = firstLineY();
        const double checkerY = f.text(QStringLiteral("李四"))->y;

        // Each box is raised by 100 and restored before the next change, so every shift is
        // measured from base alone.
        f.panels.setText(OverlayPanels::TransferGeneral, 21, QStringLiteral("121"));
        f.draw(0, 4);
        const double byP21 = firstLineY() - base;
        f.panels.setText(OverlayPanels::TransferGeneral, 21, QStringLiteral("21"));
        f.panels.setText(OverlayPanels::TransferGeneral, 23, QStringLiteral("123"));
        f.draw(0, 4);
        const double byP23 = firstLineY() - base;
        f.panels.setText(OverlayPanels::TransferGeneral, 23, QStringLiteral("23"));
        // 50 more of window top at rate 2 must move the first line as far as 100 more of P21 or
        // P23.
        f.state.shared().windowTop = 50;
        f.draw(0, 4);
        f.state.shared().windowTop = 0;
        const double byT = firstLineY() - base;
        QVERIFY(byP21 > 0);
        QCOMPARE(byP23, byP21);
        QCOMPARE(byT, byP21);

        // Box 13 goes from 13 to 23. At rate 2 that moves the checker's name down by 20 and leaves
        // the entry lines where they were.
        f.panels.setText(OverlayPanels::TransferGeneral, 13, QStringLiteral("23"));
        f.draw(0, 4);
        QCOMPARE(f.text(QStringLiteral("李四"))->y - checkerY, 20.0);
        QCOMPARE(f.summary(QStringLiteral("转一"))->y, base);
    }

    // ---- continued vouchers

    void threePageGeneralVoucher()
    {
        Fixture f;
        const QStringList first{"记1", "记2", "记3", "记4", "记5"};
        const QStringList second{"记6", "记7", "记8", "记9", "记10"};
        const QStringList third{"记11", "记12"};
        f.draw(0, 3);
        QVERIFY(f.state.MorePages);
        QCOMPARE(f.state.PageCount, 3);
        QCOMPARE(f.state.PageNo, 1);
        QCOMPARE(f.summaries(QStringLiteral("记")), first);
        // The voucher number carries the page as "1/3", with a trailing blank.
        QVERIFY(f.text(QStringLiteral("0003 1/3 ")));
        QVERIFY(!f.text(QStringLiteral("4")));
        QVERIFY(f.text(QStringLiteral("1,500.00"))); // running total of page 1

        f.state.PageNo = 2;
        f.draw(2, 3);
        QCOMPARE(f.summaries(QStringLiteral("记")), second);
        QVERIFY(f.text(QStringLiteral("0003 2/3 ")));
        QVERIFY(!f.text(QStringLiteral("4")));
        QVERIFY(f.text(QStringLiteral("5,500.00"))); // lines 1 to 10

        f.state.PageNo = 3;
        f.draw(2, 3);
        QCOMPARE(f.summaries(QStringLiteral("记")), third);
        QVERIFY(f.text(QStringLiteral("0003 3/3 ")));
        // The attachment count 4 appears only on the last page.
        QCOMPARE(f.text(QStringLiteral("4"))->size, 11.0);
        QVERIFY(f.text(QStringLiteral("6,600.00")));
        QCOMPARE(f.state.Wbpz, 3);
    }

    void previousVoucherShowsItsLastPage()
    {
        Fixture f;
        f.draw(0, 4);
        // From voucher 4, code 1 goes to voucher 3 and opens it on its last page.
        f.draw(1, 0);
        QCOMPARE(f.state.CurrentRecord, 3);
        QCOMPARE(f.state.PageNo, 3);
        QVERIFY(f.text(QStringLiteral("0003 3/3 ")));
    }

    void receiptOfFiveLinesAsGeneralTakesTwoPages()
    {
        Fixture f;
        f.draw(0, 5);
        QVERIFY(!f.state.MorePages);
        QCOMPARE(f.summaries(QStringLiteral("收款")).size(), 5);

        f.state.DyLx = 1;
        f.state.PageNo = 0;
        f.draw(0, 5);
        QVERIFY(f.state.MorePages);
        QCOMPARE(f.state.PageCount, 2);
        QCOMPARE(f.state.Wbpz, 3);
        // As a general voucher its bank line is entry line 1.
        QCOMPARE(f.summaries(QStringLiteral("收")), QStringList({"收银行", "收款1", "收款2", "收款3", "收款4"}));
        QVERIFY(f.text(QStringLiteral("记  帐  凭  证")));
        f.state.PageNo = 2;
        f.draw(2, 5);
        QCOMPARE(f.summaries(QStringLiteral("收")), QStringList({"收款5"}));
    }

    void summarisedReceiptReadsTheLineTable()
    {
        Fixture f;
        f.state.Hzpz = true;
        f.draw(0, 1);
        // 收一 and 收二 share the first-level account but not the detail: three lines stay.
        QCOMPARE(f.summaries(QStringLiteral("收")), QStringList({"收一", "收二", "收三"}));
        QVERIFY(f.text(QStringLiteral("600.00")));
        QVERIFY(f.text(QStringLiteral("1002 银行存款")));
    }

    // The data-only pages of a voucher are as many as its ruled-form pages
    // (the fixture's accounts group alike in both when summarised).
    void asManyPagesAsTheRuledForm_data()
    {
        QTest::addColumn<int>("dyLx");
        QTest::addColumn<bool>("hzpz");
        QTest::addColumn<int>("dygs");
        QTest::newRow("plain") << 0 << false << 0;
        QTest::newRow("general layout") << 1 << false << 0;
        QTest::newRow("summarised") << 0 << true << 0;
        QTest::newRow("summarised general layout") << 1 << true << 0;
        QTest::newRow("foreign") << 0 << false << 3;
    }
    void asManyPagesAsTheRuledForm()
    {
        QFETCH(int, dyLx);
        QFETCH(bool, hzpz);
        QFETCH(int, dygs);
        Fixture f;
        f.state.DyLx = dyLx;
        f.state.Hzpz = hzpz;
        f.state.setDygs(dygs);
        // Every voucher is drawn with the ruled renderer and then with the overlay renderer, and
        // the page counts are compared.
        for (int i = 1; i <= f.state.TotalRecord; ++i) {
            int pages[2] = {0, 0};
            for (int mode = 0; mode < 2; ++mode) {
                // The page state is reset before each drawing, because a drawing leaves PageNo,
                // PageCount and MorePages behind.
                f.state.PageNo = 1;
                f.state.PageCount = 1;
                f.state.MorePages = false;
                f.state.PrtObject = &f.target;
                // positionAndDraw is called directly, so the target is not cleared between
                // drawings; only the page state is compared.
                if (mode == 0)
                    test::positionAndDraw(f.normal, f.state, f.list, *f.lines, f.grid, 0, i);
                else
                    test::positionAndDraw(f.renderer, f.state, f.list, *f.lines, f.grid, 0, i);
                // A voucher that sets no MorePages counts as one page.
                pages[mode] = f.state.MorePages ? f.state.PageCount : 1;
            }
            QVERIFY2(pages[0] == pages[1], qPrintable(QStringLiteral("voucher %1: ruled %2, overlay %3")
                                                          .arg(i)
                                                          .arg(pages[0])
                                                          .arg(pages[1])));
        }
    }

    // ---- positioning and the print object

    void missingSerialShowsAMessageAndDrawsNothing()
    {
        Fixture f;
        auto prompt = std::make_shared<ScriptedPrompt>();
        // The scoped prompt replaces the installed one for this test only, so its log holds just
        // this drawing's message.
        ScopedPrompt guard(prompt);
        f.state.FindLxbh = true;
        // Serial 99 does not exist: nothing is drawn, one "not found" message shows, and the
        // search flag is cleared.
        f.draw(0, 99);
        QVERIFY(f.target.texts().isEmpty());
        QCOMPARE(prompt->log.size(), 1);
        QCOMPARE(prompt->log.at(0).text, QStringLiteral("对不起没有找到！"));
        QCOMPARE(prompt->log.at(0).caption, QStringLiteral("提示"));
        QVERIFY(!f.state.FindLxbh);
    }

    void searchBySerialDrawsThatVoucher()
    {
        Fixture f;
        f.state.FindLxbh = true;
        // With the search flag set, 2 is taken as a serial, and voucher serial 2 is list record 2.
        f.draw(0, 2);
        QCOMPARE(f.state.CurrentRecord, 2);
        QVERIFY(f.summary(QStringLiteral("付一")));
    }

    void recordBeyondTheCountDrawsTheFirst()
    {
        Fixture f;
        // Record 9 is beyond the six vouchers, so it sets OutOfRange and falls back to record 1.
        f.draw(0, 9);
        QVERIFY(f.state.OutOfRange);
        QCOMPARE(f.state.CurrentRecord, 1);
        QVERIFY(f.summary(QStringLiteral("收一")));
    }

    void printerDrawsAreMarkedOnlyThroughTheSharedMarks()
    {
        Fixture f;
        f.draw(0, 2);
        // The overlay drawing records its mark in the normal renderer's printed marks, which the
        // two renderers share.
        QCOMPARE(f.normal.printedMarks().pending().size(), 1);
        QCOMPARE(f.normal.printedMarks().pending().at(0).serial, 2);
        // Nothing is written before the document ends.
        QCOMPARE(f.db->scalar(QStringLiteral("select 是否打印 from [05凭证相关内容A] where 凭证连续编号=2")).toInt(), 0);

        // With no print object, drawing record 1 adds no mark: the pending list stays at one.
        f.state.PrtObject = nullptr;
        test::positionAndDraw(f.renderer, f.state, f.list, *f.lines, f.grid, 0, 1);
        QCOMPARE(f.normal.printedMarks().pending().size(), 1);
    }

    void panelsInMillimetresArePlacedInTwips()
    {
        Fixture f;
        f.panels.setMillimetres(true);
        // 10 mm is placed at 10 × 56.7 = 567 twips, and box 5 at 0 leaves y at 1400.
        f.panels.setText(OverlayPanels::ReceiptPayment, 4, QStringLiteral("10"));
        f.panels.setText(OverlayPanels::ReceiptPayment, 5, QStringLiteral("0"));
        f.draw(0, 1);
        f.panels.setMillimetres(false);
        QCOMPARE(f.text(QStringLiteral("测试公司"))->x, 567.0000076293945);
        QCOMPARE(f.text(QStringLiteral("测试公司"))->y, 1400.0);
    }
};

QTEST_MAIN(TestRenderOverlay)
#include "tst_renderoverlay.moc"
