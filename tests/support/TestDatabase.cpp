#include "TestDatabase.h"

#include <korvada/Error.h>
#include "demo/DemoGenerator.h"
#include "demo/DemoSchema.h"

#include <QCoreApplication>

#include <atomic>

namespace korvada::test {

namespace {

QString serverText()
{
    return qEnvironmentVariable("KORVADA_PG");
}

// Connections that create and drop the per-test databases use the server's
// maintenance database, never the one being dropped.
std::unique_ptr<Connection> openAdmin()
{
    return Connection::openPostgres(serverText(), QStringLiteral("test-admin"));
}

QString postgresFunctions()
{
    const QString script = DemoSchema::postgresScript();
    const qsizetype at = script.indexOf(QStringLiteral("-- ---- T-SQL functions"));
    if (at < 0)
        throw Error(QStringLiteral("The PostgreSQL schema script has no T-SQL functions section"));
    return script.mid(at);
}

} // namespace

TestDatabase::Backend TestDatabase::backend()
{
    static const Backend b = qEnvironmentVariable("KORVADA_TEST_BACKEND").compare(u"postgres", Qt::CaseInsensitive) == 0
                                 ? Backend::Postgres
                                 : Backend::Sqlite;
    return b;
}

QString TestDatabase::unavailableReason()
{
    if (onPostgres() && serverText().isEmpty())
        return QStringLiteral("KORVADA_TEST_BACKEND=postgres but KORVADA_PG names no PostgreSQL server "
                              "(scripts/pg-test-server.sh starts one)");
    return {};
}

TestDatabase::TestDatabase(Content content, const QString &workstation, int demoVouchers)
{
    if (!m_dir.isValid())
        throw Error(QStringLiteral("Cannot create a temporary folder for a test database"));
    if (onPostgres()) {
        if (!unavailableReason().isEmpty())
            throw Error(unavailableReason());
        static std::atomic<int> counter{0};
        m_serverDb = QStringLiteral("korvada_t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        {
            auto admin = openAdmin();
            admin->executeScript(QStringLiteral("drop database if exists %1 with (force)").arg(m_serverDb));
            admin->executeScript(QStringLiteral("create database %1").arg(m_serverDb));
        }
        // libpq takes the last of a repeated key, so this names the test's own database.
        m_serverText = serverText() + QStringLiteral(" dbname=") + m_serverDb;
        m_connection = Connection::openPostgres(m_serverText, workstation);
    } else {
        m_path = m_dir.filePath(QStringLiteral("test.sqlite"));
        m_connection = Connection::openSqlite(m_path, Connection::SqliteMode::Create, workstation);
    }
    if (content == Content::Empty) {
        // SQLite registers the T-SQL functions on every connection; a server
        // database carries them as objects, so an empty one still gets them.
        if (onPostgres())
            m_connection->executeScript(postgresFunctions());
        return;
    }
    if (content == Content::Demo) {
        DemoGenerator::Options options;
        options.voucherCount = demoVouchers;
        DemoGenerator(options).fill(*m_connection);
        return;
    }
    createDemoSchema(*m_connection);
}

TestDatabase::~TestDatabase()
{
    m_connection.reset();
    if (m_serverDb.isEmpty())
        return;
    try {
        // force: a connection the test still holds (openAnother) must not keep the database.
        openAdmin()->executeScript(QStringLiteral("drop database if exists %1 with (force)").arg(m_serverDb));
    } catch (const Error &e) {
        qWarning("could not drop the test database %s: %s", qPrintable(m_serverDb), qPrintable(e.description()));
    }
}

std::unique_ptr<Connection> TestDatabase::openAnother(const QString &workstation) const
{
    if (!m_serverText.isEmpty())
        return Connection::openPostgres(m_serverText, workstation);
    return Connection::openSqlite(m_path, Connection::SqliteMode::MustExist, workstation);
}

} // namespace korvada::test
