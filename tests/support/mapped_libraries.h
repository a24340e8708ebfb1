#pragma once

// What this process has mapped of the shared libraries, for tests of what the program loads and when.

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>

namespace vyn::test {

/// The file names of the mapped libraries whose path contains `folder` (such as "/imageformats/").
inline QSet<QString> mappedLibraries(const QString& folder) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QSet<QString> names;
    if (!maps.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
        if (path.contains(folder))
            names.insert(QFileInfo(path).fileName());
    }
    return names;
}

} // namespace vyn::test
