// The printer dialog on the private scheduler's two PDF queues, offscreen.
#include "output/PrinterPrintObject.h"
#include "preview/PrinterDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

using namespace korvada;

namespace {

// Runs `act` on the dialog once it is shown (exec() blocks until then); the
// timer that waits for it is gone then, and is the caller's to delete otherwise.
QPointer<QTimer> whenShown(const std::function<void(PageSetupDialog &)> &act)
{
    // The timer has no parent, so it is freed only by its own deleteLater once a dialog is found;
    // in every other case the returned pointer is the caller's to delete.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // It polls every 10 ms because ShowPrinter blocks inside exec(), and the modal dialog only
    // becomes the active modal widget once that event loop is running.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *dialog = qobject_cast<PageSetupDialog *>(QApplication::activeModalWidget())) {
            // Stopping before `act` makes it run once, since act's accept() or reject() may spin
            // events while another timeout is due; deleteLater keeps the timer alive until control
            // returns to the event loop.
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        }
    });
    timer->start();
    return timer;
}

// Holds what the dialog showed, copied inside the callback while the dialog is still open, so the
// checks can run after ShowPrinter returns.
struct Seen
{
    QString queue;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // The Windows paper code, compared with PrinterPrintObject::PaperSize().
    int paper = 0;
    int duplex = 0;
    QWidget *parent = nullptr;
    QStringList buttons;
};

} // namespace

class TestPrinterDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cancelChangesNothing();
    void confirmCopiesTheChoices_data();
    void confirmCopiesTheChoices();
    void noOwnerNoDialog();
};

void TestPrinterDialog::initTestCase()
{
    // The tests are skipped unless CUPS_SERVER is an absolute socket path.
    const QString server = qEnvironmentVariable("CUPS_SERVER");
    if (server.isEmpty() || !server.startsWith(u'/'))
        QSKIP("CUPS_SERVER is not set to a private scheduler socket (scripts/cups-test-server.sh)");
    // The cancel test and the "another queue" row both switch to this second queue.
    if (!PrinterPrintObject::printerNames().contains(QStringLiteral("korvada-pdf2")))
        QSKIP("the scheduler lacks the second PDF queue korvada-pdf2");
}

void TestPrinterDialog::cancelChangesNothing()
{
    PrinterPrintObject printer(QStringLiteral("korvada-pdf"));
    // These values differ from the defaults, so the checks can tell the dialog was pre-filled from
    // the printer.
    printer.setPaperSize(11);
    printer.setOrientation(PrinterPrintObject::Landscape);
    printer.setDuplex(2);
    QWidget owner;
    Seen seen;
    whenShown([&](PageSetupDialog &d) {
        seen = {d.queue(), d.orientation(), d.pageSize().windowsId(), d.duplex(), d.parentWidget(), {}};
        for (const QPushButton *b : d.findChildren<QPushButton *>())
            seen.buttons.append(b->text());
        // Choices made and then cancelled go nowhere.
        if (auto *queues = d.findChild<QComboBox *>(QStringLiteral("printers")))
            queues->setCurrentIndex(queues->findText(QStringLiteral("korvada-pdf2")));
        d.reject();
    });
    // ShowPrinter returns 0 when the dialog is rejected.
    QCOMPARE(PrinterDialog::ShowPrinter(printer, &owner), 0);

    // Pre-filled from the printer, owned by the window; it sets up and never prints.
    QCOMPARE(seen.queue, QStringLiteral("korvada-pdf"));
    QCOMPARE(seen.orientation, QPageLayout::Landscape);
    QCOMPARE(seen.paper, 11);
    QCOMPARE(seen.duplex, 2);
    QCOMPARE(seen.parent, &owner);
    // Sorting makes the check independent of the order findChildren returns.
    seen.buttons.sort();
    QCOMPARE(seen.buttons, QStringList({QStringLiteral("取消"), QStringLiteral("确定")}));

    // The printer keeps its settings even though the dialog had switched to another queue before
    // rejecting.
    QCOMPARE(printer.DeviceName(), QStringLiteral("korvada-pdf"));
    QCOMPARE(printer.PaperSize(), 11);
    QCOMPARE(printer.Orientation(), PrinterPrintObject::Landscape);
    QCOMPARE(printer.Duplex(), 2);
}

void TestPrinterDialog::confirmCopiesTheChoices_data()
{
    QTest::addColumn<QString>("queue");    // chosen in the dialog; empty: left as it is
    QTest::addColumn<QString>("paper");    // chosen by name; empty: left as it is
    QTest::addColumn<bool>("landscape");   // chosen
    QTest::addColumn<int>("duplex");       // chosen
    // Example: "another queue" expects 0, so the printer must end up with whatever paper the
    // dialog reported after that queue switch.
    QTest::addColumn<int>("wantPaper");    // the printer's Windows paper code afterwards; 0: the dialog's choice
    QTest::newRow("pre-filled kept") << QString() << QString() << true << 1 << 11;
    QTest::newRow("another queue") << QStringLiteral("korvada-pdf2") << QString() << false << 1 << 0;
    QTest::newRow("paper, portrait, short edge") << QString() << QStringLiteral("A4") << false << 3 << 9;
}

void TestPrinterDialog::confirmCopiesTheChoices()
{
    QFETCH(QString, queue);
    QFETCH(QString, paper);
    QFETCH(bool, landscape);
    QFETCH(int, duplex);
    QFETCH(int, wantPaper);
    PrinterPrintObject printer(QStringLiteral("korvada-pdf"));
    printer.setPaperSize(11);
    printer.setOrientation(PrinterPrintObject::Landscape);
    printer.setDuplex(1);
    QWidget owner;
    int chosenPaper = 0;
    // It starts true so rows that pick no paper pass the QVERIFY2 below.
    bool found = true;
    whenShown([&](PageSetupDialog &d) {
        if (!queue.isEmpty()) {
            auto *queues = d.findChild<QComboBox *>(QStringLiteral("printers"));
            queues->setCurrentIndex(queues->findText(queue));
        }
        if (!paper.isEmpty()) {
            auto *papers = d.findChild<QComboBox *>(QStringLiteral("paper"));
            // MatchStartsWith finds "A4" even when the entry's text goes on after the name.
            const int at = papers->findText(paper, Qt::MatchStartsWith);
            found = at >= 0;
            // If no entry matched, `at` is -1 and the selection is cleared; the miss is reported
            // through `found` afterwards.
            papers->setCurrentIndex(at);
        }
        d.findChild<QRadioButton *>(landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"))->setChecked(true);
        auto *sides = d.findChild<QComboBox *>(QStringLiteral("duplex"));
        // The duplex entries are looked up by their item data, which is compared with the integer
        // from the table.
        sides->setCurrentIndex(sides->findData(duplex));
        // This is read after every choice is made, so it reflects the paper as it stands after any
        // queue change.
        chosenPaper = d.pageSize().windowsId();
        d.accept();
    });
    QVERIFY(PrinterDialog::ShowPrinter(printer, &owner) != 0);
    QVERIFY2(found, qPrintable(paper));
    QCOMPARE(printer.DeviceName(), queue.isEmpty() ? QStringLiteral("korvada-pdf") : queue);
    // For "pre-filled kept" this expects 11, and for "paper, portrait, short edge" it expects 9.
    QCOMPARE(printer.PaperSize(), wantPaper ? wantPaper : chosenPaper);
    QCOMPARE(printer.Orientation(), landscape ? PrinterPrintObject::Landscape : PrinterPrintObject::Portrait);
    QCOMPARE(printer.Duplex(), duplex);
}

void TestPrinterDialog::noOwnerNoDialog()
{
    PrinterPrintObject printer(QStringLiteral("korvada-pdf"));
    bool shown = false;
    // A QPointer is kept because, without a dialog, the timer never deletes itself and would
    // outlive this test.
    const QPointer<QTimer> waiting = whenShown([&](PageSetupDialog &d) {
        shown = true;
        d.accept();
    });
    // With no owner, ShowPrinter returns 0.
    QCOMPARE(PrinterDialog::ShowPrinter(printer, nullptr), 0);
    QCoreApplication::processEvents();
    // No dialog came: the timer would go on reading `shown` after this returns.
    delete waiting;
    QVERIFY(!shown);
}

// QTEST_MAIN creates the QApplication that whenShown relies on for activeModalWidget().
QTEST_MAIN(TestPrinterDialog)
#include "tst_printerdialog.moc"
