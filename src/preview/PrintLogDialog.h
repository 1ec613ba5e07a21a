#pragma once

#include <QDialog>

#include <functional>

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
    using Translate = std::function<QString(const QString &)>;
    PrintLogDialog(Connection &db, Translate translate, QWidget *parent = nullptr);

    // Reads the runs again (a reprint adds one), the newest selected.
    void loadRuns();
    QTableView *runsView() const { return m_runsView; }
    QTableView *vouchersView() const { return m_vouchersView; }

signals:
    void reprintRequested(qint64 run, int fromPage);

private:
    void showRun(int row);
    qint64 selectedRun() const;

    Connection &m_db;
    Translate m_tr;
    QStandardItemModel *m_runs;
    QStandardItemModel *m_vouchers;
    QTableView *m_runsView;
    QTableView *m_vouchersView;
    QPushButton *m_reprint;
};

} // namespace korvada
