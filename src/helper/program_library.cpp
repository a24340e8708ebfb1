/*
 * Finds a library file among candidate paths and loads it as a Qt plugin, whose root object is the
 * result. The order of the paths decides: with those of candidates(), a copy beside the program
 * wins over one in the folder above.
 */
#include "helper/program_library.h"

#include "helper/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <algorithm>

namespace vyn {

QStringList ProgramLibrary::candidates(const QString& fileName) {
    const QString program = QCoreApplication::applicationDirPath();
    return {QDir(program).filePath(fileName),
            QDir::cleanPath(QDir(program).filePath(QStringLiteral("../")) + QLatin1Char('/') + fileName)};
}

QObject* ProgramLibrary::load(const QStringList& files, const QString& title, const QString& caller) {
    const auto found =
        std::find_if(files.begin(), files.end(), [](const QString& file) { return QFileInfo(file).isFile(); });
    if (found == files.end()) {
        Log::error(QStringLiteral("The %1 could not be loaded: no library at ").arg(title) +
                       files.join(QStringLiteral(", ")),
                   caller);
        return nullptr;
    }
    // The loader is a local object, but its destructor doesn't unload the library, so the entry
    // object outlives it. Only the first existing file is tried; a failure here doesn't move on to
    // the next.
    QPluginLoader loader(*found);
    QObject* entry = loader.instance();
    if (!entry)
        Log::error(QStringLiteral("The %1 could not be loaded: ").arg(title) + loader.errorString(), caller);
    return entry;
}

} // namespace vyn
