/*
 * Keeps an inline frame's address and turns messages from its page into the element's data. The
 * address comes from the XML attribute or the setter and is read back as text. Messages pass a
 * length check and then JSON parsing before they replace the data.
 */
#include "widgets/iframe/inline_frame_model.h"

#include "data/json.h"
#include "helper/log.h"
#include "helper/xml.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {
const QString kCaller = QStringLiteral("inline_frame_model");
}

InlineFrameModel::~InlineFrameModel() = default;

WidgetModel::Ptr InlineFrameModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<InlineFrameModel>(kCaller, parent, element);
}

void InlineFrameModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    setUrl(Value(Xml::get(element.node(), QStringLiteral("url"))));
}

std::optional<QString> InlineFrameModel::url() const {
    return slotText(m_url);
}

void InlineFrameModel::setUrl(const Value& value) {
    // The address is stored unchecked; the view decides at layout whether it may be hosted.
    setProperty(m_url, QStringLiteral("url"), value);
}

void InlineFrameModel::onMessageReceived(const QString& message) {
    // Checked before parsing, so an oversized message costs no parsing work.
    if (message.size() > kMaxMessageLength) {
        Log::exception(
            QStringLiteral("message longer than the limit of %1 characters").arg(kMaxMessageLength), kCaller);
        return;
    }
    QString error;
    const std::optional<Value> decoded = Json::parse(message, &error);
    if (!decoded) {
        Log::exception(error, kCaller);
        return;
    }
    // Each message starts from a new map, so keys from earlier messages do not carry over; `[1,
    // 2]` leaves it empty.
    auto map = std::make_shared<ValueMap>();
    if (decoded->isMap())
        *map = decoded->asMap();
    setData(Value(map));
}

} // namespace vyn
