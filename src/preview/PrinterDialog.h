#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QtGlobal>

class QButtonGroup;
class QComboBox;
class QObject;
class QWidget;

namespace korvada {

class PrinterPrintObject;

// Page setup of the printer: queue, paper, orientation and sides. It only
// sets the printer up; printing is the window's print commands.
class PageSetupDialog : public QDialog
{
    Q_OBJECT
public:
    PageSetupDialog(const PrinterPrintObject &printer, QWidget *owner);

    QString queue() const;
    QPageSize pageSize() const;
    QPageLayout::Orientation orientation() const;
    int duplex() const; // 1 simplex, 2 long edge, 3 short edge
    int pagesPerSheet() const; // voucher pages a sheet, 1 to 3

private:
    // The queue's papers, keeping `wanted` chosen when the queue has it.
    void fillPapers(const QPageSize &wanted);

    QComboBox *m_queues;
    QComboBox *m_papers;
    QComboBox *m_duplex;
    QComboBox *m_perSheet;
    QButtonGroup *m_orientation;
    QList<QPageSize> m_sizes;
    QPageSize m_custom; // the printer's own size when no queue lists it
};

class PrinterDialog
{
public:
    // Shows the page setup owned by `frmOwner`, pre-filled with the printer's
    // queue, paper, orientation, sides and pages a sheet. On confirm the chosen queue becomes
    // the printer's (when it is installed) and the choices are copied onto it;
    // returns nonzero. Cancelled or no owner: 0 and the printer is untouched.
    // `PrintFlags` is accepted and not used.
    static int ShowPrinter(PrinterPrintObject &printer, QObject *frmOwner, qint32 PrintFlags = 0);
};

} // namespace korvada
