/*
 * Shows the Prompt's messages and yes/no questions as modal message boxes owned by the given
 * parent widget.
 */
#include "preview/WidgetPrompt.h"

#include <QMessageBox>

namespace korvada {

namespace {
QMessageBox::Icon boxIcon(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::Warning: return QMessageBox::Warning;
    case Prompt::Icon::Question: return QMessageBox::Question;
    case Prompt::Icon::Critical: return QMessageBox::Critical;
    // Information and any value the switch does not return for fall back to the information icon.
    case Prompt::Icon::Information: break;
    }
    return QMessageBox::Information;
}
} // namespace

WidgetPrompt::WidgetPrompt(QWidget *parent) : m_parent(parent)
{
}

void WidgetPrompt::message(Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}

Prompt::Answer WidgetPrompt::question(const QString &caption, const QString &text, Answer defaultAnswer)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    // The default button follows `defaultAnswer`, so Enter gives that answer.
    box.setDefaultButton(defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    // Escape answers No, whichever answer is the default.
    box.setEscapeButton(QMessageBox::No);
    // Any close other than Yes counts as No.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

} // namespace korvada
