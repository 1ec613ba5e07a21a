// Option values the tool refuses before it touches a database or a file:
// numbers that are not finite or out of range, dates that are not real,
// a demo database too large to be one.
#include "support/ToolRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace korvada;

class TestOptionValues : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        if (test::toolPath().isEmpty())
            QSKIP("the korvada tool is not built");
    }

    void refusedWithUsageError_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mentions");
        // The database and PDF paths name files that do not exist yet inside m_dir, so a refusal
        // that comes too late shows up as a created file in the final check of
        // refusedWithUsageError.
        const QString db = m_dir.filePath(QStringLiteral("none.sqlite"));
        const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
        const QStringList print{QStringLiteral("print"), QStringLiteral("--db"), db, QStringLiteral("--pdf"), pdf};
        // Rows whose mention includes the quoted value require the message to repeat the value as
        // given. For example, "--zoom: 'nan'" must appear for --zoom=nan.
        QTest::newRow("zoom nan") << print + QStringList{"--zoom=nan"} << "--zoom: 'nan'";
        QTest::newRow("zoom inf") << print + QStringList{"--zoom=inf"} << "--zoom: 'inf'";
        // 1e999 is past the range of a double. Only the option name is required in the message,
        // not the quoted value.
        QTest::newRow("zoom 1e999") << print + QStringList{"--zoom=1e999"} << "--zoom";
        QTest::newRow("account font nan") << print + QStringList{"--account-font=nan"} << "--account-font: 'nan'";
        QTest::newRow("account font 1e308") << print + QStringList{"--account-font=1e308"} << "--account-font";
        QTest::newRow("summarise nan") << print + QStringList{"--summarise=nan"} << "--summarise: 'nan'";
        // A fractional value for --summarise is refused. The row checks only that the option is
        // named.
        QTest::newRow("summarise 2.5") << print + QStringList{"--summarise=2.5"} << "--summarise";
        // The leading minus makes this a negative year. It is passed as a separate argument rather
        // than with "=", and the message must quote it whole.
        QTest::newRow("negative year") << print + QStringList{"--from", "-2026-11-01"} << "--from: '-2026-11-01'";
        QTest::newRow("30 February") << print + QStringList{"--to", "2026-02-30"} << "--to: '2026-02-30'";
        QTest::newRow("list negative year")
            << QStringList{"list", "--db", db, "--from", "-2026-11-01"} << "--from: '-2026-11-01'";
        // The demo-db rows share one target file name, and none of them may create it.
        QTest::newRow("demo count 1e8")
            << QStringList{"demo-db", m_dir.filePath(QStringLiteral("big.sqlite")), "--count", "100000000"}
            << "--count: '100000000'";
        QTest::newRow("demo count negative")
            << QStringList{"demo-db", m_dir.filePath(QStringLiteral("big.sqlite")), "--count", "-5"} << "--count";
        QTest::newRow("demo month -2026")
            << QStringList{"demo-db", m_dir.filePath(QStringLiteral("big.sqlite")), "--month", "-2026-11"} << "--month";
    }

    // Each row is one separate run of the tool. m_dir is shared by all rows, so a file left by one
    // row would also fail the rows after it.
    void refusedWithUsageError()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        const test::ToolRun r = test::runTool(args);
        // Exit status 2 is the status these rows expect for a usage error. It differs from status
        // 1, which other tool tests use for failures at run time.
        QCOMPARE(r.status, 2);
        // The mention is a plain substring, not a pattern. On failure the whole of stderr is
        // printed.
        QVERIFY2(r.err.contains(mentions), qPrintable(r.err));
        // An empty m_dir proves that no database, PDF or demo file was created. On failure the
        // leftover names are listed.
        QVERIFY2(QDir(m_dir.path()).isEmpty(), qPrintable(QDir(m_dir.path()).entryList().join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestOptionValues)
#include "tst_optionvalues.moc"
