// Stored printer settings on real CUPS queues of the private scheduler
// (scripts/cups-test-server.sh): the apply step, paper forms and jobs printed
// end to end by the command-line tool.
#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "output/PrinterPrintObject.h"
#include "printer/PaperForms.h"
#include "printer/PrinterSettingsStore.h"
#include "printer/PrinterSetup.h"

#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace korvada;
using korvada::test::TestDatabase;

namespace {

// The second PDF queue. outFile sends its jobs to out2 and any other queue's jobs to out.
const QString kQueue2 = QStringLiteral("korvada-pdf2");
// About 56.69 twips per millimetre: 17008 twips is 300 mm and 7920 twips is 139.7 mm.
constexpr double TwipsPerMm = 1440 / 25.4;

struct Run
{
    // Stays -1 when the process timed out or did not exit normally.
    int status = -1;
    QString output;
};

Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    // Merged channels put stderr into output too, where the tests look for warning lines.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Waits up to 120 seconds.
    if (!p.waitForFinished(120000))
        return {-1, QStringLiteral("timed out: ") + program};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// Page sizes in millimetres of a PDF the scheduler writes, once it is complete.
QList<QSizeF> pdfPageSizes(const QString &pdf)
{
    // Matches the "Page N size: W x H pts" lines that pdfinfo prints for each page in the -f/-l
    // range. Points become millimetres as ×25.4/72, so 850.39 pts is 300 mm.
    static const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    // The scheduler writes the file after the job is queued, so the check polls every 200 ms for
    // up to 60 seconds. An empty file or a failing pdfinfo means the PDF is not complete yet.
    // After the deadline the list is empty.
    for (QDeadlineTimer wait(60000); !wait.hasExpired(); QThread::msleep(200)) {
        if (QFileInfo(pdf).size() <= 0)
            continue;
        const Run info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QStringLiteral("9999"), pdf});
        if (info.status != 0)
            continue;
        QList<QSizeF> sizes;
        for (auto it = size.globalMatch(info.output); it.hasNext();) {
            const auto m = it.next();
            sizes << QSizeF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72);
        }
        if (!sizes.isEmpty())
            return sizes;
    }
    return {};
}

bool near(double a, double b)
{
    // A 0.5 mm tolerance absorbs rounding between twips, points and millimetres.
    return std::abs(a - b) <= 0.5;
}

// Whether the drawing on page 1 runs along the sheet's long side, as a
// landscape voucher form does on a landscape page (the scheduler may turn a
// landscape page onto upright paper).
bool drawingAlongLongSide(const QString &pdf)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // Renders only page 1, grey, at 20 dpi. With -singlefile the file is prefix.png, with no page
    // number.
    if (run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                         QStringLiteral("-gray"), QStringLiteral("-png"), pdf, prefix})
            .status
        != 0)
        return false;
    const QImage image(prefix + QStringLiteral(".png"));
    QRect ink;
    // Grows a bounding box over every pixel darker than grey 200.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ink |= QRect(x, y, 1, 1);
    // A blank page counts as false; otherwise the ink box and the sheet must have their longer
    // side the same way.
    return !ink.isEmpty() && (ink.width() > ink.height()) == (image.width() > image.height());
}

} // namespace

class TestPrinterQueues : public QObject
{
    Q_OBJECT

private:
    QString m_server;
    QString m_tool;
    QTemporaryDir m_settings;

    QString outFile(const QString &queue) const
    {
        // Output paths are relative to the directory holding the scheduler socket.
        return QFileInfo(m_server).dir().absoluteFilePath(
            queue == kQueue2 ? QStringLiteral("../out2/voucher.pdf") : QStringLiteral("../out/voucher.pdf"));
    }
    Run tool(const QStringList &args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the tool's KORVADA_SETTINGS_DIR at this test's temporary directory.
        env.insert(QStringLiteral("KORVADA_SETTINGS_DIR"), m_settings.path());
        return run(m_tool, args, env);
    }
    // The queue's default orientation back to portrait, as the other tests expect it.
    static void uprightQueue(const QString &queue)
    {
        PrinterPrintObject printer(queue);
        // Used from scope guards, so the reset also happens when a check fails midway.
        PaperForms::setDefaultOrientation(printer, PrinterPrintObject::Portrait);
    }

private slots:
    void initTestCase();
    void applyStoredSetting_data();
    void applyStoredSetting();
    void temporaryFormIsRecreatedAtTheNewSize();
    void sizeOfAnExistingFormSelectsIt();
    void queueWithoutPpdKeepsItsPaper();
    void ppdWithoutSizesTakesNoForm();
    void toolPrintsOnTheStoredPaper_data();
    void toolPrintsOnTheStoredPaper();
    void workstationRowSendsTheJobToItsQueue();
    void storedSettingWarning_data();
    void storedSettingWarning();
};

void TestPrinterQueues::initTestCase()
{
    m_server = qEnvironmentVariable("CUPS_SERVER");
    // Only an absolute path is accepted; anything else skips every test.
    if (m_server.isEmpty() || !m_server.startsWith(u'/'))
        QSKIP("CUPS_SERVER is not set to a private scheduler socket (scripts/test.sh starts one with "
              "scripts/cups-test-server.sh)");
    const QStringList queues = PrinterPrintObject::printerNames();
    if (!queues.contains(kQueue2) || !queues.contains(QStringLiteral("korvada-pdf")))
        QSKIP(qPrintable(QStringLiteral("the scheduler lacks the two PDF queues: ") + queues.join(u',')));
    // Tests that need the tool skip when this path is not executable.
    m_tool = qEnvironmentVariable("KORVADA_BINARY_DIR") + QStringLiteral("/src/app/korvada");
}

// What a stored setting makes of a printer before its document starts.
void TestPrinterQueues::applyStoredSetting_data()
{
    // The stored paper code, or -1, which stores a row only for print type 0.
    QTest::addColumn<int>("paper"); // -1: no row for the print type
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("widthTwips");
    QTest::addColumn<int>("heightTwips");
    QTest::addColumn<int>("printerPaper"); // the printer's own paper before
    QTest::addColumn<int>("printerOrientation");
    // Expected size in millimetres, given as width × height in the page's own orientation. For
    // example, voucher paper turned landscape expects 139.7 × 300.
    QTest::addColumn<QSizeF>("pageMm"); // width × height in the page's orientation
    QTest::addColumn<int>("pageOrientation");
    QTest::addColumn<bool>("fromOtherQueue"); // the printer starts on the default queue, the row names the second

    const int P = PrinterPrintObject::Portrait, L = PrinterPrintObject::Landscape;
    // Stored portrait at 17008 × 7920 twips, starting from code 9 in landscape on the other queue.
    // The form is expected at 300 × 139.7 mm, upright.
    QTest::newRow("voucher stationery (39) becomes the 300 × 139.7 mm form")
        << 39 << P << 17008 << 7920 << 9 << L << QSizeF(300, 139.7) << P << true;
    QTest::newRow("voucher stationery turned landscape") << 39 << L << 0 << 0 << 9 << P << QSizeF(139.7, 300) << L
                                                         << true;
    QTest::newRow("user-defined size, upright") << 256 << P << 8391 << 11906 << 9 << L << QSizeF(148, 210) << P
                                                << false;
    QTest::newRow("user-defined size stored as a landscape page") << 256 << L << 11906 << 8391 << 9 << P
                                                                   << QSizeF(210, 148) << L << false;
    // Code 11 gives 210 × 148 mm as seen in the landscape orientation the printer already had.
    QTest::newRow("a standard code sets the paper and keeps the orientation")
        << 11 << P << 8391 << 11906 << 9 << L << QSizeF(210, 148) << L << false;
    // With no row, a printer already on code 39 must still be moved onto the form.
    QTest::newRow("no row: a printer on code 39 still gets the form") << -1 << P << 0 << 0 << 39 << P
                                                                      << QSizeF(300, 139.7) << P << false;
}

void TestPrinterQueues::applyStoredSetting()
{
    QFETCH(int, paper);
    QFETCH(int, orientation);
    QFETCH(int, widthTwips);
    QFETCH(int, heightTwips);
    QFETCH(int, printerPaper);
    QFETCH(int, printerOrientation);
    QFETCH(QSizeF, pageMm);
    QFETCH(int, pageOrientation);
    QFETCH(bool, fromOtherQueue);
    // apply may change the queue's default orientation, so it is put back to portrait however the
    // test ends.
    const auto upright = qScopeGuard([] { uprightQueue(kQueue2); });

    TestDatabase db(TestDatabase::Content::Schema, QStringLiteral("WSA"));
    PrinterSettingsStore store(db.connection(), QStringLiteral("WSA"));
    PrinterValues v;
    v.paper = paper;
    v.orientation = orientation;
    v.width = widthTwips;
    v.height = heightTwips;
    v.quality = -4;
    v.device = kQueue2;
    // The type-0 row still creates the table and its device. The delete then leaves apply(1) with
    // no row of its own.
    if (paper < 0)
        store.save(0, PrinterSettingsStore::Scope::Workstation, v); // rows of the other print type only
    else
        store.save(1, PrinterSettingsStore::Scope::Workstation, v);
    if (paper < 0)
        db->Execute(QStringLiteral("delete from [100打印机设置] where 打印类型=1"));

    // Starting on the other queue checks that apply switches the device to the stored one.
    PrinterPrintObject printer(fromOtherQueue ? QStringLiteral("korvada-pdf") : kQueue2);
    printer.setPaperSize(printerPaper);
    printer.setOrientation(printerOrientation);
    QString problem;
    QVERIFY2(PrinterSetup(db.connection(), QStringLiteral("WSA")).apply(1, printer, &problem), qPrintable(problem));

    // Every row ends on kQueue2. Rows with fromOtherQueue switch to it, and the rest start there.
    QCOMPARE(printer.DeviceName(), kQueue2);
    // The voucher code is never left on the printer; a form or a standard size replaces it.
    QVERIFY(printer.PaperSize() != PrinterSetup::VoucherPaper);
    QCOMPARE(printer.Orientation(), pageOrientation);
    QVERIFY2(near(printer.Width() / TwipsPerMm, pageMm.width()) && near(printer.Height() / TwipsPerMm, pageMm.height()),
             qPrintable(QStringLiteral("%1 × %2 mm").arg(printer.Width() / TwipsPerMm).arg(printer.Height() / TwipsPerMm)));
    // The stored quality of -4 is expected to read back as MediumQuality.
    QCOMPARE(printer.PrintQuality(), PrinterSetup::MediumQuality);
}

void TestPrinterQueues::temporaryFormIsRecreatedAtTheNewSize()
{
    PrinterPrintObject printer(kQueue2);
    QString problem;
    // Sizes here are in thousandths of a millimetre. The form first exists at 200 × 100 mm and is
    // then set again at the voucher size.
    QVERIFY2(PaperForms::setPaperForm(printer, PaperForms::voucherFormName(), 200000, 100000, &problem) > 0,
             qPrintable(problem));
    const int position = PaperForms::setPaperForm(printer, PaperForms::voucherFormName(), PaperForms::VoucherWidth,
                                                  PaperForms::VoucherHeight, &problem);
    QVERIFY2(position > 0, qPrintable(problem));

    QList<QPageSize> forms;
    const QList<QPageSize> sizes = QPrinterInfo::printerInfo(kQueue2).supportedPageSizes();
    for (const QPageSize &s : sizes)
        if (s.key() == PaperForms::voucherFormName())
            forms << s;
    // Exactly one form of that name may remain, now at 300 × 139.7 mm.
    QCOMPARE(forms.size(), 1);
    const QSizeF mm = forms.first().size(QPageSize::Millimeter);
    QVERIFY2(near(mm.width(), 300) && near(mm.height(), 139.7), qPrintable(QStringLiteral("%1 × %2").arg(mm.width()).arg(mm.height())));
    // The returned position is the 1-based index of the form among the queue's supported sizes.
    QCOMPARE(sizes.indexOf(forms.first()) + 1, position);
}

void TestPrinterQueues::sizeOfAnExistingFormSelectsIt()
{
    PrinterPrintObject printer(kQueue2);
    printer.setPaperSize(9);
    QString problem;
    // 148 × 210 mm matches a size the queue already offers, so the printer takes code 11 and no
    // form named tmp_other is added.
    const int position = PaperForms::setPaperForm(printer, QStringLiteral("tmp_other"), 148000, 210000, &problem);
    QVERIFY2(position > 0, qPrintable(problem));
    QCOMPARE(printer.PaperSize(), 11); // A5
    for (const QPageSize &s : QPrinterInfo::printerInfo(kQueue2).supportedPageSizes())
        QVERIFY(s.key() != QLatin1String("tmp_other"));
}

void TestPrinterQueues::queueWithoutPpdKeepsItsPaper()
{
    const QString queue = QStringLiteral("korvada-raw");
    const QString out = QFileInfo(m_server).dir().absoluteFilePath(QStringLiteral("../out/raw.out"));
    // Without a model or PPD argument, lpadmin creates a raw queue that writes to a file. The
    // guard removes it on every exit path.
    const Run added = run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                                      QStringLiteral("file://") + out});
    const auto removeQueue = qScopeGuard([&queue] { run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}); });
    if (added.status != 0 || !PrinterPrintObject::printerNames().contains(queue))
        QSKIP(qPrintable(QStringLiteral("no raw queue on this scheduler: ") + added.output));

    PrinterPrintObject printer(queue);
    // This case needs a queue without custom sizes.
    if (printer.supportsCustomPageSizes())
        QSKIP("this scheduler offers custom sizes on a raw queue");
    const int paper = printer.PaperSize();
    const double width = printer.Width();
    QString problem;
    // Returns 0 with a reason and leaves the printer's paper code and width as they were.
    QCOMPARE(PaperForms::setPaperForm(printer, PaperForms::voucherFormName(), PaperForms::VoucherWidth,
                                      PaperForms::VoucherHeight, &problem),
             0);
    QVERIFY(!problem.isEmpty());
    QCOMPARE(printer.PaperSize(), paper);
    QCOMPARE(printer.Width(), width);
}

void TestPrinterQueues::ppdWithoutSizesTakesNoForm()
{
    QString selected;
    int position = 0;
    const QByteArray ppd = "*PPD-Adobe: \"4.3\"\n*ModelName: \"x\"\n";
    // A PPD with no page-size entries yields an empty result. 850.39 × 396 points is the 300 ×
    // 139.7 mm voucher size.
    QVERIFY(PaperForms::ppdWithSize(ppd, PaperForms::voucherFormName(), 850.39, 396, &selected, &position).isEmpty());
}

// A stored setting makes `korvada print` (no --pdf, no --printer) print its
// pages on the stored paper and queue.
void TestPrinterQueues::toolPrintsOnTheStoredPaper_data()
{
    // Arguments added to `printer set`; pageMm is the sheet expected in the PDF, in either
    // orientation.
    QTest::addColumn<QStringList>("setArgs");
    QTest::addColumn<QSizeF>("pageMm");

    QTest::newRow("voucher stationery") << QStringList{QStringLiteral("--voucher-paper")} << QSizeF(300, 139.7);
    QTest::newRow("A5 landscape") << QStringList{QStringLiteral("--paper"), QStringLiteral("11"), QStringLiteral("--landscape")}
                                  << QSizeF(210, 148);
    QTest::newRow("user-defined size") << QStringList{QStringLiteral("--size"), QStringLiteral("250x120mm"),
                                                      QStringLiteral("--portrait")}
                                       << QSizeF(250, 120);
    QTest::newRow("A4 two a sheet") << QStringList{QStringLiteral("--paper"), QStringLiteral("9"),
                                                   QStringLiteral("--per-sheet"), QStringLiteral("2")}
                                    << QSizeF(210, 297);
}

void TestPrinterQueues::toolPrintsOnTheStoredPaper()
{
    QFETCH(QStringList, setArgs);
    QFETCH(QSizeF, pageMm);
    if (!QFileInfo(m_tool).isExecutable())
        QSKIP("the korvada tool is not built");
    // The scope guard puts kQueue2 back to portrait after this test.
    const auto upright = qScopeGuard([] { uprightQueue(kQueue2); });

    TestDatabase db(TestDatabase::Content::Demo, QStringLiteral("WSV"), 40);
    const QStringList where{QStringLiteral("--db"), db.path(), QStringLiteral("--workstation"), QStringLiteral("WSV")};
    // The row is stored only for this workstation, on kQueue2.
    const Run set = tool(QStringList{QStringLiteral("printer"), QStringLiteral("set"), QStringLiteral("--normal"),
                                     QStringLiteral("--this-workstation"), QStringLiteral("--printer"), kQueue2}
                         + setArgs + where);
    QVERIFY2(set.status == 0, qPrintable(set.output));

    const QString out = outFile(kQueue2);
    // Removing the old file makes pdfPageSizes wait for this job's output instead of reading an
    // earlier one.
    QFile::remove(out);
    const Run printed = tool(QStringList{QStringLiteral("print"), QStringLiteral("--from"), QStringLiteral("2026-11-01"),
                                         QStringLiteral("--to"), QStringLiteral("2026-11-03")}
                             + where);
    QVERIFY2(printed.status == 0, qPrintable(printed.output));
    QVERIFY2(!printed.output.contains(QStringLiteral("warning")), qPrintable(printed.output));
    // The stored pages a sheet, said in the output line.
    const qsizetype perSheet = setArgs.indexOf(QStringLiteral("--per-sheet"));
    if (perSheet >= 0)
        QVERIFY2(printed.output.contains(QStringLiteral("(%1 a sheet)").arg(setArgs.value(perSheet + 1))),
                 qPrintable(printed.output));

    const QList<QSizeF> pages = pdfPageSizes(out);
    QVERIFY2(!pages.isEmpty(), qPrintable(out));
    // The sheet either way round, the drawing along its long side.
    for (const QSizeF &page : pages)
        QVERIFY2((near(page.width(), pageMm.width()) && near(page.height(), pageMm.height()))
                     || (near(page.width(), pageMm.height()) && near(page.height(), pageMm.width())),
                 qPrintable(QStringLiteral("page of %1 × %2 mm").arg(page.width()).arg(page.height())));
    QVERIFY(drawingAlongLongSide(out));
}

void TestPrinterQueues::workstationRowSendsTheJobToItsQueue()
{
    if (!QFileInfo(m_tool).isExecutable())
        QSKIP("the korvada tool is not built");
    TestDatabase db(TestDatabase::Content::Demo, QStringLiteral("WS1"), 40);
    const auto as = [&](const QString &ws) {
        return QStringList{QStringLiteral("--db"), db.path(), QStringLiteral("--workstation"), ws};
    };
    // The shared row (no queue: each workstation's default) on A4, WS2's own row on the second queue, A5.
    Run set = tool(QStringList{QStringLiteral("printer"), QStringLiteral("set"), QStringLiteral("--normal"),
                               QStringLiteral("--printer"), QStringLiteral("korvada-pdf"), QStringLiteral("--paper"),
                               QStringLiteral("9")}
                   + as(QStringLiteral("WS1")));
    QVERIFY2(set.status == 0, qPrintable(set.output));
    set = tool(QStringList{QStringLiteral("printer"), QStringLiteral("set"), QStringLiteral("--normal"),
                           QStringLiteral("--this-workstation"), QStringLiteral("--printer"), kQueue2,
                           QStringLiteral("--paper"), QStringLiteral("11")}
               + as(QStringLiteral("WS2")));
    QVERIFY2(set.status == 0, qPrintable(set.output));
    // Reads the whole database file so any write by `printer show` changes the bytes.
    const auto bytes = [&db] {
        QFile f(db.path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    // Asked for as lower-case ws2, the tool is expected to report WS2's own row on kQueue2.
    const Run shown = tool(QStringList{QStringLiteral("printer"), QStringLiteral("show")} + as(QStringLiteral("ws2")));
    QVERIFY2(shown.output.contains(kQueue2) && shown.output.contains(QStringLiteral("workstation WS2")),
             qPrintable(shown.output));
    QVERIFY2(bytes() == before, "printer show wrote to the database");

    const QStringList days{QStringLiteral("print"), QStringLiteral("--from"), QStringLiteral("2026-11-01"),
                           QStringLiteral("--to"), QStringLiteral("2026-11-02")};
    // Both output files are removed before each run, so a file on the other queue proves the job
    // went to the wrong queue.
    for (const QString &ws : {QStringLiteral("WS2"), QStringLiteral("WS1")}) {
        const QString mine = outFile(ws == QLatin1String("WS2") ? kQueue2 : QStringLiteral("korvada-pdf"));
        const QString other = outFile(ws == QLatin1String("WS2") ? QStringLiteral("korvada-pdf") : kQueue2);
        QFile::remove(mine);
        QFile::remove(other);
        // The first run's printed marks hide nothing: print selects printed vouchers too.
        const Run printed = tool(days + as(ws));
        QVERIFY2(printed.status == 0, qPrintable(printed.output));
        const QList<QSizeF> pages = pdfPageSizes(mine);
        QVERIFY2(!pages.isEmpty(), qPrintable(ws + QStringLiteral(": nothing in ") + mine));
        // WS2's own row gives code 11 at 148 × 210 mm. WS1 falls back to the shared row with code
        // 9 at 210 × 297 mm.
        const QSizeF expected = ws == QLatin1String("WS2") ? QSizeF(148, 210) : QSizeF(210, 297);
        QVERIFY2(near(pages.first().width(), expected.width()) && near(pages.first().height(), expected.height()),
                 qPrintable(QStringLiteral("%1: %2 × %3 mm").arg(ws).arg(pages.first().width()).arg(pages.first().height())));
        QVERIFY2(!QFileInfo::exists(other), qPrintable(ws + QStringLiteral(" also printed to ") + other));
    }
}

// `korvada print` warns about the stored printer setting only when there is
// one and it cannot be applied; a database without the table has none.
void TestPrinterQueues::storedSettingWarning_data()
{
    QTest::addColumn<QString>("storedQueue"); // empty: no table of settings
    QTest::addColumn<QString>("warning");     // empty: none

    QTest::newRow("no table") << QString() << QString();
    QTest::newRow("stored queue gone")
        << "korvada-gone"
        << "warning: stored printer settings not applied: the stored queue korvada-gone is not installed; printing on "
           "korvada-pdf\n";
}

void TestPrinterQueues::storedSettingWarning()
{
    QFETCH(QString, storedQueue);
    QFETCH(QString, warning);
    if (!QFileInfo(m_tool).isExecutable())
        QSKIP("the korvada tool is not built");
    TestDatabase db(TestDatabase::Content::Demo, QStringLiteral("WSW"), 40);
    const QStringList where{QStringLiteral("--db"), db.path(), QStringLiteral("--workstation"), QStringLiteral("WSW")};
    if (!storedQueue.isEmpty()) {
        const Run set = tool(QStringList{QStringLiteral("printer"), QStringLiteral("set"), QStringLiteral("--normal"),
                                         QStringLiteral("--this-workstation"), QStringLiteral("--printer"), kQueue2,
                                         QStringLiteral("--paper"), QStringLiteral("9")}
                             + where);
        QVERIFY2(set.status == 0, qPrintable(set.output));
        // Rewrites the stored queue name after `printer set`, so the row exists but names a queue
        // the scheduler does not have.
        db->Execute(QStringLiteral("update [100打印机设置] set 驱动=?"), {storedQueue});
    } else {
        // The demo database must have no settings table for the "no table" case to mean anything.
        QVERIFY(!PrinterSettingsStore(db.connection(), QStringLiteral("WSW")).hasTable());
    }
    const Run printed = tool(QStringList{QStringLiteral("print"), QStringLiteral("--from"), QStringLiteral("2026-11-01"),
                                         QStringLiteral("--to"), QStringLiteral("2026-11-01")}
                             + where);
    QVERIFY2(printed.status == 0, qPrintable(printed.output));
    const QStringList lines = printed.output.split(u'\n', Qt::SkipEmptyParts);
    // The tool prints one line on its own; a warning adds exactly one line before it.
    QVERIFY2(lines.size() == (warning.isEmpty() ? 1 : 2), qPrintable(printed.output));
    if (!warning.isEmpty())
        QVERIFY2(printed.output.contains(warning), qPrintable(printed.output));
}

QTEST_MAIN(TestPrinterQueues)
#include "tst_printerqueues.moc"
