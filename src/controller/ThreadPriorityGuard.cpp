#include "controller/ThreadPriorityGuard.h"

namespace korvada {

ThreadPriorityGuard::ThreadPriorityGuard()
{
    QThread *thread = QThread::currentThread();
    // Threads Qt did not start report no priority of their own and cannot
    // be changed through QThread without a warning: leave them alone.
    if (!thread || !thread->isRunning())
        return;
    m_saved = thread->priority();
    if (m_saved == QThread::InheritPriority)
        return;
    thread->setPriority(QThread::TimeCriticalPriority);
    m_raised = true;
}

ThreadPriorityGuard::~ThreadPriorityGuard()
{
    if (m_raised)
        QThread::currentThread()->setPriority(m_saved);
}

} // namespace korvada
