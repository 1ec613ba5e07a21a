/*
 * Renders ordinary vouchers from a test database and checks what reaches the output. Each Fixture
 * seeds four vouchers, opens a VoucherList over them and builds a LineAssembly from the state;
 * test::positionAndDraw then moves to a record and draws it with NormalRenderer. When
 * state.PrtObject points at the recording target the draw acts as printing, and the tests read
 * back texts, rules, sizes and colours. When it is null the renderer builds its preview picture
 * and reports to the Surface. Further tests count statements per draw and check page state and
 * collected printed marks.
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
#include "grid/PrtCls.h"
#include "output/PicturePrintObject.h"
#include "output/RecordingPrintObject.h"
#include "render/NormalRenderer.h"
#include "render/PreviewSurface.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <QtTest>

using namespace korvada;

namespace {

using test::addVoucher;
using test::Entry;
const QString &Day = test::VoucherDay;

// Transfer (4 entries), receipt (cash + 3), payment (7 + cash), general under Bhlx 8, transfer.
void fillVouchers(Connection &db)
{
    // Debits 100 + 200 equal credits 250 + 50, so the debit sum prints as 300.00.
    addVoucher(db, 1, QStringLiteral("0001"), 2,
               {{QStringLiteral("转一"), QStringLiteral("5001"), QStringLiteral("生产成本"), 100, 0, 10, 0},
                {QStringLiteral("转二"), QStringLiteral("5101"), QStringLiteral("制造费用"), 200, 0, 20, 0},
                {QStringLiteral("转三"), QStringLiteral("1403"), QStringLiteral("原材料"), 0, 250, 0, 25},
                {QStringLiteral("转四"), QStringLiteral("1403"), QStringLiteral("原材料"), 0, 50, 0, 5}},
               4, 2);
    // The cash entry of 600 comes first and balances the three credits 100 + 200 + 300.
    addVoucher(db, 2, QStringLiteral("0002"), 0,
               {{QStringLiteral("收现金"), QStringLiteral("1001"), QStringLiteral("现金"), 600, 0},
                {QStringLiteral("收一"), QStringLiteral("6001"), QStringLiteral("主营业务收入"), 0, 100},
                {QStringLiteral("收二"), QStringLiteral("6001"), QStringLiteral("主营业务收入"), 0, 200},
                {QStringLiteral("收三"), QStringLiteral("6051"), QStringLiteral("其他业务收入"), 0, 300}},
               3, 1);
    QList<Entry> pay;
    // Seven debits of 1000 × i add up to 1000 + … + 7000 = 28000, balanced by the bank credit
    // appended as entry 8; at five entries a page this voucher needs two pages.
    for (int i = 1; i <= 7; ++i)
        pay.append({QStringLiteral("付%1").arg(i), QStringLiteral("6602"), QStringLiteral("管理费用"), 1000.0 * i, 0});
    pay.append({QStringLiteral("付银行"), QStringLiteral("1002"), QStringLiteral("银行存款"), 0, 28000});
    addVoucher(db, 3, QStringLiteral("0003"), 1, pay, 7, 3);
    // Voucher 4 is kind 3 with two entries; cashBankTitles draws it after setting 编号类型 to 8.
    addVoucher(db, 4, QStringLiteral("0004"), 3,
               {{QStringLiteral("记一"), QStringLiteral("1002"), QStringLiteral("银行存款"), 10, 0},
                {QStringLiteral("记二"), QStringLiteral("1001"), QStringLiteral("现金"), 0, 10}},
               2, 0, 1);
}

// Records the preview calls the renderer makes, so tests can check the printed mark and the page
// labels.
class Surface : public PreviewSurface
{
public:
    void setPrintedMark(bool visible) override { printed = visible; }
    void setPageLabels(const QString &a, const QString &b) override { labels = {a, b}; }
    bool printed = false;
    QStringList labels;
};

} // namespace

class TestNormalRenderer : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Order matters here: the store needs the directory's path, the state takes the store and
        // the renderer takes the surface, and each of these is declared before the member that
        // uses it.
        QTemporaryDir settingsDir;
        SettingsStore store{settingsDir.path()};
        test::TestDatabase db;
        PzState state{&store};
        VoucherList list;
        // Created only in open(), because LineAssembly needs the connection and options read from
        // the state after the list has been opened.
        std::unique_ptr<LineAssembly> lines;
        PrtCls grid;
        RecordingPrintObject target;
        Surface surface;
        NormalRenderer renderer{nullptr, &surface};

        Fixture()
        {
            state.shared().workstationName = QStringLiteral("TESTWS");
            state.shared().fontRatio = 100;
            fillVouchers(db.connection());
            state.Kjzg = QStringLiteral("张三");
            state.Kjzgdh = QStringLiteral("ZS");
            // Rate 1 keeps drawn coordinates equal to layout twips unless a test sets another
            // rate, which the position checks below rely on.
            state.setRate(1);
            // The list opens over this range; the tests expect it to hold all four vouchers.
            state.setDateStart(QDate(2026, 11, 1));
            state.setDateEnd(QDate(2026, 11, 30));
        }
        void open()
        {
            list.setRecordString(QString(), dialectOf(*db), state);
            QVERIFY(list.open(db.connection(), state));
            // Built after list.open, so the options reflect the state as it stands once the list
            // is open (Bhlx is already 8 after open() in cashBankTitles).
            lines = std::make_unique<LineAssembly>(db.connection(), LineOptions::fromState(state));
            lines->BuildPlainExpressions();
        }
        // Draws on the recording target as the printer does.
        void draw(int code, int record)
        {
            // Cleared first so every check sees only the texts and rules of this one draw.
            target.clear();
            // A non-null PrtObject makes the draw behave as printing; tests that set it to null
            // get the preview picture instead.
            state.PrtObject = &target;
            test::positionAndDraw(renderer, state, list, *lines, grid, code, record);
        }
        std::optional<RecordingPrintObject::TextOp> text(const QString &s) const
        {
            // Returns the first text op with exactly this text, or nullopt when nothing matching
            // was drawn.
            for (const auto &t : target.texts())
                if (t.text == s)
                    return t;
            return std::nullopt;
        }
        bool has(const QString &s) const { return target.printedTexts().contains(s); }
        // A summary text: the entry's 摘要 followed by the blanks of its empty parts.
        bool hasSummary(const QString &s) const
        {
            // Each printed text is trimmed, so the trailing blanks do not spoil an exact match,
            // while 付6 and 付六 still differ.
            for (const QString &t : target.printedTexts())
                if (t.trimmed() == s)
                    return true;
            return false;
        }
        // What the 附/张 column holds between its two characters.
        QString attachments() const
        {
            // Only a text at exactly x 9560, y 3500 counts, so the tests that call this keep rate
            // 1 and the default offsets; an empty result means nothing was drawn there.
            for (const auto &t : target.texts())
                if (t.x == 9560 && t.y == 3500)
                    return t.text;
            return QString();
        }
        // x positions of the vertical rules between y0 and y1 (scaled).
        QList<double> verticals(double top) const
        {
            QList<double> xs;
            // A rule is vertical when x1 equals x2. Adding 1 to both sides of qFuzzyCompare avoids
            // its failure when a value is 0, and each repeated x is kept once.
            for (const auto &l : target.lines())
                if (l.x1 == l.x2 && qFuzzyCompare(l.y1 + 1, top + 1) && !xs.contains(l.x1))
                    xs.append(l.x1);
            // Sorted so the result compares directly with the ascending lists in the test data.
            std::sort(xs.begin(), xs.end());
            return xs;
        }
        double widthAt(double points, const QString &s)
        {
            // Measures on the recording target itself with 宋体 at the given size, so expected
            // widths use the target's metrics; the font stays set on the target afterwards.
            target.setFontname(QStringLiteral("宋体"));
            target.setFontsize(points);
            return target.TextWidth(s);
        }
    };

private slots:
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        // Installed once for every test in this class.
        Prompt::install(std::make_shared<ScriptedPrompt>());
    }

    void transferLayouts_data()
    {
        QTest::addColumn<int>("dygs");
        QTest::addColumn<QList<double>>("headingRules");
        QTest::addColumn<QList<double>>("totalRules");
        QTest::addColumn<QString>("totalLabel");
        QTest::addColumn<QStringList>("english");
        QTest::addColumn<double>("rate");
        // Rule positions are written for rate 1: five heading rules for a local transfer, seven
        // for a foreign one (dygs 3).
        QTest::newRow("local") << 0 << QList<double>{500, 3000, 5900, 7700, 9500} << QList<double>{500, 5900, 7700, 9500}
                               << QStringLiteral("合 计") << QStringList{} << 1.0;
        // The same local layout at half zoom checks that every rule position scales.
        QTest::newRow("local at 0.5") << 0 << QList<double>{500, 3000, 5900, 7700, 9500}
                                      << QList<double>{500, 5900, 7700, 9500} << QStringLiteral("合 计") << QStringList{}
                                      << 0.5;
        // The total row keeps fewer rules than the heading: locally 3000 is dropped, and in the
        // foreign layout everything between 500 and 8700 is dropped.
        QTest::newRow("foreign") << 3 << QList<double>{500, 3000, 5900, 7700, 8700, 10500, 12300}
                                 << QList<double>{500, 8700, 10500, 12300} << QStringLiteral("合 计(Total):")
                                 << QStringList{QStringLiteral("Explanation"), QStringLiteral("Leg.Account"),
                                                QStringLiteral("For.Cur.Amount"), QStringLiteral("Exc.Rat"),
                                                QStringLiteral("Debit"), QStringLiteral("Credit")}
                                 << 1.0;
    }
    void transferLayouts()
    {
        QFETCH(int, dygs);
        QFETCH(QList<double>, headingRules);
        QFETCH(QList<double>, totalRules);
        QFETCH(QString, totalLabel);
        QFETCH(QStringList, english);
        QFETCH(double, rate);
        Fixture f;
        f.state.setDygs(dygs);
        f.state.setRate(rate);
        f.open();
        f.draw(0, 1);
        // Scaling the rate-1 data here lets one set of rows cover every zoom.
        for (double &x : headingRules)
            x *= rate;
        for (double &x : totalRules)
            x *= rate;
        // Heading rules start at y 2000 × rate.
        QCOMPARE(f.verticals(2000 * rate), headingRules);
        QCOMPARE(f.verticals(5600 * rate), totalRules); // total row directly below five 600-high rows
        QVERIFY2(f.has(totalLabel), qPrintable(f.target.printedTexts().join(u'|')));
        for (const QString &e : english)
            QVERIFY2(f.has(e), qPrintable(e));
        // A local layout must print no English heading at all.
        if (english.isEmpty())
            QVERIFY(!f.has(QStringLiteral("Explanation")));
        // A transfer has no debit or credit account header, unlike the receipt layout drawn in
        // receiptAsGeneralLayout.
        QVERIFY(!f.has(QStringLiteral("借方科目:")) && !f.has(QStringLiteral("贷方科目:")));
        QVERIFY(f.has(QStringLiteral("300.00"))); // debit sum
        QVERIFY(f.has(QStringLiteral("转  帐  凭  证")));
        // the English line prints inside the heading cells, 200 below the names
        if (!english.isEmpty())
            QCOMPARE(f.text(QStringLiteral("Explanation"))->y - f.text(QStringLiteral("摘 要"))->y, 200.0 * rate);
    }

    // Title, date, number block and the 附/张 column of each layout, at several zooms:
    // positions and sizes scale with the rate, measured widths are divided by it.
    void headerGeometry_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("dygs");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("titleSize");
        QTest::addColumn<double>("formWidth");
        QTest::addColumn<double>("rightEdge");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("measure");
        QTest::addColumn<QString>("date");
        // The two number labels; which one a layout uses follows NormalLayout::numberLabel.
        const QString no = QStringLiteral("编号 No: ");
        const QString bh = QStringLiteral("凭证编号: ");
        const QString day = QStringLiteral("2026年11月05日");
        // Columns: record, dygs, rate, title, title size, form width, right edge of the 附 column,
        // number label, the label-plus-number text whose width right-aligns the block, and the
        // date text.
        QTest::newRow("transfer local 1") << 1 << 0 << 1.0 << QStringLiteral("转  帐  凭  证") << 15.0 << 9000.0
                                          << 9560.0 << bh << QStringLiteral("凭证编号:  0001") << day;
        QTest::newRow("transfer foreign 0.5") << 1 << 3 << 0.5 << QStringLiteral("转  帐  凭  证") << 15.0 << 11500.0
                                              << 12360.0 << no << QStringLiteral("编号 No: 0001") << day;
        QTest::newRow("receipt local 1.5") << 2 << 0 << 1.5 << QStringLiteral("收  款  凭  证") << 15.0 << 9000.0
                                           << 9560.0 << bh << QStringLiteral("凭证编号:  0002") << day;
        QTest::newRow("receipt foreign 0.8") << 2 << 3 << 0.8 << QStringLiteral("收  款  凭  证") << 15.0 << 11500.0
                                             << 12360.0 << bh << QStringLiteral("凭证编号:  0002") << day;
        // Record 3 is the long payment voucher, so its number carries the page suffix 1/2.
        QTest::newRow("payment long local 0.5") << 3 << 0 << 0.5 << QStringLiteral("付  款  凭  证") << 15.0 << 9000.0
                                                << 9560.0 << bh << QStringLiteral("凭证编号:  0003 1/2 ") << day;
        // The general foreign layout has a larger title, a wider form and a (Date) suffix on the
        // date.
        QTest::newRow("general foreign 0.8") << 4 << 3 << 0.8 << QStringLiteral("记   帐   凭   证") << 17.0 << 11800.0
                                             << 12360.0 << no << QStringLiteral("编号 No: 0004")
                                             << day + QStringLiteral("(Date)");
    }
    void headerGeometry()
    {
        QFETCH(int, record);
        QFETCH(int, dygs);
        QFETCH(double, rate);
        QFETCH(QString, title);
        QFETCH(double, titleSize);
        QFETCH(double, formWidth);
        QFETCH(double, rightEdge);
        QFETCH(QString, label);
        QFETCH(QString, measure);
        QFETCH(QString, date);
        Fixture f;
        f.state.setDygs(dygs);
        f.state.setRate(rate);
        // These offsets are added before scaling, so X and Y below add 100 and 200 and then
        // multiply by the rate.
        f.state.Leftnum = 100;
        f.state.Topnum = 200;
        f.open();
        f.draw(0, record);
        const double r = rate;
        auto X = [&](double x) { return (100 + x) * r; };
        auto Y = [&](double y) { return (200 + y) * r; };
        // Centres text in a form that starts at x 500. Widths are measured at the scaled font, so
        // dividing by r returns layout units. At rate 1 with form width 9000 and a 3000-wide
        // title: 500 + (9000 − 3000) / 2 = 3500, plus the offset 100 gives 3600.
        auto centred = [&](double points, const QString &s) {
            return X(500 + (formWidth - f.widthAt(points * r, s) / r) / 2);
        };

        const auto t = f.text(title);
        QVERIFY2(t, qPrintable(f.target.printedTexts().join(u'|')));
        QCOMPARE(t->size, titleSize * r);
        QCOMPARE(t->x, centred(titleSize, title));
        QCOMPARE(t->y, Y(1000));
        const auto d = f.text(date);
        QVERIFY2(d, qPrintable(f.target.printedTexts().join(u'|')));
        QCOMPARE(d->x, centred(11, date));
        QCOMPARE(d->y, Y(1400));

        const auto l = f.text(label);
        QVERIFY(l);
        // Label and number together end at the form's right edge: the 11-point width of the
        // measure text is subtracted from formWidth + 500.
        const double labelX = X(formWidth + 500 - f.widthAt(11 * r, measure) / r);
        QCOMPARE(l->x, labelX);
        QCOMPARE(l->y, Y(1700));
        QCOMPARE(l->size, 11 * r);
        // The 当前记录 label shares the number label's x.
        QCOMPARE(f.text(QStringLiteral("当前记录: "))->x, labelX);
        const QString number = measure.mid(7); // after "凭证编号:  " or "编号 No: "
        // "凭证编号:" is five characters and its two blanks make seven, as do 编号, a blank, "No:" and a
        // blank, so both leave 0001 (or "0003 1/2 " for the long payment).
        const auto n = f.text(number);
        QVERIFY2(n, qPrintable(number));
        // The number is drawn at 9 points and starts one 9-point label width after the label's x.
        QCOMPARE(n->x, labelX + f.widthAt(9 * r, QStringLiteral("凭证编号:   ")));
        QCOMPARE(n->y, Y(1750));
        QCOMPARE(n->size, 9 * r);

        // 附 sits at the layout's right edge and 张 at y 4000, both offset and scaled.
        QCOMPARE(f.text(QStringLiteral("附"))->x, X(rightEdge));
        QCOMPARE(f.text(QStringLiteral("张"))->y, Y(4000));

        // The preview picture keeps 14545 × 7350 twips at the rate.
        f.state.PrtObject = nullptr;
        // Drawn again with no printer, so the renderer builds its preview picture instead of
        // recording.
        test::positionAndDraw(f.renderer, f.state, f.list, *f.lines, f.grid, 0, record);
        QCOMPARE(f.renderer.picture().Width(), 14545 * r);
        QCOMPARE(f.renderer.picture().Height(), 7350 * r);
    }

    void receiptAsGeneralLayout()
    {
        Fixture f;
        // DyLx 1 draws receipt record 2 with the general layout, so the cash entry becomes an
        // ordinary line and its 600 appears as an amount.
        f.state.DyLx = 1;
        f.open();
        f.draw(0, 2);
        const auto title = f.text(QStringLiteral("记  帐  凭  证"));
        QVERIFY(title);
        // Each layout draws its title in its own colour value; monochromeIsBlack checks the
        // override that sets them all to 0.
        QCOMPARE(title->color, 0x00FF00);
        QVERIFY(f.hasSummary(QStringLiteral("收现金"))); // the cash entry is a line
        QVERIFY(!f.has(QStringLiteral("借方科目:")));
        QVERIFY(f.has(QStringLiteral("600.00")));

        // Back at 0 the same record gets the receipt layout: the cash account moves to the 借方科目
        // header and leaves the lines.
        f.state.DyLx = 0;
        f.draw(0, 2);
        QCOMPARE(f.text(QStringLiteral("收  款  凭  证"))->color, 0xFF00FF);
        QVERIFY(f.has(QStringLiteral("借方科目:")));
        QVERIFY(f.has(QStringLiteral("1001 现金")));
        QVERIFY(!f.hasSummary(QStringLiteral("收现金")));
    }

    void cashBankTitles_data()
    {
        QTest::addColumn<int>("dygs");
        QTest::addColumn<QString>("title");
        QTest::newRow("local") << 0 << QStringLiteral("银  行  凭  证");
        QTest::newRow("foreign") << 3 << QStringLiteral("银   行   凭   证");
    }
    void cashBankTitles()
    {
        QFETCH(int, dygs);
        QFETCH(QString, title);
        Fixture f;
        // Inserts 编号类型 with value 8 before open, and the state then reports Bhlx 8.
        f.db->Execute(QStringLiteral("insert into [10系统设置A] values ('编号类型','8','')"));
        f.state.setDygs(dygs);
        f.open();
        QCOMPARE(f.state.Bhlx, 8);
        f.lines->setOptions(LineOptions::fromState(f.state));
        // Record 4 drawn under that setting gets the bank title, spaced one way locally and
        // another when foreign.
        f.draw(0, 4);
        QVERIFY2(f.has(title), qPrintable(f.target.printedTexts().join(u'|')));
        QCOMPARE(f.state.Xyzjlx, 1);
    }

    // A long account name wraps into three lines: they stay between the
    // rules of the entry's row, drawn smaller, and hold the whole name.
    void longAccountNameStaysInItsRow_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("dygs");
        QTest::addColumn<double>("rate");
        QTest::newRow("transfer local") << 1 << 0 << 1.0;
        QTest::newRow("transfer foreign at 1.5") << 1 << 3 << 1.5;
        QTest::newRow("receipt local at 0.5") << 2 << 0 << 0.5;
    }
    void longAccountNameStaysInItsRow()
    {
        QFETCH(int, record);
        QFETCH(int, dygs);
        QFETCH(double, rate);
        const QString name = QStringLiteral("应收账款—华北区—北京市朝阳区星河科技发展有限公司—货款往来及其他应收款项明细");
        Fixture f;
        f.db.connection().Execute(
            QStringLiteral("update [04会计凭证A] set 科目名称=? where 凭证连续编号=? and 分录顺序号=2"), {name, record});
        f.state.setDygs(dygs);
        f.state.setRate(rate);
        f.open();
        f.draw(0, record);

        const auto texts = f.target.texts();
        const auto first = std::find_if(texts.cbegin(), texts.cend(),
                                        [](const auto &t) { return t.text.contains(QStringLiteral("应收账款—")); });
        QVERIFY2(first != texts.cend(), qPrintable(f.target.printedTexts().join(u'|')));
        // Rows start at 2600 and are 600 high in layout units; at rate 1 a piece at y 3250 gives
        // row 1, which spans 3200 to 3800.
        const int row = int((first->y / rate - 2600) / 600);
        const double rowTop = (2600 + row * 600) * rate;
        const double rowBottom = rowTop + 600 * rate;
        QString drawn;
        for (const auto &t : texts) {
            // Only texts in the same column and row as the first piece count as parts of the
            // wrapped name.
            if (t.x != first->x || t.y < rowTop || t.y >= rowBottom)
                continue;
            // Each piece is measured in its own font and size, so its height matches what was
            // drawn; 0.5 is allowed as tolerance.
            f.target.setFontname(t.font);
            f.target.setFontsize(t.size);
            QVERIFY2(t.y + f.target.TextHeight(t.text) <= rowBottom + 0.5,
                     qPrintable(QStringLiteral("%1@%2 size %3").arg(t.text).arg(t.y).arg(t.size)));
            drawn += t.text;
        }
        // The pieces joined in drawing order must end with the full name, so no part of it went
        // missing.
        QVERIFY2(drawn.endsWith(name), qPrintable(drawn));
        // The first piece is drawn below 9 points at this rate.
        QVERIFY(first->size < 9 * rate);
    }

    void cashierSignatureAtZoom()
    {
        Fixture f;
        // With Sfdyfkcn set, the payment signature line shows 出纳 at 4300 and the checker at 6300,
        // the same positions as the cashier row of the layout test.
        f.state.Sfdyfkcn = true;
        f.state.setRate(0.8);
        f.open();
        f.draw(0, 3);
        const double r = 0.8;
        QCOMPARE(f.text(QStringLiteral("会计主管:"))->x, 500 * r);
        QCOMPARE(f.text(QStringLiteral("出纳:"))->x, 4300 * r);
        const auto checker = f.text(QStringLiteral("复核:"));
        QCOMPARE(checker->x, 6300 * r);
        // The measured width is divided by r so positions stay in layout units until the final
        // scaling; the name follows the label directly, and the preparer label comes 1000 after
        // the start of the name.
        const double checkerWidth = f.widthAt(11 * r, QStringLiteral("复核:")) / r;
        QCOMPARE(f.text(QStringLiteral("李四"))->x, (6300 + checkerWidth) * r);
        QCOMPARE(f.text(QStringLiteral("制单:"))->x, (6300 + checkerWidth + 1000) * r);
        QCOMPARE(f.text(QStringLiteral("制单:"))->size, 11 * r);
        QCOMPARE(checker->color, 0xFF8000);
        QCOMPARE(f.text(QStringLiteral("李四"))->color, 0);
    }

    void longPaymentPages()
    {
        Fixture f;
        f.open();
        f.draw(0, 3);
        // Record 3 holds 7 debit entries plus the bank entry; at five entries a page that makes
        // two pages, and the first draw opens page 1 with more pages to come.
        QCOMPARE(f.state.PageCount, 2);
        QCOMPARE(f.state.PageNo, 1);
        QVERIFY(f.state.MorePages);
        QVERIFY(f.has(QStringLiteral("0003 1/2 ")));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(f.hasSummary(QStringLiteral("付%1").arg(i)));
        QVERIFY(!f.hasSummary(QStringLiteral("付6")));
        QVERIFY2(f.has(QStringLiteral("15,000.00")), qPrintable(f.target.printedTexts().join(u'|'))); // 1..5 thousand
        QCOMPARE(f.attachments(), QString()); // attachments on the last page only

        // With PageNo set to 2 and code 2, the second page holds only 付6 and 付7; the bank entry,
        // 8, is excluded.
        f.state.PageNo = 2;
        f.draw(2, 3);
        QVERIFY(f.has(QStringLiteral("0003 2/2 ")));
        QVERIFY(f.hasSummary(QStringLiteral("付6")) && f.hasSummary(QStringLiteral("付7")));
        QVERIFY(!f.hasSummary(QStringLiteral("付5")) && !f.hasSummary(QStringLiteral("付银行")));
        QVERIFY(f.has(QStringLiteral("28,000.00"))); // running total of all seven
        QCOMPARE(f.attachments(), QStringLiteral("3"));
    }

    // A voucher is read once for all its pages, on the printer with the
    // vouchers after it; a page drawn again is read afresh and shows what the
    // database holds then. On the server each reading is one exchange.
    void pagesAreReadOnceAndAfreshWhenDrawnAgain()
    {
        Fixture f;
        f.open();
        Connection &db = f.db.connection();
        const auto statements = [&] { return db.statistics().statements; };
        // Round trips are expected only on Postgres, one for each reading; other backends report
        // none.
        const qint64 exchange = test::TestDatabase::onPostgres() ? 1 : 0;

        // The preview window: one voucher at a time, its later pages held.
        f.state.PrtObject = nullptr;
        db.resetStatistics();
        test::positionAndDraw(f.renderer, f.state, f.list, *f.lines, f.grid, 0, 3);
        QCOMPARE(db.statistics().roundTrips, exchange);
        const qint64 firstPage = statements();
        QCOMPARE(firstPage, 4); // lines and totals of both pages
        f.state.PageNo = 2;
        // Page 2 of the same voucher comes from what the first draw read, so no statement runs.
        test::positionAndDraw(f.renderer, f.state, f.list, *f.lines, f.grid, 2, 3);
        QCOMPARE(statements(), firstPage);
        // The same page drawn again is read afresh, which doubles the count.
        test::positionAndDraw(f.renderer, f.state, f.list, *f.lines, f.grid, 2, 3);
        QCOMPARE(statements(), 2 * firstPage);
        QCOMPARE(db.statistics().roundTrips, 2 * exchange);
        // Summarised: the line table built and counted, then the pages that read it.
        f.state.Hzpz = true;
        db.resetStatistics();
        test::positionAndDraw(f.renderer, f.state, f.list, *f.lines, f.grid, 0, 1);
        QCOMPARE(db.statistics().roundTrips, 2 * exchange);
        // Hzpz is reset so the printer checks below read unsummarised pages.
        f.state.Hzpz = false;

        // The printer: the first voucher brings the others along.
        db.resetStatistics();
        f.state.PageNo = 1;
        f.draw(0, 1);
        // Everything the printer needs is read with the first voucher, and this count must not
        // grow.
        const qint64 month = statements();
        QCOMPARE(db.statistics().roundTrips, exchange);
        f.draw(0, 2);
        f.draw(0, 3);
        QVERIFY(f.hasSummary(QStringLiteral("付1")));
        f.state.PageNo = 2;
        f.draw(2, 3);
        QVERIFY(f.hasSummary(QStringLiteral("付6")));
        f.draw(0, 4);
        // No new statements after vouchers 2, both pages of 3, and 4.
        QCOMPARE(statements(), month);

        // Changes the stored summary of 付6 between draws.
        db.Execute(QStringLiteral("update [04会计凭证A] set 摘要=? where 摘要=?"), {QStringLiteral("付六"), QStringLiteral("付6")});
        f.state.PageNo = 2;
        // Redrawing page 2 reads it again, so the new summary shows and the old one is gone.
        f.draw(2, 3);
        QVERIFY(f.hasSummary(QStringLiteral("付六")) && !f.hasSummary(QStringLiteral("付6")));
    }

    void previousShowsLastPage()
    {
        Fixture f;
        f.open();
        f.draw(0, 4);
        // Code 1 with record 0, drawn after record 4, lands on record 3 at its last page, page 2
        // of 2.
        f.draw(1, 0);
        QCOMPARE(f.state.CurrentRecord, 3);
        QCOMPARE(f.state.PageNo, 2);
        QVERIFY(f.has(QStringLiteral("0003 2/2 ")));
    }

    void outOfRangeShowsFirst()
    {
        Fixture f;
        f.open();
        f.state.PrtObject = nullptr;
        // Record 99 lies past the four vouchers, so the state flags it and falls back to record 1.
        test::positionAndDraw(f.renderer, f.state, f.list, *f.lines, f.grid, 0, 99);
        QVERIFY(f.state.OutOfRange);
        QCOMPARE(f.state.CurrentRecord, 1);
        // The labels count the four vouchers, not the five pages they fill (1 + 1 + 2 + 1).
        QCOMPARE(f.surface.labels, (QStringList{QStringLiteral("第1页"), QStringLiteral("共4页")}));
        // the preview picture is 14545 × 7350 twips at rate 1
        QCOMPARE(f.renderer.picture().Width(), 14545.0);
        QCOMPARE(f.renderer.picture().Height(), 7350.0);
    }

    void monochromeIsBlack()
    {
        Fixture f;
        // SFdyds forces colour 0 on every text and rule, whatever colours the layouts otherwise
        // use.
        f.state.SFdyds = true;
        f.open();
        f.draw(0, 2);
        for (const auto &t : f.target.texts())
            QCOMPARE(t.color, 0);
        for (const auto &l : f.target.lines())
            QCOMPARE(l.color, 0);
    }

    void printerDrawsAreCollectedNotMarked()
    {
        Fixture f;
        f.open();
        f.draw(0, 1);
        f.draw(0, 2);
        // drawn again, after another: still marked once each, in the order first drawn
        f.draw(0, 1);
        f.draw(0, 1);
        // Two different vouchers were drawn, so two marks are pending however often record 1 was
        // drawn again.
        const auto pending = f.renderer.printedMarks().pending();
        QCOMPARE(pending.size(), 2);
        QVERIFY(pending.at(0).serial != pending.at(1).serial);
        // Nothing is written to the database before commit.
        QCOMPARE(f.db->scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印<>0")).toInt(), 0);
        f.renderer.printedMarks().commit(f.db.connection());
        // Commit stores -1 in 是否打印 for both vouchers and empties the pending list.
        QCOMPARE(f.db->scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印=-1")).toInt(), 2);
        QVERIFY(f.renderer.printedMarks().isEmpty());

        // the preview shows the mark of a printed voucher and collects nothing
        f.list.close();
        // The list is closed and opened again so it reads the stored marks before the preview
        // draws record 2.
        f.open();
        f.state.PrtObject = nullptr;
        test::positionAndDraw(f.renderer, f.state, f.list, *f.lines, f.grid, 0, 2);
        QVERIFY(f.surface.printed);
        QVERIFY(f.renderer.printedMarks().isEmpty());
    }
};

QTEST_MAIN(TestNormalRenderer)
#include "tst_normalrenderer.moc"
