#pragma once

#include "data/VoucherQuery.h"

#include <QFrame>
#include <QPointer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvada {

class GradientPanel;
class PrtPzcls;

// The query panel of the preview window (凭 证 查 询 打 印): dates, numbering,
// number, kind, account, summary, preparer, amount and number ranges, only
// unprinted vouchers. Confirming runs the controller's query operation; in
// select-and-print mode a confirmed query is printed at once.
class QueryPanel : public QFrame
{
    Q_OBJECT

public:
    // `shadow` is the darker frame that follows the panel; `parent` the
    // window's client area.
    QueryPanel(PrtPzcls &controller, QWidget *shadow, QWidget *parent);

    // Continuous printing of every selected voucher (overlay or normal), for select-and-print.
    std::function<void(bool overlay)> printAll;

    // Shows the panel (kind list and dates refreshed, first field focused) or hides it.
    void toggle();
    void hidePanel();
    // The numbering entry shown (0 默认编号 .. 5), preselected when the window is shown.
    void preselectNumbering(int entry);

    // The values as the fields hold them (Val of the numbers; dates unparsed).
    VoucherQuery query() const;
    // 确 认: false when the fields ask for nothing (bad dates) or nothing matched.
    bool confirm();

    // Field i of Text1 (0..15; 3 does not exist), the two lists, the check and the buttons.
    QLineEdit *text(int index) const;
    QComboBox *numberingList() const { return m_combo1; }
    QComboBox *kindList() const { return m_combo2; }
    QCheckBox *unprintedOnly() const { return m_check4; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *returnButton() const { return m_return; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void placeShadow();
    // Where the page's heading stays in sight: beside the page when there is room, else below its heading.
    void placeBesidePage();
    // The next (+1) or previous (-1) field in the panel's order.
    void moveFocus(QWidget *from, int step);
    // Whether a typed text is dropped in Text1(index) (and "。" turned into ".").
    bool filterKey(int index, QLineEdit *field, const QString &typed);

    PrtPzcls &m_controller;
    QWidget *m_shadow;
    GradientPanel *m_title = nullptr;
    QLineEdit *m_text[16] = {};
    QComboBox *m_combo1 = nullptr;
    QComboBox *m_combo2 = nullptr;
    QCheckBox *m_check4 = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_return = nullptr;
    QList<QWidget *> m_order;
    // The page the panel keeps clear of its heading. A plain widget pointer: the
    // filter still sees the page's last events while it is being destroyed.
    QPointer<QWidget> m_picture;
};

} // namespace korvada
