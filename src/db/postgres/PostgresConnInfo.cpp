#include "db/postgres/PostgresConnInfo.h"

#include <korvada/Error.h>

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace korvada {

namespace {

bool isKey(const QString &key)
{
    // Lowercase letters and underscores only; an empty key fails, which is how a missing '=' is
    // caught.
    static const QRegularExpression name(QStringLiteral("^[a-z_]+$"));
    return name.match(key).hasMatch();
}

// Where a message may point: the last key read, never a value, which may
// be (or hold a piece of) the password.
QString after(const QString &key)
{
    return key.isEmpty() ? QStringLiteral("at its beginning") : QStringLiteral("after '%1='").arg(key);
}

void setKey(PostgresConnInfo &info, const QString &key, const QString &value)
{
    // host and hostaddr share one field, so the later of the two wins.
    if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
        info.host = value;
    else if (key == QLatin1String("port")) {
        bool ok = false;
        info.port = value.toInt(&ok);
        // A later port key overwrites an earlier one; text that is not a whole number from 1 to
        // 65535 throws.
        if (!ok || info.port <= 0 || info.port > 65535)
            throw Error(QStringLiteral("The PostgreSQL port is not a number from 1 to 65535"));
    } else if (key == QLatin1String("dbname"))
        info.dbname = value;
    else if (key == QLatin1String("user"))
        info.user = value;
    else if (key == QLatin1String("password"))
        info.password = value;
    else if (key == QLatin1String("connect_timeout") || key == QLatin1String("application_name"))
        return; // the connection sets both itself
    else
        info.options.append({key, value});
}

QString quoted(const QString &value)
{
    QString inner = value;
    // Backslashes are escaped first, so the backslashes added before quotes are not doubled: it's
    // becomes 'it\'s'.
    inner.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + inner + u'\'';
}

} // namespace

PostgresConnInfo PostgresConnInfo::parse(const QString &text)
{
    PostgresConnInfo info;
    const QString s = text.trimmed();
    if (s.startsWith(QLatin1String("postgresql://")) || s.startsWith(QLatin1String("postgres://"))) {
        // StrictMode refuses a URL with invalid characters instead of correcting it.
        const QUrl url(s, QUrl::StrictMode);
        if (!url.isValid())
            throw Error(QStringLiteral("The PostgreSQL URL is not valid"));
        info.host = url.host();
        // QUrl gives -1 when no port is written; describe() writes a port only when it is above 0.
        info.port = url.port();
        info.user = url.userName();
        info.password = url.password();
        // Drops the path's leading slash: /books gives books.
        info.dbname = url.path().mid(1);
        const QUrlQuery query(url);
        QString previous;
        for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
            if (!isKey(item.first))
                throw Error(QStringLiteral("The PostgreSQL URL has a parameter that is not a key=value pair %1")
                                .arg(after(previous)));
            setKey(info, item.first, item.second);
            previous = item.first;
        }
        // The URL path returns without the check that something was named.
        return info;
    }
    const qsizetype n = s.size();
    qsizetype i = 0;
    QString previous;
    while (i < n) {
        while (i < n && s.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        // Text that is no key is most often the rest of an unquoted value
        // with a blank in it: the message must not repeat it.
        const qsizetype eq = s.indexOf(u'=', i);
        const QString key = eq < 0 ? QString() : s.mid(i, eq - i).trimmed();
        if (!isKey(key))
            throw Error(QStringLiteral("The PostgreSQL connection text is not key=value pairs %1 "
                                       "(a value with blanks is written key='…')")
                            .arg(after(previous)));
        previous = key;
        // eq lies past i here, since a text without '=' gave an empty key and was refused.
        i = eq + 1;
        while (i < n && s.at(i).isSpace())
            ++i;
        QString value;
        // Inside quotes a backslash takes the next character as it is, so dbname='my \'books'
        // gives my 'books, and blanks stay in the value.
        if (i < n && s.at(i) == u'\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = s.at(i++);
                if (c == u'\\' && i < n) {
                    value += s.at(i++);
                } else if (c == u'\'') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed)
                throw Error(QStringLiteral("The PostgreSQL connection text has an unclosed quote after '%1='").arg(key));
        } else {
            // Unquoted, the value runs to the next blank: "host=db dbname=x" gives host db.
            while (i < n && !s.at(i).isSpace())
                value += s.at(i++);
        }
        setKey(info, key, value);
    }
    // Only the key=value form requires one of these.
    if (info.dbname.isEmpty() && info.user.isEmpty() && info.host.isEmpty())
        throw Error(QStringLiteral("The PostgreSQL connection text names no database, user or host"));
    return info;
}

QString PostgresConnInfo::describe() const
{
    // The password and further options are left out, so the description never shows the password.
    QStringList parts;
    if (!host.isEmpty())
        parts << QStringLiteral("host=") + host;
    if (port > 0)
        parts << QStringLiteral("port=%1").arg(port);
    if (!dbname.isEmpty())
        parts << QStringLiteral("dbname=") + dbname;
    if (!user.isEmpty())
        parts << QStringLiteral("user=") + user;
    return parts.join(u' ');
}

QString PostgresConnInfo::connectOptions(int connectTimeoutSeconds) const
{
    // The Qt driver joins these with blanks into the libpq text.
    QStringList parts{QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds)};
    // Options keep their parsed order, each value quoted: a timeout of 5 with sslmode=require
    // gives connect_timeout=5;sslmode='require'.
    for (const auto &o : options)
        parts << o.first + u'=' + quoted(o.second);
    return parts.join(u';');
}

} // namespace korvada
