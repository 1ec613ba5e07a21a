/*
 * Exercises the CPreview facade against the one controller that CPreviewAccess::controller()
 * exposes, using a test database of six vouchers and a second connection opened as workstation
 * TESTWS. initTestCase builds that shared setup once. init installs a fresh scripted prompt per
 * test, so each test counts only its own messages. The tests cover what still answers after
 * Closeme, who owns the handed connection, and how each new construction takes over the
 * controller. They also cover how an empty selection releases the controller, which voucher
 * Opendata picks first, query and date validation, the Readly signal and stored print formats.
 */
#include <korvada/Error.h>
#include "TestDatabase.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/Companions.h"
#include "controller/PrtPzcls.h"
#include "facade/CPreviewAccess.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;

namespace {

// Progress component that records every setStartend value in call order, so a test can compare the
// whole start/stop sequence; titles are ignored.
class CountingGauge : public ProgressComponent
{
public:
    void setStartend(bool running) override { states.append(running); }
    void setTitle(const QString &) override {}
    QList<bool> states;
};

// Vouchers of 2026-11 with serials 21..26 at positions 1..6.
void addVouchers(Connection &db)
{
    // Serial 21+i and entry day 10+i follow the loop index; the type (3) and the entry count (2)
    // are the same for every row.
    for (int i = 0; i < 6; ++i)
        db.Execute(QStringLiteral("insert into [05凭证相关内容A] (工作年月,凭证连续编号,凭证编号,凭证录入日期,"
                                  "收付转记类型,分录条数) values ('2026-11',?,?,?,3,2)"),
                   {21 + i, QStringLiteral("记-%1").arg(i + 1), QStringLiteral("2026-11-%1").arg(10 + i)});
}

} // namespace

class TestCPreview : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole test case; every test reuses the database and m_connection built
    // here.
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        QVERIFY(m_dir.isValid());
        // Points stored options at the temporary directory, so values such as Dygs written by
        // printFormatMembers land there.
        SettingsStore::install(std::make_shared<SettingsStore>(m_dir.path()));
        // Removes any factory registered under kSessionProgId before the first facade is
        // constructed.
        CompanionRegistry::unregister(kSessionProgId);
        m_db = std::make_unique<TestDatabase>();
        addVouchers(m_db->connection());
        // The vouchers are inserted through the first connection before this second one is opened
        // as workstation TESTWS and shared by most tests.
        m_connection = m_db->openAnother(QStringLiteral("TESTWS"));
    }

    // A new ScriptedPrompt per test keeps log-size checks such as "exactly one message"
    // independent of earlier tests; the ScopedPrompt keeps it installed until cleanup resets the
    // guard.
    void init() { m_prompt = std::make_shared<ScriptedPrompt>(); m_guard = std::make_unique<ScopedPrompt>(m_prompt); }
    void cleanup() { m_guard.reset(); }

    // After Closeme no controller exists: members that forward to it throw Error, while Fgf and
    // Pztd answer from values the facade holds itself. Pztd reads true here although setPztd(true)
    // threw.
    void forwardingFailsAfterCloseme()
    {
        CPreview preview;
        preview.setGetDb(m_connection);
        preview.setFgf(QStringLiteral("/"));
        preview.Closeme();
        QVERIFY(!CPreviewAccess::controller());
        QVERIFY_THROWS_EXCEPTION(Error, preview.ShowMe());
        QVERIFY_THROWS_EXCEPTION(Error, preview.setPztd(true));
        QVERIFY_THROWS_EXCEPTION(Error, preview.Opendata());
        // The facade's own copies still answer.
        QCOMPARE(preview.Fgf(), QStringLiteral("/"));
        QVERIFY(preview.Pztd());
        preview.Lxdy();
    }

    // The process lets go of the host's connection with the facade it was
    // handed to: kept until the application is gone, SQLite was never closed.
    void connectionGoesWithTheFacade()
    {
        // Observes the connection without owning it, so expired() afterwards shows that nothing
        // else kept a reference once the facade was destroyed.
        std::weak_ptr<Connection> handed;
        {
            CPreview preview;
            std::shared_ptr<Connection> connection = m_db->openAnother(QStringLiteral("TESTWS"));
            handed = connection;
            // Moved rather than copied, so the facade holds the only strong reference.
            preview.setGetDb(std::move(connection));
        }
        QVERIFY(handed.expired());
    }

    // Each construction replaces the process-wide controller, and an older facade forwards to the
    // newest one. The getters answer from each facade's own copy: second still reads 0 although
    // the shared controller holds 4.
    void newConstructionReplacesTheController()
    {
        CPreview first;
        auto before = CPreviewAccess::controller();
        CPreview second;
        QVERIFY(CPreviewAccess::controller() != before);
        first.setZzws(4); // the first facade talks to the new controller
        QCOMPARE(CPreviewAccess::controller()->state().Zzws(), 4);
        QCOMPARE(first.Zzws(), 4);
        QCOMPARE(second.Zzws(), 0);
    }

    // The registered factory hands out this one gauge, so its states list shows what Opendata did
    // to the progress component: only a single false.
    void emptySelectionReleasesTheController()
    {
        auto gauge = std::make_shared<CountingGauge>();
        CompanionRegistry::registerFactory(kGaugeProgId, [gauge] { return gauge; });
        {
            CPreview preview;
            preview.setGetDb(m_connection);
            preview.setDateStart(QStringLiteral("2026-01-01"));
            preview.setDateEnd(QStringLiteral("2026-01-31"));
            // Nothing matches in this month: one message is shown, the controller is released, and
            // ShowMe then throws.
            preview.Opendata();
            QVERIFY(!CPreviewAccess::controller());
            QCOMPARE(m_prompt->log.size(), 1);
            QCOMPARE(m_prompt->log.first().text, QStringLiteral("没有找到匹配的记录,请检查!"));
            QCOMPARE(gauge->states, QList<bool>{false});
            QVERIFY_THROWS_EXCEPTION(Error, preview.ShowMe());
        }
        // Unregistered after the facade's scope, so later tests do not get this gauge.
        CompanionRegistry::unregister(kGaugeProgId);
    }

    // The empty selection keeps TotalRecord at the previous count; the
    // controller must go all the same.
    void emptySelectionAfterOneThatFoundReleasesTheController()
    {
        CPreview preview;
        preview.setGetDb(m_connection);
        preview.setDateStart(QStringLiteral("2026-11-01"));
        preview.setDateEnd(QStringLiteral("2026-11-30"));
        preview.Opendata();
        QVERIFY(CPreviewAccess::controller());
        // All six vouchers are in this month, so this first selection finds every one of them.
        QCOMPARE(CPreviewAccess::controller()->state().TotalRecord, 6);
        preview.setDateStart(QStringLiteral("2026-01-01"));
        preview.setDateEnd(QStringLiteral("2026-01-31"));
        preview.setRecordString(QString()); // the default query over the new dates
        preview.Opendata();
        // The log holds only the message from the second Opendata, because the first one found
        // records.
        QVERIFY(!CPreviewAccess::controller());
        QCOMPARE(m_prompt->log.size(), 1);
        QVERIFY_THROWS_EXCEPTION(Error, preview.ShowMe());
    }

    // pzlxbh is passed to Opendata; with findLxbh it is looked up as a serial, otherwise as a
    // position. Serials 21..26 sit at positions 1..6, so searching for 25 lands on position 5.
    void opendataChoosesTheFirstVoucher_data()
    {
        QTest::addColumn<bool>("findLxbh");
        QTest::addColumn<int>("pzlxbh");
        QTest::addColumn<int>("current");
        QTest::newRow("serial 1 absent: first") << false << 1 << 1;
        QTest::newRow("position when that serial exists") << false << 23 << 1; // 23 > TotalRecord
        QTest::newRow("search by serial") << true << 25 << 5;
    }

    void opendataChoosesTheFirstVoucher()
    {
        QFETCH(bool, findLxbh);
        QFETCH(int, pzlxbh);
        QFETCH(int, current);
        CPreview preview;
        preview.setGetDb(m_connection);
        preview.setDateStart(QStringLiteral("2026-11-01"));
        preview.setDateEnd(QStringLiteral("2026-11-30"));
        preview.setFindLxbh(findLxbh);
        preview.Opendata(QString(), pzlxbh);
        auto c = CPreviewAccess::controller();
        QVERIFY(c);
        QCOMPARE(c->state().TotalRecord, 6);
        QCOMPARE(c->state().CurrentRecord, current);
        // Opendata clears FindLxbh once the first voucher is chosen.
        QVERIFY(!c->state().FindLxbh);
        // The next draw by number moves by position again.
        c->Draw(0, 2);
        QCOMPARE(c->state().CurrentRecord, 2);
        QVERIFY(m_prompt->log.isEmpty());
    }

    // The stored query keeps serials 24, 25 and 26, hence a count of 3. An empty string passed to
    // Opendata reuses it unchanged. A string carrying a second statement is rejected with Error.
    void emptyRecordsetStringKeepsThePreviousQuery()
    {
        CPreview preview;
        preview.setGetDb(m_connection);
        preview.setRecordString(QStringLiteral("FROM [05凭证相关内容] where 凭证连续编号>=24 order by 凭证连续编号"));
        preview.Opendata();
        QCOMPARE(CPreviewAccess::controller()->state().TotalRecord, 3);
        preview.Opendata(QString(), 1);
        QCOMPARE(CPreviewAccess::controller()->state().TotalRecord, 3);
        QVERIFY(preview.RecordString().startsWith(QStringLiteral("FROM")));
        QVERIFY_THROWS_EXCEPTION(Error, preview.setRecordString(QStringLiteral("select 1; delete from Language")));
    }

    // setTd(false) emits nothing, and each setTd(true) emits Readly, even when the value was
    // already true.
    void tdRaisesReadlyOnlyForTrue()
    {
        CPreview preview;
        QSignalSpy spy(&preview, &CPreview::Readly);
        preview.setTd(false);
        QCOMPARE(spy.count(), 0);
        preview.setTd(true);
        preview.setTd(true);
        QCOMPARE(spy.count(), 2);
    }

    // WBGS(0) sets Dygs to 0 and stores "0" under section Pzpreview of optionApp(). WbLx makes
    // Dygs 3 but stores "1" under the same key.
    void printFormatMembers()
    {
        CPreview preview;
        auto c = CPreviewAccess::controller();
        const QString app = c->state().optionApp();
        preview.WBGS(0);
        QCOMPARE(c->state().Dygs(), 0);
        QCOMPARE(SettingsStore::instance().value(app, QStringLiteral("Pzpreview"), QStringLiteral("Dygs")),
                 QStringLiteral("0"));
        preview.WbLx();
        QCOMPARE(c->state().Dygs(), 3);
        QCOMPARE(SettingsStore::instance().value(app, QStringLiteral("Pzpreview"), QStringLiteral("Dygs")),
                 QStringLiteral("1"));
    }

    // A string that is not a date throws Error and leaves the previously set start date in the
    // controller.
    void dateThatIsNoDateFailsAndKeeps()
    {
        CPreview preview;
        preview.setDateStart(QStringLiteral("2026-11-03"));
        QVERIFY_THROWS_EXCEPTION(Error, preview.setDateStart(QStringLiteral("not a date")));
        QCOMPARE(CPreviewAccess::controller()->state().DateStart(), QDate(2026, 11, 3));
    }

private:
    // Must be valid before initTestCase installs the settings store in it.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_db;
    // Connection shared by the tests that do not need their own database.
    std::shared_ptr<Connection> m_connection;
    std::shared_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScopedPrompt> m_guard;
};

// QTEST_MAIN creates a GUI application object; tst_cpreviewwithoutgui shows that CPreview
// construction throws without a QGuiApplication.
QTEST_MAIN(TestCPreview)
#include "tst_cpreview.moc"
