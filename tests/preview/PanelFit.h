#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace korvada::test {

// The visible children of `root` (and `root`) that have less room than their
// text asks for, each as "name: wanted > given"; empty when nothing is clipped.
inline QStringList clippedChildren(QWidget *root)
{
    QStringList clipped;
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(root) && w != root)
            continue;
        const bool texty = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)
            || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QGroupBox *>(w);
        if (!texty || qobject_cast<QComboBox *>(w->parentWidget()))
            continue; // an editable combo box's own line edit is the combo box's business
        const auto *label = qobject_cast<QLabel *>(w);
        QSize wanted = w->sizeHint();
        if (label && label->wordWrap())
            wanted = QSize(w->width(), label->heightForWidth(w->width()));
        if (wanted.width() > w->width() || wanted.height() > w->height()) {
            QString text = label ? label->text() : w->objectName();
            if (const auto *b = qobject_cast<QAbstractButton *>(w))
                text = b->text();
            clipped << QStringLiteral("%1 '%2': %3x%4 > %5x%6")
                           .arg(QString::fromLatin1(w->metaObject()->className()), text)
                           .arg(wanted.width())
                           .arg(wanted.height())
                           .arg(w->width())
                           .arg(w->height());
        }
    }
    return clipped;
}

// Every caption of `root` made as long as an English one (about three times a Chinese one).
inline void lengthenCaptions(QWidget *root)
{
    const QString more = QStringLiteral(" (in English)");
    for (auto *l : root->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            l->setText(l->text() + more);
    for (auto *b : root->findChildren<QAbstractButton *>())
        b->setText(b->text() + more);
    QList<QGroupBox *> groups = root->findChildren<QGroupBox *>();
    if (auto *g = qobject_cast<QGroupBox *>(root))
        groups << g;
    for (auto *g : groups)
        if (!g->title().isEmpty())
            g->setTitle(g->title() + more);
}

inline void scaleFont(QWidget *w, double factor)
{
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * factor);
    w->setFont(f);
}

} // namespace korvada::test
