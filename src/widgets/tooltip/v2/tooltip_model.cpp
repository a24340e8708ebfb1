/*
 * Holds a tooltip's settings and lets scripts open and close it. `deserialize` feeds the element's
 * attributes through the setters, which store them as observable properties, and the getters read
 * those back with a default where no value comes out. The model shows nothing by itself: `execute`
 * finds the view among the model's listeners through `ITooltipController` and passes the request
 * on. The opening method is the exception among the settings, as it is kept as a plain optional
 * value.
 */
#include "widgets/tooltip/v2/tooltip_model.h"

#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

// Keeps an absent attribute apart from a written one: absent gives an empty `Value`, which
// `isNone` detects.
Value textOf(const std::optional<QString>& text) {
    return text ? Value(*text) : Value();
}

} // namespace

TooltipModel::~TooltipModel() = default;

WidgetModel::Ptr TooltipModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<TooltipModel>(QStringLiteral("tooltip.Model"), parent, element);
}

void TooltipModel::deserialize(const XmlElement& element) {
    ViewableWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto attribute = [&](const char* name) {
        return textOf(Xml::attribute(node, QLatin1StringView(name)));
    };
    const auto read = [&](const char* name) { return textOf(Xml::get(node, QLatin1StringView(name))); };
    // `margin` wins over `margins`, which is read only when the first is absent. Either one ends
    // up as the bubble's inner padding.
    Value padding = attribute("margin");
    if (padding.isNone())
        padding = attribute("margins");
    setBubblePadding(padding);
    setColor(attribute("color"));
    setRadius(attribute("radius"));
    setPosition(attribute("position"));
    setModal(attribute("modal"));
    setTimeout(read("timeout"));
    setDistance(read("distance"));
    setArrow(read("arrow"));
    // Passed as plain text rather than a `Value`, because this setting is matched against fixed
    // names and not stored as a property.
    setOpenMethod(Xml::get(node, QStringLiteral("openMethod")));
}

// The view is known only as a listener, so it is found by a cast, and the first match is used.
// Null means that no view is listening, which callers must check.
ITooltipController* TooltipModel::controller() const {
    for (IModelListener* listener : listeners())
        if (auto* controller = dynamic_cast<ITooltipController*>(listener))
            return controller;
    return nullptr;
}

// The parameters are taken by value so that they live in the coroutine's frame and remain valid if
// it suspends.
QCoro::Task<Value> TooltipModel::execute(QString caller, QString function, Value arguments) {
    // Without a scope every call ends here with an empty value, even `open` and `close`.
    if (!scope())
        co_return Value();
    // Only used for the comparison, so " Open " works too; the base class receives the name as it
    // was written.
    const QString name = function.trimmed().toLower();
    if (name == QLatin1String("open")) {
        ITooltipController* shows = controller();
        if (shows && context() && !shows->isShown())
            shows->showOverlay();
        // True means that the call was recognised, not that a bubble appeared: it is also returned
        // without a view or when the tooltip is already open.
        co_return Value(true);
    }
    if (name == QLatin1String("close")) {
        ITooltipController* shows = controller();
        if (shows && shows->isShown())
            shows->hideOverlay();
        co_return Value(true);
    }
    co_return co_await ViewableWidgetModel::execute(caller, function, arguments);
}

// Returned without a default, so that the view can choose the theme's colour at the moment of
// showing.
Value TooltipModel::color() const {
    return m_color ? m_color->get() : Value();
}

double TooltipModel::radius() const {
    return slotReal(m_radius).value_or(kDefaultRadius);
}

std::optional<QString> TooltipModel::position() const {
    return slotText(m_position);
}

bool TooltipModel::modal() const {
    return slotBool(m_modal).value_or(false);
}

// The view treats 0 as no automatic closing, or as its own short delay when the tooltip opens on
// hover.
qint64 TooltipModel::timeout() const {
    return slotInt(m_timeout).value_or(0);
}

double TooltipModel::distance() const {
    return slotReal(m_distance).value_or(kDefaultDistance);
}

// An arrow is drawn unless it is switched off.
bool TooltipModel::arrow() const {
    return slotBool(m_arrow).value_or(true);
}

double TooltipModel::margins() const {
    return slotReal(m_padding).value_or(kDefaultPadding);
}

void TooltipModel::setColor(const Value& value) {
    setProperty(m_color, QStringLiteral("color"), value);
}

void TooltipModel::setRadius(const Value& value) {
    setProperty(m_radius, QStringLiteral("radius"), value);
}

void TooltipModel::setPosition(const Value& value) {
    // The placement is read when the host's view is made: a change rebuilds nothing.
    setProperty(m_position, QStringLiteral("position"), value, {.listen = false});
}

void TooltipModel::setModal(const Value& value) {
    setProperty(m_modal, QStringLiteral("modal"), value);
}

void TooltipModel::setTimeout(const Value& value) {
    setProperty(m_timeout, QStringLiteral("timeout"), value);
}

void TooltipModel::setDistance(const Value& value) {
    setProperty(m_distance, QStringLiteral("distance"), value);
}

void TooltipModel::setArrow(const Value& value) {
    setProperty(m_arrow, QStringLiteral("arrow"), value);
}

void TooltipModel::setBubblePadding(const Value& value) {
    // Stored under the name "padding", though the value comes from `margin` or `margins` in the
    // markup.
    setProperty(m_padding, QStringLiteral("padding"), value);
}

void TooltipModel::setOpenMethod(const std::optional<QString>& text) {
    static const QHash<QString, OpenMethods> names{{QStringLiteral("tap"), OpenMethods::tap},
                                                   {QStringLiteral("longpress"), OpenMethods::longpress},
                                                   {QStringLiteral("hover"), OpenMethods::hover},
                                                   {QStringLiteral("manual"), OpenMethods::manual}};
    // Cleared first, so that an absent or unknown text also removes an earlier choice. "longPress"
    // therefore leaves none, and the view then picks an opener by itself.
    m_openMethod.reset();
    // Matched exactly: another letter case names no method.
    if (text && names.contains(*text))
        m_openMethod = names.value(*text);
}

} // namespace vyn
