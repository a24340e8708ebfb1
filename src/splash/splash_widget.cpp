/*
 * Paints a black screen with an animation and a still picture on top, both read from the program's
 * resources. The constructor loads what it finds, each new animation frame asks for a repaint, and
 * paintEvent() fits both pictures into the square that pictureRect() gives for the present size.
 */
#include "splash/splash_widget.h"

#include "helper/log.h"

#include <QFile>
#include <QMovie>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace vyn {

SplashWidget::SplashWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("splash"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);

    if (QFile::exists(QStringLiteral(":/assets/images/splash.gif"))) {
        m_gif = std::make_unique<QMovie>(QStringLiteral(":/assets/images/splash.gif"));
        connect(m_gif.get(), &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
        m_gif->start();
    } else {
        Log::debug(QStringLiteral("No splash animation"), QStringLiteral("splash"));
    }
    m_svg = std::make_unique<QSvgRenderer>(QStringLiteral(":/assets/images/splash.svg"));
    // Dropped when it cannot be read, so paintEvent() needs to test the pointer only.
    if (!m_svg->isValid()) {
        Log::debug(QStringLiteral("No splash picture"), QStringLiteral("splash"));
        m_svg.reset();
    }
}

SplashWidget::~SplashWidget() = default;

// 1200 by 800 gives 1200 - 800 = 400, and 600 by 900 gives 600 - 200 = 400; a square window counts
// as landscape.
double SplashWidget::pictureWidth(double width, double height) {
    const double size = width >= height ? width - width / 1.5 : width - width / 3;
    return std::min(size, 500.0);
}

QRectF SplashWidget::pictureRect() const {
    const double side = pictureWidth(width(), height());
    QRectF rect(0, 0, side, side);
    rect.moveCenter(QRectF(this->rect()).center());
    return rect;
}

void SplashWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRectF area = pictureRect();
    if (m_gif && m_gif->isValid()) {
        const QImage frame = m_gif->currentImage();
        if (!frame.isNull()) {
            // Keeps the picture's shape: a frame of 200 by 100 in a square of 400 becomes 400 by
            // 200.
            const QSizeF size = QSizeF(frame.size()).scaled(area.size(), Qt::KeepAspectRatio);
            QRectF target(QPointF(), size);
            target.moveCenter(area.center());
            p.drawImage(target, frame);
        }
    }
    if (m_svg) {
        const QSizeF size = QSizeF(m_svg->defaultSize()).scaled(area.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(area.center());
        m_svg->render(&p, target);
    }
}

} // namespace vyn
