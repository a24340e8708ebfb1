/*
 * Reads a map element into tile layers, a view position and markers, and keeps the markers in step
 * with data sources. Reading the element sorts the marker children in two: those without a data
 * source are shown as they stand, the others become prototypes filed under their source's id, and
 * the map signs up to hear that source. When rows arrive, the markers of that source are rebuilt
 * from its prototypes and listeners hear of the change under "list". The file also picks the tile
 * template for maps without layers and registers both elements with the factory.
 */
#include "widgets/map/map_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/scope.h"
#include "store/records.h"
#include "widgets/map/marker/map_marker_model.h"
#include "widgets/widget/data_source_model_interface.h"
#include "widgets/widget/element_factory.h"

#include <algorithm>

namespace vyn {

namespace {

/// The layer a program sets for itself (tests do); empty when none.
QString& fixedTileTemplate() {
    // Handed out by reference, so `setDefaultLayer` writes the same text that `defaultLayer`
    // reads.
    static QString address;
    return address;
}

} // namespace

MapModel::MapModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id) {
    setBusy(false);
}

MapModel::~MapModel() = default;

WidgetModel::Ptr MapModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<MapModel>(QStringLiteral("map.Model"), parent, element);
}

QString MapModel::defaultLayer() {
    if (!fixedTileTemplate().isEmpty())
        return fixedTileTemplate();
    const std::optional<QString> set = S::toStr(Settings::instance().get(QStringLiteral("mapTileServer")));
    // A setting of blanks alone counts as unset and falls through to the public server.
    if (set && !set->trimmed().isEmpty())
        return set->trimmed();
    // `MapProjection::tileAddress` fills the placeholders: zoom 3, x 4, y 2 ends in 3/4/2.png.
    return QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
}

void MapModel::setDefaultLayer(const QString& address) {
    fixedTileTemplate() = address;
}

void MapModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    // A missing attribute gives an empty value, which the setters still receive.
    const auto read = [&](const char* name) {
        const auto text = Xml::get(node, QLatin1StringView(name));
        return text ? Value(*text) : Value();
    };
    setZoom(read("zoom"));
    setAutozoom(read("autozoom"));
    setLatitude(read("latitude"));
    setLongitude(read("longitude"));

    // Emptied first, so that reading an element again does not add its layers twice.
    m_layers.clear();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString name = QString::fromUtf8(child.name());
        if (name != QLatin1String("LAYER") && name != QLatin1String("layer"))
            continue;
        if (const auto url = Xml::get(child, QStringLiteral("url")); url && !url->isEmpty())
            m_layers.append(*url);
    }

    m_markers.clear();
    m_prototypes.clear();
    for (WidgetModel* child : findChildrenOfExactType(typeid(MapMarkerModel))) {
        auto marker = std::static_pointer_cast<MapMarkerModel>(child->shared_from_this());
        const std::optional<QString> sourceId = marker->dataSourceId();
        if (!sourceId || sourceId->isEmpty()) {
            m_markers.push_back(marker);
            continue;
        }
        // Without a separate prototype, the marker's own element serves as one.
        XmlElement prototype = prototypeOf(marker->element());
        if (prototype.isNull())
            prototype = marker->element();
        m_prototypes[*sourceId].push_back(prototype);
        // `shared_from_this` needs the map to be held by a shared pointer already, so this cannot
        // run from the constructor.
        if (auto* source =
                scope() ? dynamic_cast<IDataSourceModel*>(scope()->getDataSource(*sourceId)) : nullptr)
            source->registerDataListener(shared_from_this());
    }
}

void MapModel::dispose() {
    // Markers made from rows have the map's parent as theirs, not the map, so they are disposed of
    // here.
    for (const auto& marker : m_markers)
        if (marker->parent() != this)
            marker->dispose();
    m_markers.clear();
    DecoratedWidgetModel::dispose();
}

QCoro::Task<bool> MapModel::onDataSourceSuccess(IDataSourceModel* source, Data rows) {
    setBusy(false);
    const bool built = build(rows, source);
    // Sent even when the build failed, with the count of markers now held.
    notifyListeners(QStringLiteral("list"), Value(qint64(m_markers.size())));
    co_return built;
}

bool MapModel::build(const Data& rows, IDataSourceModel* source) {
    try {
        const QString sourceId = source ? source->id() : QString();
        const auto prototypes = m_prototypes.constFind(sourceId);
        // Having no prototypes for the source is no failure: the markers stay untouched.
        if (prototypes == m_prototypes.constEnd() || prototypes->empty())
            return true;
        // The markers of this source's last result go; those of other sources stay.
        std::vector<std::shared_ptr<MapMarkerModel>> kept;
        for (const auto& marker : m_markers) {
            // A marker without a source id equals no id, so those written in the template survive.
            if (marker->dataSourceId() == sourceId)
                marker->dispose();
            else
                kept.push_back(marker);
        }
        m_markers = std::move(kept);
        // Two prototypes and three rows make six markers, all rows of the first prototype before
        // those of the second.
        for (const XmlElement& prototype : *prototypes)
            for (const Value& row : rows)
                if (auto marker = MapMarkerModel::fromXml(parent(), prototype, row))
                    m_markers.push_back(std::move(marker));
        return true;
    } catch (const std::exception& e) {
        // If making a marker throws, those added before it stay in the list.
        Log::error(QStringLiteral("Error building list. Error is ") + QString::fromUtf8(e.what()),
                   QStringLiteral("MAP"));
        return false;
    }
}

double MapModel::zoom() const {
    // Limits only what is read, not what is stored: 25 reads as 20 and 0 as 1.
    return std::clamp(slotReal(m_zoom).value_or(1.0), 1.0, 20.0);
}

bool MapModel::autozoom() const {
    // On unless the template or a later value turns it off.
    return slotBool(m_autozoom).value_or(true);
}

std::optional<double> MapModel::latitude() const {
    return slotReal(m_latitude);
}

std::optional<double> MapModel::longitude() const {
    return slotReal(m_longitude);
}

void MapModel::setZoom(const Value& value) {
    setProperty(m_zoom, QStringLiteral("zoom"), value);
}

void MapModel::setAutozoom(const Value& value) {
    setProperty(m_autozoom, QStringLiteral("autozoom"), value);
}

void MapModel::setLatitude(const Value& value) {
    setProperty(m_latitude, QStringLiteral("latitude"), value);
}

void MapModel::setLongitude(const Value& value) {
    setProperty(m_longitude, QStringLiteral("longitude"), value);
}

void registerMapElements() {
    ElementFactory::registerClass<MapModel>(
        QStringLiteral("MapModel"), [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            return MapModel::fromXml(parent, element);
        });
    ElementFactory::registerClass<MapMarkerModel>(
        QStringLiteral("MapMarkerModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            // Made without a row here, unlike in `build`, and converted to the base pointer the
            // factory works with.
            return WidgetModel::Ptr(MapMarkerModel::fromXml(parent, element));
        });
}

} // namespace vyn
