/*
 * Lays out and paints a video with its child views and a round control, and owns the player behind
 * it. An address from the model makes a new player; the player's callbacks then ask for a rebuild
 * once it is opened, update the icon on a state change and repaint on a new frame. Each build
 * records which boxes hold the picture and the control, and painting and mouse handling read their
 * places from those records.
 */
#include "widgets/video/video_view.h"

#include "helper/local_files.h"
#include "helper/log.h"
#include "helper/uri.h"
#include "layout/render_leaf.h"
#include "layout/render_wrappers.h"
#include "layout/stack_renderer.h"
#include "platform/device_library.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "widgets/icon/icon_model.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vyn {

namespace {

constexpr double kControlSize = 80;
constexpr double kControlBottom = 25;
constexpr double kIconSize = 65;
// White with an alpha of 0x61, 97 of 255, or about 38 percent opaque. It is painted through
// QColor::fromRgba, since the plain QRgb constructor would drop the alpha.
constexpr QRgb kControlColor = 0x61FFFFFF;

/// Takes the largest size within its constraints that has the given width-to-height ratio.
class RenderAspectRatio final : public RenderLeaf {
public:
    // A zero, negative or NaN ratio becomes 1, because sizeFor divides by it.
    explicit RenderAspectRatio(double ratio)
        : m_ratio(ratio > 0 ? ratio : 1) {}

protected:
    void performLayout() override { setSize(sizeFor(constraints())); }
    Size computeDryLayout(const BoxConstraints& c) override { return sizeFor(c); }

private:
    // Starts from the full width if bounded, else from the full height, then corrects. With ratio
    // 16:9 and at most 400 by 180, width 400 asks for height 225, which is too tall, so the result
    // is 320 by 180.
    Size sizeFor(const BoxConstraints& c) const {
        if (c.isTight())
            return c.smallest();
        double width = c.maxWidth;
        double height = 0;
        if (c.hasBoundedWidth()) {
            height = width / m_ratio;
        } else if (c.hasBoundedHeight()) {
            height = c.maxHeight;
            width = height * m_ratio;
        } else {
            return c.smallest();
        }
        if (width > c.maxWidth) {
            width = c.maxWidth;
            height = width / m_ratio;
        }
        if (height > c.maxHeight) {
            height = c.maxHeight;
            width = height * m_ratio;
        }
        if (width < c.minWidth) {
            width = c.minWidth;
            height = width / m_ratio;
        }
        if (height < c.minHeight) {
            height = c.minHeight;
            width = height * m_ratio;
        }
        // Growing to a minimum can break a maximum again, and then the constraints win over the
        // ratio. Ratio 2 with a minimum height of 100 and a maximum width of 150 grows to 200 by
        // 100 and ends as 150 by 100.
        return c.constrain({width, height});
    }

    double m_ratio;
};

/// Fills the space it is given along each bounded axis; nothing along an unbounded one.
class RenderFill final : public RenderLeaf {
protected:
    void performLayout() override { setSize(sizeFor(constraints())); }
    Size computeDryLayout(const BoxConstraints& c) override { return sizeFor(c); }

private:
    // An unbounded axis takes its minimum, since its maximum would be an infinite size.
    static Size sizeFor(const BoxConstraints& c) {
        return {c.hasBoundedWidth() ? c.maxWidth : c.minWidth,
                c.hasBoundedHeight() ? c.maxHeight : c.minHeight};
    }
};

} // namespace

VideoView::VideoView(std::shared_ptr<VideoModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_video(std::move(model)) {
    setMouseTracking(true);
    IconModel::Options icon;
    icon.color = QStringLiteral("white");
    icon.icon = Value(QStringLiteral("pause"));
    icon.size = kIconSize;
    // Must exist before play is called below, because the player's change callback writes to the
    // icon.
    m_icon = std::make_shared<IconModel>(m_video.get(), QString(), icon);
    m_video->setViewState(this);
    play(m_video->url());
}

VideoView::~VideoView() {
    // Another view may have registered itself with the same model since; its registration must
    // stay.
    if (m_video->viewState() == this)
        m_video->setViewState(nullptr);
    // The player goes before the icon is disposed, as its callbacks use both this view and the
    // icon.
    m_player.reset();
    m_icon->dispose();
}

void VideoView::play(const std::optional<QString>& url) {
    // The old player is dropped before any check, so an address that is missing or refused leaves
    // no player at all.
    m_player.reset();
    m_rewound = false;
    markNeedsBuild();
    const std::optional<Url> address = URI::parse(url.value_or(QString()));
    if (!address)
        return;
    // A served page plays no local file but those its user handed to its application, as it shows no
    // other local picture.
    if (address->scheme() == QLatin1String("file") && !LocalFiles::mayShow(address->url().toLocalFile())) {
        Log::warning(QStringLiteral("Refused to play a local file in a served page: ") + address->toString(),
                     QStringLiteral("webcam.Model"));
        return;
    }
    IDeviceLibrary* devices = DeviceLibrary::get();
    if (!devices)
        return;
    m_player = devices->createVideoPlayer(address->url());
    // The callbacks are set before initialize so that no report from opening the address is
    // missed. They may hold a bare pointer to this view because the view owns the player.
    m_player->onInitialized = [this] {
        if (isMounted())
            markNeedsBuild();
    };
    m_player->onChange = [this] { onVideoController(); };
    m_player->onFrame = [this] { update(); };
    m_player->initialize();
}

void VideoView::seek(qint64 seconds) {
    if (m_player && m_player->isInitialized())
        m_player->seekTo(seconds * 1000);
}

void VideoView::onVideoController() {
    if (!m_player)
        return;
    const bool playing = m_player->isPlaying();
    m_icon->setIcon(Value(playing ? QStringLiteral("play_arrow") : QStringLiteral("pause")));
    m_icon->setSize(Value(kIconSize));
    // At the end the video goes back to its start and waits there, showing its first picture: a player
    // that stopped draws nothing more until it is paused again.
    const bool atEnd = !playing && m_player->position() == m_player->duration() && m_player->position() != 0;
    if (!atEnd) {
        m_rewound = false;
    } else if (!m_rewound) {
        // Set before the seek, which may report a change and re-enter this method; with the flag
        // already up, that call does not seek again.
        m_rewound = true;
        m_player->seekTo(0);
        m_player->pause();
    }
}

std::unique_ptr<RenderBox> VideoView::build(const BoxConstraints& constraints) {
    // Both point into the render tree of the previous build. Clearing them first also makes
    // pictureRect and controlRect empty when the element is hidden and the build stops early.
    m_picture = nullptr;
    m_control = nullptr;
    onLayout(constraints);
    if (!m_video->visible())
        return offstage();
    auto stack = std::make_unique<StackRenderer>(*m_video);

    std::unique_ptr<RenderBox> picture;
    if (m_player && m_player->isInitialized()) {
        const QSize size = m_player->size();
        const double ratio = size.width() > 0 && size.height() > 0 ? double(size.width()) / size.height() : 1;
        picture = std::make_unique<RenderAspectRatio>(ratio);
        // Recorded only for an opened player, so nothing is painted into the placeholder box.
        m_picture = picture.get();
    } else {
        // Where the picture will be: the space the element is given.
        picture = std::make_unique<RenderFill>();
    }
    stack->addChild(std::move(picture), LayoutBoxChildData());

    for (WidgetView* view : childViews(*m_video))
        stack->addChild(view->mount(), view->layoutChildData());

    if (m_video->controls()) {
        WidgetView* icon = childView(m_icon);
        std::unique_ptr<RenderBox> glyph;
        if (icon)
            glyph = icon->mount();
        auto circle = std::make_unique<RenderConstrainedBox>(
            BoxConstraints::tight({kControlSize, kControlSize}),
            std::make_unique<RenderAlign>(Alignment::center(), std::nullopt, std::nullopt, std::move(glyph)));
        // Taken before the box is moved into the stack; moving the owner does not change the
        // address of the box.
        m_control = circle.get();
        stack->addChild(std::make_unique<RenderAlign>(Alignment::bottomCenter(), std::nullopt, std::nullopt,
                                                      std::move(circle)),
                        LayoutBoxChildData(nullptr, std::nullopt, 0.0, kControlBottom, 0.0));
    }

    // Margins are added inside the constraints, so they count towards the constrained size.
    std::unique_ptr<RenderBox> content =
        addMargins(std::move(stack), m_video->marginTop(), m_video->marginRight(), m_video->marginBottom(),
                   m_video->marginLeft());
    return applyConstraints(std::move(content), m_video->tightestOrKnownScreen());
}

std::optional<QRectF> VideoView::pictureRect() const {
    return rectOf(m_picture);
}

std::optional<QRectF> VideoView::controlRect() const {
    return rectOf(m_control);
}

void VideoView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const auto picture = pictureRect(); picture && m_player && !m_player->frame().isNull())
        painter.drawImage(*picture, m_player->frame());
    if (const auto control = controlRect()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kControlColor));
        painter.drawEllipse(*control);
    }
}

// Tests the disc, not its square. With a radius of 40, a point 30 right and 30 below the centre
// gives 1800 against 1600 and misses.
bool VideoView::overControl(const QPointF& position) const {
    const auto control = controlRect();
    if (!control)
        return false;
    const QPointF offset = position - control->center();
    const double radius = control->width() / 2;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

void VideoView::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton && overControl(event->position());
    if (m_pressed)
        event->accept();
    else
        WidgetView::mousePressEvent(event);
}

void VideoView::mouseReleaseEvent(QMouseEvent* event) {
    // A tap must both begin and end on the control; dragging off it before release cancels it.
    const bool tap = m_pressed && overControl(event->position());
    m_pressed = false;
    if (!tap) {
        WidgetView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    VideoModel::startOrStop(m_player.get());
}

void VideoView::mouseMoveEvent(QMouseEvent* event) {
    if (overControl(event->position()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    WidgetView::mouseMoveEvent(event);
}

void registerVideoView() {
    ViewFactory::registerView<VideoModel, VideoView>();
}

} // namespace vyn
