#pragma once

#include "data/value.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <optional>

namespace vyn {

/// The file system as the runtime sees it: the root folder under which the program keeps its store
/// ("hive") and its applications ("applications"), making folders, reading and writing files, and
/// saving bytes under a chosen name. A path whose last segment holds a dot names a file; one without a
/// dot names a folder. Every failure is logged under "platform.vm" and turns into none or false.
class Platform {
public:
    /// The root folder: the one set with `setRoot`, else the program's own folder when it is writable,
    /// else the per-user data folder.
    static QString path();
    /// Fixes the root folder (an empty text goes back to the default choice) and tells the address
    /// helpers about it.
    static void setRoot(const QString& folder);
    /// The root folder that a `--root` option or else the VYN_ROOT variable asks for, else the program
    /// folder when `programFolderWritable`, else `dataFolder`.
    static QString chooseRoot(const std::optional<QString>& option, const std::optional<QString>& environment,
                              const QString& programFolder, bool programFolderWritable,
                              const QString& dataFolder);

    /// "ios", "android", "macos", "windows", "linux" or "fuchsia"; none on any other system.
    static std::optional<QString> useragent();
    /// The platform's start-up hook; nothing to do on desktop systems.
    static void init() {}
    /// This platform keeps no page history of its own for navigation to defer to.
    static bool goBackPages() { return false; }

    /// Makes the folder of `path` (its parent when it names a file) with any missing parents; the folder
    /// path, or none on failure.
    static std::optional<QString> createFolder(const QString& path);
    static bool folderExists(const QString& path);
    /// Writes `bytes` (or `text` as UTF-8) to a temporary file beside `path` and renames it over
    /// `path`, so a reader never sees half a file. False when nothing was written.
    static bool writeFile(const std::optional<QString>& path, const QByteArray& bytes);
    static bool writeFile(const std::optional<QString>& path, const QString& text);
    /// Writes a text, or a list of byte values (0 to 255); any other value writes nothing.
    static bool writeFile(const std::optional<QString>& path, const Value& value);
    /// The file's whole text (UTF-8), or none.
    static std::optional<QString> readFile(const std::optional<QString>& path);
    static std::optional<QByteArray> readBytes(const std::optional<QString>& path);
    /// False for a path without an extension; otherwise whether anything exists there.
    static bool fileExists(const QString& path);
    static std::optional<QFileInfo> getFile(const std::optional<QString>& path);

    /// Saves `bytes` under a safe form of `name` in the downloads folder (else the temporary folder) and
    /// tells the user where it went. A file of that name is kept: the new one is saved as "name (1).ext"
    /// (or the next free number). The file is never opened by itself: a page could otherwise write a
    /// script and have the system run it. The saved path, or none.
    static std::optional<QString> fileSaveAs(const QByteArray& bytes, const QString& name);
    /// Writes `bytes` as a new file `name` in `folder`, or under the first free numbered name beside it;
    /// never replaces a file. The path written, or none.
    static std::optional<QString> writeNewFile(const QString& folder, const QString& name,
                                               const QByteArray& bytes);
    /// How many numbered copies of one name are tried before a save gives up.
    static constexpr int kMaxSavedCopies = 999;
    /// Replaces the downloads folder (tests); none goes back to the system's.
    static void setDownloadFolder(const std::optional<QString>& folder);
};

} // namespace vyn
