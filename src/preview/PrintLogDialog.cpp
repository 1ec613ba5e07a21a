/*
 * Shows the print log in two tables: the runs on top and, below, the vouchers of whichever run is
 * current, each read through PrintLog on the connection given. Building the dialog loads the runs,
 * and selecting the first run fills the vouchers through the current-row signal. A current voucher
 * row enables the reprint button, which emits the selected run's id with that voucher's first
 * page. Every cell is read-only, and each run's id is kept in the data of its row's first cell
 * rather than parsed back from the displayed text.
 */
#include "preview/PrintLogDialog.h"

#include <korvada/Connection.h>
#include <korvada/Error.h>
#include "db/ConnectionAccess.h"
#include "db/SqlDialect.h"
#include "printer/PrintLog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace korvada {

namespace {

// Cancelled, and any value not listed, falls through to the cancelled title; the title returned is
// a key that loadRuns passes through the translator.
QString stateTitle(LoggedRun::State state)
{
    switch (state) {
    case LoggedRun::State::Running:
        return QStringLiteral("打印中");
    case LoggedRun::State::Completed:
        return QStringLiteral("完成");
    case LoggedRun::State::Accepted:
        return QStringLiteral("已提交");
    case LoggedRun::State::Failed:
        return QStringLiteral("失败");
    case LoggedRun::State::Cancelled:
        break;
    }
    return QStringLiteral("已取消");
}

// Cells are read-only; numeric ones are right-aligned so columns of counts line up.
QStandardItem *cell(const QString &text, bool number = false)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Whole-row single selection, so currentIndex().row() names exactly one run or voucher for the
// slots below.
QTableView *tableOf(QStandardItemModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setAlternatingRowColors(true);
    return view;
}

} // namespace

PrintLogDialog::PrintLogDialog(Connection &db, Translate translate, QWidget *parent)
    : QDialog(parent), m_db(db), m_tr(std::move(translate))
{
    setObjectName(QStringLiteral("frmPrintLog"));
    setWindowTitle(m_tr(QStringLiteral("打印记录")));
    // Nine run columns in the order loadRuns appends its cells; the voucher model has six,
    // matching what showRun appends.
    m_runs = new QStandardItemModel(0, 9, this);
    m_runs->setHorizontalHeaderLabels({m_tr(QStringLiteral("编号")), m_tr(QStringLiteral("开始时间")), m_tr(QStringLiteral("工作站")),
                                       m_tr(QStringLiteral("操作员")), m_tr(QStringLiteral("方式")), m_tr(QStringLiteral("输出")),
                                       m_tr(QStringLiteral("页数")), m_tr(QStringLiteral("凭证数")), m_tr(QStringLiteral("状态"))});
    m_vouchers = new QStandardItemModel(0, 6, this);
    m_vouchers->setHorizontalHeaderLabels({m_tr(QStringLiteral("首页")), m_tr(QStringLiteral("页数")), m_tr(QStringLiteral("日期")),
                                           m_tr(QStringLiteral("连续编号")), m_tr(QStringLiteral("凭证编号")), m_tr(QStringLiteral("补打"))});
    m_runsView = tableOf(m_runs, this);
    m_runsView->setObjectName(QStringLiteral("tblRuns"));
    m_vouchersView = tableOf(m_vouchers, this);
    m_vouchersView->setObjectName(QStringLiteral("tblRunVouchers"));

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_runsView);
    split->addWidget(m_vouchersView);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);

    auto *buttons = new QDialogButtonBox(this);
    m_reprint = buttons->addButton(m_tr(QStringLiteral("从此页重打")), QDialogButtonBox::ActionRole);
    m_reprint->setObjectName(QStringLiteral("cmdReprintFromPage"));
    // Stays disabled until a voucher row becomes current; showRun disables it again whenever the
    // voucher list is refilled.
    m_reprint->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Close)->setText(m_tr(QStringLiteral("关闭")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split);
    layout->addWidget(buttons);
    resize(900, 560);

    connect(m_runsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &index) { showRun(index.row()); });
    connect(m_vouchersView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &index) { m_reprint->setEnabled(index.isValid()); });
    connect(m_reprint, &QPushButton::clicked, this, [this] {
        const QModelIndex index = m_vouchersView->currentIndex();
        if (!index.isValid())
            return;
        // Column 0 of the voucher table holds the first page, read back from its text; the run is
        // the one current in the upper table, or 0 if none is.
        const int page = m_vouchers->item(index.row(), 0)->text().toInt();
        emit reprintRequested(selectedRun(), page);
    });
    loadRuns();
}

void PrintLogDialog::loadRuns()
{
    m_runs->setRowCount(0);
    // A missing log table means nothing was ever logged: the list stays empty, and with no row
    // selected the voucher table stays empty too.
    if (m_db.Open(dialectOf(m_db).tableExistsQuery(PrintLog::runTable())).Eof())
        return;
    for (const LoggedRun &r : PrintLog(m_db).runs()) {
        // With a job number the output reads like "<output> 作业 12" through the translated pattern;
        // a job of 0 or below shows the output alone.
        const QString output = r.job > 0 ? m_tr(QStringLiteral("%1 作业 %2")).arg(r.output).arg(r.job) : r.output;
        QString state = m_tr(stateTitle(r.state));
        if (!r.message.isEmpty())
            state += QStringLiteral("：") + r.message;
        QList<QStandardItem *> row{cell(QString::number(r.id), true),
                                   cell(r.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                                   cell(r.workstation),
                                   cell(r.operatorName),
                                   cell(r.overlay ? m_tr(QStringLiteral("套打")) : m_tr(QStringLiteral("正常打印"))),
                                   cell(output),
                                   cell(QString::number(r.pages), true),
                                   cell(QString::number(r.vouchers), true),
                                   cell(state)};
        // The id is kept in the item's data so selectedRun and showRun need not parse the
        // displayed number.
        row.first()->setData(r.id);
        m_runs->appendRow(row);
    }
    m_runsView->resizeColumnsToContents();
    // Selecting row 0 fires currentRowChanged, which fills the voucher table for that run.
    if (m_runs->rowCount() > 0)
        m_runsView->selectRow(0);
}

qint64 PrintLogDialog::selectedRun() const
{
    const QModelIndex index = m_runsView->currentIndex();
    // Returns 0 when no run is current.
    return index.isValid() ? m_runs->item(index.row(), 0)->data().toLongLong() : 0;
}

void PrintLogDialog::showRun(int row)
{
    m_vouchers->setRowCount(0);
    m_reprint->setEnabled(false);
    // The table is cleared and the button disabled first, so an invalid row such as -1 (no current
    // index) leaves no stale vouchers and no enabled button behind.
    if (row < 0 || row >= m_runs->rowCount())
        return;
    const qint64 id = m_runs->item(row, 0)->data().toLongLong();
    for (const LoggedVoucher &v : PrintLog(m_db).vouchers(id))
        m_vouchers->appendRow({cell(QString::number(v.firstPage), true), cell(QString::number(v.pages), true),
                               cell(v.day.toString(Qt::ISODate)), cell(QString::number(v.serial), true), cell(v.number),
                               cell(v.reprint ? m_tr(QStringLiteral("是")) : QString())});
    m_vouchersView->resizeColumnsToContents();
}

} // namespace korvada
