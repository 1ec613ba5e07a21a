#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

namespace korvada {

class Connection;

// The vouchers drawn on the printer in the current document. They are marked
// printed (是否打印 = -1) only once the document has ended successfully, all
// in one transaction, so that a cancelled or failed job leaves no voucher
// marked that never came out of the printer.
class PrintedMarks
{
public:
    struct Voucher
    {
        QDate day;
        qint64 serial = 0;
        bool operator==(const Voucher &o) const { return day == o.day && serial == o.serial; }
    };

    // A voucher drawn on the printer (each voucher is kept once).
    void add(const QDate &day, qint64 serial);
    // Each voucher once, in the order first drawn.
    QList<Voucher> pending() const;
    bool isEmpty() const { return m_list.empty(); }

    // Marks every pending voucher in one transaction and forgets them; on a
    // database error nothing is marked, the pending list is kept and the
    // error (korvada::Error) propagates. `alongside` runs in the same
    // transaction, after the marks (the print log's record of them).
    void commit(Connection &db, const std::function<void()> &alongside = {});
    // The document was abandoned: nothing is marked.
    void discard();
    // Whether a commit of this object marked the voucher: the list read before
    // the print still says unprinted.
    bool wasMarked(const QDate &day, qint64 serial) const;
    // The list was read again: it says what was marked, perhaps of another database.
    void forgetMarked() { m_marked.clear(); }

private:
    // A long voucher is drawn once a page, its pages one after another: a
    // repeat of the last voucher is not kept again, and what repeats further
    // apart is dropped when the list is read. 16 bytes a voucher, so a run of
    // a hundred thousand vouchers keeps its marks in under 2 MB.
    std::vector<Voucher> m_list;
    // Every voucher marked so far (Julian day, serial). A set: a run that ends
    // a document per voucher commits once a voucher.
    QSet<QPair<qint64, qint64>> m_marked;
};

} // namespace korvada
