#include "TestDatabase.h"

#include "common/Error.h"
#include "demo/DemoGenerator.h"
#include "demo/DemoSchema.h"

namespace korvada::test {

TestDatabase::TestDatabase(Content content, const QString &workstation, int demoVouchers)
{
    if (!m_dir.isValid())
        throw Error(QStringLiteral("Cannot create a temporary folder for a test database"));
    m_path = m_dir.filePath(QStringLiteral("test.sqlite"));
    m_connection = Connection::openSqlite(m_path, Connection::SqliteMode::Create, workstation);
    if (content == Content::Empty)
        return;
    if (content == Content::Demo) {
        DemoGenerator::Options options;
        options.voucherCount = demoVouchers;
        DemoGenerator(options).fill(*m_connection);
        return;
    }
    createDemoSchema(*m_connection);
}

std::unique_ptr<Connection> TestDatabase::openAnother(const QString &workstation) const
{
    return Connection::openSqlite(m_path, Connection::SqliteMode::MustExist, workstation);
}

} // namespace korvada::test
