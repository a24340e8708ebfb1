// The device library's barcode reader and MQTT client calls: the libraries behind them are mapped only
// when the program first scans a picture or makes an MQTT source.

#include "platform/device_module.h"

#include "datasources/mqtt/mqtt_client_calls.h"
#include "platform/device_module_scan.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vyn::devices {

namespace {

ZXing::BarcodeFormats readerFormats(const QList<BarcodeFormats>& formats) {
    ZXing::BarcodeFormats wanted;
    for (BarcodeFormats format : formats) {
        switch (format) {
        case BarcodeFormats::aztec:
            wanted |= ZXing::BarcodeFormat::Aztec;
            break;
        case BarcodeFormats::code39:
            wanted |= ZXing::BarcodeFormat::Code39;
            break;
        case BarcodeFormats::code93:
            wanted |= ZXing::BarcodeFormat::Code93;
            break;
        case BarcodeFormats::codabar:
            wanted |= ZXing::BarcodeFormat::Codabar;
            break;
        case BarcodeFormats::code128:
            wanted |= ZXing::BarcodeFormat::Code128;
            break;
        case BarcodeFormats::datamatrix:
            wanted |= ZXing::BarcodeFormat::DataMatrix;
            break;
        case BarcodeFormats::ean8:
            wanted |= ZXing::BarcodeFormat::EAN8;
            break;
        case BarcodeFormats::ean13:
            wanted |= ZXing::BarcodeFormat::EAN13;
            break;
        case BarcodeFormats::itf:
            wanted |= ZXing::BarcodeFormat::ITF;
            break;
        case BarcodeFormats::pdf417:
            wanted |= ZXing::BarcodeFormat::PDF417;
            break;
        case BarcodeFormats::qrcode:
            wanted |= ZXing::BarcodeFormat::QRCode;
            break;
        case BarcodeFormats::upca:
            wanted |= ZXing::BarcodeFormat::UPCA;
            break;
        case BarcodeFormats::upce:
            wanted |= ZXing::BarcodeFormat::UPCE;
            break;
        case BarcodeFormats::unknown:
        case BarcodeFormats::ondl:
            break;
        }
    }
    return wanted.empty() ? ZXing::BarcodeFormats(ZXing::BarcodeFormat::Any) : wanted;
}

QString formatName(ZXing::BarcodeFormat format) {
    switch (format) {
    case ZXing::BarcodeFormat::Aztec:
        return QStringLiteral("aztec");
    case ZXing::BarcodeFormat::Codabar:
        return QStringLiteral("codabar");
    case ZXing::BarcodeFormat::Code39:
        return QStringLiteral("code39");
    case ZXing::BarcodeFormat::Code93:
        return QStringLiteral("code93");
    case ZXing::BarcodeFormat::Code128:
        return QStringLiteral("code128");
    case ZXing::BarcodeFormat::DataMatrix:
        return QStringLiteral("dataMatrix");
    case ZXing::BarcodeFormat::EAN8:
        return QStringLiteral("ean8");
    case ZXing::BarcodeFormat::EAN13:
        return QStringLiteral("ean13");
    case ZXing::BarcodeFormat::ITF:
        return QStringLiteral("itf");
    case ZXing::BarcodeFormat::PDF417:
        return QStringLiteral("pdf417");
    case ZXing::BarcodeFormat::QRCode:
        return QStringLiteral("qrCode");
    case ZXing::BarcodeFormat::UPCA:
        return QStringLiteral("upca");
    case ZXing::BarcodeFormat::UPCE:
        return QStringLiteral("upce");
    default:
        return QStringLiteral("unknown");
    }
}

// How long a reading may take, and how much it may answer.
constexpr int kReadingTimeoutMs = 30000;
constexpr size_t kMaxAnswerBytes = 16 * 1024 * 1024;

/// The reader program, beside this library.
std::string readerProgram() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&barcodeReader), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return path + VYN_BARCODE_READER_FILE;
}

/// `readScales` in the reader program, started afresh for the picture. The library checks some of its
/// inner states with assertions that stop the process, and some pictures (a grainy photo of a linear code)
/// fail them: such a picture must end its reading, not the program. A fresh process rather than a copy of
/// this one: a copy of a process with many threads may find a lock held for ever by a thread it did not
/// take along. Throws when the reading failed or took too long.
std::vector<Found> readApart(const IBarcodeReader::Picture& picture, ZXing::BarcodeFormats formats) {
    const std::string program = readerProgram();
    // The picture goes in through a socket, which reports a reader that is gone rather than raising a
    // signal at the writer; the codes come back through a pipe.
    int input[2];
    int output[2];
    if (program.empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0)
        throw std::runtime_error("The barcode reader could not be started");
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        throw std::runtime_error("The barcode reader could not be started");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[1]);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(input[0]);
        ::close(output[0]);
        throw std::runtime_error("The barcode reader could not be started");
    }
    const std::string request = encodeRequest(picture, formats);
    size_t sent = 0;
    int toChild = input[0];
    std::string answer;
    bool overlong = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadingTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready[2] = {{output[0], POLLIN, 0}, {toChild, POLLOUT, 0}};
        const nfds_t watched = toChild >= 0 ? 2 : 1;
        const int polled = left.count() > 0 ? ::poll(ready, watched, int(left.count())) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            overlong = true;
            break;
        }
        if (toChild >= 0 && ready[1].revents != 0) {
            const ssize_t n = ::send(toChild, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += size_t(n);
            // Once all is sent, or the reader is gone, the reader reads to the end.
            if ((n < 0 && errno != EINTR && errno != EAGAIN) || sent == request.size()) {
                ::close(toChild);
                toChild = -1;
            }
        }
        if (ready[0].revents == 0)
            continue;
        char chunk[65536];
        const ssize_t n = ::read(output[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(chunk, size_t(n));
        if (answer.size() > kMaxAnswerBytes) {
            overlong = true;
            break;
        }
    }
    if (toChild >= 0)
        ::close(toChild);
    ::close(output[0]);
    if (overlong)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (overlong)
        throw std::runtime_error("The barcode reader took too long on this picture");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("The barcode reader stopped on this picture");
    std::optional<std::vector<Found>> found = decodeFound(answer);
    if (!found)
        throw std::runtime_error("The barcode reader answered in pieces");
    return std::move(*found);
}

class ZXingBarcodeReader final : public IBarcodeReader {
public:
    BarcodePayload read(const Picture& picture, const QList<BarcodeFormats>& formats) const override {
        BarcodePayload barcodes;
        for (const Found& f : readApart(picture, readerFormats(formats))) {
            Barcode barcode;
            barcode.format = formatName(f.format);
            barcode.barcode = QString::fromStdString(f.text);
            barcodes.append(barcode);
        }
        return barcodes;
    }
};

} // namespace

const IBarcodeReader& barcodeReader() {
    static const ZXingBarcodeReader reader;
    return reader;
}

const MqttClientCalls& mqttClientCalls() {
    static const MqttClientCalls calls{
        &MQTTAsync_create,    &MQTTAsync_setCallbacks, &MQTTAsync_connect, &MQTTAsync_isConnected,
        &MQTTAsync_subscribe, &MQTTAsync_unsubscribe,  &MQTTAsync_send,    &MQTTAsync_disconnect,
        &MQTTAsync_destroy,   &MQTTAsync_freeMessage,  &MQTTAsync_free,
    };
    return calls;
}

} // namespace vyn::devices
