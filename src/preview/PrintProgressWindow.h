#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace korvada {

// SendPrint: "打印凭证" / "正在打印..." / page n of m / "取消打印". Modal to its
// owner and above it (the preview keeps itself on top), it has no close
// command; only the program or its button hides it. The button asks the running print
// loop to abandon its document: the loop looks at cancelRequested() between
// pages, while it lets the window process events.
class PrintProgressWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PrintProgressWindow(QWidget *owner = nullptr);

    // Shown over its owner, raised, and painted at once.
    void start();
    // Voucher `done` of `total` is printing; repainted at once and raised
    // again, since the owner may have been raised above it.
    void step(int done, int total);
    void finish();
    bool cancelRequested() const { return m_cancel; }
    // "取消打印", also for tests.
    void cancel();

    QPushButton *cancelButton() const { return m_button; }
    QProgressBar *bar() const { return m_bar; }

signals:
    void cancelled();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_button;
    bool m_cancel = false;
    bool m_closing = false;
};

} // namespace korvada
