/*
 * Keeps a fixed table of 16 paths in static storage, so removeAllNow can delete them from a signal
 * handler with raw system calls alone. add claims a free slot through its atomic `claimed` flag,
 * copies the encoded path with its terminating zero, and then publishes the slot by setting
 * `used`. release clears both flags. removeAllNow visits every published slot.
 */
#include "output/TemporaryFiles.h"

#include <QFile>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvada {

namespace {

constexpr int Slots = 16;
constexpr int PathMax = 4096;

// Fixed storage, so the signal handler reads no heap. A slot is written
// while `used` is false and published by setting it.
struct Slot
{
    std::atomic<bool> used{false};
    std::atomic<bool> claimed{false};
    bool folder = false;
    char path[PathMax] = {};
};

Slot g_slots[Slots];

// linux_dirent64 as getdents64 fills it; readdir may allocate, the system call does not.
struct DirEntry
{
    unsigned long long ino;
    long long off;
    // The length of the whole record, padding included; records are walked by it because names
    // differ in length.
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

void removeFolderNow(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                const auto *e = reinterpret_cast<const DirEntry *>(buffer + at);
                // Entries directly in the folder are unlinked with flag 0, which removes files but
                // not subfolders; the rmdir below removes the folder only once it is empty.
                if (std::strcmp(e->name, ".") != 0 && std::strcmp(e->name, "..") != 0)
                    ::unlinkat(fd, e->name, 0);
                at += e->reclen;
            }
        }
        ::close(fd);
    }
    ::rmdir(path);
}

} // namespace

int TemporaryFiles::add(const QString &path, bool folder)
{
    const QByteArray encoded = QFile::encodeName(path);
    // An empty path is refused, and the size limit leaves room for the terminating zero that is
    // copied below.
    if (encoded.isEmpty() || encoded.size() >= PathMax)
        return -1;
    for (int i = 0; i < Slots; ++i) {
        bool expected = false;
        if (!g_slots[i].claimed.compare_exchange_strong(expected, true))
            continue;
        std::memcpy(g_slots[i].path, encoded.constData(), size_t(encoded.size()) + 1);
        g_slots[i].folder = folder;
        g_slots[i].used.store(true);
        return i;
    }
    return -1;
}

void TemporaryFiles::release(int slot)
{
    if (slot < 0 || slot >= Slots)
        return;
    g_slots[slot].used.store(false);
    g_slots[slot].claimed.store(false);
}

void TemporaryFiles::removeAllNow()
{
    for (Slot &s : g_slots) {
        if (!s.used.load())
            continue;
        if (s.folder)
            removeFolderNow(s.path);
        else
            ::unlink(s.path);
    }
}

} // namespace korvada
