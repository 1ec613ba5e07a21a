/*
 * Exercises how overlay print positions are stored. It checks the number parsing and
 * millimetre/twip conversion in OverlayUnits, the exact SQL text OverlaySql builds, and how
 * OverlayStore creates, upgrades, loads, saves and lists rows of the positions table. Each test
 * gets a fresh empty database, a fresh OverlayPanels set to twips, and a ScriptedPrompt installed
 * through a ScopedPrompt, so the prompt log and queued answers start empty. Stores are built on
 * demand over the same connection and panels, so what one store writes the next one reads. Helpers
 * read rows back with plain SQL to check what actually reached the table, apart from the store's
 * own loading.
 */
#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "common/Prompt.h"
#include "data/PzState.h"
#include "db/SqlDialect.h"
#include "overlay/OverlayPanels.h"
#include "overlay/OverlaySql.h"
#include "overlay/OverlayStore.h"
#include "overlay/OverlayUnits.h"

#include "support/TSqlGate.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace korvada;

namespace {

// Every raw statement here targets this table; the brackets make the non-ASCII name a single
// identifier in the SQL built by hand below.
const QString kTable = QStringLiteral("[101凭证套打设置]");

// Builds the comma-separated list A_0 … A_last. For last = 2 it gives "A_0,A_1,A_2"; a negative
// last gives an empty string.
QString columnsUpTo(int last)
{
    QStringList c;
    for (int n = 0; n <= last; ++n)
        c << QStringLiteral("A_%1").arg(n);
    return c.join(QLatin1Char(','));
}

} // namespace

class TestOverlayStore : public QObject
{
    Q_OBJECT

private:
    // Recreated in init for every test, so no rows carry over between tests.
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<OverlayPanels> m_panels;
    // Shared so that the guard and the test both reach the same log and answers.
    std::shared_ptr<ScriptedPrompt> m_prompt;
    // While this guard lives, m_prompt answers every message box the store raises.
    std::unique_ptr<ScopedPrompt> m_promptGuard;

    // Runs a statement that must succeed; a backend error fails the current test with the error
    // text and the SQL appended.
    void exec(const QString &sql)
    {
        try {
            m_db->connection().Execute(sql);
        } catch (const Error &e) {
            QFAIL(qPrintable(e.description() + QStringLiteral(" :: ") + sql));
        }
    }

    // Unlike exec, a failing query only logs a warning and yields an empty Recordset, so the
    // caller's checks fail through counts or sizes instead.
    Recordset query(const QString &sql, const QVariantList &params = {})
    {
        try {
            return m_db->connection().Open(sql, params);
        } catch (const Error &e) {
            qWarning() << e.description() << sql;
            return Recordset();
        }
    }

    // Stored A_0 … A_47 of a row ("" for NULL); empty list when the row is missing.
    QStringList storedRow(const QString &name)
    {
        // The name is bound as a parameter, so names containing quotes need no escaping here.
        Recordset rs = query(QStringLiteral("select ") + columnsUpTo(47) + QStringLiteral(" from ") + kTable
                                 + QStringLiteral(" where 套打类型=?"),
                             {name});
        QStringList values;
        // Zero matching rows and several matching rows are both reported as missing, as an empty
        // list.
        if (rs.RecordCount() != 1)
            return values;
        rs.MoveFirst();
        // Text(n) indexes the selected columns, so n runs over A_0 … A_47; 套打类型 is not part of
        // this select.
        for (int n = 0; n < 48; ++n)
            values << rs.Text(n);
        return values;
    }

    // Names in the insertion order the test database defines, so tests can compare the order in
    // which EnsureOverlayTable created the rows.
    QStringList rowNames()
    {
        Recordset rs = query(QStringLiteral("select 套打类型 from ") + kTable + QStringLiteral(" order by ") + test::TestDatabase::insertionOrder());
        QStringList names;
        // RecordCount is checked before Eof, so an empty result gives an empty list without
        // stepping through it.
        for (rs.MoveFirst(); rs.RecordCount() > 0 && !rs.Eof(); rs.MoveNext())
            names << rs.Text(0);
        return names;
    }

    // The old table: A_0 … A_33 only, the four local rows with `value` in every column.
    void createOldTable(int value)
    {
        QStringList defs;
        for (int n = 0; n <= 33; ++n)
            defs << QStringLiteral("A_%1 INT").arg(n);
        // Only 34 INT columns, so EnsureOverlayTable has to add A_34 … A_47 itself.
        exec(QStringLiteral("create table ") + kTable + QStringLiteral(" (套打类型 nvarchar(20),")
             + defs.join(QLatin1Char(',')) + QStringLiteral(")"));
        QStringList values;
        for (int n = 0; n <= 33; ++n)
            values << QString::number(value);
        // Only the four local rows; the four foreign rows are absent, so the upgrade path has to
        // create them.
        for (const char *name : {"收付默认", "记帐默认", "收付在用", "记帐在用"}) {
            exec(QStringLiteral("insert into ") + kTable + QStringLiteral(" (套打类型,") + columnsUpTo(33)
                 + QStringLiteral(") values ('") + QString::fromUtf8(name) + QStringLiteral("',")
                 + values.join(QLatin1Char(',')) + QStringLiteral(")"));
        }
    }

    // A new store on every call, over the shared connection and panels. Tests that call
    // setPrintFormat keep one instance, because that setting lives in the store object.
    OverlayStore store() { return OverlayStore(m_db->connection(), *m_panels); }

private slots:
    void initTestCase() { KORVADA_REQUIRE_TEST_BACKEND(); }

    void init()
    {
        // Every test starts from an empty database under the workstation name WS1.
        m_db = std::make_unique<test::TestDatabase>(test::TestDatabase::Content::Empty, QStringLiteral("WS1"));
        m_panels = std::make_unique<OverlayPanels>();
        // Twips by default, so stored values and panel texts are equal unless a test switches to
        // millimetres.
        m_panels->setMillimetres(false);
        m_prompt = std::make_shared<ScriptedPrompt>();
        m_promptGuard = std::make_unique<ScopedPrompt>(m_prompt);
    }

    void cleanup()
    {
        // The guard is released before the database goes away. The unit flag is reset even when a
        // test stopped midway after switching to millimetres.
        m_promptGuard.reset();
        m_panels->setMillimetres(false);
        m_db.reset();
    }

    // ---- panel texts and unit conversions

    void numericValue_data()
    {
        // The rows show how numericValue reads a leading number. Blanks are dropped wherever they
        // are (" 1 2" gives 12). An exponent counts only with digits after it ("7e" gives 7). A
        // second point ends the number ("1.2.3" gives 1.2). Text without a digit, or a lone sign,
        // gives 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "600" << 600.0;
        QTest::newRow("decimal") << "10.58" << 10.58;
        QTest::newRow("leading part") << "12abc" << 12.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("sign only") << "-" << 0.0;
        QTest::newRow("negative") << "-3.5x" << -3.5;
        QTest::newRow("no integer part") << ".5" << 0.5;
        QTest::newRow("inner blanks") << " 1 2" << 12.0;
        QTest::newRow("exponent") << "1e2" << 100.0;
        QTest::newRow("dangling exponent") << "7e" << 7.0;
        QTest::newRow("two points") << "1.2.3" << 1.2;
    }
    void numericValue()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(OverlayUnits::numericValue(text), value);
    }

    void conversions_data()
    {
        // Each row goes panel text → stored value → panel text. In millimetres, 10 gives 567 and
        // 10.58 gives 600, which reads back as 10.58. Input is rounded to two decimals first, so
        // 10.584 also stores as 600. -2 stores as -113 and reads back as -1.99, so a round trip
        // can lose a hundredth. In twips the fraction is cut toward zero.
        QTest::addColumn<bool>("mm");
        QTest::addColumn<QString>("panelText");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loadedBack");
        QTest::newRow("mm 10") << true << "10" << "567" << "10";
        QTest::newRow("mm 10.58") << true << "10.58" << "600" << "10.58";
        QTest::newRow("mm rounds to 2 decimals first") << true << "10.584" << "600" << "10.58";
        QTest::newRow("mm negative") << true << "-2" << "-113" << "-1.99";
        QTest::newRow("mm non-numeric") << true << "x" << "0" << "0";
        QTest::newRow("twips unchanged") << false << "600" << "600" << "600";
        QTest::newRow("twips fraction cut off as INT does") << false << "12.5" << "12" << "12";
        QTest::newRow("twips negative fraction toward zero") << false << "-12.7" << "-12" << "-12";
    }
    void conversions()
    {
        QFETCH(bool, mm);
        QFETCH(QString, panelText);
        QFETCH(QString, stored);
        QFETCH(QString, loadedBack);
        // Compared through decimalText, so the stored double is checked as exact text with no
        // float tolerance.
        const double s = OverlayUnits::toStored(panelText, mm);
        QCOMPARE(OverlayUnits::decimalText(s), stored);
        QCOMPARE(OverlayUnits::toPanelText(s, mm), loadedBack);
    }

    void loadingStoredValuesInMillimetres()
    {
        // Loading on its own, with no preceding save: 567 twips shows as 10 and 600 as 10.58.
        QCOMPARE(OverlayUnits::toPanelText(567, true), QStringLiteral("10"));
        QCOMPARE(OverlayUnits::toPanelText(600, true), QStringLiteral("10.58"));
    }

    void twipsUseTheSinglePrecisionFactor()
    {
        // setMillimetres only changes how texts are read, not the texts: the same "2.5" is read as
        // millimetres and then as twips.
        m_panels->setText(OverlayPanels::TransferGeneral, 26, QStringLiteral("2.5"));
        m_panels->setMillimetres(true);
        // The millimetre factor is single precision, so 2.5 mm gives 141.750001907349 rather than
        // 141.75, and that exact text is expected.
        QCOMPARE(OverlayUnits::decimalText(m_panels->twips(OverlayPanels::TransferGeneral, 26)),
                 QStringLiteral("141.750001907349"));
        m_panels->setMillimetres(false);
        QCOMPARE(m_panels->twips(OverlayPanels::TransferGeneral, 26), 2.5);
        // After switching back to twips the shared unit flag reads 0.
        QCOMPARE(m_panels->shared().overlayUnitFlag, 0);
    }

    void initialTexts()
    {
        // Both kinds have 48 texts. A slot with no special value holds its own index (slot 19 is
        // "19"). Slot 22 is 600, slots 24-28 and 34-40 hold larger values, and slots 41-47 repeat
        // 33 for receipt/payment and 34 for transfer/general.
        const QStringList rp = OverlayPanels::initialTexts(OverlayPanels::ReceiptPayment);
        const QStringList tg = OverlayPanels::initialTexts(OverlayPanels::TransferGeneral);
        QCOMPARE(rp.size(), 48);
        QCOMPARE(rp.mid(20, 14),
                 QStringList({"20", "21", "600", "23", "3500", "1500", "2500", "1500", "1500", "29", "30", "31",
                              "32", "33"}));
        QCOMPARE(tg.mid(24, 5), QStringList({"2500", "1500", "2000", "1500", "1500"}));
        QCOMPARE(rp.mid(34, 14), QStringList({"1000", "1500", "2000", "1500", "1000", "1500", "1500", "33", "33",
                                              "33", "33", "33", "33", "33"}));
        QCOMPARE(tg.mid(41, 7), QStringList(7, QStringLiteral("34")));
        QCOMPARE(rp.at(19), QStringLiteral("19"));
    }

    // ---- statements as the server receives them

    void tsqlTexts()
    {
        // Pins the T-SQL text character for character, including doubled blanks and mixed keyword
        // case, so any change to OverlaySql shows here.
        const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
        const QString cols = OverlaySql::columnNames();
        QVERIFY(cols.startsWith(QStringLiteral("A_0,A_1,")) && cols.endsWith(QStringLiteral(",A_46,A_47")));
        QVERIFY(OverlaySql::createTable(*tsql).startsWith(
            QStringLiteral("Create Table DBO.[101凭证套打设置] (套打类型 nvarchar(20),A_0 INT,A_1 INT,")));
        QCOMPARE(OverlaySql::addColumn(34), QStringLiteral("ALTER TABLE [101凭证套打设置] ADD  A_34 INT;"));
        QCOMPARE(OverlaySql::insertFixedRow(*tsql, QStringLiteral("收付默认"), QStringLiteral("1,2")),
                 QStringLiteral("INsert into dbo.[101凭证套打设置] (套打类型,") + cols
                     + QStringLiteral(") VALUES ('收付默认',1,2)"));
        QStringList defs;
        for (int n = 0; n < 48; ++n)
            defs << QStringLiteral("A_%1 INT").arg(n);
        QCOMPARE(OverlaySql::createTable(*tsql),
                 QStringLiteral("Create Table DBO.[101凭证套打设置] (套打类型 nvarchar(20),") + defs.join(u',')
                     + QStringLiteral(")"));
        QCOMPARE(OverlaySql::insertNamedRow(QStringLiteral("1,2")),
                 QStringLiteral("INsert into [101凭证套打设置] (套打类型,") + cols + QStringLiteral(") VALUES (?,1,2)"));
        // fixedRowCondition puts the name in as a literal; named rows instead go through the ?
        // parameter.
        const QString select = OverlaySql::selectRow(*tsql, OverlaySql::fixedRowCondition(*tsql, QStringLiteral("记帐在用")));
        QCOMPARE(select, QStringLiteral("selecT top 1 套打类型,") + cols
                             + QStringLiteral(" FROM [101凭证套打设置]  with(nolock) WHERE 套打类型='记帐在用'"));
        QCOMPARE(OverlaySql::selectNamedRow(*tsql),
                 QStringLiteral("select 套打类型,") + cols + QStringLiteral(" from [101凭证套打设置]   with(nolock) where 套打类型=?"));
        QCOMPARE(OverlaySql::update(QStringLiteral("SET A_0=1,A_1=2"),
                                    OverlaySql::fixedRowCondition(*tsql, QStringLiteral("收付在用"))),
                 QStringLiteral("UPDATE [101凭证套打设置] SET A_0=1,A_1=2 WHERE 套打类型='收付在用'"));
        // The eight fixed names are excluded, so the listing returns only named formats; like then
        // keeps only the group's prefix.
        const QString fixedRows = QStringLiteral(
            " where 套打类型<>'收付默认' AND 套打类型<>'记帐默认' AND 套打类型<>'收付在用'  AND 套打类型<>'记帐在用' and "
            "套打类型<>'外币收付默认' AND 套打类型<>'外币记帐默认' AND 套打类型<>'外币收付在用'  AND 套打类型<>'外币记帐在用' and "
            "套打类型 like ");
        // right(…, len-6) strips the prefix 外币记帐默认, which is six characters long; the local prefix
        // 收付默认 below is four characters, hence len-4.
        QCOMPARE(OverlaySql::listNames(*tsql, QStringLiteral("外币记帐默认")),
                 QStringLiteral("select right(套打类型,len(套打类型)-6) from [101凭证套打设置]  with(nolock)") + fixedRows
                     + QStringLiteral("'外币记帐默认%'"));
        QCOMPARE(OverlaySql::listNames(*tsql, QStringLiteral("收付默认")),
                 QStringLiteral("select right(套打类型,len(套打类型)-4) from [101凭证套打设置]  with(nolock)") + fixedRows
                     + QStringLiteral("'收付默认%'"));

        // One value per column, 0 … 47, so the inserts match the 48-column list.
        QStringList values;
        for (int n = 0; n < 48; ++n)
            values << QString::number(n);
        // Each ? is replaced by a literal, so every statement handed to the gate is complete T-SQL
        // text.
        KORVADA_TSQL_GATE(QStringList({OverlaySql::createTable(*tsql),
                                       OverlaySql::insertFixedRow(*tsql, QStringLiteral("收付默认"), values.join(u',')),
                                       OverlaySql::insertNamedRow(values.join(u',')).replace(u'?', QStringLiteral("'x'")),
                                       OverlaySql::addColumn(47), select,
                                       OverlaySql::selectNamedRow(*tsql).replace(u'?', QStringLiteral("'x'")),
                                       OverlaySql::update(QStringLiteral("SET A_0=1,A_1=2"), QStringLiteral("套打类型='x'")),
                                       OverlaySql::listNames(*tsql, QStringLiteral("收付默认"))}));
    }

    // ---- the table

    void newDatabaseGetsEightEqualRows()
    {
        // On an empty database this creates the table and the eight fixed rows in the order
        // listed. The 收付 rows are filled from the receipt/payment initial texts and the 记帐 rows
        // from transfer/general, and nothing is asked.
        store().EnsureOverlayTable();
        QCOMPARE(rowNames(), QStringList({"收付默认", "记帐默认", "收付在用", "记帐在用", "外币收付默认",
                                          "外币记帐默认", "外币收付在用", "外币记帐在用"}));
        const QStringList rp = OverlayPanels::initialTexts(OverlayPanels::ReceiptPayment);
        const QStringList tg = OverlayPanels::initialTexts(OverlayPanels::TransferGeneral);
        for (const char *name : {"收付默认", "收付在用", "外币收付默认", "外币收付在用"})
            QCOMPARE(storedRow(QString::fromUtf8(name)), rp);
        for (const char *name : {"记帐默认", "记帐在用", "外币记帐默认", "外币记帐在用"})
            QCOMPARE(storedRow(QString::fromUtf8(name)), tg);
        QVERIFY(m_prompt->log.isEmpty());
    }

    void newTableInMillimetresStoresTwips()
    {
        m_panels->setMillimetres(true);
        m_panels->setText(OverlayPanels::ReceiptPayment, 22, QStringLiteral("10.58"));
        // The rows are written from the panel texts, converted to twips because the panels are in
        // millimetres. 10.58 gives 600, and the untouched initial 3500, now read as millimetres,
        // gives 198450.
        store().EnsureOverlayTable();
        QCOMPARE(storedRow(QStringLiteral("收付在用")).at(22), QStringLiteral("600"));
        QCOMPARE(storedRow(QStringLiteral("收付在用")).at(24), QStringLiteral("198450")); // 3500 mm
    }

    void olderTableGetsColumnsAndPanelsStayUnloaded()
    {
        createOldTable(7);
        // The first call only adds columns. The panels keep their initial texts, the old 7s stay,
        // and A_34 … A_47 are NULL.
        store().EnsureOverlayTable();
        QCOMPARE(m_panels->texts(OverlayPanels::ReceiptPayment),
                 OverlayPanels::initialTexts(OverlayPanels::ReceiptPayment));
        QCOMPARE(m_panels->texts(OverlayPanels::TransferGeneral),
                 OverlayPanels::initialTexts(OverlayPanels::TransferGeneral));
        const QStringList row = storedRow(QStringLiteral("收付在用"));
        QCOMPARE(row.size(), 48);
        QCOMPARE(row.at(33), QStringLiteral("7"));
        QCOMPARE(row.at(34), QString()); // the new columns hold NULL

        // The next opening loads: the new columns as 0, and the foreign rows
        // are made from what the panels held at that moment.
        store().EnsureOverlayTable();
        const QStringList loaded = m_panels->texts(OverlayPanels::ReceiptPayment);
        // The 34 old columns load as 7 and the NULL columns as 0.
        QCOMPARE(loaded.mid(0, 34), QStringList(34, QStringLiteral("7")));
        QCOMPARE(loaded.mid(34), QStringList(14, QStringLiteral("0")));
        // The foreign row matches the initial texts, not the 7s just loaded.
        QCOMPARE(storedRow(QStringLiteral("外币收付在用")),
                 OverlayPanels::initialTexts(OverlayPanels::ReceiptPayment));
        // Four old rows plus the four foreign rows.
        QCOMPARE(rowNames().size(), 8);
    }

    void loadsTheInUseRowOfTheForeignGroup()
    {
        store().EnsureOverlayTable();
        exec(QStringLiteral("update ") + kTable + QStringLiteral(" set A_22=700 where 套打类型='外币记帐在用'"));
        OverlayStore s = store();
        // With print format 3, LoadOverlayFormat(true, empty) reads 外币记帐在用 into the
        // transfer/general panel only; receipt/payment keeps its initial 600.
        s.setPrintFormat(3);
        QVERIFY(s.LoadOverlayFormat(true, QString()));
        QCOMPARE(m_panels->text(OverlayPanels::TransferGeneral, 22), QStringLiteral("700"));
        QCOMPARE(m_panels->text(OverlayPanels::ReceiptPayment, 22), QStringLiteral("600"));
    }

    void loadingAMissingRowKeepsThePanel()
    {
        store().EnsureOverlayTable();
        m_panels->setText(OverlayPanels::ReceiptPayment, 0, QStringLiteral("99"));
        // A name without a row still counts as success and changes no text.
        QVERIFY(store().LoadOverlayFormat(false, QStringLiteral("nosuch")));
        QCOMPARE(m_panels->text(OverlayPanels::ReceiptPayment, 0), QStringLiteral("99"));
    }

    void loadingWithoutTheTableShowsTheError()
    {
        // Without the table the load returns false and shows exactly one plain 提示 message, not a
        // question.
        QVERIFY(!store().LoadOverlayFormat(false, QString()));
        QCOMPARE(m_prompt->log.size(), 1);
        QCOMPARE(m_prompt->log.at(0).caption, QStringLiteral("提示"));
        QVERIFY(!m_prompt->log.at(0).isQuestion);
    }

    void restoreDefaults()
    {
        store().EnsureOverlayTable();
        exec(QStringLiteral("update ") + kTable + QStringLiteral(" set A_5=555 where 套打类型='收付默认'"));
        // LoadOverlayDefaults(false) reads 收付默认, as the 555 written there shows up in
        // receipt/payment slot 5.
        QVERIFY(store().LoadOverlayDefaults(false));
        QCOMPARE(m_panels->text(OverlayPanels::ReceiptPayment, 5), QStringLiteral("555"));
    }

    // ---- saving

    void saveInUse_data()
    {
        QTest::addColumn<bool>("answerYes");
        QTest::newRow("No: in-use row only") << false;
        QTest::newRow("Yes: default row too") << true;
    }
    void saveInUse()
    {
        QFETCH(bool, answerYes);
        store().EnsureOverlayTable();
        // One scripted answer, for the single question the in-use save asks.
        m_prompt->answers = {answerYes ? Prompt::Answer::Yes : Prompt::Answer::No};
        m_panels->setText(OverlayPanels::TransferGeneral, 17, QStringLiteral("250"));
        // Saving the transfer/general in-use row asks whether to save to the default too. Yes
        // copies 250 into 记帐默认; No leaves its initial 17. The receipt/payment and foreign rows
        // stay at 17 either way.
        QVERIFY(store().SaveOverlayFormat(true, QString()));

        QCOMPARE(m_prompt->log.size(), 1);
        QVERIFY(m_prompt->log.at(0).isQuestion);
        QCOMPARE(m_prompt->log.at(0).caption, QStringLiteral("询问"));
        QCOMPARE(m_prompt->log.at(0).text, QStringLiteral("是否要保存到默认中?"));
        QCOMPARE(storedRow(QStringLiteral("记帐在用")).at(17), QStringLiteral("250"));
        QCOMPARE(storedRow(QStringLiteral("记帐默认")).at(17), answerYes ? QStringLiteral("250") : QStringLiteral("17"));
        QCOMPARE(storedRow(QStringLiteral("收付在用")).at(17), QStringLiteral("17"));
        QCOMPARE(storedRow(QStringLiteral("外币记帐在用")).at(17), QStringLiteral("17"));
    }

    void saveInMillimetres()
    {
        store().EnsureOverlayTable();
        m_panels->setMillimetres(true);
        // 10 mm saves as 567 and loads back as 10. The box is cleared first, so only the load can
        // put the 10 back.
        m_panels->setText(OverlayPanels::ReceiptPayment, 20, QStringLiteral("10"));
        QVERIFY(store().SaveOverlayFormat(false, QString()));
        QCOMPARE(storedRow(QStringLiteral("收付在用")).at(20), QStringLiteral("567"));
        m_panels->setText(OverlayPanels::ReceiptPayment, 20, QString());
        QVERIFY(store().LoadOverlayFormat(false, QString()));
        QCOMPARE(m_panels->text(OverlayPanels::ReceiptPayment, 20), QStringLiteral("10"));
    }

    // SQL Server's INT column keeps 600 of "600.7"; SQLite must not keep a REAL.
    void twipsAreStoredAsWholeNumbers()
    {
        store().EnsureOverlayTable();
        // 600.7 and -3.9abc must store as 600 and -3, both cut toward zero.
        m_panels->setText(OverlayPanels::ReceiptPayment, 20, QStringLiteral("600.7"));
        m_panels->setText(OverlayPanels::ReceiptPayment, 21, QStringLiteral("-3.9abc"));
        // Answers the question of the in-use save; the named save under A asks none.
        m_prompt->answers = {Prompt::Answer::No};
        QVERIFY(store().SaveOverlayFormat(false, QString()));
        QVERIFY(store().SaveOverlayFormat(false, QStringLiteral("A")));
        // pg_typeof on PostgreSQL and typeof otherwise; both report "integer" for an integer
        // value.
        const auto typeOf = [](const char *column) {
            return test::TestDatabase::onPostgres() ? QStringLiteral("pg_typeof(%1)::text").arg(QLatin1String(column))
                                                    : QStringLiteral("typeof(%1)").arg(QLatin1String(column));
        };
        // Checks the in-use row and the named row 收付默认A, since different statements write them.
        for (const QString &row : {QStringLiteral("收付在用"), QStringLiteral("收付默认A")}) {
            Recordset rs = query(QStringLiteral("select A_20, %1, A_21, %2 from ").arg(typeOf("A_20"), typeOf("A_21"))
                                     + kTable + QStringLiteral(" where 套打类型=?"),
                                 {row});
            QCOMPARE(rs.RecordCount(), 1);
            rs.MoveFirst();
            QCOMPARE(rs.Text(0), QStringLiteral("600"));
            QCOMPARE(rs.Text(1), QStringLiteral("integer"));
            QCOMPARE(rs.Text(2), QStringLiteral("-3"));
            QCOMPARE(rs.Text(3), QStringLiteral("integer"));
        }
    }

    void namedFormatIsInsertedThenUpdated()
    {
        store().EnsureOverlayTable();
        m_panels->setText(OverlayPanels::TransferGeneral, 0, QStringLiteral("111"));
        m_panels->setText(OverlayPanels::ReceiptPayment, 0, QStringLiteral("999"));
        // The name is trimmed, so "  A4 " stores under 记帐默认A4, and the later save under "A4"
        // updates that row instead of adding a tenth.
        QVERIFY(store().SaveOverlayFormat(true, QStringLiteral("  A4 ")));
        QCOMPARE(rowNames().size(), 9);
        QCOMPARE(storedRow(QStringLiteral("记帐默认A4")).at(0), QStringLiteral("111"));

        m_panels->setText(OverlayPanels::TransferGeneral, 0, QStringLiteral("222"));
        QVERIFY(store().SaveOverlayFormat(true, QStringLiteral("A4")));
        QCOMPARE(rowNames().size(), 9);
        QCOMPARE(storedRow(QStringLiteral("记帐默认A4")).at(0), QStringLiteral("222"));
        QVERIFY(m_prompt->log.isEmpty()); // no question for a named format

        m_panels->setText(OverlayPanels::TransferGeneral, 0, QStringLiteral("0"));
        // The load puts the saved 222 back over the 0 just typed.
        QVERIFY(store().LoadOverlayFormat(true, QStringLiteral("A4")));
        QCOMPARE(m_panels->text(OverlayPanels::TransferGeneral, 0), QStringLiteral("222"));
    }

    void namedFormatOfTheForeignGroup()
    {
        store().EnsureOverlayTable();
        OverlayStore s = store();
        s.setPrintFormat(3);
        // In the foreign group a receipt/payment name gets the prefix 外币收付默认.
        QVERIFY(s.SaveOverlayFormat(false, QStringLiteral("B5")));
        QCOMPARE(storedRow(QStringLiteral("外币收付默认B5")), OverlayPanels::initialTexts(OverlayPanels::ReceiptPayment));
    }

    void nameWithAnApostropheStoresExactly()
    {
        store().EnsureOverlayTable();
        const QString name = QStringLiteral("O'Neil's");
        m_panels->setText(OverlayPanels::ReceiptPayment, 3, QStringLiteral("33"));
        // Named rows are written and read through bound parameters, so the apostrophes need no
        // escaping. The listing strips the prefix and gives the name back unchanged.
        QVERIFY(store().SaveOverlayFormat(false, name));
        QCOMPARE(storedRow(QStringLiteral("收付默认") + name).at(3), QStringLiteral("33"));
        QVERIFY(store().SaveOverlayFormat(false, name)); // the update finds it too
        QCOMPARE(rowNames().size(), 9);
        m_panels->setText(OverlayPanels::ReceiptPayment, 3, QStringLiteral("0"));
        QVERIFY(store().LoadOverlayFormat(false, name));
        QCOMPARE(m_panels->text(OverlayPanels::ReceiptPayment, 3), QStringLiteral("33"));
        QStringList list;
        store().ListOverlayFormats(list, true);
        QCOMPARE(list, QStringList{name});
    }

    void nameTooLongIsRefusedWithAMessage_data()
    {
        // The name column holds 20 characters. The prefix takes 4 locally (收付默认) and 6 in the
        // foreign group (外币收付默认), leaving room for 16 and 14. One character more is refused.
        QTest::addColumn<int>("dygs");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("stored");
        QTest::newRow("local 16 fits") << 0 << 16 << true;
        QTest::newRow("local 17") << 0 << 17 << false;
        QTest::newRow("foreign 14 fits") << 3 << 14 << true;
        QTest::newRow("foreign 15") << 3 << 15 << false;
    }
    void nameTooLongIsRefusedWithAMessage()
    {
        QFETCH(int, dygs);
        QFETCH(int, length);
        QFETCH(bool, stored);
        store().EnsureOverlayTable();
        OverlayStore s = store();
        s.setPrintFormat(dygs);
        // length copies of a single character, so the length in characters is exactly `length`. A
        // refused name returns false, stores nothing and shows a 提示 message naming the limit.
        QCOMPARE(s.SaveOverlayFormat(false, QString(length, QChar(0x683C))), stored);
        QCOMPARE(rowNames().size(), stored ? 9 : 8);
        QCOMPARE(m_prompt->log.size(), stored ? 0 : 1);
        if (!stored) {
            QCOMPARE(m_prompt->log.at(0).caption, QStringLiteral("提示"));
            QVERIFY2(m_prompt->log.at(0).text.contains(QString::number(dygs == 3 ? 14 : 16)),
                     qPrintable(m_prompt->log.at(0).text));
        }
    }

    // ---- listing

    void emptyListKeepsTheList()
    {
        store().EnsureOverlayTable();
        QStringList list{QStringLiteral("previous")};
        // With no named formats in the table the list passed in is left as it was, not cleared.
        store().ListOverlayFormats(list, true);
        QCOMPARE(list, QStringList{QStringLiteral("previous")});
    }

    void listShowsTheGroupsNames()
    {
        store().EnsureOverlayTable();
        QVERIFY(store().SaveOverlayFormat(false, QStringLiteral("A4")));
        QVERIFY(store().SaveOverlayFormat(false, QStringLiteral("B5")));
        QVERIFY(store().SaveOverlayFormat(true, QStringLiteral("C6")));
        OverlayStore foreignStore = store();
        foreignStore.setPrintFormat(3);
        QVERIFY(foreignStore.SaveOverlayFormat(false, QStringLiteral("D7")));

        // A non-empty result replaces the stale entry. Names are kept per group: A4 and B5 for
        // local receipt/payment, C6 for transfer/general, and D7 only through the foreign store.
        QStringList list{QStringLiteral("stale")};
        store().ListOverlayFormats(list, true);
        QCOMPARE(list, QStringList({"A4", "B5"}));
        store().ListOverlayFormats(list, false);
        QCOMPARE(list, QStringList({"C6"}));
        foreignStore.ListOverlayFormats(list, true);
        QCOMPARE(list, QStringList({"D7"}));
    }
};

// No GUI is needed, since only the store, the SQL builders and the panel model are used.
QTEST_GUILESS_MAIN(TestOverlayStore)
#include "tst_overlaystore.moc"
