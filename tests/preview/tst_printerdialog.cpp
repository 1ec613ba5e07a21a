// The printer dialog on the private scheduler's two PDF queues, offscreen.
#include "output/PrinterPrintObject.h"
#include "preview/PrinterDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPrintDialog>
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
QPointer<QTimer> whenShown(const std::function<void(QPrintDialog &)> &act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        }
    });
    timer->start();
    return timer;
}

struct Seen
{
    QString queue;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int paper = 0;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    QWidget *parent = nullptr;
};

} // namespace

class TestPrinterDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cancelChangesNothing();
    void confirmKeepsThePrefilledChoices();
    void confirmOnAnotherQueueMakesItCurrent();
    void noOwnerNoDialog();
};

void TestPrinterDialog::initTestCase()
{
    const QString server = qEnvironmentVariable("CUPS_SERVER");
    if (server.isEmpty() || !server.startsWith(u'/'))
        QSKIP("CUPS_SERVER is not set to a private scheduler socket (scripts/cups-test-server.sh)");
    if (!PrinterPrintObject::printerNames().contains(QStringLiteral("korvada-pdf2")))
        QSKIP("the scheduler lacks the second PDF queue korvada-pdf2");
}

void TestPrinterDialog::cancelChangesNothing()
{
    PrinterPrintObject printer(QStringLiteral("korvada-pdf"));
    printer.setPaperSize(11);
    printer.setOrientation(PrinterPrintObject::Landscape);
    printer.setDuplex(2);
    QWidget owner;
    Seen seen;
    whenShown([&](QPrintDialog &d) {
        seen = {d.printer()->printerName(), d.printer()->pageLayout().orientation(),
                d.printer()->pageLayout().pageSize().windowsId(), d.printer()->duplex(), d.parentWidget()};
        // Choices made and then cancelled go nowhere.
        if (auto *queues = d.findChild<QComboBox *>(QStringLiteral("printers")))
            queues->setCurrentIndex(queues->findText(QStringLiteral("korvada-pdf2")));
        d.reject();
    });
    QCOMPARE(PrinterDialog::ShowPrinter(printer, &owner), 0);

    // Pre-filled from the printer, owned by the window.
    QCOMPARE(seen.queue, QStringLiteral("korvada-pdf"));
    QCOMPARE(seen.orientation, QPageLayout::Landscape);
    QCOMPARE(seen.paper, 11);
    QCOMPARE(seen.duplex, QPrinter::DuplexLongSide);
    QCOMPARE(seen.parent, &owner);

    QCOMPARE(printer.DeviceName(), QStringLiteral("korvada-pdf"));
    QCOMPARE(printer.PaperSize(), 11);
    QCOMPARE(printer.Orientation(), PrinterPrintObject::Landscape);
    QCOMPARE(printer.Duplex(), 2);
}

void TestPrinterDialog::confirmKeepsThePrefilledChoices()
{
    PrinterPrintObject printer(QStringLiteral("korvada-pdf"));
    printer.setPaperSize(11);
    printer.setOrientation(PrinterPrintObject::Landscape);
    QWidget owner;
    whenShown([](QPrintDialog &d) {
        d.printer()->setCopyCount(3);
        d.accept();
    });
    QVERIFY(PrinterDialog::ShowPrinter(printer, &owner) != 0);
    QCOMPARE(printer.DeviceName(), QStringLiteral("korvada-pdf"));
    QCOMPARE(printer.PaperSize(), 11);
    QCOMPARE(printer.Orientation(), PrinterPrintObject::Landscape);
}

void TestPrinterDialog::confirmOnAnotherQueueMakesItCurrent()
{
    PrinterPrintObject printer(QStringLiteral("korvada-pdf"));
    printer.setPaperSize(9);
    QWidget owner;
    QPageLayout chosen;
    bool switched = false;
    whenShown([&](QPrintDialog &d) {
        auto *queues = d.findChild<QComboBox *>(QStringLiteral("printers"));
        if (queues) {
            queues->setCurrentIndex(queues->findText(QStringLiteral("korvada-pdf2")));
            switched = true;
        }
        d.accept();
        chosen = d.printer()->pageLayout();
    });
    QVERIFY(PrinterDialog::ShowPrinter(printer, &owner) != 0);
    if (!switched)
        QSKIP("this Qt's print dialog has no printer list named 'printers'");
    QCOMPARE(printer.DeviceName(), QStringLiteral("korvada-pdf2"));
    QCOMPARE(printer.PaperSize(), chosen.pageSize().windowsId());
    QCOMPARE(printer.Orientation(), chosen.orientation() == QPageLayout::Landscape ? PrinterPrintObject::Landscape
                                                                                   : PrinterPrintObject::Portrait);
}

void TestPrinterDialog::noOwnerNoDialog()
{
    PrinterPrintObject printer(QStringLiteral("korvada-pdf"));
    bool shown = false;
    const QPointer<QTimer> waiting = whenShown([&](QPrintDialog &d) {
        shown = true;
        d.accept();
    });
    QCOMPARE(PrinterDialog::ShowPrinter(printer, nullptr), 0);
    QCoreApplication::processEvents();
    // No dialog came: the timer would go on reading `shown` after this returns.
    delete waiting;
    QVERIFY(!shown);
}

QTEST_MAIN(TestPrinterDialog)
#include "tst_printerdialog.moc"
