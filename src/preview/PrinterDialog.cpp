/*
 * Edits a printer object's page setup: PageSetupDialog offers the installed queues, the papers of
 * the chosen queue, the orientation, duplex and how many voucher pages share a sheet, all preset
 * from the printer. Changing the queue refills the papers while trying to keep the current choice.
 * PrinterDialog::ShowPrinter runs the dialog modally on its owner and, on OK, writes each choice
 * back to the printer separately, so a value the printer rejects leaves the others applied.
 */
#include "preview/PrinterDialog.h"

#include "controller/PrtPzcls.h"
#include "output/PrinterPrintObject.h"
#include "preview/PreviewWindow.h"
#include "printer/PaperForms.h"
#include "printer/PrinterSetup.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

namespace korvada {

namespace {

constexpr double ThousandthsPerTwip = 25400.0 / 1440.0;

// Each value on its own: one the printer refuses is skipped.
template<class F>
void tryStep(F &&step)
{
    // Only std::exception is swallowed; anything else still propagates.
    try {
        step();
    } catch (const std::exception &) {
    }
}

// Offered when a queue reports no papers of its own.
QList<QPageSize> commonSizes()
{
    QList<QPageSize> sizes;
    for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter, QPageSize::Legal})
        sizes.append(QPageSize(id));
    return sizes;
}

// The printer's code is read as a Windows paper id; a known id that is not user-defined maps
// straight to a Qt size.
QPageSize printerSize(const PrinterPrintObject &printer)
{
    const int code = printer.PaperSize();
    QPageSize size(QPageSize::id(code));
    if (code != PrinterSetup::UserDefinedPaper && size.id() != QPageSize::Custom)
        return size;
    // Width and height are the turned page's in landscape.
    const bool turned = printer.Orientation() == PrinterPrintObject::Landscape;
    // Swapping back gives the portrait dimensions; for example, a 11906 × 16838 twip page gives
    // 11906 × 17.639 / 1000 ≈ 210.0 by 297.0 mm.
    const double w = turned ? printer.Height() : printer.Width();
    const double h = turned ? printer.Width() : printer.Height();
    const QSizeF mm(w * ThousandthsPerTwip / 1000, h * ThousandthsPerTwip / 1000);
    return QPageSize(mm, QPageSize::Millimeter,
                     QStringLiteral("%1 × %2 mm").arg(mm.width(), 0, 'f', 1).arg(mm.height(), 0, 'f', 1),
                     QPageSize::ExactMatch);
}

bool sameSize(const QPageSize &a, const QPageSize &b)
{
    // Unless both sizes are custom, the Qt ids decide; two custom sizes match when each side
    // differs by less than half a millimetre.
    if (a.id() != QPageSize::Custom || b.id() != QPageSize::Custom)
        return a.id() == b.id();
    const QSizeF d = a.size(QPageSize::Millimeter) - b.size(QPageSize::Millimeter);
    return qAbs(d.width()) < 0.5 && qAbs(d.height()) < 0.5;
}

} // namespace

PageSetupDialog::PageSetupDialog(const PrinterPrintObject &printer, QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("Prtset"));
    setWindowTitle(QStringLiteral("打印设置"));

    m_queues = new QComboBox(this);
    m_queues->setObjectName(QStringLiteral("printers"));
    m_queues->addItems(PrinterPrintObject::printerNames());
    // A PDF printer has no queue of its own, so the system default is preselected; a name not in
    // the list falls back to the first entry.
    const QString current = printer.isPdf() ? QPrinterInfo::defaultPrinterName() : printer.DeviceName();
    m_queues->setCurrentIndex(qMax(0, m_queues->findText(current)));

    m_papers = new QComboBox(this);
    m_papers->setObjectName(QStringLiteral("paper"));
    m_custom = printerSize(printer);

    auto *portrait = new QRadioButton(QStringLiteral("纵向"), this);
    portrait->setObjectName(QStringLiteral("portrait"));
    auto *landscape = new QRadioButton(QStringLiteral("横向"), this);
    landscape->setObjectName(QStringLiteral("landscape"));
    m_orientation = new QButtonGroup(this);
    // The button ids are the QPageLayout orientation values, which orientation() casts back.
    m_orientation->addButton(portrait, QPageLayout::Portrait);
    m_orientation->addButton(landscape, QPageLayout::Landscape);
    (printer.Orientation() == PrinterPrintObject::Landscape ? landscape : portrait)->setChecked(true);
    auto *turns = new QHBoxLayout;
    turns->addWidget(portrait);
    turns->addWidget(landscape);
    turns->addStretch(1);

    m_duplex = new QComboBox(this);
    m_duplex->setObjectName(QStringLiteral("duplex"));
    m_duplex->addItem(QStringLiteral("单面"), 1);
    m_duplex->addItem(QStringLiteral("双面（长边翻转）"), 2);
    m_duplex->addItem(QStringLiteral("双面（短边翻转）"), 3);
    // Duplex or pages-per-sheet values not in the list select the first item.
    m_duplex->setCurrentIndex(qMax(0, m_duplex->findData(printer.Duplex())));

    m_perSheet = new QComboBox(this);
    m_perSheet->setObjectName(QStringLiteral("perSheet"));
    m_perSheet->addItem(QStringLiteral("每张一页"), 1);
    m_perSheet->addItem(QStringLiteral("每张两页（对半裁开）"), 2);
    m_perSheet->addItem(QStringLiteral("每张三页（三等分裁开）"), 3);
    m_perSheet->setCurrentIndex(qMax(0, m_perSheet->findData(printer.pagesPerSheet())));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("打印机(&P):"), m_queues);
    form->addRow(QStringLiteral("纸张(&S):"), m_papers);
    form->addRow(QStringLiteral("方向:"), turns);
    form->addRow(QStringLiteral("双面(&D):"), m_duplex);
    form->addRow(QStringLiteral("每张凭证页数(&N):"), m_perSheet);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    fillPapers(m_custom);
    // On a queue change, the paper just selected is the one wanted, so a size the new queue also
    // offers stays chosen.
    connect(m_queues, &QComboBox::currentIndexChanged, this, [this] { fillPapers(pageSize()); });
}

void PageSetupDialog::fillPapers(const QPageSize &wanted)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(queue());
    // A queue Qt does not know, or one listing no papers, gets the common sizes instead.
    m_sizes = info.isNull() ? QList<QPageSize>() : info.supportedPageSizes();
    if (m_sizes.isEmpty())
        m_sizes = commonSizes();
    int chosen = -1;
    for (int i = 0; i < m_sizes.size() && chosen < 0; ++i)
        if (sameSize(m_sizes[i], wanted))
            chosen = i;
    // The printer's own size stays on offer wherever it came from.
    if (chosen < 0 && sameSize(wanted, m_custom)) {
        m_sizes.prepend(m_custom);
        chosen = 0;
    }
    // Otherwise the queue's default paper is chosen; failing that too, index 0 is used.
    if (chosen < 0) {
        for (int i = 0; i < m_sizes.size() && chosen < 0; ++i)
            if (sameSize(m_sizes[i], info.defaultPageSize()))
                chosen = i;
    }
    // Signals from the paper box are held while it is cleared and refilled.
    const QSignalBlocker quiet(m_papers);
    m_papers->clear();
    for (const QPageSize &size : std::as_const(m_sizes))
        m_papers->addItem(size.name());
    m_papers->setCurrentIndex(qMax(0, chosen));
}

QString PageSetupDialog::queue() const
{
    return m_queues->currentText();
}

QPageSize PageSetupDialog::pageSize() const
{
    const int i = m_papers->currentIndex();
    // Without a valid current item, the printer's own size is returned.
    return i >= 0 && i < m_sizes.size() ? m_sizes[i] : m_custom;
}

QPageLayout::Orientation PageSetupDialog::orientation() const
{
    return QPageLayout::Orientation(m_orientation->checkedId());
}

int PageSetupDialog::duplex() const
{
    return m_duplex->currentData().toInt();
}

int PageSetupDialog::pagesPerSheet() const
{
    return m_perSheet->currentData().toInt();
}

int PrinterDialog::ShowPrinter(PrinterPrintObject &printer, QObject *frmOwner, qint32 PrintFlags)
{
    Q_UNUSED(PrintFlags);
    // No owner, or a cancelled dialog, returns 0 and changes nothing; 1 means the choices were
    // applied. PrintFlags is ignored.
    if (!frmOwner)
        return 0;
    PageSetupDialog dialog(printer, qobject_cast<QWidget *>(frmOwner));
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // The chosen queue when it is installed; otherwise the printer stays and
    // still takes the choices.
    tryStep([&] { CurrentPrinter::selectPrinter(printer, dialog.queue()); });
    tryStep([&] { printer.setDuplex(dialog.duplex()); });
    // Not wrapped in tryStep, so an exception here leaves ShowPrinter before the orientation and
    // paper steps.
    printer.setPagesPerSheet(dialog.pagesPerSheet());
    tryStep([&] {
        printer.setOrientation(dialog.orientation() == QPageLayout::Landscape ? PrinterPrintObject::Landscape
                                                                               : PrinterPrintObject::Portrait);
    });
    tryStep([&] {
        const QPageSize size = dialog.pageSize();
        // A standard size goes by its Windows id; a custom one goes by millimetres × 1000, so 241
        // × 279.4 mm becomes 241000 × 279400.
        if (size.id() != QPageSize::Custom && size.windowsId() != PrinterSetup::UserDefinedPaper) {
            printer.setPaperSize(size.windowsId());
        } else {
            const QSizeF mm = size.size(QPageSize::Millimeter);
            PaperForms::selectSize(printer, qRound(mm.width() * 1000), qRound(mm.height() * 1000));
        }
    });
    return 1;
}

} // namespace korvada
