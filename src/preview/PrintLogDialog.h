#pragma once

#include <QDialog>

class QPushButton;
class QStandardItemModel;
class QTableView;

namespace korvada {

class Connection;

// 打印记录: the print log's runs, newest first, and the vouchers of the run
// selected with their pages; 从此页重打 asks to reprint that run from the
// first page of the voucher selected.
class PrintLogDialog : public QDialog
{
    Q_OBJECT
public:
    PrintLogDialog(Connection &db, QWidget *parent = nullptr);

    QTableView *runsView() const { return m_runsView; }
    QTableView *vouchersView() const { return m_vouchersView; }

signals:
    void reprintRequested(qint64 run, int fromPage);

private:
    void loadRuns();
    void showRun(int row);
    qint64 selectedRun() const;

    Connection &m_db;
    QStandardItemModel *m_runs;
    QStandardItemModel *m_vouchers;
    QTableView *m_runsView;
    QTableView *m_vouchersView;
    QPushButton *m_reprint;
};

} // namespace korvada
