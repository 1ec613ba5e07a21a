#pragma once

#include <QString>

namespace korvada {

// Temporary files and folders of a run (a document being written, the job
// file for the scheduler, a private settings copy) that must not outlive the
// process. The owner removes its path as usual; removeAllNow() is for a
// signal handler that has to end the process at once, so it only uses
// async-signal-safe calls. A folder is removed with the files directly in it.
class TemporaryFiles
{
public:
    // Remembers a path; returns its slot, or -1 when the table is full (the
    // path is then only removed by its owner).
    static int add(const QString &path, bool folder = false);
    // Forgets a slot (the owner removed the path or kept it on purpose).
    static void release(int slot);
    // Removes every remembered path. Safe inside a signal handler.
    static void removeAllNow();

    // A path remembered for the lifetime of the object.
    class Entry
    {
    public:
        Entry() = default;
        explicit Entry(const QString &path, bool folder = false) : m_slot(add(path, folder)) {}
        ~Entry() { release(m_slot); }
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;
        void reset(const QString &path = QString(), bool folder = false)
        {
            release(m_slot);
            m_slot = path.isEmpty() ? -1 : add(path, folder);
        }

    private:
        int m_slot = -1;
    };
};

} // namespace korvada
