#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace vyn::test {

/// A red picture file at `path`: what a picture that comes from outside must never show.
inline bool writeRedPicture(const QString& path) {
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    return red.save(path, "PNG");
}

/// A blue vector picture `side` pixels square whose picture element, covering it all, names the file at
/// `path`: drawn with the file, it shows red.
inline QByteArray vectorPictureNaming(const QString& path, int side) {
    return QStringLiteral(
               R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
               R"(width="%1" height="%1"><rect width="%1" height="%1" fill="#0000ff"/>)"
               R"(<image x="0" y="0" width="%1" height="%1" xlink:href="%2"/></svg>)")
        .arg(QString::number(side), path)
        .toUtf8();
}

/// Whether the middle column of `image` holds `colour` anywhere.
inline bool middleColumnHolds(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(image.width() / 2, y) == colour)
            return true;
    return false;
}

} // namespace vyn::test
