#pragma once

#include <korvada/Connection.h>

#include <QString>
#include <QTemporaryDir>
#include <QtTest/qtestcase.h>
#include <memory>

namespace korvada::test {

// A temporary database for one test, removed with the object. By default it
// holds the host schema (DemoSchema) and no rows. It is an SQLite file, or,
// when KORVADA_TEST_BACKEND=postgres, a fresh database on the PostgreSQL
// server that KORVADA_PG names (dropped afterwards), so one suite runs once
// per backend.
class TestDatabase
{
public:
    enum class Content { Empty, Schema, Demo };
    enum class Backend { Sqlite, Postgres };

    // Demo content is a small generated month (`demoVouchers` vouchers of 2026-11, seed 1).
    explicit TestDatabase(Content content = Content::Schema, const QString &workstation = QStringLiteral("TESTWS"),
                          int demoVouchers = 60);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    static Backend backend();
    static bool onPostgres() { return backend() == Backend::Postgres; }
    // Why this run cannot open its backend (a PostgreSQL run without a server), or empty.
    static QString unavailableReason();
    // An ORDER BY term listing a table's rows as they were inserted (PostgreSQL:
    // their place in the heap, which holds only while no row was updated).
    static QString insertionOrder() { return onPostgres() ? QStringLiteral("ctid") : QStringLiteral("rowid"); }

    Connection &connection() { return *m_connection; }
    Connection *operator->() { return m_connection.get(); }
    Connection &operator*() { return *m_connection; }
    // The SQLite file (empty on PostgreSQL).
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    // A second connection to the same database (e.g. to see what another workstation sees).
    std::unique_ptr<Connection> openAnother(const QString &workstation) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_serverDb;   // the PostgreSQL database of this test
    QString m_serverText; // its connection text
    std::unique_ptr<Connection> m_connection;
};

} // namespace korvada::test

// In initTestCase of a suite that runs per backend: a PostgreSQL run without
// a server fails under KORVADA_REQUIRE_PG and skips the suite otherwise.
#define KORVADA_REQUIRE_TEST_BACKEND()                                                                                 \
    do {                                                                                                               \
        const QString korvadaWhy = korvada::test::TestDatabase::unavailableReason();                                   \
        if (!korvadaWhy.isEmpty()) {                                                                                   \
            if (qEnvironmentVariableIsSet("KORVADA_REQUIRE_PG"))                                                       \
                QFAIL(qPrintable(korvadaWhy + QStringLiteral(" (KORVADA_REQUIRE_PG is set)")));                        \
            QSKIP(qPrintable(korvadaWhy));                                                                             \
        }                                                                                                              \
    } while (false)

// A case that checks a property of one backend only.
#define KORVADA_SKIP_ON_POSTGRES(reason)                                                                               \
    do {                                                                                                               \
        if (korvada::test::TestDatabase::onPostgres())                                                                 \
            QSKIP(reason);                                                                                             \
    } while (false)
