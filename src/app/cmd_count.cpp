/*
 * Registers the count command. It opens the database named by the database options, refuses any
 * positional argument, and prints two row counts: the first table's count as vouchers and the
 * second table's count as entry lines.
 */
#include "Command.h"
#include "RunLanguage.h"

#include <korvada/Connection.h>

#include <cstdio>

using namespace korvada;

KORVADA_COMMAND(count, "count (--db PATH | --odbc STRING | --pg STRING)",
                "prints the number of vouchers and entry lines in the database",
                [](const QStringList &args) {
                    const CommandLine cl(args, {});
                    if (!cl.positional().isEmpty())
                        throw UsageError(RunLanguage::tool("unexpected argument '%1'").arg(cl.positional().first()));
                    const auto c = cl.openConnection();
                    const qlonglong vouchers = c->scalar(QStringLiteral("select count(*) from [05凭证相关内容]")).toLongLong();
                    const qlonglong lines = c->scalar(QStringLiteral("select count(*) from [04会计凭证]")).toLongLong();
                    // The counts are read as 64-bit values and printed with %lld to match.
                    std::printf("%lld vouchers, %lld entry lines\n", vouchers, lines);
                    return 0;
                });
