// Finding a QR code in a 1,000 x 1,000 picture, as the barcode detector does for a picked file (the
// PNG read and the scan) and for a camera frame (the scan of its brightness plane).
// Target: each under 50 ms.

#include "datasources/detectors/barcode_detector.h"
#include "datasources/detectors/barcode_images.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QCoreApplication>
#include <QTemporaryDir>

namespace vyn {
namespace {

const QString kText = QStringLiteral("https://example.com/orders/2024/000123?item=42&lot=A7");

const QImage& picture() {
    static const QImage image = test::barcodeImage(ZXing::BarcodeFormat::QRCode, kText, 1000, 1000);
    return image;
}

void checkFound(benchmark::State& state, const BarcodePayload& found) {
    if (found.size() != 1 || found.front().barcode != kText)
        state.SkipWithError("the QR code was not found");
}

void BM_QrCodeInAPickedPngFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("code.png"));
    picture().save(path, "PNG");
    InputImage image;
    image.filePath = path;
    for (auto _ : state)
        checkFound(state, BarcodeDetector::scan(image, {BarcodeFormats::qrcode}));
}
BENCHMARK(BM_QrCodeInAPickedPngFile)->Unit(benchmark::kMillisecond);

void BM_QrCodeInACameraFrame(benchmark::State& state) {
    InputImage image;
    image.size = picture().size();
    image.format = InputImageFormat::nv21;
    image.planes = {InputImagePlane{picture().width(), picture().height(), picture().width()}};
    for (int y = 0; y < picture().height(); ++y)
        image.bytes.append(reinterpret_cast<const char*>(picture().constScanLine(y)), picture().width());
    for (auto _ : state)
        checkFound(state, BarcodeDetector::scan(image, {}));
}
BENCHMARK(BM_QrCodeInACameraFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vyn

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
