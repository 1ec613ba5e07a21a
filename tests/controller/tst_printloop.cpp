/*
 * Exercises the voucher print loop against a test database and a station that prints to PDF, then
 * reads the output back to check what it holds. Each test builds its own Fixture, which inserts
 * transfers before the station opens its connection. The test then runs PrintLoop's whole-list,
 * current-voucher or single-voucher path and compares page counts, page text, word positions,
 * outline, page labels and the rows flagged as printed. Some checks rely on the qpdf and pdftoppm
 * command-line tools. LockHolder and LockingRenderer add a second SQLite connection that locks the
 * file partway through a run.
 */
#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "output/PrinterError.h"
#include "output/PrinterPrintObject.h"
#include "printer/PrinterSettingsStore.h"
#include "render/NormalRenderer.h"
#include "render/PrintedMarks.h"
#include "render/RenderCommon.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"
#include "support/TransferFixture.h"
#include "PdfStation.h"

#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace korvada;

namespace {

// The vouchers' day in ISO form, matching the date the outline titles and the read-failure text
// show; the marks test parses it so its marks hit the stored vouchers.
const QString Day = QStringLiteral("2026-11-05");

void addTransfer(Connection &db, int serial, int lines)
{
    // Every line gets an amount of 1000.0, which the text test reads back as 1,000.00 and sums in
    // thousands.
    test::addTransfer(db, serial, lines, 1000.0);
}

// A second connection, on its own thread, that takes an exclusive lock when
// asked and keeps it for `holdMs`.
class LockHolder
{
public:
    LockHolder(QString path, int holdMs) : m_path(std::move(path)), m_holdMs(holdMs) {}
    // Joins a thread that lock() started and join() did not, so the thread never outlives the
    // members it reads.
    ~LockHolder()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    // Returns once the lock is held.
    void lock()
    {
        // lock() must run at most once per holder: assigning to a still-joinable std::thread calls
        // std::terminate.
        m_thread = std::thread([this] {
            // MustExist opens the test database's file rather than creating a new one, so the lock
            // falls on the file the station reads.
            auto c = Connection::openSqlite(m_path, Connection::SqliteMode::MustExist, QStringLiteral("OTHER"));
            c->Execute(QStringLiteral("begin exclusive"));
            {
                // m_locked is set under the mutex so the waiter's predicate cannot miss the change
                // between its check and its wait.
                std::lock_guard guard(m_mutex);
                m_locked = true;
            }
            m_changed.notify_all();
            // The lock is held for m_holdMs and then released by the commit; a reader with a
            // shorter busy timeout gets a locked error meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(m_holdMs));
            c->Execute(QStringLiteral("commit"));
        });
        std::unique_lock guard(m_mutex);
        // The predicate guards against spurious wakeups, and it returns at once if the flag was
        // set before the wait began.
        m_changed.wait(guard, [this] { return m_locked; });
    }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    QString m_path;
    int m_holdMs;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_locked = false;
};

// The lock comes once the list is open: at the first voucher drawn.
class LockingRenderer : public VoucherRenderer
{
public:
    LockingRenderer(VoucherRenderer &inner, LockHolder &holder) : m_inner(inner), m_holder(holder) {}
    void drawPage(const DrawRequest &request) override
    {
        // Only the first drawn page takes the lock, so the list has already been opened before the
        // other connection locks the file.
        if (m_first) {
            m_first = false;
            m_holder.lock();
        }
        m_inner.drawPage(request);
    }

private:
    VoucherRenderer &m_inner;
    LockHolder &m_holder;
    bool m_first = true;
};

using test::pdfPages;
using test::pdfPageTexts;
using test::PdfWord;

// Vouchers of 1, 2, 1 and 3 pages: 7 pages in all.
const QList<int> SevenPages{4, 7, 2, 12};

// Whether a cut mark darkens the sheet at the left end of `border`
// (0 … 1 of its height) on page 1 of `pdf`.
bool cutMarkAt(const QString &pdf, double border)
{
    // pdftoppm renders page 1 in grey at 150 dpi to a single PNG inside a temporary folder removed
    // on return. If the tool is missing or fails, the image is null and the answer is false.
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("sheet"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-gray"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem});
    p.waitForFinished();
    const QImage sheet(stem + QStringLiteral(".png"));
    if (sheet.isNull())
        return false;
    // border is a fraction of the sheet height. For example, 1/3 on a 1754-pixel A4 sheet gives
    // row 585.
    const int y = qRound(border * sheet.height());
    // Pixels per millimetre at 150 dpi: 150 / 25.4 ≈ 5.9, rounded to 6.
    const int mm = qRound(150 / 25.4);
    // Searches a band five rows high, from 1 mm to 8 mm in from the left edge, for any pixel
    // darker than mid grey.
    for (int row = y - 2; row <= y + 2; ++row)
        for (int x = mm; x < 8 * mm; ++x)
            if (row >= 0 && row < sheet.height() && qGray(sheet.pixel(x, row)) < 128)
                return true;
    return false;
}

} // namespace

class TestPrintLoop : public QObject
{
    Q_OBJECT

    // The transfers are in the database before the station's connection opens.
    struct Transfers
    {
        test::TestDatabase db;
        explicit Transfers(const QList<int> &lineCounts)
        {
            int serial = 1;
            for (int n : lineCounts)
                addTransfer(db.connection(), serial++, n);
        }
    };

    // Bases are built in the order they are listed, so Transfers fills the database before
    // PdfStation opens its connection on it.
    struct Fixture : Transfers, test::PdfStation
    {
        explicit Fixture(const QList<int> &lineCounts, const QString &pdfPath = QString())
            : Transfers(lineCounts), PdfStation(db, QStringLiteral("TESTWS"), pdfPath)
        {
        }
        QList<int> printedSerials() const
        {
            QList<int> out;
            // The check reads through a separate connection named CHECK, so it sees only what the
            // station's connection has committed.
            Recordset rows = db.openAnother(QStringLiteral("CHECK"))
                                       ->Open(QStringLiteral("select 凭证连续编号 from [05凭证相关内容A] where 是否打印=-1 "
                                                             "order by 凭证连续编号"));
            for (const QVariantList &row : rows.GetRows())
                out.append(row.at(0).toInt());
            return out;
        }
        int printed() const
        {
            // Counts vouchers whose 是否打印 is -1, the value the marking step writes.
            return db.openAnother(QStringLiteral("CHECK"))
                ->scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印=-1"))
                .toInt();
        }
    };

private slots:
    void initTestCase()
    {
        // The backend check runs first. Then a ScriptedPrompt is installed for the whole run, so
        // no test waits on an interactive prompt.
        KORVADA_REQUIRE_TEST_BACKEND();
        Prompt::install(std::make_shared<ScriptedPrompt>());
    }

    void continuousPageCount_data()
    {
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<int>("pages");
        // A voucher takes one page for up to five lines, else (lines + 4) / 5. So 4, 7 and 2 lines
        // give 1 + 2 + 1 = 4 pages.
        QTest::newRow("1, 2 and 1 pages") << QList<int>{4, 7, 2} << 4;
        QTest::newRow("one voucher of 3 pages") << QList<int>{12} << 3;
        // Exactly five lines still fits one page, and ten lines give 14 / 5 = 2 pages, so 3 in
        // all.
        QTest::newRow("exactly five lines") << QList<int>{5, 10} << 3;
        // One line gives 1 page and eleven lines give 15 / 5 = 3 pages, so 4 pages in all.
        QTest::newRow("long voucher last") << QList<int>{1, 11} << 4;
    }
    void continuousPageCount()
    {
        QFETCH(QList<int>, lines);
        QFETCH(int, pages);
        Fixture f(lines);
        PrintLoop loop(f.renderer, *f.printer);
        QCOMPARE(loop.PrintLxdy(*f.controller), PrintLoop::Outcome::Printed);
        QCOMPARE(loop.pages(), pages);
        QCOMPARE(pdfPages(f.pdf), pages);
        // every page holds a form (no blank page anywhere)
        const QStringList texts = pdfPageTexts(f.pdf);
        QCOMPARE(texts.size(), pages);
        for (const QString &t : texts)
            QVERIFY2(t.contains(QStringLiteral("当前记录")) && t.contains(QStringLiteral("制单")), qPrintable(t));
        // the first controller is left as it was
        QCOMPARE(f.controller->state().Rate(), 1.0);
        QVERIFY(f.controller->state().PrtObject == nullptr);
        // Each voucher in the list is flagged once, so the printed count equals the number of
        // vouchers.
        QCOMPARE(f.printed(), lines.size());
    }

    // Several voucher pages a sheet: the pages fill the slots in order, every
    // text of a page lies in its slot, at its own size when the form fits and
    // all shrunk alike when it does not; cut marks part the slots; the
    // vouchers are marked as with one page a sheet.
    void severalPagesASheet_data()
    {
        QTest::addColumn<int>("perSheet");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<bool>("sameSize");
        QTest::addColumn<QString>("places"); // per voucher: first sheet/slot/sheets taken
        // Seven pages in halves: voucher 1 takes sheet 1 slot 0; voucher 2 takes sheet 1 slot 1
        // and sheet 2 slot 0 (1/1/2); voucher 3 takes sheet 2 slot 1; voucher 4 takes sheet 3 both
        // slots and sheet 4 slot 0 (3/0/2). That makes 4 sheets.
        QTest::newRow("halves") << 2 << 1.0 << 4 << true << QStringLiteral("1/0/1 1/1/2 2/1/1 3/0/2");
        // In thirds, voucher 2 fills sheet 1 slots 1 and 2 (one sheet), and voucher 4 runs from
        // sheet 2 slot 1 into sheet 3, giving 3 sheets. Rate 0.6 lets the form fit a slot
        // unscaled.
        QTest::newRow("thirds, the form fits a third")
            << 3 << 0.6 << 3 << true << QStringLiteral("1/0/1 1/1/1 2/0/1 2/1/2");
        QTest::newRow("thirds, the form shrinks")
            << 3 << 1.0 << 3 << false << QStringLiteral("1/0/1 1/1/1 2/0/1 2/1/2");
    }
    void severalPagesASheet()
    {
        QFETCH(int, perSheet);
        QFETCH(double, rate);
        QFETCH(int, sheets);
        QFETCH(bool, sameSize);
        QFETCH(QString, places);

        // A reference run at one page per sheet, with the same rate, gives each page's own word
        // positions for comparison.
        Fixture one(SevenPages);
        one.controller->state().setRate(rate);
        PrintLoop(one.renderer, *one.printer).PrintLxdy(*one.controller);
        const QList<QList<PdfWord>> pages = test::pdfWords(one.pdf);
        QCOMPARE(pages.size(), 7);

        Fixture f(SevenPages);
        f.controller->state().setRate(rate);
        // pagesPerSheet is set on the controller's context before the run, so the loop lays out
        // pages in slots.
        f.controller->context().pagesPerSheet = perSheet;
        PrintLoop loop(f.renderer, *f.printer);
        QCOMPARE(loop.PrintLxdy(*f.controller), PrintLoop::Outcome::Printed);
        QCOMPARE(loop.pages(), 7);
        QList<QSizeF> sizes;
        const QList<QList<PdfWord>> sheetWords = test::pdfWords(f.pdf, &sizes);
        QCOMPARE(sheetWords.size(), sheets);
        QCOMPARE(f.printed(), SevenPages.size());
        QStringList got;
        for (const PrintedVoucher &v : loop.vouchers())
            got << QStringLiteral("%1/%2/%3").arg(v.firstPage).arg(v.slot).arg(v.pages);
        QCOMPARE(got.join(u' '), places);

        for (int page = 0; page < pages.size(); ++page) {
            // Pages fill the slots in order. Page index 4 in halves is sheet 2, slot 0.
            const int sheet = page / perSheet;
            const int slot = page % perSheet;
            // Upright A4 in equal slots, top to bottom.
            QVERIFY(sizes[sheet].height() > sizes[sheet].width());
            const double slotHeight = sizes[sheet].height() / perSheet;
            const QRectF slotRect(0, slot * slotHeight, sizes[sheet].width(), slotHeight);
            QList<PdfWord> placed;
            // A word belongs to the slot that holds its centre, so a box that straddles a border
            // counts once.
            for (const PdfWord &w : sheetWords[sheet])
                if (int(w.box.center().y() / slotHeight) == slot)
                    placed << w;
            // Paired by reading order, which one placement keeps.
            QList<PdfWord> own = pages[page];
            for (QList<PdfWord> *words : {&own, &placed})
                std::stable_sort(words->begin(), words->end(), [](const PdfWord &a, const PdfWord &b) {
                    return std::pair(a.box.top(), a.box.left()) < std::pair(b.box.top(), b.box.left());
                });
            const QString where = QStringLiteral("page %1").arg(page + 1);
            QCOMPARE(placed.size(), own.size());
            // The scale is taken from the first word's height ratio and the shift from its
            // top-left corner. Every other word must follow the same mapping to within half a
            // point.
            const double scale = placed[0].box.height() / own[0].box.height();
            const QPointF shift = placed[0].box.topLeft() - own[0].box.topLeft() * scale;
            for (qsizetype i = 0; i < own.size(); ++i) {
                QCOMPARE(placed[i].text, own[i].text);
                QVERIFY2(slotRect.contains(placed[i].box), qPrintable(where + u' ' + placed[i].text));
                // One placement for the whole page: moved and scaled alike.
                const QPointF expected = shift + own[i].box.topLeft() * scale;
                QVERIFY2(QLineF(placed[i].box.topLeft(), expected).length() < 0.5, qPrintable(where + u' ' + own[i].text));
            }
            if (sameSize)
                QVERIFY2(qAbs(scale - 1) < 0.01, qPrintable(where + QStringLiteral(" scaled by %1").arg(scale)));
            else
                QVERIFY2(scale < 0.98, qPrintable(where + QStringLiteral(" scaled by %1").arg(scale)));
        }
        // The borders between slots lie at k / perSheet of the height: 1/2 for halves, and 1/3 and
        // 2/3 for thirds.
        for (int border = 1; border < perSheet; ++border)
            QVERIFY2(cutMarkAt(f.pdf, double(border) / perSheet), qPrintable(QStringLiteral("border %1").arg(border)));
    }

    // The layout stored for normal printing applies without being asked for;
    // the current page alone goes in the top slot.
    void storedLayoutApplies()
    {
        Fixture f(SevenPages);
        PrinterValues values;
        // The settings are saved under key 0 with Shared scope; the run is then started without
        // passing any layout, and must still print two pages per sheet.
        values.paper = 9;
        values.perSheet = 2;
        PrinterSettingsStore(f.db.connection(), QStringLiteral("TESTWS"))
            .save(0, PrinterSettingsStore::Scope::Shared, values);
        PrintLoop loop(f.renderer, *f.printer);
        QCOMPARE(loop.PrintLxdy(*f.controller), PrintLoop::Outcome::Printed);
        // Seven voucher pages at two per sheet fill four sheets.
        QCOMPARE(pdfPages(f.pdf), 4);
        QCOMPARE(f.printer->pagesPerSheet(), 2);

        const QString page = f.dir.filePath(QStringLiteral("page.pdf"));
        // Further output goes to a separate file, so the single-page check does not read the
        // earlier run's sheets.
        f.printer->setPdfFileName(page);
        f.controller->applyStoredPrinterSettings(0, *f.printer);
        QVERIFY(f.controller->OpenList(false));
        QCOMPARE(loop.Dydqy(*f.controller, 1), PrintLoop::Outcome::Printed);
        QCOMPARE(pdfPages(page), 1);
        QList<QSizeF> sizes;
        const QList<QList<PdfWord>> words = test::pdfWords(page, &sizes);
        QVERIFY(!words[0].isEmpty());
        // Each word must end above half the sheet height, which shows the lone page went to the
        // top slot.
        for (const PdfWord &w : words[0])
            QVERIFY2(w.box.bottom() < sizes[0].height() / 2, qPrintable(w.text));
    }

    void pdfTextEndToEnd()
    {
        Fixture f({2, 7});
        PrintLoop loop(f.renderer, *f.printer);
        loop.PrintLxdy(*f.controller);
        const QStringList pages = pdfPageTexts(f.pdf);
        // Voucher 1 (2 lines) takes one page and voucher 2 (7 lines) takes two, so three pages.
        QCOMPARE(pages.size(), 3);
        QVERIFY2(pages[0].contains(QStringLiteral("2026年11月05日")), qPrintable(pages[0]));
        QVERIFY(pages[0].contains(QStringLiteral("摘要1-1")));
        QVERIFY(pages[0].contains(QStringLiteral("1,000.00")));
        // voucher 2, page 1: lines 1-5 and their running total (debits 1+3+5, credits 2+4 thousand)
        QVERIFY2(pages[1].contains(QStringLiteral("转0002 1/2")), qPrintable(pages[1]));
        QVERIFY(pages[1].contains(QStringLiteral("摘要2-5")) && !pages[1].contains(QStringLiteral("摘要2-6")));
        QVERIFY(pages[1].contains(QStringLiteral("9,000.00")) && pages[1].contains(QStringLiteral("6,000.00")));
        // page 2: lines 6-7 and the total of all seven (debits 16, credits 12 thousand)
        QVERIFY(pages[2].contains(QStringLiteral("转0002 2/2")));
        QVERIFY(pages[2].contains(QStringLiteral("摘要2-7")) && !pages[2].contains(QStringLiteral("摘要2-5")));
        QVERIFY(pages[2].contains(QStringLiteral("16,000.00")) && pages[2].contains(QStringLiteral("12,000.00")));
        // The total label is accepted with either one or two spaces between its characters.
        QVERIFY(pages[2].contains(QStringLiteral("合 计")) || pages[2].contains(QStringLiteral("合  计")));
    }

    // A run to a PDF file: one outline entry per kind, in the order the
    // kinds first appear, under it each voucher once pointing at its first
    // page, and on every page a label that its own number block shows.
    void outlineAndPageLabels_data()
    {
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<QList<int>>("kinds");
        QTest::newRow("one kind, 1, 2 and 1 pages") << QList<int>{4, 7, 2} << QList<int>{2, 2, 2};
        QTest::newRow("kinds interleaved") << QList<int>{12, 2, 7, 1} << QList<int>{3, 2, 3, 2};
        // Twelve lines give (12 + 4) / 5 = 3 pages, labelled with the number and 1/3, 2/3, 3/3.
        QTest::newRow("one voucher of 3 pages") << QList<int>{12} << QList<int>{2};
    }
    void outlineAndPageLabels()
    {
        QFETCH(QList<int>, lines);
        QFETCH(QList<int>, kinds);
        if (!test::haveQpdf())
            QSKIP("qpdf is not installed");
        Fixture f(lines);
        struct Expected
        {
            QString kind;
            QString number;
            int first;
            int pages;
        };
        QList<Expected> expected;
        int page = 1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Kind 2 is titled 转 and any other kind here is titled 记. The number is the title plus
            // the serial padded to four digits, as in 转0001.
            const QString kind = kinds[i] == 2 ? QStringLiteral("转") : QStringLiteral("记");
            const QString number = kind + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
            f.db->Execute(QStringLiteral("update [05凭证相关内容A] set 收付转记类型=?, 凭证编号=? where 凭证连续编号=?"),
                          {kinds[i], number, int(i + 1)});
            // For lines {12, 2, 7, 1}, the pages are 3, 1, 2 and 1, and the first pages are 1, 4,
            // 5 and 7.
            const int pages = lines[i] <= 5 ? 1 : (lines[i] + 4) / 5;
            expected.append({kind, number, page, pages});
            page += pages;
        }
        PrintLoop loop(f.renderer, *f.printer);
        QCOMPARE(loop.PrintLxdy(*f.controller), PrintLoop::Outcome::Printed);
        // qpdfCheck returns an empty string when qpdf finds no structural problem in the file.
        QCOMPARE(test::qpdfCheck(f.pdf), QString());

        const std::vector<PrintedVoucher> &printed = loop.vouchers();
        QCOMPARE(qsizetype(printed.size()), expected.size());
        QStringList groupOrder;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(printed[size_t(i)].number, expected[i].number);
            QCOMPARE(printed[size_t(i)].kindTitle, expected[i].kind);
            QCOMPARE(printed[size_t(i)].firstPage, expected[i].first);
            QCOMPARE(printed[size_t(i)].pages, expected[i].pages);
            QCOMPARE(printed[size_t(i)].file, QFileInfo(f.pdf).absoluteFilePath());
            // Groups follow the order in which kinds first appear. In the interleaved row that is
            // 记 (kind 3) before 转.
            if (!groupOrder.contains(expected[i].kind))
                groupOrder += expected[i].kind;
        }

        const QJsonArray outline = test::qpdfJson(f.pdf, {QStringLiteral("outlines")}).value(QStringLiteral("outlines")).toArray();
        QCOMPARE(outline.size(), groupOrder.size());
        for (qsizetype g = 0; g < groupOrder.size(); ++g) {
            const QJsonObject group = outline[g].toObject();
            QCOMPARE(group.value(QStringLiteral("title")).toString(), groupOrder[g]);
            QList<Expected> members;
            for (const Expected &e : expected)
                if (e.kind == groupOrder[g])
                    members.append(e);
            const QJsonArray kids = group.value(QStringLiteral("kids")).toArray();
            QCOMPARE(kids.size(), members.size());
            // A group entry points at its first member's first page. In the interleaved row, 记
            // points at page 1 and 转 at page 4.
            QCOMPARE(group.value(QStringLiteral("destpageposfrom1")).toInt(), members.first().first);
            for (qsizetype k = 0; k < kids.size(); ++k) {
                const QJsonObject kid = kids[k].toObject();
                QCOMPARE(kid.value(QStringLiteral("title")).toString(), members[k].number + QStringLiteral(" 2026-11-05"));
                QCOMPARE(kid.value(QStringLiteral("destpageposfrom1")).toInt(), members[k].first);
            }
        }

        const QStringList labels = test::pageLabels(f.pdf);
        const QStringList texts = pdfPageTexts(f.pdf);
        // After the loop, page is one past the last page, so page - 1 is the total count.
        QCOMPARE(labels.size(), page - 1);
        QCOMPARE(texts.size(), page - 1);
        for (const Expected &e : expected) {
            for (int p = 1; p <= e.pages; ++p) {
                const QString label = e.pages == 1 ? e.number : QStringLiteral("%1 %2/%3").arg(e.number).arg(p).arg(e.pages);
                // e.first + p - 2 turns the 1-based page number into a 0-based list index.
                QCOMPARE(labels[e.first + p - 2], label);
                QVERIFY2(texts[e.first + p - 2].contains(label), qPrintable(texts[e.first + p - 2]));
            }
        }
    }

    // Each voucher a document of its own: a file per voucher, under the
    // name the run gives it, holding that voucher's pages; nothing marked.
    void documentPerVoucher()
    {
        if (!test::haveQpdf())
            QSKIP("qpdf is not installed");
        Fixture f({4, 7, 12});
        PrintLoop loop(f.renderer, *f.printer);
        // Marking is turned off, so the run must leave every voucher's flag unset.
        loop.setMarkPrinted(false);
        loop.setDocumentPerVoucher([&](const PrintedVoucher &v) {
            // The callback names each voucher's file from its number, in the fixture's temporary
            // folder.
            return PrintLoop::VoucherDocument{f.dir.filePath(v.number + QStringLiteral(".pdf")), PdfDocumentInfo()};
        });
        QCOMPARE(loop.PrintLxdy(*f.controller), PrintLoop::Outcome::Printed);
        // Vouchers of 4, 7 and 12 lines take 1, 2 and 3 pages, so 6 in all.
        QCOMPARE(loop.pages(), 6);
        const QList<int> pages{1, 2, 3};
        QCOMPARE(qsizetype(loop.vouchers().size()), pages.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const PrintedVoucher &v = loop.vouchers()[size_t(i)];
            const QString file = f.dir.filePath(QStringLiteral("转%1.pdf").arg(i + 1, 4, 10, QLatin1Char('0')));
            QCOMPARE(v.file, file);
            // Page numbers restart in each voucher's own file, so every voucher starts at page 1.
            QCOMPARE(v.firstPage, 1);
            QCOMPARE(v.pages, pages[i]);
            QCOMPARE(pdfPages(file), pages[i]);
            QCOMPARE(test::qpdfCheck(file), QString());
            const QStringList texts = pdfPageTexts(file);
            QVERIFY2(texts.value(0).contains(v.number) && texts.value(pages[i] - 1).contains(v.number),
                     qPrintable(texts.join(u'\f')));
            QCOMPARE(test::pageLabels(file).value(0), pages[i] == 1 ? v.number : v.number + QStringLiteral(" 1/%1").arg(pages[i]));
        }
        // The run's own file name stays unused, and no spool file is left.
        QVERIFY(!QFile::exists(f.pdf));
        // Hidden files are listed too, so a leftover .part spool file is found even when its name
        // starts with a dot.
        QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(f.printed(), 0);
        QVERIFY(f.renderer.printedMarks().isEmpty());
    }

    void cancelledDocumentMarksNothing()
    {
        Fixture f({4, 7, 2});
        PrintLoop loop(f.renderer, *f.printer);
        // The callback returns false once two pages have been reported, and the run ends as
        // Cancelled after the document is partly built.
        loop.setProgress([](int, int, int pages) { return pages < 2; });
        QCOMPARE(loop.PrintLxdy(*f.controller), PrintLoop::Outcome::Cancelled);
        QCOMPARE(f.printed(), 0);
        QVERIFY(!QFile::exists(f.pdf));
        QVERIFY(f.renderer.printedMarks().isEmpty());
    }

    // The marks go together (one statement on PostgreSQL, one transaction
    // here), each by its day and serial: a serial of another day is not that
    // voucher. One refused leaves every voucher unmarked.
    void marksExactlyTheDocumentsVouchers_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("marked") << false;
        QTest::newRow("one refused") << true;
    }
    void marksExactlyTheDocumentsVouchers()
    {
        QFETCH(bool, refuse);
        // Four vouchers dated Day, with serials 1 to 4.
        Fixture f({2, 3, 1, 4});
        if (refuse) {
            // The trigger refuses any update to serial 3, so the one commit that marks 1, 3 and 4
            // fails as a whole.
            f.db->executeScript(test::TestDatabase::onPostgres()
                                    ? QStringLiteral("create function refuse_mark() returns trigger language plpgsql as $$ "
                                                     "begin raise exception 'refused'; end $$;"
                                                     "create trigger refuse_mark before update on [05凭证相关内容A] for each "
                                                     "row when (new.凭证连续编号=3) execute function refuse_mark();")
                                    : QStringLiteral("create trigger refuse_mark before update on [05凭证相关内容A] when "
                                                     "new.凭证连续编号=3 begin select raise(abort,'refused'); end;"));
        }
        const QDate day = QDate::fromString(Day, Qt::ISODate);
        PrintedMarks marks;
        // The list has serial 1 twice, which must mark it once, and serial 2 on the next day,
        // which matches no voucher since voucher 2 is dated Day.
        for (const auto &[d, serial] : QList<QPair<QDate, int>>{{day, 1}, {day, 3}, {day, 1}, {day.addDays(1), 2}, {day, 4}})
            marks.add(d, serial);
        if (refuse) {
            // On failure the marks stay pending, and none of them counts as marked.
            QVERIFY_THROWS_EXCEPTION(Error, marks.commit(*f.connection));
            QCOMPARE(f.printedSerials(), QList<int>());
            QVERIFY(!marks.isEmpty() && !marks.wasMarked(day, 1));
        } else {
            marks.commit(*f.connection);
            QCOMPARE(f.printedSerials(), (QList<int>{1, 3, 4}));
            // A commit that succeeds empties the pending list but remembers what it marked; serial
            // 2 is absent because its mark named another day.
            QVERIFY(marks.isEmpty() && marks.wasMarked(day, 4) && !marks.wasMarked(day, 2));
        }
    }

    void failedDocumentMarksNothing()
    {
        // The output folder does not exist, so writing the PDF throws PrinterError before any
        // voucher is flagged.
        Fixture f({4, 2}, QStringLiteral("/nonexistent-folder/out.pdf"));
        PrintLoop loop(f.renderer, *f.printer);
        QVERIFY_THROWS_EXCEPTION(PrinterError, loop.PrintLxdy(*f.controller));
        QCOMPARE(f.printed(), 0);
    }

    void printDqFromSecondPage()
    {
        // The first voucher has 12 lines, so 3 pages, with the preview moved to its second page.
        Fixture f({12, 2});
        PrtPzcls &c = *f.controller;
        QVERIFY(c.OpenList(false)); // the preview shows voucher 1, page 1
        c.state().PageNo = 2;
        c.Draw(2, 1); // the preview's next page
        PrintLoop loop(f.renderer, *f.printer);
        // PrintDq prints the current voucher from the page shown, so pages 2/3 and 3/3, and flags
        // only that voucher.
        QCOMPARE(loop.PrintDq(c), PrintLoop::Outcome::Printed);
        const QStringList pages = pdfPageTexts(f.pdf);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains(QStringLiteral("转0001 2/3")));
        QVERIFY(pages[1].contains(QStringLiteral("转0001 3/3")));
        // After printing, the controller's page state is back at page 1 with no pages pending.
        QCOMPARE(c.state().PageNo, 1);
        QVERIFY(!c.state().MorePages);
        QCOMPARE(f.printed(), 1);
    }

    void dydqyPrintsOnePage()
    {
        Fixture f({2, 3});
        PrtPzcls &c = *f.controller;
        QVERIFY(c.OpenList(false));
        PrintLoop loop(f.renderer, *f.printer);
        // Dydqy prints the one voucher given by number, here the 3-line voucher 2, on a single
        // page.
        loop.Dydqy(c, 2);
        const QStringList pages = pdfPageTexts(f.pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains(QStringLiteral("转0002")));
        QCOMPARE(f.printed(), 1);
        QCOMPARE(c.state().Rate(), 1.0);
    }

    // Another connection holding an exclusive lock while vouchers print:
    // the reads wait up to the busy timeout; a lock that outlasts it fails
    // the document, naming the voucher, and marks nothing.
    void lockedWhilePrinting_data()
    {
        QTest::addColumn<int>("busyMs");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("printed");
        // A 300 ms lock against a 10 s busy timeout is outwaited, and both vouchers print on 1 + 2
        // = 3 pages.
        QTest::newRow("lock shorter than the busy timeout is waited for") << 10000 << 300 << true;
        // A 2 s lock against a 200 ms busy timeout makes the first voucher's read fail.
        QTest::newRow("lock past the busy timeout fails the document") << 200 << 2000 << false;
    }

    void lockedWhilePrinting()
    {
        KORVADA_SKIP_ON_POSTGRES("another connection's write lock on the file and the busy timeout are SQLite's");
        QFETCH(int, busyMs);
        QFETCH(int, holdMs);
        QFETCH(bool, printed);
        Fixture f({3, 7});
        f.connection->setBusyTimeout(busyMs);
        LockHolder holder(f.db.path(), holdMs);
        LockingRenderer locking(f.renderer, holder);
        // The controller draws through the locking wrapper, so the lock is taken at its first
        // drawn page.
        f.controller->setRenderers(&locking, nullptr);
        PrintLoop loop(f.renderer, *f.printer);
        QString failure;
        try {
            loop.PrintLxdy(*f.controller);
        } catch (const RenderCommon::VoucherReadError &e) {
            failure = e.description();
        }
        // The holder's thread is joined before any check, so its lock is released and the CHECK
        // connection's reads are not blocked.
        holder.join();
        if (printed) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(loop.pages(), 3);
            QCOMPARE(f.printed(), 2);
            return;
        }
        // The message names the voucher by serial and day before the database's reason.
        QVERIFY2(failure.startsWith(QStringLiteral("voucher 1 of 2026-11-05 cannot be printed: ")), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("locked")), qPrintable(failure));
        QCOMPARE(f.printed(), 0);
        QVERIFY(!QFile::exists(f.pdf));
        QVERIFY(f.renderer.printedMarks().isEmpty());
    }
};

QTEST_MAIN(TestPrintLoop)
#include "tst_printloop.moc"
