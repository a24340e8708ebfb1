#pragma once

#include "observable/observable.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vyn {

class Connectivity;
class Post;
class Scope;
class TimerHandle;

/// The post queue: sends the posts that data sources in background mode stored in POST, while the
/// device is connected and once the form each belongs to (with every enclosing form) is complete.
/// A pass runs at start-up, 60 seconds after each pass and when the connection returns; a post a
/// source queues is sent at once by a pass of the posts not tried yet, so the posts that failed are
/// tried again once a minute, not each time another post is queued; a new post to a server with such
/// posts waits for the minute's pass behind them, so a server gets its posts in the order they were
/// queued. One pass runs at a time. Its state is shown as the SYSTEM values POSTMASTER.busy, .alert,
/// .pending and .errors.
class PostMaster final {
public:
    static constexpr qint64 kIntervalMs = 60'000;
    /// A post that failed more often than this becomes an error and is not sent again.
    static constexpr qint64 kMaxAttempts = 100;
    static constexpr const char* kSource = "POSTMASTER";
    /// The header that carries each post's own key, the same on every attempt.
    static constexpr const char* kIdempotencyHeader = "Idempotency-Key";

    PostMaster();
    ~PostMaster();
    PostMaster(const PostMaster&) = delete;
    PostMaster& operator=(const PostMaster&) = delete;

    /// The program's post queue (or the one a test installed).
    static PostMaster& instance();
    /// Installs `postMaster` as the instance (null restores the program's own); the caller keeps it.
    static void setInstance(PostMaster* postMaster);

    /// Where the four values live (the SYSTEM scope) and who hears their changes; each value is made
    /// on its first write.
    void setStatusScope(std::shared_ptr<Scope> scope, Listener listener = {});
    /// The connection the queue waits for; none counts as connected. A return of the connection starts
    /// a pass.
    void setConnectivity(Connectivity* connectivity);
    /// Shows the queue's toasts (`System.toast`); without one they show nothing.
    void setToaster(std::function<void(const QString&)> toaster);

    /// Runs a pass now unless one is running; true when done. Start-up begins it as its first pass.
    QCoro::Task<bool> start();
    /// Sends the posts not tried yet, unless a pass is running (the next one sends them then); true
    /// when done. Sources call it, without waiting, right after they stored a post.
    QCoro::Task<bool> sendNew();
    /// The start-up pass: the same as `start`.
    QCoro::Task<bool> run() { return start(); }
    /// Cancels the armed timer; passes run again on the next `start`.
    void stop();

    bool busy() const;
    bool alert() const;
    qint64 pending() const;
    qint64 errors() const;
    /// Counts the pending and failed posts again (after the cleaner kept old unsent posts).
    void recount();

    /// True when connected and the post's form chain is complete.
    bool postable(const Post& post) const;
    /// True for no form, a form that no longer exists, or a complete form whose enclosing forms are
    /// complete too.
    static bool formPostable(const QString& formKey);

    bool isConnected() const;
    bool timerArmed() const;

private:
    /// One pass over the pending posts; with `onlyNew`, over those never tried whose server has no
    /// older post waiting to be tried again, leaving the timer of the next full pass as it is.
    QCoro::Task<bool> post(bool onlyNew);
    QCoro::Task<> work(bool onlyNew);
    void setValue(const char* property, const Value& value);
    Value value(const char* property) const;
    /// The pending posts in the store, less those sent whose status could not be written.
    qint64 storedPending() const;
    /// Shows the posts the pass has not sent and those queued while it runs as pending.
    void showPending();

    std::unique_ptr<TimerHandle> m_timer;
    bool m_busy = false;
    /// The posts of the running pass not sent yet.
    qint64 m_unsent = 0;
    /// The posts queued while the pass runs, which the next pass sends.
    qint64 m_lateArrivals = 0;
    bool m_started = false;
    /// The last value written of each property, whether or not a scope shows it.
    ValueMap m_values;
    std::weak_ptr<Scope> m_scope;
    Listener m_listener;
    QPointer<Connectivity> m_connectivity;
    QMetaObject::Connection m_connectivityConnection;
    std::function<void(const QString&)> m_toaster;
    /// Posts the server accepted whose new status could not be written: never sent again.
    QSet<QString> m_sentUnrecorded;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
