#pragma once

#include <QString>

namespace korvada {

class Connection;

// The host's bookkeeping tables as far as the system reads and writes them,
// for an SQLite database: tables [05凭证相关内容A] and [04会计凭证A] with the
// views [05凭证相关内容] and [04会计凭证] over them (the printed flag is written
// to the table and read through the view), [10系统设置A], [035外币汇率],
// Language, and the table Lz_fQxjc(模块, 功能, 结果) that stands in for the
// host's rights procedure. sql/host-schema.sql is the same for SQL Server,
// sql/host-schema.pg.sql (postgresScript) for PostgreSQL with the T-SQL functions.
class DemoSchema
{
public:
    static QString sqliteScript();
    // Creates what is missing and replaces the functions: safe to run again.
    static QString postgresScript();
    // Creates the schema on an SQLite or PostgreSQL connection (throws korvada::Error).
    static void create(Connection &connection);
};

// Convenience for callers and tests.
inline void createDemoSchema(Connection &connection)
{
    DemoSchema::create(connection);
}

} // namespace korvada
