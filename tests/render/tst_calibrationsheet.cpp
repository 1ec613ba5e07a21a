/*
 * Checks CalibrationSheet::draw, which prints each overlay item's caption at the position held in
 * OverlayPanels, together with the box numbers that move it and their values. One test loads
 * stored values through OverlayStore, draws to a real PDF and reads the words back with pdftotext
 * to compare positions. The others draw to a RecordingPrintObject and check the printed texts, the
 * units of the values and the ruler ticks. Item positions are in twips, so dividing by 20 gives
 * the points that pdftotext reports.
 */
#include "TestDatabase.h"
#include "common/Prompt.h"
#include "output/FontAlias.h"
#include "output/PrinterPrintObject.h"
#include "output/RecordingPrintObject.h"
#include "overlay/OverlayPanels.h"
#include "overlay/OverlayStore.h"
#include "render/CalibrationSheet.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;

namespace {

struct Word
{
    QString text;
    double x, y; // top-left, points
};

// The words of page 1 with their boxes, as pdftotext -bbox reads them.
QList<Word> pdfWords(const QString &pdf)
{
    // pdftotext runs as an external program. If it cannot run, no words come back and the caller
    // fails at its non-empty check.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished();
    // Captures xMin, yMin and the word text; the two max coordinates are matched but not kept.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QList<Word> words;
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

} // namespace

class TestCalibrationSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        installFontAliases();
    }

    // Every caption lands at the position the store holds, in the PDF itself:
    // a stored value moved by 1000 twips moves its caption by 50 points.
    void pdfCarriesEveryCaptionAtItsStoredPosition_data()
    {
        QTest::addColumn<bool>("transferGeneral");
        QTest::addColumn<bool>("foreign");
        QTest::newRow("receipt/payment") << false << false;
        QTest::newRow("transfer/general") << true << false;
        QTest::newRow("foreign transfer/general") << true << true;
    }
    void pdfCarriesEveryCaptionAtItsStoredPosition()
    {
        QFETCH(bool, transferGeneral);
        QFETCH(bool, foreign);
        TestDatabase db;
        OverlayPanels panels;
        OverlayStore store(db.connection(), panels);
        store.setPrintFormat(foreign ? 3 : 0);
        store.EnsureOverlayTable();
        const QString row = OverlayStore::inUseRowName(transferGeneral, foreign);
        // Moves three stored boxes of the in-use row away from their defaults, so the positions
        // checked below come from the store and not from defaults.
        db->Execute(QStringLiteral("update [101凭证套打设置] set A_6=1000, A_7=-300, A_20=700 where 套打类型=?"), {row});
        QVERIFY(store.LoadOverlayFormat(transferGeneral, QString()));
        QCOMPARE(panels.value(transferGeneral ? OverlayPanels::TransferGeneral : OverlayPanels::ReceiptPayment, 6), 1000.0);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
        auto sheet = PrinterPrintObject::toPdf(pdf);
        sheet->setOrientation(PrinterPrintObject::Landscape);
        // 300 mm by 139.7 mm in twips, at 1440/25.4 twips a millimetre (about 17008 by 7920).
        sheet->setWidth(300 * 1440 / 25.4);
        sheet->setHeight(139.7 * 1440 / 25.4);
        const auto items = CalibrationSheet::draw(*sheet, panels, transferGeneral, foreign, sheet->Width(), sheet->Height());
        sheet->EndDoc();

        const QList<Word> words = pdfWords(pdf);
        QVERIFY(!words.isEmpty());
        // Receipt/payment draws 14 items, transfer/general one more, and foreign adds two, so
        // foreign transfer/general gives 17.
        QCOMPARE(items.size(), (transferGeneral ? 15 : 14) + (foreign ? 2 : 0));
        for (const auto &item : items) {
            const Word *found = nullptr;
            for (const Word &w : words)
                if (w.text == item.caption && std::abs(w.x - item.x / 20) < 1.5)
                    found = &w;
            QVERIFY2(found, qPrintable(item.caption));
            // The caption's top is its anchor (a glyph box starts a little lower).
            QVERIFY2(found->y >= item.y / 20 - 1.5 && found->y < item.y / 20 + 4, qPrintable(item.caption));
        }
        // Beside each caption: the numbers that place the item with their values.
        const auto panelOf = transferGeneral ? OverlayPanels::TransferGeneral : OverlayPanels::ReceiptPayment;
        QStringList texts;
        for (const Word &w : words)
            texts << w.text;
        for (const auto &item : items)
            for (const int n : item.numbers)
                QVERIFY2(texts.contains(QStringLiteral("%1=%2").arg(n).arg(panels.text(panelOf, n))),
                         qPrintable(item.caption + QStringLiteral(" %1").arg(n)));
        // The three values written to the store appear as printed, and 缇 is the unit word for
        // twips.
        QVERIFY(texts.contains(QStringLiteral("6=1000")) && texts.contains(QStringLiteral("7=-300"))
                && texts.contains(QStringLiteral("20=700")) && texts.contains(QStringLiteral("缇")));
        // The date follows its stored X (1000 + 500 + centring) and Y (−300 + 1400).
        const auto date = std::find_if(items.begin(), items.end(), [](const auto &i) { return i.caption == QStringLiteral("日期"); });
        QVERIFY(date != items.end());
        QCOMPARE(date->y, 1100.0);
        QVERIFY(date->x > 1500 && date->x < 1500 + 4500);
        // The first column starts at 左边距 + 500 plus its nudge (box 29, or 41 when foreign).
        const auto first = std::find_if(items.begin(), items.end(), [](const auto &i) { return i.caption == QStringLiteral("第一列"); });
        const auto panel = transferGeneral ? OverlayPanels::TransferGeneral : OverlayPanels::ReceiptPayment;
        // 700 here is the A_20 value written above.
        QCOMPARE(first->x, 700 + 500 + panels.value(panel, foreign ? 41 : 29));
    }

    // Every item names the boxes that move it, with their values in the
    // panel's unit: the one `overlay set` and the editor take.
    void itemsCarryTheirNumbersAndValues_data()
    {
        QTest::addColumn<bool>("millimetres");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("firstColumn");
        // Only boxes 6 and 7 are set for twips, so 22 and 23 print whatever values the panels
        // already hold. The millimetre case sets all four and expects them back as typed.
        QTest::newRow("twips") << false << "6=567 7=-300 缇" << "22=600 23=23 缇";
        QTest::newRow("millimetres") << true << "6=10 7=-5.29 毫米" << "22=10.58 23=0.41 毫米";
    }
    void itemsCarryTheirNumbersAndValues()
    {
        QFETCH(bool, millimetres);
        OverlayPanels panels;
        if (millimetres) {
            panels.setText(OverlayPanels::ReceiptPayment, 6, QStringLiteral("10"));
            panels.setText(OverlayPanels::ReceiptPayment, 7, QStringLiteral("-5.29"));
            panels.setText(OverlayPanels::ReceiptPayment, 22, QStringLiteral("10.58"));
            panels.setText(OverlayPanels::ReceiptPayment, 23, QStringLiteral("0.41"));
        } else {
            panels.setText(OverlayPanels::ReceiptPayment, 6, QStringLiteral("567"));
            panels.setText(OverlayPanels::ReceiptPayment, 7, QStringLiteral("-300"));
        }
        panels.setMillimetres(millimetres);
        RecordingPrintObject rec;
        // Twips a millimetre, about 56.69, so 300 * mm is the sheet's 300 mm width.
        const double mm = 1440 / 25.4;
        const auto items = CalibrationSheet::draw(rec, panels, false, false, 300 * mm, 139.7 * mm);
        panels.setMillimetres(false);
        QFETCH(QString, date);
        QFETCH(QString, firstColumn);
        const QStringList printed = rec.printedTexts();
        QVERIFY2(printed.contains(date), qPrintable(printed.join(u'|')));
        QVERIFY2(printed.contains(firstColumn), qPrintable(printed.join(u'|')));
        // Every item has numbers, and its box grows to hold their lines.
        for (const auto &item : items)
            QVERIFY(!item.numbers.isEmpty() && item.height > 12 * 20 + 80);
    }

    // Millimetre ticks along the top and the left edge.
    void rulersAlongTwoEdges()
    {
        OverlayPanels panels;
        RecordingPrintObject rec;
        const double mm = 1440 / 25.4;
        CalibrationSheet::draw(rec, panels, false, false, 300 * mm, 139.7 * mm);
        int top = 0, left = 0;
        for (const auto &l : rec.lines()) {
            // A top tick is a vertical line starting at y 0, and a left tick a horizontal line
            // starting at x 0.
            top += l.y1 == 0 && l.x1 == l.x2;
            left += l.x1 == 0 && l.y1 == l.y2;
        }
        QCOMPARE(top, 301);  // 0 … 300 mm
        QCOMPARE(left, 140); // 0 … 139 mm
        QVERIFY(rec.printedTexts().contains(QStringLiteral("290"))); // numbered every 10 mm
        QVERIFY(!rec.printedTexts().contains(QStringLiteral("295")));
    }
};

QTEST_MAIN(TestCalibrationSheet)
#include "tst_calibrationsheet.moc"
