#pragma once

#include <QByteArray>
#include <QString>

namespace vyn {

/// What reading a local file gave: its bytes, or why there are none.
struct LocalRead {
    enum class Outcome { read, missing, notPlain, tooLarge, failed };
    Outcome outcome = Outcome::missing;
    QByteArray bytes;
    /// What went wrong, for the log; empty after a read.
    QString error;

    bool ok() const { return outcome == Outcome::read; }
};

/// Which local files the pages of the current application may show. An application served over
/// HTTP(S) shows only the files its user handed to it (a file picked, a picture taken); the program's
/// own pages and a local application show any.
class LocalFiles {
public:
    /// Whether the current application is a local one (its domain a "file:" address).
    static bool localApplicationOpen();
    /// Records that the user handed the local file `path` to the current application.
    static void addHanded(const QString& path);
    /// Whether the current application's pages may show the local file `path`.
    static bool mayShow(const QString& path);

    /// The whole of the file `path` when it is a plain file (links followed) of at most `maxBytes`
    /// bytes. A pipe, a device or a folder is refused unopened: its reader would wait for a writer, or
    /// never come to an end. Any thread may call it.
    static LocalRead read(const QString& path, qint64 maxBytes);
};

} // namespace vyn
