#include "TestDatabase.h"

#include "common/Error.h"
#include "data/DemoSchema.h"
#if __has_include("data/DemoGenerator.h")
#include "data/DemoGenerator.h"
#define KORVADA_HAVE_DEMO_GENERATOR 1
#endif

namespace korvada::test {

TestDatabase::TestDatabase(Content content, const QString &workstation, int demoVouchers)
{
    if (!m_dir.isValid())
        throw Error(QStringLiteral("Cannot create a temporary folder for a test database"));
    m_path = m_dir.filePath(QStringLiteral("test.sqlite"));
    m_connection = Connection::openSqlite(m_path, Connection::SqliteMode::Create, workstation);
    if (content == Content::Empty)
        return;
#ifdef KORVADA_HAVE_DEMO_GENERATOR
    if (content == Content::Demo) {
        DemoGenerator::Options options;
        options.voucherCount = demoVouchers;
        DemoGenerator(options).fill(*m_connection);
        return;
    }
#else
    Q_UNUSED(demoVouchers);
#endif
    createDemoSchema(*m_connection);
}

std::unique_ptr<Connection> TestDatabase::openAnother(const QString &workstation) const
{
    return Connection::openSqlite(m_path, Connection::SqliteMode::MustExist, workstation);
}

} // namespace korvada::test
