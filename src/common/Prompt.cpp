/*
 * Keeps one process-wide prompt in a function-local shared pointer that starts as a headless one.
 * install swaps a new prompt in and hands back the old one, so a guard can put it back. The
 * headless prompt writes one stderr line per call and takes each question's default answer; the
 * scripted one records calls and answers from a queue.
 */
#include "common/Prompt.h"

#include <QTextStream>
#include <cstdio>

namespace korvada {

namespace {
std::shared_ptr<Prompt> &current()
{
    // Built on first use, so instance() works before anything installs a prompt.
    static std::shared_ptr<Prompt> prompt = std::make_shared<HeadlessPrompt>();
    return prompt;
}

const char *iconWord(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::Warning: return "warning";
    case Prompt::Icon::Question: return "question";
    case Prompt::Icon::Critical: return "error";
    case Prompt::Icon::Information: break;
    }
    // Information and any value the switch does not list print as "info".
    return "info";
}
} // namespace

Prompt &Prompt::instance()
{
    return *current();
}

std::shared_ptr<Prompt> Prompt::install(std::shared_ptr<Prompt> prompt)
{
    // A null prompt installs a headless one, so instance() never finds the pointer empty.
    if (!prompt)
        prompt = std::make_shared<HeadlessPrompt>();
    std::swap(prompt, current());
    return prompt;
}

void HeadlessPrompt::message(Icon icon, const QString &caption, const QString &text)
{
    QTextStream err(stderr);
    // Only "\r\n" pairs become " / "; a lone "\n" still breaks the line.
    err << "korvada: " << iconWord(icon) << ": [" << caption << "] " << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")) << '\n';
}

Prompt::Answer HeadlessPrompt::question(const QString &caption, const QString &text, Answer defaultAnswer)
{
    QTextStream err(stderr);
    err << "korvada: question: [" << caption << "] " << text << " -> " << (defaultAnswer == Answer::Yes ? "yes" : "no") << '\n';
    return defaultAnswer;
}

void ScriptedPrompt::message(Icon icon, const QString &caption, const QString &text)
{
    log.append({icon, caption, text, false});
}

Prompt::Answer ScriptedPrompt::question(const QString &caption, const QString &text, Answer defaultAnswer)
{
    log.append({Icon::Question, caption, text, true});
    // Queued answers go front first; once the queue is empty the default answer is returned.
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

} // namespace korvada
