/*
 * Makes map markers from XML and passes changes of their coordinates on to the map. fromXml()
 * gives each marker a scope below its parent's, sets the row and then reads the attributes, in
 * that order. A coordinate that changes later goes through onCoordinateChange() to the parent map,
 * whose listeners thus need not watch every marker.
 */
#include "widgets/map/marker/map_marker_model.h"

#include "datasources/datasource/data_source_model.h"
#include "helper/xml.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/scope.h"
#include "widgets/map/map_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

// The base class is initialised before the members, so it copies the scope before the pointer is
// moved into m_ownScope. A scope passed in here is disposed of with the marker.
MapMarkerModel::MapMarkerModel(WidgetModel* parent, const QString& id, std::shared_ptr<Scope> scope)
    : DecoratedWidgetModel(parent, id, scope)
    , m_ownScope(std::move(scope)) {}

MapMarkerModel::~MapMarkerModel() = default;

std::shared_ptr<MapMarkerModel> MapMarkerModel::fromXml(WidgetModel* parent, const XmlElement& element,
                                                        const std::optional<Value>& row) {
    return std::static_pointer_cast<MapMarkerModel>(
        ElementFactory::guarded(QStringLiteral("map.location.Model"), [&]() -> WidgetModel::Ptr {
            // Every marker reads its own values from a scope below its parent's.
            auto scope = Scope::create({}, parent ? Scope::of(parent) : nullptr);
            auto marker = std::make_shared<MapMarkerModel>(parent, ElementFactory::elementId(element), scope);
            // The row is set before the attributes are read, so it is already in place when
            // deserialize() sets them.
            if (row)
                marker->setData(*row);
            marker->deserialize(element);
            return marker;
        }));
}

void MapMarkerModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) {
        const auto text = Xml::get(node, QLatin1StringView(name));
        // A missing attribute becomes an empty value, and both setters run either way.
        return text ? Value(*text) : Value();
    };
    setLatitude(read("latitude"));
    setLongitude(read("longitude"));

    // The map alone listens to the source; the marker's own registration is undone.
    if (dataSourceId() && scope())
        if (auto* source = dynamic_cast<DataSourceModel*>(scope()->getDataSource(*dataSourceId())))
            source->removeDataListener(this);
}

void MapMarkerModel::dispose() {
    DecoratedWidgetModel::dispose();
    // The scope goes after the base class has been disposed of; a marker made without one has
    // nothing to release.
    if (m_ownScope)
        m_ownScope->dispose();
}

std::optional<double> MapMarkerModel::latitude() const {
    return slotReal(m_latitude);
}

std::optional<double> MapMarkerModel::longitude() const {
    return slotReal(m_longitude);
}

void MapMarkerModel::setLatitude(const Value& value) {
    AttributeSpec spec;
    spec.listener = modelListener([this](Observable& o) { onCoordinateChange(o); }, &m_latitude);
    setProperty(m_latitude, QStringLiteral("latitude"), value, spec);
}

void MapMarkerModel::setLongitude(const Value& value) {
    AttributeSpec spec;
    spec.listener = modelListener([this](Observable& o) { onCoordinateChange(o); }, &m_longitude);
    setProperty(m_longitude, QStringLiteral("longitude"), value, spec);
}

// The change is announced under the coordinate's own key. A marker whose parent is not a map tells
// no one.
void MapMarkerModel::onCoordinateChange(Observable& observable) {
    if (auto* map = dynamic_cast<MapModel*>(parent()))
        map->notifyListeners(observable.key(), observable.get());
}

} // namespace vyn
