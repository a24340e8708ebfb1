#pragma once

#include "platform/platform_services.h"

#include <QList>

#include <deque>

namespace vyn {

/// Platform services that tests drive and inspect. `PlatformFakes` installs one of each.
class FakeUrlLauncher final : public IUrlLauncher {
public:
    bool openUrl(const QUrl& url) override;
    QList<QUrl> opened;
    bool accept = true;
};

class FakeFileOpener final : public IFileOpener {
public:
    bool openFile(const QString& path) override;
    QStringList opened;
    bool accept = true;
};

class FakeClipboard final : public IClipboard {
public:
    QString text() const override { return m_text; }
    void setText(const QString& text) override { m_text = text; }

private:
    QString m_text;
};

/// Answers each dialog at once: with `answerWith` when set, else with the next queued answer, else -1.
class FakeDialogs final : public IDialogs {
public:
    QCoro::Task<int> show(QObject* context, DialogRequest request) override;
    QList<DialogRequest> requests;
    std::deque<int> answers;
    std::function<int(const DialogRequest&)> answerWith;
};

class FakeDeviceInfo final : public IDeviceInfo {
public:
    std::optional<QString> platformName() const override { return name; }
    bool isMobile() const override { return mobile; }
    Insets insets() const override { return edges; }
    Orientation orientation() const override { return facing; }
    bool prefersDark() const override { return dark; }
    bool hasMouse() const override { return mouse; }
    void setPointerListener(std::function<void()> changed) override { m_listener = std::move(changed); }
    /// Tells the listener that pointer devices changed.
    void notifyPointerChange();
    bool hasPointerListener() const { return bool(m_listener); }

    std::optional<QString> name = QStringLiteral("linux");
    bool mobile = false;
    Insets edges;
    Orientation facing = Orientation::Landscape;
    bool dark = false;
    bool mouse = false;

private:
    std::function<void()> m_listener;
};

class FakeProgramControl final : public IProgramControl {
public:
    void setTaskDescription(const QString& label, const QColor& color) override;
    QStringList labels;
    QColor lastColor;
    int quitCount = 0;
    void quit() override { ++quitCount; }
};

/// Records what it is asked to play and stop, in order ("play URL" and "stop").
class FakeSoundPlayer final : public ISoundPlayer {
public:
    QCoro::Task<bool> play(QUrl source) override;
    void stop() override { calls.append(QStringLiteral("stop")); }
    QStringList calls;
    /// Sources that fail to start.
    QList<QUrl> unplayable;
};

/// Installs a fake of every platform service for its lifetime, then restores the neutral ones.
class PlatformFakes {
public:
    PlatformFakes();
    ~PlatformFakes();
    PlatformFakes(const PlatformFakes&) = delete;
    PlatformFakes& operator=(const PlatformFakes&) = delete;

    FakeUrlLauncher urlLauncher;
    FakeFileOpener fileOpener;
    FakeClipboard clipboard;
    FakeDialogs dialogs;
    FakeDeviceInfo deviceInfo;
    FakeProgramControl programControl;
    FakeSoundPlayer soundPlayer;
};

} // namespace vyn
