// The client-side recordset: cursor semantics callers rely on, on rows read from SQLite.
#include <korvada/Error.h>
#include "support/TestDatabase.h"

#include "db/RecordsetBuilder.h"
#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <limits>

using namespace korvada;

namespace {
// The same QVariant: type, nullness and value, down to the bits of a double,
// a null text against an empty one and a date-time's zone.
bool same(const QVariant &a, const QVariant &b)
{
    // The type check comes first, so a null int and the int 0 differ by nullness, and an int and a
    // qlonglong holding the same number differ by type, before any value is compared.
    if (a.metaType() != b.metaType() || a.isNull() != b.isNull())
        return false;
    // The switch picks a stricter comparison for the types where QVariant's == would let two
    // different stored values pass as one.
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        // A bitwise comparison makes a NaN equal to the same NaN and tells -0.0 from 0.0. Plain ==
        // gets both of these cases the other way round.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case QMetaType::QString:
        // A null QString and an empty one compare equal with ==, so their nullness is checked as
        // well to keep the null-text and empty-text rows apart.
        return a.toString().isNull() == b.toString().isNull() && a.toString() == b.toString();
    case QMetaType::QByteArray:
        // The same null-against-empty split as for text, applied to byte arrays.
        return a.toByteArray().isNull() == b.toByteArray().isNull() && a.toByteArray() == b.toByteArray();
    case QMetaType::QDateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        // QDateTime == compares instants, so a UTC value and the same instant at +8 hours would
        // pass. The spec, offset and zone checks require the same form, not only the same moment.
        return x == y && x.timeSpec() == y.timeSpec() && x.offsetFromUtc() == y.offsetFromUtc()
            && x.timeZone() == y.timeZone() && x.date() == y.date() && x.time() == y.time();
    }
    default:
        // The second clause accepts two variants that both hold no value at all.
        return a == b || (!a.isValid() && !b.isValid());
    }
}

// Builds the failure message: the type name, a NULL marker, and at most 40 characters of the
// value, so a 70000-character text stays readable.
QByteArray shown(const QVariant &v)
{
    // A null text and an empty one both print as nothing, so the null case is spelled out.
    const bool nullText = v.typeId() == QMetaType::QString && v.toString().isNull();
    // metaType().name() is null for a QVariant without a type, hence the "invalid" fallback.
    return QByteArray(v.metaType().name() ? v.metaType().name() : "invalid") + (v.isNull() ? " NULL " : " ")
        + (nullText ? QByteArray("(null text)") : v.toString().left(40).toUtf8());
}

} // namespace

// The slots share table t, created once in initTestCase; each slot opens its own recordset, so
// cursor moves in one slot never reach another.
class TstRecordset : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> m_db;

    // An Error while opening ends the whole run through qFatal, which does not return, with the
    // description and context; a slot never continues with a recordset that failed to open.
    Recordset open(const QString &sql)
    {
        try {
            return m_db->connection().Open(sql);
        } catch (const Error &e) {
            qFatal("%s: %s", qPrintable(e.description()), qPrintable(e.context()));
        }
    }

    // serials 10, 20, 30, 40, 50
    Recordset five() { return open(QStringLiteral("select n as 凭证连续编号, 'v'||n as [摘 要], null as 空 from t order by n")); }

private slots:
    // Runs once before every slot; the five rows 10 to 50 are what five() and the numeric
    // expectations below count on.
    void initTestCase()
    {
        KORVADA_REQUIRE_TEST_BACKEND();
        m_db = std::make_unique<test::TestDatabase>(test::TestDatabase::Content::Empty);
        m_db->connection().executeScript(QStringLiteral(
            "create table t(n integer); insert into t values (10),(20),(30),(40),(50);"));
    }

    // A fresh recordset already sits on row 1, with neither flag set, and knows its full count of
    // 5 without being walked.
    void opensOnFirstRowWithExactCount()
    {
        Recordset rs = five();
        QCOMPARE(rs.RecordCount(), 5);
        QVERIFY(!rs.Bof());
        QVERIFY(!rs.Eof());
        QCOMPARE(rs.AbsolutePosition(), 1);
        QCOMPARE(rs.Value(0).toInt(), 10);
    }

    // On an empty result Bof and Eof hold together; MoveLast is a no-op, the two step moves throw
    // and leave both flags set, and a missed Find stays at Eof.
    void emptyIsBofAndEof()
    {
        Recordset rs = open(QStringLiteral("select n from t where n < 0"));
        QCOMPARE(rs.RecordCount(), 0);
        QVERIFY(rs.Bof() && rs.Eof());
        rs.MoveLast();
        QVERIFY(rs.Bof() && rs.Eof());
        QVERIFY_THROWS_EXCEPTION(Error, rs.MovePrevious());
        QVERIFY_THROWS_EXCEPTION(Error, rs.MoveNext());
        QVERIFY(rs.Bof() && rs.Eof());
        QVERIFY(!rs.Find(QStringLiteral("n=1")));
        QVERIFY(rs.Eof());
    }

    // Row values are the serial numbers, so row k holds k*10; the expected position doubles as the
    // check on the value.
    void moveStopsAtBofAndEof_data()
    {
        QTest::addColumn<int>("start"); // 1-based row moved to first
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("position"); // -1: BOF, 0: EOF
        // Start on row 2, move by 2, land on row 4, which holds 40.
        QTest::newRow("forward within") << 2 << 2 << 4;
        QTest::newRow("back within") << 5 << -3 << 2;
        // Row 3 plus 10 would be row 13, past the 5 rows; the cursor stops at EOF instead of
        // throwing.
        QTest::newRow("past the end") << 3 << 10 << 0;
        QTest::newRow("just past the end") << 5 << 1 << 0;
        // Row 3 minus 10 would be row -7; the cursor stops at BOF.
        QTest::newRow("before the start") << 3 << -10 << -1;
        QTest::newRow("just before the start") << 1 << -1 << -1;
    }

    void moveStopsAtBofAndEof()
    {
        QFETCH(int, start);
        QFETCH(int, by);
        QFETCH(int, position);
        Recordset rs = five();
        // Move is relative to the current row, which is row 1 after opening, so start-1 lands on
        // the 1-based row start.
        rs.Move(start - 1);
        QCOMPARE(rs.AbsolutePosition(), start);
        rs.Move(by);
        if (position > 0) {
            QCOMPARE(rs.AbsolutePosition(), position);
            // Row k holds serial k*10, for example 40 on row 4.
            QCOMPARE(rs.Value(0).toInt(), position * 10);
        } else {
            QCOMPARE(rs.Eof(), position == 0);
            QCOMPARE(rs.Bof(), position == -1);
            // AbsolutePosition is -1 both at BOF and at EOF, so only the two flags tell the ends
            // apart.
            QCOMPARE(rs.AbsolutePosition(), -1);
            // no current row: reads fail (callers ignore the failure)
            QVERIFY_THROWS_EXCEPTION(Error, rs.Value(0));
        }
    }

    // The ends behave asymmetrically: one step past the last row lands on EOF, a second MoveNext
    // throws, and MovePrevious from EOF returns to the last row. The same holds at BOF.
    void moveNextAtEofFailsButPreviousReturns()
    {
        Recordset rs = five();
        rs.MoveLast();
        rs.MoveNext();
        QVERIFY(rs.Eof());
        QVERIFY_THROWS_EXCEPTION(Error, rs.MoveNext());
        rs.MovePrevious();
        QCOMPARE(rs.Value(0).toInt(), 50);
        rs.MoveFirst();
        rs.MovePrevious();
        QVERIFY(rs.Bof());
        QVERIFY_THROWS_EXCEPTION(Error, rs.MovePrevious());
        rs.MoveNext();
        QCOMPARE(rs.Value(0).toInt(), 10);
    }

    // from is the 1-based row the search starts on; found is the 1-based row where Find stops.
    void findSearchesForwardFromCurrentRow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<int>("found"); // 0: miss (EOF)
        QTest::newRow("ahead") << 1 << "凭证连续编号=40" << 4;
        // The current row is tested first, so a search starting on row 3 finds 30 there.
        QTest::newRow("current row counts") << 3 << "凭证连续编号=30" << 3;
        // Find never wraps around: 20 lies behind row 4, so the search runs off the end to EOF.
        QTest::newRow("behind is a miss") << 4 << "凭证连续编号=20" << 0;
        QTest::newRow("absent") << 1 << "凭证连续编号=35" << 0;
        // The criterion is compared as a number, so 40.0 matches the stored integer 40.
        QTest::newRow("numeric compare") << 1 << "凭证连续编号=40.0" << 4;
        // Find stops at the first row that satisfies the criterion: 30 on row 3 is the first value
        // above 25.
        QTest::newRow("greater") << 1 << "凭证连续编号>25" << 3;
        // The stored text is 'v20', so this row shows that text comparison ignores case, and that
        // a bracketed name with a blank in it resolves.
        QTest::newRow("text quoted") << 1 << "[摘 要]='V20'" << 2;
        // Blanks around the name, the operator and the value are ignored.
        QTest::newRow("spaces around") << 1 << " 凭证连续编号 = 50 " << 5;
    }

    void findSearchesForwardFromCurrentRow()
    {
        QFETCH(int, from);
        QFETCH(QString, criterion);
        QFETCH(int, found);
        Recordset rs = five();
        rs.Move(from - 1);
        // Find returns whether a row matched; on a miss the cursor is left at EOF rather than back
        // where the search started.
        QCOMPARE(rs.Find(criterion), found > 0);
        if (found > 0) {
            QCOMPARE(rs.AbsolutePosition(), found);
        } else {
            QVERIFY(rs.Eof());
            QCOMPARE(rs.AbsolutePosition(), -1);
        }
    }

    void findOnUnknownFieldFails()
    {
        Recordset rs = five();
        // An unknown field name throws instead of counting as a miss.
        QVERIFY_THROWS_EXCEPTION(Error, rs.Find(QStringLiteral("没有=1")));
    }

    void cloneHasItsOwnCursor()
    {
        Recordset rs = five();
        rs.MoveLast();
        Recordset clone = rs.Clone();
        // The clone's cursor does not copy the source's position on row 5.
        QCOMPARE(clone.AbsolutePosition(), 1); // a clone starts on the first row
        QVERIFY(clone.Find(QStringLiteral("凭证连续编号=30")));
        clone.MoveNext();
        // Moving the clone left the source on row 5; the clone went from row 3 to row 4.
        QCOMPARE(rs.AbsolutePosition(), 5);
        QCOMPARE(clone.AbsolutePosition(), 4);
        clone.Close();
        QCOMPARE(rs.Value(0).toInt(), 50); // closing the clone leaves the original open
        QCOMPARE(rs.RecordCount(), 5);
    }

    // All rows are held in the recordset once it is open: later deletes, inserts, a dropped table
    // and a closed connection change neither the count nor the values.
    void rowsOutliveTheConnection()
    {
        test::TestDatabase db(test::TestDatabase::Content::Empty);
        db->executeScript(QStringLiteral("create table t(n integer); insert into t values (1),(2),(3);"));
        Recordset rs = db->Open(QStringLiteral("select n from t order by n"));
        rs.MoveNext();
        db->Execute(QStringLiteral("delete from t where n=3"));
        db->Execute(QStringLiteral("insert into t values (4)"));
        db->Execute(QStringLiteral("drop table t"));
        // Still 3 rows even though one row was deleted and another inserted.
        QCOMPARE(rs.RecordCount(), 3);
        QCOMPARE(rs.AbsolutePosition(), 2);
        db->close();
        // The connection is closed, yet the last row is still read, and it holds 3, the value
        // deleted from the table.
        rs.MoveLast();
        QCOMPARE(rs.Value(0).toInt(), 3);
    }

    // Field names come back exactly as the query spelled them, including a run of three blanks.
    void fieldsByIndexOrNameWithBlanksKept()
    {
        Recordset rs = open(QStringLiteral("select n as [凭证连续编号], 'x' as [汇   率], null as [摘 要] from t"));
        QCOMPARE(rs.FieldCount(), 3);
        QCOMPARE(rs.FieldName(1), QStringLiteral("汇   率"));
        QCOMPARE(rs.FieldName(2), QStringLiteral("摘 要"));
        QCOMPARE(rs.Value(QStringLiteral("汇   率")).toString(), QStringLiteral("x"));
        // Name lookup does not collapse blanks, so the single-blank spelling is not found and
        // gives -1.
        QCOMPARE(rs.FieldIndex(QStringLiteral("汇 率")), -1);
        QVERIFY(rs.Value(2).isNull());
        // Value gives a null QVariant for NULL, while Text turns it into a QString.
        QCOMPARE(rs.Text(QStringLiteral("摘 要")), QString()); // NULL reads as an empty text
        // Index 3 is past the three fields and throws; an unknown name throws as well.
        QVERIFY_THROWS_EXCEPTION(Error, rs.Value(3));
        QVERIFY_THROWS_EXCEPTION(Error, rs.Value(QStringLiteral("nope")));
    }

    void getRowsReadsFromTheCurrentRow()
    {
        Recordset rs = five();
        rs.MoveNext();
        // GetRows(n) reads up to n rows starting at the current row and moves past them: from row
        // 2 it returns 20 and 30 and leaves the cursor on row 4.
        const auto two = rs.GetRows(2);
        QCOMPARE(two.size(), 2);
        QCOMPARE(two.at(0).at(0).toInt(), 20);
        QCOMPARE(rs.AbsolutePosition(), 4);
        // A count larger than the rows left returns only what remains, here rows 4 and 5, and
        // leaves the cursor at EOF.
        const auto rest = rs.GetRows(10000);
        QCOMPARE(rest.size(), 2);
        QVERIFY(rs.Eof());
    }

    // Every kind of value a driver returns reads back as it was stored, beside
    // a twin that compares equal or close to it (repeated values are stored once).
    void valuesReadBackAsStored_data()
    {
        // Each row pairs a value with a twin that QVariant == might take as equal; same() must
        // still tell them apart after a round trip.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("twin");
        // QVariant(QMetaType) makes a null value that keeps its type, unlike QVariant(), which has
        // no type.
        const auto null = [](QMetaType t) { return QVariant(t); };
        const double inf = std::numeric_limits<double>::infinity();
        const QDateTime instant(QDate(2026, 11, 30), QTime(23, 59, 59, 999), Qt::UTC);
        // An untyped empty value against a null text: the types differ even though both are null.
        QTest::newRow("no value") << QVariant() << null(QMetaType::fromType<QString>());
        QTest::newRow("null text") << null(QMetaType::fromType<QString>()) << QVariant(QString());
        QTest::newRow("null int") << null(QMetaType::fromType<int>()) << QVariant(0);
        QTest::newRow("null double") << null(QMetaType::fromType<double>()) << QVariant(0.0);
        QTest::newRow("null date") << null(QMetaType::fromType<QDate>()) << QVariant(QDate());
        QTest::newRow("null date-time") << null(QMetaType::fromType<QDateTime>()) << QVariant(QDateTime());
        QTest::newRow("null bytes") << null(QMetaType::fromType<QByteArray>()) << QVariant(QByteArray());
        // The same number, but as an int and as a qlonglong, so the type must survive.
        QTest::newRow("int") << QVariant(-42) << QVariant(qlonglong(-42));
        QTest::newRow("int limits") << QVariant(std::numeric_limits<int>::min()) << QVariant(std::numeric_limits<int>::max());
        QTest::newRow("qlonglong limits") << QVariant(std::numeric_limits<qlonglong>::min())
                                          << QVariant(std::numeric_limits<qlonglong>::max());
        QTest::newRow("unsigned") << QVariant(std::numeric_limits<uint>::max())
                                  << QVariant(std::numeric_limits<qulonglong>::max());
        QTest::newRow("bool") << QVariant(true) << QVariant(false);
        QTest::newRow("bool and one") << QVariant(true) << QVariant(1);
        QTest::newRow("small numbers") << QVariant(qlonglong(-1)) << QVariant(15);
        QTest::newRow("double") << QVariant(1234.5) << QVariant(1e-310);
        QTest::newRow("money") << QVariant(2939840.53) << QVariant(-0.01);
        QTest::newRow("nearly money") << QVariant(0.1 + 0.2) << QVariant(1e15);
        // The two zeros compare equal but differ in their sign bit.
        QTest::newRow("negative zero") << QVariant(-0.0) << QVariant(0.0);
        // A NaN with a payload against a negative quiet NaN; only the bitwise check in same()
        // separates them.
        QTest::newRow("NaN") << QVariant(std::nan("1")) << QVariant(-std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("infinity") << QVariant(inf) << QVariant(-inf);
        // A float must come back as a float, not widened to a double.
        QTest::newRow("float") << QVariant(1.5f) << QVariant(1.5);
        // An empty text against a null one.
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QVariant(QString());
        QTest::newRow("text case") << QVariant(QStringLiteral("库存现金")) << QVariant(QStringLiteral("库存现金 "));
        // 70000 characters, more than fit in 16 bits of length, against a twin one character
        // shorter.
        QTest::newRow("long text") << QVariant(QString(70000, QChar(u'账'))) << QVariant(QString(69999, QChar(u'账')));
        QTest::newRow("surrogate pair") << QVariant(QStringLiteral("\U00020000\U0001D11E")) << QVariant(QStringLiteral("\U00020000"));
        // Lone surrogate halves must come back unchanged, not replaced during encoding.
        QTest::newRow("unpaired surrogate") << QVariant(QString(QChar(0xD800))) << QVariant(QString(QChar(0xDC00)));
        // The text "10" against the integer 10: the type is kept, not guessed from the content.
        QTest::newRow("number as text") << QVariant(QStringLiteral("10")) << QVariant(10);
        QTest::newRow("date") << QVariant(QDate(2026, 11, 30)) << QVariant(QStringLiteral("2026-11-30"));
        QTest::newRow("invalid date") << QVariant(QDate()) << QVariant(QDate(1, 1, 1));
        QTest::newRow("date far back") << QVariant(QDate(-4713, 1, 2)) << QVariant(QDate(9999, 12, 31));
        // One instant in UTC and at +8 hours; the value must keep its own offset.
        QTest::newRow("date-time zones") << QVariant(instant) << QVariant(instant.toOffsetFromUtc(8 * 3600));
        QTest::newRow("date-time local") << QVariant(instant.toLocalTime()) << QVariant(instant);
        QTest::newRow("date-time named zone") << QVariant(instant.toTimeZone(QTimeZone("Asia/Shanghai")))
                                              << QVariant(instant.toOffsetFromUtc(8 * 3600));
        QTest::newRow("time") << QVariant(QTime(23, 59, 59, 999)) << QVariant(QTime());
        QTest::newRow("bytes") << QVariant(QByteArray("\0\xff", 2)) << QVariant(QByteArray("", 0));
        // Empty bytes against null bytes.
        QTest::newRow("empty bytes") << QVariant(QByteArray("")) << QVariant(QByteArray());
        QTest::newRow("text list") << QVariant(QStringList{QStringLiteral("a")}) << QVariant(QStringList());
    }

    void valuesReadBackAsStored()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, twin);
        // The rows hold 3, 2 and 4 values against 3 columns, so a short row and a row longer than
        // the field list are both stored.
        const QList<QVariantList> rows{{value, twin, value}, {twin, value}, {value, value, twin, twin}};
        Recordset built = [&] {
            Recordset::Builder b({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
            for (const QVariantList &row : rows)
                b.addRow(row);
            return b.finish();
        }();
        // The recordset made directly from rows and the one from the Builder must read the same.
        // The loop variable is a copy, so each gets its own cursor.
        for (Recordset rs : {Recordset({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, rows), built}) {
            QCOMPARE(rs.RecordCount(), rows.size());
            for (const QVariantList &row : rows) {
                for (int i = 0; i < 3; ++i) {
                    // QList::value(i) gives an invalid QVariant past the end, which is what the
                    // recordset must read for a cell the row never had.
                    const QVariant expected = row.value(i); // past a short row: no value, as before
                    QVERIFY2(same(rs.Value(i), expected), shown(rs.Value(i)) + " read, stored " + shown(expected));
                }
                rs.MoveNext();
            }
            rs.MoveFirst();
            // With no count, GetRows reads from the current row to the end, which after MoveFirst
            // means every row.
            const QList<QVariantList> back = rs.GetRows();
            QCOMPARE(back.size(), rows.size());
            for (int r = 0; r < rows.size(); ++r) {
                // Row lengths come back as stored, 2 and 4, not padded or cut to the 3 columns.
                QCOMPARE(back.at(r).size(), rows.at(r).size());
                for (int i = 0; i < rows.at(r).size(); ++i)
                    QVERIFY2(same(back.at(r).at(i), rows.at(r).at(i)), shown(back.at(r).at(i)));
            }
        }
    }

    // Many distinct texts among repeated ones, as a month's voucher numbers
    // among its account titles: each row keeps its own, and Find sees them.
    void manyDistinctTextsAmongRepeats()
    {
        // 20000 rows: a distinct text in the first column and only 7 distinct texts repeated in
        // the second.
        Recordset::Builder b({QStringLiteral("凭证编号"), QStringLiteral("收付科目"), QStringLiteral("n")});
        const int count = 20000;
        for (int i = 0; i < count; ++i)
            b.addRow({QStringLiteral("记-%1").arg(i), QStringLiteral("科目%1").arg(i % 7), i});
        Recordset rs = b.finish();
        // The copy is taken before any move, so it stays on row 1 until its own Find.
        Recordset copy = rs;
        QCOMPARE(rs.RecordCount(), count);
        // Samples rows 0, 997, …, 19940, twenty-one in all.
        for (int i = 0; i < count; i += 997) {
            rs.MoveFirst();
            // MoveFirst followed by Move(i) lands on the 0-based row i, which is AbsolutePosition
            // i+1; the last sample, 19940, leaves rs on 19941.
            rs.Move(i);
            QCOMPARE(rs.Text(0), QStringLiteral("记-%1").arg(i));
            QCOMPARE(rs.Text(1), QStringLiteral("科目%1").arg(i % 7));
            QCOMPARE(rs.Value(2), QVariant(i));
        }
        // The search starts on row 1 and scans all the way to row 20000.
        QVERIFY(copy.Find(QStringLiteral("凭证编号='记-19999'")));
        QCOMPARE(copy.AbsolutePosition(), count);
        QCOMPARE(rs.AbsolutePosition(), 19941); // copies keep their own cursor on the shared rows
    }

    void closedRecordset()
    {
        Recordset rs = five();
        Recordset copy = rs;
        rs.Close();
        QVERIFY(!rs.isOpen());
        // A closed recordset reports -1, unlike the 0 of an open empty one.
        QCOMPARE(rs.RecordCount(), -1);
        // Moves on a closed recordset throw.
        QVERIFY_THROWS_EXCEPTION(Error, rs.MoveFirst());
        QCOMPARE(copy.RecordCount(), 5); // copies keep the rows
    }
};

QTEST_GUILESS_MAIN(TstRecordset)
#include "tst_recordset.moc"
