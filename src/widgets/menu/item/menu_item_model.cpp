/*
 * Holds the attributes of a menu item and carries out its click. An item comes either from XML,
 * optionally with a data row, or from values given in code; both ways fill the same attribute
 * slots, which the getters read with defaults where one is needed. onClick() then chooses between
 * running the item's own event, opening its address and doing nothing. Only an item constructed
 * with a data row directly owns a scope, which dispose() releases.
 */
#include "widgets/menu/item/menu_item_model.h"

#include "event/event.h"
#include "event/event_manager.h"
#include "helper/log.h"
#include "helper/uri.h"
#include "helper/xml.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/icon_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/field/slot_values.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

// A scope below the parent's is created only when there is data; otherwise the base class gets
// null. The scope is remembered as the item's own so that dispose() releases that one and never a
// scope it did not create.
MenuItemModel::MenuItemModel(WidgetModel* parent, const QString& id, const Value& data)
    : DecoratedWidgetModel(
          parent, id, data.isNone() ? nullptr : Scope::create({}, parent ? Scope::of(parent) : nullptr)) {
    if (!data.isNone()) {
        m_ownScope = scope();
        setData(data);
    }
}

MenuItemModel::MenuItemModel(WidgetModel* parent, const QString& id, Code code)
    : DecoratedWidgetModel(parent, id)
    , m_onTap(std::move(code.onTap))
    , m_onLongPress(std::move(code.onLongPress)) {
    // Unlike the other constructor, this one sets the data without creating a scope for it.
    if (!code.data.isNone())
        setData(code.data);
    setAttribute(m_title, QStringLiteral("title"), code.title);
    setAttribute(m_subtitle, QStringLiteral("subtitle"), code.subtitle);
    setAttribute(m_url, QStringLiteral("url"), code.url);
    setAttribute(m_icon, QStringLiteral("icon"), code.icon);
    // The image is converted to a data URI once, here, and kept as a plain value instead of going
    // through setAttribute() like the others.
    if (code.image)
        m_image = S::toDataUri(*code.image);
}

MenuItemModel::~MenuItemModel() = default;

std::shared_ptr<MenuItemModel> MenuItemModel::fromXml(WidgetModel* parent, const XmlElement& element,
                                                      const Value& data) {
    return std::static_pointer_cast<MenuItemModel>(
        ElementFactory::guarded(QStringLiteral("menu.item.Model"), [&]() -> WidgetModel::Ptr {
            // A null element is allowed: the item gets an empty id, and deserialize() returns at
            // once, leaving an item with only its data.
            auto item = std::make_shared<MenuItemModel>(
                parent, element.isNull() ? QString() : ElementFactory::elementId(element), data);
            item->deserialize(element);
            return item;
        }));
}

void MenuItemModel::deserialize(const XmlElement& element) {
    if (element.isNull())
        return;
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    const auto title = read("title");
    // "prompt" is read only when "title" is missing; with both present, "title" wins.
    setAttribute(m_title, QStringLiteral("title"), title ? title : read("prompt"));
    setAttribute(m_subtitle, QStringLiteral("subtitle"), read("subtitle"));
    setAttribute(m_url, QStringLiteral("url"), read("url"));
    setAttribute(m_fontsize, QStringLiteral("fontsize"), read("fontsize"));
    setAttribute(m_fontcolor, QStringLiteral("fontcolor"), read("fontcolor"));
    setAttribute(m_icon, QStringLiteral("icon"), read("icon"));
    setAttribute(m_iconsize, QStringLiteral("iconsize"), read("iconsize"));
    setAttribute(m_iconcolor, QStringLiteral("iconcolor"), read("iconcolor"));
    setAttribute(m_iconopacity, QStringLiteral("iconopacity"), read("iconopacity"));
    const auto background = read("backgroundimage");
    // The text is lower-cased before it is set, while a missing attribute stays missing.
    setAttribute(m_backgroundimage, QStringLiteral("backgroundimage"),
                 background ? std::optional<QString>(background->toLower()) : std::nullopt);
    AttributeSpec lazy;
    lazy.lazy = true;
    // This is the one attribute set with the lazy option; onClick() hands its slot to the runtime
    // when the item is clicked.
    setAttribute(m_onclick, QStringLiteral("onclick"), read("onclick"), lazy);
    setAttribute(m_radius, QStringLiteral("radius"), read("radius"));
}

void MenuItemModel::dispose() {
    if (isDisposed())
        return;
    DecoratedWidgetModel::dispose();
    // The member is emptied before the scope is disposed of, so the item no longer refers to it
    // while that happens. The base class goes first.
    if (const auto own = std::exchange(m_ownScope, nullptr))
        own->dispose();
}

std::optional<QString> MenuItemModel::title() const {
    return slot::text(m_title);
}
std::optional<QString> MenuItemModel::subtitle() const {
    return slot::text(m_subtitle);
}
std::optional<QString> MenuItemModel::url() const {
    return slot::text(m_url);
}
bool MenuItemModel::hasOnclick() const {
    // An empty "onclick" counts as none, which lets onClick() fall back to the address.
    return m_onclick && !S::isNullOrEmpty(m_onclick->get());
}
Value MenuItemModel::icon() const {
    return m_icon ? m_icon->get() : Value();
}
double MenuItemModel::iconsize() const {
    // An item without a readable icon size uses 48; radius() falls back to 8 in the same way.
    return slot::real(m_iconsize).value_or(48);
}
Value MenuItemModel::iconcolor() const {
    return m_iconcolor ? m_iconcolor->get() : Value();
}
std::optional<double> MenuItemModel::iconopacity() const {
    return slot::real(m_iconopacity);
}
std::optional<double> MenuItemModel::fontsize() const {
    return slot::real(m_fontsize);
}
Value MenuItemModel::fontcolor() const {
    return m_fontcolor ? m_fontcolor->get() : Value();
}
double MenuItemModel::radius() const {
    return slot::real(m_radius).value_or(8);
}
bool MenuItemModel::hasBackgroundImage() const {
    return slot::text(m_backgroundimage).has_value();
}

// An "onclick" takes precedence over an address. With only an address, an open event is broadcast
// and the result is an empty value; with neither, the result is true; otherwise it is what the
// event returns.
QCoro::Task<Value> MenuItemModel::onClick() {
    const std::optional<QString> address = url();
    if (address && !S::isNullOrEmpty(Value(*address)) && !hasOnclick()) {
        std::optional<QString> breadcrumb;
        // An address whose query holds breadcrumb=Home gives "Home". One that cannot be parsed, or
        // that is a data URI, is only logged here and is still sent in the open event below.
        if (const std::optional<Url> parsed = URI::parse(*address); parsed && !parsed->isData()) {
            const auto query = URI::queryOf(parsed->url());
            if (const auto found = query.find(QStringLiteral("breadcrumb")); found != query.end())
                breadcrumb = *found;
        } else {
            Log::debug(QStringLiteral("No address in ") + *address, QStringLiteral("menu.item.Model"));
        }
        // The title stands in for a missing breadcrumb; if there is no title either, the parameter
        // is sent empty.
        if (!breadcrumb)
            breadcrumb = title();
        // Without an event manager nothing is broadcast, yet the click still ends with an empty
        // value.
        if (IEventManager* events = EventManager::of(this))
            events->broadcastEvent(std::make_shared<Event>(
                EventTypes::open, Event::Parameters{{QStringLiteral("url"), address},
                                                    {QStringLiteral("breadcrumb"), breadcrumb}}));
        co_return Value();
    }
    if (!hasOnclick())
        co_return Value(true);
    // The coroutine works on this item by reference across the wait, so the item must stay alive
    // until the event has finished.
    co_return Value(co_await WidgetRuntime::runEvent(*this, m_onclick));
}

} // namespace vyn
