#pragma once

#include "widgets/image/image_cache.h"
#include "widgets/image/image_source.h"
#include "views/moved_drawing.h"
#include "widgets/widget/widget_view.h"

#include <QImage>
#include <QPointF>

#include <memory>
#include <optional>

namespace vyn {

class AnimationController;
class ImageModel;
class RenderBox;

/// Shows an image model: the picture its address names (or what its default gives), fitted into the
/// box, flipped, made translucent and turned as the model says; web bitmaps without transitions and
/// data pictures fade in from the placeholder over 300 milliseconds. An interactive image pans with
/// the mouse and zooms with the wheel.
class ImageView final : public WidgetView, public MovedDrawing {
public:
    static constexpr int kFadeMs = 300;
    static constexpr double kBrokenIconSize = 36;
    static constexpr quint32 kBrokenIconColor = 0xFF9E9E9E;
    static constexpr double kMinZoom = 0.8;
    static constexpr double kMaxZoom = 2.5;

    explicit ImageView(std::shared_ptr<ImageModel> model, QWidget* parent = nullptr);
    ~ImageView() override;

    /// What the view shows for an address (see `ImageSources::choose`).
    static ImageChoice getImage(const std::optional<QString>& url, bool fadeAllowed,
                                const std::optional<QString>& defaultUrl);
    static ImageFit getFit(const std::optional<QString>& name) { return ImageSources::fitOf(name); }
    /// The placeholder: one almost transparent white pixel, decoded once.
    static const QImage& placeholder();

    /// What the view shows now (after any fall-back).
    const ImageChoice& choice() const { return m_choice; }
    /// The loaded picture (null while loading, after a failure, or for what is no picture).
    const std::shared_ptr<const LoadedImage>& picture() const { return m_picture; }
    /// Whether a picture is on its way.
    bool isLoading() const { return m_loading; }
    /// The opacity the picture is drawn at in its fade-in (1 when there is none).
    double fadeOpacity() const;
    double zoom() const { return m_zoom; }
    QPointF pan() const { return m_pan; }
    /// Whether a vector picture is being drawn into a bitmap in the background.
    bool isRasterizing() const { return m_rasterizing; }
    /// How many times vector pictures were drawn into bitmaps so far, by every image view.
    static int rasterizations();

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    /// A rotation turns the picture about its box's middle, beyond the box where it reaches.
    std::optional<QTransform> drawingTransform() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void choose();
    void startLoad();
    void onLoaded(const ImageChoice& choice, const ImageLoad& load);
    /// The size the picture takes before fitting (none: the smallest size the box allows).
    std::optional<QSizeF> naturalSize() const;
    void paintContent(QPainter& painter, const QRectF& box);
    void paintBrokenIcon(QPainter& painter, const QRectF& box);
    void paintVector(QPainter& painter, const QRectF& box, ImageFit fit);
    /// Draws the vector picture into a bitmap of `size` on a background worker, unless one is being
    /// drawn already.
    void rasterize(QSize size);
    /// Moves the view by `delta` within the bounds the zoom allows.
    void panBy(const QPointF& delta);

    std::shared_ptr<ImageModel> m_image;
    struct Key {
        std::optional<QString> url;
        std::optional<QString> defaultUrl;
        bool fadeAllowed = true;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> m_key;
    ImageChoice m_choice;
    std::shared_ptr<const LoadedImage> m_picture;
    bool m_failed = false;
    bool m_loading = false;
    std::unique_ptr<AnimationController> m_fade;
    /// The vector picture drawn at one size; shown scaled while another size is being drawn.
    QImage m_svgRaster;
    bool m_rasterizing = false;
    /// The picture could not be drawn: it is not tried again.
    bool m_svgInvalid = false;
    RenderBox* m_node = nullptr;
    double m_zoom = 1;
    QPointF m_pan;
    QPointF m_dragFrom;
};

/// Registers the views of the image, HTML, inline frame, animation and transition models, and wraps
/// drawn elements in their animations.
void registerMediaViews();

} // namespace vyn
