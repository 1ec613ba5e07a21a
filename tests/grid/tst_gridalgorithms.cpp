// The pure pieces of the grid engine: number reading, rounding, column
// positions, cell format strings and text fitting.
#include "grid/CellFormat.h"
#include "grid/ColumnLayout.h"
#include "grid/TextFit.h"
#include "grid/TextWrap.h"
#include "grid/VbNumber.h"

#include <QTest>

using namespace korvada;

class TestGridAlgorithms : public QObject
{
    Q_OBJECT

private slots:
    void val_data();
    void val();
    void roundHalfEven_data();
    void roundHalfEven();
    void columnLayout_data();
    void columnLayout();
    void parseCellFormat_data();
    void parseCellFormat();
    void fit_data();
    void fit();
    void numberStart_data();
    void numberStart();
    void wrap_data();
    void wrap();
};

// VbNumber::val reads a leading number and ignores blanks anywhere in it (" 1 2 " gives 12). It
// stops at the first character that cannot continue the number, such as a second point or Chinese
// text. It drops an exponent marker with no digits ("1E" gives 1) and returns 0 when no number
// starts the text, including after a doubled sign.
void TestGridAlgorithms::val_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("integer") << "3500" << 3500.0;
    QTest::newRow("trailing text") << "12abc" << 12.0;
    QTest::newRow("blanks inside") << " 1 2 " << 12.0;
    QTest::newRow("negative fraction") << "-3.5" << -3.5;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("unfinished exponent") << "1E" << 1.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("double sign") << "--1" << 0.0;
    QTest::newRow("leading point") << ".5x" << 0.5;
    QTest::newRow("chinese after") << "10宋体" << 10.0;
}

void TestGridAlgorithms::val()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(VbNumber::val(text), expected);
}

// Ties go to the even neighbour (0.5→0, 1.5→2, 2.5→2, -2.5→-2); other values go to the nearest
// integer.
void TestGridAlgorithms::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("2.4") << 2.4 << 2.0;
    QTest::newRow("2.6") << 2.6 << 3.0;
    QTest::newRow("4095.5") << 4095.5 << 4096.0;
}

void TestGridAlgorithms::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(VbNumber::roundHalfEven(value), expected);
}

// Each right edge is the previous rounded edge plus the raw width, rounded half to even; a
// column's width is the difference of its edges. For widths 2.5, 2.5, 2.5: 0+2.5→2, 2+2.5→4,
// 4+2.5→6, hence widths 2,2,2. For 3.5, 1000.5: 3.5→4, then 1004.5→1004.
void TestGridAlgorithms::columnLayout_data()
{
    QTest::addColumn<QList<double>>("widths");
    QTest::addColumn<QList<double>>("left");
    QTest::addColumn<QList<double>>("width");
    QTest::addColumn<double>("total");
    QTest::newRow("whole widths") << QList<double>{3500, 1800, 1000} << QList<double>{0, 3500, 5300}
                                  << QList<double>{3500, 1800, 1000} << 6300.0;
    // Running sums are rounded, so the edges drift from left + rounded width.
    QTest::newRow("halves to even") << QList<double>{2.5, 2.5, 2.5} << QList<double>{0, 2, 4} << QList<double>{2, 2, 2}
                                    << 6.0;
    QTest::newRow("half after odd edge") << QList<double>{3.5, 1000.5} << QList<double>{0, 4} << QList<double>{4, 1000}
                                         << 1004.0;
    QTest::newRow("zero width") << QList<double>{1800, 0, 1800} << QList<double>{0, 1800, 1800}
                                << QList<double>{1800, 0, 1800} << 3600.0;
    // No columns give empty lists and a total of 0.
    QTest::newRow("no columns") << QList<double>{} << QList<double>{} << QList<double>{} << 0.0;
}

void TestGridAlgorithms::columnLayout()
{
    QFETCH(QList<double>, widths);
    QFETCH(QList<double>, left);
    QFETCH(QList<double>, width);
    QFETCH(double, total);
    const ColumnLayout layout = ColumnLayout::compute(widths);
    QCOMPARE(layout.left, left);
    QCOMPARE(layout.width, width);
    QCOMPARE(layout.total, total);
}

// Keywords must appear in the order ROWSTART ROWEND COLSTART COLEND FONT SIZE COLOR ALIGN
// POSITION. A field is written only once the keyword after it is found, and the first failure
// stops all writing: with POSITION missing, colour is stored but align keeps 7.
void TestGridAlgorithms::parseCellFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // rowStart,rowEnd,colStart,colEnd,color,align as ints; then font, size, position
    QTest::addColumn<QList<int>>("ints");
    QTest::addColumn<QString>("font");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("position");

    // Every case starts from rows 7-8, columns 7-8, "OLD", 99 pt, colour 7, align 7, position 7.
    const QList<int> old{7, 8, 7, 8, 7, 7};
    QTest::newRow("renderer example") << "ROWSTART0ROWEND4COLSTART2COLEND4FONT宋体SIZE10COLOR0ALIGN1POSITION30" << true
                                      << QList<int>{0, 4, 2, 4, 0, 1} << "宋体" << 10.0 << 30.0;
    // The integer fields round half to even (0.5→0, 2.5→2, 1.5→2, 3.5→4, 255.5→256); size and
    // position keep their fractions.
    QTest::newRow("fractions kept or rounded")
        << "ROWSTART0.5ROWEND2.5COLSTART1.5COLEND3.5FONT宋体SIZE4.95COLOR255.5ALIGN1.5POSITION30.5" << true
        << QList<int>{0, 2, 2, 4, 256, 2} << "宋体" << 4.95 << 30.5;
    QTest::newRow("font verbatim with blanks") << "ROWSTART0ROWEND0COLSTART1COLEND1FONT 宋 体 SIZE10COLOR16711680ALIGN0POSITION0"
                                               << true << QList<int>{0, 0, 1, 1, 16711680, 0} << " 宋 体 " << 10.0 << 0.0;
    QTest::newRow("blanks inside numbers") << "ROWSTART 1 2ROWEND 13COLSTART0COLEND0FONTxSIZE 1 0COLOR0ALIGN0POSITION 3 0"
                                           << true << QList<int>{12, 13, 0, 0, 0, 0} << "x" << 10.0 << 30.0;
    QTest::newRow("value without number") << "ROWSTART0ROWEND1COLSTART0COLEND1FONTxSIZEbigCOLORredALIGN1POSITION"
                                          << true << QList<int>{0, 1, 0, 1, 0, 1} << "x" << 0.0 << 0.0;
    // SIZE is matched at its first occurrence, directly after FONT. The font is therefore empty,
    // and the size value "XSIZE10" reads as 0.
    QTest::newRow("first occurrence of a keyword") << "ROWSTART0ROWEND1COLSTART0COLEND1FONTSIZEXSIZE10COLOR0ALIGN0POSITION0"
                                                   << true << QList<int>{0, 1, 0, 1, 0, 0} << "" << 0.0 << 0.0;
    QTest::newRow("missing ROWEND fails at once") << "ROWSTART0COLSTART1COLEND1FONTxSIZE10COLOR0ALIGN0POSITION0" << false
                                                  << old << "OLD" << 99.0 << 7.0;
    QTest::newRow("out of order keeps what was read")
        << "ROWSTART3COLSTART1ROWEND2COLEND1FONTxSIZE10COLOR0ALIGN0POSITION0" << false
        << QList<int>{3, 8, 7, 8, 7, 7} << "OLD" << 99.0 << 7.0;
    QTest::newRow("missing POSITION") << "ROWSTART1ROWEND2COLSTART3COLEND4FONTxSIZE5COLOR6ALIGN2" << false
                                      << QList<int>{1, 2, 3, 4, 6, 7} << "x" << 5.0 << 7.0;
    QTest::newRow("empty string") << "" << false << old << "OLD" << 99.0 << 7.0;
    // The colour value overflows 32 bits, so parsing fails at COLOR. Font and size, written
    // earlier, stay changed.
    QTest::newRow("colour beyond 32 bits") << "ROWSTART1ROWEND2COLSTART3COLEND4FONTxSIZE5COLOR99999999999ALIGN2POSITION1"
                                           << false << QList<int>{1, 2, 3, 4, 7, 7} << "x" << 5.0 << 7.0;
}

void TestGridAlgorithms::parseCellFormat()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QList<int>, ints);
    QFETCH(QString, font);
    QFETCH(double, size);
    QFETCH(double, position);

    CellFormat f;
    f.rowStart = 7;
    f.rowEnd = 8;
    f.colStart = 7;
    f.colEnd = 8;
    f.font = QStringLiteral("OLD");
    f.size = 99;
    f.color = 7;
    f.align = 7;
    f.position = 7;
    QCOMPARE(CellFormat::parse(text, f), ok);
    QCOMPARE((QList<int>{f.rowStart, f.rowEnd, f.colStart, f.colEnd, f.color, f.align}), ints);
    QCOMPARE(f.font, font);
    QCOMPARE(f.size, size);
    QCOMPARE(f.position, position);
}

namespace {
// ASCII letters are half as wide as "中"; "W" is wider than "中"; a combining
// mark and a zero-width space take no room (a word joiner, here, does). A surrogate pair cut in half measures as a wide box, so
// adding its second half makes the prefix narrower.
double fakeWidth(const QString &s)
{
    // A high surrogate with its low half counts 100 and the low half 0; alone it counts 300.
    double w = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate())
            w += i + 1 < s.size() && s.at(i + 1).isLowSurrogate() ? 100 : 300;
        else if (c.isLowSurrogate() || c == QChar(0x0301) || c == QChar(0x200B))
            w += 0;
        else
            w += c == u'W' ? 150 : (c.unicode() < 128 ? 50 : 100);
    }
    return w;
}
} // namespace

// fit returns the prefix that stays strictly narrower than the width: "中中" at 200 keeps only "中",
// because 200 is not below 200. For "ab中文cd" at 330, "ab中文" measures 300, but adding "c" makes
// 350. consumed counts UTF-16 units, so a whole surrogate pair adds 2.
void TestGridAlgorithms::fit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fitWidth");
    QTest::addColumn<QString>("fitted");
    QTest::addColumn<int>("consumed");
    QTest::addColumn<bool>("more");
    // Empty text reports no more; non-empty text with zero or negative width fits nothing but
    // reports more.
    QTest::newRow("empty text") << "" << 1000.0 << "" << 0 << false;
    QTest::newRow("empty text, negative width") << "" << -30.0 << "" << 0 << false;
    QTest::newRow("all fits") << "abc" << 1000.0 << "abc" << 3 << false;
    QTest::newRow("single character") << "a" << 1000.0 << "a" << 1 << false;
    QTest::newRow("cut chinese") << "中文字符测试" << 350.0 << "中文字" << 3 << true;
    QTest::newRow("reaching the width does not fit") << "中中" << 200.0 << "中" << 1 << true;
    QTest::newRow("mixed half and full width") << "ab中文cd" << 330.0 << "ab中文" << 4 << true;
    // The guessed prefix is trusted: nothing fits, yet one character is consumed.
    QTest::newRow("wide prefix trusted") << "WWWW" << 300.0 << "" << 1 << true;
    // A guess past the end starts one character before it, trusting the rest.
    QTest::newRow("guess past the end") << "WWWWWWWW" << 900.0 << "" << 6 << true;
    QTest::newRow("guess past the end, last reaches") << "WWW" << 400.0 << "WW" << 2 << true;
    QTest::newRow("zero width column") << "abc" << -30.0 << "" << 0 << true;
    QTest::newRow("zero fit width") << "a" << 0.0 << "" << 0 << true;
    // The first prefix that reaches the width decides, even when a longer one
    // measures narrower again.
    QTest::newRow("half surrogate pair at the start position")
        << QStringLiteral("a\U00020000bc") << 300.0 << "" << 1 << true;
    QTest::newRow("half surrogate pair after the start position")
        << QStringLiteral("abcd\U00020000e") << 350.0 << "abcd" << 4 << true;
    QTest::newRow("surrogate pair fits whole") << QStringLiteral("a\U00020000") << 1000.0
                                               << QStringLiteral("a\U00020000") << 3 << false;
    QTest::newRow("combining mark adds nothing") << QStringLiteral("abe\u0301cd") << 200.0
                                                 << QStringLiteral("abe\u0301") << 4 << true;
    // Zero-width spaces measure nothing here: a long run of them fits
    // whole, and a run that the measure does widen is cut where the
    // one-by-one measuring cuts it.
    const QString zwsp(5000, QChar(0x200B));
    // 5000 zero-width spaces measure 0 and fit whole. With "ab" before and "cdef" after, "ab" plus
    // "cde" measure 250 and adding "f" reaches 300, giving 2+5000+3 = 5005 consumed.
    QTest::newRow("zero-width spaces fit whole") << zwsp << 300.0 << zwsp << 5000 << false;
    QTest::newRow("zero-width spaces, then text") << QStringLiteral("ab") + zwsp + QStringLiteral("cdef") << 300.0
                                                  << QStringLiteral("ab") + zwsp + QStringLiteral("cde") << 5005 << true;
    // U+2060 measures 100 in fakeWidth: "a" gives 50, then 150, then 250, which reaches the width.
    // Only "a" and one joiner are kept.
    QTest::newRow("zero-width run that is measured wide") << QStringLiteral("a\u2060\u2060\u2060\u2060b") << 250.0
                                                          << QStringLiteral("a\u2060") << 2 << true;
}

void TestGridAlgorithms::fit()
{
    QFETCH(QString, text);
    QFETCH(double, fitWidth);
    QFETCH(QString, fitted);
    QFETCH(int, consumed);
    QFETCH(bool, more);
    const TextFit r = TextFit::fit(text, fitWidth, fakeWidth);
    QCOMPARE(r.fitted, fitted);
    QCOMPARE(r.consumed, consumed);
    QCOMPARE(r.more, more);
}

// numberStart returns where the number spanning the cut begins, or the cut itself when the cut is
// not inside a number. A leading minus and a thousands separator belong to the number; full-width
// digits count as digits.
void TestGridAlgorithms::numberStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("start");
    QTest::newRow("inside the digits") << "单价:3785.64" << 4 << 3;
    QTest::newRow("before the decimal point") << "单价:3785.64" << 7 << 3;
    QTest::newRow("after the decimal point") << "单价:3785.64" << 8 << 3;
    QTest::newRow("before the number") << "单价:3785.64" << 3 << 3;
    QTest::newRow("after the number") << "3785.64元" << 7 << 7;
    QTest::newRow("after the sign") << "差额:-12,345.67" << 4 << 3;
    QTest::newRow("after a thousands separator") << "差额:-12,345.67" << 7 << 3;
    QTest::newRow("full-width digits") << "金额１２３" << 3 << 2;
    // A point that no digit follows is not part of the number. A hyphen after a digit or a letter
    // is not a sign, so "2026-11-05" cut at 6 gives 5, and "A-12" cut at 2 gives 2.
    QTest::newRow("trailing point is not part") << "共12.件" << 4 << 4;
    QTest::newRow("second number of a date") << "2026-11-05" << 6 << 5;
    QTest::newRow("between the date's parts") << "2026-11-05" << 5 << 5;
    QTest::newRow("hyphen after a code letter") << "A-12" << 2 << 2;
    QTest::newRow("no number") << "应收账款" << 2 << 2;
    QTest::newRow("at the end") << "123" << 3 << 3;
}

void TestGridAlgorithms::numberStart()
{
    QFETCH(QString, text);
    QFETCH(int, cut);
    QFETCH(int, start);
    QCOMPARE(TextWrap::numberStart(text, cut), qsizetype(start));
}

// With width 450, "单价:378" fits but cuts the number. The line is moved back to the number's start,
// giving "单价:", and "3785.64" (350) fits next. At width 300 the number alone exceeds a line, so it
// is cut inside and numberCut is set.
void TestGridAlgorithms::wrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fitWidth");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("numberCut");
    QTest::newRow("text only") << "一二三四五六七" << 350.0 << 5 << QStringList{"一二三", "四五六", "七"} << true << false;
    QTest::newRow("line limit") << "一二三四五六七" << 350.0 << 2 << QStringList{"一二三", "四五六"} << false << false;
    QTest::newRow("no lines") << "一二三四" << 350.0 << 0 << QStringList{} << false << false;
    QTest::newRow("number moves whole") << "单价:3785.64" << 450.0 << 5 << QStringList{"单价:", "3785.64"} << true
                                        << false;
    QTest::newRow("number wider than a line") << "单价:3785.64" << 300.0 << 5
                                              << QStringList{"单价:", "3785.", "64"} << true << true;
    QTest::newRow("number starting the text") << "3785.64元" << 300.0 << 5 << QStringList{"3785.", "64元"} << true
                                              << true;
    // "编号:12" measures 350 and the space would reach 400, so the break falls at the space, outside
    // any number, and the space leads the next line.
    QTest::newRow("break between numbers") << "编号:12 345678" << 380.0 << 5
                                           << QStringList{"编号:12", " 345678"} << true << false;
    // The first character is already wider than 50, so no line is produced and the result is
    // incomplete.
    QTest::newRow("nothing fits") << "一二" << 50.0 << 5 << QStringList{} << false << false;
}

void TestGridAlgorithms::wrap()
{
    QFETCH(QString, text);
    QFETCH(double, fitWidth);
    QFETCH(int, maxLines);
    QFETCH(QStringList, lines);
    QFETCH(bool, complete);
    QFETCH(bool, numberCut);
    // Every line is fitted with the same width and fakeWidth, so the expected lines follow from
    // the widths traced above.
    const TextWrap r =
        TextWrap::wrap(text, maxLines, [fitWidth](const QString &rest) { return TextFit::fit(rest, fitWidth, fakeWidth); });
    QCOMPARE(r.lines, lines);
    QCOMPARE(r.complete, complete);
    QCOMPARE(r.numberCut, numberCut);
}

// No application object is created; every function tested here works on strings and numbers with
// the fake measure.
QTEST_APPLESS_MAIN(TestGridAlgorithms)
#include "tst_gridalgorithms.moc"
