#pragma once

#include "common/Prompt.h"

#include <QPointer>

class QWidget;

namespace korvada {

// Message boxes on screen: the prompt the preview window installs.
class WidgetPrompt : public Prompt
{
public:
    explicit WidgetPrompt(QWidget *parent = nullptr);

    void message(Icon icon, const QString &caption, const QString &text) override;
    Answer question(const QString &caption, const QString &text, Answer defaultAnswer) override;

    void setParent(QWidget *parent) { m_parent = parent; }

private:
    QPointer<QWidget> m_parent;
};

} // namespace korvada
