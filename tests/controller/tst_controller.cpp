/*
 * Unit tests for the voucher-printing controller and its state: defaults and validation of state
 * values, how they are read from and written to the settings store under per-client sections,
 * isolation between preview sessions, lookup of companion components, translation, schema
 * additions to the printer settings table and naming of temporary tables. Every case gets a fresh
 * settings folder in init, with the companion registry reset and the session component removed, so
 * a case sees only the companions it registers itself. Database cases open a second connection
 * under a named workstation from a TestDatabase.
 */
#include <korvada/Error.h>
#include "TestDatabase.h"
#include "common/SettingsStore.h"
#include "controller/Companions.h"
#include "controller/DefaultCompanions.h"
#include "controller/Environment.h"
#include "controller/Languagecls.h"
#include "controller/PreviewSession.h"
#include "controller/PrtPzcls.h"
#include "controller/ThreadPriorityGuard.h"
#include "data/LineAssembly.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;

namespace {

// Session companion whose client name is whatever the test passes in; registered by the cases that
// need a remote client, including an empty name.
class FixedSession : public TerminalSession
{
public:
    explicit FixedSession(QString name) : m_name(std::move(name)) {}
    QString Clientname() override { return m_name; }

private:
    QString m_name;
};

} // namespace

class TestController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KORVADA_REQUIRE_TEST_BACKEND(); }
    // Runs before every case, so settings written by one case never reach the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Cases that go through SettingsStore::instance() below write into this new folder.
        SettingsStore::install(std::make_shared<SettingsStore>(m_dir->path()));
        CompanionRegistry::resetToDefaults();
        CompanionRegistry::unregister(kSessionProgId); // no remote client unless a case says so
    }

    // A new state starts with Zzws 3, a backslash Fgf and both dates on today; the setters take
    // effect at once.
    void freshStateDefaults()
    {
        PzState s;
        QCOMPARE(s.Zzws(), 3);
        QCOMPARE(s.Fgf(), QStringLiteral("\\"));
        QCOMPARE(s.DateStart(), QDate::currentDate());
        QCOMPARE(s.DateEnd(), QDate::currentDate());
        s.setZzws(4);
        s.setFgf(QStringLiteral("/"));
        QCOMPARE(s.Zzws(), 4);
        QCOMPARE(s.Fgf(), QStringLiteral("/"));
    }

    // A rejected date makes the setter return false and keeps the old value, whether it is a null
    // date or an impossible day. parseDate also accepts slashes, a day with no leading zero and a
    // trailing time of day.
    void invalidDateKeepsThePrevious()
    {
        PzState s;
        QVERIFY(!s.setDateStart(QDate()));
        QCOMPARE(s.DateStart(), QDate::currentDate());
        QVERIFY(s.setDateStart(QDate(2026, 11, 1)));
        QVERIFY(!s.setDateStart(PzState::parseDate(QStringLiteral("2026-02-30"))));
        QCOMPARE(s.DateStart(), QDate(2026, 11, 1));
        QCOMPARE(PzState::parseDate(QStringLiteral("2026/11/5")), QDate(2026, 11, 5));
        QCOMPARE(PzState::parseDate(QStringLiteral("2026-11-05 10:20:00")), QDate(2026, 11, 5));
    }

    // Stored values below 1, and no value at all, read back as 1; 3 is kept as it is.
    void hzjs_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << "0" << 1;
        QTest::newRow("-2") << "-2" << 1;
        QTest::newRow("3") << "3" << 3;
        QTest::newRow("missing") << "<missing>" << 1;
    }

    void hzjs()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        PzState s;
        if (stored != QStringLiteral("<missing>"))
            s.settings().setValue(s.summaryApp(), QStringLiteral("HZPZ"), QStringLiteral("HZJS"), stored);
        QCOMPARE(s.Hzjs(), expected);
        // Once read, the value sticks until it is set.
        s.settings().setValue(s.summaryApp(), QStringLiteral("HZPZ"), QStringLiteral("HZJS"), QStringLiteral("5"));
        QCOMPARE(s.Hzjs(), expected);
        // setHzjs both replaces the cached value and writes it back to the summary section, as the
        // read below shows.
        s.setHzjs(2);
        QCOMPARE(s.Hzjs(), 2);
        QCOMPARE(s.settings().value(s.summaryApp(), QStringLiteral("hzpz"), QStringLiteral("hzjs")), QStringLiteral("2"));
    }

    // The getter returns the format as set, but what reaches the store differs: 3 is written as 1,
    // and both 0 and 1 are written as 0.
    void dygsWrites_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("written");
        QTest::newRow("3") << 3 << "1";
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("1") << 1 << "0";
    }

    void dygsWrites()
    {
        QFETCH(int, format);
        QFETCH(QString, written);
        PzState s;
        // With client name TS1 the option section becomes TS1Brannoc, the client name followed by
        // Brannoc, as workstationName checks too.
        s.shared().clientName = QStringLiteral("TS1");
        s.setDygs(format);
        QCOMPARE(s.Dygs(), format);
        QCOMPARE(s.settings().value(QStringLiteral("TS1Brannoc"), QStringLiteral("Pzpreview"), QStringLiteral("Dygs")),
                 written);
    }

    void hzkmAndRate()
    {
        PzState s;
        QVERIFY(!s.Hzkm());
        s.setHzkm(true);
        QVERIFY(s.Hzkm());
        // Hzkm goes to the LZPZ section as 1, not to the option section.
        QCOMPARE(s.settings().value(QStringLiteral("LZPZ"), QStringLiteral("HZPZ"), QStringLiteral("HZKM")),
                 QStringLiteral("1"));
        // Sftd is set before the rate is written; the rate is then found as the text 1.12 under
        // the Brannoc section.
        s.Sftd = true;
        s.setRate(1.12);
        QCOMPARE(s.settings().value(QStringLiteral("Brannoc"), QStringLiteral("True凭证打印"), QStringLiteral("打印比率")),
                 QStringLiteral("1.12"));
    }

    // By default applyAccentColours fills kinds 0, 1 and 3 with the colours checked; with SFdyds
    // set, the same call sets all four kinds, 0 to 3, to 0.
    void accentColours()
    {
        PzState s;
        s.applyAccentColours();
        QCOMPARE(s.shared().accentColor(0), 0xFF00FF);
        QCOMPARE(s.shared().accentColor(1), 0xFF8000);
        QCOMPARE(s.shared().accentColor(3), 0x00FF00);
        s.SFdyds = true;
        s.applyAccentColours();
        for (int kind = 0; kind < 4; ++kind)
            QCOMPARE(s.shared().accentColor(kind), 0);
    }

    // Options come from the Pzpreview group of the option section. A stored Dygs of 1 loads as 3,
    // the reverse of dygsWrites, where 3 is stored as 1. A flag is on only for 1, so SFKmdm stored
    // as 2 stays off. With nothing stored, Leftnum and the shared windowLeft both come out 800 and
    // Hzjs falls back to 1.
    void windowOptionsLoad()
    {
        PzState s;
        SettingsStore &st = s.settings();
        const QString app = s.optionApp();
        st.setValue(app, QStringLiteral("Pzpreview"), QStringLiteral("Dygs"), QStringLiteral("1"));
        st.setValue(app, QStringLiteral("Pzpreview"), QStringLiteral("SFKmdm"), QStringLiteral("2")); // only 1 is on
        st.setValue(app, QStringLiteral("Pzpreview"), QStringLiteral("JZKmdm"), QStringLiteral("1"));
        st.setValue(app, QStringLiteral("Pzpreview"), QStringLiteral("tdwbhj"), QStringLiteral("1"));
        s.loadWindowOptions();
        QCOMPARE(s.Dygs(), 3);
        QVERIFY(!s.SFKmdm);
        QVERIFY(s.JZKmdm);
        QVERIFY(s.Tdwbhj);
        QCOMPARE(s.Leftnum, 800.0);
        QCOMPARE(s.shared().windowLeft, 800.0);
        QCOMPARE(s.Hzjs(), 1);
    }

    // What one session sets stays in it; a state copied for a continuous run
    // and the session's overlay panels share the session's values.
    void sessionsKeepTheirOwnValues()
    {
        // Both sessions use one settings store, so every difference checked below lies in
        // per-session state, not in settings.
        SettingsStore store(m_dir->path());
        PreviewSession first(&store);
        PreviewSession second(&store);
        first.controller().context().readOnly = true;
        first.overlayPanels().setMillimetres(true);
        first.shared().fontRatio = 55;
        QVERIFY(!second.controller().context().readOnly);
        QVERIFY(!second.overlayPanels().millimetres());
        QCOMPARE(second.shared().fontRatio, 100.0);
        // Millimetres set on the first session's overlay panels show in its controller state as
        // overlayUnitFlag 1, since panels and state hold the same shared values.
        QCOMPARE(first.controller().state().shared().overlayUnitFlag, 1);

        // Copying a PzState copies its handle to the shared values, not the values: a change made
        // through the copy shows in the session, and the panels point at the same object as the
        // copy.
        PzState copy = first.controller().state();
        copy.shared().fontRatio = 70;
        QCOMPARE(first.shared().fontRatio, 70.0);
        QCOMPARE(&first.overlayPanels().shared(), &copy.shared());
    }

    // Only a non-empty name from the session companion makes the controller a client; no companion
    // and an empty name both fall back to the machine's name.
    void workstationName_data()
    {
        QTest::addColumn<QString>("client"); // "<absent>": no session component
        QTest::addColumn<bool>("isClient");
        QTest::newRow("no companion") << "<absent>" << false;
        QTest::newRow("empty client") << "" << false;
        QTest::newRow("remote client") << "CLIENT-7" << true;
    }

    void workstationName()
    {
        QFETCH(QString, client);
        QFETCH(bool, isClient);
        // The factory must be in place before the controller is built, since the names are checked
        // straight after construction.
        if (client != QStringLiteral("<absent>"))
            CompanionRegistry::registerFactory(kSessionProgId,
                                               [client] { return std::make_shared<FixedSession>(client); });
        PrtPzcls controller;
        const PzShared &sh = controller.state().shared();
        QCOMPARE(sh.clientName, isClient ? client : QString());
        QCOMPARE(sh.workstationName, isClient ? client : Environment::computerName());
        QVERIFY(!sh.workstationName.isEmpty());
        // The option section is the client name followed by Brannoc, so with no client it is plain
        // Brannoc.
        QCOMPARE(controller.state().optionApp(), sh.clientName + QStringLiteral("Brannoc"));
    }

    void clientNameFromEnvironment()
    {
        // Restores the default companions, which init narrowed, before the client name is read
        // from the CLIENTNAME variable; once it is unset the name is empty.
        CompanionRegistry::resetToDefaults();
        qputenv("CLIENTNAME", "RDP-HOST");
        QCOMPARE(Environment::clientName(), QStringLiteral("RDP-HOST"));
        qunsetenv("CLIENTNAME");
        QCOMPARE(Environment::clientName(), QString());
    }

    // A missing or empty Rjmc value falls back to the built-in name; any other stored name is
    // returned as it is.
    void softwareName_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << "<missing>" << "岚舟";
        QTest::newRow("empty") << "" << "岚舟";
        QTest::newRow("built-in") << "岚舟" << "岚舟";
        QTest::newRow("other") << "云帆财务" << "云帆财务";
    }

    void softwareName()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        if (stored != QStringLiteral("<missing>"))
            SettingsStore::instance().setValue(QStringLiteral("Software"), QStringLiteral("Version"),
                                               QStringLiteral("Rjmc"), stored);
        QCOMPARE(Environment::softwareName(), expected);
    }

    // A translation is made only when the language has a column in the Language table and the
    // language component can be created; every other row keeps the Chinese text.
    void translation_data()
    {
        QTest::addColumn<QString>("language"); // "<none>": no setting
        QTest::addColumn<bool>("withComponent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no setting") << "<none>" << true << "提示";
        QTest::newRow("Chinese") << "Chinese" << true << "提示";
        QTest::newRow("English") << "English" << true << "Notice";
        QTest::newRow("column missing") << "French" << true << "提示";
        QTest::newRow("language component missing") << "English" << false << "提示";
    }

    void translation()
    {
        QFETCH(QString, language);
        QFETCH(bool, withComponent);
        QFETCH(QString, expected);
        TestDatabase db;
        // Two rows: one with an English text, one whose English text is empty.
        db->Execute(QStringLiteral("insert into Language (Chinese, English) values ('提示','Notice'), ('页', '')"));
        if (language != QStringLiteral("<none>"))
            SettingsStore::instance().setValue(QStringLiteral("LZ语言"), QStringLiteral("财务"), QStringLiteral("语言"),
                                               language);
        // Counts factory calls, so the case can show that no component is made when there is no
        // setting or the language is Chinese.
        int created = 0;
        if (withComponent)
            CompanionRegistry::registerFactory(kLanguageProgId, [&created] {
                ++created;
                return std::make_shared<TableLanguage>();
            });
        else
            CompanionRegistry::unregister(kLanguageProgId);

        std::shared_ptr<Connection> connection = db.openAnother(QStringLiteral("TESTWS"));
        Languagecls translator;
        // Loads the table through the second connection, with the language taken from the shared
        // settings store.
        translator.load(connection, SettingsStore::instance(), QString());
        QCOMPARE(translator.translateText(QStringLiteral("提示")), expected);
        // An empty translation never blanks a caption.
        QCOMPARE(translator.translateText(QStringLiteral("页")), QStringLiteral("页"));
        if (language == QStringLiteral("<none>") || language == QStringLiteral("Chinese"))
            QCOMPARE(created, 0);
    }

    // translateTree walks the object tree from the window and passes each action's text and tool
    // tip through the callback. The second action is a child of the first, two levels below the
    // window, so its unchanged text shows the walk reaches it and keeps a word the callback maps
    // to itself.
    void windowTreeTranslation()
    {
        QObject window;
        window.setObjectName(QStringLiteral("Form"));
        auto *action = new QAction(QStringLiteral("打印"), &window);
        action->setToolTip(QStringLiteral("提示"));
        auto *untouched = new QAction(QStringLiteral("其他"), action);
        const QHash<QString, QString> words{{QStringLiteral("打印"), QStringLiteral("Print")},
                                            {QStringLiteral("提示"), QStringLiteral("Notice")}};
        TableLanguage::translateTree(&window, [&](const QString &t) { return words.value(t, t); });
        QCOMPARE(action->text(), QStringLiteral("Print"));
        QCOMPARE(action->toolTip(), QStringLiteral("Notice"));
        QCOMPARE(untouched->text(), QStringLiteral("其他"));
    }

    void absentOrFailingCompanions()
    {
        // Nothing is registered for the gauge after init, so create returns null.
        QVERIFY(!CompanionRegistry::create(kGaugeProgId));
        // A factory that throws must not end the case; the lookup below still returns null.
        CompanionRegistry::registerFactory(kGaugeProgId, []() -> std::shared_ptr<Companion> {
            throw std::runtime_error("not registered");
        });
        QVERIFY(!CompanionRegistry::create(QStringLiteral("ombrel.gauge")));
        // A component of the wrong kind is as good as none.
        CompanionRegistry::registerFactory(kGaugeProgId, [] { return std::make_shared<EnvironmentSession>(); });
        // createAs returns null when the created component is not a ProgressComponent.
        QVERIFY(!CompanionRegistry::createAs<ProgressComponent>(kGaugeProgId));
    }

    // The printer settings' schema additions keep the rows, may run again and
    // never let a table name leave its brackets.
    void schemaAdditions()
    {
        TestDatabase db;
        std::shared_ptr<Connection> connection = db.openAnother(QStringLiteral("TESTWS"));
        connection->Execute(QStringLiteral("drop table if exists [100打印机设置]"));
        // A bare table with one row, so the additions must keep existing data.
        connection->Execute(QStringLiteral("create table [100打印机设置] (打印类型 SMALLINT, 高度 INT)"));
        connection->Execute(QStringLiteral("insert into [100打印机设置] (打印类型, 高度) values (0, 29700)"));
        PrtPzcls c;
        c.setConnection(connection);
        // Asks the connection's dialect for its column-existence query and checks that it returns
        // a row.
        const auto hasColumn = [&](const QString &table, const QString &column) {
            return connection->Open(dialectOf(*connection).columnExistsQuery(table, column)).RecordCount() > 0;
        };
        // Two rounds: the second finds the columns already there and must neither add them again
        // nor throw.
        for (int round = 0; round < 2; ++round) {
            c.AddDriverColumn();
            c.AddWorkstationColumn(QStringLiteral("100打印机设置"));
            // This name closes the bracket early and carries SQL after it; the check below shows
            // no 注入 column appears.
            c.AddWorkstationColumn(QStringLiteral("100打印机设置] ADD 注入 INT --"));
        }
        QVERIFY(hasColumn(QStringLiteral("100打印机设置"), QStringLiteral("驱动")));
        QVERIFY(hasColumn(QStringLiteral("100打印机设置"), QStringLiteral("工作站")));
        QVERIFY(!hasColumn(QStringLiteral("100打印机设置"), QStringLiteral("注入")));
        // The old row keeps its height and has an empty string in the new workstation column.
        QCOMPARE(connection->scalar(QStringLiteral("select count(*) from [100打印机设置] where 高度=29700 and 工作站=''")).toInt(), 1);
        // A missing table: nothing happens, nothing is thrown.
        c.AddWorkstationColumn(QStringLiteral("没有这个表"));
    }

    void dropTempTable()
    {
        TestDatabase db;
        std::shared_ptr<Connection> connection = db.openAnother(QStringLiteral("TESTWS"));
        PrtPzcls c;
        c.setConnection(connection);
        // Dropping a table that does not exist is ignored rather than thrown.
        c.DropTempTable(); // no table yet: ignored
        // Named after the connection's workstation (the one the server knows,
        // --workstation in the tool), as the line tables are.
        LineOptions o;
        o.workstation = connection->workstation();
        // Builds the table name the same way the line assembly does, from the connection's
        // workstation.
        const QString table = LineAssembly(*connection, o).TempTable();
        connection->Execute(QStringLiteral("create table ") + table + QStringLiteral("(x INT)"));
        connection->Execute(QStringLiteral("insert into ") + table + QStringLiteral("(x) values (1)"));
        c.DropTempTable();
        // Reading the dropped table must now throw Error.
        QVERIFY_THROWS_EXCEPTION(Error, connection->scalar(QStringLiteral("select count(*) from ") + table));
    }

    // --workstation reaches the line table: its name follows the connection's
    // workstation, not the machine's.
    void lineTableFollowsTheConnectionsWorkstation()
    {
        TestDatabase db;
        std::shared_ptr<Connection> connection = db.openAnother(QStringLiteral("柜台07"));
        PrtPzcls c;
        c.setConnection(connection);
        // buildLineExpressions creates the line assembly that lines() then returns.
        c.buildLineExpressions();
        QVERIFY(c.lines());
        const QString table = c.lines()->TempTable();
        // The name must hold ##, then the connection's workstation, then _Pz.
        QVERIFY2(table.contains(QStringLiteral("##柜台07_Pz")), qPrintable(table));
    }

    void priorityGuardNeverFails()
    {
        // Two nested guards are destroyed inner first; afterwards the priority must equal the one
        // read here, whatever each guard set in between.
        const QThread::Priority before = QThread::currentThread()->priority();
        {
            ThreadPriorityGuard outer;
            ThreadPriorityGuard inner;
        }
        QCOMPARE(QThread::currentThread()->priority(), before);
    }

private:
    // Replaced in every init; replacing it destroys the previous case's temporary folder, and that
    // folder with it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestController)
#include "tst_controller.moc"
