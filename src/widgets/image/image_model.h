#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class BooleanObservable;
class DoubleObservable;
class StringObservable;

/// The image element: one picture from a web, file, asset, data or blob address, fitted into its box,
/// optionally flipped, turned, made translucent and made pannable; `default` stands in for an address
/// that is missing or fails.
class ImageModel final : public DecoratedWidgetModel {
public:
    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~ImageModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    std::optional<QString> url() const;
    std::optional<QString> defaultUrl() const;
    /// Degrees, clockwise; none when unset.
    std::optional<double> rotation() const;
    std::optional<QString> fit() const;
    std::optional<QString> filter() const;
    std::optional<QString> flip() const;
    bool interactive() const;

    void setUrl(const Value& value);
    void setDefaultUrl(const Value& value);
    void setRotation(const Value& value);
    void setFit(const Value& value);
    void setFilter(const Value& value);
    void setFlip(const Value& value);
    void setInteractive(const Value& value);

private:
    std::shared_ptr<StringObservable> m_url;
    std::shared_ptr<StringObservable> m_default;
    std::shared_ptr<DoubleObservable> m_rotation;
    std::shared_ptr<StringObservable> m_fit;
    std::shared_ptr<StringObservable> m_filter;
    std::shared_ptr<StringObservable> m_flip;
    std::shared_ptr<BooleanObservable> m_interactive;
};

} // namespace vyn
