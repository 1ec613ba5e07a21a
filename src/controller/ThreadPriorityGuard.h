#pragma once

#include <QThread>

namespace korvada {

// Raises the calling thread's priority for the guard's lifetime and restores
// the saved value afterwards. Best effort: where the platform refuses (an
// unprivileged process, a scheduling policy without priorities) nothing changes
// and nothing fails. Each guard keeps its own saved value, so nesting restores in order.
class ThreadPriorityGuard
{
public:
    ThreadPriorityGuard();
    ~ThreadPriorityGuard();
    ThreadPriorityGuard(const ThreadPriorityGuard &) = delete;
    ThreadPriorityGuard &operator=(const ThreadPriorityGuard &) = delete;

    bool raised() const { return m_raised; }

private:
    QThread::Priority m_saved = QThread::InheritPriority;
    bool m_raised = false;
};

} // namespace korvada
