#pragma once

#include <QFuture>

namespace vyn {

/// Makes the toolkit's list of the machine's fonts on a worker while the program starts. Making it
/// reads the font configuration and every font folder's cache, which took the main thread longer than
/// any other step before the launcher's first frame; the main thread meanwhile opens the store and shows
/// the splash. The list is the toolkit's own and guarded by it: a first use of fonts on the main thread
/// while the worker is at it waits for the list rather than making it again.
class FontListWarmUp {
public:
    /// Starts the worker. Needs the application object, which must outlive this.
    FontListWarmUp();
    /// Waits for the worker, so that it never runs on while the application object goes.
    ~FontListWarmUp();

    FontListWarmUp(const FontListWarmUp&) = delete;
    FontListWarmUp& operator=(const FontListWarmUp&) = delete;

private:
    QFuture<void> m_listed;
};

} // namespace vyn
