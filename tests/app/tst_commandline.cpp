// The korvada tool on bad input: one line naming what failed, a failing exit
// status, no password shown and no file created or changed.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TstCommandLine : public QObject
{
    Q_OBJECT

    QString m_tool;
    QTemporaryDir m_dir;

    struct Run
    {
        int status;
        QString out;
        QString err;
    };

    Run run(const QStringList &args)
    {
        QProcess p;
        p.start(m_tool, args);
        if (!p.waitForFinished(60000))
            qFatal("korvada did not finish: %s", qPrintable(args.join(u' ')));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot); }

private slots:
    void initTestCase()
    {
        m_tool = qEnvironmentVariable("KORVADA_BINARY_DIR") + QStringLiteral("/src/app/korvada");
        if (!QFile::exists(m_tool))
            QSKIP("the korvada tool is not built");
        QFile text(m_dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a database\n");
    }

    void badInputFailsWithOneLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mentions");
        QTest::addColumn<int>("status");
        const QString dir = m_dir.path();
        QTest::newRow("missing file") << QStringList{"count", "--db", dir + "/missing.sqlite"} << "does not exist" << 1;
        QTest::newRow("not sqlite") << QStringList{"count", "--db", dir + "/notes.txt"} << "not an SQLite database" << 1;
        QTest::newRow("folder") << QStringList{"count", "--db", dir} << "directory" << 1;
        QTest::newRow("unreachable server")
            << QStringList{"count", "--odbc", "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1;DATABASE=账套;UID=sa;PWD=Top$ecret9;TDS_Version=7.4"}
            << "Cannot connect to SQL Server" << 1;
        QTest::newRow("wrong odbc string") << QStringList{"count", "--odbc", "SERVER=nowhere;PWD=Top$ecret9"} << "SQL Server" << 1;
        QTest::newRow("no database") << QStringList{"count"} << "--db" << 2;
        QTest::newRow("both databases") << QStringList{"count", "--db", "x", "--odbc", "y"} << "either" << 2;
        QTest::newRow("unknown option") << QStringList{"demo-db", dir + "/new.sqlite", "--cuont", "5"} << "--cuont" << 2;
        QTest::newRow("bad month") << QStringList{"demo-db", dir + "/new.sqlite", "--month", "2026-13"} << "YYYY-MM" << 2;
        QTest::newRow("existing file") << QStringList{"demo-db", dir + "/notes.txt"} << "--overwrite" << 1;
        QTest::newRow("missing folder") << QStringList{"demo-db", dir + "/no/x.sqlite"} << "does not exist" << 1;
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command" << 2;
        QTest::newRow("flag with a value") << QStringList{"list", "--db", "x", "--json=yes"} << "unexpected value after --json" << 2;
        QTest::newRow("missing value") << QStringList{"list", "--db"} << "missing value after --db" << 2;
    }

    void badInputFailsWithOneLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        QFETCH(int, status);
        const QStringList before = entries();
        QFile notes(m_dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::ReadOnly));
        const QByteArray notesBefore = notes.readAll();
        notes.close();

        const Run r = run(args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(mentions), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("Top$ecret9")), qPrintable(r.err));
        if (status == 1)
            QVERIFY2(r.err.trimmed().count(u'\n') == 0, qPrintable(r.err));
        if (status == 2)
            QVERIFY2(r.err.contains(QStringLiteral("usage: korvada")), qPrintable(r.err));
        QCOMPARE(entries(), before);
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), notesBefore);
    }

    // Every command explains itself and every option it takes; the manual in
    // docs/ is what the tool writes from the same tables.
    void helpDescribesEveryOption()
    {
        const Run top = run({QStringLiteral("--help")});
        QCOMPARE(top.status, 0);
        QStringList commands;
        for (const QString &line : top.out.split(u'\n')) {
            if (line.startsWith(QStringLiteral("  ")) && line.size() > 2 && line.at(2).isLetter())
                commands << line.mid(2).section(u' ', 0, 0);
        }
        QVERIFY2(commands.contains(QStringLiteral("print")) && commands.contains(QStringLiteral("list")), qPrintable(top.out));
        for (const QString &command : std::as_const(commands)) {
            const Run help = run({command, QStringLiteral("--help")});
            QVERIFY2(help.status == 0, qPrintable(command + u'\n' + help.err));
            QVERIFY2(help.out.startsWith(QStringLiteral("usage: korvada ") + command), qPrintable(help.out));
            int options = 0;
            static const QRegularExpression described(QStringLiteral("^  --\\S+( \\S+)?  +\\S"));
            for (const QString &line : help.out.split(u'\n')) {
                if (!line.startsWith(QStringLiteral("  --")))
                    continue;
                ++options;
                QVERIFY2(described.match(line).hasMatch(), qPrintable(command + QStringLiteral(": no description: ") + line));
            }
            QVERIFY2(options >= 2, qPrintable(help.out));
        }
        QCOMPARE(run({QStringLiteral("help"), QStringLiteral("list")}).out, run({QStringLiteral("list"), QStringLiteral("-h")}).out);

        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^korvada \\d+\\.\\d+\\.\\d+\n$")).match(version.out).hasMatch(),
                 qPrintable(version.out));

        QFile manual(qEnvironmentVariable("KORVADA_SOURCE_DIR") + QStringLiteral("/docs/korvada.1"));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        QVERIFY2(QString::fromUtf8(manual.readAll()) == run({QStringLiteral("help"), QStringLiteral("--man")}).out,
                 "docs/korvada.1 is out of date: cmake --build build --target man");
    }

    // Ctrl-C while the demo database is being built leaves no temporary file.
    void demoDbInterruptedLeavesNothing()
    {
        const QStringList before = entries();
        QProcess p;
        p.start(m_tool, {QStringLiteral("demo-db"), m_dir.filePath(QStringLiteral("big.sqlite")), QStringLiteral("--count"),
                         QStringLiteral("1000000")});
        QVERIFY(p.waitForStarted());
        // Wait until the temporary database exists, so the signal lands while it is written.
        QTRY_VERIFY_WITH_TIMEOUT(entries().size() > before.size(), 20000);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(entries(), before);
    }

    void demoDbThenCount()
    {
        const QString path = m_dir.filePath(QStringLiteral("demo.sqlite"));
        const Run made = run({QStringLiteral("demo-db"), path, QStringLiteral("--count"), QStringLiteral("40"),
                              QStringLiteral("--month"), QStringLiteral("2026-02"), QStringLiteral("--seed"), QStringLiteral("7")});
        QVERIFY2(made.status == 0, qPrintable(made.err));
        const Run counted = run({QStringLiteral("count"), QStringLiteral("--db"), path});
        QVERIFY2(counted.status == 0, qPrintable(counted.err));
        QVERIFY2(counted.out.startsWith(QStringLiteral("40 vouchers")), qPrintable(counted.out));
        QCOMPARE(run({QStringLiteral("demo-db"), path}).status, 1);
        QCOMPARE(run({QStringLiteral("demo-db"), path, QStringLiteral("--overwrite"), QStringLiteral("--count"), QStringLiteral("3")}).status, 0);
        QVERIFY(run({QStringLiteral("count"), QStringLiteral("--db"), path}).out.startsWith(QStringLiteral("3 vouchers")));
        QFile::remove(path);
    }
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
