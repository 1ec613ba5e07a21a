// The print object targets: font alias, preview image, PDF file and a CUPS queue.
#include <korvada/Recordset.h>
#include "common/Prompt.h"
#include "data/RecordsetTable.h"
#include "grid/PrtCls.h"
#include "grid/TextFit.h"
#include "output/FontAlias.h"
#include "output/PdfCheck.h"
#include "output/PicturePrintObject.h"
#include "output/PrinterPrintObject.h"
#include "output/RecordingPrintObject.h"
#include "output/SheetLayout.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cmath>

using namespace korvada;

namespace {
// Runs an external tool and returns its standard output. On a failed start, a timeout after 60
// seconds or a nonzero exit, it returns "<program failed: ...>" with the tool's standard error.
// The queue tests check for that leading '<', and other tests show the text in their failure
// messages.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The first three texts are the table headings and the last three its only data row. The PDF and
// queue tests look for every one of them in the extracted text, and the queue wait stops on the
// last one.
const QStringList voucherTexts{QStringLiteral("摘要"), QStringLiteral("会计科目"), QStringLiteral("借方金额"),
                               QStringLiteral("支付工资"), QStringLiteral("应付职工薪酬"), QStringLiteral("12,345.67")};

// A heading and one line of a voucher table.
void drawVoucherTable(PrintObject &po)
{
    // The grid draws into whatever print object it is given, so the same table lands on a PDF, a
    // queue or a picture. pdfTextAndPositions derives its expected positions from the origin and
    // insets used here.
    PrtCls grid;
    grid.PrintSetup(0, 1, 0, 2, 300, 1800, 30, 60, 30, 1, PrtCls::False);
    grid.PrintBorder(2, 0, 0, PrtCls::True, PrtCls::True, PrtCls::True, PrtCls::True);
    grid.PrintWrapSetup(PrtCls::True, PrtCls::False, 15, 3);
    grid.Colwidth({QStringLiteral("0-3000"), QStringLiteral("1-3000")});
    grid.CellRowStartRowEndColStartColEndFontSizeColorAlignPosition(
        {QStringLiteral("ROWSTART1ROWEND1COLSTART2COLEND2FONT宋体SIZE10COLOR0ALIGN1POSITION30")});
    // Headings come from voucherTexts[0..2] and the single row from voucherTexts[3..5].
    Recordset rs({voucherTexts[0], voucherTexts[1], voucherTexts[2]}, {{voucherTexts[3], voucherTexts[4], voucherTexts[5]}});
    // The print object's own size is set to 10 points, the same size the cell format string names.
    po.setFontsize(10);
    RecordsetTable table(rs);
    // The table's origin is 1440 twips, one inch, from the left and top edges of the page.
    grid.PrintData(&po, 1440, 1440, table, 30, 10, QStringLiteral("宋体"), PrtCls::False);
}
} // namespace

// Test fixture for the print object targets. Each private slot is one QTest case, and QTest runs
// init() before every one of them.
class TestPrintObjects : public QObject
{
    Q_OBJECT

private slots:
    // Called before each test: it gives the test a fresh prompt, so a log checked for emptiness
    // holds only what that test caused.
    void init();
    void songAliases_data();
    void songAliases();
    void sameMeasureOnEveryTarget();
    void fitMeasuresEveryPrefix_data();
    void fitMeasuresEveryPrefix();
    // Reuses the rows of fitMeasuresEveryPrefix, so both cut tests run on the same texts.
    void fitFromClusterWidths_data() { fitMeasuresEveryPrefix_data(); }
    void fitFromClusterWidths();
    void pictureGeometry();
    void pdfTextAndPositions();
    void pdfPaperSettings();
    void sheetLayoutKeepsFormsApart_data();
    void sheetLayoutKeepsFormsApart();
    void killDocLeavesNoFile();
    void drawingThreadWritesTheSameFile();
    void pdfReplacesEarlierFileOnlyWhenFinished();
    void pdfCheckFindsDamage_data();
    void pdfCheckFindsDamage();
    void cupsQueuePrintsPdf();
    void cupsLandscapeDefaultNotTurnedTwice();

private:
    // The shared prompt that m_scope installs for the current test. Tests that draw and finish a
    // document assert that its log is still empty.
    std::shared_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScopedPrompt> m_scope;
};

void TestPrintObjects::init()
{
    // The old scope is destroyed before the new one is built, so two ScopedPrompt objects never
    // exist at the same time.
    m_scope.reset();
    m_prompt = std::make_shared<ScriptedPrompt>();
    m_scope = std::make_unique<ScopedPrompt>(m_prompt);
}

void TestPrintObjects::songAliases_data()
{
    QTest::addColumn<QString>("alias");
    QTest::newRow("宋体") << "宋体";
    QTest::newRow("SimSun") << "SimSun";
    QTest::newRow("新宋体") << "新宋体";
    QTest::newRow("NSimSun") << "NSimSun";
}

void TestPrintObjects::songAliases()
{
    QFETCH(QString, alias);
    RecordingPrintObject po; // installs the aliases
    // The face that the alias resolves to must belong to the AR PL UMing family. The failure
    // message shows the family actually found.
    const QString family = QFontInfo(PrintObject::fontFor(alias, 10, false)).family();
    QVERIFY2(family.startsWith(QLatin1String("AR PL UMing")), qPrintable(family));
    // half-width ASCII as with the original font
    po.setFontname(alias);
    po.setFontsize(10);
    // 10 points are 200 twips. One full-width character measures a full em, and the two digits
    // together measure the same, so each digit is half an em.
    QCOMPARE(po.TextWidth(QStringLiteral("中")), 200.0);
    QCOMPARE(po.TextWidth(QStringLiteral("12")), 200.0);
}

void TestPrintObjects::sameMeasureOnEveryTarget()
{
    QTemporaryDir dir;
    RecordingPrintObject rec;
    PicturePrintObject pic;
    auto pdf = PrinterPrintObject::toPdf(dir.filePath(QStringLiteral("m.pdf")));
    QList<double> widths;
    // The same bold 4.95-point text is measured on the recorder, the picture and the PDF. The
    // widths must be exactly equal, not merely close.
    for (PrintObject *po : {static_cast<PrintObject *>(&rec), static_cast<PrintObject *>(&pic),
                            static_cast<PrintObject *>(pdf.get())}) {
        po->setFontsize(4.95);
        po->setFontBold(true);
        widths << po->TextWidth(QStringLiteral("应付职工薪酬 12.5"));
    }
    QCOMPARE(widths.size(), 3);
    QCOMPARE(widths[1], widths[0]);
    QCOMPARE(widths[2], widths[0]);
    rec.setFontBold(false);
    // 4.95 and 5 points differ although a 96 dpi pixel size would merge them
    rec.setFontsize(4.95);
    // Worked numbers: at 96 dpi, 4.95 points is 6.6 pixels and 5 points is about 6.67. Both round
    // to 7 pixels, so a measure taken through pixel sizes would give equal widths and fail this
    // check.
    const double small = rec.TextWidth(QStringLiteral("应付职工薪酬"));
    rec.setFontsize(5);
    QVERIFY(small < rec.TextWidth(QStringLiteral("应付职工薪酬")));
}

namespace {
// Cutting a text as the table drawing does it, one character after another
// from the guessed start; the result the cut must always agree with.
TextFit fitCharacterByCharacter(const QString &text, double fitWidth, const PrintObject &po)
{
    // This is the reference cut that both fit tests compare TextFit::fit against, field by field.
    TextFit r;
    const int length = int(text.size());
    // Guess at how many characters surely fit: the number of full-width characters that fit, less
    // one. At 10 points with fitWidth 1000 twips: trunc(1000 / 200) - 1 = 4.
    const double g = std::trunc(fitWidth / po.TextWidth(QStringLiteral("中"))) - 1;
    // The 1-based start is g when g lies inside the text, and 1 when g is zero or negative. For a
    // guess past the end, it is the last character, or 1 for texts of at most one character. For
    // example, g = 4 on a 10-character text starts measuring at the fourth character.
    const int start = g < length ? (g > 0 ? int(g) : 1) : (length <= 1 ? 1 : length - 1);
    // The characters before the start are taken without being measured.
    QString c = text.left(start - 1);
    int i = start;
    // One QChar is added at a time, so a surrogate pair is measured once split and once whole. The
    // first prefix that reaches fitWidth ends the cut and is not kept.
    for (; i <= length; ++i) {
        c += text.at(i - 1);
        if (po.TextWidth(c) >= fitWidth) {
            r.more = true;
            break;
        }
        // fitted keeps the longest measured prefix that stayed narrower than fitWidth. If the very
        // first prefix measured already reaches it, fitted stays empty.
        r.fitted = c;
    }
    // consumed counts the characters before the one that overflowed, or the whole length when
    // nothing did. For an empty text the loop never runs: consumed is 0, fitted is empty and more
    // is false.
    r.consumed = i - 1;
    return r;
}
} // namespace

void TestPrintObjects::fitMeasuresEveryPrefix_data()
{
    // The rows cover full-width text, digits, mixed widths, kerning-prone Latin, ligatures,
    // combining marks, zero-width characters, surrogate pairs, an emoji sequence, blanks and an
    // empty string.
    QTest::addColumn<QString>("text");
    QTest::newRow("chinese") << QStringLiteral("支付本月职工工资及社会保险费用和住房公积金");
    QTest::newRow("amount") << QStringLiteral("1,234,567.89");
    QTest::newRow("mixed widths") << QStringLiteral("收到A公司货款 数量:12.50 单价:3.2 单据:PZ-0001 张三");
    QTest::newRow("wide latin") << QStringLiteral("WWWMMM中iiilll中WWW");
    QTest::newRow("ligature letters") << QStringLiteral("office efficiency ffi fl");
    QTest::newRow("combining marks") << QStringLiteral("cafe\u0301 re\u0301sume\u0301 中文");
    QTest::newRow("zero-width characters") << QStringLiteral("银行\u200b存款\u200d工行\ufeff城西");
    QTest::newRow("surrogate pairs") << QStringLiteral("\U00020000a\U00020001中\U0001F600b\U00020002");
    // A lone half of a pair measures wider than the whole pair: prefix widths go back down.
    QTest::newRow("emoji sequence") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 family");
    QTest::newRow("blanks") << QStringLiteral("  a  中  b  ");
    // A null QString of length 0.
    QTest::newRow("empty") << QString();
}

// Whatever the text, the font size and the width, the cut equals measuring
// each longer prefix in turn, even where a prefix measures narrower than a
// shorter one.
void TestPrintObjects::fitMeasuresEveryPrefix()
{
    QFETCH(QString, text);
    PicturePrintObject pic;
    // Four sizes, including 4.95, which does not fall on a whole pixel at 96 dpi.
    for (const double size : {4.95, 9.0, 10.0, 11.2}) {
        pic.setFontsize(size);
        // Here fit is given a measuring function; fitFromClusterWidths passes the print object
        // itself instead.
        const auto width = [&pic](const QString &s) { return pic.TextWidth(s); };
        const double whole = pic.TextWidth(text);
        // Widths run from -60 twips to 300 past the whole text in steps of 17. This covers
        // negative guesses, cuts inside the text and texts that fit entirely.
        for (double f = -60; f <= whole + 300; f += 17) {
            const TextFit got = TextFit::fit(text, f, width);
            const TextFit want = fitCharacterByCharacter(text, f, pic);
            // Labels each failure with the size and width that produced it.
            const QByteArray where = QStringLiteral("size %1, width %2").arg(size).arg(f).toUtf8();
            QVERIFY2(got.fitted == want.fitted, where + " fitted " + got.fitted.toUtf8() + " != " + want.fitted.toUtf8());
            QVERIFY2(got.consumed == want.consumed, where);
            QVERIFY2(got.more == want.more, where);
        }
    }
}

// The cut that measures only the prefixes near it cuts where measuring each
// longer prefix does, also in a bold face whose Latin letters kern.
void TestPrintObjects::fitFromClusterWidths()
{
    QFETCH(QString, text);
    PicturePrintObject pic;
    // Three copies lengthen the text, so many cut points lie inside it and the same characters
    // recur at different offsets.
    const QString repeated = text + text + text;
    // Both regular and bold faces are tested. 30 points is added to the sizes so that kerning
    // differences in width grow large.
    for (const bool bold : {false, true}) {
        pic.setFontBold(bold);
        for (const double size : {4.95, 9.0, 11.2, 30.0}) {
            pic.setFontsize(size);
            const double whole = pic.TextWidth(repeated);
            for (double f = -60; f <= whole + 300; f += 13) {
                // This overload takes the print object rather than a measuring function.
                const TextFit got = TextFit::fit(repeated, f, pic);
                const TextFit want = fitCharacterByCharacter(repeated, f, pic);
                const QByteArray where = QStringLiteral("bold %1, size %2, width %3").arg(bold).arg(size).arg(f).toUtf8();
                QVERIFY2(got.fitted == want.fitted, where + " fitted " + got.fitted.toUtf8() + " != " + want.fitted.toUtf8());
                QVERIFY2(got.consumed == want.consumed, where);
                QVERIFY2(got.more == want.more, where);
            }
        }
    }
}

void TestPrintObjects::pictureGeometry()
{
    // 1500 × 750 twips at 15 twips a pixel (96 dpi) give a 100 × 50 pixel image.
    PicturePrintObject pic(1500, 750);
    QCOMPARE(pic.image().size(), QSize(100, 50));
    pic.setDrawWidth(1);
    // y = 150 twips is pixel row 10. The colour 0x0000FF is read as red, so red sits in the low
    // byte.
    pic.Line(0, 150, 1500, 150, 0x0000FF); // red, one pixel at row 10
    // Drawing a line moves the current point to the line's end.
    QCOMPARE(pic.CurrentX(), 1500.0);
    const QImage img = pic.image();
    // A draw width of 1 must give a line one pixel thick, so rows 9 and 11 stay white.
    QCOMPARE(img.pixelColor(50, 10), QColor(255, 0, 0));
    QCOMPARE(img.pixelColor(50, 9), QColor(Qt::white));
    QCOMPARE(img.pixelColor(50, 11), QColor(Qt::white));

    // Widening to 3000 twips grows the image to 200 pixels; the height stays 50.
    pic.setWidth(3000);
    QCOMPARE(pic.image().size(), QSize(200, 50));
    // 150 twips in both directions is pixel (10, 10).
    pic.setCurrentX(150);
    pic.setCurrentY(150);
    pic.setFontsize(12);
    pic.Print(QStringLiteral("中"));
    // the glyph sits right of and below its top-left corner (10, 10)
    const QImage text = pic.image();
    // The bounds start at the image size, so any ink found lowers them.
    int inkLeft = 200, inkTop = 50;
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x)
            if (qGray(text.pixel(x, y)) < 128) {
                inkLeft = std::min(inkLeft, x);
                inkTop = std::min(inkTop, y);
            }
    // The ink may begin up to 3 pixels right of and 4 pixels below the corner, to allow for the
    // glyph's bearing and the space above it.
    QVERIFY2(inkLeft >= 10 && inkLeft <= 13, qPrintable(QString::number(inkLeft)));
    QVERIFY2(inkTop >= 10 && inkTop <= 14, qPrintable(QString::number(inkTop)));
    // Cls must repaint the image white and return the current point to x = 0.
    pic.Cls();
    QCOMPARE(pic.image().pixelColor(11, 12), QColor(Qt::white));
    QCOMPARE(pic.CurrentX(), 0.0);
}

void TestPrintObjects::pdfTextAndPositions()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("table.pdf"));
    // The external tools run on the file only after EndDoc has finished it.
    auto pdf = PrinterPrintObject::toPdf(file);
    drawVoucherTable(*pdf);
    // A second page, so pdfinfo must report exactly two pages.
    pdf->NewPage();
    pdf->setCurrentX(2880);
    pdf->setCurrentY(2880);
    pdf->Print(QStringLiteral("第2页"));
    pdf->EndDoc();
    // Nothing may have reached the prompt's log while the document was written.
    QVERIFY(m_prompt->log.isEmpty());

    // With "-" as the output name, pdftotext writes the text to standard output.
    const QString text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    for (const QString &t : voucherTexts)
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" missing in: ") + text));
    QVERIFY2(run(QStringLiteral("pdfinfo"), {file}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))),
             "expected two pages");

    // the first heading starts 1440 + 30 twips from the left edge: 73.5 points
    const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    // Captures xMin and yMin, in points, of the first heading's word box in the bbox output.
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>摘要</word>"));
    const auto m = word.match(boxes);
    QVERIFY2(m.hasMatch(), qPrintable(boxes.left(2000)));
    // 1470 twips / 20 twips a point = 73.5 points, allowed to be off by under 0.6.
    QVERIFY2(qAbs(m.captured(1).toDouble() - 73.5) < 0.6, qPrintable(m.captured(1)));
    // top of the text: 1440 + 60 (row inset) + 30 (one-line distance) twips = 76.5 points, give or take the glyph box
    QVERIFY2(qAbs(m.captured(2).toDouble() - 76.5) < 2, qPrintable(m.captured(2)));
}

void TestPrintObjects::pdfPaperSettings()
{
    QTemporaryDir dir;
    // A new PDF target starts on A4 portrait: 11906 × 16838 twips is 210 × 297 mm at about 56.7
    // twips a millimetre.
    auto pdf = PrinterPrintObject::toPdf(dir.filePath(QStringLiteral("p.pdf")));
    QVERIFY(pdf->isPdf());
    QCOMPARE(pdf->PaperSize(), 9); // A4
    QCOMPARE(qRound(pdf->Width()), 11906);
    QCOMPARE(qRound(pdf->Height()), 16838);
    // Landscape swaps the reported width and height.
    pdf->setOrientation(PrinterPrintObject::Landscape);
    QCOMPARE(pdf->Orientation(), PrinterPrintObject::Landscape);
    QCOMPARE(qRound(pdf->Width()), 16838);
    pdf->setOrientation(PrinterPrintObject::Portrait);
    // Paper size 1 gives 12240 × 15840 twips, which is 8.5 × 11 inches at 1440 twips an inch.
    pdf->setPaperSize(1);
    QCOMPARE(pdf->PaperSize(), 1);
    QCOMPARE(qRound(pdf->Width()), 12240);
    QCOMPARE(qRound(pdf->Height()), 15840);
    // 240 × 140 mm voucher paper
    pdf->setWidth(240 * 56.7);
    pdf->setHeight(140 * 56.7);
    QCOMPARE(pdf->PaperSize(), 256);
    QVERIFY2(qAbs(pdf->Width() - 240 * 56.7) < 20, qPrintable(QString::number(pdf->Width())));
    QVERIFY2(qAbs(pdf->Height() - 140 * 56.7) < 20, qPrintable(QString::number(pdf->Height())));
    // These settings are only checked to read back as they were set.
    pdf->setDuplex(2);
    QCOMPARE(pdf->Duplex(), 2);
    pdf->setColorMode(1);
    QCOMPARE(pdf->ColorMode(), 1);
    pdf->setCopies(3);
    QCOMPARE(pdf->Copies(), 3);
    pdf->setPaperBin(4);
    QCOMPARE(pdf->PaperBin(), 4);
}

// Several pages a sheet: a form that fits its slot keeps its size, a larger
// one shrinks evenly to fit, and no cut mark touches a form or leaves the paper.
void TestPrintObjects::sheetLayoutKeepsFormsApart_data()
{
    QTest::addColumn<int>("perSheet");
    QTest::addColumn<QRectF>("paper");     // twips around the origin
    QTest::addColumn<QRectF>("printable"); // twips
    QTest::addColumn<QSizeF>("extent");    // of a page's drawing from its origin
    QTest::addColumn<double>("scale");

    // A4 in twips with the origin at the paper corner; the paper and the printable area are the
    // same rectangle.
    const QRectF a4(0, 0, 11906, 16838);
    // A queue's A4 with 1/4 inch margins: the origin is the printable corner.
    const QRectF a4Queue(-360, -360, 11906, 16838);
    const QRectF a4QueuePrintable(0, 0, 11906 - 720, 16838 - 720);
    // With one form a sheet the scale stays 1, even for a 20000-twip drawing larger than the
    // paper.
    QTest::newRow("one a sheet never scales") << 1 << a4 << a4 << QSizeF(20000, 20000) << 1.0;
    QTest::newRow("halves: a form that fits keeps its size") << 2 << a4 << a4 << QSizeF(11000, 8000) << 1.0;
    // Half of A4 is 8419 twips. The clearance is taken off on both sides of the cut, and the
    // result is divided by the 10000-twip form height.
    QTest::newRow("halves: too tall shrinks to the slot")
        << 2 << a4 << a4 << QSizeF(11000, 10000) << (16838 / 2.0 - 2 * SheetLayout::CutClearance) / 10000;
    // 23812 twips is twice the A4 width, so the width alone halves the form.
    QTest::newRow("halves: too wide shrinks to the width") << 2 << a4 << a4 << QSizeF(23812, 4000) << 0.5;
    QTest::newRow("thirds: a small form fits") << 3 << a4 << a4 << QSizeF(9000, 5000) << 1.0;
    QTest::newRow("thirds: a half-sheet form shrinks")
        << 3 << a4 << a4 << QSizeF(11000, 8000) << (16838 / 3.0 - 2 * SheetLayout::CutClearance) / 8000;
    // On the queue the two quarter-inch margins cost 720 twips of height: (8419 - 720) / 8000 ≈
    // 0.962.
    QTest::newRow("halves on a queue with margins") << 2 << a4Queue << a4QueuePrintable << QSizeF(11000, 8000)
                                                    << (16838 / 2.0 - 720) / 8000;
}

void TestPrintObjects::sheetLayoutKeepsFormsApart()
{
    QFETCH(int, perSheet);
    QFETCH(QRectF, paper);
    QFETCH(QRectF, printable);
    QFETCH(QSizeF, extent);
    QFETCH(double, scale);

    const SheetLayout layout(perSheet, paper, printable);
    // The scale must match to within 1e-9.
    QVERIFY(qAbs(layout.scaleFor(extent) - scale) < 1e-9);
    // The slots divide the paper's height evenly, counted from the paper's top, which is -360 on
    // the queue.
    const double slotHeight = paper.height() / perSheet;
    std::vector<QRectF> forms;
    for (int slot = 0; slot < perSheet; ++slot) {
        const QRectF form = layout.formRect(slot, extent);
        forms.push_back(form);
        // A single form is not checked against the paper, because it never scales and may be
        // larger than the paper.
        if (perSheet == 1)
            continue;
        const QRectF slotRect(paper.left(), paper.top() + slot * slotHeight, paper.width(), slotHeight);
        QVERIFY2(slotRect.contains(form), qPrintable(QStringLiteral("slot %1").arg(slot)));
        // On a divided sheet, each form must lie inside its own slot and inside the printable
        // area.
        QVERIFY(printable.contains(form));
    }
    const std::vector<QLineF> marks = layout.cutMarks();
    // Two marks for each cut between slots: 2 marks for halves, 4 for thirds.
    QCOMPARE(int(marks.size()), 2 * (perSheet - 1));
    for (const QLineF &mark : marks) {
        // Both ends of every mark must lie in the printable area, and its height must fall above
        // or below each form.
        QVERIFY(printable.contains(mark.p1()) && printable.contains(mark.p2()));
        for (const QRectF &form : forms)
            QVERIFY2(mark.y1() < form.top() || mark.y1() > form.bottom(),
                     qPrintable(QStringLiteral("mark at %1 crosses a form %2-%3").arg(mark.y1()).arg(form.top()).arg(form.bottom())));
    }
}

void TestPrintObjects::killDocLeavesNoFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("k.pdf"));
    auto pdf = PrinterPrintObject::toPdf(file);
    // Printing a carriage return is enough to start the document without drawing any text.
    pdf->Print(QStringLiteral("\r"));
    QVERIFY(pdf->isPrinting());
    // KillDoc must end the document without leaving a file at the target path.
    pdf->KillDoc();
    QVERIFY(!pdf->isPrinting());
    QVERIFY(!QFileInfo::exists(file));
}

// Pages drawn on the document's own thread come out as the caller's thread
// draws them: many pages (several hand-overs), font changes, texts that need
// a fallback font for some characters, rules in between.
void TestPrintObjects::drawingThreadWritesTheSameFile()
{
    QTemporaryDir dir;
    // Writes the same 40-page document, drawing either on the caller's thread or through the
    // document's drawing thread. It returns the file's bytes, or an empty array if the file cannot
    // be opened.
    auto draw = [&dir](bool thread) {
        const QString file = dir.filePath(thread ? QStringLiteral("thread.pdf") : QStringLiteral("inline.pdf"));
        auto pdf = PrinterPrintObject::toPdf(file);
        pdf->setDrawingThread(thread);
        for (int page = 0; page < 40; ++page) {
            if (page > 0)
                pdf->NewPage();
            drawVoucherTable(*pdf);
            for (int i = 0; i < 60; ++i) {
                // Sizes run from 8 to 12 points. Every seventh line is bold and every third takes
                // the other colour, so font and colour state change between many calls.
                pdf->setFontsize(8 + i % 5);
                pdf->setFontBold(i % 7 == 0);
                pdf->setForeColor(i % 3 == 0 ? 0xFF : 0);
                pdf->setCurrentX(1440 + (i % 4) * 2400);
                pdf->setCurrentY(4000 + (i / 4) * 300);
                // Every ninth line holds a ligature, an emoji and an accented letter, which need a
                // fallback font. The other lines carry Chinese text with the page and line
                // numbers.
                pdf->Print(i % 9 == 0 ? QStringLiteral("ﬁ 😀 é%1").arg(page) : QStringLiteral("第%1页 行%2").arg(page).arg(i));
                // A grey rule is drawn after each text, so drawing calls of different kinds
                // interleave.
                pdf->Line(1440, 4000 + i * 100, 12000, 4000 + i * 100, 0x808080);
            }
        }
        pdf->EndDoc();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    };
    // Removes the /CreationDate entry up to its closing parenthesis, since the two files are
    // written at different times. All other bytes must then be equal.
    const auto strip = [](QByteArray pdf) {
        const qsizetype at = pdf.indexOf("/CreationDate (");
        if (at >= 0)
            pdf.remove(at, pdf.indexOf(')', at) - at + 1);
        return pdf;
    };
    const QByteArray inlined = strip(draw(false));
    const QByteArray threaded = strip(draw(true));
    QVERIFY(inlined.startsWith("%PDF-"));
    QVERIFY2(inlined == threaded, "the two files differ");
    QVERIFY(m_prompt->log.isEmpty());
}

// The document is written beside the target and renamed over it at EndDoc:
// until then, and after KillDoc, an earlier file of that name is untouched. A
// link is written through, and the page size set reaches the pages.
void TestPrintObjects::pdfReplacesEarlierFileOnlyWhenFinished()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.pdf"));
    const QString link = dir.filePath(QStringLiteral("link.pdf"));
    {
        QFile earlier(real);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\n");
    }
    // link.pdf is a symbolic link to real.pdf, and the PDF target is given the link.
    QVERIFY(QFile::link(real, link));
    auto content = [&real] {
        QFile f(real);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Lists the spool files: hidden files in the same directory whose names match ".*.part".
    auto spools = [&dir] { return QDir(dir.path()).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden); };

    auto pdf = PrinterPrintObject::toPdf(link);
    // A page of 300 × 139.7 mm at 56.7 twips a millimetre.
    pdf->setWidth(300 * 56.7);
    pdf->setHeight(139.7 * 56.7);
    drawVoucherTable(*pdf);
    // While drawing, the earlier content is untouched and exactly one spool file exists.
    QCOMPARE(content(), QByteArray("earlier\n"));
    QCOMPARE(spools().size(), 1);
    // KillDoc removes the spool and leaves the earlier file as it was.
    pdf->KillDoc();
    QCOMPARE(content(), QByteArray("earlier\n"));
    QCOMPARE(spools(), QStringList());

    // The same object then draws and finishes a second document.
    drawVoucherTable(*pdf);
    pdf->EndDoc();
    QCOMPARE(spools(), QStringList());
    // The link is still a link after EndDoc. The PDF is in the file the link points to, and
    // outputDescription names that file's canonical path.
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(content().startsWith("%PDF-"));
    QCOMPARE(pdf->outputDescription(), QStringLiteral("the PDF ") + QFileInfo(real).canonicalFilePath());
    const QString info = run(QStringLiteral("pdfinfo"), {real});
    const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const auto m = size.match(info);
    QVERIFY2(m.hasMatch(), qPrintable(info));
    // pdfinfo reports points; dividing by 72 and multiplying by 25.4 gives millimetres, to within
    // half a millimetre.
    QVERIFY2(qAbs(m.captured(1).toDouble() / 72 * 25.4 - 300) < 0.5, qPrintable(info));
    QVERIFY2(qAbs(m.captured(2).toDouble() / 72 * 25.4 - 139.7) < 0.5, qPrintable(info));
}

// A PDF cut short or changed on the way to the disk is caught before it
// replaces anything or goes to a queue.
void TestPrintObjects::pdfCheckFindsDamage_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("keptPercent");
    QTest::addColumn<QString>("defect");
    // An empty "from" leaves the bytes unchanged, keptPercent then shortens them, and an empty
    // defect means the check finds nothing wrong.
    QTest::newRow("whole") << QByteArray() << QByteArray() << 100 << QString();
    QTest::newRow("cut in half") << QByteArray() << QByteArray() << 50 << "the end of the file is missing";
    QTest::newRow("no header") << QByteArray("%PDF-") << QByteArray("%PDX-") << 100 << "no PDF header";
    QTest::newRow("no pointer") << QByteArray("startxref") << QByteArray("startxreX") << 100 << "no cross-reference pointer";
    // Inserting a space after the header shifts every later byte by one, so every offset in the
    // table is one byte short.
    QTest::newRow("everything one byte later") << QByteArray("%PDF-") << QByteArray("%PDF- ") << 100
                                               << "the cross-reference table is not where the trailer says";
    // Only the first occurrence is replaced. The leading newline ties the match to the line where
    // object 2 begins.
    QTest::newRow("an object overwritten") << QByteArray("\n2 0 obj") << QByteArray("\n2 0 obX") << 100
                                           << "object 2 is not where the table says";
    QTest::newRow("trailer lost") << QByteArray("trailer") << QByteArray("trailex") << 100
                                  << "the cross-reference table is damaged";
}

void TestPrintObjects::pdfCheckFindsDamage()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, keptPercent);
    QFETCH(QString, defect);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("check.pdf"));
    auto pdf = PrinterPrintObject::toPdf(file);
    drawVoucherTable(*pdf);
    pdf->EndDoc();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    if (!from.isEmpty()) {
        const qsizetype at = bytes.indexOf(from);
        // Each pattern must occur in the written PDF; otherwise the row would test nothing.
        QVERIFY(at >= 0);
        bytes.replace(at, from.size(), to);
    }
    // A value of 50 keeps the first half of the file, so 10000 bytes become 5000.
    bytes.truncate(bytes.size() * keptPercent / 100);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    // The file is reopened read-only, so that defect() reads the rewritten bytes through the
    // file's descriptor and size.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(PdfCheck::defect(f.handle(), f.size()), defect);
}

void TestPrintObjects::cupsQueuePrintsPdf()
{
    // CUPS_SERVER must be an absolute socket path; otherwise the test is skipped.
    const QString server = qEnvironmentVariable("CUPS_SERVER");
    if (server.isEmpty() || !server.startsWith(u'/'))
        QSKIP("CUPS_SERVER is not set to a private scheduler socket (scripts/test.sh starts one with "
              "scripts/cups-test-server.sh)");
    // the queue writes <dir>/out/voucher.pdf next to <dir>/run/cups.sock
    const QString out = QFileInfo(server).dir().absoluteFilePath(QStringLiteral("../out/voucher.pdf"));
    // Removed first, so that a file left by an earlier run cannot satisfy the wait below.
    QFile::remove(out);

    // On failure, the message lists the queue names that were found.
    QVERIFY2(PrinterPrintObject::printerNames().contains(QStringLiteral("korvada-pdf")),
             qPrintable(PrinterPrintObject::printerNames().join(u',')));
    PrinterPrintObject printer(QStringLiteral("korvada-pdf"));
    // A queue target is not a PDF target. It starts on the queue's default page size, compared as
    // its Windows paper id.
    QVERIFY(!printer.isPdf());
    QCOMPARE(printer.DeviceName(), QStringLiteral("korvada-pdf"));
    QCOMPARE(printer.PaperSize(), QPrinterInfo::printerInfo(QStringLiteral("korvada-pdf")).defaultPageSize().windowsId());
    // A carriage return starts the document before the table is drawn.
    printer.Print(QStringLiteral("\r"));
    drawVoucherTable(printer);
    printer.EndDoc();
    QVERIFY(m_prompt->log.isEmpty());

    QString text;
    // the job passes through the scheduler's filters before the file appears
    for (QDeadlineTimer wait(60000); !wait.hasExpired(); QThread::msleep(100)) {
        if (QFileInfo(out).size() > 0) {
            text = run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
            if (text.contains(voucherTexts.last()))
                break;
        }
    }
    QVERIFY2(QFileInfo::exists(out), qPrintable(out));
    for (const QString &t : voucherTexts)
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" missing in: ") + text));
}

void TestPrintObjects::cupsLandscapeDefaultNotTurnedTwice()
{
    const QString server = qEnvironmentVariable("CUPS_SERVER");
    if (server.isEmpty() || !server.startsWith(u'/'))
        QSKIP("CUPS_SERVER is not set to a private scheduler socket (scripts/test.sh starts one with "
              "scripts/cups-test-server.sh)");
    // a queue of its own, so that other tests printing meanwhile keep their defaults
    const QString queue = QStringLiteral("korvada-grid-landscape");
    const QString out = QFileInfo(server).dir().absoluteFilePath(QStringLiteral("../out/grid-landscape.pdf"));
    QFile::remove(out);
    // Adds an enabled queue that writes to a file URI through a generic PDF printer description. A
    // result starting with '<' comes from run's failure text.
    const QString added = run(QStringLiteral("lpadmin"),
                              {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                               QStringLiteral("file://") + QFileInfo(out).absoluteFilePath(), QStringLiteral("-P"),
                               QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd")});
    QVERIFY2(!added.startsWith(u'<'), qPrintable(added));
    // In IPP, orientation value 4 is landscape; it becomes the queue's default.
    const QString turned = run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-o"),
                                                            QStringLiteral("orientation-requested-default=4")});
    QVERIFY2(!turned.startsWith(u'<'), qPrintable(turned));
    // The guard deletes the queue whenever the test leaves, including when a later check fails and
    // returns early.
    const auto removeQueue = qScopeGuard([&queue] { run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}); });

    PrinterPrintObject printer(queue);
    // The target must take over the queue's landscape default, so it reports a width greater than
    // its height.
    QCOMPARE(printer.Orientation(), PrinterPrintObject::Landscape);
    QVERIFY(printer.Width() > printer.Height());
    printer.setCurrentX(1440);
    printer.setCurrentY(1440);
    printer.Print(QStringLiteral("左上角"));
    printer.EndDoc();

    QString info;
    // Waits in the same way, until the file's text contains the first printed character.
    for (QDeadlineTimer wait(60000); !wait.hasExpired(); QThread::msleep(100)) {
        if (QFileInfo(out).size() > 0 && run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")}).contains(u'左'))
            break;
    }
    // pdfinfo is read once after the wait, whether or not the wait succeeded.
    info = run(QStringLiteral("pdfinfo"), {out});
    // Qt lays the landscape page onto the paper itself; the scheduler must not turn it again
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page rot:\\s+0\\b"))), qPrintable(info));
}

// QTEST_MAIN builds the test application and runs the slots. The moc include supplies the Q_OBJECT
// code for a class defined in this .cpp file.
QTEST_MAIN(TestPrintObjects)
#include "tst_printobjects.moc"
