/*
 * Keeps the edge distances, centre offsets and depth of an element and turns them into its place
 * in a stack. deserialize passes the attributes to the setters: distances go through setDistance,
 * offsets and depth through setProperty. stackPlacement reads the slots anew on each call, so a
 * caller that wants later changes must ask again. Offsets win over distances, but just when both
 * are there.
 */
#include "widgets/positioned/positioned_model.h"

#include "observable/observables/slot_value.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/double_observable.h"
#include "widgets/box/box_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

PositionedModel::~PositionedModel() = default;

std::shared_ptr<PositionedModel> PositionedModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<PositionedModel>(QStringLiteral("positioned.Model"), parent, element);
}

void PositionedModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) {
        const std::optional<QString> text = Xml::get(node, QLatin1StringView(name));
        return text ? Value(*text) : Value();
    };
    setLeft(read("left"));
    setRight(read("right"));
    setTop(read("top"));
    setBottom(read("bottom"));
    setXoffset(read("xoffset"));
    setYoffset(read("yoffset"));
    setDepth(Xml::get(node, QStringLiteral("depth")));
}

std::optional<double> PositionedModel::left() const {
    return slotReal(m_left);
}

std::optional<double> PositionedModel::right() const {
    return slotReal(m_right);
}

std::optional<double> PositionedModel::top() const {
    return slotReal(m_top);
}

std::optional<double> PositionedModel::bottom() const {
    return slotReal(m_bottom);
}

std::optional<double> PositionedModel::xoffset() const {
    return slotReal(m_xoffset);
}

std::optional<double> PositionedModel::yoffset() const {
    return slotReal(m_yoffset);
}

std::optional<double> PositionedModel::depth() const {
    // The fallback means that the result always holds a number, although the type allows none.
    return slotReal(m_depth).value_or(1);
}

// Creates the slot on the first value that is not none; until then the distance stays without a
// slot. Once the slot exists, each value goes straight to it, none included, so a distance can
// also be cleared.
void PositionedModel::setDistance(std::shared_ptr<DoubleObservable>& slot, const QString& property,
                                  const Value& value) {
    if (slot) {
        slot->set(value);
        return;
    }
    if (value.isNone())
        return;
    Value v = value;
    if (S::isPercentage(value)) {
        const QString text = value.toText();
        // Keeps the text before the percent sign, so "50%" starts the slot with "50".
        v = Value(text.left(text.indexOf(QLatin1Char('%'))));
    }
    slot = DoubleObservable::create(attributeKey(property), v, observableOptions({}));
}

void PositionedModel::setLeft(const Value& value) {
    setDistance(m_left, QStringLiteral("left"), value);
}

void PositionedModel::setRight(const Value& value) {
    setDistance(m_right, QStringLiteral("right"), value);
}

void PositionedModel::setTop(const Value& value) {
    setDistance(m_top, QStringLiteral("top"), value);
}

void PositionedModel::setBottom(const Value& value) {
    setDistance(m_bottom, QStringLiteral("bottom"), value);
}

void PositionedModel::setXoffset(const Value& value) {
    setProperty(m_xoffset, QStringLiteral("xoffset"), value);
}

void PositionedModel::setYoffset(const Value& value) {
    setProperty(m_yoffset, QStringLiteral("yoffset"), value);
}

void PositionedModel::setDepth(const std::optional<QString>& text) {
    setProperty(m_depth, QStringLiteral("depth"), text ? Value(*text) : Value());
}

bool PositionedModel::isInStack() const {
    // A stack answers the word "stack" as its layout whatever its attribute says.
    const auto* box = dynamic_cast<const BoxModel*>(parent());
    return box && BoxModel::getLayoutType(box->layout(), LayoutType::none) == LayoutType::stack;
}

std::optional<StackPlacement> PositionedModel::stackPlacement() const {
    if (!isInStack())
        return std::nullopt;
    StackPlacement placement;
    // This tests presence, not value: two offsets of 0 still place the element from the centre,
    // while an xoffset alone is ignored and the distances are used.
    if (xoffset() && yoffset()) {
        // With a maximum size of 400 by 300, offsets of -50 and 20 give left 200 - 50 = 150 and
        // top 150 + 20 = 170. These are positions of the left and top edges; right and bottom stay
        // empty.
        placement.left = myMaxWidthOrDefault() / 2 + *xoffset();
        placement.top = myMaxHeightOrDefault() / 2 + *yoffset();
        return placement;
    }
    // An element in a stack without any distance still returns a placement, with all four empty;
    // nullopt is kept for elements outside a stack.
    placement.left = left();
    placement.top = top();
    placement.right = right();
    placement.bottom = bottom();
    return placement;
}

} // namespace vyn
