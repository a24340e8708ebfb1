#pragma once

#include "datasources/datasource/device_reader.h"
#include "platform/nfc_tag_service.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace vyn {

/// What one tag read yields: the tag's identifier and the text read from it.
struct NfcPayload {
    QString id;
    QString message;
};

/// Hears every tag read.
class INfcListener {
public:
    virtual ~INfcListener() = default;
    virtual void onMessage(const NfcPayload& payload) = 0;
};

/// A failure of a write that the source answers with its own event strings.
class CustomException : public std::runtime_error {
public:
    CustomException(int code, const QString& message)
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_message(message) {}
    int code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

namespace nfc {

/// The program's one tag reader: a loop that polls for tags while anybody listens and hands each read
/// to every listener.
class Reader final : public DeviceReader<Reader, INfcListener> {
public:
    static constexpr int kPollTimeoutMs = 20000;
    /// The pause after a poll that failed at once, so that a reader that keeps failing does not hold
    /// the user-interface thread.
    static constexpr int kRetryDelayMs = 1000;
    /// The most characters a command response may have.
    static constexpr qsizetype kMaxResponseLength = 64 * 1024;

    /// Adds `listener` once, then runs the polling loop unless one runs.
    void registerListener(INfcListener* listener);
    /// Removes `listener`; the loop ends after the poll in progress once nobody is left.
    void removeListener(INfcListener* listener);

    bool polling() const { return m_polling; }

    /// The text a tag holds, read by its type; none for a tag it cannot read (logged).
    static QCoro::Task<std::optional<QString>> readTag(NfcTag tag);
    /// The iOS prompts of a poll waiting `timeoutMs`.
    static NfcPollOptions pollOptions(int timeoutMs);
    static bool isIos();

private:
    QCoro::Task<> loop();

    bool m_polling = false;
    bool m_looping = false;
};

/// Writes one NDEF text record to the next tag that comes near.
class Writer final {
public:
    static constexpr int kPollTimeoutMs = 10000;

    explicit Writer(QString text)
        : m_text(std::move(text)) {}

    /// True when written, false when not; throws `CustomException` 408 when no tag came in time and
    /// 405 when the tag cannot be written.
    QCoro::Task<bool> write();

private:
    QString m_text;
};

} // namespace nfc
} // namespace vyn
