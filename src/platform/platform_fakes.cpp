/*
 * Records what the runtime asks of the platform and answers from values a test sets beforehand.
 * Constructing `PlatformFakes` puts its members into the `PlatformServices` slots, and destroying
 * it empties those slots. In between, calls through `PlatformServices` reach the fakes, whose
 * lists the test then reads.
 */
#include "platform/platform_fakes.h"

namespace vyn {

bool FakeUrlLauncher::openUrl(const QUrl& url) {
    opened.append(url);
    return accept;
}

bool FakeFileOpener::openFile(const QString& path) {
    opened.append(path);
    return accept;
}

QCoro::Task<int> FakeDialogs::show(QObject*, DialogRequest request) {
    // Recorded before answering, so `answerWith` already finds this request last in `requests`.
    requests.append(request);
    if (answerWith)
        co_return answerWith(request);
    // With 1 and 0 queued, three dialogs answer 1, 0 and -1.
    if (answers.empty())
        co_return -1;
    const int answer = answers.front();
    answers.pop_front();
    co_return answer;
}

void FakeDeviceInfo::notifyPointerChange() {
    if (m_listener) {
        // The listener may remove itself while it runs.
        const std::function<void()> listener = m_listener;
        listener();
    }
}

void FakeProgramControl::setTaskDescription(const QString& label, const QColor& color) {
    labels.append(label);
    lastColor = color;
}

QCoro::Task<bool> FakeSoundPlayer::play(QUrl source) {
    calls.append(QStringLiteral("play ") + source.toString());
    co_return !unplayable.contains(source);
}

PlatformFakes::PlatformFakes() {
    PlatformServices::setUrlLauncher(&urlLauncher);
    PlatformServices::setFileOpener(&fileOpener);
    PlatformServices::setClipboard(&clipboard);
    PlatformServices::setDialogs(&dialogs);
    PlatformServices::setDeviceInfo(&deviceInfo);
    PlatformServices::setProgramControl(&programControl);
    PlatformServices::setSoundPlayer(&soundPlayer);
}

// Clears the slots before the members they point to are destroyed. An outer `PlatformFakes` is not
// put back: the neutral services take over.
PlatformFakes::~PlatformFakes() {
    PlatformServices::setUrlLauncher(nullptr);
    PlatformServices::setFileOpener(nullptr);
    PlatformServices::setClipboard(nullptr);
    PlatformServices::setDialogs(nullptr);
    PlatformServices::setDeviceInfo(nullptr);
    PlatformServices::setProgramControl(nullptr);
    PlatformServices::setSoundPlayer(nullptr);
}

} // namespace vyn
