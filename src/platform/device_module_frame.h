#pragma once

// A video frame's picture as an image, converted by the processor.

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>

namespace vyn::devices {

/// The picture of `frame`, converted by the processor for the planar and semi-planar 4:2:0 layouts and
/// taken as it is for the formats an image holds; other formats go through the multimedia library's own
/// conversion. That one draws with the graphics card where the screen has one, and doing so stops the
/// player: it showed the first frame of a video and never played it.
inline QImage frameImage(const QVideoFrame& frame) {
    QVideoFrame mapped(frame);
    if (!mapped.isValid() || !mapped.map(QVideoFrame::ReadOnly))
        return {};
    const QVideoFrameFormat::PixelFormat format = mapped.pixelFormat();
    const int width = mapped.width();
    const int height = mapped.height();
    QImage image;
    if (const QImage::Format same = QVideoFrameFormat::imageFormatFromPixelFormat(format);
        same != QImage::Format_Invalid) {
        image = QImage(mapped.bits(0), width, height, mapped.bytesPerLine(0), same).copy();
    } else if (format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12 ||
               format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21) {
        // BT.601 weights over 16-235 (and 16-240), as the library's own conversion by the processor.
        constexpr double ys = 255.0 / 219.0;
        constexpr double cs = 255.0 / 224.0;
        constexpr double kr = 0.299;
        constexpr double kb = 0.114;
        constexpr double kg = 1 - kr - kb;
        constexpr double rv = 2 * (1 - kr) * cs;
        constexpr double bu = 2 * (1 - kb) * cs;
        constexpr double gu = bu * kb / kg;
        constexpr double gv = rv * kr / kg;
        const bool planar = format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12;
        // Which plane holds U and which V, and how far apart the samples of one plane lie.
        const int uPlane = format == QVideoFrameFormat::Format_YV12 ? 2 : 1;
        const int vPlane = planar ? 3 - uPlane : 1;
        const int uOffset = format == QVideoFrameFormat::Format_NV21 ? 1 : 0;
        const int vOffset = planar ? 0 : 1 - uOffset;
        const int step = planar ? 1 : 2;
        image = QImage(width, height, QImage::Format_RGB32);
        const auto clamp = [](double value) { return std::clamp(int(value + 0.5), 0, 255); };
        for (int y = 0; y < height; ++y) {
            const uchar* luma = mapped.bits(0) + y * mapped.bytesPerLine(0);
            const uchar* us = mapped.bits(uPlane) + (y / 2) * mapped.bytesPerLine(uPlane) + uOffset;
            const uchar* vs = mapped.bits(vPlane) + (y / 2) * mapped.bytesPerLine(vPlane) + vOffset;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const double l = (luma[x] - 16) * ys;
                const double u = us[(x / 2) * step] - 128.0;
                const double v = vs[(x / 2) * step] - 128.0;
                out[x] = qRgb(clamp(l + rv * v), clamp(l - gu * u - gv * v), clamp(l + bu * u));
            }
        }
    }
    mapped.unmap();
    return image.isNull() ? frame.toImage() : image;
}

} // namespace vyn::devices
