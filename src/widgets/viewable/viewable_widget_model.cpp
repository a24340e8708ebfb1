/*
 * Gives every drawable element its visibility, alignment, margins, padding, view geometry and
 * animations. Deserialising reads the attributes, then takes the tooltip and animations out of the
 * child list. Later the view reports back: setViewGeometry stores where it lies, and
 * onVisibilityChanged stores how much of it shows and runs the onscreen and offscreen events. Less
 * common properties live in a separate part, Extra, which getters reach through read and writers
 * through get or slotFor. Tooltip and animations must be disposed here, because the child list no
 * longer holds them.
 */
#include "widgets/viewable/viewable_widget_model.h"

#include "observable/observables/slot_value.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

#include <algorithm>

namespace vyn {

namespace {

Value read(const pugi::xml_node& node, const char* name) {
    const std::optional<QString> text = Xml::get(node, QLatin1StringView(name));
    return text ? Value(*text) : Value();
}

Value readAttribute(const pugi::xml_node& node, const char* name) {
    const std::optional<QString> text = Xml::attribute(node, QLatin1StringView(name));
    return text ? Value(*text) : Value();
}

// An unset, zero, negative or NaN side counts as 0, so insets never shrink below nothing.
double side(std::optional<double> v) {
    return v && *v > 0 ? *v : 0;
}

} // namespace

// Holds what many elements leave unset. An empty pointer means that the property has no
// observable, and the getters then answer with an empty optional.
struct ViewableWidgetModel::Extra : ModelPartBase {
    WidgetModel::Ptr tooltip;
    std::optional<std::vector<WidgetModel::Ptr>> animations;
    std::shared_ptr<DoubleObservable> viewWidth;
    std::shared_ptr<DoubleObservable> viewHeight;
    std::shared_ptr<DoubleObservable> viewX;
    std::shared_ptr<DoubleObservable> viewY;
    std::shared_ptr<StringObservable> onscreen;
    std::shared_ptr<StringObservable> offscreen;
    std::shared_ptr<DoubleObservable> visibleArea;
    std::shared_ptr<DoubleObservable> visibleHeight;
    std::shared_ptr<DoubleObservable> visibleWidth;
    std::shared_ptr<DoubleObservable> marginTop;
    std::shared_ptr<DoubleObservable> marginRight;
    std::shared_ptr<DoubleObservable> marginBottom;
    std::shared_ptr<DoubleObservable> marginLeft;
    double lastVisibleArea = 0;
    // True from the onscreen event until the offscreen event, so the two alternate.
    bool onscreenFired = false;
};

ViewableWidgetModel::~ViewableWidgetModel() = default;

void ViewableWidgetModel::deserialize(const XmlElement& element) {
    ConstraintModel::deserialize(element);
    readViewableAttributes(element);
}

void ViewableWidgetModel::readViewableAttributes(const XmlElement& element) {
    const pugi::xml_node node = element.node();

    // Read again now that the minimum and maximum exist, so a literal size is clamped against them.
    readSizes(element);

    setVisible(read(node, "visible"));
    setEnabled(read(node, "enabled"));
    setHalign(read(node, "halign"));
    setValign(read(node, "valign"));
    setFlexValue(read(node, "flex"));
    setFlexfit(read(node, "flexfit"));
    setOnscreen(read(node, "onscreen"));
    setOffscreen(read(node, "offscreen"));

    // Creates a geometry observable only when something is bound to its key and it does not exist
    // yet, so reading the element again keeps the first one. It starts without a value;
    // setViewGeometry fills it in.
    const auto bindIfBound = [this](std::shared_ptr<DoubleObservable> Extra::*member, const char* name) {
        const QString property = QString::fromLatin1(name);
        if (!(m_extra.read().*member) && isBound(attributeKey(property)))
            m_extra.get().*member = DoubleObservable::create(attributeKey(property), Value(),
                                                             observableOptions({.listen = false}));
    };
    bindIfBound(&Extra::viewWidth, "viewwidth");
    bindIfBound(&Extra::viewHeight, "viewheight");
    bindIfBound(&Extra::viewX, "viewx");
    bindIfBound(&Extra::viewY, "viewy");

    // Must come after visible, onscreen and offscreen are set, because it reads all three.
    // Tracking is on when the element is visible at this moment and has a non-empty event string
    // or a binding to one of the visible shares.
    m_tracksVisibility = visible() && (!S::isNullOrEmpty(onscreen() ? Value(*onscreen()) : Value()) ||
                                       !S::isNullOrEmpty(offscreen() ? Value(*offscreen()) : Value()) ||
                                       isBound(attributeKey(QStringLiteral("visiblearea"))) ||
                                       isBound(attributeKey(QStringLiteral("visibleheight"))) ||
                                       isBound(attributeKey(QStringLiteral("visiblewidth"))));

    // The alternative spellings are tried only while the earlier one is absent: margin wins over
    // margins, and pad wins over padding, which wins over padd.
    Value margin = readAttribute(node, "margin");
    if (margin.isNone())
        margin = readAttribute(node, "margins");
    setMargins(margin);

    Value padding = readAttribute(node, "pad");
    if (padding.isNone())
        padding = readAttribute(node, "padding");
    if (padding.isNone())
        padding = readAttribute(node, "padd");
    setPadding(padding);
    // The class-qualified call runs this class's own step, whatever a subclass overrides.
    ViewableWidgetModel::childrenBuilt();
}

// Covers the same eight properties that the setters below store with setLiteralProperty. Margins
// are not among them, since they go through setProperty. Names are compared exactly, so the caller
// must pass them in lower case; others go to the base class.
bool ViewableWidgetModel::makeOnLookup(QStringView property) {
    const std::pair<QStringView, std::shared_ptr<DoubleObservable>*> paddings[] = {
        {u"paddingtop", &m_paddingTop},
        {u"paddingright", &m_paddingRight},
        {u"paddingbottom", &m_paddingBottom},
        {u"paddingleft", &m_paddingLeft},
    };
    for (const auto& [name, slot] : paddings)
        if (property == name)
            return makeLate(*slot, name.toString());
    if (property == u"halign")
        return makeLate(m_halign, QStringLiteral("halign"));
    if (property == u"valign")
        return makeLate(m_valign, QStringLiteral("valign"));
    if (property == u"visible")
        return makeLate(m_visible, QStringLiteral("visible"));
    if (property == u"enabled")
        return makeLate(m_enabled, QStringLiteral("enabled"));
    return ConstraintModel::makeOnLookup(property);
}

void ViewableWidgetModel::childrenBuilt() {
    // The overlay tooltip and the animations wrap the view instead of being drawn as children.
    for (const WidgetModel::Ptr& child : children()) {
        if (ElementFactory::isExactly(child.get(), QStringLiteral("TooltipModel"))) {
            m_extra.get().tooltip = child;
            // The tooltip is stored first, so it stays alive when the child list lets go of it.
            // The removal takes out every child of that exact type, and the loop ends at once
            // instead of walking on through a changed list.
            removeChildrenOfExactType(typeid(*child));
            break;
        }
    }
    for (const WidgetModel::Ptr& child : children()) {
        if (dynamic_cast<IAnimationModel*>(child.get())) {
            auto& animations = m_extra.get().animations;
            if (!animations)
                animations.emplace();
            animations->push_back(child);
        }
    }
    // Removal waits until all animations are collected, so the list is not changed while the loop
    // above walks it. Two animations of one type are both gone after the first call, and the
    // second call finds nothing.
    for (const WidgetModel::Ptr& animation : ViewableWidgetModel::animations())
        removeChildrenOfExactType(typeid(*animation));
}

bool ViewableWidgetModel::visible() const {
    return boolIn(m_visible).value_or(true);
}

bool ViewableWidgetModel::enabled() const {
    return boolIn(m_enabled).value_or(true);
}

std::optional<QString> ViewableWidgetModel::halign() const {
    return textIn(m_halign);
}

std::optional<QString> ViewableWidgetModel::valign() const {
    return textIn(m_valign);
}

std::optional<double> ViewableWidgetModel::marginTop() const {
    return slotReal(m_extra.read().marginTop);
}

std::optional<double> ViewableWidgetModel::marginRight() const {
    return slotReal(m_extra.read().marginRight);
}

std::optional<double> ViewableWidgetModel::marginBottom() const {
    return slotReal(m_extra.read().marginBottom);
}

std::optional<double> ViewableWidgetModel::marginLeft() const {
    return slotReal(m_extra.read().marginLeft);
}

std::optional<double> ViewableWidgetModel::paddingTop() const {
    return realIn(m_paddingTop);
}

std::optional<double> ViewableWidgetModel::paddingRight() const {
    return realIn(m_paddingRight);
}

std::optional<double> ViewableWidgetModel::paddingBottom() const {
    return realIn(m_paddingBottom);
}

std::optional<double> ViewableWidgetModel::paddingLeft() const {
    return realIn(m_paddingLeft);
}

EdgeInsets ViewableWidgetModel::marginInsets() const {
    // EdgeInsets takes left, top, right, bottom, whereas setSizeList hands out top, right, bottom,
    // left.
    return {side(marginLeft()), side(marginTop()), side(marginRight()), side(marginBottom())};
}

EdgeInsets ViewableWidgetModel::paddingInsets() const {
    return {side(paddingLeft()), side(paddingTop()), side(paddingRight()), side(paddingBottom())};
}

void ViewableWidgetModel::setVisible(const Value& value) {
    setLiteralProperty(m_visible, QStringLiteral("visible"), value);
}

void ViewableWidgetModel::setEnabled(const Value& value) {
    setLiteralProperty(m_enabled, QStringLiteral("enabled"), value);
}

void ViewableWidgetModel::setHalign(const Value& value) {
    setLiteralProperty(m_halign, QStringLiteral("halign"), value);
}

void ViewableWidgetModel::setValign(const Value& value) {
    setLiteralProperty(m_valign, QStringLiteral("valign"), value);
}

void ViewableWidgetModel::setMarginTop(const Value& value) {
    // slotFor is told whether the value is empty and may give no slot; then there is nothing to
    // set. The other margin setters work the same way.
    if (auto* slot = m_extra.slotFor(&Extra::marginTop, value.isNone()))
        setProperty(*slot, QStringLiteral("margintop"), value);
}

void ViewableWidgetModel::setMarginRight(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::marginRight, value.isNone()))
        setProperty(*slot, QStringLiteral("marginright"), value);
}

void ViewableWidgetModel::setMarginBottom(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::marginBottom, value.isNone()))
        setProperty(*slot, QStringLiteral("marginbottom"), value);
}

void ViewableWidgetModel::setMarginLeft(const Value& value) {
    if (auto* slot = m_extra.slotFor(&Extra::marginLeft, value.isNone()))
        setProperty(*slot, QStringLiteral("marginleft"), value);
}

void ViewableWidgetModel::setPaddingTop(const Value& value) {
    setLiteralProperty(m_paddingTop, QStringLiteral("paddingtop"), value);
}

void ViewableWidgetModel::setPaddingRight(const Value& value) {
    setLiteralProperty(m_paddingRight, QStringLiteral("paddingright"), value);
}

void ViewableWidgetModel::setPaddingBottom(const Value& value) {
    setLiteralProperty(m_paddingBottom, QStringLiteral("paddingbottom"), value);
}

void ViewableWidgetModel::setPaddingLeft(const Value& value) {
    setLiteralProperty(m_paddingLeft, QStringLiteral("paddingleft"), value);
}

// Spreads a comma-separated list over four setters in the manner of CSS. "10,20" gives top and
// bottom 10 and both sides 20; "5,10,15" gives top 5, sides 10 and bottom 15. From four pieces on,
// the order is top, right, bottom, left, and a fifth is ignored. A value that is not text, such as
// an absent attribute, leaves the sides as they are.
void ViewableWidgetModel::setSizeList(const Value& value, void (ViewableWidgetModel::*top)(const Value&),
                                      void (ViewableWidgetModel::*right)(const Value&),
                                      void (ViewableWidgetModel::*bottom)(const Value&),
                                      void (ViewableWidgetModel::*left)(const Value&)) {
    if (!value.isText())
        return;
    // Pieces are not trimmed: the real conversion ignores blanks, and a piece may hold a binding.
    const QStringList pieces = value.toText().split(QLatin1Char(','));
    // Splitting an empty text still gives one empty piece, so the first piece can be read in each
    // case.
    Value t, r, b, l;
    switch (pieces.size()) {
    case 1:
        t = r = b = l = Value(pieces[0]);
        break;
    case 2:
        t = b = Value(pieces[0]);
        r = l = Value(pieces[1]);
        break;
    case 3:
        t = Value(pieces[0]);
        r = l = Value(pieces[1]);
        b = Value(pieces[2]);
        break;
    default:
        t = Value(pieces[0]);
        r = Value(pieces[1]);
        b = Value(pieces[2]);
        l = Value(pieces[3]);
        break;
    }
    (this->*top)(t);
    (this->*right)(r);
    (this->*bottom)(b);
    (this->*left)(l);
}

void ViewableWidgetModel::setMargins(const Value& value) {
    setSizeList(value, &ViewableWidgetModel::setMarginTop, &ViewableWidgetModel::setMarginRight,
                &ViewableWidgetModel::setMarginBottom, &ViewableWidgetModel::setMarginLeft);
}

void ViewableWidgetModel::setPadding(const Value& value) {
    setSizeList(value, &ViewableWidgetModel::setPaddingTop, &ViewableWidgetModel::setPaddingRight,
                &ViewableWidgetModel::setPaddingBottom, &ViewableWidgetModel::setPaddingLeft);
}

std::optional<QString> ViewableWidgetModel::onscreen() const {
    return slotText(m_extra.read().onscreen);
}

std::optional<QString> ViewableWidgetModel::offscreen() const {
    return slotText(m_extra.read().offscreen);
}

void ViewableWidgetModel::createShares() {
    Extra& extra = m_extra.get();
    // Each share is created only if missing, because setShare on an existing one would reset a
    // reported value to 0.
    if (!extra.visibleArea)
        setShare(extra.visibleArea, QStringLiteral("visiblearea"), 0);
    if (!extra.visibleHeight)
        setShare(extra.visibleHeight, QStringLiteral("visibleheight"), 0);
    if (!extra.visibleWidth)
        setShare(extra.visibleWidth, QStringLiteral("visiblewidth"), 0);
}

void ViewableWidgetModel::setOnscreen(const Value& value) {
    std::shared_ptr<StringObservable>* slot = m_extra.slotFor(&Extra::onscreen, value.isNone());
    if (!slot)
        return;
    // Worked out before setProperty, which may fill the slot and so hide that the event string is
    // new.
    const bool created = !*slot && !value.isNone();
    setProperty(*slot, QStringLiteral("onscreen"), value, {.listen = false});
    if (created)
        createShares();
}

void ViewableWidgetModel::setOffscreen(const Value& value) {
    std::shared_ptr<StringObservable>* slot = m_extra.slotFor(&Extra::offscreen, value.isNone());
    if (!slot)
        return;
    const bool created = !*slot && !value.isNone();
    setProperty(*slot, QStringLiteral("offscreen"), value, {.listen = false});
    if (created)
        createShares();
}

std::optional<double> ViewableWidgetModel::visibleArea() const {
    return slotReal(m_extra.read().visibleArea);
}

std::optional<double> ViewableWidgetModel::visibleHeight() const {
    return slotReal(m_extra.read().visibleHeight);
}

std::optional<double> ViewableWidgetModel::visibleWidth() const {
    return slotReal(m_extra.read().visibleWidth);
}

void ViewableWidgetModel::setShare(std::shared_ptr<DoubleObservable>& slot, const QString& property,
                                   double value) {
    if (slot)
        slot->set(Value(value));
    else
        slot = DoubleObservable::create(attributeKey(property), Value(value),
                                        observableOptions({.listen = false}));
}

void ViewableWidgetModel::runEvent(const std::shared_ptr<StringObservable>& eventString) {
    if (eventString)
        WidgetRuntime::instance().executeEvent(*this, eventString);
}

// Turns the report into percentages: a visible fraction of 0.25 becomes 25, and 50 visible out of
// a height of 200 also gives 25. A side without length gives 0 instead of a division by zero. The
// last area starts at 0, so a first report of a hidden element changes nothing.
void ViewableWidgetModel::onVisibilityChanged(const VisibilityReport& report) {
    const double area = report.visibleFraction * 100;
    if (m_extra.read().lastVisibleArea == area)
        return;
    Extra& extra = m_extra.get();
    const Rect& bounds = report.visibleBounds;
    setShare(extra.visibleHeight, QStringLiteral("visibleheight"),
             report.size.height > 0 ? bounds.height / report.size.height * 100 : 0);
    setShare(extra.visibleWidth, QStringLiteral("visiblewidth"),
             report.size.width > 0 ? bounds.width / report.size.width * 100 : 0);
    setShare(extra.visibleArea, QStringLiteral("visiblearea"), area);
    extra.lastVisibleArea = visibleArea().value_or(0);

    // The two thresholds differ, which keeps an element at the edge from firing repeatedly. Going
    // 0, 0.5, 40, 0.5, 0 runs onscreen at 40 and offscreen at the final 0; the values of 0.5 run
    // nothing. The flag changes even when there is no event string to run.
    if (extra.lastVisibleArea > 1 && !extra.onscreenFired) {
        runEvent(extra.onscreen);
        extra.onscreenFired = true;
    } else if (extra.lastVisibleArea == 0 && extra.onscreenFired) {
        runEvent(extra.offscreen);
        extra.onscreenFired = false;
    }
}

// The plain field is kept for every element, while the observable exists only where deserialising
// found a binding.
void ViewableWidgetModel::setViewValue(const std::shared_ptr<DoubleObservable>& slot,
                                       std::optional<double>& field, double value) {
    field = value;
    if (slot)
        slot->set(Value(value));
}

void ViewableWidgetModel::setViewGeometry(const Rect& geometry) {
    // The stored fields are empty until the first call, and an empty optional equals no number, so
    // the first geometry always gets through. Later calls with the same four numbers stop here and
    // set no observable.
    if (m_viewWidth == geometry.width && m_viewHeight == geometry.height && m_viewX == geometry.left &&
        m_viewY == geometry.top)
        return;
    const Extra& extra = m_extra.read();
    setViewValue(extra.viewWidth, m_viewWidth, geometry.width);
    setViewValue(extra.viewHeight, m_viewHeight, geometry.height);
    setViewValue(extra.viewX, m_viewX, geometry.left);
    setViewValue(extra.viewY, m_viewY, geometry.top);
}

const WidgetModel::Ptr& ViewableWidgetModel::tooltip() const {
    return m_extra.read().tooltip;
}

const std::vector<WidgetModel::Ptr>& ViewableWidgetModel::animations() const {
    // The method returns a reference, so an element without animations needs a list that outlives
    // the call.
    static const std::vector<WidgetModel::Ptr> none;
    const auto& animations = m_extra.read().animations;
    return animations ? *animations : none;
}

std::vector<ViewableWidgetModel*> ViewableWidgetModel::viewableChildren() const {
    std::vector<ViewableWidgetModel*> found;
    for (const WidgetModel::Ptr& child : children())
        if (auto* viewable = dynamic_cast<ViewableWidgetModel*>(child.get()))
            found.push_back(viewable);
    return found;
}

// Creates nothing: it picks the children to draw, in their order, leaving out modals. The pointers
// do not own the children.
std::vector<ViewableWidgetModel*> ViewableWidgetModel::inflate() {
    std::vector<ViewableWidgetModel*> drawn;
    for (ViewableWidgetModel* child : viewableChildren())
        if (!ElementFactory::isExactly(child, QStringLiteral("ModalModel")))
            drawn.push_back(child);
    return drawn;
}

// An empty answer means that the element takes no share of the spare width, as when its width is
// bounded or it is hidden. Otherwise an explicit flex wins, and an element that expands without
// one gets a share of 1. flexHeight follows the same steps for the other axis.
std::optional<int> ViewableWidgetModel::flexWidth() const {
    if (hasBoundedWidth() || !visible())
        return std::nullopt;
    if (const auto f = flex())
        return int(*f);
    if (expandHorizontally() || canExpandInfinitelyWide())
        return 1;
    return std::nullopt;
}

std::optional<int> ViewableWidgetModel::flexHeight() const {
    if (hasBoundedHeight() || !visible())
        return std::nullopt;
    if (const auto f = flex())
        return int(*f);
    if (expandVertically() || canExpandInfinitelyHigh())
        return 1;
    return std::nullopt;
}

// Handles animate and passes the rest to the base class. The first argument names an animation by
// id; without it the first animation runs. An unknown id, or an element with no animations, starts
// nothing but still answers true. The parameters are taken by value so that they survive while the
// coroutine is suspended.
QCoro::Task<Value> ViewableWidgetModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    if (function.trimmed().toLower() == QLatin1String("animate")) {
        if (const std::vector<WidgetModel::Ptr>& animations = ViewableWidgetModel::animations();
            !animations.empty()) {
            const Value first = S::item(arguments, 0);
            WidgetModel::Ptr selected;
            if (S::isNullOrEmpty(first)) {
                selected = animations.front();
            } else {
                const QString wanted = S::toStr(first).value_or(QString());
                for (const WidgetModel::Ptr& animation : animations)
                    if (animation->id() == wanted) {
                        selected = animation;
                        break;
                    }
            }
            // Not awaited: the animation runs on while the event string goes on.
            if (selected)
                selected->execute(caller, function, arguments);
        }
        co_return Value(true);
    }
    co_return co_await WidgetModel::execute(caller, function, arguments);
}

void ViewableWidgetModel::dispose() {
    // childrenBuilt took the tooltip and animations out of the child list, so they are disposed
    // here by name, before the base class ends this element.
    if (const WidgetModel::Ptr& tip = tooltip())
        tip->dispose();
    for (const WidgetModel::Ptr& animation : animations())
        animation->dispose();
    WidgetModel::dispose();
}

} // namespace vyn
