#pragma once

#include <QList>
#include <QString>
#include <memory>

namespace korvada {

// Every message box and question of the system goes through this interface so
// that tests and headless runs answer them without blocking.
class Prompt
{
public:
    enum class Icon { Information, Warning, Question, Critical };
    enum class Answer { Yes, No, Ok };

    virtual ~Prompt() = default;

    // A message with an OK button.
    virtual void message(Icon icon, const QString &caption, const QString &text) = 0;
    // A Yes/No question; `defaultAnswer` is the button that has the focus.
    virtual Answer question(const QString &caption, const QString &text, Answer defaultAnswer) = 0;

    void information(const QString &caption, const QString &text) { message(Icon::Information, caption, text); }
    void warning(const QString &caption, const QString &text) { message(Icon::Warning, caption, text); }

    // The process-wide prompt; a headless one until something installs another.
    static Prompt &instance();
    // Installs `prompt` as the process-wide one and returns the previous one.
    static std::shared_ptr<Prompt> install(std::shared_ptr<Prompt> prompt);
};

// Writes messages to stderr and answers every question with its default button.
class HeadlessPrompt : public Prompt
{
public:
    void message(Icon icon, const QString &caption, const QString &text) override;
    Answer question(const QString &caption, const QString &text, Answer defaultAnswer) override;
};

// For tests: records every prompt and answers questions from a queue
// (the default button once the queue is empty).
class ScriptedPrompt : public Prompt
{
public:
    struct Entry
    {
        Icon icon;
        QString caption;
        QString text;
        bool isQuestion = false;
    };

    void message(Icon icon, const QString &caption, const QString &text) override;
    Answer question(const QString &caption, const QString &text, Answer defaultAnswer) override;

    QList<Answer> answers; // consumed front first
    QList<Entry> log;
};

// Installs a prompt for the lifetime of the guard (tests).
class ScopedPrompt
{
public:
    explicit ScopedPrompt(std::shared_ptr<Prompt> prompt) : m_previous(Prompt::install(std::move(prompt))) {}
    ~ScopedPrompt() { Prompt::install(m_previous); }
    ScopedPrompt(const ScopedPrompt &) = delete;
    ScopedPrompt &operator=(const ScopedPrompt &) = delete;

private:
    std::shared_ptr<Prompt> m_previous;
};

} // namespace korvada
