// The device library's barcode reader and MQTT client calls: the libraries behind them are mapped only
// when the program first scans a picture or makes an MQTT source.

#define ZX_USE_UTF8
#include "platform/device_module.h"

#include "datasources/detectors/barcode_reader.h"
#include "datasources/mqtt/mqtt_client_calls.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

// A picture larger than this is read again at a third of its size, and so on, as the library would.
constexpr int kDownscaleThreshold = 500;
constexpr int kDownscaleFactor = 3;

/// A picture made smaller: one byte of brightness per pixel.
struct Layer {
    std::vector<uchar> bytes;
    int width = 0;
    int height = 0;
};

int brightness(const IBarcodeReader::Picture& picture, int x, int y) {
    const uchar* row = picture.bytes + qsizetype(y) * picture.bytesPerRow;
    if (!picture.bgrx)
        return row[x];
    const uchar* pixel = row + qsizetype(x) * 4;
    return (pixel[2] * 299 + pixel[1] * 587 + pixel[0] * 114) / 1000;
}

/// `picture` at a third of its size, each pixel the mean of the nine it stands for.
Layer smaller(const IBarcodeReader::Picture& picture) {
    Layer layer;
    layer.width = picture.width / kDownscaleFactor;
    layer.height = picture.height / kDownscaleFactor;
    layer.bytes.resize(size_t(layer.width) * size_t(layer.height));
    for (int y = 0; y < layer.height; ++y) {
        for (int x = 0; x < layer.width; ++x) {
            int sum = 0;
            for (int dy = 0; dy < kDownscaleFactor; ++dy)
                for (int dx = 0; dx < kDownscaleFactor; ++dx)
                    sum += brightness(picture, x * kDownscaleFactor + dx, y * kDownscaleFactor + dy);
            layer.bytes[size_t(y) * size_t(layer.width) + size_t(x)] =
                uchar(sum / (kDownscaleFactor * kDownscaleFactor));
        }
    }
    return layer;
}

/// One code read: its format and its text.
struct Found {
    ZXing::BarcodeFormat format = ZXing::BarcodeFormat::None;
    std::string text;
};

/// The valid codes in `picture` at its own scale and at each smaller one.
std::vector<Found> readScales(const IBarcodeReader::Picture& picture, const ZXing::DecodeHints& hints) {
    std::vector<Found> found;
    IBarcodeReader::Picture scale = picture;
    Layer layer;
    for (;;) {
        const size_t larger = found.size();
        const ZXing::Results results = ZXing::ReadBarcodes(
            ZXing::ImageView(scale.bytes, scale.width, scale.height,
                             scale.bgrx ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::Lum,
                             scale.bytesPerRow),
            hints);
        for (const ZXing::Result& result : results) {
            if (!result.isValid())
                continue;
            // A code read at a larger scale is read again at a smaller one.
            const bool known =
                std::any_of(found.cbegin(), found.cbegin() + qsizetype(larger), [&](const Found& f) {
                    return f.format == result.format() && f.text == result.text();
                });
            if (!known)
                found.push_back({result.format(), result.text()});
        }
        if (std::max(scale.width, scale.height) <= kDownscaleThreshold ||
            std::min(scale.width, scale.height) < kDownscaleFactor)
            break;
        layer = smaller(scale);
        scale = IBarcodeReader::Picture{layer.bytes.data(), layer.width, layer.height, layer.width, false};
    }
    return found;
}

// How long a reading may take, and how much it may answer.
constexpr int kReadingTimeoutMs = 30000;
constexpr size_t kMaxAnswerBytes = 16 * 1024 * 1024;

bool writeAll(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += size_t(n);
    }
    return true;
}

void appendNumber(std::string& out, quint32 number) {
    out.append(reinterpret_cast<const char*>(&number), sizeof number);
}

std::optional<quint32> takeNumber(const std::string& in, size_t& at) {
    quint32 number = 0;
    if (in.size() - at < sizeof number)
        return std::nullopt;
    std::memcpy(&number, in.data() + at, sizeof number);
    at += sizeof number;
    return number;
}

/// `readScales` in a child process of its own. The library checks some of its inner states with
/// assertions that stop the program, and some pictures (a grainy photo of a linear code) fail them:
/// such a picture must end its reading, not the program. Throws when the reading failed or took too long.
std::vector<Found> readApart(const IBarcodeReader::Picture& picture, const ZXing::DecodeHints& hints) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        throw std::runtime_error("The barcode reader could not be started");
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        throw std::runtime_error("The barcode reader could not be started");
    }
    if (child == 0) {
        // Only the reading runs here, on a copy of the picture; the child leaves without running the
        // program's exit handlers.
        ::close(channel[0]);
        std::string answer;
        try {
            for (const Found& f : readScales(picture, hints)) {
                appendNumber(answer, quint32(f.format));
                appendNumber(answer, quint32(f.text.size()));
                answer += f.text;
            }
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(writeAll(channel[1], answer) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string answer;
    bool overlong = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadingTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{channel[0], POLLIN, 0};
        const int polled = left.count() > 0 ? ::poll(&ready, 1, int(left.count())) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            overlong = true;
            break;
        }
        char chunk[65536];
        const ssize_t n = ::read(channel[0], chunk, sizeof chunk);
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
    ::close(channel[0]);
    if (overlong)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (overlong)
        throw std::runtime_error("The barcode reader took too long on this picture");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("The barcode reader stopped on this picture");
    std::vector<Found> found;
    size_t at = 0;
    while (at < answer.size()) {
        const std::optional<quint32> format = takeNumber(answer, at);
        const std::optional<quint32> size = takeNumber(answer, at);
        if (!format || !size || answer.size() - at < *size)
            throw std::runtime_error("The barcode reader answered in pieces");
        found.push_back({ZXing::BarcodeFormat(*format), answer.substr(at, *size)});
        at += *size;
    }
    return found;
}

class ZXingBarcodeReader final : public IBarcodeReader {
public:
    BarcodePayload read(const Picture& picture, const QList<BarcodeFormats>& formats) const override {
        ZXing::DecodeHints hints;
        hints.setFormats(readerFormats(formats));
        // The library's own reading at smaller scales compares a linear code it found at two scales
        // through an assertion that ends the program: each scale is read on its own instead.
        hints.setTryDownscale(false);
        BarcodePayload barcodes;
        for (const Found& f : readApart(picture, hints)) {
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
