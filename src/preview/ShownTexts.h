#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace korvada {

// Puts every widget's texts into the interface language as it is shown:
// captions, tool tips, accessible names, its commands, the items of a list
// that is chosen from (not typed into), a progress bar's format. Watches the
// whole application, so dialogs and panels built later are covered too;
// what the user types is never touched.
class ShownTexts : public QObject
{
public:
    using Translate = std::function<QString(const QString &)>;
    ShownTexts(Translate translate, QObject *parent);

    // The translation of `text`, or of each of its lines and words when the
    // whole has none ("分录金额 到", "当前设置:\n收付在用").
    static QString translated(const Translate &translate, const QString &text);
    void translateWidget(QWidget *widget) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Translate m_translate;
};

} // namespace korvada
