// Tables drawn by the grid engine onto the recording print object.
#include <korvada/Recordset.h>
#include "common/Prompt.h"
#include "data/RecordsetTable.h"
#include "grid/PrtCls.h"
#include "grid/VbNumber.h"
#include "output/RecordingPrintObject.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace korvada;

namespace {
// Tests the grid engine PrtCls by drawing recordset tables onto a RecordingPrintObject and
// checking the recorded text and line operations, the end point (Lx, Ly, Ftx, Fty) and any prompts
// logged. Each test configures a grid with PrintSetup, PrintBorder and PrintWrapSetup, usually
// through setUp. It may add column widths, cell formats or nudges, then calls PrintData, usually
// through draw. The constants fix one layout so expected coordinates can be worked out by hand: at
// rate 1 the first whole cell text lands at LeftMag + DefCol = 130 and Top + DefRow + NotWrap =
// 530. init installs a fresh ScriptedPrompt before every test, so each test sees only its own
// messages.
constexpr int T = PrtCls::True;
constexpr int F = PrtCls::False;
constexpr double Top = 500;
constexpr double LeftMag = 100;
constexpr double RowHeight = 300;
constexpr double ColWidth = 1800;
// DefCol and DefRow are the insets from a cell's left and top edges to its text. RightPos is the
// gap kept before the column's right edge for right-aligned text. NotWrap is handed to PrintData
// as the extra drop applied only to texts drawn whole.
constexpr double DefCol = 30;
constexpr double DefRow = 20;
constexpr double RightPos = 30;
constexpr double NotWrap = 10;

// Field names are 字段0, 字段1, and so on; every cell reads r<row>c<field>, with rows counted from 1.
// For example records(2) gives r1c0,r1c1 and r2c0,r2c1. A count of 0 gives a recordset with names
// and no rows.
Recordset records(int count, int fields = 2)
{
    QStringList names;
    for (int f = 0; f < fields; ++f)
        names << QStringLiteral("字段%1").arg(f);
    QList<QVariantList> rows;
    for (int r = 1; r <= count; ++r) {
        QVariantList row;
        for (int f = 0; f < fields; ++f)
            row << QStringLiteral("r%1c%2").arg(r).arg(f);
        rows << row;
    }
    return Recordset(names, rows);
}

// The usual setup of a voucher table, scaled by `rate`.
void setUp(PrtCls &grid, int rowStart, int rowEnd, int colStart, int colEnd, double rate = 1, int lineOff = F)
{
    // The arguments are the row range, the column range, row height, column width, the two insets,
    // the right gap, the rate and the line-off flag, in that order.
    grid.PrintSetup(rowStart, rowEnd, colStart, colEnd, RowHeight, ColWidth, DefCol, DefRow, RightPos, rate, lineOff);
    // The first colour goes to the outer rules and the second to the inner ones. The width of 2
    // applies only to outer rules whose flag is on, as borderFlagsChooseWidths shows.
    grid.PrintBorder(2, 255, 0x808080, T, T, T, T);
    // Word wrap and automatic row growth are both off here. The 15 is the gap added between
    // wrapped lines, and 3 is the most lines a cell may take.
    grid.PrintWrapSetup(F, F, 15, 3);
}

// Grid rows are drawn from the recordset through a RecordsetTable view. In the tests, row 0 prints
// the field names and row n prints record n. The last argument is the bold flag; fontStateRestored
// passes T and gets bold text.
void draw(PrtCls &grid, RecordingPrintObject &po, Recordset &rs)
{
    RecordsetTable table(rs);
    grid.PrintData(&po, Top, LeftMag, table, NotWrap, 10, QStringLiteral("宋体"), F);
}

// Each operation becomes text@x,y, so a whole layout can be compared as one list.
QStringList describe(const QList<RecordingPrintObject::TextOp> &ops)
{
    QStringList out;
    for (const auto &t : ops)
        out << QStringLiteral("%1@%2,%3").arg(t.text).arg(t.x).arg(t.y);
    return out;
}

// One row of a voucher's entry table: 600 high, text from 60 below its top,
// three wrapped lines at most, left-aligned in the account's 9 points.
void drawEntryCell(PrtCls &grid, RecordingPrintObject &po, const QString &text, double colWidth, double rate)
{
    // Left, top, border and wrap settings combine so a single line lands at x = LeftMag + DefCol +
    // POSITION = 160 and y = 500 + 60 + 150 = 710 at rate 1. Wrapped lines start at 560, with no
    // notwrap drop.
    grid.PrintSetup(1, 1, 0, 0, 600, ColWidth, DefCol, 60, RightPos, rate, F);
    grid.PrintBorder(2, 0, 0, F, F, T, T);
    grid.PrintWrapSetup(T, F, 15, 3);
    grid.Colwidth({QStringLiteral("0-%1").arg(colWidth)});
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND0COLSTART0COLEND0FONT宋体SIZE9COLOR0ALIGN0POSITION30")});
    Recordset rs({"科目"}, {{text}});
    RecordsetTable table(rs);
    grid.PrintData(&po, Top, LeftMag, table, 150, 150, QStringLiteral("宋体"), F);
}
} // namespace

// QtTest runs init before every slot, and each _data slot feeds rows to the test of the same name.
class TestPrtCls : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void storedSettings();
    void tableShape_data();
    void tableShape();
    void headingThenRecords();
    void cellPositions();
    void notwrapDistanceOnlyForWholeTexts();
    void zeroWidthColumn();
    void wrappedLines_data();
    void wrappedLines();
    void wrapAutoGrowsRows();
    void wrappedCellStaysInItsRow_data();
    void wrappedCellStaysInItsRow();
    void textsThatFitKeepTheirPlace_data();
    void textsThatFitKeepTheirPlace();
    void rightAlignedOverhang();
    void centredText();
    void unknownAlignPrintsNothing();
    void endPointDividedByRate_data();
    void endPointDividedByRate();
    void borderFlagsChooseWidths();
    void printLineOffDrawsNoRules();
    void nudges();
    void columnWidthFirstEntryWins();
    void listsConsumedByEveryTable();
    void firstFormatWins();
    void formatCoversOnlyItsBlock();
    void formatErrorRepeatsPerCell();
    void fontStateRestored();
    void finishPrintReportsEndPoint();
    void drawingError_data();
    void drawingError();
    void hugeSizesAreLimited_data();
    void hugeSizesAreLimited();

private:
    // Held in shared ownership with the ScopedPrompt, so tests can read the log the engine writes
    // into.
    std::shared_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScopedPrompt> m_scope;
};

void TestPrtCls::init()
{
    m_scope.reset(); // the old guard restores its predecessor first
    // A new prompt per test starts with an empty log; tests assert on m_prompt->log to count and
    // inspect messages.
    m_prompt = std::make_shared<ScriptedPrompt>();
    m_scope = std::make_unique<ScopedPrompt>(m_prompt);
}

void TestPrtCls::storedSettings()
{
    PrtCls grid;
    // A rate of 0 falls back to 1.0, as does -2 below. Only T switches line-off on, so passing 1
    // leaves it off.
    grid.PrintSetup(1, 5, 0, 3, 300, 1800, 30, 20, 30, 0, T);
    QCOMPARE(grid.Rate(), 1.0);
    QVERIFY(grid.PrintLineOff());
    grid.PrintSetup(1, 5, 0, 3, 300, 1800, 30, 20, 30, -2, 1);
    QCOMPARE(grid.Rate(), 1.0);
    QVERIFY2(!grid.PrintLineOff(), "only -1 counts as on");
    // Width 0 becomes 1 and negative colours become 0. Among the flags T, 1, F, T, the 1 does not
    // count as on, so only top and right stay set.
    grid.PrintBorder(0, -5, -1, T, 1, F, T);
    QCOMPARE(grid.BorderWidth(), 1);
    QCOMPARE(grid.BorderColor(), 0);
    QCOMPARE(grid.LineColor(), 0);
    QVERIFY(grid.BorderTopLine());
    QVERIFY(!grid.BorderDownLine());
    QVERIFY(!grid.BorderLeftLine());
    QVERIFY(grid.BorderRightLine());
    // As with the border flags, the 1 passed for WrapAuto reads as off.
    grid.PrintWrapSetup(T, 1, 15, 3);
    QVERIFY(grid.WordWarp());
    QVERIFY(!grid.WrapAuto());
}

void TestPrtCls::tableShape_data()
{
    QTest::addColumn<int>("rowStart");
    QTest::addColumn<int>("rowEnd");
    QTest::addColumn<int>("colEnd");
    QTest::addColumn<int>("recordCount");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("printCalls");
    QTest::addColumn<int>("lineCount");

    // An empty recordset draws nothing at all, not even rules or the heading.
    QTest::newRow("empty recordset") << 0 << 4 << 1 << 0 << QStringList{} << 0 << 0;
    // One row: top, bottom, left and two column rules.
    QTest::newRow("heading row only") << 0 << 0 << 1 << 3 << QStringList{"字段0", "字段1"} << 2 << 5;
    // Five ruled rows over two columns make 10 print calls, and rows 4 and 5 have no text. The 9
    // lines are 6 horizontal rules plus 3 vertical ones.
    QTest::newRow("five ruled rows, three records")
        << 1 << 5 << 1 << 3 << QStringList{"r1c0", "r1c1", "r2c0", "r2c1", "r3c0", "r3c1"} << 10 << 9;
    // Rows 5 and 6 show records 5 and 6, so the grid row picks the record rather than counting
    // from the first record.
    QTest::newRow("Rowstart 5") << 5 << 6 << 1 << 7 << QStringList{"r5c0", "r5c1", "r6c0", "r6c1"} << 4 << 6;
    QTest::newRow("Rowstart past the records") << 5 << 5 << 1 << 3 << QStringList{} << 2 << 5;
    // colEnd 2 over two fields adds a third ruled column, so the table has four vertical rules and
    // the extra cell shows no text.
    QTest::newRow("field beyond the fields is ruled but empty")
        << 1 << 1 << 2 << 1 << QStringList{"r1c0", "r1c1"} << 3 << 6;
}

void TestPrtCls::tableShape()
{
    QFETCH(int, rowStart);
    QFETCH(int, rowEnd);
    QFETCH(int, colEnd);
    QFETCH(int, recordCount);
    QFETCH(QStringList, texts);
    QFETCH(int, printCalls);
    QFETCH(int, lineCount);

    PrtCls grid;
    setUp(grid, rowStart, rowEnd, 0, colEnd);
    RecordingPrintObject po;
    // Fractional start points show that the unchanged end point is rounded: 1234.4 gives 1234 and
    // 99.5 gives 100.
    po.setCurrentX(1234.4);
    po.setCurrentY(99.5);
    Recordset rs = records(recordCount);
    draw(grid, po, rs);

    QCOMPARE(po.printedTexts(), texts);
    QCOMPARE(po.texts().size(), printCalls);
    QCOMPARE(po.lines().size(), lineCount);
    QVERIFY2(m_prompt->log.isEmpty(), qPrintable(m_prompt->log.value(0).text));
    if (recordCount == 0) {
        // nothing drawn: the end point is the unchanged current point
        QCOMPARE(grid.Lx(), 1234);
        QCOMPARE(grid.Ly(), 100);
    } else {
        // The end point is the table's bottom-right corner. For "five ruled rows" that is 100 + 2
        // × 1800 = 3700 across and 500 + 5 × 300 = 2000 down.
        QCOMPARE(grid.Lx(), int(LeftMag + (colEnd + 1) * ColWidth));
        QCOMPARE(grid.Ly(), int(Top + (rowEnd - rowStart + 1) * RowHeight));
    }
}

void TestPrtCls::headingThenRecords()
{
    PrtCls grid;
    setUp(grid, 0, 2, 0, 1);
    RecordingPrintObject po;
    Recordset rs = records(5);
    draw(grid, po, rs);
    // Row 0 gives the names; rows 1 and 2 give the first two of the five records.
    QCOMPARE(po.printedTexts(), (QStringList{"字段0", "字段1", "r1c0", "r1c1", "r2c0", "r2c1"}));
    QCOMPARE(rs.AbsolutePosition(), 3); // left after the last row printed
}

void TestPrtCls::cellPositions()
{
    PrtCls grid;
    setUp(grid, 1, 2, 0, 1, 1.5);
    // Each entry reads column-width. Column 0 becomes 3500 wide, so column 1 starts 3500 to the
    // right; at rate 1.5 that is (100 + 30 + 3500) × 1.5 = 5445.
    grid.Colwidth({QStringLiteral("0-3500")});
    RecordingPrintObject po;
    Recordset rs = records(2);
    draw(grid, po, rs);
    // x = (LeftMag + DefColPosition + colLeft) × Rate, y = (Top + DefRowPosition + j × RowHeight + NotwrapDistance) × Rate
    QCOMPARE(describe(po.texts()), (QStringList{"r1c0@195,795", "r1c1@5445,795", "r2c0@195,1245", "r2c1@5445,1245"}));
    // Ftx and Fty hold the position of the last text drawn, here r2c1.
    QCOMPARE(grid.Ftx(), 5445);
    QCOMPARE(grid.Fty(), 1245);
    QCOMPARE(po.texts().first().size, 9 * 1.5); // the entry size, scaled
}

void TestPrtCls::notwrapDistanceOnlyForWholeTexts()
{
    PrtCls grid;
    setUp(grid, 1, 1, 0, 1);
    // At 600 wide the long summary cannot fit and wrapping is off, so it is cut. A cut text gets
    // no NotWrap drop, while the short text does.
    grid.Colwidth({QStringLiteral("0-600")});
    RecordingPrintObject po;
    Recordset rs({"a", "b"}, {{QStringLiteral("会计凭证摘要很长的文字"), QStringLiteral("短")}});
    draw(grid, po, rs);
    const auto texts = po.texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[0].text.size() < 11 && !texts[0].text.isEmpty(), qPrintable(texts[0].text));
    QCOMPARE(texts[0].y, Top + DefRow);
    QCOMPARE(texts[1].text, QStringLiteral("短"));
    QCOMPARE(texts[1].y, Top + DefRow + NotWrap);
}

void TestPrtCls::zeroWidthColumn()
{
    PrtCls grid;
    setUp(grid, 1, 1, 0, 2);
    // Column 1 gets width 0, so its text is skipped and column 2 starts where column 1 began.
    grid.Colwidth({QStringLiteral("1-0")});
    RecordingPrintObject po;
    Recordset rs = records(1, 3);
    draw(grid, po, rs);
    QCOMPARE(po.printedTexts(), (QStringList{"r1c0", "r1c2"}));
    // The third recorded text is r1c2, at LeftMag + DefCol + 1800 because column 1 adds no width.
    QCOMPARE(po.texts()[2].x, LeftMag + DefCol + ColWidth);
}

void TestPrtCls::wrappedLines_data()
{
    QTest::addColumn<int>("wordWrap");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("expectedLines");
    // The 19-character text splits into lines of 4, 4, 4, 4 and 3. A limit of 0 lines draws
    // nothing, 9 draws all five, and wrap off keeps only the first line.
    QTest::newRow("WrapIncreaseRowCount 0 prints nothing") << T << 0 << 0;
    QTest::newRow("WrapIncreaseRowCount 3 prints three") << T << 3 << 3;
    QTest::newRow("WrapIncreaseRowCount 9 prints all") << T << 9 << 5;
    QTest::newRow("WordWarp off cuts") << F << 3 << 1;
}

void TestPrtCls::wrappedLines()
{
    QFETCH(int, wordWrap);
    QFETCH(int, maxLines);
    QFETCH(int, expectedLines);

    PrtCls grid;
    // a row tall enough for five lines, so none is drawn smaller
    const double rowHeight = 1300;
    grid.PrintSetup(1, 1, 0, 0, rowHeight, ColWidth, DefCol, DefRow, RightPos, 1, F);
    grid.PrintBorder(2, 255, 0x808080, T, T, T, T);
    grid.PrintWrapSetup(wordWrap, F, 15, maxLines);
    // four characters of 10 points (200 twips each) per line in 900 - 30
    grid.Colwidth({QStringLiteral("0-900")});
    RecordingPrintObject po;
    po.setFontsize(10);
    const QString text = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬");
    Recordset rs({"a"}, {{text}});
    draw(grid, po, rs);

    const QStringList printed = po.printedTexts();
    QCOMPARE(printed.size(), expectedLines);
    if (expectedLines == 0)
        return;
    // Whatever is drawn, the lines joined in order must be a prefix of the text.
    QVERIFY(text.startsWith(printed.join(QString())));
    // Line pitch is the wrap gap plus the height of one character at the current size.
    const double pitch = 15 + po.TextHeight(QStringLiteral("中"));
    for (int n = 0; n < printed.size(); ++n) {
        QCOMPARE(po.texts()[n].x, LeftMag + DefCol);
        // Wrapped lines start at the cell's top inset with no NotWrap drop, each one pitch below
        // the last.
        QCOMPARE(po.texts()[n].y, Top + DefRow + n * pitch);
    }
    if (wordWrap == T && maxLines >= 5)
        QCOMPARE(printed.join(QString()), text);
    // the rows keep their height while WrapAuto is off
    QCOMPARE(grid.Ly(), int(Top + rowHeight));
}

void TestPrtCls::wrapAutoGrowsRows()
{
    PrtCls grid;
    setUp(grid, 1, 2, 0, 0);
    // WrapAuto on lets a wrapped cell make its row taller.
    grid.PrintWrapSetup(T, T, 15, 3);
    grid.Colwidth({QStringLiteral("0-900")});
    RecordingPrintObject po;
    po.setFontsize(10);
    // Ten characters at four per line make three lines, so the first row grows by two pitches.
    Recordset rs({"a"}, {{QStringLiteral("一二三四五六七八九十")}, {QStringLiteral("短")}});
    draw(grid, po, rs);
    const double pitch = 15 + po.TextHeight(QStringLiteral("中"));
    // three lines push the next row down by two pitches
    QCOMPARE(po.texts().last().text, QStringLiteral("短"));
    // The short text drawn whole in the pushed-down row still gets its NotWrap drop.
    QCOMPARE(po.texts().last().y, Top + RowHeight + 2 * pitch + DefRow + NotWrap);
    // Ly carries the growth, rounded with qRound.
    QCOMPARE(grid.Ly(), qRound(Top + 2 * RowHeight + 2 * pitch));
}

void TestPrtCls::wrappedCellStaysInItsRow_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("colWidth");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number"); // must not be split between lines
    QTest::addColumn<bool>("whole");

    const QString account = QStringLiteral("1122 应收账款—华北区—北京市朝阳区星河科技发展有限公司—货款往来");
    QTest::newRow("three-line account name") << 1.0 << 2900.0 << account << QString() << true;
    QTest::newRow("three-line account name at 1.5") << 1.5 << 2900.0 << account << QString() << true;
    QTest::newRow("three-line account name at 0.5") << 0.5 << 2900.0 << account << QString() << true;
    QTest::newRow("three lines even when smaller") << 1.0 << 2900.0
                                                   << account + QStringLiteral("—其他应收款项明细及备注说明") << QString()
                                                   << true;
    // "单价:37" fits a line of 700, "单价:378" does not
    QTest::newRow("number goes to the next line") << 1.0 << 760.0 << QStringLiteral("单价:3785.64") << "3785.64" << true;
    QTest::newRow("number wider than a line") << 1.0 << 660.0 << QStringLiteral("单价:3785.64") << "3785.64" << true;
    QTest::newRow("sign and thousands separators")
        << 1.0 << 1000.0 << QStringLiteral("差额:-12,345.67元整") << "-12,345.67" << true;
    QTest::newRow("number after text on a later line")
        << 1.0 << 1200.0 << QStringLiteral("本月材料采购单价:3785.64元") << "3785.64" << true;
    // Three copies of the account name cannot fit three lines even at the smallest size, so this
    // row expects a cut text.
    QTest::newRow("too long even at the floor") << 1.0 << 900.0 << account + account + account << QString() << false;
}

// Wrapped lines stay between the row's rules and keep a number whole;
// the text is drawn smaller instead, down to a floor.
void TestPrtCls::wrappedCellStaysInItsRow()
{
    QFETCH(double, rate);
    QFETCH(double, colWidth);
    QFETCH(QString, text);
    QFETCH(QString, number);
    QFETCH(bool, whole);

    PrtCls grid;
    RecordingPrintObject po;
    drawEntryCell(grid, po, text, colWidth, rate);
    const auto texts = po.texts();
    QVERIFY(!texts.isEmpty());
    QString drawn;
    // Offsets into the joined text where each new line begins.
    QList<qsizetype> breaks;
    for (const auto &t : texts) {
        po.setFontname(t.font);
        po.setFontsize(t.size);
        const QString where = QStringLiteral("%1@%2,%3 size %4").arg(t.text).arg(t.x).arg(t.y).arg(t.size);
        // Every line must stay between the row's text top, (Top + 60) × rate, and the row's bottom
        // rule, with half a twip of tolerance.
        QVERIFY2(t.y >= (Top + 60) * rate && t.y + po.TextHeight(t.text) <= (Top + 600) * rate + 0.5, qPrintable(where));
        // Shrinking never goes below MinWrapPoints nor above the format's 9 points, both scaled by
        // rate. All lines share one size.
        QVERIFY2(t.size >= PrtCls::MinWrapPoints * rate && t.size <= 9 * rate, qPrintable(where));
        QCOMPARE(t.size, texts.first().size);
        if (!drawn.isEmpty())
            breaks << drawn.size();
        drawn += t.text;
    }
    if (whole) {
        QCOMPARE(drawn, text);
    } else { // cut only at the floor size
        // Cutting is allowed only once the size has reached the floor.
        QVERIFY2(text.startsWith(drawn) && drawn.size() < text.size(), qPrintable(drawn));
        QCOMPARE(texts.first().size, PrtCls::MinWrapPoints * rate);
    }
    if (!number.isEmpty()) {
        const qsizetype at = text.indexOf(number);
        for (const qsizetype b : breaks)
            QVERIFY2(b <= at || b >= at + number.size(), qPrintable(describe(texts).join(u'|')));
    }
}

void TestPrtCls::textsThatFitKeepTheirPlace_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("colWidth");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ops");
    // x 160 is LeftMag + DefCol + POSITION. The single line sits at 500 + 60 + 150 = 710.
    QTest::newRow("one line") << 1.0 << 2900.0 << QStringLiteral("1002 银行存款")
                              << QStringList{QStringLiteral("1002 银行存款@160,710/9")};
    const QString twoLines = QStringLiteral("1122 应收账款—华北区—北京市朝阳区星河科技");
    // Two lines start at 560 with no notwrap drop, and the second line sits one pitch lower.
    QTest::newRow("two lines") << 1.0 << 2900.0 << twoLines
                               << QStringList{QStringLiteral("1122 应收账款—华北区—北京市朝@160,560/9"),
                                              QStringLiteral("阳区星河科技@160,765/9")};
    // At rate 1.5 every coordinate and the 9-point size scale: 160 gives 240, 560 gives 840, and
    // the size becomes 13.5.
    QTest::newRow("two lines at 1.5") << 1.5 << 2900.0 << twoLines
                                      << QStringList{QStringLiteral("1122 应收账款—华北区—北京市朝@240,840/13.5"),
                                                     QStringLiteral("阳区星河科技@240,1145.5/13.5")};
    // The break falls at the space, so both numbers stay whole and the second line keeps its
    // leading space.
    QTest::newRow("break between numbers") << 1.0 << 760.0 << QStringLiteral("编号:12 345678")
                                           << QStringList{QStringLiteral("编号:12@160,560/9"),
                                                          QStringLiteral(" 345678@160,765/9")};
}

// A wrapped text that already fits its row is drawn as before, at its own size.
void TestPrtCls::textsThatFitKeepTheirPlace()
{
    QFETCH(double, rate);
    QFETCH(double, colWidth);
    QFETCH(QString, text);
    QFETCH(QStringList, ops);
    PrtCls grid;
    RecordingPrintObject po;
    drawEntryCell(grid, po, text, colWidth, rate);
    QStringList got;
    for (const auto &t : po.texts())
        got << QStringLiteral("%1@%2,%3/%4").arg(t.text).arg(t.x).arg(t.y).arg(t.size);
    QCOMPARE(got, ops);
}

void TestPrtCls::rightAlignedOverhang()
{
    PrtCls grid;
    setUp(grid, 1, 2, 0, 0);
    grid.Colwidth({QStringLiteral("0-1000")});
    // Format rows count from the first drawn row, so rows 0-1 cover both records. ALIGN1
    // right-aligns them in red at 10 points.
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND1COLSTART0COLEND0FONT宋体SIZE10COLOR255ALIGN1POSITION30")});
    RecordingPrintObject po;
    // 10 digits of 100 twips: wider than the column less its inset, narrower than column plus inset
    Recordset rs({"amount"}, {{QStringLiteral("1234567.89")}, {QStringLiteral("12,345,678.90")}});
    draw(grid, po, rs);
    const auto texts = po.texts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0].text, QStringLiteral("1234567.89"));
    po.setFontsize(10);
    // A right-aligned text ends RightPos short of the column's right edge: 100 + 1000 − 30 = 1070.
    QCOMPARE(texts[0].x + po.TextWidth(texts[0].text), LeftMag + 1000 - RightPos);
    // The first amount fits once the overhang is allowed, so it counts as whole and gets the
    // NotWrap drop.
    QCOMPARE(texts[0].y, Top + DefRow + NotWrap);
    QCOMPARE(texts[0].color, 255);
    QCOMPARE(texts[0].size, 10.0);
    // too wide even with the overhang: cut, still ending at the same place
    QVERIFY(texts[1].text.size() < 13);
    QCOMPARE(texts[1].x + po.TextWidth(texts[1].text), LeftMag + 1000 - RightPos);
    // The cut second amount lands at its row's top inset with no drop.
    QCOMPARE(texts[1].y, Top + RowHeight + DefRow);
}

void TestPrtCls::centredText()
{
    PrtCls grid;
    // Rate 2 doubles the 11-point format size to 22.
    setUp(grid, 0, 0, 0, 0, 2);
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND0COLSTART0COLEND0FONT宋体SIZE11COLOR16711935ALIGN2POSITION30")});
    RecordingPrintObject po;
    Recordset rs({"摘要"}, {{1}});
    draw(grid, po, rs);
    const auto t = po.texts().value(0);
    QCOMPARE(t.text, QStringLiteral("摘要"));
    QCOMPARE(t.size, 22.0);
    po.setFontsize(22);
    // Centring ignores DefCol: x is the scaled left edge plus half the space the text leaves free
    // in the scaled column.
    QCOMPARE(t.x, LeftMag * 2 + (ColWidth * 2 - po.TextWidth(t.text)) / 2);
}

void TestPrtCls::unknownAlignPrintsNothing()
{
    PrtCls grid;
    setUp(grid, 0, 0, 0, 1);
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND0COLSTART0COLEND0FONT宋体SIZE10COLOR0ALIGN3POSITION30")});
    RecordingPrintObject po;
    Recordset rs = records(1);
    draw(grid, po, rs);
    // ALIGN3 on cell (0,0) suppresses 字段0, while 字段1 falls outside the format and prints as usual.
    QCOMPARE(po.printedTexts(), QStringList{"字段1"});
}

void TestPrtCls::endPointDividedByRate_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("lineOff");
    QTest::newRow("rate 1.5 ruled") << 1.5 << F;
    QTest::newRow("rate 1.5 overlay") << 1.5 << T;
    QTest::newRow("rate 0.5 ruled") << 0.5 << F;
    QTest::newRow("rate 1.12 overlay") << 1.12 << T;
}

void TestPrtCls::endPointDividedByRate()
{
    QFETCH(double, rate);
    QFETCH(int, lineOff);
    PrtCls grid;
    setUp(grid, 1, 3, 0, 1, rate, lineOff);
    RecordingPrintObject po;
    Recordset rs = records(3);
    draw(grid, po, rs);
    const double right = LeftMag + 2 * ColWidth;
    const double bottom = Top + 3 * RowHeight;
    // Lx and Ly are scaled by rate. At 1.5 the right edge 3700 comes out near 5550, and dividing
    // back must land within one twip.
    QVERIFY2(qAbs(grid.Lx() / rate - right) <= 1, qPrintable(QString::number(grid.Lx())));
    QVERIFY2(qAbs(grid.Ly() / rate - bottom) <= 1, qPrintable(QString::number(grid.Ly())));
    // Rules are drawn only when line-off is F.
    QCOMPARE(po.lines().isEmpty(), lineOff == T);
}

void TestPrtCls::borderFlagsChooseWidths()
{
    PrtCls grid;
    setUp(grid, 1, 2, 0, 1);
    // Width 3 and colour 255 go to the outer rules whose flag is on. Rules with the flag off keep
    // colour 255 at width 1, and inner rules take 0x00FF00 at width 1.
    grid.PrintBorder(3, 255, 0x00FF00, T, F, T, F);
    RecordingPrintObject po;
    Recordset rs = records(2);
    draw(grid, po, rs);
    QStringList got;
    for (const auto &l : po.lines())
        got << QStringLiteral("%1,%2-%3,%4 c%5 w%6").arg(l.x1).arg(l.y1).arg(l.x2).arg(l.y2).arg(l.color).arg(l.width);
    QCOMPARE(got, (QStringList{
                      "100,500-3700,500 c255 w3",   // top, BorderTopLine
                      "100,800-3700,800 c65280 w1", // inner rule
                      "100,1100-3700,1100 c255 w1", // bottom, BorderDownLine off
                      "100,500-100,1100 c255 w3",   // left, BorderLeftLine
                      "1900,500-1900,1100 c65280 w1",
                      "3700,500-3700,1100 c255 w1", // right, BorderRightLine off
                  }));
    // The print object's draw width is back to 1 afterwards.
    QCOMPARE(po.DrawWidth(), 1);
}

void TestPrtCls::printLineOffDrawsNoRules()
{
    PrtCls grid;
    setUp(grid, 1, 1, 0, 1, 1, T);
    RecordingPrintObject po;
    Recordset rs = records(1);
    draw(grid, po, rs);
    QVERIFY(po.lines().isEmpty());
    QCOMPARE(po.printedTexts(), (QStringList{"r1c0", "r1c1"}));
    // With rules off, the current point is still left at the table's bottom-right corner.
    QCOMPARE(po.CurrentX(), LeftMag + 2 * ColWidth);
    QCOMPARE(po.CurrentY(), Top + RowHeight);
}

void TestPrtCls::nudges()
{
    for (const int lineOff : {T, F}) {
        PrtCls grid;
        setUp(grid, 1, 1, 0, 1, 1, lineOff);
        // Entries read column-shift. Only the first entry for column 1 applies, so the 200 is
        // ignored, and the "0" entry changes nothing here.
        grid.TinMoveLeftRight({QStringLiteral("1--50"), QStringLiteral("1-200"), QStringLiteral("0")});
        RecordingPrintObject po;
        Recordset rs = records(1);
        draw(grid, po, rs);
        // The shift moves text only when line-off is T; with rules drawn the text stays put.
        const double shift = lineOff == T ? -50 : 0;
        QCOMPARE(po.texts()[0].x, LeftMag + DefCol);
        QCOMPARE(po.texts()[1].x, LeftMag + DefCol + ColWidth + shift);
    }
}

void TestPrtCls::columnWidthFirstEntryWins()
{
    PrtCls grid;
    setUp(grid, 1, 1, 0, 2);
    // The entry "2500" names no column and is not kept.
    grid.Colwidth({QStringLiteral("0-3500"), QStringLiteral("2500")});
    // Column 0 already has a width, so "0-100" is dropped and only "1-1000" is added, leaving two
    // entries.
    grid.Colwidth({QStringLiteral("0-100"), QStringLiteral("1-1000")});
    QCOMPARE(grid.columnWidths().size(), 2);
    RecordingPrintObject po;
    Recordset rs = records(1, 3);
    draw(grid, po, rs);
    QCOMPARE(po.texts()[1].x, LeftMag + DefCol + 3500);
    // Column 2 starts after 3500 + 1000.
    QCOMPARE(po.texts()[2].x, LeftMag + DefCol + 4500);
}

void TestPrtCls::listsConsumedByEveryTable()
{
    PrtCls grid;
    setUp(grid, 1, 1, 0, 1);
    grid.PrintBorder(3, 255, 255, T, T, T, T);
    grid.Colwidth({QStringLiteral("0-3500")});
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND0COLSTART0COLEND1FONT黑体SIZE12COLOR255ALIGN0POSITION0")});
    grid.TinMoveLeftRight({QStringLiteral("0-10")});
    RecordingPrintObject po;
    Recordset rs = records(1);
    draw(grid, po, rs);
    // PrintData empties the width, format and nudge lists, so each table must set them again.
    QVERIFY(grid.columnWidths().isEmpty());
    QVERIFY(grid.cellFormats().isEmpty());
    QVERIFY(grid.columnNudges().isEmpty());

    po.clear();
    Recordset again = records(1);
    draw(grid, po, again);
    // The second table falls back to default widths and the entry font, while border settings
    // survive.
    QCOMPARE(po.texts()[1].x, LeftMag + DefCol + ColWidth);
    QCOMPARE(po.texts()[1].font, QStringLiteral("宋体"));
    QCOMPARE(po.lines().first().width, 3); // the border settings stay
}

void TestPrtCls::firstFormatWins()
{
    PrtCls grid;
    setUp(grid, 1, 1, 0, 0);
    // Both strings cover cell (0,0); the first matching one decides size, colour and font.
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND0COLSTART0COLEND0FONT宋体SIZE12COLOR255ALIGN0POSITION0"),
         QStringLiteral("ROWSTART0ROWEND4COLSTART0COLEND4FONT黑体SIZE8COLOR65280ALIGN0POSITION0")});
    RecordingPrintObject po;
    Recordset rs = records(1, 1);
    draw(grid, po, rs);
    QCOMPARE(po.texts()[0].size, 12.0);
    QCOMPARE(po.texts()[0].color, 255);
    QCOMPARE(po.texts()[0].font, QStringLiteral("宋体"));
}

void TestPrtCls::formatCoversOnlyItsBlock()
{
    PrtCls grid;
    setUp(grid, 0, 1, 0, 2);
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND0COLSTART1COLEND1FONT 宋体 SIZE10COLOR255ALIGN1POSITION30")});
    RecordingPrintObject po;
    Recordset rs = records(1, 3);
    draw(grid, po, rs);
    for (const auto &t : po.texts()) {
        const bool styled = t.text == QStringLiteral("字段1");
        QCOMPARE(t.color, styled ? 255 : 0);
        QCOMPARE(t.font, styled ? QStringLiteral(" 宋体 ") : QStringLiteral("宋体"));
    }
}

void TestPrtCls::formatErrorRepeatsPerCell()
{
    PrtCls grid;
    setUp(grid, 1, 2, 0, 1);
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND0COLSTART0COLEND0FONT宋体SIZE12COLOR255ALIGN0POSITION0"),
         QStringLiteral("ROWSTART0COLSTART0COLEND9FONTxSIZE9")});
    RecordingPrintObject po;
    Recordset rs = records(2);
    draw(grid, po, rs);
    // every cell but (0,0) reaches the broken string; drawing goes on
    QCOMPARE(m_prompt->log.size(), 3);
    for (const auto &e : m_prompt->log) {
        QCOMPARE(e.icon, Prompt::Icon::Information);
        QCOMPARE(e.caption, QStringLiteral("Information"));
        QCOMPARE(e.text, QStringLiteral("FONT：ROWSTART，ROWEND，COLSTART，COLEND\r\nFONT,SIZE,COLOR,ALIGN,POSITION"));
    }
    // A broken format does not stop drawing; all texts still appear.
    QCOMPARE(po.printedTexts(), (QStringList{"r1c0", "r1c1", "r2c0", "r2c1"}));
}

void TestPrtCls::fontStateRestored()
{
    PrtCls grid;
    setUp(grid, 0, 1, 0, 1, 1.3);
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND1COLSTART0COLEND1FONT黑体SIZE15COLOR255ALIGN0POSITION0")});
    RecordingPrintObject po;
    po.setFontname(QStringLiteral("楷体"));
    po.setFontsize(7.5);
    po.setForeColor(0x123456);
    Recordset rs = records(1);
    RecordsetTable table(rs);
    // The bold flag is T, so text is drawn bold.
    grid.PrintData(&po, Top, LeftMag, table, NotWrap, 10, QStringLiteral("宋体"), T);
    QVERIFY(po.texts()[0].bold);
    // Font name, size, colour, bold and draw width on the print object are all put back after
    // drawing.
    QCOMPARE(po.Fontname(), QStringLiteral("楷体"));
    QCOMPARE(po.Fontsize(), 7.5);
    QCOMPARE(po.ForeColor(), 0x123456);
    QCOMPARE(po.FontBold(), false);
    QCOMPARE(po.DrawWidth(), 1);
}

void TestPrtCls::finishPrintReportsEndPoint()
{
    PrtCls grid;
    setUp(grid, 1, 1, 0, 1);
    QList<int> seen;
    // FinishPrint receives Lx, Ly, Ftx and Fty by reference once a table is done.
    grid.FinishPrint = [&seen](int &x, int &y, int &fx, int &fy) { seen = {x, y, fx, fy}; };
    RecordingPrintObject po;
    Recordset rs = records(1);
    draw(grid, po, rs);
    // 3700 and 800 are the table's corner; 1930 and 530 are where r1c1 was drawn.
    QCOMPARE(seen, (QList<int>{3700, 800, int(LeftMag + DefCol + ColWidth), int(Top + DefRow + NotWrap)}));
}

void TestPrtCls::drawingError_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("fontRestored");
    QTest::newRow("closed recordset") << "closed" << "Operation is not allowed when the object is closed." << true;
    QTest::newRow("field index out of range")
        << "field" << "Item cannot be found in the collection corresponding to the requested name or ordinal." << true;
    QTest::newRow("fault while printing") << "print" << "Disk full" << true;
    QTest::newRow("printer fault") << "printer" << "Printer out of paper" << false;
}

void TestPrtCls::drawingError()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, fontRestored);

    PrtCls grid;
    // A colStart of -1 asks for a field that does not exist, which gives the out-of-range error.
    setUp(grid, 1, 2, kind == QLatin1String("field") ? -1 : 0, 1);
    grid.setLx(77);
    grid.setLy(88);
    bool finished = false;
    grid.FinishPrint = [&finished](int &, int &, int &, int &) { finished = true; };
    grid.Colwidth({QStringLiteral("0-3500")});
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND4COLSTART0COLEND4FONT黑体SIZE20COLOR255ALIGN0POSITION0")});
    grid.TinMoveLeftRight({QStringLiteral("0-10")});

    RecordingPrintObject po;
    po.setFontsize(9);
    // The recording object is set to fail on a print with this message. The "printer" variant
    // passes true as a third argument.
    if (kind == QLatin1String("print"))
        po.failAtPrint(1, message);
    else if (kind == QLatin1String("printer"))
        po.failAtPrint(1, message, true);
    Recordset rs = records(2);
    // Drawing from a closed recordset gives the closed-object error.
    if (kind == QLatin1String("closed"))
        rs.Close();
    draw(grid, po, rs);

    // Each failure gives exactly one Information prompt carrying the error's own text.
    QCOMPARE(m_prompt->log.size(), 1);
    QCOMPARE(m_prompt->log[0].caption, QStringLiteral("Information"));
    QCOMPARE(m_prompt->log[0].text, message);
    // On failure Lx and Ly keep their earlier values, FinishPrint is not called, and the per-table
    // lists are emptied.
    QCOMPARE(grid.Lx(), 77);
    QCOMPARE(grid.Ly(), 88);
    QVERIFY(!finished);
    QVERIFY(grid.columnWidths().isEmpty());
    QVERIFY(grid.cellFormats().isEmpty());
    QVERIFY(grid.columnNudges().isEmpty());
    if (fontRestored) {
        QCOMPARE(po.Fontsize(), 9.0);
        QCOMPARE(po.Fontname(), QStringLiteral("宋体"));
        QCOMPARE(po.ForeColor(), 0);
    } else {
        // After the printer fault the format's 20-point size is left on the print object.
        QCOMPARE(po.Fontsize(), 20.0);
    }

    // the next table starts afresh
    m_prompt->log.clear();
    po.clear();
    setUp(grid, 1, 1, 0, 1);
    Recordset next = records(1);
    draw(grid, po, next);
    QVERIFY(m_prompt->log.isEmpty());
    QCOMPARE(po.texts()[1].x, LeftMag + DefCol + ColWidth);
    // The next table uses whatever size the print object holds at entry, so a font left at 20
    // carries over.
    QCOMPARE(po.texts()[1].size, fontRestored ? 9.0 : 20.0); // the entry size of this table
}

// A width, nudge or position of 1e24 (a stored overlay value) is limited
// before it is drawn or turned into Lx/Ly: everything stays finite and
// within the engine's limit scaled by the rate.
void TestPrtCls::hugeSizesAreLimited_data()
{
    QTest::addColumn<double>("huge");
    QTest::newRow("1e24") << 1e24;
    QTest::newRow("-1e24") << -1e24;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
}

void TestPrtCls::hugeSizesAreLimited()
{
    QFETCH(double, huge);
    const double rate = 1.12;
    // Several limited sizes can add up in one coordinate, so the bound allows eight of them.
    const double limit = VbNumber::MaxTwips * rate * 8; // a few limited sizes add up
    const QString big = QString::number(huge, 'g', 17);
    PrtCls grid;
    // Every size argument gets the extreme value, with line-off T, so shifts and positions all
    // apply.
    grid.PrintSetup(1, 2, 0, 1, huge, huge, huge, huge, huge, rate, T);
    grid.PrintBorder(2, 0, 0, T, T, T, T);
    grid.PrintWrapSetup(T, T, huge, 3);
    grid.Colwidth({QStringLiteral("0-") + big});
    grid.TinMoveLeftRight({QStringLiteral("1-") + big});
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART0ROWEND1COLSTART1COLEND1FONT宋体SIZE10COLOR0ALIGN0POSITION") + big});
    RecordingPrintObject po;
    Recordset rs = records(2);
    RecordsetTable table(rs);
    grid.PrintData(&po, huge, huge, table, huge, 10, QStringLiteral("宋体"), F);
    // Extreme values must not raise any prompt.
    QVERIFY2(m_prompt->log.isEmpty(), qPrintable(m_prompt->log.isEmpty() ? QString() : m_prompt->log.first().text));
    if (!std::isnan(huge)) // NaN sizes read as 0: nothing fits
        QVERIFY(!po.texts().isEmpty());
    for (const auto &t : po.texts()) {
        QVERIFY2(std::isfinite(t.x) && std::isfinite(t.y), qPrintable(t.text));
        QVERIFY2(std::abs(t.x) <= limit && std::abs(t.y) <= limit, qPrintable(QStringLiteral("%1@%2,%3").arg(t.text).arg(t.x).arg(t.y)));
    }
    // The end points are checked against the same bound as the text positions.
    QVERIFY(std::abs(double(grid.Lx())) <= limit);
    QVERIFY(std::abs(double(grid.Ly())) <= limit);
    QVERIFY(std::abs(double(grid.Ftx())) <= limit);
    QVERIFY(std::abs(double(grid.Fty())) <= limit);
}

QTEST_MAIN(TestPrtCls)
#include "tst_prtcls.moc"
