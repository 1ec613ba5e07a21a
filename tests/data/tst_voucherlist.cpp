#include "TSqlGate.h"
#include "TestDatabase.h"
#include "common/Error.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "data/PzState.h"
#include "db/SqlDialect.h"
#include "data/VoucherList.h"

#include <QTemporaryDir>
#include <QTest>

using namespace korvada;
using korvada::test::TestDatabase;

namespace {

// Five vouchers of 2026-11 with serials 11..15 (positions 1..5), one of December.
void addVouchers(Connection &db)
{
    const QString insert = QStringLiteral(
        "insert into [05凭证相关内容A] (工作年月,凭证连续编号,凭证编号,凭证录入日期,收付转记类型,分录条数,凭证合计数,是否打印)"
        " values (?,?,?,?,?,?,?,?)");
    for (int i = 0; i < 5; ++i)
        db.Execute(insert, {QStringLiteral("2026-11"), 11 + i, QStringLiteral("记-%1").arg(i + 1),
                            QStringLiteral("2026-11-%1").arg(10 + i), i % 4, 2, 100.0 * (i + 1), i == 0 ? -1 : 0});
    db.Execute(insert, {QStringLiteral("2026-12"), 40, QStringLiteral("记-9"), QStringLiteral("2026-12-01 09:30:00"),
                        3, 2, 1.0, 0});
}

void setSetting(Connection &db, const QString &name, const QString &value, const QString &code = QString())
{
    db.Execute(QStringLiteral("delete from [10系统设置A] where 系统设置名称=?"), {name});
    db.Execute(QStringLiteral("insert into [10系统设置A] (系统设置名称,系统设置内容,口令代号) values (?,?,?)"),
               {name, value, code});
}

PzState novemberState()
{
    PzState s;
    s.setDateStart(QDate(2026, 11, 1));
    s.setDateEnd(QDate(2026, 11, 30));
    return s;
}

} // namespace

class TestVoucherList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        QVERIFY(m_settingsDir.isValid());
        SettingsStore::install(std::make_shared<SettingsStore>(m_settingsDir.path()));
        // One database for the whole suite; cases that change a table restore it.
        m_db = std::make_unique<TestDatabase>();
        addVouchers(m_db->connection());
    }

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

    void listQuery()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        const auto dialect = SqlDialect::create(SqlDialect::Kind::TSql);
        VoucherList list;
        list.setRecordString(given, *dialect, novemberState());
        QCOMPARE(list.RecordString(), expected == QStringLiteral("=") ? given : expected);
    }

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
        KORVADA_TSQL_GATE((QStringList{list.RecordString(), list.listQuery(*tsql, novemberState()),
                                       VoucherList::dateRangeQuery(*tsql, VoucherList::fallbackColumnList(),
                                                                   QDate(2026, 11, 1), QDate(2026, 11, 30)),
                                       tsql->settingQuery(QStringLiteral("折行数"))}));
    }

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

    void refusesWhatIsNotOneSelect_data()
    {
        QTest::addColumn<QString>("given");
        QTest::newRow("second statement after FROM part")
            << QStringLiteral("FROM [05凭证相关内容]; delete from [05凭证相关内容A]");
        QTest::newRow("select then drop") << QStringLiteral("select 1; drop table Language");
        QTest::newRow("unterminated quote") << QStringLiteral("select * from x where a='b");
        QTest::newRow("selectx is no select") << QStringLiteral("selectx from y");
    }

    void refusesWhatIsNotOneSelect()
    {
        QFETCH(QString, given);
        const auto tsql = SqlDialect::create(SqlDialect::Kind::TSql);
        VoucherList list;
        list.setRecordString(QStringLiteral("select 1"), *tsql, novemberState());
        QVERIFY_THROWS_EXCEPTION(Error, list.setRecordString(given, *tsql, novemberState()));
        QCOMPARE(list.RecordString(), QStringLiteral("select 1"));
    }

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
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("sqlite"); // else T-SQL
        QTest::addColumn<bool>("accepted");
        QTest::newRow("sqlite backticks hide a semicolon") << "select `a;b` from t" << true << true;
        QTest::newRow("tsql backticks are no quotes") << "select `a;b` from t" << false << false;
        QTest::newRow("sqlite doubled backtick") << "select `x``;y`, 'it''s' from t" << true << true;
        QTest::newRow("sqlite unterminated backtick") << "select `a from t" << true << false;
        QTest::newRow("sqlite brackets") << "select [a;b] from t" << true << true;
        QTest::newRow("tsql delete without separator")
            << "select * from [05凭证相关内容] delete from [05凭证相关内容A]" << false << false;
        QTest::newRow("tsql select into") << "select * into 备份 from [05凭证相关内容]" << false << false;
        QTest::newRow("tsql exec after select") << "select 1 exec('drop table t')" << false << false;
        QTest::newRow("tsql EXECUTE in capitals") << "SELECT 1 EXECUTE sp_who" << false << false;
        QTest::newRow("tsql truncate") << "select 1 truncate table t" << false << false;
        QTest::newRow("tsql grant") << "select 1 grant select on t to public" << false << false;
        QTest::newRow("tsql merge") << "select 1 merge t using s on 1=1 when matched then delete;" << false << false;
        QTest::newRow("tsql keyword inside a text") << "select * from t where 摘要 = 'delete from x; drop'" << false
                                                   << true;
        QTest::newRow("tsql keyword as a bracketed name") << "select [update], \"exec\" from t" << false << true;
        QTest::newRow("tsql keyword in comments") << "select 1 -- drop table t\n/* insert */ from t" << false << true;
        QTest::newRow("tsql longer word") << "select updated, into_date, execs from t" << false << true;
        QTest::newRow("tsql trailing semicolon") << "select 1 from t;" << false << true;
        QTest::newRow("tsql default list query")
            << "select 工作年月,凭证连续编号,凭证编号 as Bh,是否打印 FROM [05凭证相关内容]  with(nolock) WHERE "
               "(凭证录入日期>='2026-11-01' and 凭证录入日期<='2026-11-30' ) order by 工作年月,凭证连续编号"
            << false << true;
    }

    void listQueryCheckPerDialect()
    {
        QFETCH(QString, sql);
        QFETCH(bool, sqlite);
        QFETCH(bool, accepted);
        const auto dialect = SqlDialect::create(sqlite ? SqlDialect::Kind::Sqlite : SqlDialect::Kind::TSql);
        QCOMPARE(VoucherList::isSingleSelect(sql, dialect->kind()), accepted);
        VoucherList list;
        if (accepted)
            list.setRecordString(sql, *dialect, novemberState());
        else
            QVERIFY_THROWS_EXCEPTION(Error, list.setRecordString(sql, *dialect, novemberState()));
    }

    // PostgreSQL, a server too, is read with the server quotes and keywords.
    void postgresListQueryIsHeldLikeSqlServers()
    {
        const auto pg = SqlDialect::Kind::Postgres;
        QVERIFY(VoucherList::isSingleSelect(QStringLiteral("select 'delete; into' as a, [update] from t"), pg));
        QVERIFY(!VoucherList::isSingleSelect(QStringLiteral("select * into 备份 from t"), pg));
        QVERIFY(!VoucherList::isSingleSelect(QStringLiteral("select `a;b` from t"), pg));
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
        const QString actual = field == QStringLiteral("Sftd")       ? QString::number(s.Sftd)
            : field == QStringLiteral("Zhs")                          ? QString::number(s.Zhs)
            : field == QStringLiteral("Slws")                         ? s.Slws
            : field == QStringLiteral("Djws")                         ? s.Djws
            : field == QStringLiteral("Sfbddjbh")                     ? QString::number(s.Sfbddjbh)
            : field == QStringLiteral("Kjzg")                         ? s.Kjzg + u'|' + s.Kjzgdh
                                                                      : QString::number(s.Bhlx);
        QCOMPARE(actual, expected);
    }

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

    void emptySelectionKeepsTotalAndPrompts()
    {
        TestDatabase &db = *m_db;
        PzState s = novemberState();
        VoucherList list;
        QVERIFY(list.open(db.connection(), s));
        list.setRecordString(QStringLiteral("from [05凭证相关内容] where 凭证连续编号=999"), db->dialect(), s);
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

    void badQueryIsAnErrorNotAnEmptyList()
    {
        TestDatabase &db = *m_db;
        PzState s = novemberState();
        VoucherList list;
        list.setRecordString(QStringLiteral("from no_such_table"), db->dialect(), s);
        QVERIFY_THROWS_EXCEPTION(Error, list.open(db.connection(), s));
    }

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
        if (startAt > 0)
            list.position(0, startAt, s);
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
                list.position(code, 0, s);
            } catch (const std::exception &e) {
                QFAIL(qPrintable(QStringLiteral("move %1 threw: %2").arg(code).arg(QString::fromUtf8(e.what()))));
            }
            QCOMPARE(s.CurrentRecord, 0);
            QVERIFY(!list.hasCurrent());
        }
        QCOMPARE(list.records().Eof(), atEnd);
        QCOMPARE(list.records().Bof(), !atEnd);
        // Back from EOF a previous is the last voucher; from BOF a next is the first.
        list.position(atEnd ? 1 : 2, 0, s);
        QCOMPARE(s.CurrentRecord, atEnd ? 5 : 1);
        list.position(3, 0, s);
        QCOMPARE(s.CurrentRecord, 5);
    }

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
        if (result == QStringLiteral("<table>"))
            db->Execute(QStringLiteral("alter table Lz_fQxjc rename to Lz_fQxjc_away"));
        else if (result != QStringLiteral("<none>"))
            db->Execute(QStringLiteral("insert into Lz_fQxjc (模块,功能,结果) values ('凭证','打印设置',?)"), {result});
        const bool actual = VoucherList::printRight(db.connection());
        if (result == QStringLiteral("<table>"))
            db->Execute(QStringLiteral("alter table Lz_fQxjc_away rename to Lz_fQxjc"));
        QCOMPARE(actual, granted);
    }

    void closeVariants()
    {
        VoucherList list;
        list.close(); // tolerated when not open
        QVERIFY_THROWS_EXCEPTION(Error, list.closeChecked());
    }

private:
    QTemporaryDir m_settingsDir;
    std::unique_ptr<TestDatabase> m_db;
};

QTEST_GUILESS_MAIN(TestVoucherList)
#include "tst_voucherlist.moc"
