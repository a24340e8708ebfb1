#pragma once

#include <QtGlobal>

#include <atomic>

namespace vyn {

/// How much outside input (server answers, files, templates) the program reads at most. Past a limit a
/// reader fails the usual way, with a log line that names the limit. The sizes are settings: the runtime
/// reads them from the store at start-up ("maxDataBytes", "maxTemplateBytes", "maxTemplateElements").
class InputLimits final {
public:
    /// Nesting of JSON and XML data.
    static constexpr int kMaxDataDepth = 1024;
    /// Nesting of the elements of a template.
    static constexpr int kMaxTemplateDepth = 256;
    static constexpr qint64 kDefaultDataBytes = qint64(64) * 1024 * 1024;
    static constexpr qint64 kDefaultTemplateBytes = qint64(8) * 1024 * 1024;
    static constexpr qint64 kDefaultTemplateElements = 10'000;

    /// The largest body of a data answer (and of any other HTTP exchange), in bytes.
    static qint64 dataBytes() { return s_dataBytes.load(std::memory_order_relaxed); }
    /// The largest template, in bytes.
    static qint64 templateBytes() { return s_templateBytes.load(std::memory_order_relaxed); }
    /// The most elements a page may have once its includes are expanded (the includes count too).
    static qint64 templateElements() { return s_templateElements.load(std::memory_order_relaxed); }
    /// A value of 0 or less restores the default.
    static void setDataBytes(qint64 bytes) { s_dataBytes = bytes > 0 ? bytes : kDefaultDataBytes; }
    static void setTemplateBytes(qint64 bytes) {
        s_templateBytes = bytes > 0 ? bytes : kDefaultTemplateBytes;
    }
    static void setTemplateElements(qint64 count) {
        s_templateElements = count > 0 ? count : kDefaultTemplateElements;
    }

private:
    static inline std::atomic<qint64> s_dataBytes{kDefaultDataBytes};
    static inline std::atomic<qint64> s_templateBytes{kDefaultTemplateBytes};
    static inline std::atomic<qint64> s_templateElements{kDefaultTemplateElements};
};

} // namespace vyn
