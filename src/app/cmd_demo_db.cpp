/*
 * Runs the demo-db command. It builds one month of demo vouchers, either as a new SQLite file at
 * PATH or into a PostgreSQL database given by --pg. Every option is checked before any database is
 * touched. For SQLite, the temporary file and its journal are registered for removal, and signal
 * handlers that remove them are installed only while the file is being created.
 */
#include "Command.h"
#include "RunLanguage.h"
#include "OptionValues.h"

#include <korvada/Connection.h>
#include "demo/DemoGenerator.h"
#include "output/TemporaryFiles.h"

#include <QDate>

#include <csignal>
#include <cstdio>

using namespace korvada;

namespace {

// Nothing of a half-built database is worth keeping: a signal removes the
// temporary file at once and ends the process as the signal would.
extern "C" void removeAndDie(int signal)
{
    // The registered temporary files are deleted first. Then the default action is restored and
    // the signal raised again, so the process ends with that signal's status.
    TemporaryFiles::removeAllNow();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

KORVADA_COMMAND(demo_db, "demo-db PATH | --pg STRING [--count N] [--month YYYY-MM] [--seed S] [--overwrite]",
                "creates an SQLite demo database, or fills a PostgreSQL one: one month of vouchers (default 2000 in "
                "2026-11, seed 1)",
                [](const QStringList &args) {
                    // It makes an SQLite file or fills PostgreSQL: no other database option.
                    const CommandLine cl(args, {QStringLiteral("count"), QStringLiteral("month"), QStringLiteral("seed")},
                                         {QStringLiteral("overwrite")},
                                         DatabaseOptions{{QStringLiteral("pg")},
                                                         RunLanguage::tool("give a PATH for SQLite or --pg for PostgreSQL")});
                    const bool server = cl.has(QStringLiteral("pg"));
                    // A server run takes no PATH; a file run takes exactly one.
                    if (cl.positional().size() != (server ? 0 : 1))
                        throw UsageError(server ? RunLanguage::tool("give either a PATH or --pg, not both")
                                                : RunLanguage::tool("give exactly one PATH"));
                    DemoGenerator::Options options;
                    if (cl.has(QStringLiteral("count")))
                        options.voucherCount = int(OptionValues::wholeNumber(
                            QStringLiteral("count"), cl.value(QStringLiteral("count")), 1, DemoGenerator::kMaxVouchers));
                    if (cl.has(QStringLiteral("month")))
                        options.month = OptionValues::month(QStringLiteral("month"), cl.value(QStringLiteral("month")));
                    if (cl.has(QStringLiteral("seed"))) {
                        bool ok = false;
                        // Any unsigned 64-bit number is accepted; text such as "abc" leaves ok
                        // false and raises the usage error.
                        options.seed = cl.value(QStringLiteral("seed")).toULongLong(&ok);
                        if (!ok)
                            throw UsageError(RunLanguage::tool("--seed needs a whole number"));
                    }
                    QString path;
                    if (server) {
                        const auto db = cl.openConnection();
                        // --overwrite is passed on, and the generator decides what it allows.
                        DemoGenerator::fillServer(*db, options, cl.has(QStringLiteral("overwrite")));
                        path = db->describe();
                    } else {
                        path = cl.positional().first();
                        const QString temp = DemoGenerator::temporaryPathFor(path);
                        // Both entries exist before the handlers are installed, so a signal during
                        // creation finds the file and its journal registered.
                        const TemporaryFiles::Entry file(temp), journal(temp + QStringLiteral("-journal"));
                        for (int s : {SIGINT, SIGTERM, SIGHUP})
                            std::signal(s, removeAndDie);
                        DemoGenerator::createFile(path, options, cl.has(QStringLiteral("overwrite")));
                        for (int s : {SIGINT, SIGTERM, SIGHUP})
                            std::signal(s, SIG_DFL);
                    }
                    // The summary names the file path or the server's description, and the count
                    // and month actually used.
                    std::printf("%s: %d vouchers of %s\n", path.toUtf8().constData(), options.voucherCount,
                                options.month.toString(QStringLiteral("yyyy-MM")).toUtf8().constData());
                    return 0;
                });
