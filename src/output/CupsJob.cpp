/*
 * Sends a PDF spool file to one CUPS queue as a job and watches what the scheduler does with it.
 * send creates the job, keeps its id in m_id, streams the file and closes the document; state and
 * follow then poll that id. fail reads the last CUPS error, cancels the job and throws. Without
 * CUPS, send always throws and state reads 0.
 */
#include "output/CupsJob.h"

#include "output/PrinterError.h"

#include <QFile>
#include <QThread>

#ifndef KORVADA_NO_CUPS
#include <cups/cups.h>
#endif

namespace korvada {

namespace {

#ifndef KORVADA_NO_CUPS
QString cupsMessage()
{
    // Describes the last CUPS request made, so each later request replaces it.
    return QString::fromUtf8(cupsLastErrorString());
}

QString jobStateText(int state)
{
    switch (state) {
    case IPP_JSTATE_CANCELED:
        return QStringLiteral("cancelled");
    case IPP_JSTATE_ABORTED:
        return QStringLiteral("aborted");
    case IPP_JSTATE_STOPPED:
        return QStringLiteral("stopped");
    default:
        // Any other state shows as its number.
        return QString::number(state);
    }
}
#endif

} // namespace

bool CupsJob::schedulerRunning()
{
#ifdef KORVADA_NO_CUPS
    return true; // the queues are whatever the platform lists
#else
    // Only reachability is tested: the connection, with a 5-second timeout, is closed at once.
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
#endif
}

QString CupsJob::schedulerDown()
{
#ifdef KORVADA_NO_CUPS
    return QStringLiteral("The CUPS scheduler is not running");
#else
    return QStringLiteral("The CUPS scheduler is not running (no answer at %1)").arg(QString::fromLocal8Bit(cupsServer()));
#endif
}

CupsJob::CupsJob(const QString &queueName)
    : m_queue(queueName.section(u'/', 0, 0).toLocal8Bit()),
      m_where(QStringLiteral("queue %1").arg(QString::fromLocal8Bit(m_queue)))
{
}

#ifdef KORVADA_NO_CUPS

void CupsJob::send(const QString &, const QByteArray &, const Options &)
{
    throw PrinterError(QStringLiteral("This build has no CUPS: nothing can be sent to %1.").arg(m_where));
}

int CupsJob::state() const
{
    return 0;
}

void CupsJob::follow(bool, const std::function<bool()> &)
{
    fail(QStringLiteral("cannot be followed without CUPS"));
}

void CupsJob::fail(const QString &what)
{
    throw PrinterError(QStringLiteral("Job %1 on the %2 %3").arg(m_id).arg(m_where, what));
}

#else

void CupsJob::send(const QString &path, const QByteArray &title, const Options &options)
{
    int count = 0;
    cups_option_t *cupsOptions = nullptr;
    for (const auto &[name, value] : options)
        count = cupsAddOption(name.constData(), value.constData(), count, &cupsOptions);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, m_queue.constData(), title.constData(), count, cupsOptions);
    cupsFreeOptions(count, cupsOptions);
    if (job <= 0)
        throw PrinterError(QStringLiteral("The %1 did not accept the job: %2").arg(m_where, cupsMessage()));
    // Set before any fail, which cancels the job by this id.
    m_id = job;

    QFile spool(path);
    if (!spool.open(QIODevice::ReadOnly))
        fail(QStringLiteral("was not sent (the job file cannot be read)"));
    // The file goes as the job's one and last document, in PDF format.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, m_queue.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE)
        fail(QStringLiteral("could not be sent"));
    while (!spool.atEnd()) {
        const QByteArray chunk = spool.read(64 * 1024);
        // An empty read counts as an error only when the file reports one.
        if (chunk.isEmpty() && spool.error() != QFileDevice::NoError) {
            // The open document request is finished before fail sends its cancel on the same
            // default connection.
            cupsFinishDocument(CUPS_HTTP_DEFAULT, m_queue.constData());
            fail(QStringLiteral("was not sent (the job file cannot be read)"));
        }
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) != HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, m_queue.constData());
            fail(QStringLiteral("was cut off while it was sent"));
        }
    }
    // Any status past the successful range is a refusal.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, m_queue.constData()) > IPP_STATUS_OK_CONFLICTING)
        fail(QStringLiteral("was refused"));
}

int CupsJob::state() const
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     m_queue.constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", m_id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // 0 is no IPP job state, so it stands for "unreadable" when the request, its status or the
    // attribute fails.
    int state = 0;
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t *a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            state = ippGetInteger(a, 0);
    }
    ippDelete(response);
    return state;
}

// A scheduler that cancels or aborts the job at once (a rejecting filter, a
// missing device) has printed nothing.
void CupsJob::follow(bool untilComplete, const std::function<bool()> &cancelled)
{
    for (;;) {
        const int now = state();
        // The job is cancelled if possible; if even that fails it may still print, so the distinct
        // JobStateUnknown is thrown.
        if (now == 0) {
            const QString reason = schedulerRunning() ? cupsMessage() : QStringLiteral("the CUPS scheduler is not running");
            if (cupsCancelJob2(CUPS_HTTP_DEFAULT, m_queue.constData(), m_id, 0) == IPP_STATUS_OK)
                throw PrinterError(QStringLiteral("Job %1 on the %2 was sent, but its state cannot be read (%3); it was cancelled")
                                       .arg(m_id)
                                       .arg(m_where, reason));
            throw JobStateUnknown(QStringLiteral("Job %1 on the %2 was accepted, but its state cannot be read (%3): it may still print")
                                      .arg(m_id)
                                      .arg(m_where, reason));
        }
        if (now == IPP_JSTATE_CANCELED || now == IPP_JSTATE_ABORTED)
            throw PrinterError(QStringLiteral("Job %1 on the %2 was %3 by the scheduler").arg(m_id).arg(m_where, jobStateText(now)));
        // Without untilComplete, any state but cancelled or aborted, held or stopped included,
        // counts as accepted.
        if (now == IPP_JSTATE_COMPLETED || !untilComplete)
            return;
        // Stopped while we wait for it: it will not complete by itself (a
        // device that cannot be opened), so it is not left to print later.
        if (now == IPP_JSTATE_STOPPED)
            fail(QStringLiteral("was stopped by the scheduler"));
        // The caller is asked each round; the scheduler's answer to the cancel is not checked.
        if (cancelled && cancelled()) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, m_queue.constData(), m_id, 0);
            throw DocumentCancelled(QStringLiteral("Job %1 on the %2 was cancelled while waiting for it").arg(m_id).arg(m_where));
        }
        QThread::msleep(200);
    }
}

void CupsJob::fail(const QString &what)
{
    // Read before the cancel, whose own request would replace the error text.
    const QString reason = cupsMessage();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, m_queue.constData(), m_id, 0);
    throw PrinterError(QStringLiteral("Job %1 on the %2 %3: %4").arg(m_id).arg(m_where, what, reason));
}

#endif

} // namespace korvada
