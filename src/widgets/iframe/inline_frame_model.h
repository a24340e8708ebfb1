#pragma once

#include "widgets/decorated/decorated_widget_model.h"

namespace vyn {

class StringObservable;

/// The inline frame element: a web page at `url`, hosted with scripts enabled; a message the page posts
/// that holds a JSON object becomes the element's `data`.
class InlineFrameModel final : public DecoratedWidgetModel {
public:
    /// The longest message the frame takes from its page.
    static constexpr qsizetype kMaxMessageLength = 1024 * 1024;

    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~InlineFrameModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    std::optional<QString> url() const;
    void setUrl(const Value& value);

    /// A message from the hosted page: a JSON object becomes `data`; any other JSON an empty map; text
    /// that is no JSON, or longer than the limit, is logged and changes nothing.
    void onMessageReceived(const QString& message);

private:
    std::shared_ptr<StringObservable> m_url;
};

} // namespace vyn
