// The korvada tool on bad input: one line naming what failed, a failing exit
// status, no password shown and no file created or changed.
#include <korvada/Connection.h>
#include "support/PdfText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <csignal>

using korvada::Connection;

// A QtTest class that runs the built korvada binary as a child process and checks its exit status,
// its stdout and stderr text, and the files around it afterwards. initTestCase must run first: it
// finds the binary, writes the notes.txt fixture, points the tool's settings at a temporary
// folder, forces an English locale and builds the shared demo database that most tests read or
// copy.
class TstCommandLine : public QObject
{
    Q_OBJECT

    QString m_tool;
    // Holds only notes.txt. entries() lists this folder before and after a run, so any file a
    // failing command leaves here fails the test. Tests that are meant to create files write under
    // m_work instead.
    QTemporaryDir m_dir;
    QTemporaryDir m_work;     // databases and outputs of the tests that need one
    QTemporaryDir m_settings; // the runs' own INI files, not the user's
    // Tests that only read use this file directly. Tests that may write go through demoCopy, so
    // its bytes stay as initTestCase made them, and conventions compares those bytes before and
    // after each run.
    QString m_demo;           // 40 vouchers of 2026-11, no settings table

    // The outcome of one finished tool run, with both output streams decoded as UTF-8 so Chinese
    // messages compare equal to the QString literals.
    struct Run
    {
        // The exit code after a normal exit, or -1 if the process crashed or was killed by a
        // signal, so a crash never matches an expected 0, 1 or 2.
        int status;
        QString out;
        QString err;
    };

    // Blocks for up to 60 seconds. A run that has not finished by then aborts the whole test
    // binary through qFatal, naming the arguments, instead of failing a single row.
    Run run(const QStringList &args)
    {
        QProcess p;
        p.start(m_tool, args);
        if (!p.waitForFinished(60000))
            qFatal("korvada did not finish: %s", qPrintable(args.join(u' ')));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Hidden entries are listed too, so a leftover dot-file or temporary database counts as a
    // change; callers compare whole lists before and after a run.
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot); }

    // Returns an empty array when the file cannot be opened, so a missing file and an empty file
    // read the same; callers only compare bytes before and after a run.
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A copy of the demo database to change or to print from.
    QString demoCopy(const QString &name)
    {
        const QString path = m_work.filePath(name);
        // QFile::copy refuses to overwrite an existing target, so without this removal a second
        // data row reusing the same name would hit the qFatal below.
        QFile::remove(path);
        if (!QFile::copy(m_demo, path))
            qFatal("cannot copy the demo database");
        return path;
    }

    // Columns a terminal gives the fixture's characters: CJK and fullwidth
    // forms two, combining accents none.
    static int columns(const QString &text)
    {
        int n = 0;
        for (const char32_t c : text.toUcs4()) {
            if (c >= 0x300 && c <= 0x36f)
                continue;
            n += (c >= 0x3000 && c <= 0x9fff) || (c >= 0xff01 && c <= 0xff60) ? 2 : 1;
        }
        return n;
    }

private slots:
    void initTestCase()
    {
        // If KORVADA_BINARY_DIR is unset, this resolves to "/src/app/korvada", which normally does
        // not exist, and the QSKIP below then skips every test of the class.
        m_tool = qEnvironmentVariable("KORVADA_BINARY_DIR") + QStringLiteral("/src/app/korvada");
        if (!QFile::exists(m_tool))
            QSKIP("the korvada tool is not built");
        // A plain text file whose path is used as a --db argument to provoke the "not an SQLite
        // database" error, and whose bytes badInputFailsWithOneLine checks are never changed.
        QFile text(m_dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a database\n");
        // QProcess children inherit this process's environment by default, so every run stores its
        // INI settings in m_settings rather than the user's.
        qputenv("KORVADA_SETTINGS_DIR", QFile::encodeName(m_settings.path()));
        // The tool's language follows the locale: every run here is English unless it says otherwise.
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            qunsetenv(name);
        // LANG is set only after LANGUAGE, LC_ALL and LC_MESSAGES are removed, because those take
        // precedence over LANG when a locale for messages is chosen.
        qputenv("LANG", "C.UTF-8");
        m_demo = m_work.filePath(QStringLiteral("demo.sqlite"));
        // The shared database depends on two facts used by later tests: 40 vouchers, all in
        // 2026-11, which printSeveralPagesASheet expects; and no vouchers in 2026-12, which the
        // empty-selection rows rely on.
        const Run made = run({QStringLiteral("demo-db"), m_demo, QStringLiteral("--count"), QStringLiteral("40"),
                              QStringLiteral("--month"), QStringLiteral("2026-11")});
        QVERIFY2(made.status == 0, qPrintable(made.err));
    }

    // Rows give the arguments, a text stderr must contain, and the exit status. Status 1 marks a
    // failure found while working (files, servers); status 2 marks a usage error. Paths point into
    // m_dir, so a file created by mistake shows up in entries().
    void badInputFailsWithOneLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mentions");
        QTest::addColumn<int>("status");
        const QString dir = m_dir.path();
        QTest::newRow("missing file") << QStringList{"count", "--db", dir + "/missing.sqlite"} << "does not exist" << 1;
        QTest::newRow("not sqlite") << QStringList{"count", "--db", dir + "/notes.txt"} << "not an SQLite database" << 1;
        QTest::newRow("folder") << QStringList{"count", "--db", dir} << "directory" << 1;
        // The password Top$ecret9 appears in the connection strings so that the test can check it
        // is absent from stderr. The server is port 1 on the local host.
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
        // notes.txt is not a database, yet --per-sheet 4 must be reported with usage status 2, so
        // the option has to be rejected before the database is opened.
        QTest::newRow("four pages a sheet")
            << QStringList{"print", "--db", dir + "/notes.txt", "--pdf", dir + "/out.pdf", "--per-sheet", "4"} << "--per-sheet" << 2;
    }

    void badInputFailsWithOneLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        QFETCH(int, status);
        // Snapshots the folder listing and the bytes of notes.txt, so the run cannot create,
        // delete or rewrite anything in m_dir unnoticed.
        const QStringList before = entries();
        QFile notes(m_dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::ReadOnly));
        const QByteArray notesBefore = notes.readAll();
        notes.close();

        const Run r = run(args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(mentions), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("Top$ecret9")), qPrintable(r.err));
        // trimmed() drops the final newline, so a one-line message ends up with zero newlines; a
        // second line, such as a stack of causes, would fail this check.
        if (status == 1)
            QVERIFY2(r.err.trimmed().count(u'\n') == 0, qPrintable(r.err));
        // Usage errors, unlike runtime failures, must end by pointing to help, which starts with
        // "Try 'korvada".
        if (status == 2)
            QVERIFY2(r.err.contains(QStringLiteral("Try 'korvada")), qPrintable(r.err));
        QCOMPARE(entries(), before);
        // notes was closed above and is reopened here to read its bytes again after the run.
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), notesBefore);
    }

    // As git and coreutils answer: what is wrong in the first line, a guess
    // at a mistyped command or option, then where to read more; a reversed
    // range is a usage error and an empty selection says what was searched.
    void conventions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("first");
        // Empty means the error has exactly two lines, the message and the help pointer; non-empty
        // means three lines, with this hint in the middle.
        QTest::addColumn<QString>("hint"); // the second line; empty: none
        // The shared database, not a copy, because conventions checks that its bytes are unchanged
        // after every row.
        const QString db = m_demo;
        // No row may create this file; conventions checks that it does not exist afterwards.
        const QString pdf = m_work.filePath(QStringLiteral("never.pdf"));
        QTest::newRow("mistyped command") << QStringList{"lst"} << 2 << "korvada: unknown command 'lst'"
                                          << "Did you mean 'list'?";
        // A prefix that matches two commands must name both, joined with "or".
        QTest::newRow("command prefix") << QStringList{"prin"} << 2 << "korvada: unknown command 'prin'"
                                        << "Did you mean 'print' or 'printer'?";
        QTest::newRow("help of a mistyped command") << QStringList{"help", "lsit"} << 2
                                                    << "korvada: unknown command 'lsit'" << "Did you mean 'list'?";
        QTest::newRow("nothing like it") << QStringList{"frobnicate"} << 2 << "korvada: unknown command 'frobnicate'" << "";
        QTest::newRow("mistyped option") << QStringList{"list", "--db", db, "--form", "2026-11-01"} << 2
                                         << "korvada list: unknown option --form" << "Did you mean --from?";
        QTest::newRow("two options near") << QStringList{"overlay", "show", "--db", db, "--form", "x"} << 2
                                          << "korvada overlay: unknown option --form" << "Did you mean --from or --format?";
        QTest::newRow("mistyped action") << QStringList{"overlay", "shwo", "--db", db} << 2
                                         << "korvada overlay: unknown action 'shwo': show, set, save, use, list, preview, calibrate or fit-form"
                                         << "Did you mean 'show'?";
        QTest::newRow("reversed range, list")
            << QStringList{"list", "--db", db, "--from", "2026-11-30", "--to", "2026-11-01"} << 2
            << "korvada list: the date range 2026-11-30 to 2026-11-01 is reversed" << "";
        QTest::newRow("reversed range, print")
            << QStringList{"print", "--db", db, "--from", "2026-11-30", "--to", "2026-11-01", "--pdf", pdf} << 2
            << "korvada print: the date range 2026-11-30 to 2026-11-01 is reversed" << "";
        // "100" following --summarise is taken as its level and rejected as out of range, rather
        // than being read as a separate argument.
        QTest::newRow("summarise level as next argument")
            << QStringList{"print", "--db", db, "--summarise", "100", "--pdf", pdf} << 2
            << "korvada print: --summarise: '100' is not a whole number from 1 to 99" << "";
        QTest::newRow("demo-db refuses --db") << QStringList{"demo-db", "--db", m_work.filePath("x.sqlite")} << 2
                                             << "korvada demo-db: give a PATH for SQLite or --pg for PostgreSQL" << "";
        // A runtime failure with status 1: exactly one line and no help pointer.
        QTest::newRow("demo-db on a folder")
            << QStringList{"demo-db", m_work.path()} << 1
            << QStringLiteral("korvada demo-db: Cannot create the demo database %1: it is a folder; name a file in it").arg(m_work.path())
            << "";
        // An empty selection is a failure (status 1), and its line repeats the searched range,
        // followed by the tool's own "no records" text in parentheses.
        QTest::newRow("empty range")
            << QStringList{"list", "--db", db, "--from", "2026-12-01", "--to", "2026-12-31"} << 1
            << "korvada list: no vouchers between 2026-12-01 and 2026-12-31 (No matching records were found. Please check!)"
            << "";
        // With a single day, the line says "on" instead of "between", and it lists the filters
        // that were used.
        QTest::newRow("empty day with a filter")
            << QStringList{"list", "--db", db, "--from", "2026-12-01", "--to", "2026-12-01", "--kind", "收", "--unprinted"} << 1
            << "korvada list: no vouchers on 2026-12-01 with --kind 收 --unprinted (No matching records were found. Please check!)"
            << "";
    }

    // One language per run, from --language, else the locale: the list's
    // header and printed flag and the empty selection's line; --json keeps
    // its English keys and values in every language.
    void languages_data()
    {
        QTest::addColumn<QStringList>("language"); // arguments added to the runs
        QTest::addColumn<QByteArray>("locale");    // LANG of the runs
        QTest::addColumn<QStringList>("header");   // first and last column
        QTest::addColumn<QStringList>("flags");    // printed, not printed
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("printed"); // print's result line, %1 the PDF
        QTest::addColumn<QStringList>("usage"); // a usage error and its pointer to help
        // The first and last words of the list's header line in each language.
        const QStringList english{"position", "printed"}, chinese{"序号", "已打印"};
        const QStringList yesNo{"yes", "no"}, shiFou{"是", "否"};
        const QString emptyEnglish =
            "korvada list: no vouchers between 2026-12-01 and 2026-12-31 (No matching records were found. Please check!)";
        const QString emptyChinese = "korvada list: 没有选出凭证（2026-12-01 至 2026-12-31） (没有找到匹配的记录,请检查!)";
        // %1 is filled with the escaped PDF path; the voucher, page and run counts may be any
        // numbers.
        const QString printedEnglish = "^\\d+ vouchers, \\d+ pages printed to %1, logged as run \\d+$";
        const QString printedChinese = "^\\d+ 张凭证，\\d+ 页，已打印到 %1，记录为打印 \\d+$";
        const QStringList usageEnglish{"korvada print: --to: '2026-13-01' is not a date (YYYY-MM-DD)",
                                       "Try 'korvada print --help'."};
        const QStringList usageChinese{"korvada print: --to：'2026-13-01' 不是日期（YYYY-MM-DD）",
                                       "请参阅 'korvada print --help'。"};
        // The four rows show that the locale chooses the language, and that --language overrides
        // it in either direction, in both its separate and its joined form.
        QTest::newRow("C locale") << QStringList{} << QByteArray("C.UTF-8") << english << yesNo << emptyEnglish
                                  << printedEnglish << usageEnglish;
        QTest::newRow("Chinese locale") << QStringList{} << QByteArray("zh_CN.UTF-8") << chinese << shiFou << emptyChinese
                                        << printedChinese << usageChinese;
        QTest::newRow("--language English, Chinese locale")
            << QStringList{"--language", "English"} << QByteArray("zh_CN.UTF-8") << english << yesNo << emptyEnglish
            << printedEnglish << usageEnglish;
        QTest::newRow("--language=chinese, English locale")
            << QStringList{"--language=chinese"} << QByteArray("en_GB.UTF-8") << chinese << shiFou << emptyChinese
            << printedChinese << usageChinese;
    }

    void languages()
    {
        QFETCH(QStringList, language);
        QFETCH(QByteArray, locale);
        QFETCH(QStringList, header);
        QFETCH(QStringList, flags);
        QFETCH(QString, empty);
        QFETCH(QString, printed);
        QFETCH(QStringList, usage);
        const QByteArray before = qgetenv("LANG");
        qputenv("LANG", locale);
        // The guard puts LANG back even when a QCOMPARE returns early, so later tests still run
        // under C.UTF-8.
        const auto restore = qScopeGuard([&] { qputenv("LANG", before); });
        const Run listed = run(QStringList{"list", "--db", m_demo, "--from", "2026-11-01", "--to", "2026-11-30"} + language);
        QVERIFY2(listed.status == 0, qPrintable(listed.err));
        // The first line is the header; the last line is the closing count line, which the loop
        // below skips.
        const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
        const QStringList heading = lines.value(0).split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(heading.value(0), header.at(0));
        QCOMPARE(heading.value(heading.size() - 1), header.at(1));
        QSet<QString> seen;
        // mid(1, size-2) skips the header and the closing line; the last word of each row is its
        // printed flag.
        for (const QString &line : lines.mid(1, lines.size() - 2))
            seen << line.split(u' ', Qt::SkipEmptyParts).last();
        // QSet::contains with a set checks that it is a subset: every flag seen must be one of
        // this language's two words, and at least one row must have been seen.
        QVERIFY2(!seen.isEmpty() && QSet<QString>(flags.begin(), flags.end()).contains(seen), qPrintable(listed.out));

        const Run none = run(QStringList{"list", "--db", m_demo, "--from", "2026-12-01", "--to", "2026-12-31"} + language);
        QCOMPARE(none.status, 1);
        QCOMPARE(none.err.trimmed(), empty);

        // The demo vouchers are unprinted, so the first of them must show "printed": false and
        // position 1 in English, whatever the language.
        const Run json = run(QStringList{"list", "--db", m_demo, "--json", "--from", "2026-11-01", "--to", "2026-11-05"} + language);
        QVERIFY2(json.status == 0, qPrintable(json.err));
        QVERIFY2(json.out.contains(QStringLiteral("\"printed\": false")) && json.out.contains(QStringLiteral("\"position\": 1")),
                 qPrintable(json.out));

        const QString pdf = m_work.filePath(QStringLiteral("language.pdf"));
        // A copy is used because print logs a run in the database; printing only 2026-11-01 keeps
        // the PDF small.
        const Run print = run(QStringList{"print", "--db", demoCopy(QStringLiteral("language.sqlite")), "--from", "2026-11-01",
                                          "--to", "2026-11-01", "--pdf", pdf}
                              + language);
        QVERIFY2(print.status == 0, qPrintable(print.err));
        const QRegularExpression line(printed.arg(QRegularExpression::escape(pdf)));
        QVERIFY2(line.match(print.out.trimmed()).hasMatch(), qPrintable(print.out));
        // Also asserts that the PDF was written, and clears the path for the next row and for the
        // usage check below, which must not create it.
        QVERIFY(QFile::remove(pdf));

        const Run mistaken = run(QStringList{"print", "--db", m_demo, "--to", "2026-13-01", "--pdf", pdf} + language);
        QCOMPARE(mistaken.status, 2);
        // Exactly two non-empty lines: the message and its pointer to help, both in the run's
        // language.
        QCOMPARE(mistaken.err.split(u'\n', Qt::SkipEmptyParts), usage);
    }

    // A text of the tool's own written without its Chinese would leave a
    // Chinese run speaking English on that line.
    void everyOwnTextHasChinese()
    {
        QTranslator chinese;
        // The compiled Chinese catalogue built next to the tool.
        QVERIFY(chinese.load(qEnvironmentVariable("KORVADA_BINARY_DIR") + QStringLiteral("/src/app/korvada_zh.qm")));
        const QDir sources(qEnvironmentVariable("KORVADA_SOURCE_DIR") + QStringLiteral("/src/app"));
        // Matches RunLanguage::tool( calls whose only argument is one or more adjacent string
        // literals, which C++ joins into a single text; calls built from anything else are not
        // matched.
        const QRegularExpression call(QStringLiteral("RunLanguage::tool\\(((?:\\s*\"(?:[^\"\\\\]|\\\\.)*\")+)\\s*\\)"));
        // Captures the inside of each literal, skipping escaped quotes, so the pieces can be
        // concatenated in source order.
        const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
        int texts = 0;
        for (const QString &name : sources.entryList({QStringLiteral("*.cpp")})) {
            const QString code = QString::fromUtf8(contents(sources.filePath(name)));
            for (const auto &m : call.globalMatch(code)) {
                QString text;
                for (const auto &part : literal.globalMatch(m.captured(1)))
                    text += part.captured(1);
                // Only \n, \" and \' are turned into their characters, giving the text the tool
                // uses as its lookup key; any other escape stays as written.
                text.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                    .replace(QStringLiteral("\\\""), QStringLiteral("\""))
                    .replace(QStringLiteral("\\'"), QStringLiteral("'"));
                ++texts;
                // QTranslator::translate returns an empty string when the catalogue has no entry
                // in context "tool", so an untranslated text fails with its file name and its
                // text.
                QVERIFY2(!chinese.translate("tool", text.toUtf8().constData()).isEmpty(),
                         qPrintable(name + QStringLiteral(": ") + text));
            }
        }
        // Guards against a vacuous pass: a wrong KORVADA_SOURCE_DIR or a regex that matches
        // nothing would otherwise check nothing at all.
        QVERIFY(texts > 100);
    }

    void conventions()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, first);
        QFETCH(QString, hint);
        const QByteArray before = contents(m_demo);
        const Run r = run(args);
        QStringList lines = r.err.split(u'\n');
        // Splitting on '\n' leaves an empty last element only when stderr ends with a newline; the
        // element is removed here so the lines can be counted.
        QCOMPARE(lines.takeLast(), QString()); // ends with a newline
        QVERIFY2(r.status == status, qPrintable(r.err));
        QCOMPARE(lines.value(0), first);
        if (status == 2) {
            // help and top-level unknown commands point to "korvada --help". Any other usage error
            // names its command: for example, list with --form must end with "Try 'korvada list
            // --help'.".
            const QString command = args.first() == QLatin1String("help") || lines.first().startsWith(QStringLiteral("korvada: "))
                ? QString()
                : args.first() + u' ';
            QCOMPARE(lines.last(), QStringLiteral("Try 'korvada %1--help'.").arg(command));
            QCOMPARE(lines.size(), hint.isEmpty() ? 2 : 3);
            if (!hint.isEmpty())
                QCOMPARE(lines.at(1), hint);
        } else {
            QCOMPARE(lines.size(), 1);
        }
        // Errors go to stderr only, whatever the status.
        QVERIFY(r.out.isEmpty());
        // No row, including the failing print rows, may write to the shared database or create
        // never.pdf.
        QVERIFY(contents(m_demo) == before);
        QVERIFY(!QFile::exists(m_work.filePath(QStringLiteral("never.pdf"))));
    }

    // "--summarise 2" is "--summarise=2", and "--summarise" alone still summarises.
    void summariseTakesItsLevelEitherWay_data()
    {
        // Four spellings: a separate level, a joined level, and --summarise with no level,
        // followed by another option or at the end.
        QTest::addColumn<QStringList>("summarise");
        QTest::newRow("separate") << QStringList{"--summarise", "2"};
        QTest::newRow("joined") << QStringList{"--summarise=2"};
        // --mono must not be taken as the level: a value beginning with "--" is a new option.
        QTest::newRow("alone, before an option") << QStringList{"--summarise", "--mono"};
        QTest::newRow("alone, last") << QStringList{"--summarise"};
    }

    void summariseTakesItsLevelEitherWay()
    {
        QFETCH(QStringList, summarise);
        // A fresh copy each row, since print writes a log of the run into the database.
        const QString db = demoCopy(QStringLiteral("summarise.sqlite"));
        const QString pdf = m_work.filePath(QStringLiteral("summarised.pdf"));
        const Run r = run(QStringList{"print", "--db", db, "--from", "2026-11-01", "--to", "2026-11-01", "--pdf", pdf}
                          + summarise);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("printed to")), qPrintable(r.out));
        QVERIFY(QFile::remove(pdf));
    }

    // demo-db's help lists only the database option it takes.
    void helpListsOnlyTheCommandsOptions()
    {
        const Run help = run({QStringLiteral("demo-db"), QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        // Option lines are indented by two spaces, so matching "  --db " tests the option list and
        // not a mention in prose.
        QVERIFY2(help.out.contains(QStringLiteral("  --pg STRING")), qPrintable(help.out));
        for (const char *option : {"  --db ", "  --odbc ", "  --workstation "})
            QVERIFY2(!help.out.contains(QLatin1String(option)), qPrintable(help.out));
        const Run top = run({QStringLiteral("--help")});
        // The top-level help gives a --pg example whose value starts with a quoted host= string.
        QVERIFY2(top.out.contains(QStringLiteral("--pg \"host=")), qPrintable(top.out));
    }

    // A password with blanks, quotes or separators never reaches a message,
    // whether the text parses or the server refuses it.
    void passwordsNeverShown_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("password");
        // Passwords with a blank, a quote, a double quote with '=', semicolons, braces, and a
        // backslash with CJK text, each of which can cut a connection string short if it is parsed
        // naively.
        const QStringList passwords{QStringLiteral("Qx7 Zr9kw Lm3"), QStringLiteral("Qx7'Zr9kw Lm3"),
                                    QStringLiteral("Qx7\"Zr9kw=Lm3"), QStringLiteral("Qx7;Zr9kw;Lm3"),
                                    QStringLiteral("Qx7}Zr9kw{Lm3"), QStringLiteral("Qx7\\Zr9kw 口令Lm3")};
        for (const QString &pw : passwords) {
            QString quoted = pw;
            // The backslash is doubled before quotes are escaped; in the other order, the
            // backslash added before a quote would be doubled too. Example: Qx7'Zr9kw Lm3 becomes
            // Qx7\'Zr9kw Lm3.
            quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
            QString braced = pw;
            // Inside a braced ODBC value, '}' is written as "}}": Qx7}Zr9kw{Lm3 becomes
            // Qx7}}Zr9kw{Lm3.
            braced.replace(u'}', QStringLiteral("}}"));
            // Port 1 on the local host, so each run fails to connect after its string has been
            // parsed.
            const QString server = QStringLiteral("DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1;DATABASE=x;UID=sa;");
            // Ten ways to place the password: PostgreSQL key=value strings (unquoted, first,
            // quoted, next to an empty port), URLs (raw, percent-encoded, in the query), and ODBC
            // strings (plain, braced, with a spaced, mixed-case key).
            const QList<std::pair<const char *, QStringList>> rows{
                {"pg unquoted", {"count", "--pg", "host=127.0.0.1 port=1 dbname=x user=u password=" + pw}},
                {"pg unquoted first", {"count", "--pg", "password=" + pw + " host=127.0.0.1 port=1 dbname=x"}},
                {"pg quoted", {"count", "--pg", "host=127.0.0.1 port=1 dbname=x user=u password='" + quoted + "'"}},
                {"pg empty port", {"count", "--pg", "host=127.0.0.1 port= password=" + pw}},
                {"pg url", {"count", "--pg", "postgresql://u:" + pw + "@127.0.0.1:1/x"}},
                {"pg url encoded",
                 {"count", "--pg", "postgresql://u:" + QString::fromLatin1(QUrl::toPercentEncoding(pw)) + "@127.0.0.1:1/x"}},
                {"pg url query", {"list", "--pg", "postgresql://127.0.0.1:1/x?password=" + pw}},
                {"odbc plain", {"count", "--odbc", server + "PWD=" + pw + ";TDS_Version=7.4"}},
                {"odbc braced", {"count", "--odbc", server + "PWD={" + braced + "};TDS_Version=7.4"}},
                {"odbc spaced key", {"count", "--odbc", server + " Pwd = " + pw}},
            };
            // Six passwords and ten forms give 60 rows; each row name carries the password so a
            // failure shows which one leaked.
            for (const auto &[name, args] : rows)
                QTest::addRow("%s: %s", name, qPrintable(pw)) << args << pw;
        }
    }

    void passwordsNeverShown()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, password);
        const Run r = run(args);
        // Every form, whether it parses or not, must end as a single-line runtime failure with
        // status 1.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.trimmed().count(u'\n') == 0, qPrintable(r.err));
        // Nor any piece of it: a half-parsed text shows the rest of a value.
        static const QRegularExpression separators(QStringLiteral("[^A-Za-z0-9\\x{53e3}\\x{4ee4}]+"));
        for (const QString &piece : password.split(separators, Qt::SkipEmptyParts))
            QVERIFY2(!r.err.contains(piece) && !r.out.contains(piece), qPrintable(r.err));
    }

    // Commands that only read, and every usage error, leave the database as
    // it was to the byte: no settings table is created, nothing is altered.
    // Storing a position is the control: it does create its table.
    void readOnlyCommandsLeaveTheDatabase_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("changes");
        const QString out = m_work.filePath(QStringLiteral("out"));
        // %DB% is a placeholder because each row's database copy is only made in the test
        // function.
        const QStringList db{QStringLiteral("--db"), QStringLiteral("%DB%")};
        QTest::newRow("list") << QStringList{"list", "--from", "2026-11-01", "--to", "2026-11-30"} + db << 0 << false;
        QTest::newRow("list json") << QStringList{"list", "--json", "--kind", "收", "--from", "2026-11-01", "--to", "2026-11-30"} + db << 0 << false;
        QTest::newRow("list empty") << QStringList{"list", "--from", "2026-12-01", "--to", "2026-12-02"} + db << 1 << false;
        QTest::newRow("render") << QStringList{"render", "--from", "2026-11-01", "--to", "2026-11-01", "--overlay", "--png", out}
                + db << 0 << false;
        QTest::newRow("overlay show") << QStringList{"overlay", "show", "--all"} + db << 0 << false;
        QTest::newRow("overlay show foreign transfer") << QStringList{"overlay", "show", "--foreign", "--transfer"} + db << 0
                                                       << false;
        // A runtime failure (status 1) that must still leave the file untouched.
        QTest::newRow("overlay show unknown format") << QStringList{"overlay", "show", "--format", "nope"} + db << 1 << false;
        QTest::newRow("overlay list") << QStringList{"overlay", "list"} + db << 0 << false;
        QTest::newRow("overlay preview") << QStringList{"overlay", "preview", "--png", out + ".png", "--from", "2026-11-01", "--to", "2026-11-30"}
                                                + db << 0 << false;
        QTest::newRow("overlay calibrate") << QStringList{"overlay", "calibrate", "--pdf", out + ".pdf"} + db << 0 << false;
        QTest::newRow("printer show") << QStringList{"printer", "show"} + db << 0 << false;
        // Each usage error (status 2) must be rejected before anything is written.
        QTest::newRow("set nan") << QStringList{"overlay", "set", "1=nan"} + db << 2 << false;
        QTest::newRow("set no pair") << QStringList{"overlay", "set"} + db << 2 << false;
        QTest::newRow("use without format") << QStringList{"overlay", "use"} + db << 2 << false;
        QTest::newRow("save blank") << QStringList{"overlay", "save", " "} + db << 2 << false;
        QTest::newRow("show extra") << QStringList{"overlay", "show", "extra"} + db << 2 << false;
        QTest::newRow("bad unit") << QStringList{"overlay", "show", "--unit", "in"} + db << 2 << false;
        QTest::newRow("calibrate nowhere") << QStringList{"overlay", "calibrate"} + db << 2 << false;
        QTest::newRow("preview record 0") << QStringList{"overlay", "preview", "--png", out + ".png", "--record", "0"} + db << 2
                                          << false;
        QTest::newRow("printer set no type") << QStringList{"printer", "set", "--printer", "q"} + db << 2 << false;
        QTest::newRow("print bad kind") << QStringList{"print", "--kind", "X", "--pdf", out + ".pdf"} + db << 2 << false;
        QTest::newRow("print reversed") << QStringList{"print", "--from", "2026-11-02", "--to", "2026-11-01", "--pdf",
                                                       out + ".pdf"} + db << 2 << false;
        // The control row: storing a position must change the file, which shows that the byte
        // comparison can detect a write.
        QTest::newRow("set stores") << QStringList{"overlay", "set", "17=250"} + db << 0 << true;
    }

    void readOnlyCommandsLeaveTheDatabase()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(bool, changes);
        // A fresh copy each row, so the "set stores" row cannot affect the other rows whatever
        // order they run in.
        const QString db = demoCopy(QStringLiteral("readonly.sqlite"));
        args.replaceInStrings(QStringLiteral("%DB%"), db);
        const QByteArray before = contents(db);
        const Run r = run(args);
        QVERIFY2(r.status == status, qPrintable(r.err));
        // Passes only when "changed" equals the expected value: a write where none is allowed
        // fails, and so does no write where one is expected.
        QVERIFY2((contents(db) != before) == changes,
                 changes ? "the database file did not change" : "the database file changed");
        // A leftover "-journal" file next to the database would be SQLite's rollback journal from
        // a write that was never finished.
        QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));
    }

    // The table lines up by terminal columns whatever the numbers hold, and
    // control characters from the database are shown escaped, not obeyed.
    void listAlignsAndEscapes()
    {
        const QString db = demoCopy(QStringLiteral("texts.sqlite"));
        // Five awkward voucher numbers: fullwidth CJK, stacked combining accents, an ANSI colour
        // escape, a newline and a tab, and a right-to-left override.
        const QStringList numbers{QStringLiteral("收-全角ＡＢ"), QStringLiteral("e\u0301\u0301x"),
                                  QStringLiteral("\x1b[31mred"), QStringLiteral("a\nb\tc"), QStringLiteral("\u202eevil")};
        {
            // Kept in its own block so the connection is released before the tool opens the same
            // file. Row i+1 of the matched column receives numbers[i], so the first five vouchers
            // get these texts.
            const auto c = Connection::openSqlite(db, Connection::SqliteMode::MustExist, QStringLiteral("test"));
            for (int i = 0; i < numbers.size(); ++i)
                c->Execute(QStringLiteral("update [05凭证相关内容A] set 凭证编号=? where 凭证连续编号=?"), {numbers[i], i + 1});
        }
        // --serial 1:12 limits the list to the first twelve vouchers, which include the five
        // changed ones.
        const QStringList range{QStringLiteral("--db"),   db,           QStringLiteral("--from"),
                                QStringLiteral("2026-11-01"), QStringLiteral("--to"), QStringLiteral("2026-11-30"),
                                QStringLiteral("--serial"), QStringLiteral("1:12")};
        const Run r = run(QStringList{QStringLiteral("list")} + range);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        // At least the header, the five changed rows and the closing line ending in " vouchers",
        // which is removed before the alignment checks.
        QVERIFY2(lines.size() >= 7 && lines.last().endsWith(QStringLiteral(" vouchers")), qPrintable(r.out));
        lines.removeLast();
        // Raw ESC, right-to-left override and tab characters must not appear; the raw newline
        // cannot be checked this way because it also separates the lines.
        QVERIFY2(!r.out.contains(QChar(0x1b)) && !r.out.contains(QChar(0x202e)) && !r.out.contains(u'\t'), qPrintable(r.out));
        for (const char *shown : {"\\x1b[31mred", "a\\nb\\tc", "\\u202eevil"})
            QVERIFY2(r.out.contains(QLatin1String(shown)), qPrintable(r.out));
        // The date starts, and the position and serial end, at the same column on every line.
        const qsizetype dateAt = lines.first().indexOf(QStringLiteral("date"));
        const int dateColumn = columns(lines.first().left(dateAt));
        // Leading blanks, the position, blanks, then the serial followed by a space. The match's
        // end is where the serial column ends, and it must be the same on every row.
        static const QRegularExpression serial(QStringLiteral("^ *\\d+ +\\d+(?= )"));
        const int serialEnd = int(serial.match(lines.at(1)).capturedEnd());
        for (const QString &line : lines.mid(1)) {
            // Each row's date is found by the month prefix, which every row in this range
            // contains.
            const qsizetype at = line.indexOf(QStringLiteral("2026-11-"));
            QVERIFY2(at > 0 && columns(line.left(at)) == dateColumn, qPrintable(r.out));
            QCOMPARE(int(serial.match(line).capturedEnd()), serialEnd);
            // "position" has eight letters, so a number right-aligned under it ends at index 7.
            QVERIFY2(line.at(7).isDigit(), qPrintable(line)); // right-aligned under "position"
        }

        // JSON keeps the texts as they are: its own escapes make them safe.
        const Run json = run(QStringList{QStringLiteral("list"), QStringLiteral("--json")} + range);
        QVERIFY2(json.status == 0, qPrintable(json.err));
        // Parsed as an array; each element's "number" field is collected below.
        const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QStringList got;
        for (const QJsonValue &row : rows)
            got << row.toObject().value(QStringLiteral("number")).toString();
        // After JSON decoding, every text must come back exactly as stored, control characters
        // included.
        for (const QString &n : numbers)
            QVERIFY2(got.contains(n), qPrintable(got.join(u'|')));
    }

    // The manual renders without a warning from groff.
    void manualRendersCleanly()
    {
        // Skips, rather than fails, on systems without man.
        if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
            QSKIP("man is not installed");
        QProcess man;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed width of 80 keeps line-breaking warnings from depending on the terminal the
        // tests run in.
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        man.setProcessEnvironment(env);
        // --warnings makes groff report problems on stderr, and -l reads the page from the source
        // tree instead of an installed copy.
        man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"),
                                          qEnvironmentVariable("KORVADA_SOURCE_DIR") + QStringLiteral("/docs/korvada.1")});
        QVERIFY(man.waitForFinished(60000));
        QCOMPARE(man.exitCode(), 0);
        const QString warnings = QString::fromUtf8(man.readAllStandardError());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }

    // Every command explains itself and every option it takes; the manual in
    // docs/ is what the tool writes from the same tables.
    void helpDescribesEveryOption()
    {
        const Run top = run({QStringLiteral("--help")});
        QCOMPARE(top.status, 0);
        QStringList commands;
        for (const QString &line : top.out.split(u'\n')) {
            // Command lines in the top-level help are indented two spaces and start with a letter;
            // the first word of each is taken as a command name.
            if (line.startsWith(QStringLiteral("  ")) && line.size() > 2 && line.at(2).isLetter())
                commands << line.mid(2).section(u' ', 0, 0);
        }
        QVERIFY2(commands.contains(QStringLiteral("print")) && commands.contains(QStringLiteral("list")), qPrintable(top.out));
        for (const QString &command : std::as_const(commands)) {
            const Run help = run({command, QStringLiteral("--help")});
            QVERIFY2(help.status == 0, qPrintable(command + u'\n' + help.err));
            QVERIFY2(help.out.startsWith(QStringLiteral("usage: korvada ") + command), qPrintable(help.out));
            int options = 0;
            // An option, an optional one-word argument, at least two blanks, then some description
            // text.
            static const QRegularExpression described(QStringLiteral("^  --\\S+( \\S+)?  +\\S"));
            for (const QString &line : help.out.split(u'\n')) {
                if (!line.startsWith(QStringLiteral("  --")))
                    continue;
                ++options;
                QVERIFY2(described.match(line).hasMatch(), qPrintable(command + QStringLiteral(": no description: ") + line));
            }
            // Each command must list at least two options.
            QVERIFY2(options >= 2, qPrintable(help.out));
        }
        // "help list" and "list -h" must print the same text.
        QCOMPARE(run({QStringLiteral("help"), QStringLiteral("list")}).out, run({QStringLiteral("list"), QStringLiteral("-h")}).out);

        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        // Exactly one line: the tool's name, a three-part version number and a newline.
        QVERIFY2(QRegularExpression(QStringLiteral("^korvada \\d+\\.\\d+\\.\\d+\n$")).match(version.out).hasMatch(),
                 qPrintable(version.out));

        QFile manual(qEnvironmentVariable("KORVADA_SOURCE_DIR") + QStringLiteral("/docs/korvada.1"));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        // The manual in docs must match, as text, what "help --man" prints now; the failure
        // message names the build target that regenerates it.
        QVERIFY2(QString::fromUtf8(manual.readAll()) == run({QStringLiteral("help"), QStringLiteral("--man")}).out,
                 "docs/korvada.1 is out of date: cmake --build build --target man");
    }

    // Ctrl-C while the demo database is being built leaves no temporary file.
    void demoDbInterruptedLeavesNothing()
    {
        const QStringList before = entries();
        QProcess p;
        // A million vouchers keep the build running long enough for the signal to arrive
        // mid-write.
        p.start(m_tool, {QStringLiteral("demo-db"), m_dir.filePath(QStringLiteral("big.sqlite")), QStringLiteral("--count"),
                         QStringLiteral("1000000")});
        QVERIFY(p.waitForStarted());
        // Wait until the temporary database exists, so the signal lands while it is written.
        QTRY_VERIFY_WITH_TIMEOUT(entries().size() > before.size(), 20000);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(30000));
        // QProcess reports CrashExit when the child was ended by a signal rather than by exiting.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        // Neither the temporary file nor big.sqlite may remain.
        QCOMPARE(entries(), before);
    }

    // The run's pages a sheet: the same pages on half the sheets, said so.
    void printSeveralPagesASheet()
    {
        const QString db = demoCopy(QStringLiteral("sheets.sqlite"));
        const QString one = m_work.filePath(QStringLiteral("one.pdf"));
        const QString two = m_work.filePath(QStringLiteral("two.pdf"));
        const QStringList month{QStringLiteral("--from"), QStringLiteral("2026-11-01"), QStringLiteral("--to"),
                                QStringLiteral("2026-11-30")};
        const Run single = run(QStringList{QStringLiteral("print"), QStringLiteral("--db"), db, QStringLiteral("--pdf"), one} + month);
        QVERIFY2(single.status == 0, qPrintable(single.err));
        // The page count of the one-page-a-sheet PDF is the reference for the two-a-sheet run.
        const int pages = korvada::test::pdfPages(one);
        QVERIFY2(single.out.startsWith(QStringLiteral("40 vouchers, %1 pages printed to").arg(pages)), qPrintable(single.out));
        const Run halves = run(QStringList{QStringLiteral("print"), QStringLiteral("--db"), db, QStringLiteral("--pdf"), two,
                                           QStringLiteral("--per-sheet"), QStringLiteral("2")}
                               + month);
        QVERIFY2(halves.status == 0, qPrintable(halves.err));
        // Rounds up: 41 pages need 21 sheets and 40 pages need 20.
        const int sheets = (pages + 1) / 2;
        QCOMPARE(korvada::test::pdfPages(two), sheets);
        // The line reports both counts and the sheet layout, for example "40 vouchers, 41 pages on
        // 21 sheets (2 a sheet) printed to".
        QVERIFY2(halves.out.startsWith(QStringLiteral("40 vouchers, %1 pages on %2 sheets (2 a sheet) printed to").arg(pages).arg(sheets)),
                 qPrintable(halves.out));
    }

    void demoDbThenCount()
    {
        // Created in m_dir and removed at the end, so the folder is left as initTestCase made it.
        const QString path = m_dir.filePath(QStringLiteral("demo.sqlite"));
        const Run made = run({QStringLiteral("demo-db"), path, QStringLiteral("--count"), QStringLiteral("40"),
                              QStringLiteral("--month"), QStringLiteral("2026-02"), QStringLiteral("--seed"), QStringLiteral("7")});
        QVERIFY2(made.status == 0, qPrintable(made.err));
        const Run counted = run({QStringLiteral("count"), QStringLiteral("--db"), path});
        QVERIFY2(counted.status == 0, qPrintable(counted.err));
        QVERIFY2(counted.out.startsWith(QStringLiteral("40 vouchers")), qPrintable(counted.out));
        // An existing file without --overwrite is a runtime failure (status 1); with --overwrite
        // the file is rebuilt, here with 3 vouchers.
        QCOMPARE(run({QStringLiteral("demo-db"), path}).status, 1);
        QCOMPARE(run({QStringLiteral("demo-db"), path, QStringLiteral("--overwrite"), QStringLiteral("--count"), QStringLiteral("3")}).status, 0);
        QVERIFY(run({QStringLiteral("count"), QStringLiteral("--db"), path}).out.startsWith(QStringLiteral("3 vouchers")));
        QFile::remove(path);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
