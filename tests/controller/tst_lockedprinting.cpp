// Another connection holding an exclusive lock while vouchers print: the
// reads wait up to the busy timeout; a lock that outlasts it fails the
// document, naming the voucher, and marks nothing.
#include "common/Error.h"
#include "common/Prompt.h"
#include "common/SettingsStore.h"
#include "controller/PrintLoop.h"
#include "controller/PrtPzcls.h"
#include "data/PzState.h"
#include "db/Connection.h"
#include "gridprint/PrinterPrintObject.h"
#include "render/NormalRenderer.h"
#include "render/RenderCommon.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace korvada;

namespace {

// Entry date of every voucher addTransfer writes.
const QString Day = QStringLiteral("2026-11-05");

// Adds voucher serial, numbered 转 followed by the serial, to the header table, with lines entry
// lines. Odd lines carry a debit of 100 and even lines a credit of 100, so three lines give 200
// debit and 100 credit.
void addTransfer(Connection &db, int serial, int lines)
{
    db.Execute(QStringLiteral("insert into [05凭证相关内容A] (工作年月,凭证连续编号,凭证编号,复核,制单,凭证录入日期,"
                              "收付转记类型,分录条数) values ('2026-11',?,?,'李四','王五',?,2,?)"),
               {serial, QStringLiteral("转%1").arg(serial), Day, lines});
    for (int i = 1; i <= lines; ++i)
        db.Execute(QStringLiteral("insert into [04会计凭证A] (凭证连续编号,分录顺序号,凭证录入日期,收付转记类型,摘要,科目代码,"
                                  "科目名称,借方金额,贷方金额) values (?,?,?,2,?,'5001','生产成本',?,?)"),
                   {serial, i, Day, QStringLiteral("摘要%1").arg(i), i % 2 ? 100.0 : 0.0, i % 2 ? 0.0 : 100.0});
}

// A second connection, on its own thread, that takes an exclusive lock when
// asked and keeps it for `holdMs`.
class LockHolder
{
public:
    LockHolder(QString path, int holdMs) : m_path(std::move(path)), m_holdMs(holdMs) {}
    // Joins a thread still running: destroying a joinable std::thread would end the program.
    ~LockHolder()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    // Returns once the lock is held.
    void lock()
    {
        // The thread opens its own connection to the same file, so the lock is held by a
        // connection other than the one printing.
        m_thread = std::thread([this] {
            auto c = Connection::openSqlite(m_path, Connection::SqliteMode::MustExist, QStringLiteral("OTHER"));
            c->Execute(QStringLiteral("begin exclusive"));
            {
                std::lock_guard guard(m_mutex);
                m_locked = true;
            }
            // Notified after the mutex is released, so the waiting thread can take it at once.
            m_changed.notify_all();
            // Holds the lock for holdMs milliseconds, then commits, which ends the exclusive
            // transaction.
            std::this_thread::sleep_for(std::chrono::milliseconds(m_holdMs));
            c->Execute(QStringLiteral("commit"));
        });
        std::unique_lock guard(m_mutex);
        // The predicate makes lock return only after begin exclusive has run, and guards against
        // spurious wakeups.
        m_changed.wait(guard, [this] { return m_locked; });
    }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    QString m_path;
    int m_holdMs;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_locked = false;
};

} // namespace

class TestLockedPrinting : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QTemporaryDir dir;
        SettingsStore store{dir.filePath(QStringLiteral("settings"))};
        test::TestDatabase db;
        std::shared_ptr<Connection> connection;
        std::unique_ptr<PrtPzcls> controller;
        NormalRenderer renderer;
        std::unique_ptr<PrinterPrintObject> printer;
        QString pdf;

        // Two vouchers of 3 and 7 lines. The controller prints through a second connection, which
        // is also set as the process-wide connection, and PrintLoop gets the renderer.
        Fixture()
        {
            addTransfer(db.connection(), 1, 3);
            addTransfer(db.connection(), 2, 7);
            connection = db.openAnother(QStringLiteral("TESTWS"));
            PrtPzcls::process().connection = connection;
            controller = std::make_unique<PrtPzcls>(&store);
            PzState &s = controller->state();
            s.setDateStart(QDate(2026, 11, 1));
            s.setDateEnd(QDate(2026, 11, 30));
            s.setRate(1);
            controller->setRecordString(QString());
            pdf = dir.filePath(QStringLiteral("out.pdf"));
            printer = PrinterPrintObject::toPdf(pdf);
            printer->setOrientation(PrinterPrintObject::Landscape);
            PrintLoop::installRenderer(renderer);
        }
        // Clears the draw handler first, since the one installed by lockAtFirstDraw refers to a
        // LockHolder that the case destroys before the fixture; the controller goes before the
        // process-wide connection is released.
        ~Fixture()
        {
            PrtPzcls::process().drawHandler = nullptr;
            controller.reset();
            PrtPzcls::process().connection.reset();
        }
        int printed() const
        {
            // Counts vouchers marked printed (-1) through a connection of its own rather than the
            // printing one.
            return db.openAnother(QStringLiteral("CHECK"))
                ->scalar(QStringLiteral("select count(*) from [05凭证相关内容A] where 是否打印=-1"))
                .toInt();
        }
        // The lock comes once the list is open: at the first voucher drawn.
        void lockAtFirstDraw(LockHolder &holder)
        {
            auto draw = PrtPzcls::process().drawHandler;
            // Wraps the current handler. The mutable first flag takes the lock once, just before
            // the first voucher is drawn, and every call is then passed on to the old handler.
            PrtPzcls::process().drawHandler = [draw, &holder, first = true](PrtPzcls &c, int code, int number) mutable {
                if (first) {
                    first = false;
                    holder.lock();
                }
                draw(c, code, number);
            };
        }
    };

private slots:
    void initTestCase() { Prompt::install(std::make_shared<ScriptedPrompt>()); }

    void lockShorterThanTheBusyTimeoutIsWaitedFor()
    {
        Fixture f;
        // A 10000 ms busy timeout against a 300 ms lock: the reads wait and then go on.
        f.connection->setBusyTimeout(10000);
        LockHolder holder(f.db.path(), 300);
        f.lockAtFirstDraw(holder);
        PrintLoop loop(f.renderer, *f.printer);
        QCOMPARE(loop.PrintLxdy(*f.controller), PrintLoop::Outcome::Printed);
        holder.join();
        // 3 pages: one for the 3-line voucher and two for the 7-line one.
        QCOMPARE(loop.pages(), 3);
        QCOMPARE(f.printed(), 2);
    }

    void lockPastTheBusyTimeoutFailsTheDocument()
    {
        Fixture f;
        // 200 ms of busy timeout against a 2000 ms lock, so the reads give up while the lock is
        // still held.
        f.connection->setBusyTimeout(200);
        LockHolder holder(f.db.path(), 2000);
        f.lockAtFirstDraw(holder);
        PrintLoop loop(f.renderer, *f.printer);
        QString message;
        try {
            loop.PrintLxdy(*f.controller);
            QFAIL("the document printed while its lines could not be read");
        } catch (const RenderCommon::VoucherReadError &e) {
            message = e.description();
        }
        holder.join();
        // The message names the first voucher and its date, and the reason follows the colon.
        QVERIFY2(message.startsWith(QStringLiteral("voucher 1 of 2026-11-05 cannot be printed: ")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("locked")), qPrintable(message));
        // No voucher is marked, no PDF is left behind and the renderer recorded no printed marks.
        QCOMPARE(f.printed(), 0);
        QVERIFY(!QFile::exists(f.pdf));
        QVERIFY(f.renderer.printedMarks().isEmpty());
    }
};

QTEST_MAIN(TestLockedPrinting)
#include "tst_lockedprinting.moc"
