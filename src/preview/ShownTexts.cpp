/*
 * Translates each widget's texts when it is shown: an event filter calls translateWidget on every
 * Show event, which passes each text through translated() and sets it back only when it changed.
 * translated() tries the whole text first and, failing that, the pieces between runs of spaces and
 * line breaks, keeping the separators as they were.
 */
#include "preview/ShownTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QWidget>

namespace korvada {

ShownTexts::ShownTexts(Translate translate, QObject *parent) : QObject(parent), m_translate(std::move(translate)) {}

QString ShownTexts::translated(const Translate &translate, const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString whole = translate(text);
    // A translation of the whole text wins; splitting is only the fallback.
    if (whole != text)
        return whole;
    static const QRegularExpression separators(QStringLiteral("([\\r\\n ]+)"));
    // Without separators there is nothing smaller to try.
    if (!text.contains(separators))
        return text;
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = separators.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Each piece is translated alone and its separator is copied as is: "分录金额 到" becomes
        // translate("分录金额") + " " + translate("到").
        out += translate(text.mid(from, m.capturedStart() - from)) + m.captured();
        from = m.capturedEnd();
    }
    return out + translate(text.mid(from));
}

void ShownTexts::translateWidget(QWidget *widget) const
{
    auto apply = [this](const QString &text, const auto &set) {
        const QString t = translated(m_translate, text);
        // Only changed texts are set back; a text with no translation is left as it is.
        if (t != text)
            set(t);
    };
    apply(widget->windowTitle(), [widget](const QString &t) { widget->setWindowTitle(t); });
    apply(widget->toolTip(), [widget](const QString &t) { widget->setToolTip(t); });
    apply(widget->accessibleName(), [widget](const QString &t) { widget->setAccessibleName(t); });
    apply(widget->accessibleDescription(), [widget](const QString &t) { widget->setAccessibleDescription(t); });
    if (auto *label = qobject_cast<QLabel *>(widget))
        apply(label->text(), [label](const QString &t) { label->setText(t); });
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        apply(button->text(), [button](const QString &t) { button->setText(t); });
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        apply(group->title(), [group](const QString &t) { group->setTitle(t); });
    else if (auto *bar = qobject_cast<QProgressBar *>(widget))
        apply(bar->format(), [bar](const QString &t) { bar->setFormat(t); });
    else if (auto *combo = qobject_cast<QComboBox *>(widget); combo && !combo->isEditable()) {
        for (int i = 0; i < combo->count(); ++i)
            apply(combo->itemText(i), [combo, i](const QString &t) { combo->setItemText(i, t); });
    }
    const QList<QAction *> actions = widget->actions();
    for (QAction *action : actions) {
        apply(action->text(), [action](const QString &t) { action->setText(t); });
        apply(action->toolTip(), [action](const QString &t) { action->setToolTip(t); });
        // An action's menu has its title translated along with the action.
        if (QMenu *menu = action->menu())
            apply(menu->title(), [menu](const QString &t) { menu->setTitle(t); });
    }
}

bool ShownTexts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType())
        translateWidget(static_cast<QWidget *>(watched));
    // The event is never consumed, so the widget is shown as usual.
    return QObject::eventFilter(watched, event);
}

} // namespace korvada
