#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace vyn {

/// The libraries of the program's own that it loads on their first use (the device and network back
/// ends), found beside the program.
class ProgramLibrary final {
public:
    /// Where the library file `fileName` is looked for: the program's folder, then the one above it
    /// (test programs).
    static QStringList candidates(const QString& fileName);
    /// Loads the first of `files` that exists and answers its entry object; null, with an error naming
    /// `title` in the log under `caller`, when none exists or it does not load. A loaded library stays.
    static QObject* load(const QStringList& files, const QString& title, const QString& caller);
};

} // namespace vyn
