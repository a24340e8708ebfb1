/*
 * Builds a list item from its element and keeps its dirty flag in step with the form fields below
 * it. deserialize() collects the fields and listens to their flags; each change recomputes the
 * item's own flag, which ItemCache::retain() reads to keep an edited row from being let go. A tap
 * goes through the owning list before the item's event runs.
 */
#include "widgets/list/item/list_item_model.h"

#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/field/slot_values.h"
#include "widgets/form/form_model.h"
#include "widgets/form/sub_form_posting.h"
#include "widgets/list/list_model.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

namespace {

// Only the address counts, as the tag given to modelListener(); the value is not read here.
const int kListItemFieldDirtyTag = 0;

} // namespace

// `true` is passed on to BoxModel between the id and the scope. The base constructor also creates
// m_dirty, which is why onDirtyListener() uses it unchecked.
ListItemModel::ListItemModel(WidgetModel* parent, const QString& id, const Value& data)
    : CollectionItemModel(parent, id, data, true) {}

ListItemModel::~ListItemModel() = default;

std::shared_ptr<ListItemModel> ListItemModel::fromXml(WidgetModel* parent, const XmlElement& element,
                                                      const Value& data) {
    return build<ListItemModel>(QStringLiteral("item.Model"), parent, element, data);
}

void ListItemModel::deserialize(const XmlElement& element) {
    BoxModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    AttributeSpec lazy;
    lazy.lazy = true;
    AttributeSpec quiet;
    quiet.listen = false;
    setAttribute(m_title, QStringLiteral("title"), read("title"));
    readSelected(node);
    setAttribute(m_onclick, QStringLiteral("onclick"), read("onclick"), lazy);
    setAttribute(m_selectable, QStringLiteral("selectable"), read("selectable"), quiet);
    setAttribute(m_backgroundcolor, QStringLiteral("backgroundcolor"), read("backgroundcolor"));
    m_postbroker = subform::postbrokers(node);

    // Has to follow BoxModel::deserialize(), since the fields are gathered from the children.
    m_fields = FormModel::getFields(children());
    const Listener listener =
        modelListener([this](Observable&) { onDirtyListener(); }, &kListItemFieldDirtyTag);
    // A field without a dirty flag gets no listener but stays in m_fields.
    for (const auto& field : m_fields)
        if (const auto& flag = field->dirtyObservable())
            flag->registerListener(listener);
}

void ListItemModel::dispose() {
    // A second call stops here; the first releases the fields before the base disposes the model
    // and then its scope.
    if (isDisposed())
        return;
    m_fields.clear();
    CollectionItemModel::dispose();
}

ListModel* ListItemModel::list() const {
    // The static_cast relies on the exact type check; under another parent the result is null and
    // onTap() skips the selection.
    return isExactly<ListModel>(parent()) ? static_cast<ListModel*>(parent()) : nullptr;
}

std::optional<QString> ListItemModel::title() const {
    return slot::text(m_title);
}

bool ListItemModel::hasOnclick() const {
    return m_onclick && !S::isNullOrEmpty(m_onclick->get());
}

QCoro::Task<bool> ListItemModel::onTap() {
    // Keeps the item alive across the co_await, while the isDisposed() check below covers a
    // selection change that disposes it. The event's own result is discarded.
    const auto self = shared_from_this();
    if (ListModel* owner = list())
        owner->onTap(this);
    if (!isDisposed() && m_onclick)
        co_await WidgetRuntime::runEvent(*this, m_onclick);
    co_return true;
}

bool ListItemModel::dirty() const {
    return slot::flag(m_dirty).value_or(false);
}

void ListItemModel::onDirtyListener() {
    // Looks at every field again instead of copying the one that changed: with two dirty fields,
    // cleaning one must leave the item dirty.
    m_dirty->set(Value(subform::anyDirty(m_fields)));
}

QCoro::Task<bool> ListItemModel::complete() {
    return m_completion.run(*this, m_fields, m_postbroker);
}

} // namespace vyn
