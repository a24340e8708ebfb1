/*
 * Models a pressable box: its face, its defaults and the run of a press. The face is a separate
 * box that borrows the button's drawn children; when there are none, `deserialize` adds a text
 * child that follows the label. A press goes through `onPress`, which arms the guard, takes the
 * focus away, awaits the commit and then hands over to `onClick`. Because that path suspends, the
 * coroutines hold a reference to the model and check its state again after waiting.
 */
#include "widgets/button/button_model.h"

#include "widgets/field/slot_values.h"
#include "helper/clock.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "system/system.h"
#include "widgets/text/text_model.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

#include <exception>

namespace vyn {

namespace {

const QString kButtonCaller = QStringLiteral("button.Model");
// Its address, not its value, marks the listener that feeds the face, so that one can be removed
// by itself.
const int kFaceTag = 0;

} // namespace

// ---- Face

ButtonContentModel::ButtonContentModel(WidgetModel* button, LayoutType layout)
    : BoxModel(button, QString())
    , m_layout(layout == LayoutType::column || layout == LayoutType::stack ? layout : LayoutType::row) {
    // Every layout other than column and stack has become a row by now, and only a row is centred.
    if (m_layout == LayoutType::row)
        setCenter(Value(true));
}

ButtonContentModel::~ButtonContentModel() = default;

std::optional<QString> ButtonContentModel::layout() const {
    switch (m_layout) {
    case LayoutType::column:
        return QStringLiteral("column");
    case LayoutType::stack:
        return QStringLiteral("stack");
    default:
        return QStringLiteral("row");
    }
}

std::vector<ViewableWidgetModel*> ButtonContentModel::inflate() {
    // The children are asked for at each call, so the face shows the button's present ones. The
    // pointers stay owned by the button.
    auto* button = dynamic_cast<ViewableWidgetModel*>(parent());
    return button ? button->viewableChildren() : std::vector<ViewableWidgetModel*>{};
}

// ---- Button

ButtonModel::ButtonModel(WidgetModel* parent, const QString& id, const Options& options)
    // A button keeps to its face unless `expand` says otherwise.
    : BoxModel(parent, id, false) {
    if (options.layout)
        setLayout(Value(*options.layout));
    if (options.onclick)
        setOnclick(options.onclick);
    if (options.label)
        setLabel(Value(*options.label));
    if (!options.color.isNone())
        setColor(options.color);
    if (options.buttontype)
        setButtontype(Value(*options.buttontype));
    if (!options.enabled.isNone())
        setEnabled(options.enabled);
    for (const WidgetModel::Ptr& child : options.children)
        insertChild(child);
}

// A guard timer still pending holds a copy of this flag and reads it before touching the button.
ButtonModel::~ButtonModel() {
    *m_alive = false;
}

WidgetModel::Ptr ButtonModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(kButtonCaller, [&]() -> WidgetModel::Ptr {
        Options options;
        options.layout = Xml::get(element.node(), QStringLiteral("layout"));
        auto model = std::make_shared<ButtonModel>(parent, ElementFactory::elementId(element), options);
        model->deserialize(element);
        return model;
    });
}

void ButtonModel::deserialize(const XmlElement& element) {
    BoxModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto text = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    // The first source found wins: the `value` attribute, then `label`, then the element's own
    // text. With value "A" and label "B" the button reads "A".
    std::optional<QString> label = Xml::attribute(node, QStringLiteral("value"));
    if (!label)
        label = Xml::attribute(node, QStringLiteral("label"));
    if (!label)
        label = Xml::getText(node);
    if (label)
        setAttribute(m_label, QStringLiteral("label"), label);
    setOnclick(text("onclick"));
    AttributeSpec lazy;
    lazy.lazy = true;
    setAttribute(m_onenter, QStringLiteral("onenter"), text("onenter"), lazy);
    setAttribute(m_onexit, QStringLiteral("onexit"), text("onexit"), lazy);
    const std::optional<QString> type = text("type");
    setButtontype(type ? Value(*type) : Value());
    const std::optional<QString> radius = text("radius");
    setRadius(radius ? Value(*radius) : Value());
    // Drawn children take precedence: with an icon inside, the label is stored but gets no text of
    // its own.
    if (viewableChildren().empty() && label && m_label) {
        // The face follows the label observable itself. A binding to "{id.label}" would be read as a
        // scope's whenever a scope is filed under the button's id (a page whose id is the button's),
        // and the face would show nothing.
        TextModel::Options options;
        options.value = QStringLiteral("");
        auto face = std::make_shared<TextModel>(this, QString(), options);
        // The listener below brings later changes only, so the present label is copied first.
        face->setValue(m_label->get());
        // The weak pointer lets a replaced face be freed although the label's observable still
        // holds the listener.
        const Listener follow = modelListener(
            [weak = std::weak_ptr<TextModel>(face)](Observable& changed) {
                if (const auto text = weak.lock())
                    text->setValue(changed.get());
            },
            &kFaceTag);
        // A button read again gets a new face: the listener of the face before goes.
        m_label->removeListener(follow);
        m_label->registerListener(follow);
        insertChild(std::move(face));
    }
}

void ButtonModel::dispose() {
    if (m_guardTimer)
        m_guardTimer->cancel();
    // The content box is held apart from the button's children, so it is disposed of here, before
    // the base.
    if (m_content)
        m_content->dispose();
    BoxModel::dispose();
}

std::optional<QString> ButtonModel::label() const {
    std::optional<QString> text = slot::text(m_label);
    // Short names are delimited by colons, so text without one skips the parsing. If parsing
    // throws, the label is returned as written.
    if (text && text->contains(QLatin1Char(':'))) {
        try {
            text = S::parseEmojis(*text);
        } catch (const std::exception& e) {
            Log::debug(QString::fromUtf8(e.what()), kButtonCaller);
        }
    }
    return text;
}

void ButtonModel::setLabel(const Value& value) {
    setProperty(m_label, QStringLiteral("label"), value);
}

void ButtonModel::setOnclick(const std::optional<QString>& text) {
    AttributeSpec lazy;
    lazy.lazy = true;
    setAttribute(m_onclick, QStringLiteral("onclick"), text, lazy);
}

bool ButtonModel::hasOnclick() const {
    if (!m_onclick)
        return false;
    // The signature is preferred, and the current value is read only when there is none.
    const QString text = m_onclick->signature().isEmpty() ? S::toStr(m_onclick->get()).value_or(QString())
                                                          : m_onclick->signature();
    return !S::isNullOrEmpty(Value(text));
}

std::optional<QString> ButtonModel::buttontype() const {
    return slot::text(m_buttontype);
}

void ButtonModel::setButtontype(const Value& value) {
    // Published as "<id>.type".
    setProperty(m_buttontype, QStringLiteral("type"), value);
}

std::optional<QString> ButtonModel::radius() const {
    return BoxModel::radius().value_or(QStringLiteral("20"));
}

std::optional<double> ButtonModel::margin(std::optional<double> own) const {
    // A margin that was set wins even when it is 0; the 3 of an elevated button fills in only for
    // an unset side.
    if (own)
        return own;
    if (buttontype() == QLatin1String("elevated"))
        return 3.0;
    return std::nullopt;
}

std::optional<double> ButtonModel::marginTop() const {
    return margin(BoxModel::marginTop());
}

std::optional<double> ButtonModel::marginRight() const {
    return margin(BoxModel::marginRight());
}

std::optional<double> ButtonModel::marginBottom() const {
    return margin(BoxModel::marginBottom());
}

std::optional<double> ButtonModel::marginLeft() const {
    return margin(BoxModel::marginLeft());
}

LayoutType ButtonModel::layoutType() const {
    return getLayoutType(layout(), LayoutType::none);
}

const std::shared_ptr<ButtonContentModel>& ButtonModel::getContentModel() {
    // The layout is read once, when the box is made, while `expand` is copied again at each call.
    // Code that changes the layout later must not expect the kept box to follow.
    if (!m_content)
        m_content = std::make_shared<ButtonContentModel>(this, layoutType());
    m_content->setExpand(Value(expand()));
    return m_content;
}

QCoro::Task<> ButtonModel::onPress() {
    if (m_guard)
        co_return;
    // The caller may drop the button during the wait below; this reference keeps the members valid
    // until the coroutine ends.
    const auto self = shared_from_this();
    // Armed before the first suspension, so a second press during the commit is ignored too. The
    // time counts from the press, not from the end of the commit.
    armGuard();
    try {
        // Losing the focus comes before the commit is awaited. A failure here is logged and the
        // press goes on.
        WidgetModel::unfocus();
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kButtonCaller);
    }
    if (System* system = System::existing())
        co_await system->onCommit();
    // The reference keeps the object in memory but does not stop it from being disposed of during
    // the wait, and a disposed button must not run its event.
    if (isDisposed())
        co_return;
    // The page may have changed while the field committed.
    if (enabled())
        co_await onClick();
}

void ButtonModel::armGuard() {
    if (m_guardTimer)
        m_guardTimer->cancel();
    m_guard = true;
    // After a press at 0 ms, one at 200 ms is ignored without extending the time, and one at 310
    // ms is accepted once this timer has fired.
    m_guardTimer = Clock::instance().singleShot(kGuardMs, [this, alive = m_alive] {
        if (*alive)
            m_guard = false;
    });
}

QCoro::Task<bool> ButtonModel::onClick() {
    // A button without an event counts as a success.
    if (!m_onclick)
        co_return true;
    const auto self = shared_from_this();
    // The event's own reference keeps it alive should `onclick` be replaced while it runs.
    const std::shared_ptr<Observable> event = m_onclick;
    co_return co_await WidgetRuntime::instance().executeEvent(*this, event);
}

} // namespace vyn
