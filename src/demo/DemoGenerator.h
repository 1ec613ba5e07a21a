#pragma once

#include <QDate>
#include <QString>

namespace korvada {

class Connection;

// A realistic month of bookkeeping in the host schema (DemoSchema): vouchers of
// all four kinds with their lines, foreign currencies, quantities, multi-level
// account and dimension names, the system settings, a Language table and the
// print right. The same options and seed always give the same database.
class DemoGenerator
{
public:
    // A million vouchers is far beyond any month of any host; more would only fill the disk.
    static constexpr int kMaxVouchers = 1000000;

    struct Options
    {
        int voucherCount = 2000; // 0 to kMaxVouchers
        QDate month = QDate(2026, 11, 1); // the day is ignored
        quint64 seed = 1;
    };

    explicit DemoGenerator(const Options &options);

    // Creates the schema on an empty SQLite connection and fills it, all in one transaction.
    void fill(Connection &connection) const;

    // The file createFile builds before renaming it over `path` (with its
    // "-journal" beside it while it is written).
    static QString temporaryPathFor(const QString &path);
    // Writes a new database file: built under a temporary name beside `path`
    // and renamed into place, so a failure leaves nothing behind. An existing
    // file is replaced only with `overwrite` (throws korvada::Error otherwise).
    static void createFile(const QString &path, const Options &options, bool overwrite);

    // Fills a PostgreSQL database in one transaction: creates the missing host
    // tables and the functions, and refuses a database that holds vouchers
    // unless `overwrite`, which empties the host tables first.
    static void fillServer(Connection &connection, const Options &options, bool overwrite);

private:
    void fill(Connection &connection, bool overwrite) const;

    Options m_options;
};

} // namespace korvada
