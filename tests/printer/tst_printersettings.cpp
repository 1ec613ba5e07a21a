// The printer settings store on [100打印机设置]: scopes, reading by workstation
// list, the check when the vouchers are opened, the texts for the server.
#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "common/Prompt.h"
#include "db/SqlDialect.h"
#include "output/PrinterPrintObject.h"
#include "printer/PrinterSettingsStore.h"
#include "printer/PrinterSetup.h"
#include "printer/PrinterSql.h"

#include "support/TSqlGate.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace korvada;
using korvada::test::TestDatabase;

namespace {

// The printer's setting as a test's current printer reports it (A4 portrait).
PrinterValues a4(const QString &device = QStringLiteral("korvada-pdf"))
{
    // The sizes are in twips: 11906 by 16838 is 210 by 297 mm at 1440 twips an inch. The steps
    // below change only paper, orientation and device, so height, width and quality keep these
    // values in every saved row.
    PrinterValues v;
    v.paper = 9;
    v.height = 16838;
    v.width = 11906;
    v.orientation = 1;
    v.quality = -4;
    v.device = device;
    return v;
}

// Gives the same type|paper|orientation|device|workstation form as the expected rows and leaves
// out height, width and quality, which no case varies. Device and workstation go in through one
// two-argument arg, so they are substituted in a single pass.
QString rowText(const StoredPrinterSetting &s)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(s.printType)
        .arg(s.values.paper)
        .arg(s.values.orientation)
        .arg(s.values.device, s.workstation);
}

} // namespace

// Every slot builds its own TestDatabase, so no case sees rows from another. The data functions
// add one row per case, and Qt runs the matching test once for each.
class TestPrinterSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KORVADA_REQUIRE_TEST_BACKEND(); }
    void storeCases_data();
    void storeCases();
    void setupAsksTheScopeAfterTheDialog_data();
    void setupAsksTheScopeAfterTheDialog();
    void sheetLayout_data();
    void sheetLayout();
    void serverTexts_data();
    void serverTexts();
    void serverTextsParse();
};

// Each case runs steps on one SQLite file, every workstation on a connection of
// its own (host_name() is the connection's workstation), and ends with the rows.
//   sql|STATEMENT                         raw statement (the table as an older host left it)
//   open|WS                               the check when the vouchers are opened
//   save|WS|T|shared or ws|PAPER|ORIENT|DEVICE
//   read|WS|T|PAPER|ORIENT|DEVICE|ROW-WS  what applies on WS ("none": nothing)
void TestPrinterSettings::storeCases_data()
{
    // Steps are '|'-separated and their fields are read by position, so the field order in the
    // grammar above is fixed.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("rows"); // type|paper|orientation|device|workstation, in table order

    // Schema gives a database without the printer table. The open check creates it and inserts a
    // shared row for type 0 and type 1 with paper 9 and orientation 1. Shared inserts write no
    // device or workstation, which shows as the two empty fields.
    QTest::newRow("a database without the table gets it with shared rows for both print types")
        << QStringList{QStringLiteral("open|PC01")} << QStringList{QStringLiteral("0|9|1||"), QStringLiteral("1|9|1||")};

    // No open runs first, so this save creates the table. Although only type 1 is saved, both
    // types get a row, each stamped with PC01 and the device, and no shared row is written.
    QTest::newRow("the first save with the workstation scope writes both types for this workstation")
        << QStringList{QStringLiteral("save|PC01|1|ws|11|2|korvada-pdf2")}
        << QStringList{QStringLiteral("0|11|2|korvada-pdf2|PC01"), QStringLiteral("1|11|2|korvada-pdf2|PC01")};

    // Trace: open gives shared rows 0 and 1, PC01 adds its own rows for 0 and 1, and PC02 adds its
    // own 0. The shared save of type 0 updates the shared row to 12|2 without the device and
    // deletes PC01's type-0 row. PC01's type-1 row and PC02's row stay, and PC01 then reads the
    // shared row.
    QTest::newRow("a shared save deletes this workstation's own row of that type only")
        << QStringList{QStringLiteral("open|PC01"), QStringLiteral("save|PC01|0|ws|11|1|q2"),
                       QStringLiteral("save|PC01|1|ws|11|1|q2"), QStringLiteral("save|PC02|0|ws|8|1|q3"),
                       QStringLiteral("save|PC01|0|shared|12|2|ignored"), QStringLiteral("read|PC01|0|12|2||")}
        << QStringList{QStringLiteral("0|12|2||"), QStringLiteral("1|9|1||"), QStringLiteral("1|11|1|q2|PC01"),
                       QStringLiteral("0|8|1|q3|PC02")};

    // The inserted row lists PC1,PC2. pc2 and PC1 both read it because names are uppercased and
    // matched as comma-separated items, while PC12 gets the shared 9|1. PC2's save adds a separate
    // row whose workstation is exactly PC2, because writes match the workstation exactly and do
    // not search the list.
    QTest::newRow("a workstation list applies to each name in any case; writes compare exactly")
        << QStringList{QStringLiteral("open|PC01"),
                       QStringLiteral("sql|insert into [100打印机设置] (打印类型,打印纸类型,高度,宽度,方向,精度,驱动,工作站) "
                                      "VALUES (0,11,11906,8391,2,-3,'q2','PC1,PC2')"),
                       QStringLiteral("read|pc2|0|11|2|q2|PC1,PC2"), QStringLiteral("read|PC1|0|11|2|q2|PC1,PC2"),
                       QStringLiteral("read|PC12|0|9|1||"), QStringLiteral("save|PC2|0|ws|8|1|q3")}
        << QStringList{QStringLiteral("0|9|1||"), QStringLiteral("1|9|1||"), QStringLiteral("0|11|2|q2|PC1,PC2"),
                       QStringLiteral("0|8|1|q3|PC2")};

    // PC01's second workstation save of type 0 turns its q2 row into 39|2|q3. The two shared saves
    // of type 1 leave a single shared row at 256|2, still without a device, so the table ends with
    // three rows.
    QTest::newRow("a second save of the same scope updates the row")
        << QStringList{QStringLiteral("open|PC01"), QStringLiteral("save|PC01|0|ws|11|1|q2"),
                       QStringLiteral("save|PC01|0|ws|39|2|q3"), QStringLiteral("save|PC01|1|shared|11|1|x"),
                       QStringLiteral("save|PC01|1|shared|256|2|x")}
        << QStringList{QStringLiteral("0|9|1||"), QStringLiteral("1|256|2||"), QStringLiteral("0|39|2|q3|PC01")};

    // The second and third opens find the shared type-0 row, now at paper 39, and write nothing,
    // whichever workstation opens. The open step only fills in a missing shared row.
    QTest::newRow("opening the vouchers after a save leaves the setting alone")
        << QStringList{QStringLiteral("open|PC01"), QStringLiteral("save|PC01|0|shared|39|1|x"),
                       QStringLiteral("open|PC01"), QStringLiteral("open|PC02")}
        << QStringList{QStringLiteral("0|39|1||"), QStringLiteral("1|9|1||")};

    // The first save creates PC01 rows for both types. Open then finds no shared type-0 row, so it
    // inserts one and, like any shared save, deletes PC01's own type-0 row. The type-1 row stays
    // and no shared type-1 row is added.
    QTest::newRow("opening with only this workstation's row adds the shared row and deletes it")
        << QStringList{QStringLiteral("save|PC01|0|ws|11|1|q2"), QStringLiteral("open|PC01")}
        << QStringList{QStringLiteral("1|11|1|q2|PC01"), QStringLiteral("0|9|1||")};

    // The older row has no workstation, so it counts as shared. Open adds the 驱动 and 工作站 columns
    // but inserts nothing, because a shared type-0 row exists, and no type-1 row appears.
    QTest::newRow("a table from before the driver and workstation columns gets them and keeps its rows")
        << QStringList{QStringLiteral("sql|CREATE TABLE [100打印机设置] (打印类型 SMALLINT,打印纸类型 SMALLINT,高度 INT,宽度 INT,"
                                      "方向 SMALLINT,精度 SMALLINT)"),
                       QStringLiteral("sql|insert into [100打印机设置] VALUES (0,11,11906,8391,2,-3)"),
                       QStringLiteral("open|PC01"), QStringLiteral("read|PC01|0|11|2||")}
        << QStringList{QStringLiteral("0|11|2||")};

    // The device holds single quotes, a doubled quote and a comment marker. The first save
    // inserts, the second updates the same row, and the read returns the text unchanged. PC02's
    // row keeps q2, showing that the update matched only PC01's row.
    QTest::newRow("a device name with quotes stores and loads exactly and changes no other row")
        << QStringList{QStringLiteral("open|PC01"), QStringLiteral("save|PC02|0|ws|9|1|q2"),
                       QStringLiteral("save|PC01|0|ws|11|2|O'Brien''s queue' --"),
                       QStringLiteral("save|PC01|0|ws|11|2|O'Brien''s queue' --"),
                       QStringLiteral("read|PC01|0|11|2|O'Brien''s queue' --|PC01")}
        << QStringList{QStringLiteral("0|9|1||"), QStringLiteral("1|9|1||"), QStringLiteral("0|9|1|q2|PC02"),
                       QStringLiteral("0|11|2|O'Brien''s queue' --|PC01")};
}

void TestPrinterSettings::storeCases()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);

    // PC01 is the main connection's workstation. PC01 steps reuse it, and every other name gets a
    // connection of its own below.
    TestDatabase db(TestDatabase::Content::Schema, QStringLiteral("PC01"));
    std::map<QString, std::unique_ptr<Connection>> others;
    // Opens a connection the first time a workstation appears and keeps it in the map, so later
    // steps for that workstation reuse it. The returned reference stays valid while db and the map
    // live, which spans the loop.
    const auto connectionOf = [&](const QString &ws) -> Connection & {
        if (ws == QLatin1String("PC01"))
            return db.connection();
        auto &c = others[ws];
        if (!c)
            c = db.openAnother(ws);
        return *c;
    };

    try {
        for (const QString &step : steps) {
            const QStringList f = step.split(u'|');
            if (f[0] == QLatin1String("sql")) {
                // Rejoins every field after the first, so a '|' inside the statement survives the
                // split.
                db->Execute(f.mid(1).join(u'|'));
            } else if (f[0] == QLatin1String("open")) {
                // The open check is a shared save of type 0 with the A4 values and the last
                // argument true. The cases show it writes only when no shared type-0 row exists,
                // creating the table or missing columns as needed, and otherwise leaves the rows
                // unchanged.
                PrinterSettingsStore(connectionOf(f[1]), f[1]).save(0, PrinterSettingsStore::Scope::Shared, a4(), true);
            } else if (f[0] == QLatin1String("save")) {
                // Starts from A4 with the step's device, then replaces paper and orientation;
                // height, width and quality keep the A4 values.
                PrinterValues v = a4(f[6]);
                v.paper = f[4].toInt();
                v.orientation = f[5].toInt();
                // Each step builds a new store, so steps share nothing except the rows in the
                // database and the cached connections.
                PrinterSettingsStore(connectionOf(f[1]), f[1])
                    .save(f[2].toInt(),
                          f[3] == QLatin1String("ws") ? PrinterSettingsStore::Scope::Workstation
                                                       : PrinterSettingsStore::Scope::Shared,
                          v);
            } else if (f[0] == QLatin1String("read")) {
                // read gives what applies on that workstation for the type: its own or listed row,
                // else the shared one. An empty result fails with the step text.
                const auto got = PrinterSettingsStore(connectionOf(f[1]), f[1]).read(f[2].toInt());
                QVERIFY2(got, qPrintable(step));
                // The row's workstation, the last field, shows which row applied: empty for the
                // shared row, otherwise the own or listed name.
                QCOMPARE(rowText(*got), QStringList({f[2], f[3], f[4], f[5], f[6]}).join(u'|'));
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
    } catch (const Error &e) {
        // Store calls report failures as Error, and catching it turns a database failure into a
        // test failure with its description and context.
        QFAIL(qPrintable(e.description() + QStringLiteral(" :: ") + e.context()));
    }

    PrinterSettingsStore store(db.connection(), QStringLiteral("PC01"));
    QStringList got;
    // Ordering by insertion keeps the rows in the order they were written. An update keeps a row's
    // place, so the open check's shared rows come first.
    Recordset rs = db->Open(QStringLiteral("select * from [100打印机设置] order by ") + TestDatabase::insertionOrder());
    // Sorted names are compared, so the check passes whatever the column order. It proves that
    // both later columns exist after every case and that no other column, such as the
    // pages-a-sheet one, was added.
    QStringList columns = rs.FieldNames();
    columns.sort();
    QStringList eight({QStringLiteral("打印类型"), QStringLiteral("打印纸类型"), QStringLiteral("高度"),
                                           QStringLiteral("宽度"), QStringLiteral("方向"), QStringLiteral("精度"),
                                           QStringLiteral("驱动"), QStringLiteral("工作站")});
    eight.sort();
    QCOMPARE(columns, eight);
    // Fields 0, 1 and 4 are type, paper and orientation by their position in the created table;
    // device and workstation are read by name.
    for (; !rs.Eof(); rs.MoveNext())
        got << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(rs.Text(0), rs.Text(1), rs.Text(4), rs.Text(QStringLiteral("驱动")),
                        rs.Text(QStringLiteral("工作站")));
    if (TestDatabase::onPostgres()) {
        // An update moves a row in PostgreSQL's heap: the rows are the same, their order is not kept.
        got.sort();
        rows.sort();
    }
    QCOMPARE(got, rows);
}

// The host's printer setup with the dialog: confirmed, the scope question
// decides the row; cancelled or without an owner window nothing is asked or saved.
void TestPrinterSettings::setupAsksTheScopeAfterTheDialog_data()
{
    QTest::addColumn<bool>("withOwner");
    // The value the stub dialog returns: 0 counts as cancelled, any other value as confirmed.
    QTest::addColumn<int>("dialogResult");
    QTest::addColumn<int>("answer"); // Prompt::Answer
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("rows");

    // Shared type-1 row as seeded below. It is unchanged in every case except No.
    const QString shared = QStringLiteral("1|9|1||");
    // Below, the printer gets paper 11 in landscape. Yes updates PC01's existing type-1 row to
    // 11|2 with the printer's device, shown as DEVICE.
    QTest::newRow("Yes: this workstation's row, with its queue")
        << true << 1 << int(Prompt::Answer::Yes) << true
        << QStringList{QStringLiteral("0|9|1||"), shared, QStringLiteral("1|11|2|DEVICE|PC01")};
    // No writes 11|2 to the shared type-1 row without a device and deletes PC01's own type-1 row,
    // leaving two rows.
    QTest::newRow("No: the shared row, and this workstation's own row goes")
        << true << 1 << int(Prompt::Answer::No) << true << QStringList{QStringLiteral("0|9|1||"), QStringLiteral("1|11|2||")};
    // The dialog returns 0, so no question is asked and the three seeded rows stay.
    QTest::newRow("cancelled: nothing asked, nothing saved")
        << true << 0 << int(Prompt::Answer::Yes) << false
        << QStringList{QStringLiteral("0|9|1||"), shared, QStringLiteral("1|8|1|old|PC01")};
    QTest::newRow("no owner window: no dialog, nothing saved")
        << false << 1 << int(Prompt::Answer::Yes) << false
        << QStringList{QStringLiteral("0|9|1||"), shared, QStringLiteral("1|8|1|old|PC01")};
}

void TestPrinterSettings::setupAsksTheScopeAfterTheDialog()
{
    QFETCH(bool, withOwner);
    QFETCH(int, dialogResult);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(QStringList, rows);

    TestDatabase db(TestDatabase::Content::Schema, QStringLiteral("PC01"));
    PrinterSettingsStore store(db.connection(), QStringLiteral("PC01"));
    // Creates the table with shared rows for both types, as the open check does.
    store.save(0, PrinterSettingsStore::Scope::Shared, a4(), true);
    PrinterValues old = a4(QStringLiteral("old"));
    old.paper = 8;
    // Gives PC01 its own type-1 row, with paper 8 and device old, for the cases to update, delete
    // or keep.
    store.save(1, PrinterSettingsStore::Scope::Workstation, old);

    QTemporaryDir dir;
    // A PDF printer in a temporary directory. The dialog stub compares it by address with the
    // printer run receives.
    auto printer = PrinterPrintObject::toPdf(dir.filePath(QStringLiteral("DEVICE")));
    printer->setPaperSize(11);
    printer->setOrientation(PrinterPrintObject::Landscape);
    int dialogs = 0;
    QObject owner;
    PrinterSetup setup(db.connection(), QStringLiteral("PC01"));
    // The stub takes the dialog's place: it counts calls, checks that it got the owner and the
    // very printer passed to run, and returns the scripted result.
    setup.setDialog([&](PrinterPrintObject &p, QObject *o) {
        ++dialogs;
        // QCOMPARE returns from the enclosing function when it fails, so each check sits in its
        // own void lambda. A failure is still recorded and the stub goes on to return its int.
        [&] { QCOMPARE(o, &owner); }();
        [&] { QCOMPARE(&p, printer.get()); }();
        return dialogResult;
    });
    // Queues one answer. While the guard lives, setup's question goes to this prompt, and the
    // prompt logs what was asked.
    auto prompt = std::make_shared<ScriptedPrompt>();
    prompt->answers = {Prompt::Answer(answer)};
    ScopedPrompt guard(prompt);

    // Runs setup for print type 1, with the owner or with null. The result must say whether a row
    // was written.
    const bool done = setup.run(1, true, withOwner ? &owner : nullptr, *printer);
    QCOMPARE(done, saved);
    QCOMPARE(dialogs, withOwner ? 1 : 0);
    // Only a confirmed dialog leads to the question, and it is asked exactly once.
    if (withOwner && dialogResult != 0) {
        QCOMPARE(prompt->log.size(), 1);
        QVERIFY(prompt->log[0].isQuestion);
        QCOMPARE(prompt->log[0].caption, QStringLiteral("询问"));
        QCOMPARE(prompt->log[0].text, QStringLiteral("打印设置是否仅适用于本机?"));
    } else {
        QVERIFY(prompt->log.isEmpty());
    }

    QStringList got;
    // rows() lists the stored rows in table order. A device equal to the PDF printer's name, which
    // depends on the temporary directory, is replaced by DEVICE before comparing.
    for (const StoredPrinterSetting &s : store.rows()) {
        StoredPrinterSetting t = s;
        if (t.values.device == printer->DeviceName())
            t.values.device = QStringLiteral("DEVICE");
        got << rowText(t);
    }
    QCOMPARE(got, rows);
}

// The pages a sheet per print type: a column only a layout other than one a
// sheet adds, so an older table keeps working and its rows read as one a sheet.
//   sql|STATEMENT   save|T|shared or ws|PAGES
void TestPrinterSettings::sheetLayout_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("read"); // pages a sheet of print types 0 and 1 on PC01
    QTest::addColumn<bool>("column");

    // A table without the device, workstation and pages-a-sheet columns. Its one row is a shared
    // type-1 row with no pages value.
    const QString olderTable = QStringLiteral(
        "sql|CREATE TABLE [100打印机设置] (打印类型 SMALLINT,打印纸类型 SMALLINT,高度 INT,宽度 INT,方向 SMALLINT,精度 SMALLINT)");
    const QString olderRow = QStringLiteral("sql|insert into [100打印机设置] VALUES (1,11,11906,8391,2,-3)");
    // Saving one a sheet adds no column. Type 0 reads the saved row and type 1 the older row, both
    // as 1.
    QTest::newRow("one a sheet leaves an older table as it was")
        << QStringList{olderTable, olderRow, QStringLiteral("save|0|shared|1")} << QStringLiteral("1,1") << false;
    // Saving 2 adds the column. The older type-1 row has no value in it and still reads as 1.
    QTest::newRow("two a sheet adds the column to an older table; its other rows read one a sheet")
        << QStringList{olderTable, olderRow, QStringLiteral("save|0|shared|2")} << QStringLiteral("2,1") << true;
    // On a fresh database a value of 3 for type 0 adds the column, while type 1 still reads 1.
    QTest::newRow("a new table: the other print type keeps one a sheet")
        << QStringList{QStringLiteral("save|0|ws|3")} << QStringLiteral("3,1") << true;
    // The column added for the shared 2 stays after PC01 goes back to 1. Type 0 reads PC01's own
    // row (1) over the shared one, and type 1 reads the shared 2.
    QTest::newRow("this workstation's layout over the shared one, and back to one a sheet")
        << QStringList{QStringLiteral("save|1|shared|2"), QStringLiteral("save|0|ws|2"), QStringLiteral("save|0|ws|1")}
        << QStringLiteral("1,2") << true;
}

void TestPrinterSettings::sheetLayout()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, read);
    QFETCH(bool, column);

    TestDatabase db(TestDatabase::Content::Schema, QStringLiteral("PC01"));
    PrinterSettingsStore store(db.connection(), QStringLiteral("PC01"));
    try {
        for (const QString &step : steps) {
            const QStringList f = step.split(u'|');
            if (f[0] == QLatin1String("sql")) {
                db->Execute(f.mid(1).join(u'|'));
                continue;
            }
            // Every step saves the A4 values, with only perSheet taken from the step.
            PrinterValues v = a4();
            v.perSheet = f[3].toInt();
            store.save(f[1].toInt(),
                       f[2] == QLatin1String("ws") ? PrinterSettingsStore::Scope::Workstation
                                                    : PrinterSettingsStore::Scope::Shared,
                       v);
        }
        QStringList got;
        // Reads both types on PC01; a type with no setting is written as none, so the comparison
        // shows it.
        for (int t = 0; t <= 1; ++t) {
            const auto s = store.read(t);
            got << (s ? QString::number(s->values.perSheet) : QStringLiteral("none"));
        }
        QCOMPARE(got.join(u','), read);
        const Recordset rs = db->Open(QStringLiteral("select * from [100打印机设置]"));
        // FieldIndex is negative when the column is absent.
        QCOMPARE(rs.FieldIndex(PrinterSql::sheetColumn()) >= 0, column);
    } catch (const Error &e) {
        QFAIL(qPrintable(e.description() + QStringLiteral(" :: ") + e.context()));
    }
}

void TestPrinterSettings::serverTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The texts are built for T-SQL, hence the with(nolock) hints, top 1 and isnull forms below.
    const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
    // The device has single quotes, so inserts and updates show them doubled: HP 'Laser' becomes
    // 'HP ''Laser'''.
    PrinterValues v = a4(QStringLiteral("HP 'Laser'"));
    v.paper = 39;
    v.orientation = 2;
    v.quality = -3;
    QTest::newRow("table check") << tsql->tableExistsQuery(PrinterSql::tableName())
                                 << QStringLiteral("selecT NAME FROM SYSOBJECTS  with(nolock) WHERE NAME ='100打印机设置'");
    // Only the create and the after-creating inserts name the table with dbo.
    QTest::newRow("create") << PrinterSql::createTable(*tsql)
                            << QStringLiteral("CREATE TABLE DBO.[100打印机设置] (打印类型 SMALLINT,打印纸类型 SMALLINT,高度 INT,"
                                              "宽度 INT,方向 SMALLINT,精度 SMALLINT)");
    QTest::newRow("driver column") << PrinterSql::addDriverColumn()
                                   << QStringLiteral("alter table [100打印机设置] ADD 驱动 NVARCHAR(500)");
    QTest::newRow("workstation column") << PrinterSql::addWorkstationColumn(*tsql)
                                        << QStringLiteral("ALTER TABLE [100打印机设置] ADD 工作站 NVARCHAR(255) default  ''");
    // The bool picks the scope: true matches host_name(), false the shared row. isnull makes a
    // null workstation, as older rows have, count as shared.
    QTest::newRow("this workstation's row") << PrinterSql::selectScopeRow(*tsql, 1, true).text
                                            << QStringLiteral("select top 1 * from [100打印机设置]  with(nolock) where 打印类型=1 "
                                                              "and isnull(工作站,'')=host_name()");
    QTest::newRow("the shared row") << PrinterSql::selectScopeRow(*tsql, 0, false).text
                                    << QStringLiteral("select top 1 * from [100打印机设置]  with(nolock) where 打印类型=0 and "
                                                      "isnull(工作站,'')=''");
    QTest::newRow("insert for this workstation")
        << PrinterSql::insertWorkstationRow(*tsql, 1, v).text
        << QStringLiteral("insert into [100打印机设置] (打印类型,打印纸类型,高度,宽度,方向,精度,驱动,工作站) VALUES "
                          "(1,39,16838,11906,2,-3,'HP ''Laser''',host_name())");
    // The last argument true gives the dbo.-qualified name used right after the table is created.
    QTest::newRow("insert for this workstation after creating")
        << PrinterSql::insertWorkstationRow(*tsql, 0, v, true).text
        << QStringLiteral("insert into dbo.[100打印机设置] (打印类型,打印纸类型,高度,宽度,方向,精度,驱动,工作站) VALUES "
                          "(0,39,16838,11906,2,-3,'HP ''Laser''',host_name())");
    // Shared inserts leave out 驱动 and 工作站, so a shared row stores no device and no workstation
    // name.
    QTest::newRow("insert shared") << PrinterSql::insertSharedRow(*tsql, 0, v).text
                                   << QStringLiteral("insert into [100打印机设置] (打印类型,打印纸类型,高度,宽度,方向,精度) VALUES "
                                                     "(0,39,16838,11906,2,-3)");
    QTest::newRow("insert shared after creating")
        << PrinterSql::insertSharedRow(*tsql, 1, v, true).text
        << QStringLiteral("insert into dbo.[100打印机设置] (打印类型,打印纸类型,高度,宽度,方向,精度) VALUES (1,39,16838,11906,2,-3)");
    QTest::newRow("delete this workstation's row")
        << PrinterSql::deleteWorkstationRow(*tsql, 1).text
        << QStringLiteral("DELETE FROM [100打印机设置] WHERE 打印类型=1 and isnull(工作站,'')=host_name()");
    QTest::newRow("update this workstation's row")
        << PrinterSql::updateWorkstationRow(*tsql, 0, v).text
        << QStringLiteral("update [100打印机设置] set 驱动='HP ''Laser''', 打印纸类型=39,高度=16838,宽度=11906,方向=2,精度=-3 "
                          "where 打印类型=0 and isnull(工作站,'')=host_name()");
    // Unlike the workstation update, the shared update leaves 驱动 alone. This is why a shared
    // save's device never shows in the stored rows.
    QTest::newRow("update the shared row")
        << PrinterSql::updateSharedRow(*tsql, 1, v).text
        << QStringLiteral("update [100打印机设置] set 打印纸类型=39,高度=16838,宽度=11906,方向=2,精度=-3 where 打印类型=1 and "
                          "isnull(工作站,'')=''");
    // The name is uppercased and its quote doubled, so pc'2 becomes 'PC''2'. Wrapping both sides
    // in commas makes PC1 match inside ,PC1,PC2, while PC12 does not.
    QTest::newRow("read by workstation list")
        << PrinterSql::selectForWorkstation(*tsql, 0, QStringLiteral("pc'2")).text
        << QStringLiteral("select * from [100打印机设置]  with(nolock) WHERE 打印类型=0 and charindex(','+'PC''2'+',',','+"
                          "upper(isnull(工作站,''))+',')>0");
    QTest::newRow("sheet column") << PrinterSql::addSheetColumn()
                                  << QStringLiteral("alter table [100打印机设置] ADD 每张页数 SMALLINT");
    // Arguments are the type, the this-workstation flag and the pages a sheet; the flag picks the
    // where clause as in the row selects.
    QTest::newRow("this workstation's pages a sheet")
        << PrinterSql::updateSheetLayout(*tsql, 0, true, 2).text
        << QStringLiteral("update [100打印机设置] set 每张页数=2 where 打印类型=0 and isnull(工作站,'')=host_name()");
    QTest::newRow("the shared pages a sheet")
        << PrinterSql::updateSheetLayout(*tsql, 1, false, 3).text
        << QStringLiteral("update [100打印机设置] set 每张页数=3 where 打印类型=1 and isnull(工作站,'')=''");
    QTest::newRow("read the shared row") << PrinterSql::selectShared(*tsql, 1).text
                                         << QStringLiteral("select * from [100打印机设置]  with(nolock) WHERE 打印类型=1 and "
                                                           "isnull(工作站,'')=''");
}

// Each generated text must equal its expected text character for character, spacing and letter
// case included.
void TestPrinterSettings::serverTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// Sends every statement the printer code builds, with quotes in the device and workstation names,
// to KORVADA_TSQL_GATE as one list.
void TestPrinterSettings::serverTextsParse()
{
    const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
    const PrinterValues v = a4(QStringLiteral("a'b"));
    KORVADA_TSQL_GATE(QStringList({tsql->tableExistsQuery(PrinterSql::tableName()), PrinterSql::createTable(*tsql),
                                   PrinterSql::addDriverColumn(), PrinterSql::addWorkstationColumn(*tsql),
                                   PrinterSql::selectScopeRow(*tsql, 0, true).text,
                                   PrinterSql::selectScopeRow(*tsql, 0, false).text,
                                   PrinterSql::insertWorkstationRow(*tsql, 0, v).text,
                                   PrinterSql::insertWorkstationRow(*tsql, 1, v, true).text,
                                   PrinterSql::insertSharedRow(*tsql, 0, v).text,
                                   PrinterSql::insertSharedRow(*tsql, 1, v, true).text,
                                   PrinterSql::updateWorkstationRow(*tsql, 0, v).text,
                                   PrinterSql::updateSharedRow(*tsql, 0, v).text,
                                   PrinterSql::deleteWorkstationRow(*tsql, 0).text,
                                   PrinterSql::selectForWorkstation(*tsql, 0, QStringLiteral("PC'1")).text,
                                   PrinterSql::selectShared(*tsql, 0).text, PrinterSql::addSheetColumn(),
                                   PrinterSql::updateSheetLayout(*tsql, 0, true, 2).text,
                                   PrinterSql::updateSheetLayout(*tsql, 1, false, 3).text}));
}

QTEST_MAIN(TestPrinterSettings)
#include "tst_printersettings.moc"
