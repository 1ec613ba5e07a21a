/*
 * Checks the layout rules of ordinary vouchers without a database. NormalLayout::make picks a
 * layout from the kind (0 receipt, 1 payment, 2 transfer, 3 general, as the row names show), the
 * foreign flag and the long-voucher flag, and signatureLine places the signature labels and names
 * on that layout. LongVoucher's helpers split a long voucher's entries into pages, choose the page
 * after a move and format the page number. Each test builds its input directly and compares exact
 * positions or strings.
 */
#include "render/LongVoucher.h"
#include "render/NormalLayout.h"

#include <QtTest>

using namespace korvada;

// The signature line with every label 100 twips wide, so positions read directly.
static QList<SignatureItem> line(int kind, bool foreign, bool longVoucher, bool entered, bool cashier)
{
    // The two strings only fill make's last two arguments; none of the tests here looks for them.
    const NormalLayout l = NormalLayout::make(kind, foreign, longVoucher, QStringLiteral("L"), QStringLiteral("F"));
    SignatureOptions o;
    o.entered = entered;
    o.cashier = cashier;
    o.supervisor = QStringLiteral("S");
    o.supervisorCode = QStringLiteral("SC");
    o.checker = QStringLiteral("C");
    o.preparer = QStringLiteral("P");
    // The measure callback returns 100 for every text, so each offset in the expected positions is
    // a whole number of label widths rather than a font metric.
    return signatureLine(l, o, [](const QString &) { return 100.0; });
}

// Returns the x of the first item whose text matches exactly, or -1 when none does; the tests use
// -1 to prove an item is absent.
static double xOf(const QList<SignatureItem> &items, const QString &text)
{
    for (const auto &i : items)
        if (i.text == text)
            return i.x;
    return -1;
}

class TestNormalLayout : public QObject
{
    Q_OBJECT
private slots:
    void preparerPosition_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<bool>("longVoucher");
        QTest::addColumn<bool>("entered");
        QTest::addColumn<bool>("cashier");
        QTest::addColumn<double>("checkerX");
        QTest::addColumn<double>("preparerX");
        // checker value x = checker x + 100
        QTest::newRow("payment local cashier") << 1 << false << false << false << true << 6300.0 << 7400.0;
        QTest::newRow("payment local entered") << 1 << false << false << true << false << 4300.0 << 5900.0;
        QTest::newRow("receipt local plain") << 0 << false << false << false << false << 4300.0 << 6900.0;
        QTest::newRow("transfer local entered") << 2 << false << false << true << false << 4300.0 << 5900.0;
        QTest::newRow("general local") << 3 << false << false << true << false << 2700.0 << 4000.0;
        // Foreign receipts and transfers move the checker from 4300 to 5300, and the entered flag
        // pushes the foreign receipt preparer from 8900 to 10260.
        QTest::newRow("receipt foreign") << 0 << true << false << false << false << 5300.0 << 8900.0;
        QTest::newRow("receipt foreign entered") << 0 << true << false << true << false << 5300.0 << 10260.0;
        QTest::newRow("transfer foreign one page") << 2 << true << false << false << false << 5300.0 << 7900.0;
        // Only the long flag differs from the row above, and it moves the preparer from 7900 to
        // 8900.
        QTest::newRow("transfer foreign long") << 2 << true << true << false << false << 5300.0 << 8900.0;
        QTest::newRow("general foreign") << 3 << true << false << false << false << 4300.0 << 6800.0;
    }
    void preparerPosition()
    {
        QFETCH(int, kind);
        QFETCH(bool, foreign);
        QFETCH(bool, longVoucher);
        QFETCH(bool, entered);
        QFETCH(bool, cashier);
        QFETCH(double, checkerX);
        QFETCH(double, preparerX);
        const auto items = line(kind, foreign, longVoucher, entered, cashier);
        QCOMPARE(xOf(items, QStringLiteral("复核:")), checkerX);
        QCOMPARE(xOf(items, QStringLiteral("制单:")), preparerX);
    }

    void generalForeignHasNoNames()
    {
        // A general foreign layout drops the checker and preparer names (C and P) but keeps the
        // English checked label at 4300 and places the supervisor code at 600.
        const auto items = line(3, true, false, false, false);
        QCOMPARE(xOf(items, QStringLiteral("C")), -1.0);
        QCOMPARE(xOf(items, QStringLiteral("P")), -1.0);
        QCOMPARE(xOf(items, QStringLiteral("(Checked):")), 4300.0);
        QCOMPARE(xOf(items, QStringLiteral("SC")), 600.0);
    }

    void enteredLabelOfLongGeneralForeign()
    {
        // A long general foreign voucher shows the entered label in its Chinese form at 2500 and
        // not the English one; the one-page version keeps the English form at 3000, and a local
        // general layout shows no 记帐: label.
        const auto items = line(3, true, true, true, false);
        QCOMPARE(xOf(items, QStringLiteral("记帐:")), 2500.0);
        QCOMPARE(xOf(items, QStringLiteral("(Entered):")), -1.0);
        QCOMPARE(xOf(line(3, true, false, true, false), QStringLiteral("(Entered):")), 3000.0);
        QCOMPARE(xOf(line(3, false, false, true, false), QStringLiteral("记帐:")), -1.0); // never on 记 local
    }

    void numberLabel_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<bool>("longVoucher");
        QTest::addColumn<QString>("label");
        // The label depends on all three flags: a foreign transfer uses the short form on one page
        // and the long form when long, while a long foreign general voucher uses the short form.
        // The trailing blanks are part of the compared string.
        QTest::newRow("transfer foreign one page") << 2 << true << false << QStringLiteral("编号 No: ");
        QTest::newRow("transfer foreign long") << 2 << true << true << QStringLiteral("凭证编号: ");
        QTest::newRow("general foreign long") << 3 << true << true << QStringLiteral("编号 No: ");
        QTest::newRow("receipt foreign") << 0 << true << false << QStringLiteral("凭证编号: ");
        QTest::newRow("general local") << 3 << false << false << QStringLiteral("凭证编号: ");
    }
    void numberLabel()
    {
        QFETCH(int, kind);
        QFETCH(bool, foreign);
        QFETCH(bool, longVoucher);
        QFETCH(QString, label);
        // Empty names are enough, since the number label is read straight from the layout.
        QCOMPARE(NormalLayout::make(kind, foreign, longVoucher, {}, {}).numberLabel, label);
    }

    void pageRanges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("excluded");
        // With 7 entries a receipt page holds five entries starting at entry 2, so page 2 runs
        // from 7 to 11; entry 1 is left out of the range.
        QTest::newRow("receipt page 1") << 0 << 1 << 2 << 6 << 0;
        QTest::newRow("receipt page 2") << 0 << 2 << 7 << 11 << 0;
        // Payment page 2 covers 6 to 10 and reports 8 as its excluded entry, which falls inside
        // that range.
        QTest::newRow("payment page 2") << 1 << 2 << 6 << 10 << 8;
        QTest::newRow("general page 3") << 3 << 3 << 11 << 15 << 0;
    }
    void pageRanges()
    {
        QFETCH(int, kind);
        QFETCH(int, page);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, excluded);
        const auto r = LongVoucher::pageEntries(kind, page, 7);
        QCOMPARE(r.first, first);
        QCOMPARE(r.last, last);
        QCOMPARE(r.excluded, excluded);
        // The running-total range must end where the page's lines end, so a page's total includes
        // everything up to its last line.
        QCOMPARE(LongVoucher::runningEntries(kind, page, 7).last, last);
    }

    void pageAfterMove_data()
    {
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("pageNo");
        QTest::addColumn<int>("expected");
        using M = VoucherList::MoveKind;
        // With 3 pages, Previous and Last give the page count, 3; First, Search and OutOfRange
        // restart at 1 whatever the current page; Next keeps page 2; ByNumber turns page 0 into 1.
        QTest::newRow("previous") << int(M::Previous) << 1 << 3;
        QTest::newRow("last") << int(M::Last) << 0 << 3;
        QTest::newRow("first") << int(M::First) << 2 << 1;
        QTest::newRow("search") << int(M::Search) << 3 << 1;
        QTest::newRow("out of range") << int(M::OutOfRange) << 2 << 1;
        QTest::newRow("next keeps") << int(M::Next) << 2 << 2;
        QTest::newRow("by number 0 is 1") << int(M::ByNumber) << 0 << 1;
    }
    void pageAfterMove()
    {
        QFETCH(int, move);
        QFETCH(int, pageNo);
        QFETCH(int, expected);
        QCOMPARE(LongVoucher::pageAfterMove(VoucherList::MoveKind(move), pageNo, 3), expected);
    }

    void pageCount()
    {
        // Five entries fit on one page and a sixth starts a second; ten still fit on two, which
        // matches five entries per page.
        QCOMPARE(LongVoucher::pageCount(5), 1);
        QCOMPARE(LongVoucher::pageCount(6), 2);
        QCOMPARE(LongVoucher::pageCount(10), 2);
        // The text is the number, a blank, page/total and a trailing blank.
        QCOMPARE(LongVoucher::pageNumberText(QStringLiteral("0012"), 1, 3), QStringLiteral("0012 1/3 "));
    }
};

QTEST_MAIN(TestNormalLayout)
#include "tst_normallayout.moc"
