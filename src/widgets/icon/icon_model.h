#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class DoubleObservable;
class IconObservable;

/// The icon element: one glyph of the icon font, named in markup, in its colour and opacity, at its
/// size (which is also the element's width and height) and rotation.
class IconModel : public DecoratedWidgetModel {
public:
    /// Named arguments of the constructor.
    struct Options {
        std::optional<QString> color;
        /// A name, or an icon value.
        Value icon;
        std::optional<double> size;
    };

    static constexpr double kDefaultSize = 24;

    explicit IconModel(WidgetModel* parent, const QString& id = {}, const Options& options = {});
    ~IconModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The icon value (see `Icon`), or none.
    Value icon() const;
    /// The glyph size: the element's width; 24 when it has none.
    double size() const;
    /// Degrees, clockwise; 0 when unset.
    double rotation() const;

    /// A name (looked up in any case) or an icon value; other values leave the icon unchanged.
    void setIcon(const Value& value);
    /// Sizes the element in both directions.
    void setSize(const Value& value);
    void setRotation(const Value& value);

private:
    std::shared_ptr<IconObservable> m_icon;
    std::shared_ptr<DoubleObservable> m_size;
    std::shared_ptr<DoubleObservable> m_rotation;
    // The size hooks live in an observable the scope may keep after the model is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
