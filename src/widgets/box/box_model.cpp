/*
 * Holds a box's properties and turns their raw text into values for layout and drawing.
 * deserialize hands each attribute to its setter, and the getters apply defaults and lower case
 * when they read. Some properties are direct members, set through setLiteralProperty and answered
 * by makeOnLookup; the rest sit in Extra and are reached through m_extra. The layout, alignment,
 * expansion and corner methods build on the getters, so a changed default reaches them too.
 */
#include "widgets/box/box_model.h"

#include "observable/observables/slot_value.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/color.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

// The toolkit's usual shadow: black at 26 %.
constexpr quint32 kDefaultShadow = 0x42000000;

} // namespace

// A property added here needs a setter that goes through slotFor and a getter that copes with an
// empty slot, as those below do.
struct BoxModel::Extra : ModelPartBase {
    std::shared_ptr<BooleanObservable> center;
    std::shared_ptr<BooleanObservable> wrap;
    std::shared_ptr<BooleanObservable> blur;
    std::shared_ptr<StringObservable> start;
    std::shared_ptr<StringObservable> end;
    std::shared_ptr<DoubleObservable> borderwidth;
    std::shared_ptr<ColorObservable> shadowcolor;
    std::shared_ptr<DoubleObservable> elevation;
    std::shared_ptr<DoubleObservable> shadowx;
    std::shared_ptr<DoubleObservable> shadowy;
};

BoxModel::BoxModel(WidgetModel* parent, const QString& id, bool expandDefault, std::shared_ptr<Scope> scope)
    : DecoratedWidgetModel(parent, id, std::move(scope))
    , m_expandDefault(expandDefault) {}

// Defaulted here because Extra is a complete type only in this source.
BoxModel::~BoxModel() = default;

std::shared_ptr<BoxModel> BoxModel::fromXml(WidgetModel* parent, const XmlElement& element,
                                            bool expandDefault) {
    return ElementFactory::built<BoxModel>(QStringLiteral("box.Model"), parent, element, expandDefault);
}

// The first limit found wins: without a height, a maximum of 80 and a minimum of 40 give 80. The
// qualified call does not dispatch to a subclass's override, so such an override can use this
// method without calling itself endlessly.
double BoxModel::barHeight(double fallback) const {
    if (const auto h = BoxModel::height())
        return *h;
    if (const auto h = maxHeight())
        return *h;
    if (const auto h = minHeight())
        return *h;
    return fallback;
}

// The base reads its attributes first. A missing attribute still reaches its setter, as an empty
// Value, and the getter then supplies the default.
void BoxModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) {
        const std::optional<QString> text = Xml::get(node, QLatin1StringView(name));
        return text ? Value(*text) : Value();
    };
    setStart(read("start"));
    setEnd(read("end"));
    setBlur(read("blur"));
    setRadius(read("radius"));
    setBordercolor(read("bordercolor"));
    setBorderwidth(read("borderwidth"));
    setBorder(read("border"));
    setElevation(read("elevation"));
    setShadowcolor(read("shadowcolor"));
    setShadowy(read("shadowy"));
    setShadowx(read("shadowx"));
    setLayout(read("layout"));
    setCenter(read("center"));
    setWrap(read("wrap"));
    setExpand(read("expand"));
}

// Covers the same five properties that are set through setLiteralProperty; keep the two in step,
// or a lookup of a new one falls through to the base. The table takes only text slots, as the
// other two have different types.
bool BoxModel::makeOnLookup(QStringView property) {
    const std::pair<QStringView, std::shared_ptr<StringObservable>*> texts[] = {
        {u"layout", &m_layout},
        {u"radius", &m_radius},
        {u"border", &m_border},
    };
    for (const auto& [name, slot] : texts)
        if (property == name)
            return makeLate(*slot, name.toString());
    if (property == u"expand")
        return makeLate(m_expand, QStringLiteral("expand"));
    if (property == u"bordercolor")
        return makeLate(m_bordercolor, QStringLiteral("bordercolor"));
    return DecoratedWidgetModel::makeOnLookup(property);
}

// The default comes from the constructor, so different kinds of box can differ when nothing is
// set.
bool BoxModel::expand() const {
    return boolIn(m_expand).value_or(m_expandDefault);
}

std::optional<QString> BoxModel::layout() const {
    const auto text = textIn(m_layout);
    return text ? std::optional(text->trimmed().toLower()) : std::nullopt;
}

// Stays empty when unset, so widgetAlignment can pass on the difference between unset and false.
std::optional<bool> BoxModel::center() const {
    return slotBool(m_extra.read().center);
}

bool BoxModel::wrap() const {
    return slotBool(m_extra.read().wrap).value_or(false);
}

bool BoxModel::blur() const {
    return slotBool(m_extra.read().blur).value_or(false);
}

QString BoxModel::start() const {
    return slotText(m_extra.read().start).value_or(QStringLiteral("top")).toLower();
}

QString BoxModel::end() const {
    return slotText(m_extra.read().end).value_or(QStringLiteral("bottom")).toLower();
}

std::optional<QString> BoxModel::radius() const {
    const auto text = textIn(m_radius);
    return text ? std::optional(text->toLower()) : std::nullopt;
}

Value BoxModel::bordercolor() const {
    return valueIn(m_bordercolor);
}

// A width that is set wins even when the border is "none". Otherwise the border decides: "all"
// gives 1, while "none" in any case gives 0, since border returns lower case.
double BoxModel::borderwidth() const {
    if (const auto w = slotReal(m_extra.read().borderwidth))
        return *w;
    return border() != QLatin1String("none") ? 1 : 0;
}

QString BoxModel::border() const {
    return textIn(m_border).value_or(QStringLiteral("none")).toLower();
}

// The default applies both when the slot was not made and when it holds no value.
Value BoxModel::shadowcolor() const {
    const Value v = m_extra.read().shadowcolor ? m_extra.read().shadowcolor->get() : Value();
    return v.isNone() ? Color::value(kDefaultShadow) : v;
}

std::optional<double> BoxModel::elevation() const {
    return slotReal(m_extra.read().elevation);
}

double BoxModel::shadowx() const {
    return slotReal(m_extra.read().shadowx).value_or(4);
}

double BoxModel::shadowy() const {
    return slotReal(m_extra.read().shadowy).value_or(4);
}

void BoxModel::setExpand(const Value& value) {
    setLiteralProperty(m_expand, QStringLiteral("expand"), value);
}

void BoxModel::setLayout(const Value& value) {
    setLiteralProperty(m_layout, QStringLiteral("layout"), value);
}

// slotFor is told whether the value is empty and may answer null, in which case nothing is set.
// The other setters for Extra follow the same pattern, so the null check has to stay in each.
void BoxModel::setCenter(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::center, value.isNone()))
        setProperty(*slot, QStringLiteral("center"), value);
}

void BoxModel::setWrap(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::wrap, value.isNone()))
        setProperty(*slot, QStringLiteral("wrap"), value);
}

void BoxModel::setBlur(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::blur, value.isNone()))
        setProperty(*slot, QStringLiteral("blur"), value);
}

void BoxModel::setStart(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::start, value.isNone()))
        setProperty(*slot, QStringLiteral("start"), value);
}

void BoxModel::setEnd(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::end, value.isNone()))
        setProperty(*slot, QStringLiteral("end"), value);
}

void BoxModel::setRadius(const Value& value) {
    setLiteralProperty(m_radius, QStringLiteral("radius"), value);
}

void BoxModel::setBordercolor(const Value& value) {
    setLiteralProperty(m_bordercolor, QStringLiteral("bordercolor"), value);
}

void BoxModel::setBorderwidth(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::borderwidth, value.isNone()))
        setProperty(*slot, QStringLiteral("borderwidth"), value);
}

void BoxModel::setBorder(const Value& value) {
    setLiteralProperty(m_border, QStringLiteral("border"), value);
}

void BoxModel::setShadowcolor(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::shadowcolor, value.isNone()))
        setProperty(*slot, QStringLiteral("shadowcolor"), value);
}

void BoxModel::setElevation(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::elevation, value.isNone()))
        setProperty(*slot, QStringLiteral("elevation"), value);
}

void BoxModel::setShadowx(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::shadowx, value.isNone()))
        setProperty(*slot, QStringLiteral("shadowx"), value);
}

void BoxModel::setShadowy(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::shadowy, value.isNone()))
        setProperty(*slot, QStringLiteral("shadowy"), value);
}

// Trims and lowers the text itself because callers may pass it raw: " Row " gives row. Missing and
// unknown words both give the caller's default.
LayoutType BoxModel::getLayoutType(const std::optional<QString>& text, LayoutType defaultLayout) {
    if (!text)
        return defaultLayout;
    const QString word = text->trimmed().toLower();
    if (word == QLatin1String("col") || word == QLatin1String("column"))
        return LayoutType::column;
    if (word == QLatin1String("row"))
        return LayoutType::row;
    if (word == QLatin1String("stack"))
        return LayoutType::stack;
    return defaultLayout;
}

LayoutType BoxModel::layoutType() const {
    return getLayoutType(layout(), LayoutType::column);
}

WidgetAlignment BoxModel::widgetAlignment() const {
    return WidgetAlignment(layoutType(), center(), halign(), valign());
}

// A bound on one axis cancels expansion on that axis only: an expanding box with a bounded width
// can still expand vertically.
bool BoxModel::expandHorizontally() const {
    return expand() && !hasBoundedWidth();
}

bool BoxModel::expandVertically() const {
    return expand() && !hasBoundedHeight();
}

// Corners run clockwise from the top right. "10,20" gives 10 at the top right, 20 at the bottom
// right and 0 at the other two; "8" gives 8 everywhere. A piece that does not read as a number
// counts as 0. The index must not be negative, as only the upper end is checked.
double BoxModel::radiusAt(int index) const {
    const std::optional<QString> text = radius();
    if (!text)
        return 0;
    const QStringList pieces = text->split(QLatin1Char(','));
    // One piece rounds every corner.
    if (pieces.size() == 1)
        index = 0;
    if (index >= pieces.size())
        return 0;
    return S::toDouble(Value(pieces[index])).value_or(0);
}

double BoxModel::radiusTopRight() const {
    return radiusAt(0);
}

double BoxModel::radiusBottomRight() const {
    return radiusAt(1);
}

double BoxModel::radiusBottomLeft() const {
    return radiusAt(2);
}

double BoxModel::radiusTopLeft() const {
    return radiusAt(3);
}

// The order here differs from that of the text: "1,2,3,4" becomes {4, 1, 3, 2}.
BorderRadius BoxModel::borderRadius() const {
    return {radiusTopLeft(), radiusTopRight(), radiusBottomLeft(), radiusBottomRight()};
}

// Names ViewableWidgetModel directly, so an override in DecoratedWidgetModel would be passed over.
std::vector<ViewableWidgetModel*> BoxModel::inflate() {
    return ViewableWidgetModel::inflate();
}

} // namespace vyn
