#pragma once

#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

namespace vyn::test {

/// Tells whether any process opened or read a file since the watch began (the kernel's own record of
/// it, so it holds for the web engine's helper processes too).
class FileOpenWatch {
public:
    explicit FileOpenWatch(const QString& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, path.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS);
    }
    ~FileOpenWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    bool isWatching() const { return m_fd >= 0 && m_watch >= 0; }
    /// Whether the file was opened or read since the watch began (or the last call).
    bool opened() {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        while (::read(m_fd, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

} // namespace vyn::test
