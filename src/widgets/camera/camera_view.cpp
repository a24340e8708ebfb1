/*
 * Shows a camera element and drives the controller of one device camera for it. A queued listing
 * fills the device list, then configureCameras() turns the model's `index` into a running
 * controller and writes what it learns back to the model. Choosing or switching a camera just sets
 * `index`; the change handler then closes the old controller and configures again. build() keeps
 * raw pointers to the boxes it lays out, and painting and hit testing read the same rectangles, so
 * both agree on where a part lies. A newer controller can overtake a waiting configuration, which
 * therefore compares controllers before it publishes its results.
 */
#include "widgets/camera/camera_view.h"

#include "helper/clock.h"
#include "helper/log.h"
#include "layout/render_leaf.h"
#include "layout/render_wrappers.h"
#include "layout/stack_renderer.h"
#include "observable/binding.h"
#include "observable/color.h"
#include "platform/platform_services.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "widgets/icon/icon_model.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

const QString kCameraCaller = QStringLiteral("camera.View");
// Colours are 0xAARRGGBB: alpha 0x61 is 97 of 255, white at about 38 percent.
constexpr QRgb kCameraButtonColor = 0x61FFFFFF;
constexpr QRgb kSliderInactive = 0x4DFFFFFF;
constexpr QRgb kShutterBusyColor = 0xFFB2FF59;
constexpr double kShutterSize = 80;
constexpr double kShutterIcon = 65;
constexpr double kShutterBusyIcon = 60;
constexpr double kSwitchOuter = 65;
constexpr double kSwitchInner = 50;
constexpr double kSliderHeight = 40;

/// The failure texts of camera initialisation errors, by lower-cased code.
QString initializationFailure(const QString& code) {
    // Built on the first call and reused afterwards. A code without an entry, such as the
    // `cameraerror` of the multimedia controller, gets the general text below.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("cameraaccessdenied"),
         QStringLiteral("User denied Camera/Microphone access permissions")},
        {QStringLiteral("cameraaccessdeniedwithoutprompt"),
         QStringLiteral("User previously denied Camera access permissions, to change this go to Settings > "
                        "Privacy > Camera")},
        {QStringLiteral("cameraaccessrestricted"),
         QStringLiteral("Parental control denied Camera access permissions")},
        {QStringLiteral("audioaccessdenied"), QStringLiteral("User denied Microphone access permissions")},
        {QStringLiteral("audioaccessdeniedwithoutprompt"),
         QStringLiteral(
             "User previously denied Microphone access permissions, to change this go to Settings > "
             "Privacy > Microphone")},
        {QStringLiteral("audioaccessrestricted"),
         QStringLiteral("Parental control denied Microphone access permissions")},
    };
    return texts.value(code, QStringLiteral("Camera Initialization Error"));
}

QString lensDirection(CameraLens lens) {
    switch (lens) {
    case CameraLens::front:
        return QStringLiteral("front");
    case CameraLens::back:
        return QStringLiteral("back");
    case CameraLens::external:
        return QStringLiteral("external");
    }
    // Reached just for a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a lens is added.
    return QStringLiteral("back");
}

// The square shares the centre of `around`: a side of 50 inside a 65 wide box leaves 7.5 on each
// side.
QRectF centredSquare(const QRectF& around, double side) {
    return QRectF(around.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
}

// Compares squared lengths, so no root is needed, and counts the edge as inside. The radius comes
// from the width alone, so the rectangle must be square. For the 80 wide shutter, a point 30
// across and 26 down from the centre gives 1576 against 1600 and hits; 27 down gives 1629 and
// misses.
bool insideCircle(const std::optional<QRectF>& rect, const QPointF& point) {
    if (!rect)
        return false;
    const QPointF offset = point - rect->center();
    const double radius = rect->width() / 2;
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

} // namespace

// The base class gets a copy of the pointer before the member takes it over by move. The body must
// use `m_camera`, as `model` is empty by then.
CameraView::CameraView(std::shared_ptr<CameraModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_camera(std::move(model)) {
    // event() needs real touch events for the pinch, and mouseMoveEvent() needs moves without a
    // pressed button to change the cursor over the controls.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(true);
    IconModel::Options shutter;
    shutter.color = QStringLiteral("white");
    shutter.icon = Value(QStringLiteral("circle"));
    shutter.size = kShutterIcon;
    // The view makes the icons of the shutter and the switch itself, so the destructor has to
    // dispose of them.
    m_shutterIcon = std::make_shared<IconModel>(m_camera.get(), QString(), shutter);
    IconModel::Options toggle;
    toggle.color = QStringLiteral("black");
    toggle.icon = Value(QStringLiteral("cameraswitch_sharp"));
    toggle.size = 25;
    m_switchIcon = std::make_shared<IconModel>(m_camera.get(), QString(), toggle);
    m_camera->setViewState(this);
    // Listing waits for the component; it starts once the constructor is done.
    QMetaObject::invokeMethod(
        this, [this] { getCameras(); }, Qt::QueuedConnection);
}

CameraView::~CameraView() {
    // Another view may have registered with the same model in the meantime; its registration must
    // not be cleared here.
    if (m_camera->viewState() == this)
        m_camera->setViewState(nullptr);
    disposeController();
    m_shutterIcon->dispose();
    m_switchIcon->dispose();
}

void CameraView::fail(const QString& message) {
    m_camera->onFail(Data(), std::nullopt, message);
}

// Does nothing harmful without a controller. The callback captures a bare `this`, so it is cut
// before the controller goes and no frame can reach the view during the teardown.
void CameraView::disposeController() {
    if (m_controller)
        m_controller->onPreview = {};
    m_controller.reset();
}

// Tries up to five times with a pause of one second before each attempt but the first, so at most
// four pauses. An empty list without an error counts as success and ends the loop. Each failed
// attempt is reported to the model.
QCoro::Task<> CameraView::getCameras() {
    // The widget can be destroyed during a wait. The guarded pointer lives in the coroutine's own
    // frame, so it can be asked before a member is touched again.
    const QPointer<CameraView> self(this);
    for (int attempt = 0; attempt < kListingAttempts && !m_cameras; ++attempt) {
        if (attempt > 0) {
            co_await ClockDelay{kListingPauseMs};
            if (!self)
                co_return;
        }
        const CameraListing listing = co_await ICameraComponent::instance().availableCameras();
        if (!self)
            co_return;
        if (!listing.error) {
            m_cameras = listing.cameras;
            break;
        }
        const QString code = listing.error->code.toLower();
        if (code == QLatin1String("permissiondenied")) {
            fail(QStringLiteral("Camera is only available over a secure (https) connection"));
        } else {
            fail(QStringLiteral("Unable to get any available Cameras"));
            Log::exception(QStringLiteral("Unable to get availableCameras() - ") + code +
                               QStringLiteral(": ") + listing.error->description,
                           kCameraCaller);
        }
    }
    // Set after failed attempts too: configureCameras() then reports the missing list, and later
    // changes of `index` are no longer held back by reconfigureCameras().
    m_listed = true;
    co_await configureCameras();
}

// Works in up to two rounds. Without a usable `index` it just chooses one and returns; the model's
// change notice leads back here through reconfigureCameras(), and the second round opens the
// camera.
QCoro::Task<> CameraView::configureCameras() {
    const QPointer<CameraView> self(this);
    m_camera->setBusy(true);
    // A hidden element opens no camera. onModelChange() configures again when the element becomes
    // visible and still has no controller.
    if (!m_camera->visible())
        co_return;
    if (!m_cameras) {
        const QString message = QStringLiteral("Unable to access device Camera(s) to initialize");
        Log::exception(message, kCameraCaller);
        fail(message);
        co_return;
    }
    if (m_cameras->empty()) {
        // Waiting on a device without cameras would leave the element busy for ever.
        fail(QStringLiteral("No camera available"));
        co_return;
    }
    const std::vector<CameraInfo>& cameras = *m_cameras;
    const std::optional<qint64> index = m_camera->index();
    if (!index || *index < 0) {
        // A missing or unknown direction counts as `back`. With the list back, front and a wish
        // for `front`, the search gives index 1; if no camera faces the wanted way, index 0 is
        // taken.
        const QString wanted = m_camera->direction().value_or(QString());
        const bool known = wanted == QLatin1String("front") || wanted == QLatin1String("back") ||
                           wanted == QLatin1String("external");
        const QString direction = known ? wanted : QStringLiteral("back");
        const auto found = std::find_if(cameras.begin(), cameras.end(), [&](const CameraInfo& c) {
            return lensDirection(c.lens) == direction;
        });
        // The change of `index` configures again.
        m_camera->setIndex(Value(qint64(found == cameras.end() ? 0 : found - cameras.begin())));
        co_return;
    }
    // An index past the end is pulled back to the last camera: 5 with two cameras becomes 1, and
    // that change starts the next round.
    if (*index >= qint64(cameras.size())) {
        m_camera->setIndex(Value(qint64(cameras.size()) - 1));
        co_return;
    }
    const CameraInfo camera = cameras[size_t(*index)];
    m_camera->setDirection(
        Value(camera.lens == CameraLens::back ? QStringLiteral("back") : QStringLiteral("front")));
    m_camera->setName(Value(camera.name));

    // The old controller is gone before the new one is made, so this view does not hold two at
    // once.
    disposeController();
    m_controller = ICameraComponent::instance().createController(
        camera, m_camera->streams() ? CameraResolution::low : CameraResolution::medium);
    // The bare pointer serves as a mark. If another configuration replaces `m_controller` during a
    // wait, the comparison fails and this older run stops.
    ICameraController* controller = m_controller.get();
    if (!controller) {
        Log::debug(QStringLiteral("No controller for the camera ") + camera.name, kCameraCaller);
        co_return;
    }
    controller->onPreview = [this] { update(); };
    const std::optional<CameraError> error = co_await controller->initialize();
    // The order matters: `self` is tested first because the other two tests read the view.
    if (!self || !isMounted() || m_controller.get() != controller)
        co_return;
    // The code is lowered to match the keys of the text table.
    if (error) {
        fail(initializationFailure(error->code.toLower()));
        co_return;
    }
    if (const std::optional<double> zoom = co_await controller->minZoomLevel()) {
        if (!self || m_controller.get() != controller)
            co_return;
        // The zoom starts at the minimum, which puts the slider's knob at the left end. Without a
        // reported minimum the earlier values stay.
        m_zoom = m_minZoom = *zoom;
    } else {
        Log::debug(QStringLiteral("No minimum zoom level"), kCameraCaller);
    }
    if (!self || m_controller.get() != controller)
        co_return;
    if (const std::optional<double> zoom = co_await controller->maxZoomLevel())
        m_maxZoom = *zoom;
    else
        Log::debug(QStringLiteral("No maximum zoom level"), kCameraCaller);
    if (!self || m_controller.get() != controller)
        co_return;

    // Asked after the start, when the controller can tell the size and shape of the picture it
    // really delivers.
    const QSize preview = controller->previewSize();
    m_camera->setScale(Value(controller->aspectRatio()));
    m_camera->setRenderSize(preview.width(), preview.height());
    m_camera->setOrientation(Value(PlatformServices::deviceInfo().orientation() == Orientation::Portrait
                                       ? QStringLiteral("portraitUp")
                                       : QStringLiteral("landscapeLeft")));
    if (m_camera->streams())
        Log::error(QStringLiteral("Streaming is not yet supported on desktop"), kCameraCaller);
    m_camera->onInitialized();
    m_camera->setBusy(false);
    // build() returns an empty box until the controller is initialized, so the preview and
    // controls need a new build to show.
    markNeedsBuild();
}

QCoro::Task<> CameraView::reconfigureCameras() {
    disposeController();
    // Before the listing is done, closing is enough: getCameras() configures at its end and reads
    // the `index` that holds then.
    if (m_listed)
        co_await configureCameras();
}

// Resumes a paused preview but opens no camera. Opening is left to the `visible` branch of
// onModelChange(), which the change of visibility can set off.
bool CameraView::start() {
    if (m_controller && m_controller->isInitialized() && m_controller->isPreviewPaused())
        m_controller->resumePreview();
    if (m_camera->togglevisible())
        m_camera->setVisible(Value(true));
    return true;
}

// Pauses the preview and keeps the controller, so a later start() can resume without initializing
// the camera again.
bool CameraView::stop() {
    if (m_controller && m_controller->isInitialized() && !m_controller->isPreviewPaused())
        m_controller->pausePreview();
    if (m_camera->togglevisible())
        m_camera->setVisible(Value(false));
    return true;
}

// Sets the index alone; the change handler does the reopening. With three cameras, index 2 becomes
// 3 and wraps to 0. A missing index counts as 0, so the first switch goes to camera 1.
void CameraView::toggleCamera() {
    if (!m_cameras) {
        Log::exception(QStringLiteral("No cameras to toggle"), kCameraCaller);
        return;
    }
    qint64 next = m_camera->index().value_or(0) + 1;
    if (next >= qint64(m_cameras->size()))
        next = 0;
    m_camera->setIndex(Value(next));
}

// Refuses while the model is busy, which covers both a configuration in progress and a picture
// already being taken. Otherwise it marks the model busy, takes the picture, hands it to
// onSnapshot() and restores the icon.
QCoro::Task<bool> CameraView::snapshot() {
    if (!m_cameras || m_cameras->empty() || !m_controller || !m_controller->isInitialized() ||
        m_camera->busy()) {
        fail(QStringLiteral("Failed to take picture"));
        Log::debug(QStringLiteral("Unable to take a snapshot"), kCameraCaller);
        co_return false;
    }
    const QPointer<CameraView> self(this);
    // These shared copies keep the model and the icon alive if the view is destroyed during the
    // wait, since the lines after the try block still use them.
    const std::shared_ptr<CameraModel> camera = m_camera;
    const std::shared_ptr<IconModel> icon = m_shutterIcon;
    camera->setBusy(true);
    icon->setColor(Color::value(kShutterBusyColor));
    icon->setSize(Value(kShutterBusyIcon));
    bool result = false;
    try {
        CameraError error;
        // An empty result means failure, with the details in `error`. When the view has gone by
        // the time a picture arrives, it is not delivered and the result stays false.
        const std::optional<CameraPicture> picture = co_await m_controller->takePicture(&error);
        if (!picture)
            Log::exception(QStringLiteral("Unable to take a picture - ") + error.code + QStringLiteral(": ") +
                               error.description,
                           kCameraCaller);
        else if (self)
            result = co_await onSnapshot(*picture);
    } catch (const std::exception& e) {
        // Caught here so that control reaches the lines below; an escaping exception would leave
        // the model busy and block further pictures.
        Log::exception(QString::fromUtf8(e.what()), kCameraCaller);
        result = false;
    }
    icon->setColor(Color::value(0xFFFFFFFF));
    icon->setSize(Value(kShutterIcon));
    camera->setBusy(false);
    co_return result;
}

// The picture is taken by value, so the coroutine's frame owns it across the wait for delivery.
QCoro::Task<bool> CameraView::onSnapshot(CameraPicture picture) {
    const std::shared_ptr<CameraModel> camera = m_camera;
    const bool blob = picture.path.startsWith(QLatin1String("blob:"));
    // The detectors read the picture file after it is delivered (and, from a front camera, mirrored):
    // it stays until they are done with it.
    const std::shared_ptr<const void> hold = blob ? nullptr : CameraModel::holdPicture(picture.path);
    if (!camera->detectors().empty()) {
        if (blob) {
            const QImage image = QImage(picture.path).convertToFormat(QImage::Format_RGBA8888);
            camera->detectInImage(DetectableImage::fromRgba(
                QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes())));
        } else {
            camera->detectInImage(DetectableImage::fromFilePath(picture.path, hold));
        }
    }
    co_await camera->deliverPicture(picture, hold);
    co_return true;
}

// Takes a position relative to the preview's top left corner and turns it into fractions of the
// area: a tap at 480, 270 in a 1920 by 1080 preview becomes 0.25, 0.25. An empty area is refused,
// as it would mean dividing by zero.
void CameraView::onViewFinderTap(const QPointF& position) {
    const auto area = previewRect();
    if (!m_controller || !area || area->width() <= 0 || area->height() <= 0)
        return;
    const QPointF point(position.x() / area->width(), position.y() / area->height());
    ICameraController* controller = m_controller.get();
    // Runs as a detached coroutine. The values go in as parameters, which are copied into the
    // coroutine's frame; captures would live in the temporary lambda, which is gone when this
    // statement ends.
    [](ICameraController* c, QPointF at, QPointer<CameraView> self) -> QCoro::Task<> {
        if (const auto error = co_await c->setExposurePoint(at))
            Log::debug(error->description,
                       QStringLiteral("onViewFinderTap() cameraController.setExposurePoint"));
        // The camera may have been switched while the exposure was being set; the old controller
        // must then not be called again. A failed exposure is just logged, and the focus is still
        // tried.
        if (!self || self->controller() != c)
            co_return;
        if (const auto error = co_await c->setFocusPoint(at))
            Log::debug(error->description,
                       QStringLiteral("onViewFinderTap() cameraController.setFocusPoint"));
    }(controller, point, QPointer<CameraView>(this));
}

void CameraView::setZoom(double zoom) {
    // std::clamp needs an upper bound no lower than the lower one. Should the maximum be below the
    // minimum, say 0.5 against 1, the range shrinks to the single value 1.
    m_zoom = std::clamp(zoom, m_minZoom, std::max(m_minZoom, m_maxZoom));
    if (m_controller)
        m_controller->setZoomLevel(m_zoom);
    update();
}

void CameraView::onModelChange(const QString& property, const Value&) {
    if (!isMounted())
        return;
    // A property that does not parse as a binding gives an empty name, which matches no branch
    // below.
    const std::optional<Binding> binding = Binding::fromString(property);
    const QString name = binding ? binding->property().toLower() : QString();
    if (name == QLatin1String("index")) {
        reconfigureCameras();
    } else if (name == QLatin1String("enabled")) {
        if (m_camera->enabled())
            start();
        else
            stop();
    } else if (name == QLatin1String("visible")) {
        // Hiding pauses the preview and keeps the controller. Showing resumes it, or opens a
        // camera when none was opened, for instance because the element was hidden during
        // configuration.
        if (!m_camera->visible()) {
            stop();
            markNeedsBuild();
        } else if (!m_controller) {
            reconfigureCameras();
        } else {
            start();
            markNeedsBuild();
        }
    }
}

std::unique_ptr<RenderBox> CameraView::build(const BoxConstraints& constraints) {
    // Cleared before the early returns, so a hidden or unready element has no rectangles: nothing
    // is painted for its parts and no press can hit them.
    m_preview = m_shutter = m_switch = m_slider = nullptr;
    onLayout(constraints);
    if (!m_camera->visible())
        return offstage();
    if (!m_listed || !m_controller || !m_controller->isInitialized())
        return emptyBox();
    m_pointers = 0;

    auto stack = std::make_unique<StackRenderer>(*m_camera);
    // The leaf asks for the whole screen and the element's constraints cut that down. It just
    // reserves the area; paintEvent() draws the picture there.
    auto preview =
        std::make_unique<RenderLeaf>(Size{ConstraintModel::screenWidth(), ConstraintModel::screenHeight()});
    m_preview = preview.get();
    stack->addChild(applyConstraints(std::move(preview), m_camera->constraints()), LayoutBoxChildData());
    for (WidgetView* view : childViews(*m_camera))
        stack->addChild(view->mount(), view->layoutChildData());

    if (m_camera->controls()) {
        // Without a zoom range there is nothing to slide.
        if (m_maxZoom > m_minZoom) {
            auto slider = std::make_unique<RenderConstrainedBox>(
                BoxConstraints(0, std::numeric_limits<double>::infinity(), kSliderHeight, kSliderHeight));
            m_slider = slider.get();
            stack->addChild(std::move(slider), LayoutBoxChildData(nullptr, std::nullopt, 0.0, 10.0, 0.0));
        }
        if (m_cameras && m_cameras->size() > 1) {
            std::unique_ptr<RenderBox> glyph;
            if (WidgetView* icon = childView(m_switchIcon))
                glyph = icon->mount();
            // The tight size keeps the button at 65 by 65 even if there is no view for the icon,
            // so it can still be painted and pressed.
            auto circle = std::make_unique<RenderConstrainedBox>(
                BoxConstraints::tight({kSwitchOuter, kSwitchOuter}),
                std::make_unique<RenderAlign>(Alignment::center(), std::nullopt, std::nullopt,
                                              std::move(glyph)));
            m_switch = circle.get();
            stack->addChild(std::move(circle),
                            LayoutBoxChildData(nullptr, std::nullopt, std::nullopt, 25.0, 10.0));
        }
        std::unique_ptr<RenderBox> glyph;
        if (WidgetView* icon = childView(m_shutterIcon))
            glyph = icon->mount();
        auto circle = std::make_unique<RenderConstrainedBox>(
            BoxConstraints::tight({kShutterSize, kShutterSize}),
            std::make_unique<RenderAlign>(Alignment::center(), std::nullopt, std::nullopt, std::move(glyph)));
        // Points at the circle and not at the aligning box around it, so shutterRect() gives the
        // 80 by 80 button that insideCircle() expects.
        m_shutter = circle.get();
        stack->addChild(std::make_unique<RenderAlign>(Alignment::bottomCenter(), std::nullopt, std::nullopt,
                                                      std::move(circle)),
                        LayoutBoxChildData(nullptr, std::nullopt, 0.0, 25.0, 0.0));
    }
    return stack;
}

void CameraView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto preview = previewRect(); preview && m_controller) {
        const QImage image = m_controller->previewImage();
        // No picture exists until the first frame has arrived.
        if (!image.isNull()) {
            painter.save();
            painter.setClipRect(*preview);
            // The preview covers its area, cut evenly on the longer side.
            const QSizeF size = QSizeF(image.size()).scaled(preview->size(), Qt::KeepAspectRatioByExpanding);
            // For a 640 by 480 picture in a 400 by 400 area the scale is 400/480, giving about 533
            // by 400. Centred, it overhangs by about 67 on the left and right, which the clip
            // hides.
            painter.drawImage(QRectF(preview->center() - QPointF(size.width() / 2, size.height() / 2), size),
                              image);
            painter.restore();
        }
    }
    painter.setPen(Qt::NoPen);
    // The range is tested again because the zoom limits can change after the last build, and the
    // fraction divides by it. The track is inset by 10, the knob's radius, so the knob stays
    // within the slider. A width of 220 leaves 200; zoom 2 in a range of 1 to 5 gives 0.25 and
    // puts the knob 50 along the track.
    if (const auto slider = sliderRect(); slider && m_maxZoom > m_minZoom) {
        const double fraction = (m_zoom - m_minZoom) / (m_maxZoom - m_minZoom);
        const double y = slider->center().y();
        const double left = slider->left() + 10;
        const double width = std::max(0.0, slider->width() - 20);
        painter.setBrush(QColor::fromRgba(kSliderInactive));
        painter.drawRoundedRect(QRectF(left, y - 2, width, 4), 2, 2);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(left, y - 2, width * fraction, 4), 2, 2);
        painter.drawEllipse(QPointF(left + width * fraction, y), 10, 10);
    }
    painter.setBrush(QColor::fromRgba(kCameraButtonColor));
    if (const auto toggle = switchRect()) {
        painter.drawEllipse(*toggle);
        // Drawn over the larger disc in the same translucent white, so the middle comes out
        // brighter, at about 62 percent, with a fainter ring around it.
        painter.drawEllipse(centredSquare(*toggle, kSwitchInner));
    }
    if (const auto shutter = shutterRect())
        painter.drawEllipse(*shutter);
}

// The controls are asked before the preview because they lie over it. The corners of the round
// buttons' boxes do not count as the button and fall through to the slider or the preview.
CameraView::Part CameraView::partAt(const QPointF& position) const {
    if (insideCircle(shutterRect(), position))
        return Part::shutter;
    if (insideCircle(switchRect(), position))
        return Part::toggle;
    if (const auto slider = sliderRect(); slider && slider->contains(position))
        return Part::slider;
    if (const auto preview = previewRect(); preview && preview->contains(position))
        return Part::preview;
    return Part::none;
}

// Reverses the mapping in paintEvent(), with the same inset of 10: in a 220 wide slider, x at 60
// from the left gives 50/200, or zoom 2 in a range of 1 to 5. Beyond the ends the fraction is held
// at 0 or 1. A width of 20 or less leaves no track to divide by.
void CameraView::setSliderFrom(double x) {
    const auto slider = sliderRect();
    if (!slider || slider->width() <= 20)
        return;
    const double fraction = std::clamp((x - slider->left() - 10) / (slider->width() - 20), 0.0, 1.0);
    setZoom(m_minZoom + fraction * (m_maxZoom - m_minZoom));
}

// Remembers the part under the press; the buttons and the preview act on release, while the slider
// jumps to the pointer at once.
void CameraView::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton ? partAt(event->position()) : Part::none;
    if (m_pressed == Part::none) {
        WidgetView::mousePressEvent(event);
        return;
    }
    if (m_pressed == Part::slider)
        setSliderFrom(event->position().x());
    event->accept();
}

void CameraView::mouseMoveEvent(QMouseEvent* event) {
    // A drag that began on the slider goes on wherever the pointer moves, since the remembered
    // part decides and not the position.
    if (m_pressed == Part::slider) {
        setSliderFrom(event->position().x());
        return;
    }
    const Part over = partAt(event->position());
    if (over == Part::shutter || over == Part::toggle)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    WidgetView::mouseMoveEvent(event);
}

void CameraView::mouseReleaseEvent(QMouseEvent* event) {
    const Part pressed = m_pressed;
    m_pressed = Part::none;
    // The release must fall on the part that was pressed, so sliding off a button before letting
    // go cancels it.
    if (pressed == Part::none || partAt(event->position()) != pressed) {
        WidgetView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    switch (pressed) {
    case Part::shutter:
        snapshot();
        break;
    case Part::toggle:
        toggleCamera();
        break;
    case Part::preview:
        if (const auto preview = previewRect())
            onViewFinderTap(event->position() - preview->topLeft());
        break;
    // The slider has nothing left to do, as the press and the moves already set the zoom.
    default:
        break;
    }
}

bool CameraView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // build() sets the count to zero even while fingers are down, so their later releases
        // could take it below zero without the lower limit.
        for (const QEventPoint& point : touch->points()) {
            if (point.state() == QEventPoint::Pressed)
                ++m_pointers;
            else if (point.state() == QEventPoint::Released)
                m_pointers = std::max(0, m_pointers - 1);
        }
        const QList<QEventPoint>& points = touch->points();
        // A pinch scales from where it began, not from the previous event, so small errors do not
        // add up. With a start distance of 100 at zoom 2, a distance of 150 gives zoom 3, which
        // setZoom() then limits.
        if (points.size() == 2) {
            const QPointF gap = points[0].position() - points[1].position();
            const double distance = std::hypot(gap.x(), gap.y());
            // A newly placed finger changes the distance abruptly, so the start values are taken
            // afresh and the zoom does not jump.
            if (m_gestureDistance <= 0 || event->type() == QEvent::TouchBegin ||
                points[0].state() == QEventPoint::Pressed || points[1].state() == QEventPoint::Pressed) {
                m_gestureDistance = distance;
                m_gestureZoom = m_zoom;
            } else if (m_controller && m_pointers == 2 && m_gestureDistance > 0) {
                setZoom(m_gestureZoom * distance / m_gestureDistance);
            }
        }
        if (event->type() == QEvent::TouchEnd)
            m_gestureDistance = 0;
        // Qt sends the updates and the end of a touch to the widget that accepted its beginning.
        event->accept();
        return true;
    }
    default:
        return WidgetView::event(event);
    }
}

void registerCameraView() {
    ViewFactory::registerView<CameraModel, CameraView>();
}

} // namespace vyn
