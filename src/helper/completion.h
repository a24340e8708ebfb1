#pragma once

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace vyn {

/// A result that whoever comes first settles (a signal, a callback posted from another thread, a
/// time-out) and a coroutine awaits with `co_await completion.future()`; later results are ignored.
/// The waiter resumes on a later turn of the event loop, never inside the call that settled it, so the
/// object that emitted the signal may be deleted there. Keep it in a `std::shared_ptr` that both sides
/// hold.
template <class T> class Completion {
public:
    Completion() { m_promise.start(); }
    ~Completion() {
        // A waiter left behind gets the empty result instead of a cancelled future.
        complete(T{});
    }
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

    /// Settles the result; false when it was settled before.
    bool complete(T value) {
        if (m_done)
            return false;
        m_done = true;
        m_promise.addResult(std::move(value));
        m_promise.finish();
        return true;
    }
    bool isDone() const { return m_done; }
    QFuture<T> future() { return m_promise.future(); }

private:
    QPromise<T> m_promise;
    bool m_done = false;
};

} // namespace vyn
