#pragma once

#include "db/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace korvada::test {

// A temporary SQLite database file for one test, removed with the object.
// By default it holds the host schema (DemoSchema) and no rows.
class TestDatabase
{
public:
    enum class Content { Empty, Schema, Demo };

    // Demo content is a small generated month (`demoVouchers` vouchers of 2026-11, seed 1).
    explicit TestDatabase(Content content = Content::Schema, const QString &workstation = QStringLiteral("TESTWS"),
                          int demoVouchers = 60);

    Connection &connection() { return *m_connection; }
    Connection *operator->() { return m_connection.get(); }
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    // A second connection to the same file (e.g. to see what another workstation sees).
    std::unique_ptr<Connection> openAnother(const QString &workstation) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Connection> m_connection;
};

} // namespace korvada::test
