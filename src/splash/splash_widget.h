#pragma once

#include <QWidget>

#include <memory>

class QSvgRenderer;
class QMovie;

namespace vyn {

/// The black screen shown while the System starts: the animated picture "assets/images/splash.gif"
/// with "assets/images/splash.svg" over it, both centred. A picture that cannot be made leaves an
/// empty box.
class SplashWidget final : public QWidget {
public:
    explicit SplashWidget(QWidget* parent = nullptr);
    ~SplashWidget() override;

    /// The pictures' width in a window of `width` by `height`: a third of a landscape window's width,
    /// two thirds of a portrait one's, never more than 500.
    static double pictureWidth(double width, double height);
    /// The rectangle the pictures take in this widget.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QSvgRenderer> m_svg;
    std::unique_ptr<QMovie> m_gif;
};

} // namespace vyn
