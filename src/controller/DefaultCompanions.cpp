/*
 * Supplies the companions used without a host suite. The session reads the client name from the
 * environment. The language component loads a query's rows into a hash and rewrites the string
 * properties of a QObject tree. The gauge redraws one stderr line on every change.
 */
#include "controller/DefaultCompanions.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include <korvada/Recordset.h>

#include <QMetaProperty>
#include <QObject>
#include <cstdio>
#include <unistd.h>

namespace korvada {

QString EnvironmentSession::Clientname()
{
    return qEnvironmentVariable("CLIENTNAME").trimmed();
}

int TableLanguage::Sqlcx(std::shared_ptr<Connection> &connection, const QString &query, const QString &keyColumn)
{
    // Cleared first, so a failed load keeps no texts from an earlier one and Translang then does
    // nothing.
    m_texts.clear();
    if (!connection)
        return 0;
    try {
        Recordset rs = connection->Open(query);
        const int key = rs.FieldIndex(keyColumn);
        if (key < 0 || rs.FieldCount() < 2)
            return 0;
        // The translation is the other of the first two columns: a key at 0 reads column 1, and a
        // key anywhere else reads column 0.
        const int value = key == 0 ? 1 : 0;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            const QString translated = rs.Text(value);
            if (!translated.isEmpty())
                m_texts.insert(rs.Text(key), translated);
        }
        // Counts every row, including those skipped for an empty translation.
        return rs.RecordCount();
    } catch (const Error &) {
        // A missing table or language column leaves every text as it is.
        return 0;
    }
}

void TableLanguage::Translang(QObject *&window)
{
    if (m_texts.isEmpty())
        return;
    translateTree(window, [this](const QString &text) { return findxm(text); });
}

QString TableLanguage::findxm(const QString &text)
{
    return m_texts.value(text, text);
}

void TableLanguage::translateTree(QObject *root, const std::function<QString(const QString &)> &translate)
{
    if (!root)
        return;
    static const char *const properties[] = {"windowTitle", "text", "toolTip", "title", "accessibleName",
                                             "accessibleDescription", "placeholderText"};
    QList<QObject *> objects{root};
    objects += root->findChildren<QObject *>();
    for (QObject *object : objects) {
        const QMetaObject *meta = object->metaObject();
        for (const char *name : properties) {
            const int index = meta->indexOfProperty(name);
            if (index < 0)
                continue;
            const QMetaProperty property = meta->property(index);
            // Skips read-only and non-string properties, so a write never changes a property's
            // type.
            if (!property.isWritable() || property.typeId() != QMetaType::QString)
                continue;
            const QString text = property.read(object).toString();
            if (text.isEmpty())
                continue;
            const QString translated = translate(text);
            // Writing only on a change leaves untranslated properties untouched.
            if (translated != text)
                property.write(object, translated);
        }
    }
}

void TerminalGauge::setStartend(bool running)
{
    m_running = running;
    draw();
}

void TerminalGauge::setTitle(const QString &title)
{
    m_title = title;
    draw();
}

void TerminalGauge::draw()
{
    if (!isatty(fileno(stderr)))
        return;
    // "\r" returns to the line start and "\033[K" clears the line, so each draw overwrites the
    // last one. When stopped, the line is only cleared.
    if (m_running)
        std::fprintf(stderr, "\r\033[K%s ...", m_title.toLocal8Bit().constData());
    else
        std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

} // namespace korvada
