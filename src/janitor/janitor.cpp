/*
 * Deletes outdated forms, posts and log entries from the local store, at each start() and again
 * after every interval. start() runs one pass of doWork() and then arms a single-shot timer that
 * calls start() again, until stop() cancels it. Forms go first, then completed posts, then other
 * old posts, and last the log. Whatever still holds unsent posts is kept and reported. Callers
 * reach the janitor through instance(), which prefers an installed one over a built-in default.
 */
#include "janitor/janitor.h"

#include "helper/clock.h"
#include "helper/log.h"
#include "postmaster/post_master.h"
#include "store/database.h"
#include "store/records.h"

#include <QSet>

namespace vyn {

namespace {

const QString kJanitorCaller = QStringLiteral("Janitor");

// A pointer without ownership: whoever installs a janitor keeps it alive. Null makes instance()
// fall back to its own static one.
Janitor*& installed() {
    static Janitor* janitor = nullptr;
    return janitor;
}

// Fractions are kept, so against a limit of 10 an age of 10.5 days counts as older, where
// whole-number division would give 10. A time in the future gives a negative age and never passes
// a limit.
double ageInDays(qint64 now, qint64 then) {
    return double(now - then) / double(Janitor::kDayMs);
}

QString boolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

/// Whether the form, or a form inside it, holds a post that was never sent.
bool holdsUnsentPosts(const QString& formKey, QSet<QString>& visited) {
    // Stops forms that contain each other from recursing without end. False is right here, because
    // an unsent post found on the first visit would already have ended the search.
    if (visited.contains(formKey))
        return false;
    visited.insert(formKey);
    for (const Post& post : Post::ofForm(formKey))
        if (post.status() != Post::Complete)
            return true;
    for (const Form& child : Form::childrenOf(formKey))
        if (holdsUnsentPosts(child.key(), visited))
            return true;
    return false;
}

// Empty when the date is missing or not an integer. The passes below skip such posts, so an
// undated post is not deleted by age.
std::optional<qint64> dateOf(const Post& post) {
    const Value date = post.record().asMap().value(Post::fieldName(Post::Fields::date));
    return date.isInt() ? std::optional(date.toInt()) : std::nullopt;
}

} // namespace

Janitor::Janitor() = default;

Janitor::~Janitor() {
    *m_alive = false;
    // Only this janitor's own registration is cleared, so destroying one does not remove another
    // installed since.
    if (installed() == this)
        installed() = nullptr;
}

Janitor& Janitor::instance() {
    if (Janitor* j = installed())
        return *j;
    static Janitor own;
    return own;
}

void Janitor::setInstance(Janitor* janitor) {
    installed() = janitor;
}

void Janitor::stop() {
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
}

bool Janitor::timerArmed() const {
    return m_timer && m_timer->isActive();
}

QCoro::Task<bool> Janitor::start() {
    // A call made while a pass is running reports success without starting a second one.
    if (m_busy)
        co_return true;
    m_busy = true;
    // Drops a timer still waiting from an earlier start, so an extra call restarts the interval
    // instead of adding a second chain of passes.
    stop();
    doWork();
    // The callback can outlive the janitor, so it holds a weak reference, which can no longer be
    // locked once the owner of the flag is gone.
    const std::weak_ptr<bool> alive = m_alive;
    m_timer = Clock::instance().singleShot(kIntervalMs, [this, alive] {
        if (alive.lock())
            start();
    });
    m_busy = false;
    co_return true;
}

void Janitor::doWork() {
    // Read once, so that all steps of the pass measure age against the same moment.
    const qint64 now = Clock::instance().nowMillis();
    qint64 keptPending = 0;
    qint64 keptErrors = 0;
    qint64 keptForms = 0;

    Log::debug(QStringLiteral("Cleaning up old forms"));
    for (const Form& form : Form::query()) {
        if (ageInDays(now, form.updated()) <= kFormDays)
            continue;
        // Deleting the form would take its unsent posts with it: the form stays until they are sent.
        QSet<QString> visited;
        // The set starts empty for each form. If it were shared, a form already met inside another
        // would answer false and could be deleted with its unsent posts.
        if (holdsUnsentPosts(form.key(), visited)) {
            ++keptForms;
            continue;
        }
        Log::debug(QStringLiteral("Deleting form ") + form.key());
        if (!form.remove())
            Log::info(QStringLiteral("Deleting form and all associated posts. Form Key: ") + form.key() +
                          QStringLiteral(" - Complete: ") + boolText(form.complete()),
                      kJanitorCaller);
        else
            Log::warning(
                QStringLiteral("Unable to delete form and possibly its associated posts. Form Key: ") +
                    form.key() + QStringLiteral(" - Complete: ") + boolText(form.complete()),
                kJanitorCaller);
    }

    Log::debug(QStringLiteral("Cleaning up completed posting documents"));
    for (const Post& post :
         Post::query(QStringLiteral("{status} == ") + QString::number(int(Post::Complete)))) {
        const std::optional<qint64> date = dateOf(post);
        if (!date || ageInDays(now, *date) <= kCompletePostDays)
            continue;
        Log::debug(QStringLiteral("Deleting posting document ") + post.key());
        if (post.remove())
            Log::info(QStringLiteral("Deleting completed post. Post Key: ") + post.key(), kJanitorCaller);
        else
            Log::warning(QStringLiteral("Unable to delete completed post. Post Key: ") + post.key(),
                         kJanitorCaller);
    }

    Log::debug(QStringLiteral("Cleaning up old and incomplete posting documents"));
    for (const Post& post : Post::query()) {
        const std::optional<qint64> date = dateOf(post);
        if (!date || ageInDays(now, *date) <= kOldPostDays)
            continue;
        // A post that never reached its server is the user's data: it is kept and reported, never
        // dropped for its age.
        if (post.status() == Post::Pending) {
            ++keptPending;
            continue;
        }
        if (post.status() == Post::Error) {
            ++keptErrors;
            continue;
        }
        // Pending and failed posts have left the loop by now. A completed post can still get here
        // if its removal failed above.
        Log::debug(QStringLiteral("Deleting posting document ") + post.key());
        if (post.remove())
            Log::info(QStringLiteral("Deleting incomplete post. Post Key: ") + post.key(), kJanitorCaller);
        else
            Log::warning(QStringLiteral("Unable to delete uncompleted post. Post Key: ") + post.key(),
                         kJanitorCaller);
    }
    // With 3 pending posts, 2 in error and 1 form, the message speaks of 5 posts (3 pending, 2 in
    // error) and 1 form. A kept form's posts are counted only if they are past the age limit
    // themselves.
    if (keptPending + keptErrors + keptForms > 0) {
        Log::warning(
            QStringLiteral("Keeping %1 posts older than 10 days that were never sent (%2 pending, %3 "
                           "in error) and %4 forms older than 10 days that hold unsent posts")
                .arg(keptPending + keptErrors)
                .arg(keptPending)
                .arg(keptErrors)
                .arg(keptForms),
            kJanitorCaller);
        PostMaster::instance().recount();
    }

    Log::debug(QStringLiteral("Cleaning up old log files"));
    // By the indexed time alone: the log keeps thousands of entries, and decoding each one to read its
    // time made this pass, which runs before the launcher is first shown, the longest step of a start.
    Database::instance().removeBelow(QLatin1String(Database::kLog), QStringLiteral("epoch"), now - kLogAgeMs);
}

} // namespace vyn
