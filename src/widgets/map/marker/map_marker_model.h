#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class DoubleObservable;

/// A marker of a map: a point (`latitude`, `longitude`) drawn at its `width` and `height` by its child
/// elements. A marker made for a data row keeps the row and a scope of its own.
class MapMarkerModel final : public DecoratedWidgetModel {
public:
    MapMarkerModel(WidgetModel* parent, const QString& id, std::shared_ptr<Scope> scope = {});
    ~MapMarkerModel() override;

    /// The marker of `element`, made for `row` when one is given, or null after logging the failure
    /// under "map.location.Model".
    static std::shared_ptr<MapMarkerModel> fromXml(WidgetModel* parent, const XmlElement& element,
                                                   const std::optional<Value>& row = std::nullopt);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    std::optional<double> latitude() const;
    std::optional<double> longitude() const;
    void setLatitude(const Value& value);
    void setLongitude(const Value& value);

private:
    void onCoordinateChange(Observable& observable);

    std::shared_ptr<DoubleObservable> m_latitude;
    std::shared_ptr<DoubleObservable> m_longitude;
    std::shared_ptr<Scope> m_ownScope;
};

} // namespace vyn
