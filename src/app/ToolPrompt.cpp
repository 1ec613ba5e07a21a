/*
 * Sends a headless run's prompts to stderr in the run's language. Two function-local statics hold
 * shared state: the selection text, written by setSelection and read by emptySelection, and the
 * translator, set by setTranslate. message checks whether the text is the system's nothing-found
 * text, either as given or after translation. Other messages become one "korvada: WORD: [caption]
 * text" line; the nothing-found text becomes one line naming the command and what was searched.
 * question never waits for input. setSelection must run before the query, so that emptySelection
 * can describe it.
 */
#include "ToolPrompt.h"

#include "Command.h"
#include "QueryOptions.h"
#include "RunLanguage.h"

#include "controller/Languagecls.h"

#include <cstdio>

namespace korvada {

namespace {

// Shared by every ToolPrompt and by the static members, and created on first use.
QString &selection()
{
    static QString text;
    return text;
}

// Stays empty until setTranslate is called, so inRunLanguage tests it before calling it.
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

namespace {

// A text of the system in the run's language: through the database's table
// when the run loaded it, else the tool's own translation.
QString inRunLanguage(const QString &text)
{
    const QString translated = translator() ? translator()(text) : text;
    // An unchanged text means there was no translator or no entry in the table. Outside a Chinese
    // run the tool's own translation is then tried; in a Chinese run the text is kept as it is.
    return translated == text && !RunLanguage::chinese() ? Languagecls::ownText(text) : translated;
}

QString iconWord(Prompt::Icon icon)
{
    // Information falls through to "info" after the switch.
    switch (icon) {
    case Prompt::Icon::Warning: return RunLanguage::tool("warning");
    case Prompt::Icon::Question: return RunLanguage::tool("question");
    case Prompt::Icon::Critical: return RunLanguage::tool("error");
    case Prompt::Icon::Information: break;
    }
    return RunLanguage::tool("info");
}

} // namespace

void ToolPrompt::message(Icon icon, const QString &caption, const QString &text)
{
    // The raw text and the translated text are both compared with this one, because a caller may
    // pass it already translated.
    const QString nothingFound = QStringLiteral("没有找到匹配的记录,请检查!");
    const QString shown = inRunLanguage(text);
    if (text != nothingFound && shown != inRunLanguage(nothingFound)) {
        const QString line = QStringLiteral("korvada: %1: [%2] %3\n")
                                 .arg(iconWord(icon), inRunLanguage(caption),
                                      QString(shown).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")));
        std::fputs(line.toUtf8().constData(), stderr);
        return;
    }
    // For example, with command "list" and selection "between 2026-11-01 and 2026-11-30", this
    // prints "korvada list: no vouchers between 2026-11-01 and 2026-11-30 (…)".
    const QString line = QStringLiteral("korvada %1: %2 (%3)\n").arg(m_command, emptySelection(), shown);
    std::fputs(line.toUtf8().constData(), stderr);
}

Prompt::Answer ToolPrompt::question(const QString &caption, const QString &text, Answer defaultAnswer)
{
    const QString answer = defaultAnswer == Answer::Yes ? RunLanguage::tool("yes")
                                                        : RunLanguage::tool("no");
    const QString line = QStringLiteral("korvada: %1: [%2] %3 -> %4\n")
                             .arg(iconWord(Icon::Question), inRunLanguage(caption), inRunLanguage(text), answer);
    std::fputs(line.toUtf8().constData(), stderr);
    // The default answer is printed after "->" and returned.
    return defaultAnswer;
}

void ToolPrompt::setSelection(const CommandLine &cl, const QDate &from, const QDate &to)
{
    // A --query text is not described further: dates and filters are ignored.
    if (cl.has(QStringLiteral("query"))) {
        selection() = RunLanguage::tool("selected by the --query text");
        return;
    }
    QString text;
    // Equal valid dates give "on DATE" and two valid dates give "between"; otherwise there is no
    // date part.
    if (from.isValid() && from == to)
        text = RunLanguage::tool("on %1").arg(from.toString(Qt::ISODate));
    else if (from.isValid() && to.isValid())
        text = RunLanguage::tool("between %1 and %2")
                   .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    QStringList filters;
    for (const QString &option : QueryOptions::valueOptions()) {
        if (cl.has(option))
            filters.append(QStringLiteral("--%1 %2").arg(option, cl.value(option)));
    }
    for (const QString &option : QueryOptions::flagOptions()) {
        if (cl.has(option))
            filters.append(QStringLiteral("--") + option);
    }
    if (!filters.isEmpty()) {
        const QString with = RunLanguage::tool(" with %1").arg(filters.join(u' '));
        // With no date part, the leading blank of " with …" is trimmed away.
        text += text.isEmpty() ? with.trimmed() : with;
    }
    selection() = text;
}

QString ToolPrompt::emptySelection()
{
    // The selection is empty when setSelection was never called, or when it found no dates and no
    // filters.
    return selection().isEmpty() ? RunLanguage::tool("no vouchers selected")
                                 : RunLanguage::tool("no vouchers %1").arg(selection());
}

} // namespace korvada
