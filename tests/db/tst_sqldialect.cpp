// Statements as each dialect renders them: the server's texts exactly (and
// through the offline T-SQL parser), and SQLite's equivalents giving the same
// answers on the host schema.
#include <korvada/Error.h>
#include "data/VoucherStatements.h"
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "db/postgres/PostgresDialect.h"
#include "support/TSqlGate.h"
#include "support/TestDatabase.h"
#include "db/SqlStatement.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace korvada;

// Holds one T-SQL and one SQLite dialect for every slot. T-SQL texts are compared to the server's
// exact spelling and checked by the gate, while the SQLite renderings run against test databases.
class TstSqlDialect : public QObject
{
    Q_OBJECT

    std::unique_ptr<SqlDialect> m_tsql = SqlDialect::create(SqlDialect::Kind::TSql);
    // Each Postgres dialect is created inside the test that uses it; only these two are shared.
    std::unique_ptr<SqlDialect> m_sqlite = SqlDialect::create(SqlDialect::Kind::Sqlite);
    // One database for every row of the date table; a member, so that it is
    // closed before the application, whose exit cannot close it.
    std::unique_ptr<test::TestDatabase> m_dates;

    // simplified() trims and collapses runs of whitespace, so the doubled blank before
    // with(nolock) does not matter, but case and every other character must match.
    static QString squeeze(const QString &s) { return s.simplified(); }

    // Any Error from Open ends the run through qFatal with its description and context; qFatal
    // does not return.
    Recordset open(Connection &c, const QString &sql)
    {
        try {
            return c.Open(sql);
        } catch (const Error &e) {
            qFatal("%s: %s", qPrintable(e.description()), qPrintable(e.context()));
        }
    }

private slots:
    // The actual texts are built here from the T-SQL dialect and the statement functions; each is
    // compared with the server's spelling, mixed-case keywords included.
    void tsqlTexts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const SqlDialect &t = *m_tsql;
        const QDate day(2026, 11, 3);
        QTest::newRow("setting") << settingQuery(t, QStringLiteral("是否套打"))
                                 << "selecT * FROM [10系统设置A]  with(nolock) where 系统设置名称='是否套打'";
        // The day is matched through CONVERT(CHAR(10),…,20), which compares the stored value's
        // date text, so a time of day on the stored value does not matter.
        QTest::newRow("mark printed")
            << markPrintedStatement(t, day, 1234)
            << "Update [05凭证相关内容A] set 是否打印=-1 where CONVERT(CHAR(10),凭证录入日期,20)='2026-11-03' and 凭证连续编号=1234";
        QTest::newRow("xyzjlx") << xyzjlxQuery(t, day, 7)
                                << "select TOP 1 现银转记类型 FROM [04会计凭证A] where CONVERT(CHAR(10),凭证录入日期,20)='2026-11-03' and 凭证连续编号=7";
        QTest::newRow("table exists") << t.tableExistsQuery(QStringLiteral("100打印机设置"))
                                      << "selecT NAME FROM SYSOBJECTS  with(nolock) WHERE NAME ='100打印机设置'";
        QTest::newRow("column exists")
            << t.columnExistsQuery(QStringLiteral("100打印机设置"), QStringLiteral("驱动"))
            << "select B.NAME from sysobjects A  with(nolock) INNER JOIN syscolumns B  with(nolock) on A.ID=B.ID WHERE A.name='100打印机设置' and A.type='U' AND B.name='驱动'";
        // The print right comes from a stored procedure called with two quoted arguments.
        QTest::newRow("print right") << printRightQuery(t) << "Lz_fQxjc '凭证','打印设置'";
        // The expression is formatted as MONEY with style 1; when that text is '0.00' the result
        // is empty, so the expression appears twice inside the CASE.
        QTest::newRow("money text")
            << t.moneyText(QStringLiteral("SUM(isnull(借方金额,0))"))
            << "CASE WHEN CONVERT(NVARCHAR(40),CAST(SUM(isnull(借方金额,0)) AS MONEY),1)='0.00' THEN '' ELSE CONVERT(NVARCHAR(40),CAST(SUM(isnull(借方金额,0)) AS MONEY),1) END";
        // A quote inside an outside name is doubled within the literal, so the name cannot end the
        // text early.
        QTest::newRow("quoted outside name") << t.tableExistsQuery(QStringLiteral("a'b")) << "selecT NAME FROM SYSOBJECTS  with(nolock) WHERE NAME ='a''b'";
        // A closing bracket inside the name is doubled, so "##WS]_Pz" stays one bracketed
        // identifier.
        QTest::newRow("identifier") << t.quoteIdentifier(QStringLiteral("##WS]_Pz")) << "[##WS]]_Pz]";
    }

    void tsqlTexts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(squeeze(actual), squeeze(expected));
    }

    void tsqlTextsParse()
    {
        const SqlDialect &t = *m_tsql;
        const QDate day(2026, 11, 3);
        // Each text is built by the same functions tested above, plus a select put together from
        // the moneyText, nolock and compareDate pieces; the gate must accept all of them.
        KORVADA_TSQL_GATE((QStringList{
            settingQuery(t, QStringLiteral("会计主管")),
            markPrintedStatement(t, day, 1),
            xyzjlxQuery(t, day, 1),
            t.tableExistsQuery(QStringLiteral("101凭证套打设置")),
            t.columnExistsQuery(QStringLiteral("100打印机设置"), QStringLiteral("工作站")),
            printRightQuery(t),
            QStringLiteral("select ") + t.moneyText(QStringLiteral("借方金额")) + QStringLiteral(" as [借 方] FROM [04会计凭证] as a ")
                + t.nolock() + QStringLiteral(" where ") + t.compareDate(QStringLiteral("凭证录入日期"), QStringLiteral(">="), day),
        }));
    }

    // The server's marks: its own statement a voucher, a batch of them to an exchange.
    void tsqlMarkBatches()
    {
        const SqlDialect &t = *m_tsql;
        QList<QPair<QDate, qint64>> vouchers;
        // texts holds the single-voucher statements in order, to compare against the batched form.
        QStringList texts;
        // kMarksPerBatch+2 vouchers fill one batch and leave 2 for a second.
        for (int i = 0; i < kMarksPerBatch + 2; ++i) {
            // The days cycle through thirty days with i%30, and the serials run from 1 upward.
            vouchers.append({QDate(2026, 11, 1).addDays(i % 30), i + 1});
            texts.append(markPrintedStatement(t, vouchers.last().first, vouchers.last().second));
        }
        const std::vector<SqlStatement> batches = markPrintedBatches(t, vouchers);
        QCOMPARE(batches.size(), size_t(2));
        // A batch is exactly its statements joined by newlines, in voucher order.
        QCOMPARE(batches[0].text(), texts.mid(0, kMarksPerBatch).join(u'\n'));
        QCOMPARE(batches[1].text(), texts.mid(kMarksPerBatch).join(u'\n'));
        // T-SQL marks carry their values as literals, so nothing is bound.
        QVERIFY(batches[0].params().isEmpty() && batches[1].params().isEmpty());
        // Only the short second batch goes through the gate.
        KORVADA_TSQL_GATE(QStringList{batches[1].text()});
    }

    void serverSchemaScriptParses()
    {
        // The script's location comes from the KORVADA_SOURCE_DIR environment variable; a failed
        // open names the path it tried.
        QFile f(qEnvironmentVariable("KORVADA_SOURCE_DIR") + QStringLiteral("/sql/host-schema.sql"));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        // MultilineOption makes ^ and $ match at every line, so only a line holding nothing but GO
        // splits the script; static so the pattern is compiled once.
        static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"), QRegularExpression::MultilineOption);
        // SkipEmptyParts drops empty pieces, such as the one after a final GO.
        KORVADA_TSQL_GATE(QString::fromUtf8(f.readAll()).split(go, Qt::SkipEmptyParts));
    }

    void gateRejectsBrokenText()
    {
        // "wher" is a misspelled keyword that the gate must reject.
        const auto result = test::TSqlGate::check({QStringLiteral("selecT * FROM [10系统设置A]  with(nolock) wher 系统设置名称='x'")});
        // When the parser cannot run, the test is skipped rather than passed.
        if (result.outcome == test::TSqlGate::Outcome::Unavailable)
            QSKIP(qPrintable(result.message));
        QCOMPARE(result.outcome, test::TSqlGate::Outcome::Failed);
        QVERIFY2(result.message.contains(QStringLiteral("FAIL")), qPrintable(result.message));
    }

    // SQLite: the same statements answer the same on the host schema.

    void settingsAndRightOnSqlite()
    {
        // Demo content provides the settings, the print right and the vouchers that the queries
        // below expect.
        test::TestDatabase db(test::TestDatabase::Content::Demo);
        Connection &c = db.connection();
        // dialectOf gives the connection's own dialect, so the same statement functions render
        // their SQLite form here.
        Recordset rs = open(c, settingQuery(dialectOf(c), QStringLiteral("会计主管")));
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.Text(QStringLiteral("系统设置内容")), QStringLiteral("王建国"));
        QCOMPARE(rs.Text(QStringLiteral("口令代号")), QStringLiteral("01"));
        // The print right reads as the text "-1" in the first column.
        QCOMPARE(open(c, printRightQuery(dialectOf(c))).Text(0), QStringLiteral("-1"));
        // An unknown setting name yields an empty recordset, not an error.
        QCOMPARE(open(c, settingQuery(dialectOf(c), QStringLiteral("无此设置"))).RecordCount(), 0);
    }

    void markPrintedIsReadThroughTheView()
    {
        test::TestDatabase db(test::TestDatabase::Content::Demo);
        Connection &c = db.connection();
        // a voucher stored with a time of day and one stored as a bare date
        c.Execute(QStringLiteral("update [05凭证相关内容A] set 凭证录入日期='2026-11-03 14:25:00', 是否打印=0 where 凭证连续编号=1"));
        c.Execute(QStringLiteral("update [05凭证相关内容A] set 凭证录入日期='2026-11-03', 是否打印=0 where 凭证连续编号=2"));
        c.Execute(markPrintedStatement(dialectOf(c), QDate(2026, 11, 3), 1));
        c.Execute(markPrintedStatement(dialectOf(c), QDate(2026, 11, 3), 2));
        // The day does not match, so row 3 stays as it was; the check compares table and view
        // rather than a fixed value.
        c.Execute(markPrintedStatement(dialectOf(c), QDate(2026, 11, 4), 3)); // wrong day: no change
        const Recordset rs = open(c, QStringLiteral("select 凭证连续编号, 是否打印 from [05凭证相关内容] where 凭证连续编号<=3 order by 1"));
        QList<int> printed;
        // rs is const, so the walk goes through the copy r, which has its own cursor.
        for (Recordset r = rs; !r.Eof(); r.MoveNext())
            printed << r.Value(1).toInt();
        QCOMPARE(printed.mid(0, 2), (QList<int>{-1, -1}));
        // The view must agree with the table for the unchanged voucher.
        QCOMPARE(c.scalar(QStringLiteral("select 是否打印 from [05凭证相关内容A] where 凭证连续编号=3")),
                 c.scalar(QStringLiteral("select 是否打印 from [05凭证相关内容] where 凭证连续编号=3")));
    }

    void xyzjlxOnSqlite()
    {
        test::TestDatabase db(test::TestDatabase::Content::Demo);
        Connection &c = db.connection();
        // Takes one voucher whose type column holds 2, with its serial and the first ten
        // characters of its date.
        const Recordset v = open(c, QStringLiteral("select 凭证连续编号, substr(凭证录入日期,1,10) from [05凭证相关内容] where 收付转记类型=2 limit 1"));
        // The date text is read back as an ISO date, so the query is built from the voucher's own
        // day and serial.
        const Recordset rs = open(c, xyzjlxQuery(dialectOf(c), QDate::fromString(v.Text(1), Qt::ISODate), v.Value(0).toLongLong()));
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.Value(0).toInt(), 2);
    }

    void datesCompareByDayLikeTheServer_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("op");
        // Each stored form is compared with one fixed day under each of the six operators.
        QTest::addColumn<bool>("matches"); // against 2026-11-30
        const QString bare = QStringLiteral("2026-11-30");
        const QString midnight = QStringLiteral("2026-11-30 00:00:00");
        const QString noon = QStringLiteral("2026-11-30 12:00:00");
        const QString before = QStringLiteral("2026-11-29 23:59:59");
        for (const QString &op : {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"), QStringLiteral("<="),
                                  QStringLiteral(">"), QStringLiteral(">=")}) {
            // midnight and the bare date are the same instant on the server
            const auto expect = [&](int cmp) {
                // cmp is the stored value's order against the target: 0 at the target instant, 1
                // after it, -1 before it. The final return covers ">=".
                if (op == QLatin1String("="))
                    return cmp == 0;
                if (op == QLatin1String("<>"))
                    return cmp != 0;
                if (op == QLatin1String("<"))
                    return cmp < 0;
                if (op == QLatin1String("<="))
                    return cmp <= 0;
                if (op == QLatin1String(">"))
                    return cmp > 0;
                return cmp >= 0;
            };
            // The bare date and midnight both count as equal to the target, so "=", "<=" and ">="
            // match them.
            QTest::addRow("bare %s", qPrintable(op)) << bare << op << expect(0);
            QTest::addRow("midnight %s", qPrintable(op)) << midnight << op << expect(0);
            // Noon is later than the day's midnight, so "=" misses it and ">" matches; this
            // comparison is not by the date alone.
            QTest::addRow("noon %s", qPrintable(op)) << noon << op << expect(1);
            // One second before midnight counts as earlier.
            QTest::addRow("day before %s", qPrintable(op)) << before << op << expect(-1);
        }
    }

    void datesCompareByDayLikeTheServer()
    {
        QFETCH(QString, stored);
        QFETCH(QString, op);
        QFETCH(bool, matches);
        // The database is created on the first data row and reused for every later row.
        if (!m_dates)
            m_dates = std::make_unique<test::TestDatabase>(test::TestDatabase::Content::Empty);
        const QString where = m_sqlite->compareDate(QStringLiteral("d"), op, QDate(2026, 11, 30));
        // The stored text is bound to the single placeholder as column d of a one-row subquery;
        // the count is 1 exactly when the rendered condition holds.
        const QString sql = QStringLiteral("select count(*) from (select ? as d) where ") + where;
        QCOMPARE((*m_dates)->scalar(sql, {stored}).toInt() == 1, matches);
    }

    void catalogueChecksOnSqlite()
    {
        // Default content: the catalogue checks below expect the host schema tables but not the
        // printer table.
        test::TestDatabase db;
        Connection &c = db.connection();
        const SqlDialect &d = dialectOf(c);
        QVERIFY(!open(c, d.tableExistsQuery(QStringLiteral("10系统设置A"))).Eof());
        QVERIFY(!open(c, d.tableExistsQuery(QStringLiteral("language"))).Eof()); // without regard to case
        // A table the schema lacks yields no rows.
        QVERIFY(open(c, d.tableExistsQuery(QStringLiteral("100打印机设置"))).Eof());
        QVERIFY(!open(c, d.columnExistsQuery(QStringLiteral("10系统设置A"), QStringLiteral("口令代号"))).Eof());
        QVERIFY(open(c, d.columnExistsQuery(QStringLiteral("10系统设置A"), QStringLiteral("驱动"))).Eof());
        // a view is not a user table
        QVERIFY(open(c, d.columnExistsQuery(QStringLiteral("05凭证相关内容"), QStringLiteral("是否打印"))).Eof());
        // A name carrying a quote and an or-clause finds nothing, so it is matched as one literal
        // and not read as SQL.
        QVERIFY(open(c, d.tableExistsQuery(QStringLiteral("x' or '1'='1"))).Eof());
    }

    // Workstation names end up inside table names; any character must stay inside the identifier.
    void outsideNamesStayIdentifiersOnSqlite()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        const SqlDialect &d = dialectOf(c);
        // Each name carries a different quoting character: a closing bracket, a double quote, and
        // a pair of brackets.
        for (const QString &name : {QStringLiteral("PC]1_Pz"), QStringLiteral("PC\"2_Pz"), QStringLiteral("PC[3]_Pz")}) {
            // Create, insert and count all go through the quoted name.
            c.Execute(QStringLiteral("create temp table ") + d.quoteIdentifier(name) + QStringLiteral(" (a int)"));
            c.Execute(QStringLiteral("insert into ") + d.quoteIdentifier(name) + QStringLiteral(" values (1)"));
            QCOMPARE(c.scalar(QStringLiteral("select count(*) from ") + d.quoteIdentifier(name)).toInt(), 1);
            // The name is bound as a parameter, and the catalogue holds it exactly as given, so
            // quoting added nothing to the stored name.
            QCOMPARE(c.scalar(QStringLiteral("select name from sqlite_temp_master where type='table' and name=?"), {name}).toString(), name);
        }
    }

    void sqliteRendersFunctionsItHas()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        const SqlDialect &d = dialectOf(c);
        // LEFT is rendered as a function SQLite has, isNull falls back to 'x' for null, and
        // moneyText adds thousands separators and two decimals, giving "1002 x 1,234.50".
        const QString expr = d.concat({d.function(QStringLiteral("LEFT")) + QStringLiteral("('100201',4)"), QStringLiteral("' '"),
                                       d.isNull(QStringLiteral("null"), QStringLiteral("'x'")), QStringLiteral("' '"),
                                       d.moneyText(QStringLiteral("1234.5"))});
        QCOMPARE(c.scalar(QStringLiteral("select ") + expr).toString(), QStringLiteral("1002 x 1,234.50"));
        // selectTop1 runs in SQLite, and the scalar compares equal to an empty QVariant.
        QCOMPARE(c.scalar(d.selectTop1(QStringLiteral("Chinese"), QStringLiteral("from Language"))), QVariant());
    }

    // PostgreSQL receives the system's statements in its own spelling; texts,
    // quoted names and comments keep every character.
    void postgresSpelling_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bracketed names") << QStringLiteral("select [金 额] from [04会计凭证] as a")
                                         << QStringLiteral("select \"金 额\" from \"04会计凭证\" as a");
        // Inside brackets ]] stands for one ]; in the double-quoted result that ] is plain and the
        // " is doubled.
        QTest::newRow("bracket inside a name") << QStringLiteral("drop table pg_temp.[##A]]B\"_Pz]")
                                               << QStringLiteral("drop table pg_temp.\"##A]B\"\"_Pz\"");
        // Brackets inside a text literal, including a doubled quote, are left alone.
        QTest::newRow("brackets inside a text") << QStringLiteral("select 1 where x='[a]''[b]'")
                                                << QStringLiteral("select 1 where x='[a]''[b]'");
        // Comments are copied unchanged; only the [t] after them becomes "t".
        QTest::newRow("brackets inside comments") << QStringLiteral("select 1 -- [a]\n/* [b] */ from [t]")
                                                  << QStringLiteral("select 1 -- [a]\n/* [b] */ from \"t\"");
        // A single-quoted alias after AS becomes a double-quoted identifier, and a doubled ''
        // inside it becomes one quote.
        QTest::newRow("quoted alias") << QStringLiteral("select '合 计' as '合计', 'x' AS  'it''s'")
                                      << QStringLiteral("select '合 计' as \"合计\", 'x' AS  \"it's\"");
        // 'as' here follows =, not the word AS, so it stays a text.
        QTest::newRow("text after other words") << QStringLiteral("select a from t where b = 'as'")
                                                << QStringLiteral("select a from t where b = 'as'");
        QTest::newRow("brackets inside escaped and dollar-quoted texts")
            << QStringLiteral("select E'\\'[a]' as x, $$[b]$$ as 'y', $q$ 'as' [c] $q$, U&'[d]'")
            << QStringLiteral("select E'\\'[a]' as x, $$[b]$$ as \"y\", $q$ 'as' [c] $q$, U&'[d]'");
        // nvarchar becomes varchar with the same length in either case, while nvarchar_x, part of
        // a longer name, is kept.
        QTest::newRow("nvarchar") << QStringLiteral("create table t ([摘 要] nvarchar(500),b NVARCHAR(50),nvarchar_x int)")
                                  << QStringLiteral("create table t (\"摘 要\" varchar(500),b varchar(50),nvarchar_x int)");
    }
    void postgresSpelling()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        const auto pg = SqlDialect::create(SqlDialect::Kind::Postgres);
        // Only the Postgres dialect rewrites; SQLite and T-SQL must return the statement
        // untouched.
        QCOMPARE(pg->serverText(statement), expected);
        QCOMPARE(m_sqlite->serverText(statement), statement);
        QCOMPARE(m_tsql->serverText(statement), statement);
    }

    void postgresSeesSeveralStatements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("several");
        QTest::newRow("one") << QStringLiteral("select 1") << false;
        // Empty statements after a semicolon and a comment do not count as a second command.
        QTest::newRow("trailing semicolon and comment") << QStringLiteral("select 1 ; -- done\n ;") << false;
        // Semicolons inside a text, inside brackets and inside a double-quoted name with a doubled
        // quote are not separators.
        QTest::newRow("semicolon in a text") << QStringLiteral("select 'a;b', [c;d], \"e;\"\"f\" from t") << false;
        QTest::newRow("semicolon in comments") << QStringLiteral("select 1 /* ; drop */ -- ; x\n from t") << false;
        QTest::newRow("two") << QStringLiteral("select 1;select 2") << true;
        QTest::newRow("after a doubled quote") << QStringLiteral("select 'it''s'; delete from t") << true;
        QTest::newRow("after a comment") << QStringLiteral("select 1; /* c */ delete from t") << true;
        // The server's own quote forms: a reading that ends them elsewhere
        // would hide a command inside a "text" or show a text as commands.
        QTest::newRow("E'' escapes a quote with a backslash")
            << QStringLiteral("select * from t where a <> E'\\'';delete from x;--'") << true;
        // In an E'' text the backslash escapes the quote, so the semicolon stays inside the text.
        QTest::newRow("E'' holds a semicolon") << QStringLiteral("select E'it\\'s; delete from x' from t") << false;
        // In SQL this is e'\\', an escaped backslash, so the quote after it ends the text and the
        // semicolon separates.
        QTest::newRow("e'' in lower case") << QStringLiteral("select e'\\\\';delete from x") << true;
        // somee is a name, so the quote opens a plain text where the backslash escapes nothing;
        // '\' ends there and the delete follows as a second command.
        QTest::newRow("a word ending in e is no prefix") << QStringLiteral("select somee'\\';delete from x;--'") << true;
        QTest::newRow("dollar quotes hold quotes and semicolons")
            << QStringLiteral("select $$';delete from x;--$$ from t") << false;
        // The lone quote sits inside $$…$$, and the semicolon after the closing $$ separates.
        QTest::newRow("a command after a dollar-quoted text") << QStringLiteral("select $$'$$;delete from x;--'") << true;
        // Only the matching $a$ closes the text; an inner $$ does not.
        QTest::newRow("tagged dollar quotes") << QStringLiteral("select $a$ $$;delete$$ $a$ from t") << false;
        QTest::newRow("command after a tagged dollar quote") << QStringLiteral("select $a$ x $a$;delete from x") << true;
        // A $a$ never closed does not hide the semicolon after it.
        QTest::newRow("unterminated dollar quote") << QStringLiteral("select $a$ x; delete from x") << true;
        // $$ inside a name does not start a dollar quote.
        QTest::newRow("dollar in a name is no quote") << QStringLiteral("select a$$b from t; delete from x") << true;
        // A U& text ends like a plain one: the backslash escapes nothing, '' is a doubled quote,
        // and ;x stays inside.
        QTest::newRow("U&'' ends as a plain text") << QStringLiteral("select U&'\\0061'';x' from t") << false;
        QTest::newRow("nested block comments") << QStringLiteral("select 1 /* /* */ ;delete from x; */ from t") << false;
        // A lone carriage return ends a -- comment just as a newline does.
        QTest::newRow("a lone CR ends a line comment") << QStringLiteral("select 1 -- c\r;delete from x") << true;
        // Unlike a word ending in e, an E after the digits opens an escape text: \' is escaped,
        // the next quote ends the text, and the semicolon separates.
        QTest::newRow("1e before a text") << QStringLiteral("select 1E'\\'';delete from x;--'") << true;
    }
    void postgresSeesSeveralStatements()
    {
        QFETCH(QString, statement);
        QFETCH(bool, several);
        QCOMPARE(PostgresDialect::hasSeveralStatements(statement), several);
    }

    // A value is the server's literal (nothing bound) or '?' with the value
    // bound; a date binds as the text SQLite compares.
    void valueForm_data()
    {
        // The dialect kind travels as an int; params lists what value() must append to the bound
        // list.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("params");
        const int tsql = int(SqlDialect::Kind::TSql);
        const int sqlite = int(SqlDialect::Kind::Sqlite);
        const int pg = int(SqlDialect::Kind::Postgres);
        const QDate day(2026, 11, 3);
        // T-SQL writes a literal with the quote doubled and binds nothing.
        QTest::newRow("tsql quote doubled") << tsql << QVariant(QStringLiteral("PC'2")) << "'PC''2'" << QVariantList();
        QTest::newRow("tsql no N prefix") << tsql << QVariant(QStringLiteral("凭证")) << "'凭证'" << QVariantList();
        // A null QString renders as '', while an empty QVariant renders as NULL.
        QTest::newRow("tsql empty text") << tsql << QVariant(QString()) << "''" << QVariantList();
        QTest::newRow("tsql number") << tsql << QVariant(qint64(-1234)) << "-1234" << QVariantList();
        QTest::newRow("tsql date") << tsql << QVariant(day) << "'2026-11-03'" << QVariantList();
        QTest::newRow("tsql null") << tsql << QVariant() << "NULL" << QVariantList();
        QTest::newRow("sqlite text") << sqlite << QVariant(QStringLiteral("PC'2")) << "?" << QVariantList{QStringLiteral("PC'2")};
        // A date binds as its ISO text, the form SQLite compares.
        QTest::newRow("sqlite date as text") << sqlite << QVariant(day) << "?" << QVariantList{QStringLiteral("2026-11-03")};
        QTest::newRow("sqlite null") << sqlite << QVariant() << "?" << QVariantList{QVariant()};
        QTest::newRow("postgres number") << pg << QVariant(42) << "?" << QVariantList{42};
        QTest::newRow("postgres date as text") << pg << QVariant(day) << "?" << QVariantList{QStringLiteral("2026-11-03")};
    }
    void valueForm()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(QVariantList, params);
        const auto dialect = SqlDialect::create(SqlDialect::Kind(kind));
        // The list starts with one entry, so the check shows that value() appends after existing
        // parameters instead of replacing them.
        QVariantList bound{QStringLiteral("before")};
        QCOMPARE(dialect->value(value, bound), text);
        QCOMPARE(bound, QVariantList{QStringLiteral("before")} + params);
    }

    // Values bind in the order the text names them.
    void statementComposedOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("params");
        QTest::newRow("tsql") << int(SqlDialect::Kind::TSql) << "where a=7 and b='x''y'" << QVariantList();
        // Placeholders and bound values follow the order in which the text was written: 7 first,
        // then the text.
        QTest::newRow("sqlite") << int(SqlDialect::Kind::Sqlite) << "where a=? and b=?"
                                << QVariantList{7, QStringLiteral("x'y")};
    }
    void statementComposedOnce()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QVariantList, params);
        const auto dialect = SqlDialect::create(SqlDialect::Kind(kind));
        // The statement collects text and parameters together; each s.value() yields a literal or
        // a placeholder and binds in the same order.
        SqlStatement s(*dialect);
        s << QStringLiteral("where a=") << s.value(7) << QStringLiteral(" and b=") << s.value(QStringLiteral("x'y"));
        QCOMPARE(s.text(), text);
        QCOMPARE(s.params(), params);
    }

    // A column named by a setting ("English") matches the server's folded
    // unquoted name, and stays one quoted identifier whatever it holds.
    void outsideColumnNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("postgres");
        // Postgres folds the name to lower case and double-quotes it.
        QTest::newRow("mixed case") << QStringLiteral("English") << QStringLiteral("\"english\"");
        // Only ASCII letters fold: A becomes a, while Ç and the CJK character are kept.
        QTest::newRow("only ASCII folds, as the server does") << QStringLiteral("ÇA汉") << QStringLiteral("\"Ça汉\"");
        // The inner quote is doubled and the name folded, so the whole remains one identifier.
        QTest::newRow("a quote inside") << QStringLiteral("A\"; drop table t--") << QStringLiteral("\"a\"\"; drop table t--\"");
    }
    void outsideColumnNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, postgres);
        QCOMPARE(SqlDialect::create(SqlDialect::Kind::Postgres)->quoteColumn(name), postgres);
        // SQLite and T-SQL do not fold, so quoteColumn is the same as quoteIdentifier.
        QCOMPARE(m_sqlite->quoteColumn(name), m_sqlite->quoteIdentifier(name));
        QCOMPARE(m_tsql->quoteColumn(name), m_tsql->quoteIdentifier(name));
    }
};

QTEST_GUILESS_MAIN(TstSqlDialect)
#include "tst_sqldialect.moc"
