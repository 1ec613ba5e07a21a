#include "preview/PrintProgressWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace korvada {

PrintProgressWindow::PrintProgressWindow(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("SendPrint"));
    setWindowTitle(QStringLiteral("打印凭证"));
    setModal(false);
    m_label = new QLabel(QStringLiteral("正在打印..."), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignCenter);
    m_button = new QPushButton(QStringLiteral("取消打印"), this);
    m_button->setObjectName(QStringLiteral("Command1"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_button, &QPushButton::clicked, this, &PrintProgressWindow::cancel);
}

void PrintProgressWindow::start()
{
    m_cancel = false;
    m_closing = false;
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // Painted before the first page is drawn, since drawing keeps the event loop busy.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
