#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace korvada {

// One print job on a CUPS queue: created, sent one PDF document, then
// followed through the scheduler's job states. Every failure is a
// PrinterError naming the job and queue; a job that failed after it was
// created is cancelled, so nothing prints later.
class CupsJob
{
public:
    // Job options as name/value pairs, sent in this order.
    using Options = QList<std::pair<QByteArray, QByteArray>>;

    // Whether the scheduler answers (always true in a build without CUPS).
    static bool schedulerRunning();
    // The message for a scheduler that does not answer.
    static QString schedulerDown();

    // `queueName` may carry an instance ("queue/instance"); the job goes to the queue.
    explicit CupsJob(const QString &queueName);
    CupsJob(const CupsJob &) = delete;
    CupsJob &operator=(const CupsJob &) = delete;

    // Creates the job and sends the file at `path` as its PDF document.
    void send(const QString &path, const QByteArray &title, const Options &options);
    // The scheduler's id once created (0 before).
    int id() const { return m_id; }
    // The job's IPP job-state, or 0 when the scheduler cannot be asked.
    int state() const;
    // Returns once the job completed, or at its first readable state unless
    // `untilComplete`; throws when the scheduler cancelled, aborted or stopped
    // it, when its state cannot be read, or when `cancelled` says so
    // (DocumentCancelled, and the job is cancelled).
    void follow(bool untilComplete, const std::function<bool()> &cancelled);

private:
    [[noreturn]] void fail(const QString &what);

    QByteArray m_queue;
    QString m_where;
    int m_id = 0;
};

} // namespace korvada
