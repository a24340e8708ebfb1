#pragma once

#include "widgets/decorated/decorated_widget_model.h"

#include <QHash>
#include <QStringList>

namespace vyn {

class BooleanObservable;
class DoubleObservable;
class MapMarkerModel;

/// The map element: tile layers from address templates, markers written in the template or made from
/// the rows of a data source (one per row, replaced with every result), and its other children drawn
/// over the map.
class MapModel final : public DecoratedWidgetModel {
public:
    MapModel(WidgetModel* parent, const QString& id);
    ~MapModel() override;

    /// The model of a MAP element, or null after logging the failure under "map.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// Replaces the markers made from `source`'s rows by one per row and prototype.
    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;

    /// 1 to 20; 1 when unset.
    double zoom() const;
    bool autozoom() const;
    std::optional<double> latitude() const;
    std::optional<double> longitude() const;
    void setZoom(const Value& value);
    void setAutozoom(const Value& value);
    void setLatitude(const Value& value);
    void setLongitude(const Value& value);

    /// The tile address templates of the LAYER children, in document order.
    const QStringList& layers() const { return m_layers; }
    const std::vector<std::shared_ptr<MapMarkerModel>>& markers() const { return m_markers; }

    /// The tile template of a map without layers: the one set by `setDefaultLayer`, else the setting
    /// "mapTileServer", else a public tile server.
    static QString defaultLayer();
    /// Sets the template for this run; an empty text goes back to the setting.
    static void setDefaultLayer(const QString& address);

private:
    bool build(const Data& rows, IDataSourceModel* source);

    std::shared_ptr<DoubleObservable> m_zoom;
    std::shared_ptr<BooleanObservable> m_autozoom;
    std::shared_ptr<DoubleObservable> m_latitude;
    std::shared_ptr<DoubleObservable> m_longitude;
    QStringList m_layers;
    QHash<QString, std::vector<XmlElement>> m_prototypes;
    std::vector<std::shared_ptr<MapMarkerModel>> m_markers;
};

/// Registers the MAP and MARKER elements with the element factory.
void registerMapElements();

} // namespace vyn
