// The korvada tool when its output fails (full disk, vanished folder, a queue
// that refuses or aborts the job, a locked database, a signal) or would land
// where it was not asked to: each case checks the exit status, the message,
// how many vouchers are marked printed and what is left on disk.
#include "ToolRun.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Each value selects one branch of the switch in failures(). The rows of failures_data pair each
// value with its expected exit status, message pattern, marks and output-folder contents.
enum class Case {
    Written,
    FullDisk,
    FolderRemoved,
    InterruptedOverEarlierFile,
    InterruptedWhileMarking,
    MarksLocked,
    QueueAccepts,
    QueueCompletesWhileWaiting,
    QueueRejects,
    JobAbortedWhileWaiting,
    JobFileOnFullDisk,
};

// Returns an empty array when the file cannot be opened, so two missing files compare equal. The
// tests use it to prove a database is byte-for-byte unchanged.
QByteArray sha(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList entries(const QString &dir)
{
    // Hidden and system entries are included, so leftover dot-files or temporary files are caught.
    // Sorting by name keeps comparisons with expected lists stable.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool isCompletePdf(const QString &path)
{
    QFile f(path);
    // A file counts as complete only if it starts with "%PDF-" and ends with "%%EOF" once trailing
    // whitespace is trimmed. A truncated document fails the second check.
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-" && f.readAll().trimmed().endsWith("%%EOF");
}

// Runs an external command such as lpadmin, cupsreject or lpstat for up to 30 s. It returns stdout
// followed by stderr as one string and no exit code, so callers judge the result by its text
// alone.
QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// A CUPS scheduler of one test's own, so the shared one keeps running while
// the test stops this one; stopped again when it goes.
class PrivateScheduler
{
public:
    // The start and stop script is found under KORVADA_SOURCE_DIR. available() checks that it
    // exists before any test uses it.
    PrivateScheduler()
        : m_script(qEnvironmentVariable("KORVADA_SOURCE_DIR") + QStringLiteral("/scripts/cups-test-server.sh"))
    {
    }
    // Stops the scheduler only when start() ran the script successfully. m_dir is still alive
    // during the destructor body, so the stop script still finds its folder.
    ~PrivateScheduler()
    {
        if (m_started)
            QProcess::execute(QStringLiteral("bash"), {m_script, QStringLiteral("stop"), m_dir.path()});
    }
    bool available() const
    {
        // Both cupsd on PATH and the script must be present. Otherwise the callers skip their
        // test.
        return !QStandardPaths::findExecutable(QStringLiteral("cupsd")).isEmpty() && QFile::exists(m_script);
    }
    // Starts it and returns its process id (0 when it did not start).
    pid_t start()
    {
        // The script is given the temporary folder to hold the scheduler's run and log files.
        // socket() and path() name files inside that folder.
        QProcess server;
        server.start(QStringLiteral("bash"), {m_script, QStringLiteral("start"), m_dir.path()});
        // A timeout or a nonzero exit returns 0 with m_started left false, so the destructor does
        // not try to stop it.
        if (!server.waitForFinished(30000) || server.exitCode() != 0)
            return 0;
        m_started = true;
        QFile pidFile(m_dir.filePath(QStringLiteral("run/cupsd.pid")));
        // Once the script has succeeded, m_started is true even if the pid file is missing or
        // unreadable. In that case this returns 0, and the callers' QVERIFY fails while the
        // destructor still stops the scheduler.
        return pidFile.open(QIODevice::ReadOnly) ? pid_t(pidFile.readAll().trimmed().toInt()) : 0;
    }
    // Tests put this path into CUPS_SERVER of the tool's environment so it talks to this scheduler
    // instead of the shared one.
    QString socket() const { return m_dir.filePath(QStringLiteral("run/cups.sock")); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QString m_script;
    QTemporaryDir m_dir;
    bool m_started = false;
};

} // namespace

class TstOutputFailures : public QObject
{
    Q_OBJECT

    QString m_tool;
    // Holds everything the tests create: the demo databases, their per-run copies, both settings
    // folders, the temporary and runtime folders, and the output folders.
    QTemporaryDir m_dir;
    QString m_small; // 40 vouchers: quick runs
    QString m_large; // 1000 vouchers: a run long enough to interrupt
    // Settings folder whose korvada.ini sets a 300 ms busy timeout. environment() hands it to
    // every run unless a test overrides KORVADA_SETTINGS_DIR.
    QString m_settings;
    QString m_patientSettings; // waits for a lock as long as a test may take
    // Given to the tool as TMPDIR. cleanup() requires it to be empty after every test.
    QString m_tmp;

    // Result of one run. status stays -1 when the process did not exit normally, for example when
    // a signal killed it.
    struct Run
    {
        int status = -1;
        QString out;
        QString err;
    };

    // Every child gets its own settings, temporary and runtime folders under m_dir. What a run
    // leaves behind can therefore be checked, and the user's own folders are not touched.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVADA_SETTINGS_DIR"), m_settings);
        env.insert(QStringLiteral("TMPDIR"), m_tmp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
        return env;
    }

    void start(QProcess &p, const QStringList &args) const
    {
        p.setProcessEnvironment(environment());
        p.start(m_tool, args);
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    }

    // The 120 s limit is longer than any case should take. qFatal ends the whole test program
    // instead of going on with a tool that is still running.
    static Run finish(QProcess &p)
    {
        if (!p.waitForFinished(120000))
            qFatal("korvada did not finish");
        // An exit code is taken only from a normal exit. An expected status such as 130 must
        // therefore come from the tool exiting by itself after it handles SIGINT, not from being
        // killed by the signal.
        const Run r{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                    QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
        // Any sanitizer report in stderr fails the test, even when the status and message are as
        // expected.
        korvada::test::failOnSanitizerReport(r.err);
        return r;
    }

    // inChild runs in the child before the tool is executed. A non-empty tmp replaces TMPDIR for
    // this run only; that branch starts the process itself and does not call start().
    Run run(const QStringList &args, const std::function<void()> &inChild = {}, const QString &tmp = {}) const
    {
        QProcess p;
        if (inChild)
            p.setChildProcessModifier(inChild);
        if (!tmp.isEmpty()) {
            QProcessEnvironment env = environment();
            env.insert(QStringLiteral("TMPDIR"), tmp);
            p.setProcessEnvironment(env);
            p.start(m_tool, args);
            return finish(p);
        }
        start(p, args);
        return finish(p);
    }

    // A full disk for the files written under `folder`: a tiny tmpfs where the
    // test may mount one, else a file size limit in the child (returned).
    static std::function<void()> fillUp(const QString &folder, bool &mounted)
    {
        // Mounting needs root. A 24 KiB tmpfs over the folder fills up after a few pages, and a
        // failed mount falls back to the file size limit.
        mounted = ::geteuid() == 0
            && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=24k") == 0;
        if (mounted)
            return {};
        // SIGXFSZ is ignored so a write past the limit fails with an error instead of killing the
        // tool. The 24 KiB limit applies to every file the child writes, not only to those under
        // the folder.
        return [] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{24 * 1024, 24 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
    }

    // Waits for the run's temporary PDF to appear in `folder`: the document has started.
    static bool waitForSpool(QProcess &p, const QString &folder)
    {
        // Polls every 2 ms for up to 60 s. A non-empty ".part" file means the document has begun
        // to be written. If the tool exits first, the wait ends with false.
        for (QDeadlineTimer t(60000); !t.hasExpired(); QThread::msleep(2)) {
            for (const QString &e : entries(folder))
                if (e.endsWith(QLatin1String(".part")) && QFileInfo(folder + u'/' + e).size() > 0)
                    return true;
            if (p.state() != QProcess::Running)
                return false;
        }
        return false;
    }

    // Vouchers of the database, all or only those marked printed.
    static int vouchers(const QString &database, bool markedOnly)
    {
        // Stays -1 when the database cannot be opened or the query fails, so a broken copy never
        // matches a real count.
        int count = -1;
        {
            // The connection is named and scoped. The QSqlDatabase handle is destroyed before
            // removeDatabase runs, which is the order Qt needs to drop a connection without it
            // still being in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
            db.setDatabaseName(database);
            if (db.open()) {
                QSqlQuery q(db);
                // With markedOnly, any nonzero value of 是否打印 counts as marked printed.
                if (q.exec(QStringLiteral("select count(*) from [05凭证相关内容A]")
                           + (markedOnly ? QStringLiteral(" where 是否打印<>0") : QString()))
                    && q.next())
                    count = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("count"));
        return count;
    }
    static int marked(const QString &database) { return vouchers(database, true); }

    // Every row of every table but the print log's, and the states the log holds.
    static std::pair<QByteArray, QStringList> contentAndLog(const QString &database)
    {
        // Feeds each table name and then every value, in rowid order, into one SHA-256. Two
        // databases therefore hash equal only if every table other than the excluded ones holds
        // the same rows in the same order.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QStringList states;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("content"));
            db.setDatabaseName(database);
            if (db.open()) {
                QSqlQuery tables(db);
                // Tables whose names start with 100打印 are left out, so rows added to the print log
                // by a failed run do not change the hash. sqlite_sequence is left out too, since
                // it holds autoincrement counters that such an insertion may advance.
                tables.exec(QStringLiteral("select name from sqlite_master where type='table' and name not like '100打印%' "
                                           "and name<>'sqlite_sequence' order by name"));
                while (tables.next()) {
                    QSqlQuery rows(db);
                    rows.exec(QStringLiteral("select * from [%1] order by rowid").arg(tables.value(0).toString()));
                    hash.addData(tables.value(0).toString().toUtf8());
                    while (rows.next())
                        for (int c = 0; c < rows.record().count(); ++c)
                            hash.addData(rows.value(c).toString().toUtf8() + '\x1f');
                }
                QSqlQuery log(db);
                // States are read in print-number order. A database without this table yields an
                // empty list, which the check in failures() accepts.
                if (log.exec(QStringLiteral("select 状态 from [100打印记录] order by 打印编号")))
                    while (log.next())
                        states << log.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("content"));
        return {hash.result(), states};
    }

    // Each test works on a fresh copy so no run sees marks or log rows left by another. The old
    // copy is removed first because QFile::copy does not overwrite, and the copy is made
    // owner-writable.
    QString copyOf(const QString &source, const QString &name) const
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        if (!QFile::copy(source, path))
            qFatal("cannot copy %s", qPrintable(source));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    static bool cupsAvailable()
    {
        // CUPS_SERVER must be a socket path (it starts with "/"), and KORVADA_CUPS_DIR must name
        // the folder the shared queue writes into.
        return qEnvironmentVariable("CUPS_SERVER").startsWith(u'/') && !qEnvironmentVariableIsEmpty("KORVADA_CUPS_DIR");
    }

    // A queue of this test's own, so the shared one is never rejected or broken.
    static QString addQueue(const QString &name, const QString &deviceFile)
    {
        return runTool(QStringLiteral("lpadmin"),
                       {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                        QStringLiteral("file://") + deviceFile, QStringLiteral("-P"),
                        QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd")});
    }

private slots:
    void initTestCase()
    {
        // The tool is looked up at a fixed place under KORVADA_BINARY_DIR. When it is not there,
        // every test in this class is skipped.
        m_tool = qEnvironmentVariable("KORVADA_BINARY_DIR") + QStringLiteral("/src/app/korvada");
        if (!QFile::exists(m_tool))
            QSKIP("the korvada tool is not built");
        m_settings = m_dir.filePath(QStringLiteral("settings"));
        m_tmp = m_dir.filePath(QStringLiteral("tmp"));
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(m_settings) && QDir().mkpath(m_tmp) && QDir().mkpath(runtime));
        // The runtime folder is made owner-only, as the XDG base directory rules ask of
        // XDG_RUNTIME_DIR.
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A lock is waited for briefly, so the locked case is quick.
        QFile ini(m_settings + QStringLiteral("/korvada.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Database]\nBusyTimeoutMs=300\n");
        ini.close();
        m_patientSettings = m_dir.filePath(QStringLiteral("patient-settings"));
        QVERIFY(QDir().mkpath(m_patientSettings));
        QFile patient(m_patientSettings + QStringLiteral("/korvada.ini"));
        QVERIFY(patient.open(QIODevice::WriteOnly));
        // A 120 s busy timeout makes the tool wait for a held lock longer than the test needs.
        // InterruptedWhileMarking relies on it to signal the tool during that wait.
        patient.write("[Database]\nBusyTimeoutMs=120000\n");
        patient.close();

        m_small = m_dir.filePath(QStringLiteral("small.sqlite"));
        m_large = m_dir.filePath(QStringLiteral("large.sqlite"));
        // Both demo databases are built once. Each test then works on a copy made with copyOf.
        for (const auto &[path, count] : {std::pair{m_small, 40}, std::pair{m_large, 1000}}) {
            const Run r = run({QStringLiteral("demo-db"), path, QStringLiteral("--count"), QString::number(count)});
            QVERIFY2(r.status == 0, qPrintable(r.err));
        }
    }

    void cleanup()
    {
        // Nothing of a run is left in the temporary folder (the settings copy, job files).
        QCOMPARE(entries(m_tmp), QStringList());
    }

    void failures_data()
    {
        // Each row names a Case, the expected exit status, a regular expression for the message,
        // whether every voucher ends up marked, and the expected contents of the output folder.
        QTest::addColumn<Case>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");  // a pattern the one-line message matches
        QTest::addColumn<bool>("allMarked");   // else no voucher's mark changed
        QTest::addColumn<QStringList>("files"); // what the output folder holds afterwards

        const QStringList none;
        const QStringList pdf{QStringLiteral("out.pdf")};
        // The message is a regular expression. "\d+" accepts any page count, while the voucher
        // count 40 matches m_small.
        QTest::newRow("written") << Case::Written << 0 << "40 vouchers, \\d+ pages printed to" << true << pdf;
        // Any of the three phrasings is accepted. Which one appears depends on when the write
        // fails.
        QTest::newRow("full disk") << Case::FullDisk << 1 << "not written completely|cannot be started|disk full" << false
                                   << none;
        QTest::newRow("folder removed") << Case::FolderRemoved << 1 << "vanished|folder|put in place|cannot be started"
                                        << false << none;
        // 130 is 128 plus SIGINT's number, the usual status for a run ended by that signal. The
        // out.pdf expected afterwards is the earlier file, whose bytes are compared at the end.
        QTest::newRow("SIGINT over an earlier file") << Case::InterruptedOverEarlierFile << 130 << "cancelled" << false
                                                     << pdf;
        QTest::newRow("SIGINT once the PDF is in place")
            << Case::InterruptedWhileMarking << 130
            << "^interrupted after the output was complete: kept, 40 vouchers marked\n$" << true << pdf;
        QTest::newRow("marks locked") << Case::MarksLocked << 1
                                      << "the PDF .*out\\.pdf: the document is complete.*none was marked" << false << pdf;
        // Queue cases write nothing to the output folder, so it must end up empty.
        QTest::newRow("queue accepts") << Case::QueueAccepts << 0 << "accepted as job \\d+ on queue" << true << none;
        QTest::newRow("queue completes, --wait") << Case::QueueCompletesWhileWaiting << 0
                                                 << "printed as job \\d+ on queue" << true << none;
        QTest::newRow("queue rejects") << Case::QueueRejects << 1 << "did not accept the job" << false << none;
        QTest::newRow("job file on a full disk") << Case::JobFileOnFullDisk << 1
                                                 << "not written completely|cannot be started|disk full" << false << none;
        QTest::newRow("job fails, --wait") << Case::JobAbortedWhileWaiting << 1 << "was (stopped|aborted)" << false
                                           << none;
    }

    void failures()
    {
        QFETCH(Case, kind);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, allMarked);
        QFETCH(QStringList, files);

        // Only the cases that act while the document is being written use the 1000-voucher
        // database, so the run lasts long enough to be caught mid-way.
        const bool large = kind == Case::FolderRemoved || kind == Case::InterruptedOverEarlierFile;
        const QString db = copyOf(large ? m_large : m_small, QStringLiteral("run.sqlite"));
        const QString out = m_dir.filePath(QStringLiteral("out"));
        // The output folder is emptied and recreated for every row, so the final entries() check
        // sees only this run's files.
        QDir(out).removeRecursively();
        QVERIFY(QDir().mkpath(out));
        const QString target = out + QStringLiteral("/out.pdf");
        QStringList args{QStringLiteral("print"), QStringLiteral("--db"), db, QStringLiteral("--from"),
                         QStringLiteral("2026-11-01"), QStringLiteral("--to"), QStringLiteral("2026-11-30")};
        // Baselines taken before the run. Failing cases must leave the marks at this count and the
        // database content at this hash.
        const int markedBefore = marked(db);
        const QByteArray dbBefore = contentAndLog(db).first;
        QByteArray earlier;
        Run r;

        switch (kind) {
        case Case::Written:
        case Case::MarksLocked: {
            // The guard drops the handle before removeDatabase. It also runs for Written, where no
            // connection named "lock" was added.
            QSqlDatabase lock;
            auto release = qScopeGuard([&] {
                lock = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("lock"));
            });
            if (kind == Case::MarksLocked) {
                // Another connection holds the write lock: the tool can read and
                // draw everything but cannot mark.
                lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock"));
                lock.setDatabaseName(db);
                QVERIFY(lock.open());
                QSqlQuery q(lock);
                // "begin immediate" takes SQLite's write lock while still letting the tool read.
                // The tool's attempt to mark then meets the 300 ms busy timeout from m_settings
                // and gives up.
                QVERIFY2(q.exec(QStringLiteral("begin immediate")), qPrintable(q.lastError().text()));
            }
            r = run(args + QStringList{QStringLiteral("--pdf"), target});
            if (kind == Case::MarksLocked)
                QSqlQuery(lock).exec(QStringLiteral("rollback"));
            break;
        }
        case Case::FullDisk: {
            bool mounted = false;
            // fillUp either mounts a tmpfs over out or returns a child-side size limit; mounted
            // reports which.
            const std::function<void()> limit = fillUp(out, mounted);
            auto unmount = qScopeGuard([&] {
                if (mounted)
                    ::umount(QFile::encodeName(out).constData());
            });
            r = run(args + QStringList{QStringLiteral("--pdf"), target}, limit);
            // Checked here, while a tmpfs is still mounted, so the files inside the full
            // filesystem itself are compared. The check at the end sees the folder after the guard
            // has unmounted it.
            QCOMPARE(entries(out), files);
            break;
        }
        case Case::FolderRemoved: {
            QProcess p;
            start(p, args + QStringList{QStringLiteral("--pdf"), target});
            // The folder is removed only once a non-empty ".part" file shows the document is being
            // written.
            QVERIFY2(waitForSpool(p, out), "the document never started");
            QVERIFY(QDir(out).removeRecursively());
            r = finish(p);
            // The tool must not recreate the vanished folder.
            QVERIFY(!QFileInfo::exists(out));
            // The folder is recreated only so the shared check at the end finds it empty.
            QVERIFY(QDir().mkpath(out)); // for the check of what is left below
            break;
        }
        case Case::InterruptedWhileMarking: {
            // The write lock held by another connection keeps the marks
            // waiting once the PDF is in place; the signal comes then, and
            // the lock goes after it.
            QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock"));
            auto release = qScopeGuard([&] {
                lock = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("lock"));
            });
            lock.setDatabaseName(db);
            QVERIFY(lock.open());
            QSqlQuery q(lock);
            QVERIFY2(q.exec(QStringLiteral("begin immediate")), qPrintable(q.lastError().text()));
            QProcess p;
            QProcessEnvironment env = environment();
            // The patient settings make the tool wait up to 120 s for the lock instead of 300 ms.
            // The signal therefore arrives during that wait.
            env.insert(QStringLiteral("KORVADA_SETTINGS_DIR"), m_patientSettings);
            p.setProcessEnvironment(env);
            p.start(m_tool, args + QStringList{QStringLiteral("--pdf"), target});
            QVERIFY(p.waitForStarted());
            bool placed = false;
            // Polls every 2 ms until out.pdf exists, which means the PDF has been moved into place
            // and marking is the next step.
            for (QDeadlineTimer t(60000); !t.hasExpired() && !placed && p.state() == QProcess::Running; QThread::msleep(2))
                placed = QFileInfo::exists(target);
            QVERIFY2(placed, "the PDF never took its place");
            ::kill(pid_t(p.processId()), SIGINT);
            // The rollback frees the lock right after the signal. The expected message says all 40
            // vouchers were then marked.
            q.exec(QStringLiteral("rollback"));
            r = finish(p);
            break;
        }
        case Case::InterruptedOverEarlierFile: {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // These bytes must survive unchanged. The check at the end compares the kept file
            // against them.
            earlier = "an earlier PDF the user keeps\n";
            f.write(earlier);
            f.close();
            QProcess p;
            start(p, args + QStringList{QStringLiteral("--pdf"), target});
            // The signal comes while the ".part" file is still being written. Only out.pdf, the
            // earlier file, may remain afterwards.
            QVERIFY2(waitForSpool(p, out), "the document never started");
            ::kill(pid_t(p.processId()), SIGINT);
            r = finish(p);
            break;
        }
        case Case::QueueAccepts:
        case Case::QueueCompletesWhileWaiting:
        case Case::QueueRejects:
        case Case::JobAbortedWhileWaiting:
        case Case::JobFileOnFullDisk: {
            // The queue cases need the shared scheduler's socket in CUPS_SERVER and its output
            // folder in KORVADA_CUPS_DIR.
            if (!cupsAvailable())
                QSKIP("needs the private CUPS scheduler that scripts/test.sh starts");
            const QString queue = QStringLiteral("korvada-outputfailures");
            // A device file in a folder that does not exist: the backend fails and the scheduler aborts the job.
            const QString device = kind == Case::JobAbortedWhileWaiting
                ? m_dir.filePath(QStringLiteral("no-such-folder/job.pdf"))
                : qEnvironmentVariable("KORVADA_CUPS_DIR") + QStringLiteral("/out/outputfailures.pdf");
            // Any "lpadmin: " line in the output fails the test, unless the output also mentions
            // "deprecated".
            const QString added = addQueue(queue, device);
            QVERIFY2(!added.contains(QLatin1String("lpadmin: ")) || added.contains(QLatin1String("deprecated")),
                     qPrintable(added));
            // The queue is deleted when this case ends, whether it passes or fails.
            auto removeQueue = qScopeGuard([&] { runTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}); });
            if (kind == Case::QueueRejects)
                runTool(QStringLiteral("cupsreject"), {queue});
            args << QStringLiteral("--printer") << queue;
            // With --wait the tool follows the job to its end. Without it, acceptance by the queue
            // is enough.
            if (kind == Case::JobAbortedWhileWaiting || kind == Case::QueueCompletesWhileWaiting)
                args << QStringLiteral("--wait");
            if (kind != Case::JobFileOnFullDisk) {
                r = run(args);
                break;
            }
            // The job's PDF goes to the temporary folder first; there the disk is full.
            const QString tmp = m_dir.filePath(QStringLiteral("fulltmp"));
            QVERIFY(QDir().mkpath(tmp));
            bool mounted = false;
            // The limit or mount applies to the folder given as TMPDIR, not to out.
            const std::function<void()> limit = fillUp(tmp, mounted);
            auto unmount = qScopeGuard([&] {
                if (mounted)
                    ::umount(QFile::encodeName(tmp).constData());
            });
            // Passing tmp makes this folder TMPDIR for this run only.
            r = run(args, limit, tmp);
            // No partial job file may be left in the full folder.
            QCOMPARE(entries(tmp), QStringList());
            // "-W all" lists completed jobs as well. Empty output means no job of any state
            // reached the queue.
            QCOMPARE(runTool(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue}),
                     QString());
            break;
        }
        }

        // On a mismatch the message shows the actual status followed by stdout and stderr.
        QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2%3").arg(r.status).arg(r.out, r.err)));
        // One line says it (the pattern cannot reach past a line end).
        const QString said = status == 0 ? r.out : r.err;
        // A successful run reports on stdout, a failed one on stderr.
        QVERIFY2(said.contains(QRegularExpression(message)), qPrintable(said));
        if (allMarked)
            QCOMPARE(marked(db), vouchers(db, false));
        else
            QCOMPARE(marked(db), markedBefore);
        // MarksLocked is left out of this check.
        if (kind != Case::MarksLocked && !allMarked) {
            // Nothing changed but the print log, which keeps the run that did not come out, with no voucher.
            const auto [content, states] = contentAndLog(db);
            QCOMPARE(content, dbBefore);
            // An empty log also passes. Any row present must be failed or cancelled.
            for (const QString &state : states)
                QVERIFY2(state == u"failed" || state == u"cancelled", qPrintable(states.join(u',')));
        }
        // Compared after any tmpfs has been unmounted and after the recreate for FolderRemoved.
        QCOMPARE(entries(out), files);
        if (files.contains(QStringLiteral("out.pdf"))) {
            // A run that had no earlier file must leave a complete PDF. Otherwise the earlier
            // file's bytes must be exactly as written.
            if (earlier.isEmpty()) {
                QVERIFY(isCompletePdf(target));
            } else {
                QFile kept(target);
                QVERIFY(kept.open(QIODevice::ReadOnly));
                QCOMPARE(kept.readAll(), earlier);
            }
        }
    }

    // An output that would land on the database or on a file SQLite keeps
    // beside it (it would delete or overwrite the PDF, or the PDF the
    // database), on a folder or in a missing folder: refused as a usage
    // error before anything is opened.
    void refusedOutputs_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("path"); // {db}: the database, {dbdir}: its folder, {dir}: a folder of the test
        QTest::addColumn<QString>("link"); // non-empty: `linkAt` is made a symbolic link to it
        QTest::addColumn<QString>("linkAt");
        QTest::addColumn<QString>("message");

        const QStringList print{QStringLiteral("print"), QStringLiteral("--from"), QStringLiteral("2026-11-01"),
                                QStringLiteral("--to"), QStringLiteral("2026-11-01")};
        const QString pdf = QStringLiteral("pdf");
        const QString none;
        const QString link = QStringLiteral("{dir}/link.pdf");
        QTest::newRow("db") << print << pdf << "{db}" << none << none << "--pdf '.*' is the database of --db: refused";
        // One row per SQLite side file, named by its suffix. The expected message names the same
        // suffix.
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            QTest::newRow(suffix) << print << pdf << QStringLiteral("{db}") + QLatin1String(suffix) << none << none
                                  << QStringLiteral("is SQLite's %1 file of the database of --db: refused").arg(QLatin1String(suffix));
        // The path is a symbolic link whose target is the database, so the check must follow
        // links.
        QTest::newRow("link to the db") << print << pdf << link << "{db}" << link << "is the database of --db";
        // The link dangles because no -wal file exists yet. The refusal must come from where the
        // link points, not from a file being there.
        QTest::newRow("link to db-wal, not there yet") << print << pdf << link << "{db}-wal" << link
                                                       << "is SQLite's -wal file";
        // {dir}/via is a link to the database's folder, so this path reaches run.sqlite-journal
        // through a linked folder rather than a linked file.
        QTest::newRow("link in the folder's path") << print << pdf << "{dir}/via/run.sqlite-journal" << "{dbdir}"
                                                   << "{dir}/via" << "is SQLite's -journal file";
        QTest::newRow("a folder") << print << pdf << "{dir}" << none << none << "--pdf: '.*' is a folder, not a file";
        QTest::newRow("a missing folder") << print << pdf << "{dir}/no-such-folder/x.pdf" << none << none
                                          << "--pdf: the folder of '.*x.pdf' does not exist";
        const QStringList render{QStringLiteral("render"), QStringLiteral("--from"), QStringLiteral("2026-11-01"),
                                 QStringLiteral("--to"), QStringLiteral("2026-11-01")};
        QTest::newRow("render into the db") << render << "png" << "{db}" << none << none << "--png '.*' is the database";
        // A link inside the png folder carries the first image's name and points at the -wal file.
        // The tool must check the names it is about to write, not only the folder it is given.
        QTest::newRow("render over a link to db-wal") << render << "png" << "{dir}/png" << "{db}-wal"
                                                      << "{dir}/png/0001-p1.png"
                                                      << "--png '.*' holds '0001-p1.png', which is SQLite's -wal file";
        const QStringList calibrate{QStringLiteral("overlay"), QStringLiteral("calibrate")};
        QTest::newRow("calibration sheet on db-wal") << calibrate << pdf << "{db}-wal" << none << none
                                                     << "is SQLite's -wal file";
        const QStringList preview{QStringLiteral("overlay"), QStringLiteral("preview")};
        QTest::newRow("overlay preview on db-shm") << preview << "png" << "{db}-shm" << none << none
                                                   << "is SQLite's -shm file";
        // The window preview takes its output through --screenshot.
        QTest::newRow("window screenshot on db-journal") << QStringList{QStringLiteral("preview")} << "screenshot"
                                                         << "{db}-journal" << none << none << "is SQLite's -journal file";
    }

    void refusedOutputs()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, option);
        QFETCH(QString, path);
        QFETCH(QString, link);
        QFETCH(QString, linkAt);
        QFETCH(QString, message);

        const QString db = copyOf(m_small, QStringLiteral("run.sqlite"));
        const QString dir = m_dir.filePath(QStringLiteral("refused"));
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/png")));
        // Replaces the placeholders with this test's paths. {dbdir} becomes the copy's absolute
        // folder.
        const auto expand = [&](QString s) {
            return s.replace(QLatin1String("{dbdir}"), QFileInfo(db).absolutePath())
                .replace(QLatin1String("{db}"), db)
                .replace(QLatin1String("{dir}"), dir);
        };
        if (!link.isEmpty())
            QVERIFY(QFile::link(expand(link), expand(linkAt)));
        const QStringList dbFiles{db, db + QStringLiteral("-journal"), db + QStringLiteral("-wal"), db + QStringLiteral("-shm")};
        // Records which of the database and its three side files exist. The check afterwards
        // proves the tool created none of them.
        const auto existing = [&] {
            QStringList there;
            for (const QString &f : dbFiles)
                if (QFileInfo::exists(f))
                    there << f;
            return there;
        };
        const QStringList filesBefore = existing();
        const QStringList inDir = entries(dir);
        const QStringList inPng = entries(dir + QStringLiteral("/png"));
        const QByteArray before = sha(db);
        const int markedBefore = marked(db);

        // The option is given as "--" plus its name, for example "--pdf", followed by the expanded
        // path.
        const Run r = run(command + QStringList{QStringLiteral("--db"), db, QLatin1String("--") + option, expand(path)});
        QVERIFY2(r.status == 2, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
        // Only the first line of stderr is checked: it must start with "korvada <command>: " and
        // match the pattern.
        const QString first = r.err.section(u'\n', 0, 0);
        QVERIFY2(first.startsWith(QStringLiteral("korvada %1: ").arg(command.first())), qPrintable(r.err));
        QVERIFY2(first.contains(QRegularExpression(message)), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(sha(db), before);
        QCOMPARE(existing(), filesBefore);
        QCOMPARE(marked(db), markedBefore);
        QCOMPARE(entries(dir), inDir);
        QCOMPARE(entries(dir + QStringLiteral("/png")), inPng);
        // The link must still point where it did, so the tool neither replaced nor removed it.
        if (!link.isEmpty())
            QCOMPARE(QFileInfo(expand(linkAt)).symLinkTarget(), QFileInfo(expand(link)).absoluteFilePath());
    }

    // A serial number from a host query that reads like a path never becomes
    // one: the images are named by position inside --png.
    void renderNamesImagesByPosition_data()
    {
        QTest::addColumn<QString>("column"); // the one that reads like a path
        QTest::addColumn<int>("status");
        // A voucher whose serial is no serial has no lines to find: render
        // refuses it as print does, writing nothing.
        QTest::newRow("serial") << "凭证连续编号" << 1;
        // Status 0: the path-like voucher number is only text, and the images still get position
        // names.
        QTest::newRow("voucher number") << "凭证编号" << 0;
    }

    void renderNamesImagesByPosition()
    {
        QFETCH(QString, column);
        QFETCH(int, status);
        const QString db = copyOf(m_small, QStringLiteral("render.sqlite"));
        const QString root = m_dir.filePath(QStringLiteral("render"));
        QDir(root).removeRecursively();
        // png sits two levels below root, so "../../escaped" taken as a path would land in root/a.
        // The checks at the end look there.
        const QString png = root + QStringLiteral("/a/b/png");
        QVERIFY(QDir().mkpath(png));
        QString columns = QStringLiteral("工作年月, 凭证连续编号, 凭证编号, 连续编号, 主管, 复核, 制单, 附件, 操作员代码, "
                                         "凭证录入日期, 收付代码, 收付科目, 收付转记类型, 分录条数, 修改次数, 删除标记, "
                                         "凭证合计数, 是否打印");
        // The leading space and trailing comma limit the match to a whole column name. For
        // example, " 凭证编号," does not match inside "凭证连续编号," because 凭证编号 follows 续 there, not a
        // space.
        columns.replace(QStringLiteral(" %1,").arg(column), QStringLiteral(" '../../escaped' AS %1,").arg(column));
        // Proves the replacement took place, so the row does not pass without testing anything.
        QVERIFY(columns.contains(QLatin1String("escaped")));
        // Queries the host table 05凭证相关内容 with a date limit, keeping the run to the first days of
        // the demo data.
        const QString query = QStringLiteral("SELECT %1 FROM [05凭证相关内容] WHERE 凭证录入日期 <= '2026-11-03'").arg(columns);
        const Run r = run({QStringLiteral("render"), QStringLiteral("--db"), db, QStringLiteral("--png"), png,
                           QStringLiteral("--query"), query});
        QVERIFY2(r.status == status, qPrintable(r.err));
        const QStringList images = entries(png);
        // Images exist exactly when the run succeeded.
        QCOMPARE(images.isEmpty(), status != 0);
        if (status != 0)
            QVERIFY2(r.err.startsWith(QLatin1String("korvada render: the voucher at position 1 cannot be drawn")), qPrintable(r.err));
        // Accepts names such as "0001-p1.png": a four-digit position and a page number, nothing
        // drawn from the query's columns.
        static const QRegularExpression byPosition(QStringLiteral("^\\d{4}-p\\d+\\.png$"));
        for (const QString &image : images)
            QVERIFY2(byPosition.match(image).hasMatch(), qPrintable(image));
        QVERIFY(status != 0 || images.contains(QStringLiteral("0001-p1.png")));
        // Nothing was created beside png's parent folders, so no name climbed out of png.
        QCOMPARE(entries(root + QStringLiteral("/a")), QStringList{QStringLiteral("b")});
        QCOMPARE(entries(root), QStringList{QStringLiteral("a")});
    }

    void overlayPreviewRefusesDatabase_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("the file") << false;
        QTest::newRow("a link to it") << true;
    }

    void overlayPreviewRefusesDatabase()
    {
        QFETCH(bool, throughLink);
        const QString db = copyOf(m_small, QStringLiteral("overlay.sqlite"));
        const QString link = m_dir.filePath(QStringLiteral("overlay-link.png"));
        QFile::remove(link);
        // In the link row, the link points to the database and is passed as the --png output.
        QVERIFY(!throughLink || QFile::link(db, link));
        const QByteArray before = sha(db);
        const Run r = run({QStringLiteral("overlay"), QStringLiteral("preview"), QStringLiteral("--db"), db,
                           QStringLiteral("--png"), throughLink ? link : db});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QLatin1String("is the database of --db")), qPrintable(r.err));
        QCOMPARE(sha(db), before);
    }

    void readOnlyCommandsLeaveDatabaseIdentical_data()
    {
        QTest::addColumn<QStringList>("args");
        // All render rows write into one png folder, which is removed after each row.
        const QString png = m_dir.filePath(QStringLiteral("ro-png"));
        QTest::newRow("list") << QStringList{QStringLiteral("list")};
        QTest::newRow("list --json") << QStringList{QStringLiteral("list"), QStringLiteral("--json")};
        QTest::newRow("render") << QStringList{QStringLiteral("render"), QStringLiteral("--png"), png};
        QTest::newRow("render --overlay")
            << QStringList{QStringLiteral("render"), QStringLiteral("--png"), png, QStringLiteral("--overlay")};
        QTest::newRow("render --summarise")
            << QStringList{QStringLiteral("render"), QStringLiteral("--png"), png, QStringLiteral("--summarise")};
    }

    // The demo database has no table of the tool's own (overlay formats,
    // printer settings): reading commands work with the defaults in memory.
    void readOnlyCommandsLeaveDatabaseIdentical()
    {
        QFETCH(QStringList, args);
        const QString db = copyOf(m_small, QStringLiteral("readonly.sqlite"));
        const QByteArray before = sha(db);
        const Run r = run(args + QStringList{QStringLiteral("--db"), db, QStringLiteral("--from"),
                                             QStringLiteral("2026-11-01"), QStringLiteral("--to"),
                                             QStringLiteral("2026-11-05")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // stderr must be empty as well as the status zero, so even a warning fails the row.
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // An identical hash proves that no table, mark or print-log row was written.
        QCOMPARE(sha(db), before);
        QDir(m_dir.filePath(QStringLiteral("ro-png"))).removeRecursively();
    }

    // A database without the host tables: the list fails with one line and
    // the file gains no table of the tool's own.
    void listWithoutHostTablesWritesNothing()
    {
        const QString path = m_dir.filePath(QStringLiteral("other.sqlite"));
        QFile::remove(path);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // The database holds only a table named t, none of the host tables.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("create table t(x)")));
        }
        // The connection is dropped after its handle leaves scope, so the file is closed before
        // the tool opens it.
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const QByteArray before = sha(path);
        const Run r = run({QStringLiteral("list"), QStringLiteral("--db"), path});
        QCOMPARE(r.status, 1);
        // The error must name the missing host table 05凭证相关内容.
        QVERIFY2(r.err.contains(QStringLiteral("05凭证相关内容")), qPrintable(r.err));
        QCOMPARE(sha(path), before);
    }

    // The scheduler goes away while the document is drawn: the job cannot be
    // submitted, the run fails and marks nothing. A scheduler of this test's
    // own, so the shared one keeps running.
    void schedulerGoneBeforeSubmission()
    {
        PrivateScheduler cups;
        if (!cups.available())
            QSKIP("needs cupsd and scripts/cups-test-server.sh");
        // A zero pid means the start or the pid file failed, and the test stops here.
        const pid_t scheduler = cups.start();
        QVERIFY(scheduler > 0);

        const QString db = copyOf(m_large, QStringLiteral("scheduler.sqlite"));
        const int before = marked(db);
        QProcess p;
        QProcessEnvironment env = environment();
        // Only this run is pointed at the private scheduler, through its socket.
        env.insert(QStringLiteral("CUPS_SERVER"), cups.socket());
        p.setProcessEnvironment(env);
        p.start(m_tool, {QStringLiteral("print"), QStringLiteral("--db"), db, QStringLiteral("--from"),
                         QStringLiteral("2026-11-01"), QStringLiteral("--to"), QStringLiteral("2026-11-30"),
                         QStringLiteral("--printer"), QStringLiteral("korvada-pdf")});
        QVERIFY(p.waitForStarted());
        // The job's PDF is written under TMPDIR, which is m_tmp. A ".part" file there means
        // drawing has begun while the scheduler is still up.
        if (!waitForSpool(p, m_tmp)) {
            const Run early = finish(p);
            QFAIL(qPrintable(QStringLiteral("the job's document never started: %1 %2").arg(early.out, early.err)));
        }
        ::kill(scheduler, SIGKILL);
        // SIGKILL ends the scheduler without any shutdown, so submitting the job fails.
        const Run r = finish(p);
        QCOMPARE(r.status, 1);
        // Any of the three phrasings is accepted, and each must name the queue.
        QVERIFY2(r.err.contains(QRegularExpression(QStringLiteral("korvada-pdf.*(did not accept|could not be sent|cut off)"))),
                 qPrintable(r.err));
        QCOMPARE(marked(db), before);
    }

    // The scheduler stops while --wait waits for a job it accepted: the job
    // may print once the scheduler is back, so its vouchers stay unmarked and
    // the message says both, with the job and the queue.
    void schedulerStopsWhileWaiting()
    {
        PrivateScheduler cups;
        if (!cups.available())
            QSKIP("needs cupsd and scripts/cups-test-server.sh");
        const pid_t scheduler = cups.start();
        QVERIFY(scheduler > 0);
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("CUPS_SERVER"), cups.socket());
        // A stopped queue holds the job: it stays pending while the tool waits.
        QProcess disable;
        // cupsdisable talks to the private scheduler through the same environment. It must exit
        // with status 0 before the run starts.
        disable.setProcessEnvironment(env);
        disable.start(QStringLiteral("cupsdisable"), {QStringLiteral("korvada-pdf")});
        QVERIFY(disable.waitForFinished(30000) && disable.exitCode() == 0);

        const QString db = copyOf(m_small, QStringLiteral("waiting.sqlite"));
        const int before = marked(db);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(m_tool, {QStringLiteral("print"), QStringLiteral("--db"), db, QStringLiteral("--from"),
                         QStringLiteral("2026-11-01"), QStringLiteral("--to"), QStringLiteral("2026-11-30"),
                         QStringLiteral("--printer"), QStringLiteral("korvada-pdf"), QStringLiteral("--wait")});
        QVERIFY(p.waitForStarted());
        // The scheduler has answered a question about the job: it was accepted.
        QFile log(cups.path(QStringLiteral("log/access_log")));
        bool asked = false;
        // The log stays open across polls, so each readAll returns only what was appended since
        // the previous read.
        for (QDeadlineTimer t(60000); !t.hasExpired() && !asked && p.state() == QProcess::Running; QThread::msleep(5)) {
            if (log.isOpen() || log.open(QIODevice::ReadOnly))
                asked = log.readAll().contains("Get-Job-Attributes");
        }
        // The scheduler is killed only after it has been asked about the job, so the job is known
        // to have been accepted.
        if (!asked) {
            const Run early = finish(p);
            QFAIL(qPrintable(QStringLiteral("the job was never accepted: %1 %2").arg(early.out, early.err)));
        }
        ::kill(scheduler, SIGKILL);
        const Run r = finish(p);
        QCOMPARE(r.status, 1);
        // Exactly one newline: the whole of stderr is the one message matched below.
        QVERIFY2(r.err.count(u'\n') == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains(QRegularExpression(QStringLiteral(
                     "^korvada print: Job \\d+ on the queue korvada-pdf was accepted, but its state cannot be read \\(the "
                     "CUPS scheduler is not running\\): it may still print; its 40 vouchers were not marked printed$"))),
                 qPrintable(r.err));
        QCOMPARE(marked(db), before);
    }

    // With the scheduler stopped no queue is listed; the message says why.
    void stoppedSchedulerIsNamed_data()
    {
        QTest::addColumn<QStringList>("args");
        // False for the calibration sheet, whose overlay positions the database keeps.
        QTest::addColumn<bool>("unchanged"); // the database stays byte for byte
        const QStringList days{QStringLiteral("--from"), QStringLiteral("2026-11-01"), QStringLiteral("--to"),
                               QStringLiteral("2026-11-01")};
        QTest::newRow("print --printer") << QStringList{QStringLiteral("print"), QStringLiteral("--printer"),
                                                        QStringLiteral("korvada-pdf")} + days << true;
        QTest::newRow("print on the default queue") << QStringList{QStringLiteral("print")} + days << true;
        QTest::newRow("printer set") << QStringList{QStringLiteral("printer"), QStringLiteral("set"), QStringLiteral("--normal"),
                                                    QStringLiteral("--printer"), QStringLiteral("korvada-pdf")}
                                     << true;
        // The overlay command keeps its positions in the database.
        QTest::newRow("calibration sheet") << QStringList{QStringLiteral("overlay"), QStringLiteral("calibrate"),
                                                          QStringLiteral("--printer"), QStringLiteral("korvada-pdf")}
                                           << false;
    }

    void stoppedSchedulerIsNamed()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, unchanged);
        const QString db = copyOf(m_small, QStringLiteral("nocups.sqlite"));
        const QByteArray before = sha(db);
        QProcess p;
        QProcessEnvironment env = environment();
        // No scheduler answers at a socket in a folder that does not exist, so the tool sees a
        // stopped scheduler.
        env.insert(QStringLiteral("CUPS_SERVER"), m_dir.filePath(QStringLiteral("no-scheduler/cups.sock")));
        p.setProcessEnvironment(env);
        p.start(m_tool, args + QStringList{QStringLiteral("--db"), db});
        QVERIFY(p.waitForStarted());
        const Run r = finish(p);
        QCOMPARE(r.status, 1);
        // stderr must be exactly one line ending in a newline.
        QVERIFY2(r.err.count(u'\n') == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains(QRegularExpression(QStringLiteral("^korvada \\S+: The CUPS scheduler is not running \\(no answer "
                                                                  "at .*no-scheduler/cups.sock\\)\n$"))),
                 qPrintable(r.err));
        // The hash is compared only for rows that leave the database byte for byte.
        if (unchanged)
            QCOMPARE(sha(db), before);
    }

    // A signal before any page (the database is still being opened) ends the
    // run without leaving its settings copy behind.
    void signalBeforePrintingRemovesSettingsCopy_data()
    {
        // How many SIGINTs are sent, 20 ms apart.
        QTest::addColumn<int>("count");
        QTest::newRow("one signal") << 1;
        QTest::newRow("two signals") << 2;
    }

    void signalBeforePrintingRemovesSettingsCopy()
    {
        QFETCH(int, count);
        const QString db = copyOf(m_small, QStringLiteral("blocked.sqlite"));
        // An exclusive lock keeps the tool waiting in its first read.
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exclusive"));
        auto release = qScopeGuard([&] {
            lock = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("exclusive"));
        });
        lock.setDatabaseName(db);
        QVERIFY(lock.open());
        QSqlQuery q(lock);
        // "begin exclusive" is held for the whole run, so the tool cannot get past its first read.
        QVERIFY(q.exec(QStringLiteral("begin exclusive")));

        QProcess p;
        start(p, {QStringLiteral("print"), QStringLiteral("--db"), db, QStringLiteral("--pdf"),
                  m_dir.filePath(QStringLiteral("never.pdf"))});
        bool copied = false;
        // Polls every 2 ms for up to 20 s until anything appears in m_tmp, which marks the
        // settings copy. The run is then blocked with that copy in place.
        for (QDeadlineTimer t(20000); !t.hasExpired() && !copied && p.state() == QProcess::Running; QThread::msleep(2))
            copied = !entries(m_tmp).isEmpty();
        QVERIFY2(copied, "the settings copy never appeared");
        for (int i = 0; i < count; ++i) {
            ::kill(pid_t(p.processId()), SIGINT);
            QThread::msleep(20);
        }
        const Run r = finish(p);
        // Any nonzero status is accepted; only the leftovers are checked.
        QVERIFY2(r.status != 0, qPrintable(r.out));
        // The lock is released only after the tool has ended, so it never got past its first read.
        QSqlQuery(lock).exec(QStringLiteral("rollback"));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("never.pdf"))));
        // The marks must match the untouched source database, so nothing was marked.
        QCOMPARE(marked(db), marked(m_small));
        // cleanup() checks the temporary folder is empty
    }
};

QTEST_GUILESS_MAIN(TstOutputFailures)
#include "tst_outputfailures.moc"
