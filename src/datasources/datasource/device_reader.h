#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace vyn {

/// The base of the process-wide device readers (GPS, beacons, NFC, barcode wedge): the one instance,
/// made on first use, and its ordered list of listeners without duplicates. `Self` may hide
/// `created()` (run once the instance exists) and `released()` (run when `reset` drops it) with its own,
/// befriending this class.
template <class Self, class Listener> class DeviceReader : public std::enable_shared_from_this<Self> {
public:
    /// The reader, created on first use.
    static Self& instance() {
        auto& reader = slot();
        if (!reader) {
            reader = std::make_shared<Self>();
            reader->created();
        }
        return *reader;
    }
    /// The reader when it exists, else null.
    static Self* existing() { return slot().get(); }
    /// Drops the reader, its listeners and its device stream; the next use makes a new one (tests).
    /// Work of the old reader still under way finds nobody listening.
    static void reset() {
        if (auto& reader = slot()) {
            reader->m_listeners.clear();
            reader->released();
            reader.reset();
        }
    }

    qsizetype listenerCount() const { return qsizetype(m_listeners.size()); }

protected:
    void created() {}
    void released() {}

    bool isListening(const Listener* listener) const {
        return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
    }
    /// Adds `listener` unless it is there; true when it was added.
    bool addListener(Listener* listener) {
        if (!listener || isListening(listener))
            return false;
        m_listeners.push_back(listener);
        return true;
    }
    /// Removes `listener`; true when it was there.
    bool dropListener(Listener* listener) { return std::erase(m_listeners, listener) > 0; }
    bool hasListeners() const { return !m_listeners.empty(); }
    /// Calls `call` with each listener of the list as it stands now; one that leaves meanwhile is
    /// skipped, one that joins waits for the next time.
    template <class Call> void forEachListener(Call call) {
        const std::vector<Listener*> listeners = m_listeners;
        for (Listener* listener : listeners)
            if (isListening(listener))
                call(listener);
    }

private:
    static std::shared_ptr<Self>& slot() {
        static std::shared_ptr<Self> reader;
        return reader;
    }

    std::vector<Listener*> m_listeners;
};

} // namespace vyn
