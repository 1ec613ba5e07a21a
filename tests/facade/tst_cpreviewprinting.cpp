/*
 * Prints through the facade into files and checks the result. Each test opens the vouchers via
 * CPreview, picks a voucher with the controller's Draw, then calls PrintTddq, PrintTdlxdy or
 * PrintDq. printMembers sends output to a PDF through the session's printer factory and reads it
 * back with pdftotext. It checks the pages, whether the ruled form's labels appear, that the
 * controller's mode is restored, and which vouchers are flagged printed and logged. The second
 * test needs the private CUPS scheduler and uses the system's default queue.
 */
#include "PdfText.h"
#include "TestDatabase.h"
#include "TransferFixture.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/Companions.h"
#include "controller/PreviewSession.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "facade/CPreviewAccess.h"
#include "output/PrinterPrintObject.h"
#include "render/NormalRenderer.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;
using korvada::test::addTransfers;
using korvada::test::pdfPageTexts;

class TestCPreviewPrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The prompt installed here stays for the whole case; the pdftotext check skips everything
        // when page text cannot be read back.
        KORVADA_REQUIRE_TEST_BACKEND();
        QVERIFY(m_dir.isValid());
        SettingsStore::install(std::make_shared<SettingsStore>(m_dir.filePath(QStringLiteral("settings"))));
        CompanionRegistry::unregister(kSessionProgId);
        Prompt::install(std::make_shared<ScriptedPrompt>());
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is needed to read the printed pages");
    }

    // The facade's print members in both modes: which pages come out, in
    // which order, with or without the ruled form, and what is marked printed.
    void printMembers_data()
    {
        // current is the position drawn before printing; marked lists the serials expected flagged
        // printed and logged. The seven-line voucher splits into five lines and two lines, so a
        // page holds at most five entries.
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("pages"); // the first and last summary of each page
        QTest::addColumn<QList<int>>("marked");
        // Vouchers: 1 of two lines, 2 of seven lines (two pages), 3 of one line.
        QTest::newRow("PrintTddq, a two-page voucher")
            << "PrintTddq" << 2 << QStringList{"摘要2-1|摘要2-5", "摘要2-6|摘要2-7"} << QList<int>{2};
        QTest::newRow("PrintTddq, a one-page voucher") << "PrintTddq" << 3 << QStringList{"摘要3-1|摘要3-1"}
                                                       << QList<int>{3};
        QTest::newRow("PrintTdlxdy") << "PrintTdlxdy" << 1
                                     << QStringList{"摘要1-1|摘要1-2", "摘要2-1|摘要2-5", "摘要2-6|摘要2-7",
                                                    "摘要3-1|摘要3-1"}
                                     << QList<int>{1, 2, 3};
        QTest::newRow("PrintDq prints the ruled form")
            << "PrintDq" << 2 << QStringList{"摘要2-1|摘要2-5", "摘要2-6|摘要2-7"} << QList<int>{2};
    }
    void printMembers()
    {
        QFETCH(QString, member);
        QFETCH(int, current);
        QFETCH(QStringList, pages);
        QFETCH(QList<int>, marked);
        // Members whose names start with PrintTd print only the data for pre-printed stationery;
        // PrintDq also draws the ruled form.
        const bool overlay = member.startsWith(QLatin1String("PrintTd"));

        TestDatabase db;
        // Three vouchers, serials 1..3, with 2, 7 and 1 entry lines.
        addTransfers(db.connection(), {2, 7, 1});
        // One file per row, e.g. PrintTddq2.pdf, so rows never read each other's output.
        const QString pdf = m_dir.filePath(member + QString::number(current) + QStringLiteral(".pdf"));
        CPreview preview;
        // Every printer the session asks for writes to that PDF in landscape.
        CPreviewAccess::session()->setPrinter([pdf] {
            std::shared_ptr<PrinterPrintObject> printer = PrinterPrintObject::toPdf(pdf);
            printer->setOrientation(PrinterPrintObject::Landscape);
            return printer;
        });
        preview.setGetDb(db.openAnother(QStringLiteral("TESTWS")));
        preview.setDateStart(QStringLiteral("2026-11-01"));
        preview.setDateEnd(QStringLiteral("2026-11-30"));
        preview.Opendata();
        auto c = CPreviewAccess::controller();
        QVERIFY(c);
        c->Draw(0, current);
        QCOMPARE(c->state().CurrentRecord, current);
        // Saved so the test can show that printing leaves the scale rate as it found it.
        const double rate = c->state().Rate();
        preview.setOperatorName(QStringLiteral("王会计"));

        if (member == QLatin1String("PrintTddq"))
            preview.PrintTddq();
        else if (member == QLatin1String("PrintTdlxdy"))
            preview.PrintTdlxdy();
        else
            preview.PrintDq();

        const QStringList texts = pdfPageTexts(pdf);
        QCOMPARE(texts.size(), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            const QStringList firstLast = pages.at(i).split(u'|');
            const QString &t = texts.at(i);
            QVERIFY2(t.contains(firstLast.at(0)) && t.contains(firstLast.at(1)), qPrintable(t));
            // The data only on stationery; the ruled form has its labels.
            QVERIFY2(t.contains(QStringLiteral("当前记录")) != overlay, qPrintable(t));
        }
        // The controller is left in the mode it was in.
        QVERIFY(!c->state().Pztd);
        QVERIFY(c->state().PrtObject == nullptr);
        QCOMPARE(c->state().Rate(), rate);

        // A separate connection, so the checks see what printing stored in the database.
        auto check = db.openAnother(QStringLiteral("CHECK"));
        for (int serial = 1; serial <= 3; ++serial) {
            const int printed = check->scalar(QStringLiteral("select 是否打印 from [05凭证相关内容A] where 凭证连续编号=%1")
                                                  .arg(serial))
                                    .toInt();
            // A printed voucher holds -1; every serial not in marked must hold something else.
            QVERIFY2((printed == -1) == marked.contains(serial), qPrintable(QString::number(serial)));
        }
        // The log names the host's operator and exactly the vouchers marked.
        PrintLog log(*check);
        const QList<LoggedRun> runs = log.runs();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().operatorName, QStringLiteral("王会计"));
        QCOMPARE(runs.first().overlay, overlay);
        QList<int> logged;
        for (const LoggedVoucher &v : log.vouchers(runs.first().id))
            logged << int(v.serial);
        QCOMPARE(logged, marked);
    }

    // A host that sets up nothing but the connection: the first voucher is
    // drawn on Opendata and PrintDq goes to the system's default queue.
    void hostThatSetsUpNothingPrintsToTheDefaultQueue()
    {
        // Both variables come from the private scheduler; KORVADA_CUPS_DIR locates the default
        // queue's output.
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || qEnvironmentVariableIsEmpty("KORVADA_CUPS_DIR"))
            QSKIP("needs the private CUPS scheduler that scripts/test.sh starts");

        TestDatabase db;
        addTransfers(db.connection(), {2, 7});
        CPreview preview;
        preview.setGetDb(db.openAnother(QStringLiteral("TESTWS")));
        preview.setDateStart(QStringLiteral("2026-11-01"));
        preview.setDateEnd(QStringLiteral("2026-11-30"));
        preview.Opendata();
        auto c = CPreviewAccess::controller();
        QVERIFY(c);
        // Without a Draw, Opendata leaves the first voucher current.
        QCOMPARE(c->state().CurrentRecord, 1);

        const QString out = qEnvironmentVariable("KORVADA_CUPS_DIR") + QStringLiteral("/out/voucher.pdf");
        QFile::remove(out);
        preview.PrintDq();
        auto check = db.openAnother(QStringLiteral("CHECK"));
        // The printed flag is already set when PrintDq returns, while the PDF itself may still be
        // in the queue.
        QCOMPARE(check->scalar(QStringLiteral("select 是否打印 from [05凭证相关内容A] where 凭证连续编号=1")).toInt(), -1);
        // Waits up to 20 s for a non-empty, one-page PDF before reading its text.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0 && pdfPageTexts(out).size() == 1, 20000);
        QVERIFY(pdfPageTexts(out).constFirst().contains(QStringLiteral("摘要1-2")));
    }

private:
    // Holds the settings store and every PDF written by printMembers.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestCPreviewPrinting)
#include "tst_cpreviewprinting.moc"
