/*
 * Turns an image model into a laid-out box and paints its picture there. A build picks what to
 * show for the model's addresses, starts a load when they changed and makes the box; the load's
 * answer is stored in the view and asks for another build, because the picture's size may change
 * the layout. Painting reads that stored state, as do the mouse handlers that pan and zoom, and
 * both find the box through `m_node`, which the build must have set. Vector pictures are drawn
 * into bitmaps on a worker and handed back to the view, which keeps the last one between paints.
 */
#include "widgets/image/image_view.h"

#include "helper/log.h"
#include "layout/render_box.h"
#include "observable/icon.h"
#include "views/view_factory.h"
#include "widgets/animation/animation_controller.h"
#include "widgets/animation/animation_view.h"
#include "widgets/html/html_model.h"
#include "widgets/html/html_view.h"
#include "widgets/iframe/inline_frame_model.h"
#include "widgets/iframe/inline_frame_view.h"
#include "widgets/image/image_model.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vyn {

namespace {

// Atomic because workers raise it while another thread may read it through `rasterizations()`.
std::atomic<int> g_rasterizations{0};

/// The vector picture drawn into a bitmap of `size`; null when it cannot be drawn. Runs on a worker: a
/// picture of many shapes takes seconds to draw.
QImage rasterizeVector(const QByteArray& svg, QSize size) {
    // Counted before the data is checked, so a drawing that fails counts too.
    ++g_rasterizations;
    QSvgRenderer renderer(svg);
    // The null image tells the view's finish handler that this picture cannot be drawn.
    if (!renderer.isValid())
        return {};
    QImage raster(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill they would show through wherever the
    // picture draws nothing.
    raster.fill(Qt::transparent);
    QPainter painter(&raster);
    renderer.render(&painter, QRectF(QPointF(), QSizeF(size)));
    return raster;
}

constexpr const char* kPlaceholderPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mP4LwkAAhoBGfGpT/sAAAAASUVORK5CYII=";

/// The box of a picture: the element's width and height within the incoming constraints, and the
/// picture's own size kept to its aspect ratio where the constraints leave room.
class RenderPictureBox final : public RenderBox {
public:
    RenderPictureBox(std::optional<QSizeF> natural, std::optional<double> width, std::optional<double> height)
        : m_natural(natural)
        , m_width(width)
        , m_height(height) {}

protected:
    void performLayout() override { setSize(sizeFor(constraints())); }
    Size computeDryLayout(const BoxConstraints& constraints) override { return sizeFor(constraints); }
    // Leaves the width unbounded and caps the height, so the answer is the width the picture takes
    // at that height. The maximum is the same value, as a picture has no narrower or wider form to
    // choose from.
    double computeMinIntrinsicWidth(double height) override {
        return sizeFor({0, kInfinity, 0, height}).width;
    }
    double computeMaxIntrinsicWidth(double height) override { return computeMinIntrinsicWidth(height); }
    double computeMinIntrinsicHeight(double width) override {
        return sizeFor({0, width, 0, kInfinity}).height;
    }
    double computeMaxIntrinsicHeight(double width) override { return computeMinIntrinsicHeight(width); }
    // The whole box takes the pointer, even where the picture leaves it blank.
    bool hitTestSelf(const Offset&) override { return true; }

private:
    // Used for real layout, dry layout and intrinsic sizes alike, so they cannot disagree.
    // Example: a 400 by 200 picture with no width or height set, in at most 300 by 100, first
    // becomes 300 by 150 and then, being too high, 200 by 100.
    Size sizeFor(const BoxConstraints& incoming) const {
        const BoxConstraints c = BoxConstraints::tightFor(m_width, m_height).enforce(incoming);
        // Without a usable natural size there is no ratio to keep. This also rules out a zero
        // height before the division below.
        if (!m_natural || m_natural->isEmpty())
            return c.smallest();
        if (c.isTight())
            return c.smallest();
        double width = m_natural->width();
        double height = m_natural->height();
        const double aspect = width / height;
        if (width > c.maxWidth) {
            width = c.maxWidth;
            height = width / aspect;
        }
        if (height > c.maxHeight) {
            height = c.maxHeight;
            width = height * aspect;
        }
        // The minimums come after the maximums, so growing one side here may push the other past
        // its maximum again.
        if (width < c.minWidth) {
            width = c.minWidth;
            height = width / aspect;
        }
        if (height < c.minHeight) {
            height = c.minHeight;
            width = height * aspect;
        }
        // The last clamp gives up the aspect ratio where the limits leave no room for it: a 100 by
        // 50 picture with a minimum width of 200 and a maximum height of 60 grows to 200 by 100
        // and ends as 200 by 60.
        return {c.constrainWidth(width), c.constrainHeight(height)};
    }

    std::optional<QSizeF> m_natural;
    std::optional<double> m_width;
    std::optional<double> m_height;
};

} // namespace

// The base copies the pointer before the member takes it by move; bases are initialised first, so
// the order holds.
ImageView::ImageView(std::shared_ptr<ImageModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_image(std::move(model)) {}

// Defined here because the header only declares AnimationController, and destroying the
// `unique_ptr` to it needs the full type.
ImageView::~ImageView() = default;

ImageChoice ImageView::getImage(const std::optional<QString>& url, bool fadeAllowed,
                                const std::optional<QString>& defaultUrl) {
    return ImageSources::choose(url, fadeAllowed, defaultUrl);
}

const QImage& ImageView::placeholder() {
    static const QImage image = QImage::fromData(QByteArray::fromBase64(kPlaceholderPng), "PNG");
    return image;
}

double ImageView::fadeOpacity() const {
    return m_fade ? m_fade->value() : 1;
}

// Runs on every visible build, so an unchanged key must leave a running load or a shown picture
// alone. The key holds what the model asked for, not what is shown: after a fall-back it still
// matches, and the failed address is not tried again.
void ImageView::choose() {
    const Key key{m_image->url(), m_image->defaultUrl(), m_image->animations().empty()};
    if (m_key == key)
        return;
    m_key = key;
    m_choice = getImage(key.url, key.fadeAllowed, key.defaultUrl);
    startLoad();
}

void ImageView::startLoad() {
    m_picture.reset();
    m_failed = false;
    m_loading = false;
    m_fade.reset();
    // `m_rasterizing` is left as it is: a worker may still be drawing the former picture, and its
    // finish handler clears the flag.
    m_svgRaster = QImage();
    m_svgInvalid = false;
    if (m_choice.kind != ImageChoice::Kind::picture)
        return;
    // A picture at hand shows at once, without a fade.
    if (auto cached = ImageCache::instance().cached(m_choice.request)) {
        m_picture = std::move(cached);
        return;
    }
    // The callback keeps its own copy, so that `onLoaded` can tell whether the view still wants
    // this picture.
    const ImageChoice choice = m_choice;
    // Set before the call, so that an answer arriving during it would clear the flag instead of
    // being overwritten.
    m_loading = true;
    ImageCache::instance().load(choice.request, this,
                                [this, choice](const ImageLoad& load) { onLoaded(choice, load); });
}

void ImageView::onLoaded(const ImageChoice& choice, const ImageLoad& load) {
    // An answer for a choice that has since been replaced is dropped; the loading flag now belongs
    // to the newer choice.
    if (!(choice == m_choice))
        return;
    m_loading = false;
    if (load.image) {
        m_picture = load.image;
        if (choice.fade) {
            m_fade = std::make_unique<AnimationController>(kFadeMs, kFadeMs);
            // A step of the fade changes the opacity but not the size, so a repaint is enough.
            connect(m_fade.get(), &AnimationController::valueChanged, this, [this] { markNeedsPaint(); });
            m_fade->forward();
        }
        // The box was laid out with the placeholder's size or none, and now has to take the
        // picture's.
        markNeedsBuild();
        return;
    }
    // With nothing to fall back on, the failure flag also stops the placeholder from being
    // measured or drawn.
    if (!choice.handlesErrors) {
        // Shown as a failed load of the picture: nothing.
        m_failed = true;
        markNeedsBuild();
        return;
    }
    Log::debug(QStringLiteral("Bad image url (") + choice.url.left(100) + QStringLiteral(". Error is ") +
                   load.error,
               QStringLiteral("errorHandler"));
    // `choice` is the callback's copy, so replacing `m_choice` does not disturb it. The fall-back
    // may itself be a picture, hence the new start.
    m_choice = ImageSources::fallback(choice.defaultUrl, m_key ? m_key->fadeAllowed : true);
    startLoad();
    markNeedsBuild();
}

std::optional<QSizeF> ImageView::naturalSize() const {
    switch (m_choice.kind) {
    case ImageChoice::Kind::empty:
        return std::nullopt;
    case ImageChoice::Kind::brokenIcon:
        return QSizeF(kBrokenIconSize, kBrokenIconSize);
    case ImageChoice::Kind::placeholder:
        return QSizeF(placeholder().size());
    case ImageChoice::Kind::picture:
        if (m_picture)
            return QSizeF(m_picture->size);
        // Matches what `paintContent` draws while waiting: the placeholder if the picture will
        // fade in, otherwise nothing.
        if (m_choice.fade && !m_failed)
            return QSizeF(placeholder().size());
        return std::nullopt;
    }
    return std::nullopt;
}

std::unique_ptr<RenderBox> ImageView::build(const BoxConstraints& constraints) {
    onLayout(constraints);
    // Cleared before the early return, so that a hidden image keeps no pointer to a box from an
    // earlier build.
    m_node = nullptr;
    if (!m_image->visible())
        return offstage();
    // Must come before `naturalSize()`, which reads the choice and the picture; a cached picture
    // then has its proper size in this same build.
    choose();
    std::unique_ptr<RenderBox> node;
    if (m_choice.kind == ImageChoice::Kind::empty) {
        node = emptyBox();
    } else {
        node = std::make_unique<RenderPictureBox>(naturalSize(), m_image->width(), m_image->height());
    }
    // A borrowed pointer, taken before the margins wrap the box: painting and panning need the
    // picture's own area. The returned tree owns the box.
    m_node = node.get();
    if (m_image->interactive())
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
    node = addMargins(std::move(node), m_image->marginTop(), m_image->marginRight(), m_image->marginBottom(),
                      m_image->marginLeft());
    return applyConstraints(std::move(node), m_image->constraints());
}

std::optional<QTransform> ImageView::drawingTransform() const {
    const std::optional<double> rotation = m_image->rotation();
    // Whole turns, such as 0, 360 or -720 degrees, need no extra room. An interactive picture is
    // clipped to its upright box and so never reaches beyond it.
    if (!rotation || !std::isfinite(*rotation) || std::fmod(*rotation, 360.0) == 0 || m_image->interactive())
        return std::nullopt;
    const std::optional<QRectF> box = rectOf(m_node);
    if (!box || box->isEmpty())
        return std::nullopt;
    const QPointF centre = box->center();
    // Qt applies the leftmost factor first: the centre goes to the origin, the turn follows, then
    // the centre goes back. For a box of 100 by 50 at the origin turned by 90 degrees, the corner
    // (0, 0) lands on (75, -25), above the box.
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform().rotate(*rotation) *
           QTransform::fromTranslate(centre.x(), centre.y());
}

void ImageView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    const std::optional<QRectF> box = rectOf(m_node);
    if (!box || box->isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A turned picture's widget holds all of it; the layout's box lies inside.
    painter.translate(layoutOrigin());
    const bool interactive = m_image->interactive();
    if (interactive) {
        // The clip is set before the pan and zoom, so it stays on the laid-out box while the
        // content moves beneath it.
        painter.setClipRect(*box);
        // Together these put a point p at topLeft + pan + zoom * (p - topLeft). With the left edge
        // at 10, a pan of -20 and a zoom of 2, x = 30 lands on 10 - 20 + 40 = 30.
        painter.translate(box->topLeft() + m_pan);
        painter.scale(m_zoom, m_zoom);
        painter.translate(-box->topLeft());
    }
    const QPointF centre = box->center();
    if (const auto rotation = m_image->rotation()) {
        painter.translate(centre);
        painter.rotate(*rotation);
        painter.translate(-centre);
    }
    // The picture is cut to its box, which turns with it; only the viewer of an interactive one cuts
    // it to the box as laid out.
    if (!interactive)
        painter.setClipRect(*box);
    // NaN needs its own case, since its comparisons are false and `std::clamp` would pass it
    // through.
    if (const auto opacity = m_image->opacity())
        painter.setOpacity(std::isnan(*opacity) ? 0.0 : std::clamp(*opacity, 0.0, 1.0));
    // Case does not matter, and any other word draws the picture unflipped. Mirroring about the
    // centre keeps it in its box: with the centre at y = 25, a vertical flip sends 0 to 50.
    const QString flip = m_image->flip().value_or(QString()).toLower();
    if (flip == QLatin1String("vertical") || flip == QLatin1String("horizontal")) {
        painter.translate(centre);
        if (flip == QLatin1String("vertical"))
            painter.scale(1, -1);
        else
            painter.scale(-1, 1);
        painter.translate(-centre);
    }
    paintContent(painter, *box);
}

void ImageView::paintContent(QPainter& painter, const QRectF& box) {
    const ImageFit fit = getFit(m_image->fit());
    const auto drawBitmap = [&painter, &box, fit](const QImage& image) {
        // The fit is worked out for a box at the origin, so the destination is moved to where the
        // box lies.
        const FittedRects rects = ImageSources::fit(fit, QSizeF(image.size()), box.size());
        painter.drawImage(rects.destination.translated(box.topLeft()), image, rects.source);
    };
    switch (m_choice.kind) {
    case ImageChoice::Kind::empty:
        return;
    case ImageChoice::Kind::brokenIcon:
        paintBrokenIcon(painter, box);
        return;
    case ImageChoice::Kind::placeholder:
        drawBitmap(placeholder());
        return;
    case ImageChoice::Kind::picture:
        break;
    }
    if (!m_picture) {
        if (m_choice.fade && !m_failed)
            drawBitmap(placeholder());
        return;
    }
    // The fade multiplies the model's opacity and must not replace it. At a model opacity of 0.5
    // and a fade of 0.25, the placeholder is drawn at 0.375 and the picture at 0.125.
    const double opacity = painter.opacity();
    const double faded = fadeOpacity();
    if (faded < 1) {
        painter.setOpacity(opacity * (1 - faded));
        drawBitmap(placeholder());
        painter.setOpacity(opacity * faded);
    }
    if (m_picture->isVector())
        paintVector(painter, box, fit);
    else
        drawBitmap(m_picture->bitmap);
    painter.setOpacity(opacity);
}

int ImageView::rasterizations() {
    return g_rasterizations.load();
}

void ImageView::rasterize(QSize size) {
    // One drawing at a time: the next paint asks for the size wanted by then.
    if (m_rasterizing)
        return;
    m_rasterizing = true;
    // The worker shares ownership, so the data stays alive even if the view turns to another
    // picture or is destroyed.
    const std::shared_ptr<const LoadedImage> picture = m_picture;
    // A child of the view, so it goes when the view goes. The worker's function holds no pointer
    // to the view.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, picture] {
        // Deleted later, as the watcher is still emitting its signal here and its result is read
        // below.
        watcher->deleteLater();
        // Cleared even when the result is dropped; otherwise no further size could ever be drawn.
        m_rasterizing = false;
        // Another picture may have come meanwhile: then what was drawn is of no use.
        if (m_picture == picture) {
            const QImage raster = watcher->result();
            if (raster.isNull())
                m_svgInvalid = true;
            else
                m_svgRaster = raster;
        }
        // Repaints in either case: if the wanted size or the picture changed meanwhile, that paint
        // starts the next drawing.
        markNeedsPaint();
    });
    // The future is set after the signal is connected, so that a quick finish is not missed.
    watcher->setFuture(QtConcurrent::run(&ImageCache::instance().workers(), [picture, size] {
        return rasterizeVector(picture->svg, size);
    }));
}

void ImageView::paintVector(QPainter& painter, const QRectF& box, ImageFit fit) {
    if (m_svgInvalid)
        return;
    const FittedRects rects = ImageSources::fit(fit, QSizeF(m_picture->size), box.size());
    // The source's sides are divisors just below.
    if (rects.source.isEmpty())
        return;
    // Drawn at the size it is shown at, into a bitmap kept until that size changes.
    const double ratio = devicePixelRatioF();
    const QSizeF scale(rects.destination.width() / rects.source.width(),
                       rects.destination.height() / rects.source.height());
    // The size of the whole picture in device pixels, even if the fit shows just a part of it. A
    // 100 by 50 picture shown at twice its size on a screen with ratio 1.5 needs 300 by 150.
    const QSize whole(int(std::ceil(m_picture->size.width() * scale.width() * ratio)),
                      int(std::ceil(m_picture->size.height() * scale.height() * ratio)));
    // Multiplied in 64 bits, since 50000 by 50000 already exceeds an int. Beyond the limit nothing
    // is drawn.
    if (whole.isEmpty() || qint64(whole.width()) * whole.height() > ImageCache::kMaxPixels)
        return;
    // Drawn once per size, off this thread; until it is there the bitmap of the last size stands in.
    if (m_svgRaster.size() != whole)
        rasterize(whole);
    if (m_svgRaster.isNull())
        return;
    // Both factors are 1 when the bitmap has the wanted size. A bitmap 150 wide standing in for
    // one of 300 gives 0.5, which brings the source rectangle into the old bitmap's pixels.
    const double across = m_svgRaster.width() / double(whole.width());
    const double down = m_svgRaster.height() / double(whole.height());
    const QRectF source(rects.source.x() * scale.width() * ratio * across,
                        rects.source.y() * scale.height() * ratio * down,
                        rects.source.width() * scale.width() * ratio * across,
                        rects.source.height() * scale.height() * ratio * down);
    painter.drawImage(rects.destination.translated(box.topLeft()), m_svgRaster, source);
}

void ImageView::paintBrokenIcon(QPainter& painter, const QRectF& box) {
    const auto glyph = Icon::of(IconTable::lookup(QStringLiteral("broken_image_outlined")));
    if (!glyph) {
        // Once the table is loaded, a missing glyph is final and the box stays blank; before that,
        // a repaint follows the load.
        if (IconTable::state() != IconTable::State::Loaded) {
            // The view may be destroyed before the table arrives, so the callback holds a guarded
            // pointer.
            QPointer<ImageView> self(this);
            IconTable::whenLoaded([self] {
                if (self)
                    self->markNeedsPaint();
            });
        }
        return;
    }
    QFont font(Icon::fontFamily());
    font.setPixelSize(int(kBrokenIconSize));
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(kBrokenIconColor));
    // A square of 36 about the box's middle: in a box of 100 by 60 at the origin it starts at (32,
    // 12).
    const QRectF glyphBox(box.center() - QPointF(kBrokenIconSize / 2, kBrokenIconSize / 2),
                          QSizeF(kBrokenIconSize, kBrokenIconSize));
    const char32_t codePoint = glyph->codePoint();
    painter.drawText(glyphBox, Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (!m_image->interactive()) {
        WidgetView::mousePressEvent(event);
        return;
    }
    m_dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_image->interactive() || !(event->buttons() & Qt::LeftButton)) {
        WidgetView::mouseMoveEvent(event);
        return;
    }
    panBy(event->position() - m_dragFrom);
    // Moves on even when the bounds stopped the picture, so dragging back takes effect at once.
    m_dragFrom = event->position();
    event->accept();
}

void ImageView::wheelEvent(QWheelEvent* event) {
    if (!m_image->interactive()) {
        WidgetView::wheelEvent(event);
        return;
    }
    const std::optional<QRectF> box = rectOf(m_node);
    if (!box)
        return;
    // Qt reports 120 for one notch of a common wheel; finer devices give fractions, which the
    // power below turns into smaller zoom steps.
    const double steps = event->angleDelta().y() / 120.0;
    const double zoom = std::clamp(m_zoom * std::pow(1.1, steps), kMinZoom, kMaxZoom);
    // The point under the pointer stays where it is.
    const QPointF at = event->position() - box->topLeft();
    // The content's point under the pointer, at zoom 1. With no pan and the pointer at 100,
    // zooming from 1 to 1.1 gives a pan of 100 - 110 = -10.
    const QPointF content = (at - m_pan) / m_zoom;
    m_zoom = zoom;
    m_pan = at - content * m_zoom;
    // Zooming out may leave the pan outside its new bounds; an empty move clamps it and asks for
    // the repaint.
    panBy({});
    event->accept();
}

void ImageView::panBy(const QPointF& delta) {
    const std::optional<QRectF> box = rectOf(m_node);
    if (!box)
        return;
    // The content never leaves the box: it covers it when larger, and stays inside it when smaller.
    const auto bound = [](double value, double extent, double zoom) {
        // The room left over, negative when the content is larger. A side of 200 at zoom 2 gives
        // -200, so the pan runs from -200 to 0; at zoom 0.8 it gives 40, and the pan runs from 0
        // to 40.
        const double free = extent - extent * zoom;
        return std::clamp(value, std::min(0.0, free), std::max(0.0, free));
    };
    const QPointF pan = m_pan + delta;
    m_pan = {bound(pan.x(), box->width(), m_zoom), bound(pan.y(), box->height(), m_zoom)};
    markNeedsPaint();
}

void registerMediaViews() {
    ViewFactory::registerView<ImageModel, ImageView>();
    ViewFactory::registerView<HtmlModel, HtmlView>();
    // The inline frame is shown as it is: tooltips and transitions do not wrap it.
    ViewFactory::registerView<InlineFrameModel, InlineFrameView>(false);
    registerAnimationViews();
}

} // namespace vyn
