/*
 * Chooses the program's root folder and reads, writes and saves files on the local disk. The root
 * is picked at the first path() call, unless setRoot came earlier, then kept in one shared state
 * and passed on to URI. Writes go through createFolder first and replace a file as a whole, while
 * fileSaveAs always makes a new file. Most failures are logged and reported as false or an empty
 * optional, not thrown.
 */
#include "platform/platform.h"

#include "helper/input_limits.h"
#include "helper/local_files.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "platform/platform_services.h"
#include "system/system.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace vyn {

namespace {

const QString kModule = QStringLiteral("platform.vm");

struct PlatformState {
    // Empty means not chosen yet; path() then picks one.
    QString root;
    // Without a value, fileSaveAs uses the system's download folder.
    std::optional<QString> downloads;
};

PlatformState& state() {
    static PlatformState s;
    return s;
}

// `operation` brings its own opening parenthesis: " => bool createFolder(" with /a/b gives
// "platform.vm => bool createFolder(/a/b)".
QString caller(const char* operation, const QString& path) {
    return kModule + QLatin1String(operation) + path + QLatin1Char(')');
}

// A dot in the last part of the path is the whole test, so "/data/v1.2" counts as a file even if a
// folder is meant.
bool namesFile(const QString& path) {
    return QFileInfo(path).fileName().contains(QLatin1Char('.'));
}

bool writable(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // The folder's permission bits can say yes where the file system says no (read-only mounts).
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vyn-probe-XXXXXX")));
    // The probe file is deleted again when `probe` goes out of scope.
    return probe.open();
}

} // namespace

QString Platform::path() {
    PlatformState& s = state();
    if (s.root.isEmpty()) {
        // Without an application object the program folder is empty, writable() says no, and the
        // choice falls to the data folder.
        const QString program =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        s.root = chooseRoot(std::nullopt, std::nullopt, program, writable(program),
                            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        URI::setRootPath(s.root);
    }
    return s.root;
}

void Platform::setRoot(const QString& folder) {
    // An empty folder clears the choice, so the next path() call chooses again.
    state().root = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
    URI::setRootPath(state().root);
}

QString Platform::chooseRoot(const std::optional<QString>& option, const std::optional<QString>& environment,
                             const QString& programFolder, bool programFolderWritable,
                             const QString& dataFolder) {
    // The option wins over the environment, and a blank text counts as not given: option "  " with
    // environment "/srv/x/../app" gives "/srv/app". Only when both are missing do the program and
    // data folders count.
    for (const auto& asked : {option, environment}) {
        if (asked && !asked->trimmed().isEmpty())
            return QDir::cleanPath(QDir(asked->trimmed()).absolutePath());
    }
    return QDir::cleanPath(programFolderWritable ? programFolder : dataFolder);
}

std::optional<QString> Platform::useragent() {
    return PlatformServices::deviceInfo().platformName();
}

std::optional<QString> Platform::createFolder(const QString& path) {
    // Accepts a file path too: for "/data/out/a.txt" the folder made and returned is "/data/out".
    const QString folder = namesFile(path) ? QFileInfo(path).path() : path;
    if (folder.isEmpty()) {
        Log::exception(QStringLiteral("No folder in the path"), caller(" => bool createFolder(", path));
        return std::nullopt;
    }
    const QFileInfo info(folder);
    if (info.exists()) {
        if (!info.isDir()) {
            Log::exception(QStringLiteral("A file is in the folder's place"),
                           caller(" => bool createFolder(", path));
            return std::nullopt;
        }
        return folder;
    }
    Log::info(QStringLiteral("Creating folder ") + folder);
    // Creates the missing parents as well.
    if (!QDir().mkpath(folder)) {
        Log::exception(QStringLiteral("Cannot create the folder"), caller(" => bool createFolder(", path));
        return std::nullopt;
    }
    return folder;
}

bool Platform::folderExists(const QString& path) {
    return QFileInfo(path).isDir();
}

bool Platform::writeFile(const std::optional<QString>& path, const QByteArray& bytes) {
    if (!path || path->isEmpty())
        return false;
    if (!namesFile(*path)) {
        Log::exception(QStringLiteral("Not a file name"), caller(" => bool fileWriteBytes(", *path));
        return false;
    }
    if (!createFolder(*path))
        return false;
    // The bytes go to a temporary file that replaces the target only at commit(), so a failed
    // write leaves the old content in place.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Log::exception(file.errorString(), caller(" => bool fileWriteBytes(", *path));
        return false;
    }
    return true;
}

bool Platform::writeFile(const std::optional<QString>& path, const QString& text) {
    return writeFile(path, text.toUtf8());
}

bool Platform::writeFile(const std::optional<QString>& path, const Value& value) {
    if (value.isText())
        return writeFile(path, value.toText());
    if (!value.isList())
        return false;
    QByteArray bytes;
    // All items are checked before anything is written: the list 72, 105 writes the two bytes of
    // "Hi", while a single 256 refuses the whole list. An empty list writes an empty file.
    for (const Value& item : value.asList()) {
        if (!item.isInt() || item.toInt() < 0 || item.toInt() > 255)
            return false;
        bytes.append(char(item.toInt()));
    }
    return writeFile(path, bytes);
}

std::optional<QByteArray> Platform::readBytes(const std::optional<QString>& path) {
    if (!path || !fileExists(*path))
        return std::nullopt;
    LocalRead read = LocalFiles::read(*path, InputLimits::dataBytes());
    if (!read.ok()) {
        Log::exception(read.error, caller(" => bool readFile(", *path));
        return std::nullopt;
    }
    return std::move(read.bytes);
}

std::optional<QString> Platform::readFile(const std::optional<QString>& path) {
    const auto bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    // Bytes that are not valid UTF-8 are replaced in the text, so binary data should go through
    // readBytes.
    return QString::fromUtf8(*bytes);
}

bool Platform::fileExists(const QString& path) {
    // A name without a suffix, such as "README", is reported as missing even when it is on the
    // disk. readBytes and getFile inherit this rule.
    if (QFileInfo(path).suffix().trimmed().isEmpty())
        return false;
    return QFileInfo::exists(path);
}

std::optional<QFileInfo> Platform::getFile(const std::optional<QString>& path) {
    if (!path || !fileExists(*path))
        return std::nullopt;
    return QFileInfo(*path);
}

std::optional<QString> Platform::fileSaveAs(const QByteArray& bytes, const QString& name) {
    const QString safe = S::toSafeFileName(name);
    QString folder =
        state().downloads.value_or(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // The temporary folder serves when the download folder is unknown or cannot be made.
    if (folder.isEmpty() || !createFolder(folder))
        folder = QDir::tempPath();
    // The name stays a name in that folder: not the folder itself nor the one above it.
    if (folder.isEmpty() || safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String("..")) {
        Log::exception(QStringLiteral("No file name to save under"),
                       caller(" => bool fileWriteBytes(", name));
        System::toast(QStringLiteral("Unable to save file"));
        return std::nullopt;
    }
    const std::optional<QString> saved = writeNewFile(QDir(folder).absolutePath(), safe, bytes);
    if (!saved) {
        System::toast(QStringLiteral("Unable to save file"));
        return std::nullopt;
    }
    System::toast(QStringLiteral("Saved to ") + QDir::toNativeSeparators(*saved));
    return saved;
}

std::optional<QString> Platform::writeNewFile(const QString& folder, const QString& name,
                                              const QByteArray& bytes) {
    // Only the last suffix is split off, so "a.tar.gz" gets the copy name "a.tar (1).gz". A name
    // like ".profile" has an empty base and is kept whole, giving ".profile (1)".
    const QFileInfo named(name);
    const QString stem = named.completeBaseName().isEmpty() ? name : named.completeBaseName();
    const QString suffix = named.completeBaseName().isEmpty() || named.suffix().isEmpty()
                               ? QString()
                               : QLatin1Char('.') + named.suffix();
    // Created in the target folder itself, so the later rename stays on one file system and moves
    // no data.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".vyn-save-XXXXXX")));
    // Flushed before the rename, so a full disk shows up before the final name is taken.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        Log::exception(file.errorString(), caller(" => bool fileWriteBytes(", QDir(folder).filePath(name)));
        return std::nullopt;
    }
    // A file already there is the user's: the new one takes the first free name, "a (1).txt" and on.
    // Renaming never replaces, so a file that appears meanwhile is kept too.
    for (int copy = 0; copy <= kMaxSavedCopies; ++copy) {
        const QString target = QDir(folder).filePath(
            copy == 0 ? name : QStringLiteral("%1 (%2)%3").arg(stem, QString::number(copy), suffix));
        // exists() follows links and says no for a broken one, so the link itself is checked as
        // well.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            continue;
        // A failed rename moves on to the next number, up to kMaxSavedCopies.
        if (file.rename(target)) {
            // Otherwise the saved file would be deleted when `file` goes out of scope. On the
            // other exits that removal cleans up the temporary file.
            file.setAutoRemove(false);
            return target;
        }
    }
    Log::exception(QStringLiteral("No free name"),
                   caller(" => bool fileWriteBytes(", QDir(folder).filePath(name)));
    return std::nullopt;
}

// No value brings back the system's download folder; an empty text instead sends saves to the
// temporary folder.
void Platform::setDownloadFolder(const std::optional<QString>& folder) {
    state().downloads = folder;
}

} // namespace vyn
