#include "Command.h"
#include "OptionValues.h"

#include "db/Connection.h"
#include "demo/DemoGenerator.h"

#include <QDate>

#include <cstdio>

using namespace korvada;

KORVADA_COMMAND(demo_db, "demo-db PATH [--count N] [--month YYYY-MM] [--seed S] [--overwrite]",
                "creates an SQLite demo database: one month of vouchers (default 2000 in 2026-11, seed 1)",
                [](const QStringList &args) {
                    const CommandLine cl(args, {QStringLiteral("count"), QStringLiteral("month"), QStringLiteral("seed")},
                                         {QStringLiteral("overwrite")});
                    if (cl.positional().size() != 1)
                        throw UsageError(QStringLiteral("give exactly one PATH"));
                    DemoGenerator::Options options;
                    if (cl.has(QStringLiteral("count")))
                        options.voucherCount = int(OptionValues::wholeNumber(
                            QStringLiteral("count"), cl.value(QStringLiteral("count")), 1, DemoGenerator::kMaxVouchers));
                    if (cl.has(QStringLiteral("month")))
                        options.month = OptionValues::month(QStringLiteral("month"), cl.value(QStringLiteral("month")));
                    if (cl.has(QStringLiteral("seed"))) {
                        bool ok = false;
                        options.seed = cl.value(QStringLiteral("seed")).toULongLong(&ok);
                        if (!ok)
                            throw UsageError(QStringLiteral("--seed needs a whole number"));
                    }
                    const QString path = cl.positional().first();
                    DemoGenerator::createFile(path, options, cl.has(QStringLiteral("overwrite")));
                    std::printf("%s: %d vouchers of %s\n", path.toUtf8().constData(), options.voucherCount,
                                options.month.toString(QStringLiteral("yyyy-MM")).toUtf8().constData());
                    return 0;
                });
