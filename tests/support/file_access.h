#pragma once

// What a test can see of the files and memory this process uses: the kernel's report of every opening
// of a file in a folder (by anyone), the files the process holds open, and its resident memory.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/inotify.h>
#include <unistd.h>

namespace vyn::test {

/// Counts the openings and reads of files in a folder from the moment it is made.
class OpenWatch {
public:
    explicit OpenWatch(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK)) {
        m_watching = m_fd >= 0 &&
                     inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) >= 0;
    }
    ~OpenWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool watching() const { return m_watching; }
    /// How many openings and reads were reported since the last call.
    int events() {
        alignas(inotify_event) char buffer[4096];
        int n = 0;
        for (ssize_t length; (length = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + length;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++n;
        return n;
    }

private:
    int m_fd;
    bool m_watching = false;
};

/// The files this process holds open whose path starts with `prefix`.
inline QStringList openFiles(const QString& prefix) {
    QStringList found;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System))
        if (const QString target = fd.symLinkTarget(); target.startsWith(prefix))
            found.append(target);
    return found;
}

/// The resident memory of this process, in kilobytes.
inline qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return 0;
}

} // namespace vyn::test
