#pragma once

class QImage;

namespace vyn {

/// Blurs `image` in place with three passes of a box blur of `radius` pixels each way, which come close
/// to a Gaussian blur; shadows of boxes and texts are drawn with it. A radius below 1 leaves the image.
/// The image must be 32 bits per pixel (ARGB32, premultiplied or not).
void blurImage(QImage& image, int radius);

} // namespace vyn
