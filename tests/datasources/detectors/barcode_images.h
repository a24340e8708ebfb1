#pragma once

// Barcode pictures made with the scanner library's own writer, for the detector tests and benchmarks.

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QImage>
#include <QPainter>
#include <QString>

namespace vyn::test {

/// A white `width` x `height` picture of `text` encoded as `format`, with a quiet zone around it.
inline QImage barcodeImage(ZXing::BarcodeFormat format, const QString& text, int width, int height) {
    ZXing::MultiFormatWriter writer(format);
    writer.setMargin(10);
    const ZXing::BitMatrix bits = writer.encode(text.toStdString(), width, height);
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < bits.width(); ++x)
            line[x] = bits.get(x, y) ? 0 : 255;
    }
    return image;
}

/// `left` and `right` side by side on white.
inline QImage sideBySide(const QImage& left, const QImage& right) {
    QImage both(left.width() + right.width() + 40, std::max(left.height(), right.height()),
                QImage::Format_Grayscale8);
    both.fill(255);
    QPainter painter(&both);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + 40, 0, right);
    return both;
}

} // namespace vyn::test
