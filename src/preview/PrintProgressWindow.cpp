/*
 * Shows progress for a running print: start shows and centres the dialog with a busy bar, step
 * sets the page count once the total is known, and finish or the cancel button hides it. Attempts
 * to close it from outside are refused, because closeEvent accepts only after finish has set
 * m_closing, and Esc is swallowed. cancel raises a flag that the print loop polls and emits
 * cancelled before hiding.
 */
#include "preview/PrintProgressWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace korvada {

// CustomizeWindowHint with only the title hint leaves the frame without a close button.
PrintProgressWindow::PrintProgressWindow(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint
                         | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("SendPrint"));
    setWindowTitle(QStringLiteral("打印凭证"));
    // Nothing else in the preview is to be done while it prints.
    setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    m_label = new QLabel(QStringLiteral("正在打印..."), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setFormat(QStringLiteral("第 %v 页，共 %m 页"));
    // A range of 0..0 shows a busy bar until step supplies a total.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(true);
    // Wide enough for the longest run's text, not only for the first one.
    m_bar->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("第 00000 页，共 00000 页")) * 3 / 2);
    m_button = new QPushButton(QStringLiteral("取消打印"), this);
    m_button->setObjectName(QStringLiteral("Command1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_button, &QPushButton::clicked, this, &PrintProgressWindow::cancel);
}

void PrintProgressWindow::start()
{
    // Both flags are reset, so a window reused for the next print starts uncancelled and refuses
    // closes again.
    m_cancel = false;
    m_closing = false;
    m_bar->setRange(0, 0);
    adjustSize();
    const QWidget *owner = parentWidget();
    // The dialog is centred on the owner's frame when the owner is shown, else on the primary
    // screen's free area; with neither, its position is left as it is.
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                           : QRect();
    if (area.isValid())
        move(area.center() - rect().center());
    show();
    raise();
    activateWindow();
    // Painted before the first page is drawn, since drawing keeps the event loop busy.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void PrintProgressWindow::step(int done, int total)
{
    // A total of 0 or less leaves the bar unchanged; done is clamped, so step(7, 5) shows 5 of 5.
    if (total > 0) {
        m_bar->setRange(0, total);
        m_bar->setValue(qBound(0, done, total));
    }
    raise();
}

void PrintProgressWindow::finish()
{
    m_closing = true;
    hide();
}

void PrintProgressWindow::cancel()
{
    m_cancel = true;
    emit cancelled();
    // The flag is set and the signal sent before hiding, so a loop that checks cancelRequested
    // after the window is gone still sees the request.
    finish();
}

void PrintProgressWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing)
        event->accept();
    else
        event->ignore();
}

void PrintProgressWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc would close a dialog; this one closes only by its button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace korvada
