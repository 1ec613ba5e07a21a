/*
 * Flattens the accessibility tree under a widget into indented text lines. walk visits the nodes
 * depth first and skips hidden branches. accessibleTexts then appends each QMenu found below the
 * root, with every action that is not a separator, whether or not that menu is open.
 */
#include "preview/AccessibleTexts.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QWidget>

namespace korvada {

namespace {

void walk(QAccessibleInterface *node, int depth, QStringList &out)
{
    // What is hidden is not read (a panel's rows of another voucher kind).
    if (!node || !node->isValid() || depth > 64 || (depth > 0 && node->state().invisible))
        return;
    const QString name = node->text(QAccessible::Name);
    const QString description = node->text(QAccessible::Description);
    // A node with neither a name nor a description adds no line, but its children are still
    // walked.
    if (!name.isEmpty() || !description.isEmpty())
        out.append(QString(depth * 2, u' ') + QString::number(int(node->role())) + QStringLiteral(": ") + name
                   + (description.isEmpty() ? QString() : QStringLiteral(" | ") + description));
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), depth + 1, out);
}

} // namespace

QStringList accessibleTexts(QWidget *root)
{
    QStringList out;
    walk(QAccessible::queryAccessibleInterface(root), 0, out);
    const QList<QMenu *> menus = root->findChildren<QMenu *>();
    for (QMenu *menu : menus) {
        out.append(QStringLiteral("menu: ") + menu->title());
        for (const QAction *action : menu->actions()) {
            if (!action->isSeparator())
                out.append(QStringLiteral("  item: ") + action->text() + QStringLiteral(" | ") + action->toolTip());
        }
    }
    return out;
}

} // namespace korvada
