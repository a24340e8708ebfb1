#pragma once

#include "widgets/map/map_model.h"
#include "widgets/map/map_tiles.h"
#include "widgets/widget/widget_view.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vyn {

class BusyModel;
class IconModel;

/// Draws a map element: the tiles of its layers around the map's centre, its markers on top, its other
/// children over them and a busy indicator above all. The map centres on its only marker, fits two or
/// more into view, or looks at its own latitude and longitude; a drag pans it and the wheel zooms.
class MapView final : public WidgetView {
public:
    static constexpr double kFitPadding = 50;
    static constexpr double kFitMaxZoom = 17;
    static constexpr double kMaxStartZoom = 16;
    static constexpr GeoPoint kDefaultCentre{40.712776, -74.005974};

    explicit MapView(std::shared_ptr<MapModel> model, QWidget* parent = nullptr);
    ~MapView() override;

    /// Where the map looks now.
    const MapCamera& camera() const { return m_camera; }
    /// Moves the map (as its controller does).
    void moveTo(const MapCamera& camera);
    /// The tile templates the map draws, lowest first.
    const QStringList& layers() const { return m_layers; }
    /// Where the map and its drawn markers lie after the last frame.
    std::optional<QRectF> mapRect() const { return rectOf(m_mapNode); }
    std::vector<QRectF> markerRects() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void layoutCompleted() override;
    void onModelChange(const QString& property, const Value& value) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::unique_ptr<RenderBox> markerNode(const std::shared_ptr<MapMarkerModel>& marker);
    QSizeF estimatedSize(const BoxConstraints& constraints) const;

    std::shared_ptr<MapModel> m_map;
    MapCamera m_camera;
    bool m_placed = false;
    bool m_rulesPending = true;
    QSizeF m_size;
    QStringList m_layers;
    std::shared_ptr<BusyModel> m_busy;
    std::unordered_map<const WidgetModel*, std::shared_ptr<IconModel>> m_pins;
    RenderBox* m_mapNode = nullptr;
    std::vector<RenderBox*> m_markerNodes;
    int m_tileListener = 0;
    std::optional<QPointF> m_dragFrom;
    QPointF m_dragWorld;
};

/// Registers the map element's view.
void registerMapView();

} // namespace vyn
