// The connection: opening (and refusing bad input), statements with bound
// parameters, the statement cache across schema changes, transactions, ODBC failures.
#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

using namespace korvada;

namespace {
// SHA-256 of the file's bytes, or an empty array when it cannot be opened for reading. A missing
// path therefore hashes the same before and after the open attempt.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

// Each test opens its own TestDatabase, except the file and ODBC checks, which open connections
// directly.
class TstConnection : public QObject
{
    Q_OBJECT

private slots:
    // Skips the whole class when no test backend is available.
    void initTestCase() { KORVADA_REQUIRE_TEST_BACKEND(); }

    void refusesWhatIsNotAnExistingDatabase_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file; "dir": a folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << "does not exist";
        QTest::newRow("text file") << QByteArray("hello\n") << "not an SQLite database";
        QTest::newRow("empty file") << QByteArray("") << "not an SQLite database";
        QTest::newRow("folder") << QByteArray("dir") << "directory";
    }

    // Prepares the path as each row describes and then requires MustExist to refuse it. The
    // one-line message must name both the reason and the path, the path must be left exactly as it
    // was, and no other file may appear beside it.
    void refusesWhatIsNotAnExistingDatabase()
    {
        KORVADA_SKIP_ON_POSTGRES("the SQLite file checks; the server run opens no file");
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        // A folder with the database's name, which must be refused as a directory.
        if (content == "dir") {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("db.sqlite")));
        } else if (!content.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file closes when f leaves this block, before the open attempt reads it.
            f.write(content);
        }
        const QByteArray before = fileHash(path);
        try {
            Connection::openSqlite(path, Connection::SqliteMode::MustExist, QStringLiteral("WS"));
            QFAIL("opened");
        } catch (const Error &e) {
            QVERIFY2(e.description().contains(reason), qPrintable(e.description()));
            QVERIFY2(e.description().contains(path), qPrintable(e.description()));
            QVERIFY(!e.description().contains(u'\n'));
        }
        QCOMPARE(QFile::exists(path), !content.isNull());
        QCOMPARE(fileHash(path), before);
        // Counts files, including hidden ones, so a journal or other side file left by the attempt
        // would fail. The "missing" and "folder" rows expect none.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), content.isNull() || content == "dir" ? 0 : 1);
    }

    // Create mode must write a file that the MustExist checks above then accept.
    void createModeWritesARealDatabase()
    {
        KORVADA_SKIP_ON_POSTGRES("the SQLite file checks; the server run opens no file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.sqlite"));
        auto c = Connection::openSqlite(path, Connection::SqliteMode::Create, QStringLiteral("WS"));
        c->close();
        // an existing database opens where the user meant one
        auto again = Connection::openSqlite(path, Connection::SqliteMode::MustExist, QStringLiteral("WS"));
        QVERIFY(again->isOpen());
    }

    // The text is bound as a parameter, so its quotes and the drop statement inside it are stored
    // and read back unchanged.
    void boundParametersCarryAnyText()
    {
        test::TestDatabase db;
        const QString tricky = QStringLiteral("O'Brien'); drop table [10系统设置A]; --");
        db->Execute(QStringLiteral("insert into [10系统设置A] (系统设置名称,系统设置内容) values (?,?)"),
                    {QStringLiteral("名称"), tricky});
        QCOMPARE(db->scalar(QStringLiteral("select 系统设置内容 from [10系统设置A] where 系统设置名称=?"), {QStringLiteral("名称")})
                     .toString(),
                 tricky);
        // the same statement again (now from the cache) with other values
        QVERIFY(db->scalar(QStringLiteral("select 系统设置内容 from [10系统设置A] where 系统设置名称=?"), {QStringLiteral("无")})
                    .isNull());
    }

    // The error's description carries the driver's message, which names the unknown column. Its
    // context is exactly the failing statement.
    void failureCarriesDriverMessageAndStatement()
    {
        test::TestDatabase db;
        const QString bad = QStringLiteral("select nope from [10系统设置A]");
        try {
            db->Open(bad);
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.description().contains(QStringLiteral("nope")), qPrintable(e.description()));
            QCOMPARE(e.context(), bad);
        }
    }

    // Values come back with the types the Qt SQLite driver gives, whichever way the statement runs.
    void valuesKeepTheirTypes_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("param");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<QString>("text");
        const QVariant none;
        // The largest 64-bit integer must come back as LongLong, with no loss through a double.
        QTest::newRow("integer") << "9223372036854775807" << none << int(QMetaType::LongLong) << false
                                 << "9223372036854775807";
        QTest::newRow("real") << "2.5" << none << int(QMetaType::Double) << false << "2.5";
        QTest::newRow("text") << "'摘 要'" << none << int(QMetaType::QString) << false << "摘 要";
        // A null result still reports the QString type, together with isNull true.
        QTest::newRow("null") << "null" << none << int(QMetaType::QString) << true << "";
        QTest::newRow("blob") << "x'4142'" << none << int(QMetaType::QByteArray) << false << "AB";
        // A null QString binds as SQL null, so typeof reports 'null'. An empty but non-null
        // QString binds as the empty text, which yields "<>".
        QTest::newRow("bound null text") << "typeof(?)" << QVariant(QString()) << int(QMetaType::QString) << false
                                         << "null";
        QTest::newRow("bound empty text") << "'<'||?||'>'" << QVariant(QStringLiteral("")) << int(QMetaType::QString)
                                          << false << "<>";
        QTest::newRow("bound invalid") << "typeof(?)" << QVariant() << int(QMetaType::QString) << false << "null";
        // A bool binds as the integer 1 and reads back as LongLong.
        QTest::newRow("bound bool") << "?" << QVariant(true) << int(QMetaType::LongLong) << false << "1";
        QTest::newRow("bound int64") << "?+1" << QVariant(qlonglong(1) << 40) << int(QMetaType::LongLong) << false
                                     << "1099511627777";
        QTest::newRow("bound double") << "typeof(?)" << QVariant(1.5) << int(QMetaType::QString) << false << "real";
        // A date binds as its ISO text, 2026-11-03.
        QTest::newRow("bound date") << "?" << QVariant(QDate(2026, 11, 3)) << int(QMetaType::QString) << false
                                    << "2026-11-03";
        QTest::newRow("bound bytes") << "typeof(?)" << QVariant(QByteArray("x")) << int(QMetaType::QString) << false
                                     << "blob";
    }

    // The bracketed alias comes back as the name 值 1 without brackets. The one row must read the
    // same on the first run and on the cached run, and scalar must return the same value as the
    // first field.
    void valuesKeepTheirTypes()
    {
        KORVADA_SKIP_ON_POSTGRES("SQLite's storage classes and typeof(); the server's types are its columns");
        QFETCH(QString, expression);
        QFETCH(QVariant, param);
        QFETCH(int, type);
        QFETCH(bool, isNull);
        QFETCH(QString, text);
        test::TestDatabase db;
        const QString statement = QStringLiteral("select ") + expression + QStringLiteral(" as [值 1]");
        // Only expressions with a '?' get a parameter. An extra value would be refused as a
        // parameter count mismatch.
        const QVariantList params = expression.contains(u'?') ? QVariantList{param} : QVariantList{};
        for (int round = 0; round < 2; ++round) { // prepared, then from the cache
            const Recordset rs = db->Open(statement, params);
            QCOMPARE(rs.FieldName(0), QStringLiteral("值 1"));
            QCOMPARE(rs.RecordCount(), 1);
            const QVariant v = rs.Value(0);
            QCOMPARE(v.typeId(), type);
            QCOMPARE(v.isNull(), isNull);
            QCOMPARE(v.toString(), text);
            QCOMPARE(db->scalar(statement, params), v);
        }
    }

    void refusedStatementsLeaveTheConnectionUsable_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("message");
        // Rows hold the statement, its parameters and a fragment the error must contain.
        QTest::newRow("two statements") << "select 1; select 2" << QVariantList{} << "multiple statements";
        // PostgreSQL's driver prepares "PREPARE … AS text": the tail would run at once.
        QTest::newRow("a second command") << "select 1 ; /* x */ create table t2 (a int)" << QVariantList{}
                                          << "multiple statements";
        QTest::newRow("too few parameters") << "select ?+?" << QVariantList{1} << "Parameter count mismatch";
        QTest::newRow("too many parameters") << "select ?" << QVariantList{1, 2} << "Parameter count mismatch";
        QTest::newRow("no statement") << "  " << QVariantList{} << "No query";
        QTest::newRow("quoted missing column") << "select \"French\" from Language" << QVariantList{} << "no such column";
        // str of a text fails at run time with a conversion error, not while preparing the
        // statement.
        QTest::newRow("failing function") << "select str(?)" << QVariantList{QStringLiteral("abc")} << "converting";
    }

    // Each statement is refused twice, so a failure that left a broken cached statement behind
    // would show in the second round. Afterwards the same connection must still run queries and
    // create, fill and drop a table.
    void refusedStatementsLeaveTheConnectionUsable()
    {
        QFETCH(QString, statement);
        QFETCH(QVariantList, params);
        QFETCH(QString, message);
        test::TestDatabase db;
        for (int round = 0; round < 2; ++round) {
            try {
                db->Open(statement, params);
                QFAIL("no error");
            } catch (const Error &e) {
                // The server words its own refusals; the text of one is this system's.
                if (!test::TestDatabase::onPostgres() || message == u"multiple statements")
                    QVERIFY2(e.description().contains(message), qPrintable(e.description()));
                else
                    QVERIFY(!e.description().isEmpty());
                QCOMPARE(e.context(), statement);
            }
        }
        // The function that failed on 'abc' still works with an integer, returning 2 right-aligned
        // in ten characters.
        QCOMPARE(db->scalar(QStringLiteral("select str(?)"), {2}).toString(), QStringLiteral("         2"));
        // a statement that stopped half-way does not hold the table: it can still be dropped
        db->Execute(QStringLiteral("create table t1 (a int)"));
        db->Execute(QStringLiteral("insert into t1 values (1),(2)"));
        QCOMPARE(db->scalar(QStringLiteral("select a from t1 order by a")).toInt(), 1);
        db->Execute(QStringLiteral("drop table t1"));
        QVERIFY(db->scalar(dialectOf(*db).tableExistsQuery(QStringLiteral("t2"))).isNull()); // the tail never ran
    }

    // The server's own quote forms, read as it reads them: a command never
    // hides behind one, and a text holding a ';' is still one statement.
    void postgresQuoteForms_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("value"); // empty: refused as several statements
        // E'\'' ends after the escaped quote, so the ';' that follows is outside the text and the
        // statement is refused.
        QTest::newRow("E'' escape") << QStringLiteral("select E'\\'';create table t2 (a int);--'") << QString();
        // The ';' and brackets inside E'…' belong to the value, so the statement runs as one.
        QTest::newRow("E'' holding a ';'") << QStringLiteral("select E'it\\'s; [x]'") << QStringLiteral("it's; [x]");
        QTest::newRow("dollar quotes") << QStringLiteral("select $$';create table t2 (a int);--$$")
                                       << QStringLiteral("';create table t2 (a int);--");
        // The $$ pair encloses only the quote, which leaves the create statement outside and
        // refused.
        QTest::newRow("after dollar quotes") << QStringLiteral("select $$'$$;create table t2 (a int);--'") << QString();
        QTest::newRow("tagged dollar quotes") << QStringLiteral("select $q$ $$;[a] $q$") << QStringLiteral(" $$;[a] ");
        QTest::newRow("nested comments") << QStringLiteral("select 'x' /* /* */ ;create table t2 (a int); */")
                                         << QStringLiteral("x");
        // A lone carriage return ends the line comment, so the create that follows is a second
        // statement.
        QTest::newRow("lone CR after a line comment") << QStringLiteral("select 'x' -- c\r;create table t2 (a int)")
                                                      << QString();
    }

    // Refused rows must throw and must also not have created t2. Accepted rows must return the
    // value exactly.
    void postgresQuoteForms()
    {
        if (!test::TestDatabase::onPostgres())
            QSKIP("PostgreSQL's quote forms");
        QFETCH(QString, statement);
        QFETCH(QString, value);
        test::TestDatabase db;
        if (value.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(Error, db->Open(statement));
            QVERIFY(db->scalar(dialectOf(*db).tableExistsQuery(QStringLiteral("t2"))).isNull());
        } else {
            QCOMPARE(db->scalar(statement).toString(), value);
        }
    }

    // With standard_conforming_strings off the server would end '…' texts
    // elsewhere than every reading of a statement here: no connection then.
    void postgresNeedsStandardStrings()
    {
        if (!test::TestDatabase::onPostgres())
            QSKIP("a PostgreSQL setting");
        test::TestDatabase db;
        // The current database's name is quoted through the dialect before being placed into alter
        // database.
        const QString name = dialectOf(*db).quoteIdentifier(db->scalar(QStringLiteral("select current_database()")).toString());
        db->executeScript(QStringLiteral("alter database ") + name + QStringLiteral(" set standard_conforming_strings = off"));
        // The guard restores the setting whenever this function leaves, including after QFAIL
        // returns early.
        const auto reset = qScopeGuard([&] {
            db->executeScript(QStringLiteral("alter database ") + name + QStringLiteral(" reset standard_conforming_strings"));
        });
        try {
            // A new connection sees the changed setting and must refuse to connect, naming
            // standard_conforming_strings.
            db.openAnother(QStringLiteral("TESTWS"));
            QFAIL("connected");
        } catch (const Error &e) {
            QVERIFY2(e.description().contains(QStringLiteral("standard_conforming_strings")), qPrintable(e.description()));
        }
    }

    // The same select text runs after each re-creation, so a cached statement that kept the old
    // column set would report the wrong count.
    void cachedStatementsSurviveSchemaChanges()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        const QString select = QStringLiteral("select * from temp_pz");
        for (int round = 1; round <= 3; ++round) {
            // dropped and re-created with other columns, as the per-voucher line table is
            try {
                // The first drop fails because the table does not exist yet. Any later failure
                // breaks the QCOMPARE on round.
                c.Execute(QStringLiteral("drop table temp_pz"));
            } catch (const Error &) {
                QCOMPARE(round, 1);
            }
            QStringList cols;
            for (int i = 0; i < round; ++i)
                cols << QStringLiteral("[列 %1] text").arg(i);
            c.Execute(QStringLiteral("create temp table temp_pz (%1)").arg(cols.join(u',')));
            c.Execute(QStringLiteral("insert into temp_pz ([列 0]) values (?)"), {round});
            const Recordset rs = c.Open(select);
            QCOMPARE(rs.FieldCount(), round);
            QCOMPARE(rs.FieldName(0), QStringLiteral("列 0"));
            QCOMPARE(rs.Value(0).toInt(), round);
        }
        // The temporary table must be found by the dialect's existence query.
        QVERIFY(!c.Open(dialectOf(c).tableExistsQuery(QStringLiteral("temp_pz"))).Eof());

        // A column another connection adds shows through a statement this one keeps.
        c.Execute(QStringLiteral("create table kept (a int)"));
        const QString kept = QStringLiteral("select * from kept");
        QCOMPARE(c.Open(kept).FieldCount(), 1);
        // The second connection is used for this one statement only.
        db.openAnother(QStringLiteral("OTHER"))->Execute(QStringLiteral("alter table kept add b int"));
        QCOMPARE(c.Open(kept).FieldNames(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    }

    // Queries run together give what each gives on its own, names, types and
    // values alike; on the server in one exchange. A bound text holding
    // quotes and ';' stays one value, and a failure names its statement and
    // leaves the connection as it was.
    void queriesTogether()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // Two rows: one full, and one null in every column but a.
        c.Execute(QStringLiteral("create table together_t (a int, b nvarchar(20), d date, x float)"));
        c.Execute(QStringLiteral("insert into together_t values (1, '一', '2026-11-01', 2.5), (2, null, null, null)"));
        const QString hostile = QStringLiteral("x'; drop table together_t; --");
        // The first and last query are the same text with the same value, so a statement repeated
        // within one batch is covered.
        const QList<Connection::Query> queries{
            {QStringLiteral("select a as [序 号], b, d, x from together_t where a>=? order by a"), {1}},
            {QStringLiteral("select count(*) as n from together_t where b=?"), {hostile}},
            {QStringLiteral("select ? as [摘 要], ? as 凭证连续编号, ? as 日期"),
             {hostile, qlonglong(1) << 40, QDate(2026, 11, 30)}},
            {QStringLiteral("select a from together_t where a>5"), {}},
            {QStringLiteral("select a as [序 号], b, d, x from together_t where a>=? order by a"), {1}},
        };
        // Each query counts as one statement. On PostgreSQL the whole batch takes one round trip,
        // and on SQLite none are counted.
        const Connection::Statistics before = c.statistics();
        QList<Recordset> together = c.openTogether(queries);
        const Connection::Statistics after = c.statistics();
        QCOMPARE(together.size(), queries.size());
        QCOMPARE(after.statements - before.statements, qint64(queries.size()));
        QCOMPARE(after.roundTrips - before.roundTrips, test::TestDatabase::onPostgres() ? 1 : 0);
        QCOMPARE(c.takesQueriesTogether(), test::TestDatabase::onPostgres());
        for (qsizetype i = 0; i < queries.size(); ++i) {
            // Runs each query again on its own and compares field names, row count, and each
            // value's type, nullness and content.
            Recordset alone = c.Open(queries.at(i).text, queries.at(i).params);
            const QList<QVariantList> rows = together[i].GetRows();
            const QList<QVariantList> aloneRows = alone.GetRows();
            QCOMPARE(together.at(i).FieldNames(), alone.FieldNames());
            QCOMPARE(rows.size(), aloneRows.size());
            for (qsizetype r = 0; r < rows.size(); ++r) {
                for (qsizetype f = 0; f < rows.at(r).size(); ++f) {
                    const QVariant mine = rows.at(r).at(f);
                    const QVariant theirs = aloneRows.at(r).at(f);
                    QCOMPARE(mine.typeId(), theirs.typeId());
                    QCOMPARE(mine.isNull(), theirs.isNull());
                    QCOMPARE(mine, theirs);
                }
            }
        }
        // Moves back to the first row before reading the bound hostile text, which must come back
        // as the same single value.
        together[2].MoveFirst();
        QCOMPARE(together.at(2).Value(0).toString(), hostile);

        // The middle query fails. The error's context must be that query's own text, not the
        // batch's.
        const QList<Connection::Query> failing{
            {QStringLiteral("select count(*) from together_t"), {}},
            {QStringLiteral("select nope from together_t"), {}},
            {QStringLiteral("select 1"), {}},
        };
        try {
            c.openTogether(failing);
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.description().contains(QStringLiteral("nope")), qPrintable(e.description()));
            QCOMPARE(e.context(), failing.at(1).text);
        }
        // A multi-statement text inside a batch is refused like a single Open of it.
        try {
            c.openTogether({{QStringLiteral("select 1; drop table together_t"), {}}, {QStringLiteral("select 2"), {}}});
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.description().contains(QStringLiteral("multiple statements")), qPrintable(e.description()));
        }
        // The last query fails on its second row, after the first has come.
        const QString lateFailure = test::TestDatabase::onPostgres()
            ? QStringLiteral("select 10/(2-a) from together_t")
            : QStringLiteral("select str(case when a=2 then 'abc' else a end) from together_t");
        const QList<Connection::Query> failingLate{{QStringLiteral("select count(*) from together_t"), {}},
                                                   {lateFailure, {}}};
        QVERIFY_THROWS_EXCEPTION(Error, c.openTogether(failingLate));
        // After the late failure, the same connection still reads the table with both rows.
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from together_t")).toInt(), 2);
    }

    // TestDatabase starts with Language empty, so a count of 0 after rollback shows the insert was
    // undone and 1 after commit shows it was kept.
    void transactions()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        const QString insert = QStringLiteral("insert into Language (Chinese,English) values (?,?)");
        const QString count = QStringLiteral("select count(*) from Language");
        c.begin();
        c.Execute(insert, {QStringLiteral("提示"), QStringLiteral("Information")});
        c.rollback();
        QCOMPARE(c.scalar(count).toInt(), 0);
        c.begin();
        c.Execute(insert, {QStringLiteral("提示"), QStringLiteral("Information")});
        c.commit();
        QCOMPARE(c.scalar(count).toInt(), 1);
    }

    // Once closed, the connection reports not open and throws Error on use.
    void closedConnectionFailsCleanly()
    {
        test::TestDatabase db;
        db->close();
        QVERIFY(!db->isOpen());
        QVERIFY_THROWS_EXCEPTION(Error, db->Open(QStringLiteral("select 1")));
    }

    void odbcFailsFastWithOneLineWithoutThePassword_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("expected");
        // The password sits in the connection string, and the expected text is a fragment the
        // error must contain.
        QTest::newRow("unreachable server")
            << "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1;DATABASE=账套;UID=sa;PWD=s3cret-Pw;TDS_Version=7.4;ClientCharset=UTF-8"
            << "Cannot connect to SQL Server";
        // The braced password value contains a ';', so it must be masked as a whole.
        QTest::newRow("unknown driver") << "DRIVER={NoSuchDriver};SERVER=x;PWD={s3cret;Pw}" << "NoSuchDriver";
        QTest::newRow("no key=value") << "s3cret-Pw" << "connection string";
    }

    // Each failure must name its cause in one line without the password, and return in under 30
    // seconds.
    void odbcFailsFastWithOneLineWithoutThePassword()
    {
        KORVADA_SKIP_ON_POSTGRES("ODBC only: the same on every backend run");
        QFETCH(QString, connectionString);
        QFETCH(QString, expected);
        QElapsedTimer timer;
        timer.start();
        try {
            Connection::openOdbc(connectionString, QStringLiteral("WS01"), 3);
            QFAIL("connected");
        } catch (const Error &e) {
            const QString all = e.description() + e.context();
            QVERIFY2(all.contains(expected), qPrintable(all));
            QVERIFY2(!all.contains(QStringLiteral("s3cret")), qPrintable(all));
            QVERIFY(!all.contains(u'\n'));
        }
        QVERIFY(timer.elapsed() < 30000); // the login timeout bounds it
    }

    // Without a WSID in the string, the description shows the given workstation and masks PWD as
    // ***. When the string already has WSID, the given name does not appear, and a Pwd key in
    // other letter case is still hidden.
    void odbcDescriptionMasksPasswordAndNamesWorkstation()
    {
        KORVADA_SKIP_ON_POSTGRES("ODBC only: the same on every backend run");
        try {
            Connection::openOdbc(QStringLiteral("DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1;UID=sa;PWD=pw123456"),
                                 QStringLiteral("财务-01"), 2);
            QFAIL("connected");
        } catch (const Error &e) {
            QVERIFY2(e.description().contains(QStringLiteral("PWD=***")), qPrintable(e.description()));
            QVERIFY2(e.description().contains(QStringLiteral("WSID=财务-01")), qPrintable(e.description()));
        }
        try {
            Connection::openOdbc(QStringLiteral("DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1;WSID=HOSTWS;Pwd=pw123456"),
                                 QStringLiteral("OTHER"), 2);
            QFAIL("connected");
        } catch (const Error &e) {
            QVERIFY2(!e.description().contains(QStringLiteral("OTHER")), qPrintable(e.description()));
            QVERIFY2(!e.description().contains(QStringLiteral("pw123456")), qPrintable(e.description()));
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"
