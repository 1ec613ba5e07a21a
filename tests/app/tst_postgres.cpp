// PostgreSQL as the shared server, against a real one (KORVADA_PG, which
// scripts/test.sh starts): the functions the statements call, the same lists
// and pages as SQLite from the same demo month, trailing blanks, the
// per-workstation line table, several workstations printing at once and a
// server that stops in the middle of a run.
#include "PdfText.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "db/sqlite/TSqlFunctions.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace korvada;

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

QStringList fileHashes(const QString &dir)
{
    QStringList out;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out << name + u' ' + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    }
    return out;
}

} // namespace

class TstPostgres : public QObject
{
    Q_OBJECT

    QString m_tool;
    QString m_scripts;
    QTemporaryDir m_dir;
    QString m_base;   // the server as KORVADA_PG names it
    QString m_pg;     // this suite's own database on it
    QString m_dbName;
    QString m_sqlite; // the same demo month in SQLite

    static constexpr int kVouchers = 240;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVADA_SETTINGS_DIR"), m_dir.filePath(QStringLiteral("settings")));
        env.insert(QStringLiteral("TMPDIR"), m_dir.path());
        return env;
    }

    void start(QProcess &p, const QStringList &args) const
    {
        p.setProcessEnvironment(environment());
        p.start(m_tool, args);
        if (!p.waitForStarted())
            qFatal("korvada did not start: %s", qPrintable(p.errorString()));
    }

    static Run finish(QProcess &p)
    {
        if (!p.waitForFinished(180000))
            qFatal("korvada did not finish");
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    Run run(const QStringList &args) const
    {
        QProcess p;
        start(p, args);
        return finish(p);
    }

    std::unique_ptr<Connection> open(const QString &workstation = QStringLiteral("TESTWS")) const
    {
        return Connection::openPostgres(m_pg, workstation);
    }

    static QString script(const QString &dir, const QString &command, const QString &folder)
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {dir + QStringLiteral("/pg-test-server.sh"), command, folder});
        p.waitForFinished(120000);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            qWarning("pg-test-server.sh %s: %s", qPrintable(command), p.readAllStandardError().constData());
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase()
    {
        m_base = qEnvironmentVariable("KORVADA_PG");
        if (m_base.isEmpty()) {
            if (qEnvironmentVariableIsSet("KORVADA_REQUIRE_PG"))
                QFAIL("KORVADA_REQUIRE_PG is set but KORVADA_PG names no PostgreSQL server");
            QSKIP("KORVADA_PG is not set: no PostgreSQL server to test against (scripts/test.sh starts one)");
        }
        QVERIFY(m_dir.isValid());
        m_tool = qEnvironmentVariable("KORVADA_BINARY_DIR") + QStringLiteral("/src/app/korvada");
        m_scripts = qEnvironmentVariable("KORVADA_SOURCE_DIR") + QStringLiteral("/scripts");
        m_dbName = QStringLiteral("korvada_tst_%1").arg(QCoreApplication::applicationPid());
        {
            auto admin = Connection::openPostgres(m_base, QStringLiteral("admin"));
            admin->executeScript(QStringLiteral("drop database if exists ") + m_dbName);
            admin->executeScript(QStringLiteral("create database ") + m_dbName);
        }
        m_pg = m_base + QStringLiteral(" dbname=") + m_dbName;
        m_sqlite = m_dir.filePath(QStringLiteral("demo.sqlite"));
        const QString count = QString::number(kVouchers);
        Run r = run({QStringLiteral("demo-db"), QStringLiteral("--pg"), m_pg, QStringLiteral("--count"), count});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = run({QStringLiteral("demo-db"), m_sqlite, QStringLiteral("--count"), count});
        QVERIFY2(r.status == 0, qPrintable(r.err));
    }

    void cleanupTestCase()
    {
        if (m_dbName.isEmpty() || m_pg.isEmpty())
            return;
        try {
            auto admin = Connection::openPostgres(m_base, QStringLiteral("admin"));
            admin->executeScript(QStringLiteral("drop database if exists ") + m_dbName + QStringLiteral(" with (force)"));
        } catch (const Error &e) {
            qWarning("%s", qPrintable(e.description()));
        }
    }

    // The schema's T-SQL functions give what the server (and the SQLite
    // functions, computed by TSqlFunctions) give.
    void functionsComputeAsTheServer_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("below half a cent") << QStringLiteral("0.004");
        QTest::newRow("half a cent") << QStringLiteral("0.005");
        QTest::newRow("negative half") << QStringLiteral("-0.005");
        QTest::newRow("money rounds first") << QStringLiteral("1.00449");
        QTest::newRow("thousands") << QStringLiteral("1234567.891");
        QTest::newRow("negative thousands") << QStringLiteral("-1234.5");
        QTest::newRow("large") << QStringLiteral("98765432109876.54");
    }
    void functionsComputeAsTheServer()
    {
        QFETCH(QString, value);
        auto c = open();
        const Recordset r = c->Open(QStringLiteral("select money1(cast(? as numeric)),moneytext(cast(? as numeric)),"
                                                   "str(cast(? as numeric),12,2),str(cast(? as numeric),5,2)"),
                                    {value, value, value, value});
        QCOMPARE(r.Value(0).toString(), TSqlFunctions::moneyStyle1(value));
        QCOMPARE(r.Value(1).toString(), TSqlFunctions::moneyText(value));
        QCOMPARE(r.Value(2).toString(), TSqlFunctions::str(value.toDouble(), 12, 2).value());
        QCOMPARE(r.Value(3).toString(), TSqlFunctions::str(value.toDouble(), 5, 2).value());
    }

    void textFunctions_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("start");
        QTest::newRow("found") << QStringLiteral("\\") << QStringLiteral("应收账款\\客户") << 1;
        QTest::newRow("case does not count") << QStringLiteral("B") << QStringLiteral("abc") << 1;
        QTest::newRow("absent") << QStringLiteral("x") << QStringLiteral("abc") << 1;
        QTest::newRow("empty find") << QString() << QStringLiteral("abc") << 1;
        QTest::newRow("from a start") << QStringLiteral("c") << QStringLiteral("abcabc") << 4;
        QTest::newRow("start past the end") << QStringLiteral("c") << QStringLiteral("abc") << 9;
        QTest::newRow("trailing blanks") << QStringLiteral(" ") << QStringLiteral("ab  ") << 0;
    }
    void textFunctions()
    {
        QFETCH(QString, find);
        QFETCH(QString, search);
        QFETCH(int, start);
        auto c = open();
        const Recordset r = c->Open(QStringLiteral("select charindex(cast(? as text),cast(? as text),?),len(cast(? as text))"),
                                    {find.isNull() ? QStringLiteral("") : find, search, start, search});
        QCOMPARE(r.Value(0).toInt(), TSqlFunctions::charIndex(find, search, start));
        QCOMPARE(r.Value(1).toInt(), TSqlFunctions::len(search));
    }

    // A server that cannot be reached: one message naming it, never the password.
    void unreachableServerHidesThePassword_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("password");
        QTest::newRow("key=value") << QStringLiteral("host=/nonexistent/run dbname=x user=u password='s3cr\\'et pw'")
                                   << QStringLiteral("s3cr'et pw");
        QTest::newRow("URL") << QStringLiteral("postgresql://u:Pa55word@127.0.0.1:1/x") << QStringLiteral("Pa55word");
    }
    void unreachableServerHidesThePassword()
    {
        QFETCH(QString, connection);
        QFETCH(QString, password);
        try {
            Connection::openPostgres(connection, QStringLiteral("TESTWS"), 2);
            QFAIL("the connection opened");
        } catch (const Error &e) {
            const QString text = e.description() + e.context();
            QVERIFY2(text.startsWith(QStringLiteral("Cannot connect to PostgreSQL (")), qPrintable(text));
            QVERIFY2(!text.contains(password), qPrintable(text));
            QVERIFY2(!text.contains(u'\n'), qPrintable(text));
        }
    }

    void hostNameAnswersTheWorkstation()
    {
        const QString name = QStringLiteral("财务'[PC]\"01");
        auto c = open(name);
        QCOMPARE(c->scalar(QStringLiteral("select host_name()")).toString(), name);
    }

    // The list and every page drawn from PostgreSQL equal SQLite's from the same month.
    void sameListAndPagesAsSqlite_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("plain") << QStringList();
        QTest::newRow("summarised") << QStringList{QStringLiteral("--summarise")};
        QTest::newRow("summarised, split") << QStringList{QStringLiteral("--summarise=2")};
        QTest::newRow("foreign") << QStringList{QStringLiteral("--foreign")};
        QTest::newRow("overlay") << QStringList{QStringLiteral("--overlay")};
        QTest::newRow("general layout, to account") << QStringList{QStringLiteral("--general-layout"), QStringLiteral("--to-account")};
    }
    void sameListAndPagesAsSqlite()
    {
        QFETCH(QStringList, options);
        const QStringList range{QStringLiteral("--from"), QStringLiteral("2026-11-01"), QStringLiteral("--to"),
                                QStringLiteral("2026-11-05")};
        const Run listSqlite = run(QStringList{QStringLiteral("list"), QStringLiteral("--db"), m_sqlite, QStringLiteral("--json")} + range);
        const Run listPg = run(QStringList{QStringLiteral("list"), QStringLiteral("--pg"), m_pg, QStringLiteral("--json")} + range);
        QVERIFY2(listSqlite.status == 0 && listPg.status == 0, qPrintable(listSqlite.err + listPg.err));
        QCOMPARE(listPg.out, listSqlite.out);

        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
        const QString sqlitePages = m_dir.filePath(QStringLiteral("pages-sqlite-") + tag);
        const QString pgPages = m_dir.filePath(QStringLiteral("pages-pg-") + tag);
        Run r = run(QStringList{QStringLiteral("render"), QStringLiteral("--db"), m_sqlite, QStringLiteral("--png"), sqlitePages}
                    + range + options);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = run(QStringList{QStringLiteral("render"), QStringLiteral("--pg"), m_pg, QStringLiteral("--png"), pgPages} + range
                + options);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QStringList expected = fileHashes(sqlitePages);
        QVERIFY(expected.size() > 20);
        QCOMPARE(fileHashes(pgPages), expected);

        // Printed, each voucher read with those after it: the same text on every page.
        const QString sqlitePdf = sqlitePages + QStringLiteral(".pdf");
        const QString pgPdf = pgPages + QStringLiteral(".pdf");
        const auto unmark = qScopeGuard([&] {
            const QString update = QStringLiteral("update [05凭证相关内容A] set 是否打印=0");
            open()->Execute(update);
            Connection::openSqlite(m_sqlite, Connection::SqliteMode::MustExist, QStringLiteral("TESTWS"))->Execute(update);
        });
        r = run(QStringList{QStringLiteral("print"), QStringLiteral("--db"), m_sqlite, QStringLiteral("--pdf"), sqlitePdf}
                + range + options);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = run(QStringList{QStringLiteral("print"), QStringLiteral("--pg"), m_pg, QStringLiteral("--pdf"), pgPdf} + range
                + options);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QStringList printed = test::pdfPageTexts(sqlitePdf);
        QCOMPARE(printed.size(), expected.size());
        QCOMPARE(test::pdfPageTexts(pgPdf), printed);
    }

    // "库存现金 " and "库存现金" are one account when compared and grouped, as
    // on the server: on PostgreSQL and on SQLite alike.
    void trailingBlanksDoNotCount_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("PostgreSQL") << true;
        QTest::newRow("SQLite") << false;
    }
    void trailingBlanksDoNotCount()
    {
        QFETCH(bool, postgres);
        const QString copy = m_dir.filePath(QStringLiteral("blanks.sqlite"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_sqlite, copy));
        auto c = postgres ? open() : Connection::openSqlite(copy, Connection::SqliteMode::MustExist, QStringLiteral("TESTWS"));
        const QString groups = QStringLiteral("select count(*) from (select 科目名称 from [04会计凭证] where 科目代码 like '1001%' "
                                              "group by 科目名称) g");
        const QString equal = QStringLiteral("select count(*) from [04会计凭证] where 科目名称=?");
        const int before = c->scalar(groups).toInt();
        const int lines = c->scalar(equal, {QStringLiteral("库存现金")}).toInt();
        QVERIFY(before > 0 && lines > 1);
        c->begin();
        c->Execute(QStringLiteral("update [04会计凭证A] set 科目名称=? where 科目名称=? and 凭证连续编号 in "
                                  "(select min(凭证连续编号) from [04会计凭证A] where 科目名称=?)"),
                   {QStringLiteral("库存现金 "), QStringLiteral("库存现金"), QStringLiteral("库存现金")});
        QCOMPARE(c->scalar(groups).toInt(), before);
        QCOMPARE(c->scalar(equal, {QStringLiteral("库存现金")}).toInt(), lines);
        QCOMPARE(c->scalar(equal, {QStringLiteral("库存现金 ")}).toInt(), lines);
        c->rollback();
    }

    // Overlay formats live in the database: one workstation saves, another uses it.
    void overlayFormatsAreShared()
    {
        const QString name = QStringLiteral("财务'[格式]");
        Run r = run({QStringLiteral("overlay"), QStringLiteral("set"), QStringLiteral("3=1234"), QStringLiteral("--pg"), m_pg,
                     QStringLiteral("--workstation"), QStringLiteral("A")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        r = run({QStringLiteral("overlay"), QStringLiteral("save"), name, QStringLiteral("--pg"), m_pg,
                 QStringLiteral("--workstation"), QStringLiteral("A")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QProcess p;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("KORVADA_SETTINGS_DIR"), m_dir.filePath(QStringLiteral("settings-b")));
        p.setProcessEnvironment(env);
        p.start(m_tool, {QStringLiteral("overlay"), QStringLiteral("list"), QStringLiteral("--pg"), m_pg,
                         QStringLiteral("--workstation"), QStringLiteral("B")});
        r = finish(p);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.out.split(u'\n').contains(name), qPrintable(r.out));
        p.start(m_tool, {QStringLiteral("overlay"), QStringLiteral("use"), QStringLiteral("--format"), name, QStringLiteral("--pg"),
                         m_pg, QStringLiteral("--workstation"), QStringLiteral("B")});
        r = finish(p);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        p.start(m_tool, {QStringLiteral("overlay"), QStringLiteral("show"), QStringLiteral("--pg"), m_pg,
                         QStringLiteral("--workstation"), QStringLiteral("B")});
        r = finish(p);
        QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("\\n\\s*3\\s+1234\\s"))), qPrintable(r.out));
    }

    // Summarising by account: two lines of one account, one name with a
    // trailing blank, still make one summarised line (the same pages). The
    // name has no level separator, so nothing but the grouping can drop the blank.
    void summariesMergeTrailingBlanks_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("PostgreSQL") << true;
        QTest::newRow("SQLite") << false;
    }
    void summariesMergeTrailingBlanks()
    {
        QFETCH(bool, postgres);
        const QString copy = m_dir.filePath(QStringLiteral("summary-blanks.sqlite"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_sqlite, copy));
        auto c = postgres ? open() : Connection::openSqlite(copy, Connection::SqliteMode::MustExist, QStringLiteral("TESTWS"));
        Recordset twice = c->Open(QStringLiteral(
            "select 凭证连续编号,科目代码,min(分录顺序号),科目名称 from [04会计凭证A] where 收付转记类型=2 and "
            "charindex('\\',科目名称)=0 "
            "group by 凭证连续编号,科目代码,科目名称,核算代码,客户代码,项目代码,人员代码 having count(*)>1 order by 1"));
        QVERIFY2(!twice.Eof(), "the demo month has no voucher with an account on two lines");
        const QVariant serial = twice.Value(0);
        const QVariant order = twice.Value(2);
        const QString name = twice.Text(3);
        const QStringList database = postgres ? QStringList{QStringLiteral("--pg"), m_pg} : QStringList{QStringLiteral("--db"), copy};
        const QStringList args = QStringList{QStringLiteral("render"), QStringLiteral("--summarise"), QStringLiteral("--query"),
                                             QStringLiteral("FROM [05凭证相关内容] WHERE 凭证连续编号=") + serial.toString()}
            + database;
        const QString tag = postgres ? QStringLiteral("pg") : QStringLiteral("sqlite");
        const QString plain = m_dir.filePath(QStringLiteral("summary-plain-") + tag);
        const QString blank = m_dir.filePath(QStringLiteral("summary-blank-") + tag);
        Run r = run(args + QStringList{QStringLiteral("--png"), plain});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QString update = QStringLiteral("update [04会计凭证A] set 科目名称=? where 凭证连续编号=? and 分录顺序号=?");
        c->Execute(update, {name + u' ', serial, order});
        r = run(args + QStringList{QStringLiteral("--png"), blank});
        c->Execute(update, {name, serial, order});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(fileHashes(blank), fileHashes(plain));
    }

    // The line table is a temporary table of the session: two connections of
    // the same workstation name each see only their own.
    void lineTablesArePerSession()
    {
        auto a = open(QStringLiteral("PC'[1]"));
        auto b = open(QStringLiteral("PC'[1]"));
        const QString table = QStringLiteral("pg_temp.") + dialectOf(*a).quoteIdentifier(QStringLiteral("##PC'[1]_Pz"));
        a->Execute(QStringLiteral("create table ") + table + QStringLiteral(" (x int)"));
        b->Execute(QStringLiteral("create table ") + table + QStringLiteral(" (x int)"));
        a->Execute(QStringLiteral("insert into ") + table + QStringLiteral(" values (1)"));
        b->Execute(QStringLiteral("insert into ") + table + QStringLiteral(" values (1),(2)"));
        QCOMPARE(a->scalar(QStringLiteral("select count(*) from ") + table).toInt(), 1);
        QCOMPARE(b->scalar(QStringLiteral("select count(*) from ") + table).toInt(), 2);
        QVERIFY(a->Open(dialectOf(*a).tableExistsQuery(QStringLiteral("##PC'[1]_Pz"))).RecordCount() == 1);
        auto other = open(QStringLiteral("PC'[1]"));
        QCOMPARE(other->Open(dialectOf(*other).tableExistsQuery(QStringLiteral("##PC'[1]_Pz"))).RecordCount(), 0);
    }

    // Two workstations print overlapping selections at the same time: every
    // voucher is marked once per finished document, and each PDF has the pages
    // its vouchers need.
    void twoWorkstationsPrintAtOnce()
    {
        auto c = open();
        c->executeScript(QStringLiteral(
            "update [05凭证相关内容A] set 是否打印=0;"
            "create table if not exists mark_log (serial integer);"
            "delete from mark_log;"
            "create or replace function log_mark() returns trigger language plpgsql as $$ "
            "begin insert into mark_log values (new.凭证连续编号); return new; end $$;"
            "drop trigger if exists mark_logger on [05凭证相关内容A];"
            "create trigger mark_logger after update of 是否打印 on [05凭证相关内容A] for each row execute function log_mark();"));
        struct Station
        {
            QString name, from, to, pdf;
        };
        const QList<Station> stations{
            {QStringLiteral("财务'[A]"), QStringLiteral("2026-11-01"), QStringLiteral("2026-11-12"), m_dir.filePath(QStringLiteral("a.pdf"))},
            {QStringLiteral("PC\"]B"), QStringLiteral("2026-11-08"), QStringLiteral("2026-11-20"), m_dir.filePath(QStringLiteral("b.pdf"))},
        };
        QProcess processes[2];
        for (int i = 0; i < 2; ++i)
            start(processes[i], {QStringLiteral("print"), QStringLiteral("--pg"), m_pg, QStringLiteral("--workstation"),
                                 stations[i].name, QStringLiteral("--summarise"), QStringLiteral("--from"), stations[i].from,
                                 QStringLiteral("--to"), stations[i].to, QStringLiteral("--pdf"), stations[i].pdf});
        for (int i = 0; i < 2; ++i) {
            const Run r = finish(processes[i]);
            QVERIFY2(r.status == 0, qPrintable(stations[i].name + u' ' + r.err));
        }
        QHash<int, int> expected;
        for (int i = 0; i < 2; ++i) {
            const Station &s = stations[i];
            const QString pages = m_dir.filePath(QStringLiteral("expected-%1").arg(i));
            const Run r = run({QStringLiteral("render"), QStringLiteral("--db"), m_sqlite, QStringLiteral("--summarise"),
                               QStringLiteral("--from"), s.from, QStringLiteral("--to"), s.to, QStringLiteral("--png"), pages});
            QVERIFY2(r.status == 0, qPrintable(r.err));
            QCOMPARE(test::pdfPages(s.pdf), int(QDir(pages).entryList(QDir::Files).size()));
            Recordset serials = c->Open(
                QStringLiteral("select 凭证连续编号 from [05凭证相关内容] where 凭证录入日期>=? and 凭证录入日期<? "),
                {s.from, QDate::fromString(s.to, Qt::ISODate).addDays(1).toString(Qt::ISODate)});
            for (const QVariantList &row : serials.GetRows())
                ++expected[row.at(0).toInt()];
        }
        QHash<int, int> marked;
        Recordset log = c->Open(QStringLiteral("select serial,count(*) from mark_log group by serial"));
        for (const QVariantList &row : log.GetRows())
            marked.insert(row.at(0).toInt(), row.at(1).toInt());
        QCOMPARE(marked, expected);
        QCOMPARE(c->scalar(QStringLiteral("select count(*) from pg_class where relname like '##%' and relpersistence<>'t'")).toInt(), 0);
        c->executeScript(QStringLiteral("drop trigger mark_logger on [05凭证相关内容A]"));
    }

    // What a print run costs the server, as its own log counts the texts it
    // receives (one text is one exchange): a run of four vouchers against a
    // run of one, so that the connection's settings, the list, the print log
    // and the marks' transaction cancel out. Plain vouchers are read in one
    // text with the vouchers after them, a summarised voucher in two (its
    // pages read the line table the first builds); one voucher of the four
    // has two pages.
    void exchangesPerVoucher_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("perVoucher"); // texts each voucher after the first adds
        QTest::newRow("plain") << QStringList() << 0;
        QTest::newRow("summarised") << QStringList{QStringLiteral("--summarise")} << 2;
    }
    void exchangesPerVoucher()
    {
        QFETCH(QStringList, options);
        QFETCH(int, perVoucher);
        auto c = open();
        const QString logSize = QStringLiteral("select (pg_stat_file('server.log',true)).size");
        try {
            const QVariant size = c->scalar(logSize);
            if (!size.isValid() || size.isNull())
                QSKIP("the server does not log to server.log in its data directory");
        } catch (const Error &e) {
            QSKIP(qPrintable(QStringLiteral("the server's log cannot be read: ") + e.description()));
        }
        c->executeScript(QStringLiteral("alter database ") + m_dbName + QStringLiteral(" set log_statement='all'"));
        const auto quiet = qScopeGuard([&] { c->executeScript(QStringLiteral("alter database ") + m_dbName + QStringLiteral(" reset log_statement")); });
        // The texts the server logs while `serials` print, and the log itself.
        const auto printed = [&](const QString &serials) {
            c->Execute(QStringLiteral("update [05凭证相关内容A] set 是否打印=0"));
            const qint64 from = c->scalar(logSize).toLongLong();
            const Run r = run(QStringList{QStringLiteral("print"), QStringLiteral("--pg"), m_pg, QStringLiteral("--from"),
                                          QStringLiteral("2026-11-01"), QStringLiteral("--to"), QStringLiteral("2026-11-30"),
                                          QStringLiteral("--serial"), serials, QStringLiteral("--pdf"),
                                          m_dir.filePath(QStringLiteral("counted.pdf"))}
                              + options);
            if (r.status != 0)
                qWarning("%s", qPrintable(r.out + r.err));
            const QString log = c->scalar(QStringLiteral("select pg_read_file('server.log',?,(") + logSize
                                              + QStringLiteral(")-?)"),
                                          {from, from})
                                    .toString();
            return std::pair{log.count(QStringLiteral("LOG:  statement: ")), log};
        };
        printed(QStringLiteral("1:1")); // the print log's tables are made once
        const auto [one, oneLog] = printed(QStringLiteral("1:1"));
        const auto [four, fourLog] = printed(QStringLiteral("1:4"));
        QCOMPARE(c->scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印=-1")).toInt(), 4);
        QVERIFY2(one > 0 && four - one <= 3 * perVoucher,
                 qPrintable(QStringLiteral("%1 texts for one voucher, %2 for four\n").arg(one).arg(four) + fourLog));
    }

    // The server stops in the middle of a run: one clear line, no PDF, nothing marked.
    // Hostile list queries through the tool: refused with one line (status
    // 1) or run as the one select they are; the canary keeps its row and no
    // voucher is marked printed, on the server and on SQLite alike.
    void hostileListQueriesThroughTheTool_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("refusal"); // a part of the one line on stderr; empty: it runs
        const QString where = QStringLiteral("select * from [05凭证相关内容] where 凭证编号 <> ");
        const QString notOneSelect = QStringLiteral("必须是一条 SELECT 语句");
        const QString readOnly = QStringLiteral("read-only transaction");
        const QString escape = where + QStringLiteral("E'\\'';delete from korvada_canary;--'");
        QTest::newRow("list, E'' escape, PostgreSQL") << "list" << true << escape << notOneSelect;
        QTest::newRow("list, E'' escape, SQLite") << "list" << false << escape << QStringLiteral("syntax error");
        QTest::newRow("render, statement after a dollar-quoted text, PostgreSQL")
            << "render" << true << where + QStringLiteral("$$'$$;update [05凭证相关内容A] set 是否打印=-1;--'")
            << notOneSelect;
        QTest::newRow("render, statement inside a dollar-quoted text, PostgreSQL")
            << "render" << true << where + QStringLiteral("$$';update [05凭证相关内容A] set 是否打印=-1;--$$")
            << QString();
        QTest::newRow("list, nextval, PostgreSQL")
            << "list" << true << QStringLiteral("select *, nextval('korvada_canary_seq') from [05凭证相关内容]") << readOnly;
        QTest::newRow("list, a function that deletes, PostgreSQL")
            << "list" << true << QStringLiteral("from [05凭证相关内容] where korvada_canary_write() = 1") << readOnly;
        QTest::newRow("list, comments nested on the server only, SQLite")
            << "list" << false << where + QStringLiteral("'x' /* /* */ ;delete from korvada_canary; -- */") << notOneSelect;
    }

    void hostileListQueriesThroughTheTool()
    {
        QFETCH(QString, command);
        QFETCH(bool, postgres);
        QFETCH(QString, query);
        QFETCH(QString, refusal);
        const QString copy = m_dir.filePath(QStringLiteral("hostile.sqlite"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_sqlite, copy));
        auto c = postgres ? open() : Connection::openSqlite(copy, Connection::SqliteMode::MustExist, QStringLiteral("TESTWS"));
        c->Execute(QStringLiteral("create table korvada_canary (x int)"));
        c->Execute(QStringLiteral("insert into korvada_canary values (1)"));
        if (postgres) {
            c->Execute(QStringLiteral("create sequence korvada_canary_seq"));
            c->Execute(QStringLiteral("create function korvada_canary_write() returns int language sql as "
                                      "$$ delete from korvada_canary; select 1 $$"));
        }
        const auto cleanup = qScopeGuard([&] {
            if (postgres) {
                c->Execute(QStringLiteral("drop function korvada_canary_write()"));
                c->Execute(QStringLiteral("drop sequence korvada_canary_seq"));
            }
            c->Execute(QStringLiteral("drop table korvada_canary"));
        });
        const QString printed = QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印<>0");
        const qint64 printedBefore = c->scalar(printed).toLongLong();

        QStringList args{command, QStringLiteral("--query"), query};
        args << (postgres ? QStringLiteral("--pg") : QStringLiteral("--db")) << (postgres ? m_pg : copy);
        if (command == u"render")
            args << QStringLiteral("--png")
                 << m_dir.filePath(QStringLiteral("hostile-")
                                   + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-")));
        const Run r = run(args);
        if (refusal.isEmpty()) {
            QVERIFY2(r.status == 0, qPrintable(r.err));
        } else {
            QCOMPARE(r.status, 1);
            const QStringList lines = r.err.trimmed().split(u'\n', Qt::SkipEmptyParts);
            QVERIFY2(lines.size() == 1 && lines.first().contains(refusal), qPrintable(r.err));
        }
        QCOMPARE(c->scalar(QStringLiteral("select count(*) from korvada_canary")).toInt(), 1);
        QCOMPARE(c->scalar(printed).toLongLong(), printedBefore);
    }

    void serverStopsDuringARun()
    {
        const QString folder = m_dir.filePath(QStringLiteral("stopping"));
        // The server runs as user postgres, which must reach its folder.
        QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther | QFile::ReadOther);
        const QString server = script(m_scripts, QStringLiteral("start"), folder);
        QVERIFY2(!server.isEmpty(), "the second server did not start");
        const Run fill = run({QStringLiteral("demo-db"), QStringLiteral("--pg"), server, QStringLiteral("--count"), QStringLiteral("4000")});
        QVERIFY2(fill.status == 0, qPrintable(fill.err));
        qint64 markedBefore = 0;
        {
            auto c = Connection::openPostgres(server, QStringLiteral("TESTWS"));
            markedBefore = c->scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印<>0")).toLongLong();
        }
        const QString pdf = m_dir.filePath(QStringLiteral("stopped.pdf"));
        QProcess p;
        start(p, {QStringLiteral("print"), QStringLiteral("--pg"), server, QStringLiteral("--from"), QStringLiteral("2026-11-01"),
                  QStringLiteral("--to"), QStringLiteral("2026-11-30"), QStringLiteral("--pdf"), pdf});
        QThread::msleep(1000);
        QVERIFY2(p.state() == QProcess::Running, "the run ended before the server could be stopped");
        script(m_scripts, QStringLiteral("stop"), folder);
        const Run r = finish(p);
        script(m_scripts, QStringLiteral("resume"), folder);
        const auto stopServer = qScopeGuard([&] { script(m_scripts, QStringLiteral("stop"), folder); });
        QVERIFY(r.status != 0);
        const QStringList lines = r.err.trimmed().split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 1, qPrintable(r.err));
        QVERIFY2(lines.first().startsWith(QStringLiteral("korvada print: ")), qPrintable(r.err));
        QVERIFY(!QFile::exists(pdf));
        auto c = Connection::openPostgres(server, QStringLiteral("TESTWS"));
        QCOMPARE(c->scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印<>0")).toLongLong(), markedBefore);
    }

    // The session ends while the vouchers are being marked (the tool waits
    // for a row another session holds, or in its commit for a lock a
    // deferred trigger takes): one line says the document is complete and
    // nothing was marked, without the driver's warnings about each statement
    // it can no longer release.
    void sessionEndsWhileMarking_data()
    {
        QTest::addColumn<bool>("atCommit");   // else at an update
        QTest::addColumn<bool>("stopServer"); // else the session alone is ended
        QTest::newRow("update, session terminated") << false << false;
        QTest::newRow("commit, session terminated") << true << false;
        QTest::newRow("commit, server stopped") << true << true;
    }

    void sessionEndsWhileMarking()
    {
        QFETCH(bool, atCommit);
        QFETCH(bool, stopServer);
        QString server = m_pg;
        const QString folder = m_dir.filePath(QStringLiteral("marking"));
        if (stopServer) {
            QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther | QFile::ReadOther);
            server = script(m_scripts, QStringLiteral("start"), folder);
            QVERIFY2(!server.isEmpty(), "the second server did not start");
            const Run fill = run({QStringLiteral("demo-db"), QStringLiteral("--pg"), server, QStringLiteral("--count"),
                                  QStringLiteral("60")});
            QVERIFY2(fill.status == 0, qPrintable(fill.err));
        }
        const auto stopSecond = qScopeGuard([&] {
            if (stopServer)
                script(m_scripts, QStringLiteral("stop"), folder);
        });
        const QString marked = QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印<>0");
        auto monitor = Connection::openPostgres(server, QStringLiteral("MONITOR"));
        const qint64 markedBefore = monitor->scalar(marked).toLongLong();
        auto locker = Connection::openPostgres(server, QStringLiteral("LOCKER"));
        const auto dropGate = qScopeGuard([&] {
            if (atCommit && !stopServer)
                open()->executeScript(QStringLiteral("drop trigger if exists commit_gate on [05凭证相关内容A]"));
        });
        if (atCommit) {
            monitor->executeScript(QStringLiteral(
                "create or replace function wait_at_commit() returns trigger language plpgsql as $$ "
                "begin perform pg_advisory_xact_lock_shared(4242); return null; end $$;"
                "drop trigger if exists commit_gate on [05凭证相关内容A];"
                "create constraint trigger commit_gate after update on [05凭证相关内容A] deferrable initially deferred "
                "for each row execute function wait_at_commit()"));
            locker->scalar(QStringLiteral("select pg_advisory_lock(4242)"));
        } else {
            locker->begin();
            const QVariant last = locker->scalar(QStringLiteral(
                "select max(凭证连续编号) from [05凭证相关内容A] where 凭证录入日期>='2026-11-01' and 凭证录入日期<'2026-11-04'"));
            QVERIFY(last.isValid());
            locker->Open(QStringLiteral("select 是否打印 from [05凭证相关内容A] where 凭证连续编号=? for update"), {last});
        }

        const QString pdf = m_dir.filePath(QStringLiteral("marking.pdf"));
        QFile::remove(pdf);
        QProcess p;
        start(p, {QStringLiteral("print"), QStringLiteral("--pg"), server, QStringLiteral("--workstation"),
                  QStringLiteral("MARKWS"), QStringLiteral("--from"), QStringLiteral("2026-11-01"), QStringLiteral("--to"),
                  QStringLiteral("2026-11-03"), QStringLiteral("--pdf"), pdf});
        QVariant waiting;
        for (QDeadlineTimer t(60000); !t.hasExpired() && !waiting.isValid() && p.state() == QProcess::Running;
             QThread::msleep(20))
            waiting = monitor->scalar(QStringLiteral("select pid from pg_stat_activity where application_name='MARKWS' "
                                                     "and wait_event_type='Lock'"));
        if (!waiting.isValid()) {
            const Run early = finish(p);
            QFAIL(qPrintable(QStringLiteral("the run never waited to mark: %1 %2").arg(early.out, early.err)));
        }
        if (stopServer) {
            script(m_scripts, QStringLiteral("stop"), folder);
        } else {
            monitor->scalar(QStringLiteral("select pg_terminate_backend(?)"), {waiting});
            if (atCommit)
                locker->scalar(QStringLiteral("select pg_advisory_unlock(4242)"));
            else
                locker->rollback();
        }
        const Run r = finish(p);
        if (stopServer)
            script(m_scripts, QStringLiteral("resume"), folder);

        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.count(u'\n') == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains(QRegularExpression(QStringLiteral(
                     "^korvada print: the PDF .*marking\\.pdf: the document is complete, but its \\d+ vouchers could not be "
                     "marked printed, none was marked \\(The connection to the server was lost"))),
                 qPrintable(r.err));
        QVERIFY(QFile::exists(pdf));
        auto check = Connection::openPostgres(server, QStringLiteral("CHECK"));
        QCOMPARE(check->scalar(marked).toLongLong(), markedBefore);
    }
};

QTEST_GUILESS_MAIN(TstPostgres)
#include "tst_postgres.moc"
