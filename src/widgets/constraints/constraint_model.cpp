/*
 * Holds a widget's width, height, limits and flex, and works out real lengths from them. A size or
 * limit is either a fixed number in a slot or a percentage in a field beside it; sizeHook and
 * setLimit sort incoming values into the two. getWidth and getHeight combine both kinds with a
 * reference length from the caller. The myMax methods find the available length by asking the last
 * layout constraints, the model's own values and the parent chain, with the screen as a fallback
 * in some of them.
 */
#include "widgets/constraints/constraint_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "layout/screen_size.h"
#include "observable/binding.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/viewable/viewable_widget_model.h"
#include "widgets/widget/widget_runtime.h"

#include <cmath>
#include <limits>

namespace vyn {

namespace {

/// The number before the first "%" of a percentage text.
std::optional<double> percentageOf(const Value& value) {
    // The result is in whole percent: "50%" gives 50, and resolve and limitOf divide by 100.
    const QString text = value.toText();
    return S::toDouble(Value(text.left(text.indexOf(QLatin1Char('%')))));
}

// A missing value, an infinity and a NaN all fail, which sends the callers on to their next
// source.
bool isFinite(std::optional<double> v) {
    return v && std::isfinite(*v);
}

} // namespace

ConstraintModel::ConstraintModel(WidgetModel* parent, const QString& id, std::shared_ptr<Scope> scope)
    : WidgetModel(parent, id, std::move(scope)) {}

// The limits and flexfit, kept apart from the model's main fields. Each limit is a pair of an
// observable for the fixed number and a percentage, and limitOf prefers the fixed number.
struct ConstraintModel::Extra : ModelPartBase {
    std::shared_ptr<StringObservable> flexfit;
    std::optional<double> minWidthPercentage;
    std::shared_ptr<DoubleObservable> minwidth;
    std::optional<double> maxWidthPercentage;
    std::shared_ptr<DoubleObservable> maxwidth;
    std::optional<double> minHeightPercentage;
    std::shared_ptr<DoubleObservable> minheight;
    std::optional<double> maxHeightPercentage;
    std::shared_ptr<DoubleObservable> maxheight;
};

ConstraintModel::~ConstraintModel() {
    // The size hooks live in observables the scope may keep after the model is gone.
    *aliveFlag() = false;
}

void ConstraintModel::deserialize(const XmlElement& element) {
    WidgetModel::deserialize(element);
    readSizes(element);
}

// A missing attribute is passed on as none. On a first reading the sizes are set before the limits
// exist, so sizeHook cannot clamp them yet; getWidth and getHeight clamp again. With width 50 and
// minwidth 100, the stored width stays 50 and getWidth gives 100.
void ConstraintModel::readSizes(const XmlElement& element) {
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) {
        const std::optional<QString> text = Xml::get(node, QLatin1StringView(name));
        return text ? Value(*text) : Value();
    };
    setWidth(read("width"));
    setHeight(read("height"));
    setMinWidth(read("minwidth"));
    setMaxWidth(read("maxwidth"));
    setMinHeight(read("minheight"));
    setMaxHeight(read("maxheight"));
}

// An empty slot and a slot holding something other than a number both read as none.
std::optional<double> ConstraintModel::valueOf(const std::shared_ptr<DoubleObservable>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isNumber() ? std::optional(v.toNumber()) : std::nullopt;
}

std::optional<double> ConstraintModel::width() const {
    return realIn(m_width);
}

std::optional<double> ConstraintModel::height() const {
    return realIn(m_height);
}

void ConstraintModel::setWidth(const Value& value) {
    setSize(Dimension::width, value);
}

void ConstraintModel::setHeight(const Value& value) {
    setSize(Dimension::height, value);
}

QString ConstraintModel::sizeProperty(Dimension dimension) {
    return dimension == Dimension::width ? QStringLiteral("width") : QStringLiteral("height");
}

// The setter sends values written to the size observable through sizeHook. Each place that makes
// such an observable must pass this spec, or percentages and limits would be ignored on later
// writes.
WidgetModel::AttributeSpec ConstraintModel::sizeSpec(Dimension dimension) {
    AttributeSpec spec;
    // The model's life is held weakly, as its listeners hold it: a strong hold here would keep it.
    spec.setter = [this, alive = std::weak_ptr<bool>(aliveFlag()), dimension](const Value& v) {
        // The flag is tested as well as locked, since another holder may keep it after the
        // destructor has set it to false. Once the model is gone, `this` must not be used and the
        // value passes unchanged.
        const std::shared_ptr<bool> life = alive.lock();
        return life && *life ? sizeHook(dimension, v) : v;
    };
    return spec;
}

// Takes one of three ways: a size already held is set again, a literal may be kept as a plain
// value, and anything else gets an observable. None is ignored while nothing is held.
void ConstraintModel::setSize(Dimension dimension, const Value& value) {
    std::shared_ptr<DoubleObservable>& slot = dimension == Dimension::width ? m_width : m_height;
    if (holds(slot)) {
        // The binding text itself (as the second reading of the sizes hands it over) would fail the real
        // conversion after the hook had dropped a percentage the binding gave: the observable already
        // follows its bindings, so there is nothing to set.
        if (!isComputed(value))
            setLiteralProperty(slot, sizeProperty(dimension), value, sizeSpec(dimension));
        return;
    }
    if (value.isNone())
        return;
    // A literal needs no observable until somebody looks the property up by name, which is when
    // makeOnLookup makes one.
    if (keepsPlain() && !isComputed(value)) {
        // What the observable below would hold: its first value converted, then put through the hook.
        m_quietHook = true;
        // The hook has to come before the conversion because it needs the percent sign: "50%" puts
        // 50 into the percentage field and leaves none to store.
        const Value hooked = sizeHook(dimension, value);
        m_quietHook = false;
        // If the hooked value does not convert, the value as given is tried; if that fails too,
        // none is kept.
        std::optional<Value> stored = plainConversion<DoubleObservable>(hooked);
        if (!stored)
            stored = plainConversion<DoubleObservable>(value);
        keepPlain(&slot, stored.value_or(Value()));
        return;
    }
    slot = DoubleObservable::create(attributeKey(sizeProperty(dimension)), value,
                                    observableOptions(sizeSpec(dimension)));
    // A literal first value passes only the conversion at creation: this puts it through the hook. A
    // computed one went through the hook already.
    if (!isComputed(value)) {
        // The slot exists by now, so the hook could notify listeners during this first write. The
        // flag must be cleared straight afterwards, or later changes of the percentage would go
        // unreported.
        m_quietHook = true;
        slot->set(value, false);
        m_quietHook = false;
    }
}

// Width and height pass the same spec as in setSize, so an observable made late still runs the
// hook. Flex has no hook, and other names go to the base class.
bool ConstraintModel::makeOnLookup(QStringView property) {
    if (property == u"width")
        return makeLate(m_width, sizeProperty(Dimension::width), sizeSpec(Dimension::width));
    if (property == u"height")
        return makeLate(m_height, sizeProperty(Dimension::height), sizeSpec(Dimension::height));
    if (property == u"flex")
        return makeLate(m_flex, QStringLiteral("flex"));
    return WidgetModel::makeOnLookup(property);
}

// Splits a written size into its two forms. A percentage goes into the side field and none is
// returned for storing; a number is clamped and returned; anything else passes unchanged. Writing
// "50%" and then 200 first sets the percentage to 50, then clears it and returns 200.
Value ConstraintModel::sizeHook(Dimension dimension, const Value& value) {
    const bool isWidth = dimension == Dimension::width;
    std::optional<double>& percentage = isWidth ? m_widthPercentage : m_heightPercentage;
    const std::optional<double> before = percentage;
    // Cleared for each kind of value, because a percentage left behind would keep the axis bounded
    // after the fixed size was removed.
    percentage.reset();

    Value result = value;
    if (S::isPercentage(value)) {
        percentage = percentageOf(value);
        result = Value();
    } else if (S::isNumber(value)) {
        const double first = S::toDouble(value).value_or(0);
        double d = first;
        const Extra& extra = m_extra.read();
        // Only fixed limits can apply here, since a percentage limit needs a reference length;
        // getWidth and getHeight bring those in later.
        const std::optional<double> min = valueOf(isWidth ? extra.minwidth : extra.minheight);
        const std::optional<double> max = valueOf(isWidth ? extra.maxwidth : extra.maxheight);
        if (min && d < *min)
            d = *min;
        // The maximum is applied after the minimum and so wins a conflict: with min 200 and max
        // 100, a value of 50 becomes 200 and then 100.
        if (max && d > *max)
            d = *max;
        if (d < 0)
            d = 0;
        // A number within its limits keeps its original form, so a numeric text stays a text until
        // the observable converts it.
        if (d != first)
            result = Value(d);
    }

    // A switch between percentages (or from a percentage to none) may leave the stored fixed value as
    // it was, so the observable would tell nobody: the views must still learn of the new size.
    const std::shared_ptr<DoubleObservable>& slot = isWidth ? m_width : m_height;
    if (slot && !m_quietHook && before != percentage) {
        // Tells the listeners only when the value to be stored equals the stored one in content
        // and kind. Going from "50%" to "60%" returns none both times, so the observable has no
        // change to report.
        const std::optional<Value> converted = slot->to(result);
        if (converted && *converted == slot->storedValue() && converted->kind() == slot->storedValue().kind())
            notifyListeners(slot->key(), *converted);
    }
    return result;
}

// Gives the fixed limit only; getMinWidth also works out a percentage.
std::optional<double> ConstraintModel::minWidth() const {
    return valueOf(m_extra.read().minwidth);
}

std::optional<double> ConstraintModel::maxWidth() const {
    return valueOf(m_extra.read().maxwidth);
}

std::optional<double> ConstraintModel::minHeight() const {
    return valueOf(m_extra.read().minheight);
}

std::optional<double> ConstraintModel::maxHeight() const {
    return valueOf(m_extra.read().maxheight);
}

std::optional<double> ConstraintModel::minWidthPercentage() const {
    return m_extra.read().minWidthPercentage;
}

std::optional<double> ConstraintModel::maxWidthPercentage() const {
    return m_extra.read().maxWidthPercentage;
}

std::optional<double> ConstraintModel::minHeightPercentage() const {
    return m_extra.read().minHeightPercentage;
}

std::optional<double> ConstraintModel::maxHeightPercentage() const {
    return m_extra.read().maxHeightPercentage;
}

// None leaves a limit as it is, so a limit cannot be removed this way. Limits have no hook like
// the sizes, so the percentage is split off here before the observable gets the value. Minimum and
// maximum are not compared with each other; resolve settles that.
void ConstraintModel::setLimit(std::shared_ptr<DoubleObservable>& slot, std::optional<double>& percentage,
                               const QString& property, const Value& value) {
    if (value.isNone())
        return;
    Value v = value;
    if (S::isPercentage(value)) {
        percentage = percentageOf(value);
        v = Value();
    } else {
        percentage.reset();
    }
    if (!slot)
        slot = DoubleObservable::create(attributeKey(property), v, observableOptions({}));
    else if (!v.isNone())
        slot->set(v);
}

void ConstraintModel::setMinWidth(const Value& value) {
    // Checked before m_extra.get(), so a missing attribute never asks for the writable extra part;
    // the same check in setLimit would come too late for that.
    if (value.isNone())
        return;
    Extra& extra = m_extra.get();
    setLimit(extra.minwidth, extra.minWidthPercentage, QStringLiteral("minwidth"), value);
}

void ConstraintModel::setMaxWidth(const Value& value) {
    if (value.isNone())
        return;
    Extra& extra = m_extra.get();
    setLimit(extra.maxwidth, extra.maxWidthPercentage, QStringLiteral("maxwidth"), value);
}

void ConstraintModel::setMinHeight(const Value& value) {
    if (value.isNone())
        return;
    Extra& extra = m_extra.get();
    setLimit(extra.minheight, extra.minHeightPercentage, QStringLiteral("minheight"), value);
}

void ConstraintModel::setMaxHeight(const Value& value) {
    if (value.isNone())
        return;
    Extra& extra = m_extra.get();
    setLimit(extra.maxheight, extra.maxHeightPercentage, QStringLiteral("maxheight"), value);
}

std::optional<qint64> ConstraintModel::flex() const {
    return intIn(m_flex);
}

void ConstraintModel::setFlexValue(const Value& value) {
    setLiteralProperty(m_flex, QStringLiteral("flex"), value);
}

void ConstraintModel::setFlex(qint64 flex) {
    // A flex already held is turned into its observable first; a new one is created only if there
    // is still none.
    makeLate(m_flex, QStringLiteral("flex"));
    if (!m_flex) {
        // Created quietly: the listener joins after creation, which would otherwise notify it.
        m_flex = IntegerObservable::create(attributeKey(QStringLiteral("flex")), Value(),
                                           observableOptions({.listen = false}));
        m_flex->registerListener(propertyListener());
    }
    m_flex->set(Value(flex), false);
}

std::optional<QString> ConstraintModel::flexfit() const {
    const auto& slot = m_extra.read().flexfit;
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isText() ? std::optional(v.toText()) : std::nullopt;
}

void ConstraintModel::setFlexfit(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::flexfit, value.isNone()))
        setProperty(*slot, QStringLiteral("flexfit"), value);
}

// Case and outer spaces do not matter: " Tight " means tight. A missing or unknown word gives none
// and leaves the choice to the caller.
std::optional<FlexFit> ConstraintModel::flexFit() const {
    const QString word = flexfit().value_or(QString()).toLower().trimmed();
    if (word == QLatin1String("loose"))
        return FlexFit::loose;
    if (word == QLatin1String("tight"))
        return FlexFit::tight;
    return std::nullopt;
}

// Tests whether a size is present, not its number, so a width of 0 is bounded too. Limits alone do
// not bound the axis.
bool ConstraintModel::hasBoundedWidth() const {
    return width() || m_widthPercentage;
}

bool ConstraintModel::hasBoundedHeight() const {
    return height() || m_heightPercentage;
}

// A fixed limit wins; the percentage counts only without one and with a known reference. 25
// percent of 400 gives 100. Negative results become 0, and none means no limit.
std::optional<double> ConstraintModel::limitOf(const std::shared_ptr<DoubleObservable>& slot,
                                               const std::optional<double>& percentage,
                                               std::optional<double> reference) {
    std::optional<double> v = valueOf(slot);
    if (!v && percentage && reference)
        v = *percentage / 100 * *reference;
    if (v && *v < 0)
        v = 0;
    return v;
}

std::optional<double> ConstraintModel::getMinWidth(std::optional<double> reference) const {
    const Extra& extra = m_extra.read();
    return limitOf(extra.minwidth, extra.minWidthPercentage, reference);
}

std::optional<double> ConstraintModel::getMaxWidth(std::optional<double> reference) const {
    const Extra& extra = m_extra.read();
    return limitOf(extra.maxwidth, extra.maxWidthPercentage, reference);
}

std::optional<double> ConstraintModel::getMinHeight(std::optional<double> reference) const {
    const Extra& extra = m_extra.read();
    return limitOf(extra.minheight, extra.minHeightPercentage, reference);
}

std::optional<double> ConstraintModel::getMaxHeight(std::optional<double> reference) const {
    const Extra& extra = m_extra.read();
    return limitOf(extra.maxheight, extra.maxHeightPercentage, reference);
}

// An unbounded axis gives none, so the caller has to size it by other means. Otherwise 50 percent
// of 800 gives 400, and a maximum of 300 cuts it to 300. As in sizeHook the maximum beats the
// minimum, and the result is never negative.
std::optional<double> ConstraintModel::resolve(bool bounded, std::optional<double> fixed,
                                               std::optional<double> percentage, double reference,
                                               std::optional<double> min, std::optional<double> max) {
    if (!bounded)
        return std::nullopt;
    double w = fixed ? *fixed : percentage.value_or(0) / 100 * reference;
    if (min && w < *min)
        w = *min;
    if (max && w > *max)
        w = *max;
    if (w < 0)
        w = 0;
    return w;
}

// One reference serves the size and its percentage limits: at 400, a width of 50% is 200 and a
// minwidth of 25% is 100, so the result is 200.
std::optional<double> ConstraintModel::getWidth(double reference) const {
    return resolve(hasBoundedWidth(), width(), m_widthPercentage, reference, getMinWidth(reference),
                   getMaxWidth(reference));
}

std::optional<double> ConstraintModel::getHeight(double reference) const {
    return resolve(hasBoundedHeight(), height(), m_heightPercentage, reference, getMinHeight(reference),
                   getMaxHeight(reference));
}

// Carries only fixed numbers, as there is no reference here to turn percentages into lengths.
Constraints ConstraintModel::constraints() const {
    Constraints c;
    c.setWidth(width());
    c.setMinWidth(minWidth());
    c.setMaxWidth(maxWidth());
    c.setHeight(height());
    c.setMinHeight(minHeight());
    c.setMaxHeight(maxHeight());
    return c;
}

// The screen length caps an axis only when it has neither a size nor a maximum of its own.
Constraints ConstraintModel::tightestOrDefault() const {
    Constraints c = constraints();
    if (!c.height() && !c.maxHeight())
        c.setMaxHeight(screenHeight());
    if (!c.width() && !c.maxWidth())
        c.setMaxWidth(screenWidth());
    return c;
}

// While the screen size is still 0, the default above would squeeze the widget to nothing. A
// maximum of 0 is therefore dropped when it came from the screen, while a 0 set on the model
// itself stays.
Constraints ConstraintModel::tightestOrKnownScreen() const {
    Constraints c = tightestOrDefault();
    if (c.maxWidth() == 0.0 && !maxWidth())
        c.setMaxWidth(std::nullopt);
    if (c.maxHeight() == 0.0 && !maxHeight())
        c.setMaxHeight(std::nullopt);
    return c;
}

// The myMax methods and the percentage references read these first, so they reflect the last
// layout pass that called this.
void ConstraintModel::setLayoutConstraints(const BoxConstraints& constraints) {
    m_layoutConstraints.setMinWidth(constraints.minWidth);
    m_layoutConstraints.setMaxWidth(constraints.maxWidth);
    m_layoutConstraints.setMinHeight(constraints.minHeight);
    m_layoutConstraints.setMaxHeight(constraints.maxHeight);
}

// Takes the first answer among the finite layout maximum, the own width, the own maximum and the
// parent's result, which searches in the same way further up. With an infinite layout maximum, no
// width and a maxwidth of 600 the answer is 600. A parent that is not viewable ends the search
// with 0.
double ConstraintModel::myMaxWidth() const {
    if (const auto v = m_layoutConstraints.maxWidth(); isFinite(v))
        return *v;
    if (const auto v = width())
        return *v;
    if (const auto v = maxWidth())
        return *v;
    if (const auto* parentModel = dynamic_cast<const ViewableWidgetModel*>(parent()))
        return parentModel->myMaxWidth();
    return 0;
}

double ConstraintModel::myMaxHeight() const {
    if (const auto v = m_layoutConstraints.maxHeight(); isFinite(v))
        return *v;
    if (const auto v = height())
        return *v;
    if (const auto v = maxHeight())
        return *v;
    if (const auto* parentModel = dynamic_cast<const ViewableWidgetModel*>(parent()))
        return parentModel->myMaxHeight();
    return 0;
}

// The own width and maximum are not tested for infinity in myMaxWidth, so an infinite result can
// arrive here and is replaced by the screen width. A result of 0 is passed on.
double ConstraintModel::myMaxWidthOrDefault() const {
    const double w = myMaxWidth();
    return w == kInfinity ? screenWidth() : w;
}

double ConstraintModel::myMaxHeightOrDefault() const {
    const double h = myMaxHeight();
    return h == kInfinity ? screenHeight() : h;
}

// The own width is left out, unlike in myMaxWidth, so a percentage is not measured against the
// widget's own size. The parent is asked before the own maximum, which counts only without a
// viewable parent.
double ConstraintModel::myMaxWidthForPercentage() const {
    if (const auto v = m_layoutConstraints.maxWidth(); isFinite(v))
        return *v;
    if (const auto* parentModel = dynamic_cast<const ViewableWidgetModel*>(parent()))
        return parentModel->myMaxWidth();
    if (const auto v = maxWidth(); v && *v != kInfinity)
        return *v;
    return screenWidth();
}

// Differs from the width: an own maximum of infinity overrides the layout's limit. With a layout
// maximum of 500, an infinite maxheight and a parent that gives 900, the reference is 900, not
// 500.
double ConstraintModel::calculatedMaxHeightForPercentage() const {
    const std::optional<double> own = maxHeight();
    if (const auto v = m_layoutConstraints.maxHeight(); isFinite(v) && !(own && *own == kInfinity))
        return *v;
    if (const auto* parentModel = dynamic_cast<const ViewableWidgetModel*>(parent()))
        return parentModel->myMaxHeight();
    if (own && *own != kInfinity)
        return *own;
    return screenHeight();
}

// The runtime's width counts only when above 0; until then ScreenSize supplies it.
double ConstraintModel::screenWidth() {
    const double w = WidgetRuntime::instance().screenWidth();
    return w > 0 ? w : ScreenSize::get().width;
}

double ConstraintModel::screenHeight() {
    const double h = WidgetRuntime::instance().screenHeight();
    return h > 0 ? h : ScreenSize::get().height;
}

} // namespace vyn
