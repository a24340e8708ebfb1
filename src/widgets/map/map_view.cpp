/*
 * Builds the render tree of a map element and paints its tiles. build() chooses the camera, turns
 * the markers' coordinates into places in the view and stacks the map area, markers, other
 * children and busy indicator; paintEvent() draws the tiles for that same camera from the shared
 * cache. The model's rules touch the camera only while m_rulesPending is set, whereas drags and
 * the wheel change it through moveTo(). Since marker places depend on the map's size,
 * layoutCompleted() asks for another build when the laid-out size differs from the recorded one.
 */
#include "widgets/map/map_view.h"

#include "helper/log.h"
#include "layout/flex_renderer.h"
#include "layout/render_leaf.h"
#include "layout/render_wrappers.h"
#include "layout/stack_renderer.h"
#include "observable/binding.h"
#include "observable/color.h"
#include "observable/scope.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "widgets/busy/busy_model.h"
#include "widgets/icon/icon_model.h"
#include "widgets/map/marker/map_marker_model.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

constexpr double kMarkerSize = 20;
constexpr QRgb kMapBackground = 0xFFE0E0E0;

/// Takes all the space it is given; along an unbounded axis, `fallback`.
class RenderMapArea final : public RenderLeaf {
public:
    explicit RenderMapArea(QSizeF fallback)
        : m_fallback(fallback) {}

protected:
    void performLayout() override { setSize(sizeFor(constraints())); }
    Size computeDryLayout(const BoxConstraints& c) override { return sizeFor(c); }

private:
    // An unbounded axis has no maximum to fill, so the fallback stands in for it before the result
    // is constrained.
    Size sizeFor(const BoxConstraints& c) const {
        return c.constrain({c.hasBoundedWidth() ? c.maxWidth : m_fallback.width(),
                            c.hasBoundedHeight() ? c.maxHeight : m_fallback.height()});
    }
    QSizeF m_fallback;
};

/// The point of a latitude and a longitude that are both finite numbers; none otherwise. A row that
/// gives "Infinity" has no place on the earth, and the map would look at no place either.
std::optional<GeoPoint> pointOf(std::optional<double> latitude, std::optional<double> longitude) {
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude))
        return std::nullopt;
    return GeoPoint{*latitude, *longitude};
}

// A size outside 5 to 200 is replaced by the default rather than clamped: 200 stays 200, but 300
// gives 20, as does a missing size.
double markerExtent(std::optional<double> size) {
    const double value = size.value_or(kMarkerSize);
    return value < 5 || value > 200 ? kMarkerSize : value;
}

} // namespace

MapView::MapView(std::shared_ptr<MapModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_map(std::move(model)) {
    // The cache tells of tiles for every map, so a tile of another map repaints this one too. The
    // repaint asks the cache again and finds the arrived tile in memory.
    m_tileListener = MapTileCache::instance().listen([this](const QString&) { update(); });
}

MapView::~MapView() {
    // The listener captures this view, and the shared cache may outlive it, so the listener must
    // go before the view does.
    MapTileCache::instance().unlisten(m_tileListener);
    for (auto& [marker, pin] : m_pins)
        pin->dispose();
    if (m_busy)
        m_busy->dispose();
}

// Marking the camera as placed keeps the start position from replacing it at the next build,
// unless autozoom is on or two or more markers are fitted. The build moves the markers, the
// repaint moves the tiles.
void MapView::moveTo(const MapCamera& camera) {
    m_camera = camera;
    m_camera.zoom = std::clamp(camera.zoom, 0.0, 20.0);
    m_placed = true;
    markNeedsBuild();
    update();
}

std::vector<QRectF> MapView::markerRects() const {
    std::vector<QRectF> rects;
    // A node without a rectangle is skipped, so the result can be shorter than the list of drawn
    // markers.
    for (const RenderBox* node : m_markerNodes)
        if (const auto rect = rectOf(node))
            rects.push_back(*rect);
    return rects;
}

QSizeF MapView::estimatedSize(const BoxConstraints& constraints) const {
    // The size of the last layout is the best guess. Before the first one, the constraints or else
    // the screen serve, cut down by the model's own positive limits: 800 available with a maximum
    // width of 400 gives 400.
    if (m_size.isValid() && !m_size.isEmpty())
        return m_size;
    const Constraints limits = m_map->tightestOrDefault();
    double width = constraints.hasBoundedWidth() ? constraints.maxWidth : ConstraintModel::screenWidth();
    double height = constraints.hasBoundedHeight() ? constraints.maxHeight : ConstraintModel::screenHeight();
    if (limits.maxWidth() && *limits.maxWidth() > 0)
        width = std::min(width, *limits.maxWidth());
    if (limits.maxHeight() && *limits.maxHeight() > 0)
        height = std::min(height, *limits.maxHeight());
    return {width, height};
}

// One child is mounted directly, several go into a column, and a marker without children gets a
// default pin. Pins are kept in m_pins by marker, so later builds reuse the same icon model.
std::unique_ptr<RenderBox> MapView::markerNode(const std::shared_ptr<MapMarkerModel>& marker) {
    std::vector<WidgetView*> views = childViews(*marker);
    if (views.size() == 1)
        return views.front()->mount();
    if (!views.empty()) {
        auto column = std::make_unique<FlexRenderer>(*marker, Axis::vertical);
        for (WidgetView* view : views)
            column->addChild(view->mount(), view->layoutChildData());
        return column;
    }
    auto& pin = m_pins[marker.get()];
    if (!pin) {
        IconModel::Options options;
        options.icon = Value(QStringLiteral("location_on_outlined"));
        options.color = QStringLiteral("0xFFF44336");
        // Made in the marker's own scope: made in the map's, each pin would announce its values through
        // the scopes of every marker, a cost that grows with the square of the markers.
        pin = std::make_shared<IconModel>(marker.get(), QString(), options);
    }
    WidgetView* view = childView(pin);
    return view ? view->mount() : emptyBox();
}

std::unique_ptr<RenderBox> MapView::build(const BoxConstraints& constraints) {
    // These raw pointers lead into the tree of the previous build. They are emptied first so that
    // a hidden or failed map leaves none of them behind.
    m_mapNode = nullptr;
    m_markerNodes.clear();
    onLayout(constraints);
    if (!m_map->visible())
        return offstage();
    // The indicator is made once and follows the map's "busy" attribute by itself, which is why
    // onModelChange() can ignore that property.
    if (!m_busy) {
        BusyModel::Options options;
        options.visible = m_map->busy();
        if (const auto scope = m_map->scope())
            options.observable = scope->observable(m_map->attributeKey(QStringLiteral("busy")));
        m_busy = std::make_shared<BusyModel>(m_map.get(), options);
    }
    const QSizeF size = estimatedSize(constraints);

    // The drawn markers: those with both coordinates, at their sizes.
    struct Drawn {
        std::shared_ptr<MapMarkerModel> model;
        GeoPoint point;
        QSizeF size;
    };
    std::vector<Drawn> drawn;
    std::vector<GeoPoint> points;
    // An exception while reading the markers ends the loop but keeps those gathered before it, and
    // the map is still built with them.
    try {
        for (const auto& marker : m_map->markers()) {
            const std::optional<GeoPoint> point = pointOf(marker->latitude(), marker->longitude());
            if (!point)
                continue;
            drawn.push_back(
                {marker, *point, QSizeF(markerExtent(marker->width()), markerExtent(marker->height()))});
            points.push_back(*point);
        }
    } catch (const std::exception& e) {
        Log::debug(QString::fromUtf8(e.what()), QStringLiteral("widget.map.View"));
    }
    std::optional<GeoPoint> centre;
    if (points.size() == 1)
        centre = points.front();

    bool built = false;
    try {
        m_layers = m_map->layers();
        if (m_layers.isEmpty())
            m_layers.append(MapModel::defaultLayer());
        const double zoom = m_map->zoom();
        // The start zoom is at most 16, and zero or a negative zoom also means 16: 10 stays 10, 18
        // becomes 16.
        double startZoom = zoom > 0 ? std::min(zoom, kMaxStartZoom) : kMaxStartZoom;
        // The map's own coordinates win over a single marker's, but the fit of two or more markers
        // below replaces both.
        if (const auto own = pointOf(m_map->latitude(), m_map->longitude()))
            centre = own;
        // A pan or a zoom by the user only moves the map; the model's rules place it again when the
        // model or the map's size changes.
        if (m_rulesPending) {
            m_rulesPending = false;
            if (points.size() >= 2) {
                const MapCamera fitted = MapProjection::fit(points, size, kFitPadding, kFitMaxZoom);
                centre = fitted.centre;
                startZoom = fitted.zoom;
                m_camera = fitted;
                m_placed = true;
            }
            const MapCamera target{centre.value_or(kDefaultCentre), startZoom};
            // With fewer than two markers the camera is set here only the first time or when
            // autozoom is on, so a model change otherwise leaves a panned map where the user put
            // it.
            if (!m_placed || m_map->autozoom()) {
                m_camera = target;
                m_placed = true;
            }
        }
        built = true;
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("There was a problem building the map. Error is ") +
                       QString::fromUtf8(e.what()),
                   QStringLiteral("widget.map.View"));
    }

    auto stack = std::make_unique<StackRenderer>(*m_map);
    if (built) {
        auto area = std::make_unique<RenderMapArea>(size);
        // The raw pointer is taken before ownership moves to the stack; mapRect() later reads the
        // laid-out place through it. The marker nodes below are kept in the same way.
        m_mapNode = area.get();
        stack->addChild(std::move(area), LayoutBoxChildData());
        std::unordered_map<const WidgetModel*, std::shared_ptr<IconModel>> pins;
        for (const Drawn& marker : drawn) {
            // The marker is centred on its point: at (100, 60) with a size of 20 by 20, its box
            // starts 90 from the left and 50 from the top.
            const QPointF at = MapProjection::toView(marker.point, m_camera, size);
            auto box = std::make_unique<RenderConstrainedBox>(
                BoxConstraints::tight({marker.size.width(), marker.size.height()}), markerNode(marker.model));
            m_markerNodes.push_back(box.get());
            stack->addChild(std::move(box),
                            LayoutBoxChildData(nullptr, at.y() - marker.size.height() / 2, std::nullopt,
                                               std::nullopt, at.x() - marker.size.width() / 2));
            if (const auto pin = m_pins.find(marker.model.get()); pin != m_pins.end())
                pins.insert(*pin);
        }
        // Pins whose marker was not drawn this time are disposed of; the others are carried over.
        // A failed build skips this and keeps the pins as they were.
        for (auto& [model, pin] : m_pins)
            if (!pins.count(model))
                pin->dispose();
        m_pins = std::move(pins);
    } else {
        // The area still takes up the map's space, but m_mapNode stays null and no markers are
        // added.
        stack->addChild(std::make_unique<RenderMapArea>(size), LayoutBoxChildData());
    }
    // The other children lie over the map; the markers are drawn only in the marker layer.
    for (WidgetView* view : childViews(*m_map))
        if (!dynamic_cast<MapMarkerModel*>(view->model()))
            stack->addChild(view->mount(), view->layoutChildData());
    if (WidgetView* busy = childView(m_busy))
        stack->addChild(
            std::make_unique<RenderAlign>(Alignment::center(), std::nullopt, std::nullopt, busy->mount()),
            LayoutBoxChildData());
    return applyConstraints(std::move(stack), m_map->tightestOrKnownScreen());
}

void MapView::layoutCompleted() {
    // The markers were placed for the size the map was expected to get; once it is known they move.
    const auto rect = mapRect();
    // The recorded size starts out invalid, so the first layout leads to a second build. Recording
    // the new size before asking for it stops the rebuilding once the size settles.
    if (rect && rect->size() != m_size) {
        m_size = rect->size();
        m_rulesPending = true;
        markNeedsBuild();
    }
}

void MapView::onModelChange(const QString& property, const Value&) {
    if (!isMounted())
        return;
    const std::optional<Binding> binding = Binding::fromString(property);
    // Letting "busy" through would set the rules pending, and a map with several markers would
    // jump back to its fitted view whenever loading starts or ends.
    if (binding && binding->property().toLower() == QLatin1String("busy"))
        return;
    m_rulesPending = true;
    markNeedsBuild();
}

void MapView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    const auto area = mapRect();
    if (area) {
        QPainter painter(this);
        painter.setClipRect(*area);
        painter.fillRect(*area, QColor::fromRgba(kMapBackground));
        // The tiny addition keeps a zoom that rounding left just below a whole number, such as
        // 2.9999999999, at level 3 instead of 2.
        const int tileZoom = std::clamp(int(std::floor(m_camera.zoom + 1e-9)), 0, 20);
        // Tiles of the whole level are stretched to the fractional zoom: at 3.5 the level is 3 and
        // the scale about 1.41, so a tile covers about 362 pixels.
        const double scale = std::pow(2.0, m_camera.zoom - tileZoom);
        const double tile = MapProjection::kTileSize;
        const QPointF centre = MapProjection::toWorld(m_camera.centre, tileZoom);
        // The corner is in world pixels of the tile level, hence the division by the scale. With
        // the centre at x = 1024, a width of 600 and scale 1, it lies at 724, and columns 2 to 5
        // are drawn.
        const QPointF topLeft = centre - QPointF(area->width() / 2, area->height() / 2) / scale;
        const int count = 1 << tileZoom;
        const int firstX = int(std::floor(topLeft.x() / tile));
        const int lastX = int(std::floor((topLeft.x() + area->width() / scale) / tile));
        // Rows are cut to the world, which ends at the top and bottom; columns are not, because
        // the world repeats sideways.
        const int firstY = std::max(0, int(std::floor(topLeft.y() / tile)));
        const int lastY = std::min(count - 1, int(std::floor((topLeft.y() + area->height() / scale) / tile)));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1);
        MapTileCache& cache = MapTileCache::instance();
        for (const QString& layer : m_layers) {
            for (int y = firstY; y <= lastY; ++y) {
                for (int x = firstX; x <= lastX; ++x) {
                    // The second remainder handles negative columns: with 4 columns, -1 becomes 3
                    // and 5 becomes 1.
                    const int wrapped = ((x % count) + count) % count;
                    const QImage image =
                        cache.tile(MapProjection::tileAddress(layer, tileZoom, wrapped, y), layer);
                    // A tile not in memory leaves the background or a lower layer showing. Asking
                    // for it has already set the cache to work, and the listener repaints later.
                    if (image.isNull())
                        continue;
                    // The place uses the unwrapped column, so repeated copies of the world lie
                    // side by side instead of on top of each other.
                    const QRectF target(area->left() + (x * tile - topLeft.x()) * scale,
                                        area->top() + (y * tile - topLeft.y()) * scale, tile * scale,
                                        tile * scale);
                    painter.drawImage(target, image);
                }
            }
        }
    }
}

void MapView::mousePressEvent(QMouseEvent* event) {
    const auto area = mapRect();
    if (event->button() != Qt::LeftButton || !area || !area->contains(event->position())) {
        WidgetView::mousePressEvent(event);
        return;
    }
    m_dragFrom = event->position();
    // The centre at the press is kept in world pixels, so each move is worked out from the start
    // of the drag and rounding does not add up.
    m_dragWorld = MapProjection::toWorld(m_camera.centre, m_camera.zoom);
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragFrom) {
        WidgetView::mouseMoveEvent(event);
        return;
    }
    // The centre moves against the pointer: dragging 30 pixels to the right moves it 30 to the
    // left, and the map follows the hand.
    const QPointF world = m_dragWorld - (event->position() - *m_dragFrom);
    moveTo({MapProjection::fromWorld(world, m_camera.zoom), m_camera.zoom});
    event->accept();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragFrom) {
        WidgetView::mouseReleaseEvent(event);
        return;
    }
    m_dragFrom.reset();
    unsetCursor();
    event->accept();
}

void MapView::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120, so 240 zooms by two levels, while anything smaller than a notch
    // counts as zero and goes to the base class.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        WidgetView::wheelEvent(event);
        return;
    }
    // The centre is kept, so zooming is around the middle of the map and not the pointer. The
    // wheel stops at level 1, though moveTo() accepts 0.
    moveTo({m_camera.centre, std::clamp(m_camera.zoom + steps, 1.0, 20.0)});
    event->accept();
}

void registerMapView() {
    ViewFactory::registerView<MapModel, MapView>();
}

} // namespace vyn
