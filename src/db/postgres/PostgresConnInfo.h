#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace korvada {

// A PostgreSQL connection text: libpq's "key=value ..." form (values may be
// single-quoted, with \' and \\ inside) or a postgresql:// URL. The password
// is kept apart so that no message can show it.
struct PostgresConnInfo
{
    QString host;
    int port = -1;
    QString dbname;
    QString user;
    QString password;
    QList<QPair<QString, QString>> options; // every other key, for the driver

    // Throws korvada::Error naming what is wrong (never echoing a password).
    static PostgresConnInfo parse(const QString &text);
    // The connection for messages: host, port, database and user, no password.
    QString describe() const;
    // The driver's connect options ("key=value;..."), values quoted for libpq.
    QString connectOptions(int connectTimeoutSeconds) const;
};

} // namespace korvada
