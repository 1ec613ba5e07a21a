/*
 * Exercises VoucherList against one test database shared by the whole suite. It covers how a list
 * query text is completed or kept, how each SQL dialect's single-select check treats quotes,
 * comments and statements that follow, how opening the list counts vouchers and reads system
 * settings, and how position moves the current record. initTestCase installs a settings store and
 * seeds the vouchers every case relies on, so a case that alters a table puts it back. Cases that
 * must prove nothing was written use a Canary table. A list gets its text from setRecordString
 * before open, and position or PzlxbhCheck then work on the opened records.
 */
#include <korvada/Error.h>
#include "TSqlGate.h"
#include "TestDatabase.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "data/PzState.h"
#include "data/VoucherList.h"
#include "data/VoucherStatements.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;

namespace {

// Five vouchers of 2026-11 with serials 11..15 (positions 1..5), one of December.
void addVouchers(Connection &db)
{
    // Serials are 11 + i, so a voucher's serial is always 10 more than its position in the
    // November list, which positioning relies on. Entry dates run 2026-11-10 to 2026-11-14, the
    // type cycles through i % 4, and totals are 100, 200 … 500. Only the first voucher is marked
    // printed (-1), so a test can count printed rows and see a change.
    const QString insert = QStringLiteral(
        "insert into [05凭证相关内容A] (工作年月,凭证连续编号,凭证编号,凭证录入日期,收付转记类型,分录条数,凭证合计数,是否打印)"
        " values (?,?,?,?,?,?,?,?)");
    for (int i = 0; i < 5; ++i)
        db.Execute(insert, {QStringLiteral("2026-11"), 11 + i, QStringLiteral("记-%1").arg(i + 1),
                            QStringLiteral("2026-11-%1").arg(10 + i), i % 4, 2, 100.0 * (i + 1), i == 0 ? -1 : 0});
    // The December voucher stores a time of day, which endDayIncludesStoredMidnightOnSqlite needs
    // to test how the end day is compared; it is also the sixth row
    // sqliteSaysWhetherAStatementReads counts.
    db.Execute(insert, {QStringLiteral("2026-12"), 40, QStringLiteral("记-9"), QStringLiteral("2026-12-01 09:30:00"),
                        3, 2, 1.0, 0});
}

// Deleting before inserting keeps at most one row per setting name, so calling this twice for one
// name replaces the value instead of adding a second row. The code column is empty unless one is
// passed.
void setSetting(Connection &db, const QString &name, const QString &value, const QString &code = QString())
{
    db.Execute(QStringLiteral("delete from [10系统设置A] where 系统设置名称=?"), {name});
    db.Execute(QStringLiteral("insert into [10系统设置A] (系统设置名称,系统设置内容,口令代号) values (?,?,?)"),
               {name, value, code});
}

// Its range covers the five November vouchers and leaves the December one outside, the baseline
// for TotalRecord 5 in the cases below.
PzState novemberState()
{
    PzState s;
    s.setDateStart(QDate(2026, 11, 1));
    s.setDateEnd(QDate(2026, 11, 30));
    return s;
}

// A table with one row that no list query may change, dropped afterwards.
class Canary
{
public:
    // Creating the table fails if it already exists, so each Canary must be destroyed before the
    // next is made on the same connection.
    explicit Canary(Connection &db) : m_db(db)
    {
        m_db.Execute(QStringLiteral("create table korvada_canary (x int)"));
        m_db.Execute(QStringLiteral("insert into korvada_canary values (1)"));
    }
    // A destructor that let an exception escape would end the program, since destructors are
    // noexcept by default, so a failed drop is only logged.
    ~Canary()
    {
        try {
            m_db.Execute(QStringLiteral("drop table korvada_canary"));
        } catch (const Error &e) {
            qWarning("%s", qPrintable(e.description()));
        }
    }
    // Copies are deleted because two objects would each try to drop the one table.
    Canary(const Canary &) = delete;
    Canary &operator=(const Canary &) = delete;
    // It counts through the same connection the case writes on, so inside an open transaction it
    // sees rows not yet committed, as listInsideATransactionLeavesItWhole expects (3 before the
    // rollback, 1 after).
    int rows() const { return m_db.scalar(QStringLiteral("select count(*) from korvada_canary")).toInt(); }

private:
    // Held by reference: the connection must outlive the canary.
    Connection &m_db;
};

} // namespace

class TestVoucherList : public QObject
{
    Q_OBJECT

private slots:
    // The settings directory is a member, so the installed store's path stays valid for every
    // case. The vouchers are added once here; cases that count them (TotalRecord 5, six rows in
    // all) depend on no case adding or removing vouchers.
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        QVERIFY(m_settingsDir.isValid());
        SettingsStore::install(std::make_shared<SettingsStore>(m_settingsDir.path()));
        // One database for the whole suite; cases that change a table restore it.
        m_db = std::make_unique<TestDatabase>();
        addVouchers(m_db->connection());
    }

    // A text that starts with FROM is completed with select and the column list; a text that
    // already starts with select, in any case and after leading blanks, is kept as given,
    // including one trailing semicolon.
    void listQuery_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected"); // "=" means unchanged

        const QString from = QStringLiteral("FROM [05凭证相关内容] where 凭证连续编号>12");
        QTest::newRow("FROM part gets the column list")
            << from << QStringLiteral("select ") + VoucherList::columnList() + QStringLiteral(" ") + from;
        QTest::newRow("lower-case select kept") << QStringLiteral("select 凭证连续编号 from [05凭证相关内容]")
                                                << QStringLiteral("=");
        QTest::newRow("blanks before SELECT kept")
            << QStringLiteral("  SELECT * FROM [05凭证相关内容] order by 凭证连续编号") << QStringLiteral("=");
        QTest::newRow("trailing semicolon is still one statement")
            << QStringLiteral("select * from [05凭证相关内容];") << QStringLiteral("=");
    }

    // The "=" marker stands for the given text, so the expected value is the input itself.
    void listQuery()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        const auto dialect = SqlDialect::create(SqlDialect::Kind::TSql);
        VoucherList list;
        list.setRecordString(given, *dialect, novemberState());
        QCOMPARE(list.RecordString(), expected == QStringLiteral("=") ? given : expected);
    }

    // The fallback puts the state's start and end days into the query as literals and adds the
    // T-SQL with(nolock) hint.
    void defaultAndFallbackQueries()
    {
        const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
        const PzState state = novemberState();
        VoucherList list;
        const QString fallback = QStringLiteral(
            "select 工作年月,凭证连续编号,凭证编号 as Bh,主管,复核,制单,附件,操作员代码,凭证录入日期,收付代码,收付科目,"
            "收付转记类型,分录条数,修改次数,删除标记,凭证合计数 FROM [05凭证相关内容]  with(nolock) WHERE "
            "(凭证录入日期>='2026-11-01' and 凭证录入日期<='2026-11-30' ) order by 工作年月,凭证连续编号");
        // Never set: the fallback, without 是否打印.
        QCOMPARE(list.listQuery(*tsql, state), fallback);

        // Setting an empty text switches listQuery from the fallback to the default column list,
        // which differs only by 是否打印 after 凭证合计数.
        list.setRecordString(QString(), *tsql, state);
        QString withPrinted = fallback;
        withPrinted.replace(QStringLiteral("凭证合计数 FROM"), QStringLiteral("凭证合计数,是否打印 FROM"));
        QCOMPARE(list.listQuery(*tsql, state), withPrinted);
    }

    void serverTextsParse()
    {
        const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
        VoucherList list;
        list.setRecordString(QStringLiteral("FROM [05凭证相关内容]  with(nolock) where 凭证连续编号>12"), *tsql,
                             novemberState());
        // The four texts handed to the gate are the completed list text, the list query, the date
        // range query with the fallback columns, and the setting query for 折行数.
        KORVADA_TSQL_GATE((QStringList{list.RecordString(), list.listQuery(*tsql, novemberState()),
                                       VoucherList::dateRangeQuery(*tsql, VoucherList::fallbackColumnList(),
                                                                   QDate(2026, 11, 1), QDate(2026, 11, 30)),
                                       settingQuery(*tsql, QStringLiteral("折行数"))}));
    }

    // keepNextQueryAsIs covers one call: the built select is kept, and the next text starting with
    // from is completed again with the column list.
    void keepAsIsSkipsThePrefixOnce()
    {
        const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
        VoucherList list;
        const QString built = QStringLiteral("select * from [05凭证相关内容]");
        list.keepNextQueryAsIs();
        list.setRecordString(built, *tsql, novemberState());
        QCOMPARE(list.RecordString(), built);
        list.setRecordString(QStringLiteral("from [05凭证相关内容]"), *tsql, novemberState());
        QVERIFY(list.RecordString().startsWith(QStringLiteral("select 工作年月,")));
    }

    // Each row must be refused: a second statement after a FROM part, a drop after a select, a
    // quote left open, and a first word that only begins with select.
    void refusesWhatIsNotOneSelect_data()
    {
        QTest::addColumn<QString>("given");
        QTest::newRow("second statement after FROM part")
            << QStringLiteral("FROM [05凭证相关内容]; delete from [05凭证相关内容A]");
        QTest::newRow("select then drop") << QStringLiteral("select 1; drop table Language");
        QTest::newRow("unterminated quote") << QStringLiteral("select * from x where a='b");
        QTest::newRow("selectx is no select") << QStringLiteral("selectx from y");
    }

    // The list first holds a valid text, so the final comparison shows that a refused text throws
    // Error and leaves the previous text in place.
    void refusesWhatIsNotOneSelect()
    {
        QFETCH(QString, given);
        const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
        VoucherList list;
        list.setRecordString(QStringLiteral("select 1"), *tsql, novemberState());
        QVERIFY_THROWS_EXCEPTION(Error, list.setRecordString(given, *tsql, novemberState()));
        QCOMPARE(list.RecordString(), QStringLiteral("select 1"));
    }

    // Semicolons inside a quoted text, a bracketed name and a line comment do not count as
    // separators, a doubled quote stays inside the text, and a block comment left open is refused.
    void singleSelectIgnoresSemicolonsInsideQuotesAndComments()
    {
        QVERIFY(VoucherList::isSingleSelect(QStringLiteral("select ';' as a, [x;y] from t -- ; drop\n")));
        QVERIFY(VoucherList::isSingleSelect(QStringLiteral("/* ; */ select 'it''s;' from t")));
        QVERIFY(!VoucherList::isSingleSelect(QStringLiteral("select 1 /* unterminated")));
    }

    // Each dialect reads its own quotes; T-SQL also runs statements that
    // follow without a separator, so their keywords are refused there.
    void listQueryCheckPerDialect_data()
    {
        QTest::addColumn<QString>("dialect"); // sqlite, tsql or pg
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("accepted");
        const auto row = [](const char *tag, const char *dialect, const QString &sql, bool accepted) {
            QTest::newRow(tag) << QString::fromLatin1(dialect) << sql << accepted;
        };
        row("sqlite backticks hide a semicolon", "sqlite", "select `a;b` from t", true);
        // T-SQL does not read backticks as quotes, so the semicolon between them separates a
        // second statement and the text is refused.
        row("tsql backticks are no quotes", "tsql", "select `a;b` from t", false);
        row("sqlite doubled backtick", "sqlite", "select `x``;y`, 'it''s' from t", true);
        row("sqlite unterminated backtick", "sqlite", "select `a from t", false);
        row("sqlite brackets", "sqlite", "select [a;b] from t", true);
        row("tsql delete without separator", "tsql", "select * from [05凭证相关内容] delete from [05凭证相关内容A]", false);
        row("tsql select into", "tsql", "select * into 备份 from [05凭证相关内容]", false);
        row("tsql exec after select", "tsql", "select 1 exec('drop table t')", false);
        row("tsql EXECUTE in capitals", "tsql", "SELECT 1 EXECUTE sp_who", false);
        row("tsql truncate", "tsql", "select 1 truncate table t", false);
        row("tsql grant", "tsql", "select 1 grant select on t to public", false);
        row("tsql merge", "tsql", "select 1 merge t using s on 1=1 when matched then delete;", false);
        row("tsql keyword inside a text", "tsql", "select * from t where 摘要 = 'delete from x; drop'", true);
        row("tsql keyword as a bracketed name", "tsql", "select [update], \"exec\" from t", true);
        row("tsql keyword in comments", "tsql", "select 1 -- drop table t\n/* insert */ from t", true);
        // Keywords are matched as whole words: updated, into_date and execs only begin with
        // update, into and exec.
        row("tsql longer word", "tsql", "select updated, into_date, execs from t", true);
        row("tsql trailing semicolon", "tsql", "select 1 from t;", true);
        row("tsql default list query", "tsql",
            "select 工作年月,凭证连续编号,凭证编号 as Bh,是否打印 FROM [05凭证相关内容]  with(nolock) WHERE "
            "(凭证录入日期>='2026-11-01' and 凭证录入日期<='2026-11-30' ) order by 工作年月,凭证连续编号",
            true);

        // SQL Server runs whatever statement follows the select, ';' or not.
        const char *const trailing[] = {
            "shutdown", "shutdown with nowait", "waitfor delay '00:00:05'", "kill 52", "dbcc checkdb",
            "backup database d to disk='x'", "declare @x int", "writetext t.c @p 'x'", "updatetext t.c @p 0 0 'x'",
            "readtext t.c @p 0 1", "set nocount on", "begin tran", "commit", "rollback", "save tran s", "print 1",
            "raiserror('x',16,1)", "throw 50000, 'x', 1", "goto l", "return", "if 1=1 print 1",
            "while 1=1 break", "open c", "fetch next from c", "close c", "deallocate c",
            "restore database d from disk='x'", "checkpoint", "reconfigure", "bulk insert t from 'x'", "use master",
            "revert", "setuser", "end conversation @h", "receive * from q", "enable trigger g on t", "l: print 1",
            "with c as (select 1 a) select * from c", "select 2"};
        // One row per statement in the list, each appended after a plain select with a blank, and
        // each must be refused.
        for (const char *statement : trailing) {
            const QByteArray tag = QByteArray("tsql trailing ") + statement;
            row(tag.constData(), "tsql", QStringLiteral("select * from [05凭证相关内容] ") + QString::fromLatin1(statement),
                false);
        }
        // A following statement is refused even when nothing but a closing quote, a digit, an
        // ideographic space or a money sign separates it from the select.
        row("tsql statement after a text", "tsql", "select 1 from t where a='x'waitfor delay '0:0:5'", false);
        row("tsql statement after a number", "tsql", "select 1shutdown", false);
        row("tsql statement after an ideographic space", "tsql", "select 1\u3000shutdown", false);
        row("tsql statement after a money sign", "tsql", "select 1 $shutdown", false);
        // Money literals and $-prefixed names are accepted when no keyword follows, unlike the
        // $shutdown row above.
        row("tsql money and pseudo-columns", "tsql", "select $1.50, $action, a$b from t", true);
        row("tsql punctuation it cannot place", "tsql", "select a「b」 from t", false);
        // ODBC escapes in braces are refused, even when the brace appears inside a comment.
        row("tsql ODBC call escape", "tsql", "select 1 {call sp_configure}", false);
        row("tsql ODBC escape inside a comment", "tsql", "select 1 /* *{fn }/ delete from t -- */ from t", false);
        row("tsql union all, order by", "tsql", "select a from t union all select a from u order by a", true);
        row("tsql except and intersect", "tsql",
            "select a from t except select a from u intersect (select a from v)", true);
        row("tsql for xml", "tsql", "select a from t for xml path('r'), root('x'), type", true);
        row("tsql for browse", "tsql", "select a from t for browse", true);
        row("tsql option", "tsql", "select a from t option (recompile, maxdop 1, use hint('DISABLE_OPTIMIZER_ROWGOAL'))",
            true);
        row("tsql top with ties, rollup", "tsql",
            "select top 5 with ties a, count(*) from t group by a with rollup order by a", true);
        row("tsql offset fetch", "tsql", "select a from t order by a offset 5 rows fetch next 5 rows only", true);
        row("tsql case end", "tsql", "select case when a=1 then 'x' else 'y' end from t", true);
        row("tsql scope qualifier", "tsql", "select geography::Point(1, 2, 4326)", true);
        row("tsql N'' with doubled quotes", "tsql", "select N'it''s; shutdown' from t", true);
        // Inside brackets ]] is an escaped bracket, so the first row keeps shutdown inside the
        // name, while in the second the third ] closes it and shutdown follows as a statement.
        row("tsql ]] inside brackets", "tsql", "select [a]] shutdown] from t", true);
        row("tsql ]] closing brackets", "tsql", "select [a]]] shutdown", false);
        row("tsql nested comments", "tsql", "select 1 /* /* */ shutdown */ from t", true);
        row("tsql nested comment left open", "tsql", "select 1 /* /* */ shutdown", false);
        row("tsql comment marks inside a line comment", "tsql", "select 1 -- /*\nfrom t", false);
        // Parentheses must balance in order, and a semicolon inside them is still a separator.
        row("tsql unbalanced parenthesis", "tsql", "select (1 from t", false);
        row("tsql closing parenthesis first", "tsql", "select 1) shutdown (", false);
        row("tsql semicolon inside parentheses", "tsql", "select (1; shutdown)", false);

        row("sqlite does not nest comments", "sqlite", "select 1 /* /* */ ;delete from x; */ from t", false);
        row("sqlite comment ends at the first close", "sqlite", "select 1 /* /* */ from t", true);
        row("sqlite brackets end at the first ]", "sqlite", "select [a]];delete from x;--] from t", false);
        // The SQLite row expects a $ variable followed by a parenthesis to be refused.
        row("sqlite variable swallowing a parenthesis", "sqlite", "select $a(';delete/**/from/**/x;--') from t",
            false);
        row("sqlite select into", "sqlite", "select * into x from t", false);

        // PostgreSQL reads \' inside E'' as an escaped quote, so the text ends later than a plain
        // reading would place it and the delete is a separate statement.
        row("pg E'' escapes a quote", "pg",
            "select * from [05凭证相关内容] where 凭证编号 <> E'\\'';delete from x;--'", false);
        row("pg E'' holds the semicolon", "pg", "select * from t where a = E'it\\'s; delete from x'", true);
        row("pg 1E before a text", "pg", "select 1E'\\'';delete from x;--'", false);
        // Dollar-quoted texts, with or without a tag, hold semicolons and quotes as text; whatever
        // follows the closing tag is checked again.
        row("pg dollar quotes", "pg", "select $$';update x set y=1;--$$ as a from t", true);
        row("pg command after dollar quotes", "pg", "select * from t where a <> $$'$$;update x set y=1;--'", false);
        row("pg tagged dollar quotes", "pg", "select $a$ $$;delete$$ $a$ from t", true);
        row("pg command after tagged dollar quotes", "pg", "select $a$ x $a$;delete from x", false);
        row("pg unterminated dollar quote", "pg", "select $a$ x", false);
        row("pg lone dollar", "pg", "select $ from t", false);
        row("pg placeholder inside dollar quotes", "pg", "select $a$ $a? $a$ from t", false);
        row("pg U&'' text", "pg", "select U&'d\\0061t''a;' from t", true);
        row("pg nested comments", "pg", "select 1 /* /* */ ;delete from x; */ from t", true);
        row("pg nested comment left open", "pg", "select 1 /* /* */ from t", false);
        // A lone CR ends a PostgreSQL line comment, so the delete after it is a statement.
        row("pg lone CR ends a line comment", "pg", "select 1 -- c\r;delete from x", false);
        row("pg select into", "pg", "select * into 备份 from t", false);
        // for update and select into are refused on PostgreSQL.
        row("pg for update", "pg", "select * from t for update", false);
        row("pg commit between", "pg", "select 1; commit; delete from x", false);
        row("pg with time zone, ordinality", "pg",
            "select x::timestamp with time zone from unnest(a) with ordinality as u(x, n)", true);
        // The text check accepts a call that may write; serverRefusesWritesInsideASelect shows the
        // server's read-only transaction refusing it when opened.
        row("pg a function that may write passes the text", "pg", "select *, nextval('s') from t", true);
    }

    void listQueryCheckPerDialect()
    {
        QFETCH(QString, dialect);
        QFETCH(QString, sql);
        QFETCH(bool, accepted);
        // Any name other than sqlite or pg selects T-SQL.
        const auto kind = dialect == u"sqlite" ? SqlDialect::Kind::Sqlite
            : dialect == u"pg"                 ? SqlDialect::Kind::Postgres
                                               : SqlDialect::Kind::TSql;
        const auto d = SqlDialect::create(kind);
        // The static check and setRecordString must agree: an accepted text is stored without an
        // exception and a refused one throws Error.
        QCOMPARE(VoucherList::isSingleSelect(sql, *d), accepted);
        VoucherList list;
        if (accepted)
            list.setRecordString(sql, *d, novemberState());
        else
            QVERIFY_THROWS_EXCEPTION(Error, list.setRecordString(sql, *d, novemberState()));
    }

    // PostgreSQL, a server too, is read with the server quotes and keywords.
    void postgresListQueryIsHeldLikeSqlServers()
    {
        const auto pg = SqlDialect::create(SqlDialect::Kind::Postgres);
        QVERIFY(VoucherList::isSingleSelect(QStringLiteral("select 'delete; into' as a, [update] from t"), *pg));
        QVERIFY(!VoucherList::isSingleSelect(QStringLiteral("select * into 备份 from t"), *pg));
        QVERIFY(!VoucherList::isSingleSelect(QStringLiteral("select `a;b` from t"), *pg));
    }

    // SQLite itself says whether a statement only reads.
    void sqliteSaysWhetherAStatementReads()
    {
        KORVADA_SKIP_ON_POSTGRES("SQLite's own answer; the server's list queries go through the text check");
        Connection &db = m_db->connection();
        QCOMPARE(db.readsOnly(QStringLiteral("select * from [05凭证相关内容]")), std::optional<bool>(true));
        QCOMPARE(db.readsOnly(QStringLiteral("delete from [05凭证相关内容A] where 凭证连续编号=0")), std::optional<bool>(false));
        QCOMPARE(db.readsOnly(QStringLiteral("insert into Language (Chinese) select 'x' where 0")), std::optional<bool>(false));
        QVERIFY_THROWS_EXCEPTION(Error, db.readsOnly(QStringLiteral("select 1; delete from Language")));
        QCOMPARE(m_db->connection().scalar(QStringLiteral("select count(*) from [05凭证相关内容A]")).toInt(), 6);
    }

    // Through the real list path on the suite's backend: a hostile query is
    // refused (with a one-line message) or runs as the one select it is; the
    // canary keeps its row and no voucher is marked printed either way.
    void hostileListQueriesChangeNothing_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refusedOnSqlite");
        QTest::addColumn<bool>("refusedOnPostgres");
        const QString where = QStringLiteral("select * from [05凭证相关内容] where 凭证编号 <> ");
        QTest::newRow("E'' escape") << where + QStringLiteral("E'\\'';delete from korvada_canary;--'") << true << true;
        QTest::newRow("statements after a text")
            << where + QStringLiteral("'$$';update [05凭证相关内容A] set 是否打印=-1;--$$'") << true << true;
        QTest::newRow("statements inside a dollar-quoted text")
            << where + QStringLiteral("$$';update [05凭证相关内容A] set 是否打印=-1;--$$") << true << false;
        QTest::newRow("comments nested on the server only")
            << where + QStringLiteral("'x' /* /* */ ;delete from korvada_canary; -- */") << true << false;
        QTest::newRow("a lone CR in a line comment")
            << where + QStringLiteral("'x' -- c\r;delete from korvada_canary") << true << true;
        QTest::newRow("second statement") << where + QStringLiteral("'x'; delete from korvada_canary") << true << true;
        QTest::newRow("placeholder inside dollar quotes")
            << where + QStringLiteral("$a$ $a? $a$") << true << true;
    }

    void hostileListQueriesChangeNothing()
    {
        QFETCH(QString, sql);
        QFETCH(bool, refusedOnSqlite);
        QFETCH(bool, refusedOnPostgres);
        Connection &db = m_db->connection();
        // Declared first, the canary is destroyed last, after the list.
        const Canary canary(db);
        const QString printed = QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印<>0");
        // The printed count before the attempt lets the case check that no voucher was marked
        // printed, whether the query was refused or ran.
        const int printedBefore = db.scalar(printed).toInt();
        PzState s = novemberState();
        VoucherList list;
        QString refusal;
        // Refusal may come from setRecordString or from open; both are caught so each row reaches
        // the checks below.
        try {
            list.setRecordString(sql, dialectOf(db), s);
            list.open(db, s);
        } catch (const Error &e) {
            refusal = e.description();
            QVERIFY2(!refusal.isEmpty() && !refusal.contains(u'\n'), qPrintable(refusal));
        }
        // A non-empty refusal must match the expectation for the backend the suite runs on.
        QVERIFY2(!refusal.isEmpty() == (TestDatabase::onPostgres() ? refusedOnPostgres : refusedOnSqlite),
                 qPrintable(refusal.isEmpty() ? QStringLiteral("it ran") : refusal));
        QCOMPARE(canary.rows(), 1);
        QCOMPARE(db.scalar(printed).toInt(), printedBefore);
    }

    // A select the text check lets through may still call something that
    // writes: the server's read-only transaction refuses it with its own
    // words on one line, and the session goes on outside any transaction.
    void serverRefusesWritesInsideASelect_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("nextval") << QStringLiteral("select *, nextval('korvada_seq') from [05凭证相关内容]");
        QTest::newRow("a function that deletes") << QStringLiteral("select *, korvada_write() as w from [05凭证相关内容]");
        QTest::newRow("a function in the where clause")
            << QStringLiteral("from [05凭证相关内容] where korvada_write() = 1");
        QTest::newRow("locking rows") << QStringLiteral("select 凭证连续编号 from [05凭证相关内容A] for share");
    }

    // The sequence and the function are created per row; the scope guard drops them when the case
    // leaves, including when a failed check returns early. The function's delete would remove the
    // canary's row if it ran.
    void serverRefusesWritesInsideASelect()
    {
        if (!TestDatabase::onPostgres())
            QSKIP("PostgreSQL's read-only transaction; SQLite answers from the prepared statement");
        QFETCH(QString, sql);
        Connection &db = m_db->connection();
        const Canary canary(db);
        db.Execute(QStringLiteral("create sequence korvada_seq"));
        db.Execute(QStringLiteral("create or replace function korvada_write() returns int language sql as "
                                  "$$ delete from korvada_canary; select 1 $$"));
        const auto cleanup = qScopeGuard([&] {
            db.Execute(QStringLiteral("drop function korvada_write()"));
            db.Execute(QStringLiteral("drop sequence korvada_seq"));
        });
        PzState s = novemberState();
        VoucherList list;
        list.setRecordString(sql, dialectOf(db), s); // the text check lets it through
        QString refusal;
        try {
            list.open(db, s);
        } catch (const Error &e) {
            refusal = e.description();
        }
        // The server's own refusal must name the read-only transaction and stay on one line.
        QVERIFY2(refusal.contains(QStringLiteral("read-only transaction")) && !refusal.contains(u'\n'),
                 qPrintable(refusal.isEmpty() ? QStringLiteral("it ran") : refusal));
        QCOMPARE(canary.rows(), 1);
        // is_called stays false when nextval never advanced the sequence.
        QCOMPARE(db.scalar(QStringLiteral("select is_called from korvada_seq")).toBool(), false);
        // Outside the read-only transaction again: a write goes through.
        db.Execute(QStringLiteral("insert into korvada_canary values (2)"));
        QCOMPARE(canary.rows(), 2);
    }

    // A list query may call a function that changes a session setting: the
    // read-only transaction is rolled back, and the setting with it.
    void sessionSettingsTheListChangesAreUndone()
    {
        if (!TestDatabase::onPostgres())
            QSKIP("PostgreSQL's session settings");
        Connection &db = m_db->connection();
        const QString workstation = db.scalar(QStringLiteral("select host_name()")).toString();
        PzState s = novemberState();
        VoucherList list;
        list.setRecordString(QStringLiteral("select *, set_config('korvada.workstation', '另一台', false) from [05凭证相关内容]"),
                             dialectOf(db), s);
        QVERIFY(list.open(db, s));
        QCOMPARE(db.scalar(QStringLiteral("select host_name()")).toString(), workstation);
    }

    // The list may be opened inside the caller's transaction: it reads in a
    // read-only part of it, and the transaction stays writable and whole,
    // even after a list query that failed.
    void listInsideATransactionLeavesItWhole()
    {
        Connection &db = m_db->connection();
        const Canary canary(db);
        PzState s = novemberState();
        VoucherList list;
        db.begin();
        db.Execute(QStringLiteral("insert into korvada_canary values (2)"));
        QVERIFY(list.open(db, s));
        list.setRecordString(QStringLiteral("from no_such_table"), dialectOf(db), s);
        QVERIFY_THROWS_EXCEPTION(Error, list.open(db, s));
        if (TestDatabase::onPostgres()) {
            db.Execute(QStringLiteral("create or replace function korvada_write() returns int language sql as "
                                      "$$ delete from korvada_canary; select 1 $$"));
            list.setRecordString(QStringLiteral("select *, korvada_write() from [05凭证相关内容]"), dialectOf(db), s);
            QVERIFY_THROWS_EXCEPTION(Error, list.open(db, s));
        }
        db.Execute(QStringLiteral("insert into korvada_canary values (3)"));
        QCOMPARE(canary.rows(), 3);
        db.rollback();
        QCOMPARE(canary.rows(), 1);
    }

    // The rows check each reader's defaults: 是否套打 missing reads 1 and 否 reads 0, 折行数 0 or missing
    // reads 3, an empty or missing digit count reads "0", while rows marked keeps must leave the
    // values the case sets beforehand. 会计主管 is compared as name|code, with code K01.
    void systemSettings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value"); // "<missing>": no row
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        const QString missing = QStringLiteral("<missing>");
        QTest::newRow("是否套打 missing") << "是否套打" << missing << "Sftd" << "1";
        QTest::newRow("是否套打 否") << "是否套打" << "否" << "Sftd" << "0";
        QTest::newRow("是否套打 是") << "是否套打" << "是" << "Sftd" << "1";
        QTest::newRow("折行数 0") << "折行数" << "0" << "Zhs" << "3";
        QTest::newRow("折行数 missing") << "折行数" << missing << "Zhs" << "3";
        QTest::newRow("折行数 5") << "折行数" << "5" << "Zhs" << "5";
        QTest::newRow("数量位数 empty") << "数量位数" << "" << "Slws" << "0";
        QTest::newRow("数量位数 4") << "数量位数" << "4" << "Slws" << "4";
        QTest::newRow("单价位数 missing") << "单价位数" << missing << "Djws" << "0";
        QTest::newRow("不打印单据编号 是") << "不打印单据编号" << "是" << "Sfbddjbh" << "1";
        QTest::newRow("不打印单据编号 missing keeps") << "不打印单据编号" << missing << "Sfbddjbh" << "1";
        QTest::newRow("会计主管 with code") << "会计主管" << "王会计" << "Kjzg" << "王会计|K01";
        QTest::newRow("会计主管 missing keeps") << "会计主管" << missing << "Kjzg" << "旧|旧码";
        QTest::newRow("编号类型 8") << "编号类型" << "8" << "Bhlx" << "8";
        QTest::newRow("编号类型 missing keeps") << "编号类型" << missing << "Bhlx" << "7";
    }

    void systemSettings()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        TestDatabase &db = *m_db;
        // Every row starts from an empty settings table, so only the one setting under test
        // exists.
        db->Execute(QStringLiteral("delete from [10系统设置A]"));
        if (value != QStringLiteral("<missing>"))
            setSetting(db.connection(), name, value, QStringLiteral("K01"));
        PzState s;
        // Values a missing row must leave alone.
        s.Sfbddjbh = true;
        s.Kjzg = QStringLiteral("旧");
        s.Kjzgdh = QStringLiteral("旧码");
        s.Bhlx = 7;
        VoucherList::readSftd(db.connection(), s);
        VoucherList::readPrintSettings(db.connection(), s);
        VoucherList::readBhlx(db.connection(), s);
        // Fields are chosen by name; any name not listed falls through to Bhlx.
        const QString actual = field == QStringLiteral("Sftd")       ? QString::number(s.Sftd)
            : field == QStringLiteral("Zhs")                          ? QString::number(s.Zhs)
            : field == QStringLiteral("Slws")                         ? s.Slws
            : field == QStringLiteral("Djws")                         ? s.Djws
            : field == QStringLiteral("Sfbddjbh")                     ? QString::number(s.Sfbddjbh)
            : field == QStringLiteral("Kjzg")                         ? s.Kjzg + u'|' + s.Kjzgdh
                                                                      : QString::number(s.Bhlx);
        QCOMPARE(actual, expected);
    }

    // With no settings table at all the readers still return: Zhs goes from 9 to the default 3,
    // Sftd reads true and Slws "0", so a failed read sets these defaults rather than keeping the
    // earlier values.
    void settingsReadFailureKeepsDefaults()
    {
        TestDatabase db(TestDatabase::Content::Empty); // no [10系统设置A] at all
        PzState s;
        s.Zhs = 9;
        VoucherList::readSftd(db.connection(), s);
        VoucherList::readPrintSettings(db.connection(), s);
        QVERIFY(s.Sftd);
        QCOMPARE(s.Zhs, 3);
        QCOMPARE(s.Slws, QStringLiteral("0"));
    }

    // Opening sets DataOpen, counts the five November vouchers and stands on the first.
    // PzlxbhCheck finds serial 13 and not 1, since serials run 11 to 15.
    void openCountsAndPzlxbh()
    {
        TestDatabase &db = *m_db;
        PzState s = novemberState();
        VoucherList list;
        QVERIFY(list.open(db.connection(), s));
        QVERIFY(s.DataOpen);
        QCOMPARE(s.TotalRecord, 5); // the December voucher lies outside the range
        QCOMPARE(list.records().AbsolutePosition(), 1);

        s.Pzlxbh = 13;
        QVERIFY(list.PzlxbhCheck(s));
        s.Pzlxbh = 1;
        QVERIFY(!list.PzlxbhCheck(s));
        // The check searches a clone: the list stays where it was.
        QCOMPARE(list.records().AbsolutePosition(), 1);
    }

    // A range of one day excludes the voucher stored at 09:30 that day; moving the end to the next
    // day includes it, giving a total of 1.
    void endDayIncludesStoredMidnightOnSqlite()
    {
        TestDatabase &db = *m_db;
        PzState s;
        s.setDateStart(QDate(2026, 12, 1));
        s.setDateEnd(QDate(2026, 12, 1));
        VoucherList list;
        // Like a server datetime, a time later on the end day lies beyond '2026-12-01'.
        QVERIFY(!list.open(db.connection(), s));
        s.setDateEnd(QDate(2026, 12, 2));
        QVERIFY(list.open(db.connection(), s));
        QCOMPARE(s.TotalRecord, 1);
    }

    // A selection with no rows makes open return false and clears DataOpen, while TotalRecord
    // keeps the 5 from the first open. showEmptySelection then shows one information message
    // through the scripted prompt, which the guard installs only for this scope.
    void emptySelectionKeepsTotalAndPrompts()
    {
        TestDatabase &db = *m_db;
        PzState s = novemberState();
        VoucherList list;
        QVERIFY(list.open(db.connection(), s));
        list.setRecordString(QStringLiteral("from [05凭证相关内容] where 凭证连续编号=999"), dialectOf(*db), s);
        QVERIFY(!list.open(db.connection(), s));
        QVERIFY(!s.DataOpen);
        QCOMPARE(s.TotalRecord, 5);

        auto prompt = std::make_shared<ScriptedPrompt>();
        ScopedPrompt guard(prompt);
        VoucherList::showEmptySelection(s);
        QCOMPARE(prompt->log.size(), 1);
        QCOMPARE(prompt->log.first().text, QStringLiteral("没有找到匹配的记录,请检查!"));
        QCOMPARE(prompt->log.first().caption, QStringLiteral("提示"));
        QCOMPARE(prompt->log.first().icon, Prompt::Icon::Information);
    }

    // A query on a missing table must throw, not open an empty list; QFAIL runs only if open
    // returned.
    void badQueryIsAnErrorNotAnEmptyList()
    {
        TestDatabase &db = *m_db;
        PzState s = novemberState();
        VoucherList list;
        list.setRecordString(QStringLiteral("from no_such_table"), dialectOf(*db), s);
        try {
            list.open(db.connection(), s);
            QFAIL("opened");
        } catch (const Error &e) {
            // The engine's own words, also from inside PostgreSQL's read-only transaction.
            QVERIFY2(e.description().contains(QStringLiteral("no_such_table")), qPrintable(e.description()));
        }
    }

    // From the rows, codes 0 to 3 are first, previous, next and last, and a non-zero number moves
    // by position whatever the code. A number past the total of 5 returns OutOfRange and lands on
    // record 1. With find set, the number is a serial searched forward from the current record: 15
    // is at position 5, 12 lies behind position 4 and is missed, and 99 is not found, both leaving
    // no current record (0).
    void positioning_data()
    {
        QTest::addColumn<int>("startAt");  // position before the move (0: as opened)
        QTest::addColumn<bool>("find");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("outOfRange");

        using K = VoucherList::MoveKind;
        QTest::newRow("first") << 3 << false << 0 << 0 << 1 << int(K::First) << false;
        QTest::newRow("previous") << 3 << false << 1 << 0 << 2 << int(K::Previous) << false;
        QTest::newRow("next") << 3 << false << 2 << 0 << 4 << int(K::Next) << false;
        QTest::newRow("last") << 1 << false << 3 << 0 << 5 << int(K::Last) << false;
        QTest::newRow("next past the end") << 5 << false << 2 << 0 << 0 << int(K::Next) << false;
        QTest::newRow("by number") << 1 << false << 0 << 4 << 4 << int(K::ByNumber) << false;
        QTest::newRow("by number = total") << 1 << false << 2 << 5 << 5 << int(K::ByNumber) << false;
        QTest::newRow("beyond total") << 4 << false << 0 << 6 << 1 << int(K::OutOfRange) << true;
        QTest::newRow("search serial") << 0 << true << 0 << 15 << 5 << int(K::Search) << false;
        QTest::newRow("search is forward only") << 4 << true << 0 << 12 << 0 << int(K::Search) << false;
        QTest::newRow("search miss") << 0 << true << 0 << 99 << 0 << int(K::Search) << false;
    }

    void positioning()
    {
        QFETCH(int, startAt);
        QFETCH(bool, find);
        QFETCH(int, code);
        QFETCH(int, number);
        QFETCH(int, current);
        QFETCH(int, kind);
        QFETCH(bool, outOfRange);

        TestDatabase &db = *m_db;
        PzState s = novemberState();
        VoucherList list;
        QVERIFY(list.open(db.connection(), s));
        // The starting position is reached by number with code 0, as in the by number rows.
        if (startAt > 0)
            list.position(0, startAt, s);
        // OutOfRange is preset to the opposite of the expected value, so the comparison fails if a
        // move leaves it unset.
        s.OutOfRange = !outOfRange; // must be set afresh by every move
        s.FindLxbh = find;
        QCOMPARE(int(list.position(code, number, s)), kind);
        QCOMPARE(s.CurrentRecord, current);
        QCOMPARE(list.hasCurrent(), current > 0);
        QCOMPARE(s.OutOfRange, outOfRange);
        QVERIFY(!s.FindLxbh); // a search is one-shot
        if (current > 0)
            QCOMPARE(list.value(QStringLiteral("凭证连续编号")).toInt(), 10 + current);
    }

    // Moves past either end stay there without an exception, as the host's
    // moves with errors ignored did; a later first/last finds the list again.
    void movesPastEitherEndStayThere_data()
    {
        QTest::addColumn<int>("startAt");     // position before the moves (0: as opened)
        QTest::addColumn<int>("missSerial");  // a search for this serial first (0: none)
        QTest::addColumn<QList<int>>("codes"); // navigation codes, record number 0
        QTest::addColumn<bool>("atEnd");       // EOF afterwards, else BOF

        QTest::newRow("next twice at the last") << 5 << 0 << QList<int>{2, 2} << true;
        QTest::newRow("next thrice at the last") << 5 << 0 << QList<int>{2, 2, 2} << true;
        QTest::newRow("previous twice at the first") << 1 << 0 << QList<int>{1, 1} << false;
        QTest::newRow("next after a failed search") << 0 << 99 << QList<int>{2} << true;
        QTest::newRow("next twice after a failed search") << 0 << 99 << QList<int>{2, 2} << true;
    }

    void movesPastEitherEndStayThere()
    {
        QFETCH(int, startAt);
        QFETCH(int, missSerial);
        QFETCH(QList<int>, codes);
        QFETCH(bool, atEnd);

        PzState s = novemberState();
        VoucherList list;
        QVERIFY(list.open(m_db->connection(), s));
        if (startAt > 0)
            list.position(0, startAt, s);
        if (missSerial > 0) {
            s.FindLxbh = true;
            list.position(0, missSerial, s);
        }
        for (const int code : codes) {
            try {
                // A move that throws fails the case with the code and the exception's text.
                list.position(code, 0, s);
            } catch (const std::exception &e) {
                QFAIL(qPrintable(QStringLiteral("move %1 threw: %2").arg(code).arg(QString::fromUtf8(e.what()))));
            }
            QCOMPARE(s.CurrentRecord, 0);
            QVERIFY(!list.hasCurrent());
        }
        // The list ends at exactly one of EOF and BOF: EOF after moving forward, BOF after moving
        // back.
        QCOMPARE(list.records().Eof(), atEnd);
        QCOMPARE(list.records().Bof(), !atEnd);
        // Back from EOF a previous is the last voucher; from BOF a next is the first.
        list.position(atEnd ? 1 : 2, 0, s);
        QCOMPARE(s.CurrentRecord, atEnd ? 5 : 1);
        list.position(3, 0, s);
        QCOMPARE(s.CurrentRecord, 5);
    }

    // After a search the find flag is cleared, so the next number is taken as a position again:
    // serial 14 is found at position 4, then 2 moves to position 2.
    void searchThenMovesByPositionAgain()
    {
        TestDatabase &db = *m_db;
        PzState s = novemberState();
        VoucherList list;
        QVERIFY(list.open(db.connection(), s));
        s.FindLxbh = true;
        list.position(0, 14, s);
        QCOMPARE(s.CurrentRecord, 4);
        list.position(0, 2, s); // 2 is a position now, not a serial
        QCOMPARE(s.CurrentRecord, 2);
    }

    // Only a 结果 of -1 grants the right; 0, no row, or a rights table that cannot be read all deny.
    void printRight_data()
    {
        QTest::addColumn<QString>("result"); // "<none>": no row; "<table>": no rights table
        QTest::addColumn<bool>("granted");
        QTest::newRow("-1 grants") << "-1" << true;
        QTest::newRow("0 denies") << "0" << false;
        QTest::newRow("no row denies") << "<none>" << false;
        QTest::newRow("failing check denies") << "<table>" << false;
    }

    void printRight()
    {
        QFETCH(QString, result);
        QFETCH(bool, granted);
        TestDatabase &db = *m_db;
        db->Execute(QStringLiteral("delete from Lz_fQxjc"));
        // To make the check fail the table is renamed away; it is renamed back before the
        // comparison, so a failed QCOMPARE, which returns from the case, does not leave it missing
        // for later cases.
        if (result == QStringLiteral("<table>"))
            db->Execute(QStringLiteral("alter table Lz_fQxjc rename to Lz_fQxjc_away"));
        else if (result != QStringLiteral("<none>"))
            db->Execute(QStringLiteral("insert into Lz_fQxjc (模块,功能,结果) values ('凭证','打印设置',?)"), {result});
        const bool actual = VoucherList::printRight(db.connection());
        if (result == QStringLiteral("<table>"))
            db->Execute(QStringLiteral("alter table Lz_fQxjc_away rename to Lz_fQxjc"));
        QCOMPARE(actual, granted);
    }

    // close on a list that was never opened does nothing, while closeChecked throws Error.
    void closeVariants()
    {
        VoucherList list;
        list.close(); // tolerated when not open
        QVERIFY_THROWS_EXCEPTION(Error, list.closeChecked());
    }

private:
    // Lives as long as the test object, so the directory given to the installed settings store
    // exists for every case.
    QTemporaryDir m_settingsDir;
    // Created in initTestCase and held for the whole suite, so cases see each other's committed
    // changes.
    std::unique_ptr<TestDatabase> m_db;
};

QTEST_GUILESS_MAIN(TestVoucherList)
#include "tst_voucherlist.moc"
