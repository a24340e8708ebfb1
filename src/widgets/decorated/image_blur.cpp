/*
 * Softens an image by averaging each pixel with its neighbours, first along rows and then along
 * columns, three times over. Running sums keep the cost per pixel the same for every radius.
 */
#include "widgets/decorated/image_blur.h"

#include <QImage>

#include <algorithm>
#include <vector>

namespace vyn {

void blurImage(QImage& image, int radius) {
    if (radius < 1)
        return;
    const int width = image.width();
    const int height = image.height();
    // Also the fixed divisor. Neighbours outside the image add nothing, so edges fade: with radius
    // 1, a line of alphas 90, 90, 90 becomes 60, 90, 60.
    const int window = 2 * radius + 1;
    // Sized for the longer side, so one buffer serves both directions.
    std::vector<QRgb> line(size_t(std::max(width, height)));
    // One pass runs a sliding window along every row (or column), reading from a copy of the line so
    // that written pixels do not feed the sums.
    const auto pass = [&](bool horizontal) {
        const int count = horizontal ? height : width;
        const int length = horizontal ? width : height;
        for (int i = 0; i < count; ++i) {
            const auto at = [&](int j) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(i))[j]
                                  : reinterpret_cast<QRgb*>(image.scanLine(j))[i];
            };
            for (int j = 0; j < length; ++j)
                line[size_t(j)] = at(j);
            int sums[4] = {0, 0, 0, 0};
            const auto add = [&](int j, int sign) {
                if (j < 0 || j >= length)
                    return;
                const QRgb c = line[size_t(j)];
                sums[0] += sign * qAlpha(c);
                sums[1] += sign * qRed(c);
                sums[2] += sign * qGreen(c);
                sums[3] += sign * qBlue(c);
            };
            for (int j = -radius; j <= radius; ++j)
                add(j, 1);
            for (int j = 0; j < length; ++j) {
                at(j) = qRgba(sums[1] / window, sums[2] / window, sums[3] / window, sums[0] / window);
                // Slides the window on for pixel j + 1: the leftmost neighbour leaves the sums and
                // the next one on the right enters.
                add(j - radius, -1);
                add(j + radius + 1, 1);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

} // namespace vyn
