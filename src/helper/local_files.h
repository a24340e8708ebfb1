#pragma once

#include <QString>

namespace vyn {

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
};

} // namespace vyn
