// The print log: what a run writes, reprints from a page, and the claims of
// runs that print the unprinted vouchers at the same time.
#include <korvada/Connection.h>
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "data/VoucherQuery.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "output/PrinterError.h"
#include "output/PrinterPrintObject.h"
#include "output/RecordingPrintObject.h"
#include "overlay/OverlayPanels.h"
#include "printer/PrintLog.h"
#include "render/NormalRenderer.h"
#include "render/RenderOverlay.h"
#include "support/PdfText.h"
#include "support/TSqlGate.h"
#include "support/TestDatabase.h"
#include "support/TransferFixture.h"
#include "PdfStation.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace korvada;

namespace {


void addTransfer(Connection &db, int serial, int lines)
{
    test::addTransfer(db, serial, lines, 1000.0);
}

// One workstation printing to a PDF, with its operator named.
struct Station : test::PdfStation
{
    // Names the operator, which the print log records with each run.
    Station(const test::TestDatabase &db, const QString &workstation, const QString &pdfPath = QString())
        : PdfStation(db, workstation, pdfPath)
    {
        controller->context().operatorName = QStringLiteral("张会计");
    }

    // Limits the list to the month's unprinted vouchers; called again before each run that needs
    // it.
    void unprintedOnly()
    {
        VoucherQuery q;
        q.from = QDate(2026, 11, 1);
        q.to = QDate(2026, 11, 30);
        q.unprintedOnly = true;
        controller->setQuery(q);
    }
    PrintLoop::Outcome print(PrintLoop &loop) { return loop.PrintLxdy(*controller); }
};

// Serial numbers of logged vouchers, in the order the log returns them.
QList<int> serials(const QList<LoggedVoucher> &vouchers)
{
    QList<int> out;
    for (const LoggedVoucher &v : vouchers)
        out << int(v.serial);
    return out;
}

// Counts vouchers marked printed (-1) on the given connection.
int printedCount(Connection &db)
{
    return db.scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印=-1")).toInt();
}

} // namespace

class TestPrintLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        Prompt::install(std::make_shared<ScriptedPrompt>());
    }

    void runLogsVouchersAtTheirPages();
    void endedRunsKeepTheirState_data();
    void endedRunsKeepTheirState();
    void reprintFromPage_data();
    void reprintFromPage();
    void reprintStampOnlyOnReprintedPages();
    void reprintStampClearOfTheForm_data();
    void reprintStampClearOfTheForm();
    void batchFailureKeepsCompleteBatches();
    void unprintedRunsTakeDisjointClaims();
    void serverTexts();
};

void TestPrintLog::runLogsVouchersAtTheirPages()
{
    test::TestDatabase db;
    const QList<int> lines{4, 12, 2, 7}; // 1, 3, 1 and 2 pages
    for (int i = 0; i < lines.size(); ++i)
        addTransfer(*db, i + 1, lines[i]);
    Station a(db, QStringLiteral("PC01"));
    PrintLoop loop(a.renderer, *a.printer);
    QCOMPARE(a.print(loop), PrintLoop::Outcome::Printed);

    PrintLog log(*db);
    const QList<LoggedRun> runs = log.runs();
    QCOMPARE(runs.size(), 1);
    // Only one run exists, so the first entry of the list is the run just printed.
    const LoggedRun &run = runs.first();
    QCOMPARE(run.id, loop.loggedRun().id);
    QCOMPARE(run.state, LoggedRun::State::Completed);
    QCOMPARE(run.workstation, QStringLiteral("PC01"));
    QCOMPARE(run.operatorName, QStringLiteral("张会计"));
    QCOMPARE(run.output, a.pdf);
    // 7 pages: 1 + 3 + 1 + 2, from line counts 4, 12, 2 and 7.
    QCOMPARE(run.pages, 7);
    QCOMPARE(run.vouchers, 4);
    QVERIFY(run.started.isValid() && run.ended.isValid());

    // Every logged page range holds its voucher's number, and only its.
    const QStringList pages = test::pdfPageTexts(a.pdf);
    QCOMPARE(pages.size(), 7);
    const QList<LoggedVoucher> vouchers = log.vouchers(run.id);
    QCOMPARE(serials(vouchers), (QList<int>{1, 2, 3, 4}));
    // Page ranges must follow on with no gaps: each voucher starts on the page after the previous
    // one ends, so for 7 pages next ends at 8.
    int next = 1;
    for (const LoggedVoucher &v : vouchers) {
        QCOMPARE(v.firstPage, next);
        QVERIFY(!v.reprint);
        for (int p = v.firstPage; p < v.firstPage + v.pages; ++p)
            QVERIFY2(pages[p - 1].contains(v.number), qPrintable(QStringLiteral("page %1: %2").arg(p).arg(v.number)));
        next += v.pages;
    }
    QCOMPARE(next, 8);

    // The same vouchers again are reprints, and the voucher filter finds both runs.
    PrintLoop again(a.renderer, *a.printer);
    QCOMPARE(a.print(again), PrintLoop::Outcome::Printed);
    for (const LoggedVoucher &v : log.vouchers(again.loggedRun().id))
        QVERIFY(v.reprint);
    // The filter's third field is a voucher number; 转0003 is in both runs.
    QCOMPARE(log.runs({QDate(), QDate(), QStringLiteral("转0003")}).size(), 2);
    // Of the two runs that hold voucher 3 of that day, the later one is returned.
    QCOMPARE(log.lastRunOf(QDate(2026, 11, 5), 3)->id, again.loggedRun().id);

    // Two a sheet: the pages stay the run's pages; the sheet and slot say where each first page went.
    std::unique_ptr<PrinterPrintObject> halves = PrinterPrintObject::toPdf(QDir(a.dir.path()).filePath(QStringLiteral("halves.pdf")));
    halves->setPagesPerSheet(2);
    PrintLoop twoASheet(a.renderer, *halves);
    QCOMPARE(a.print(twoASheet), PrintLoop::Outcome::Printed);
    QList<QList<int>> placed;
    for (const LoggedVoucher &v : log.vouchers(twoASheet.loggedRun().id))
        placed << QList<int>{v.firstPage, v.pages, v.sheet, v.slot};
    // Two pages a sheet: sheet = (page + 1) / 2 and slot = (page - 1) % 2, so voucher 3 on page 5
    // lands on sheet 3, slot 0, and voucher 4 on page 6 on sheet 3, slot 1.
    QCOMPARE(placed, (QList<QList<int>>{{1, 1, 1, 0}, {2, 3, 1, 1}, {5, 1, 3, 0}, {6, 2, 3, 1}}));
    // 7 pages two a sheet fill 4 sheets, the last one half used.
    QCOMPARE(twoASheet.sheets(), 4);
    // A batch a voucher: every document starts a sheet of its own (1 + 2 + 1 + 1).
    PrintLoop batched(a.renderer, *halves);
    batched.setBatchSize(1);
    QCOMPARE(a.print(batched), PrintLoop::Outcome::Printed);
    QCOMPARE(batched.sheets(), 5);
}

void TestPrintLog::endedRunsKeepTheirState_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled after two pages") << true;
    QTest::newRow("failed: the folder vanished before the file was put in place") << false;
}

void TestPrintLog::endedRunsKeepTheirState()
{
    QFETCH(bool, cancel);
    test::TestDatabase db;
    for (int i = 1; i <= 3; ++i)
        addTransfer(*db, i, 4);
    QTemporaryDir out;
    const QString folder = out.filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkpath(folder));
    Station a(db, QStringLiteral("PC01"), folder + QStringLiteral("/out.pdf"));
    PrintLoop loop(a.renderer, *a.printer);
    if (cancel) {
        // The callback returns true while fewer than two pages are done; its first false cancels
        // the run.
        loop.setProgress([](int, int, int pages) { return pages < 2; });
        QCOMPARE(a.print(loop), PrintLoop::Outcome::Cancelled);
    } else {
        // At two pages the callback deletes the output folder and returns true, so the run goes on
        // and fails only when the finished file is put in place.
        loop.setProgress([&](int, int, int pages) { return pages < 2 || QDir(folder).removeRecursively(); });
        QVERIFY_THROWS_EXCEPTION(Error, a.print(loop));
    }
    PrintLog log(*db);
    const QList<LoggedRun> runs = log.runs();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().state, cancel ? LoggedRun::State::Cancelled : LoggedRun::State::Failed);
    // A cancelled run keeps no message; a failed one records one.
    QCOMPARE(runs.first().message.isEmpty(), cancel);
    // Neither outcome leaves logged vouchers or marks any voucher as printed.
    QVERIFY(log.vouchers(runs.first().id).isEmpty());
    QCOMPARE(printedCount(*db), 0);
}

void TestPrintLog::reprintFromPage_data()
{
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<QList<int>>("reprinted");
    // Pages: voucher 1 on 1, voucher 2 on 2-4, voucher 3 on 5, voucher 4 on 6-7.
    QTest::newRow("page 1: every voucher") << 1 << QList<int>{1, 2, 3, 4};
    QTest::newRow("a voucher's last page takes it all") << 4 << QList<int>{2, 3, 4};
    QTest::newRow("a voucher's first page") << 5 << QList<int>{3, 4};
    QTest::newRow("the last page") << 7 << QList<int>{4};
}

void TestPrintLog::reprintFromPage()
{
    QFETCH(int, fromPage);
    QFETCH(QList<int>, reprinted);
    test::TestDatabase db;
    const QList<int> lines{4, 12, 2, 7};
    for (int i = 0; i < lines.size(); ++i)
        addTransfer(*db, i + 1, lines[i]);
    Station a(db, QStringLiteral("PC01"));
    PrintLoop first(a.renderer, *a.printer);
    QCOMPARE(a.print(first), PrintLoop::Outcome::Printed);

    // reprintList turns a logged run and a page into a list query, which takes the place of the
    // controller's normal list for the next run.
    const PrintLog::Statement list = PrintLog::reprintList(dialectOf(*a.connection), first.loggedRun().id, fromPage);
    a.controller->setListQuery(list.text, list.params);
    PrintLoop again(a.renderer, *a.printer);
    QCOMPARE(a.print(again), PrintLoop::Outcome::Printed);
    PrintLog log(*db);
    const QList<LoggedVoucher> vouchers = log.vouchers(again.loggedRun().id);
    QCOMPARE(serials(vouchers), reprinted);
    int pages = 0;
    for (const LoggedVoucher &v : vouchers)
        pages += v.pages;
    // The new PDF holds exactly the pages of the reprinted vouchers; from page 5 that is 1 + 2 =
    // 3.
    QCOMPARE(test::pdfPages(a.pdf), pages);
}

void TestPrintLog::reprintStampOnlyOnReprintedPages()
{
    test::TestDatabase db;
    const QList<int> lines{4, 12, 2}; // pages 1, 2-4, 5
    for (int i = 0; i < lines.size(); ++i)
        addTransfer(*db, i + 1, lines[i]);
    // Only voucher 2 is marked printed beforehand, so it alone is a reprint, and only its pages 2
    // to 4 may carry the stamp.
    db->Execute(QStringLiteral("update [05凭证相关内容A] set 是否打印=case when 凭证连续编号=2 then -1 else 0 end"));
    Station a(db, QStringLiteral("PC01"));
    PrintLoop loop(a.renderer, *a.printer);
    loop.setReprintStamp(true);
    QCOMPARE(a.print(loop), PrintLoop::Outcome::Printed);
    // The stamp is 补打 followed by today's date in ISO form.
    const QString stamp = QStringLiteral("补打 ") + QDate::currentDate().toString(Qt::ISODate);
    const QStringList pages = test::pdfPageTexts(a.pdf);
    QCOMPARE(pages.size(), 5);
    for (int p = 0; p < pages.size(); ++p) {
        // Zero-based indexes 1 to 3 are pages 2 to 4, those of voucher 2.
        const bool reprinted = p >= 1 && p <= 3;
        QCOMPARE(pages[p].contains(stamp), reprinted);
        // Above the form: before its title and every ruled line's text.
        if (reprinted)
            QVERIFY2(pages[p].indexOf(stamp) < pages[p].indexOf(QStringLiteral("当前记录")), qPrintable(pages[p]));
    }

    // 打印当前页 stamps a voucher printed before, and only such a one.
    db->Execute(QStringLiteral("update [05凭证相关内容A] set 是否打印=0 where 凭证连续编号=1"));
    // A second station opens the list and prints single records with Dydqy, record 3 first, then
    // record 1.
    Station b(db, QStringLiteral("PC02"));
    QVERIFY(b.controller->OpenList(false));
    PrintLoop page(b.renderer, *b.printer);
    page.setReprintStamp(true);
    for (const int record : {3, 1}) {
        QCOMPARE(page.Dydqy(*b.controller, record), PrintLoop::Outcome::Printed);
        const QStringList texts = test::pdfPageTexts(b.pdf);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].contains(QStringLiteral("摘要%1-1").arg(record)), qPrintable(texts[0]));
        // Record 3 was marked by the first run, so it is stamped; record 1 was reset to unprinted
        // just above.
        QCOMPARE(texts[0].contains(stamp), record == 3);
    }
}

void TestPrintLog::reprintStampClearOfTheForm_data()
{
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<int>("raised"); // twips the overlay's heading positions move up
    QTest::newRow("ruled form") << false << 0;
    QTest::newRow("overlay") << true << 0;
    QTest::newRow("overlay heading at the top edge") << true << 1000;
}

void TestPrintLog::reprintStampClearOfTheForm()
{
    QFETCH(bool, overlay);
    QFETCH(int, raised);
    test::TestDatabase db;
    addTransfer(*db, 1, 4);
    Station a(db, QStringLiteral("PC01"));
    PzState &s = a.controller->state();
    // Panels built on the state's shared handle, so their positions are the ones the state and
    // renderers see.
    OverlayPanels panels(s.sharedHandle());
    panels.resetToInitial();
    for (const int y : {1, 5, 7, 9}) // title, unit, date, number
        panels.setText(OverlayPanels::TransferGeneral, y,
                       QString::number(panels.value(OverlayPanels::TransferGeneral, y) - raised));
    OverlayRenderer overlayRenderer(a.renderer.picture(), a.renderer.printedMarks(), panels);
    a.controller->setRenderers(&a.renderer, &overlayRenderer);
    s.Pztd = overlay;
    QVERIFY(a.controller->OpenList(false));
    RecordingPrintObject target;
    target.setTrackInk(true);
    // Draw writes to the recording target through PrtObject, which is cleared again once the
    // voucher is drawn.
    s.PrtObject = &target;
    a.controller->Draw(0, 1);
    s.PrtObject = nullptr;
    const QList<RecordingPrintObject::TextOp> drawn = target.texts();
    QVERIFY(drawn.size() > 5);
    // The stamp must add exactly one text to what the voucher drew.
    PrintLoop::drawReprintStamp(target, s);
    QCOMPARE(target.texts().size(), drawn.size() + 1);
    const RecordingPrintObject::TextOp stamp = target.texts().last();
    QCOMPARE(stamp.text, QStringLiteral("补打 ") + QDate::currentDate().toString(Qt::ISODate));

    RecordingPrintObject measure;
    // Measures a text's box with its own font, size and weight on a separate recorder, so
    // measuring leaves the recorded operations alone.
    const auto extent = [&measure](const RecordingPrintObject::TextOp &t) {
        measure.setFontname(t.font);
        measure.setFontsize(t.size);
        measure.setFontBold(t.bold);
        return QRectF(t.x, t.y, measure.TextWidth(t.text), measure.TextHeight(t.text));
    };
    const QRectF stampBox = extent(stamp);
    QRectF form;
    // Union of every ruled line's bounds; with the overlay no lines are drawn and the union stays
    // null.
    for (const RecordingPrintObject::LineOp &l : target.lines())
        form |= QRectF(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2)).normalized();
    QCOMPARE(form.isNull(), overlay);
    QVERIFY(!stampBox.intersects(form));
    double top = stampBox.top();
    // Tracks the highest text drawn, skipping blanks, and checks that none overlaps the stamp.
    for (const RecordingPrintObject::TextOp &t : drawn) {
        if (t.text.trimmed().isEmpty())
            continue;
        top = std::min(top, t.y);
        QVERIFY2(!extent(t).intersects(stampBox), qPrintable(t.text));
    }
    // Raised, the heading takes the margin the stamp uses otherwise.
    QCOMPARE(top < stampBox.top(), raised > 0);
}

void TestPrintLog::batchFailureKeepsCompleteBatches()
{
    test::TestDatabase db;
    // Three lines each except voucher 4 with 7, so batches of three hold vouchers 1 to 3, 4 to 6
    // and 7 to 8.
    for (int i = 1; i <= 8; ++i)
        addTransfer(*db, i, i == 4 ? 7 : 3);
    Station a(db, QStringLiteral("PC01"));
    // The third batch's file cannot be put in place: a folder holds its name.
    QVERIFY(QDir().mkpath(PrintLoop::batchFileName(a.pdf, 3)));
    PrintLoop loop(a.renderer, *a.printer);
    loop.setBatchSize(3);
    QVERIFY_THROWS_EXCEPTION(Error, a.print(loop));
    // Two batches finished before the third failed.
    QCOMPARE(loop.completedBatches(), 2);
    QCOMPARE(test::pdfPages(PrintLoop::batchFileName(a.pdf, 1)), 3);
    // Batch 2 has 4 pages: 2 for voucher 4 and one each for vouchers 5 and 6.
    QCOMPARE(test::pdfPages(PrintLoop::batchFileName(a.pdf, 2)), 4);
    PrintLog log(*db);
    const QList<LoggedRun> runs = log.runs();
    // Newest first: the failed third batch, then batches 2 and 1, each logged as a run of its own.
    QCOMPARE(runs.size(), 3);
    QCOMPARE(runs[0].state, LoggedRun::State::Failed);
    QCOMPARE(runs[1].state, LoggedRun::State::Completed);
    QCOMPARE(runs[2].state, LoggedRun::State::Completed);
    QCOMPARE(runs[1].output, PrintLoop::batchFileName(a.pdf, 2));
    QCOMPARE(serials(log.vouchers(runs[1].id)), (QList<int>{4, 5, 6}));
    // Pages are counted per batch file, so batch 2's first voucher starts at page 1.
    QCOMPARE(log.vouchers(runs[1].id).first().firstPage, 1);
    QVERIFY(log.vouchers(runs[0].id).isEmpty());
    // The six vouchers of the two finished batches are marked, and the failed batch marks none.
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印=-1 and 凭证连续编号<=6")).toInt(), 6);
    QCOMPARE(printedCount(*db), 6);
}

void TestPrintLog::unprintedRunsTakeDisjointClaims()
{
    test::TestDatabase db;
    for (int i = 1; i <= 6; ++i)
        addTransfer(*db, i, i == 2 ? 7 : 3);
    // All six start unprinted.
    db->Execute(QStringLiteral("update [05凭证相关内容A] set 是否打印=0,凭证合计数=1000"));
    // PC01's run has started and claimed the first three vouchers.
    PrintLog other(*db);
    // A second log on the same database starts a run of its own and claims vouchers 1 to 3 with a
    // 600-second lapse, as a workstation printing them would.
    other.ensureTables();
    LoggedRun started;
    started.output = QStringLiteral("elsewhere.pdf");
    started.id = other.start(started);
    QList<LoggedVoucher> firstThree;
    for (int i = 1; i <= 3; ++i)
        firstThree << LoggedVoucher{0, QDate(2026, 11, 5), i, QString(), 0, 0, false, 0, 0};
    QCOMPARE(serials(other.claim(started.id, firstThree, 600).mine), (QList<int>{1, 2, 3}));

    // PC02 prints the unprinted vouchers meanwhile: the other three.
    Station b(db, QStringLiteral("PC02"));
    b.unprintedOnly();
    PrintLoop loop(b.renderer, *b.printer);
    QCOMPARE(b.print(loop), PrintLoop::Outcome::Printed);
    // The other log's view of this run shows only the vouchers no one else had claimed.
    QCOMPARE(serials(other.vouchers(loop.loggedRun().id)), (QList<int>{4, 5, 6}));
    // The three vouchers skipped because another running run holds them.
    QCOMPARE(loop.claimedElsewhere(), 3);
    QCOMPARE(loop.claimingWorkstations(), QStringList{QStringLiteral("TESTWS")});
    // Three 3-line vouchers, one page each.
    QCOMPARE(test::pdfPages(b.pdf), 3);

    // PC01 stops making progress: once its claim lapses, the next run takes its vouchers over.
    db->Execute(QStringLiteral("update [100打印记录] set 进度时间='2026-01-01' where 打印编号=") + QString::number(started.id));
    // A 60-second lapse, set in this station's own store, takes effect for the next run.
    b.store.setValue(QStringLiteral("Korvada"), QStringLiteral("PrintLog"), QStringLiteral("ClaimLapseSeconds"),
                     QStringLiteral("60"));
    b.unprintedOnly();
    PrintLoop takeover(b.renderer, *b.printer);
    QCOMPARE(b.print(takeover), PrintLoop::Outcome::Printed);
    // The takeover run gets vouchers 1 to 3 and finds no claim held elsewhere.
    QCOMPARE(serials(other.vouchers(takeover.loggedRun().id)), (QList<int>{1, 2, 3}));
    QCOMPARE(takeover.claimedElsewhere(), 0);
    QCOMPARE(printedCount(*db), 6);
    // A run that ended holds no claim.
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from [100打印认领] where 打印编号<>") + QString::number(started.id))
                 .toInt(),
             0);
}

void TestPrintLog::serverTexts()
{
    // Builds the server dialect's statements without a server: the claim text is compared whole,
    // and every text then goes through the T-SQL gate.
    const SqlDialect &d = SqlDialect::server();
    LoggedRun run;
    run.id = 7;
    // The apostrophe in the name shows how a quote inside a value comes out in the texts.
    run.operatorName = QStringLiteral("O'Brien");
    run.output = QStringLiteral("korvada-pdf");
    run.format = QStringLiteral("dygs=1 layout=0 summarise=0 font=100");
    run.state = LoggedRun::State::Accepted;
    run.job = 12;
    const QList<LoggedVoucher> keys{{0, QDate(2026, 11, 5), 3, QString(), 0, 0, false, 0, 0},
                                    {0, QDate(2026, 11, 6), 4, QString(), 0, 0, false, 0, 0}};
    QStringList texts = PrintLog::createTables(d);
    // A claim takes each voucher key that no one holds, or one held by a run that is not running
    // or has shown no progress within the lapse, here 600 seconds; the MERGE runs under HOLDLOCK.
    QCOMPARE(PrintLog::claim(d, 7, keys, 600).text,
             QStringLiteral("MERGE [100打印认领] WITH (HOLDLOCK) USING (VALUES ('2026-11-05',3),('2026-11-06',4)) AS k "
                            "(凭证日期,凭证序号) ON [100打印认领].凭证日期=k.凭证日期 AND [100打印认领].凭证序号=k.凭证序号 WHEN "
                            "MATCHED AND NOT exists (select 1 from [100打印记录] r where r.打印编号=[100打印认领].打印编号 and "
                            "r.状态='running' and "
                            "r.进度时间>=dateadd(second,-600,getdate())) THEN UPDATE SET 打印编号=7 WHEN NOT MATCHED THEN "
                            "INSERT (凭证日期,凭证序号,打印编号) VALUES (k.凭证日期,k.凭证序号,7);"));
    texts << PrintLog::insertRun(d, run).text << PrintLog::finishRun(d, run).text << PrintLog::touchRun(d, 7).text
          << PrintLog::insertVouchers(d, {{7, QDate(2026, 11, 5), 3, QStringLiteral("转0003"), 4, 2, true, 2, 1},
                                         {7, QDate(2026, 11, 6), 4, QStringLiteral("转0004"), 6, 1, false, 3, 0}})
                 .text
          << PrintLog::releaseClaims(d, 7).text << PrintLog::claim(d, 7, keys, 600).text
          << PrintLog::claimedElsewhere(d, 7, 600).text << PrintLog::reprintList(d, 7, 1480).text
          << PrintLog::selectRuns(d, {QDate(2026, 11, 1), QDate(2026, 11, 30), QStringLiteral("转-0003")}).text
          << PrintLog::selectRun(d, 7).text << PrintLog::selectVouchers(d, 7).text
          << PrintLog::selectLastRun(d, QDate(2026, 11, 5), 3).text
          << QStringLiteral("select * from [05凭证相关内容] where ") + PrintLog::claimedBy(d, 7);
    KORVADA_TSQL_GATE(texts);
}

QTEST_MAIN(TestPrintLog)
#include "tst_printlog.moc"
