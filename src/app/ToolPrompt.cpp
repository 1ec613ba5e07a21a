#include "ToolPrompt.h"

#include "Command.h"
#include "QueryOptions.h"

#include <cstdio>

namespace korvada {

namespace {

QString &selection()
{
    static QString text;
    return text;
}

std::function<QString(const QString &)> &translator()
{
    static std::function<QString(const QString &)> translate;
    return translate;
}

} // namespace

void ToolPrompt::setTranslate(std::function<QString(const QString &)> translate)
{
    translator() = std::move(translate);
}

ToolPrompt::ToolPrompt(QString command) : m_command(std::move(command)) {}

void ToolPrompt::message(Icon icon, const QString &caption, const QString &text)
{
    const QString nothingFound = QStringLiteral("没有找到匹配的记录,请检查!");
    if (text != (translator() ? translator()(nothingFound) : nothingFound)) {
        HeadlessPrompt::message(icon, caption, text);
        return;
    }
    const QString line = QStringLiteral("korvada %1: %2 (%3)\n").arg(m_command, emptySelection(), text);
    std::fputs(line.toUtf8().constData(), stderr);
}

void ToolPrompt::setSelection(const CommandLine &cl, const QDate &from, const QDate &to)
{
    if (cl.has(QStringLiteral("query"))) {
        selection() = QStringLiteral("selected by the --query text");
        return;
    }
    QString text;
    if (from.isValid() && from == to)
        text = QStringLiteral("on %1").arg(from.toString(Qt::ISODate));
    else if (from.isValid() && to.isValid())
        text = QStringLiteral("between %1 and %2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    QStringList filters;
    for (const QString &option : QueryOptions::valueOptions()) {
        if (cl.has(option))
            filters.append(QStringLiteral("--%1 %2").arg(option, cl.value(option)));
    }
    for (const QString &option : QueryOptions::flagOptions()) {
        if (cl.has(option))
            filters.append(QStringLiteral("--") + option);
    }
    if (!filters.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("with ") + filters.join(u' ');
    selection() = text;
}

QString ToolPrompt::emptySelection()
{
    return selection().isEmpty() ? QStringLiteral("no vouchers selected") : QStringLiteral("no vouchers ") + selection();
}

} // namespace korvada
