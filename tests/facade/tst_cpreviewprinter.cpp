// The host's printer setup through CPreview: the check when the vouchers are
// opened, PrintZcdyset/PrintTdset with the dialog, and the stored setting
// applied by PrintDq. Needs the private CUPS scheduler with its two queues.
#include <korvada/CPreview.h>
#include <korvada/Connection.h>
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
#include "printer/PrinterSettingsStore.h"
#include "printer/PrinterSetup.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace korvada;
using korvada::test::TestDatabase;
using korvada::test::addTransfers;

namespace {

// Flattens each stored setting for the connection's workstation into
// "type|paper|orientation|device|workstation". The two-argument arg fills both %4 and %5, so a
// shared row without device or workstation reads like "0|paper|orientation||".
QStringList rowsOf(Connection &db)
{
    QStringList rows;
    for (const StoredPrinterSetting &s : PrinterSettingsStore(db, db.workstation()).rows())
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(s.printType)
                    .arg(s.values.paper)
                    .arg(s.values.orientation)
                    .arg(s.values.device, s.workstation);
    return rows;
}

} // namespace

// Each test builds its own schema-only database with workstation HOST1, so stored printer rows
// never carry over between tests.
class TestCPreviewPrinter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<ScriptedPrompt> m_prompt;

    // A host that opened the vouchers of a three-voucher database.
    std::unique_ptr<CPreview> open(TestDatabase &db, const QString &workstation)
    {
        // The facade owns a fresh connection for the given workstation. Opendata over the month
        // triggers the printer-settings check; callers that drop the returned pointer destroy the
        // facade at once.
        auto preview = std::make_unique<CPreview>();
        preview->setGetDb(db.openAnother(workstation));
        preview->setDateStart(QStringLiteral("2026-11-01"));
        preview->setDateEnd(QStringLiteral("2026-11-30"));
        preview->Opendata();
        return preview;
    }

private slots:
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        // Both skips happen before anything is installed, so a skipped run leaves the settings and
        // prompt untouched.
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER"))
            QSKIP("needs the private CUPS scheduler that scripts/test.sh starts");
        if (!PrinterPrintObject::printerNames().contains(QStringLiteral("korvada-pdf2")))
            QSKIP("the scheduler lacks the second PDF queue korvada-pdf2");
        SettingsStore::install(std::make_shared<SettingsStore>(m_dir.filePath(QStringLiteral("settings"))));
        CompanionRegistry::unregister(kSessionProgId);
        m_prompt = std::make_shared<ScriptedPrompt>();
        // Installed once for the whole case, which is why init clears its log and queued answers.
        Prompt::install(m_prompt);
    }

    void init()
    {
        // Reset before and after every test, so a printer chosen through selectPrinter in one test
        // is not the current printer in the next.
        CurrentPrinter::reset();
        m_prompt->log.clear();
        m_prompt->answers.clear();
    }

    void cleanup()
    {
        CurrentPrinter::reset();
    }

    // Opendata writes shared rows from the current printer once, then leaves them.
    void opendataPreparesTheSettingsOnce()
    {
        TestDatabase db(TestDatabase::Content::Schema, QStringLiteral("HOST1"));
        addTransfers(db.connection(), {1, 2});
        // Read before the first open, so the expected shared rows use the current printer's paper
        // and orientation.
        const int paper = CurrentPrinter::get().PaperSize();
        open(db, QStringLiteral("HOST1"));
        const QString shared = QStringLiteral("|%1|%2||").arg(paper).arg(CurrentPrinter::get().Orientation());
        // The first open writes one shared row for each of print types 0 and 1.
        QCOMPARE(rowsOf(db.connection()), QStringList({QStringLiteral("0") + shared, QStringLiteral("1") + shared}));

        PrinterValues voucher;
        voucher.paper = PrinterSetup::VoucherPaper;
        voucher.orientation = PrinterPrintObject::Portrait;
        // Overwrites the shared type-0 row. The later opens for HOST1 and HOST2 must leave it and
        // the type-1 row as they are.
        PrinterSettingsStore(db.connection(), QStringLiteral("HOST1")).save(0, PrinterSettingsStore::Scope::Shared, voucher);
        open(db, QStringLiteral("HOST1"));
        open(db, QStringLiteral("HOST2"));
        QCOMPARE(rowsOf(db.connection()), QStringList({QStringLiteral("0|39|1||"), QStringLiteral("1") + shared}));
    }

    // PrintZcdyset/PrintTdset with the dialog: the choices made in it are
    // stored for the scope the user answers; cancelled, nothing changes.
    void setupMembersStoreTheDialogsChoice_data()
    {
        // The answer is queued for the scope question. Yes stores a row for this workstation with
        // the chosen device, adding one row. No overwrites the shared row, so the count stays the
        // same. A cancelled dialog stores nothing and asks nothing.
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("row"); // the row of that type after it
        QTest::newRow("PrintZcdyset, this workstation") << "PrintZcdyset" << true << int(Prompt::Answer::Yes)
                                                        << "0|11|2|korvada-pdf2|HOST1";
        QTest::newRow("PrintTdset, shared") << "PrintTdset" << true << int(Prompt::Answer::No) << "1|11|2||";
        QTest::newRow("PrintTdset, cancelled") << "PrintTdset" << false << int(Prompt::Answer::Yes) << "";
    }
    void setupMembersStoreTheDialogsChoice()
    {
        QFETCH(QString, member);
        QFETCH(bool, confirm);
        QFETCH(int, answer);
        QFETCH(QString, row);

        TestDatabase db(TestDatabase::Content::Schema, QStringLiteral("HOST1"));
        addTransfers(db.connection(), {1});
        std::unique_ptr<CPreview> preview = open(db, QStringLiteral("HOST1"));
        const QStringList before = rowsOf(db.connection());
        // Replaces the printer dialog. It returns 0 to cancel, or sets queue, paper 11 and
        // landscape and returns 1 to accept.
        CPreviewAccess::session()->setPrinterDialog([confirm](PrinterPrintObject &printer, QObject *) {
            if (!confirm)
                return 0;
            CurrentPrinter::selectPrinter(printer, QStringLiteral("KORVADA-PDF2"));
            printer.setPaperSize(11);
            printer.setOrientation(PrinterPrintObject::Landscape);
            return 1;
        });
        m_prompt->answers = {Prompt::Answer(answer)};
        // Passed to the member as the object the dialog is opened for.
        QObject owner;
        if (member == QLatin1String("PrintZcdyset"))
            preview->PrintZcdyset(true, &owner);
        else
            preview->PrintTdset(true, &owner);

        const QStringList after = rowsOf(db.connection());
        if (row.isEmpty()) {
            QCOMPARE(after, before);
            QVERIFY(m_prompt->log.isEmpty());
        } else {
            QVERIFY2(after.contains(row), qPrintable(after.join(u' ')));
            // Only a workstation-scope answer adds a row; a shared answer replaces the existing
            // type row.
            QCOMPARE(after.size(), before.size() + (answer == int(Prompt::Answer::Yes) ? 1 : 0));
        }
    }

    // PrintDq applies this workstation's stored setting: its queue and the
    // voucher stationery, whatever the current printer was.
    void printDqPrintsOnTheStoredQueueAndPaper()
    {
        // The second queue writes into out2, found relative to the directory of the CUPS_SERVER
        // path.
        const QString out = QFileInfo(qEnvironmentVariable("CUPS_SERVER")).dir().absoluteFilePath(
            QStringLiteral("../out2/voucher.pdf"));
        // Removes output from an earlier run, so the wait below only sees this print.
        QFile::remove(out);
        TestDatabase db(TestDatabase::Content::Schema, QStringLiteral("HOST1"));
        addTransfers(db.connection(), {1});
        // Saved after opening: opening with no shared row would hand this workstation over to it.
        std::unique_ptr<CPreview> preview = open(db, QStringLiteral("HOST1"));
        PrinterValues voucher;
        voucher.paper = PrinterSetup::VoucherPaper;
        voucher.orientation = PrinterPrintObject::Portrait;
        voucher.device = QStringLiteral("korvada-pdf2");
        PrinterSettingsStore(db.connection(), QStringLiteral("HOST1")).save(0, PrinterSettingsStore::Scope::Workstation, voucher);
        preview->PrintDq();

        QString info;
        // Polls every 200 ms for up to 60 s. An empty or missing file is skipped, and pdfinfo is
        // retried until it exits with 0, since the file can exist before the queue has finished
        // writing it.
        for (QDeadlineTimer wait(60000); !wait.hasExpired(); QThread::msleep(200)) {
            if (QFileInfo(out).size() <= 0)
                continue;
            QProcess p;
            p.start(QStringLiteral("pdfinfo"), {out});
            p.waitForFinished();
            info = QString::fromUtf8(p.readAllStandardOutput());
            if (p.exitCode() == 0)
                break;
        }
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
        QVERIFY2(m.hasMatch(), qPrintable(out + QStringLiteral(": ") + info));
        // Points are converted to millimetres by ×25.4/72. The page must measure 300 × 139.7 mm
        // within 0.5 mm, which is about 850.4 × 396 pts.
        QVERIFY2(std::abs(m.captured(1).toDouble() * 25.4 / 72 - 300) <= 0.5
                     && std::abs(m.captured(2).toDouble() * 25.4 / 72 - 139.7) <= 0.5,
                 qPrintable(info));
    }
};

QTEST_MAIN(TestCPreviewPrinter)
#include "tst_cpreviewprinter.moc"
