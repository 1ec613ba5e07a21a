#pragma once

#include "common/Prompt.h"

#include <QDate>
#include <QString>
#include <functional>

namespace korvada {

class CommandLine;

// The tool's prompt: messages go to stderr in the run's language, as the
// headless prompt writes them, except the system's "nothing found", which
// becomes one line naming what was searched, the system's words in brackets.
class ToolPrompt : public HeadlessPrompt
{
public:
    explicit ToolPrompt(QString command);
    void message(Icon icon, const QString &caption, const QString &text) override;
    Answer question(const QString &caption, const QString &text, Answer defaultAnswer) override;

    // What the run selects: the date range and the filters given on the
    // command line, or the selection of its --query text.
    static void setSelection(const CommandLine &cl, const QDate &from, const QDate &to);
    // "no vouchers between 2026-11-01 and 2026-11-30", with the filters.
    static QString emptySelection();
    // How the run's messages are translated (unset: they are not), so that
    // the system's "nothing found" is recognised in the run's language.
    static void setTranslate(std::function<QString(const QString &)> translate);

private:
    QString m_command;
};

} // namespace korvada
