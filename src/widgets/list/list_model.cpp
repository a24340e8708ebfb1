/*
 * Keeps a list's items, dirty flag and busy state in step with the rows a data source delivers. A
 * delivery first posts pending edits, then swaps the rows, puts unposted answers back and, when
 * the list is collapsed, builds the remaining items. Deliveries are numbered, and a build
 * remembers its number, which tells a current build from an overtaken one. Items joining the cache
 * pass through adopt, whose listener recomputes the list's dirty flag.
 */
#include "widgets/list/list_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/form/sub_form_posting.h"
#include "widgets/list/item/list_item_model.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

namespace {

const QString kListCaller = QStringLiteral("list.Model");
const int kListItemDirtyTag = 0;

} // namespace

ListModel::ListModel(WidgetModel* parent, const QString& id)
    : ItemCollectionModel(parent, id) {
    // Both observables exist from construction on, so deserialize can set them without a null
    // check.
    const Observable::Options options = observableOptions({});
    m_scrollbuttons =
        BooleanObservable::create(attributeKey(QStringLiteral("scrollbuttons")), Value(false), options);
    m_collapsed = BooleanObservable::create(attributeKey(QStringLiteral("collapsed")), Value(false), options);
}

ListModel::~ListModel() = default;

WidgetModel::Ptr ListModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<ListModel>(kListCaller, parent, element);
}

void ListModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    readScrollAttributes(node);
    if (const auto text = Xml::get(node, QStringLiteral("scrollbuttons")))
        m_scrollbuttons->set(Value(*text));
    if (const auto text = Xml::get(node, QStringLiteral("collapsed")))
        m_collapsed->set(Value(*text));
    setAttribute(m_reverse, QStringLiteral("reverse"), Xml::get(node, QStringLiteral("reverse")));
    takeTemplateItems();
}

void ListModel::adopt(const ItemPtr& item) {
    item->dirtyObservable()->registerListener(
        modelListener([this](Observable&) { onItemDirty(); }, &kListItemDirtyTag));
}

QCoro::Task<bool> ListModel::onDataSourceSuccess(IDataSourceModel*, Data rows) {
    const auto self = shared_from_this();
    setBusy(true);
    // An empty delivery skips all of this: the former rows and their items stay.
    if (!rows.isEmpty()) {
        // Edits not posted yet are posted before the items they belong to go; what cannot be posted stays
        // in the record that takes the item's place, shown and dirty, and goes with the next completion.
        for (const auto& [index, item] : std::map<int, ItemPtr>(m_items.items())) {
            if (!item->dirty())
                continue;
            // The cache can change while this waits, so the loop walks a copy whose pointers keep
            // the items alive.
            co_await item->complete();
            if (isDisposed())
                co_return true;
        }
        // Not posted, or answered again while being posted.
        std::vector<subform::UnpostedAnswers> unposted;
        for (const auto& [index, item] : m_items.items())
            if (item->dirty())
                unposted.push_back(subform::unpostedAnswers(*item, index, item->fields()));
        setClean();
        // Counted before replaceRows notifies, so a listener asking everyItemBuilt no longer
        // matches the former build: built for 1, now at 2.
        ++m_deliveries;
        replaceRows(rows);
        // Items written in the template stay what they are: only the answers of rows move on.
        for (const auto& [index, answers] :
             subform::placeUnposted(rows, unposted, QStringLiteral("list item"), kListCaller))
            if (const ItemPtr item = getItemModel(index))
                subform::restoreAnswers(item->fields(), *answers);
        if (collapsed()) {
            co_await buildEveryItem();
            // Newer rows are being built: the list stays busy with them.
            if (isDisposed() || m_buildingFor)
                co_return true;
        }
    }
    setBusy(false);
    co_return true;
}

bool ListModel::everyItemBuilt() const {
    // With 10 rows of which one fails to build, the cache holds 9 and the count below decides: 9
    // recorded means done, 7 after two were let go means build again.
    if (!hasRows() || int(items().size()) >= itemCount())
        return true;
    // Items let go of since are built again.
    return m_builtFor == m_deliveries && items().size() == m_builtCount;
}

QCoro::Task<> ListModel::buildEveryItem() {
    const auto self = shared_from_this();
    // The panels ask at each of their builds; a repeated call returns at once and does not wait
    // for the running build.
    if (m_buildingFor == m_deliveries || everyItemBuilt())
        co_return;
    const int delivery = m_deliveries;
    m_buildingFor = delivery;
    setBusy(true);
    const bool built = co_await buildRowItems([](const ListItemModel&) { return true; });
    if (isDisposed())
        co_return;
    if (!built) {
        // A newer delivery may have put its own number here: when 4 overtakes 3, the build of 3
        // must leave the 4 standing.
        if (m_buildingFor == delivery)
            m_buildingFor.reset();
        co_return;
    }
    // The build is recorded before listeners hear "list", or a view rebuilding on it would find
    // the items unbuilt and start over.
    m_buildingFor.reset();
    m_builtFor = delivery;
    m_builtCount = items().size();
    setBusy(false);
    notifyListeners(QStringLiteral("list"), Value());
}

// ---- Attributes

bool ListModel::reverse() const {
    return slot::flag(m_reverse).value_or(false);
}
bool ListModel::collapsed() const {
    return slot::flag(m_collapsed).value_or(false);
}
std::optional<bool> ListModel::scrollshadows() const {
    return slot::flag(m_scrollshadows);
}

// ---- Sub-form

bool ListModel::dirty() const {
    return slot::flag(m_dirty).value_or(false);
}

void ListModel::setDirty(bool dirty) {
    // Created on first use; until then dirtyObservable() is null and dirty() is false.
    if (m_dirty)
        m_dirty->set(Value(dirty));
    else
        m_dirty = BooleanObservable::create(attributeKey(QStringLiteral("dirty")), Value(dirty),
                                            observableOptions({}));
}

void ListModel::setClean() {
    setDirty(false);
    for (const auto& [index, item] : m_items.items())
        item->setClean();
}

void ListModel::onItemDirty() {
    // Looks at all cached items, as one turning clean must not clear the flag while another is
    // still dirty.
    bool any = false;
    for (const auto& [index, item] : m_items.items())
        if (item->dirty()) {
            any = true;
            break;
        }
    setDirty(any);
}

QCoro::Task<bool> ListModel::complete() {
    const auto self = shared_from_this();
    setBusy(true);
    bool result = true;
    if (dirty()) {
        // Every item is completed; one that was not delivered makes the whole completion fail.
        for (const auto& [index, item] : std::map<int, ItemPtr>(m_items.items())) {
            const bool done = co_await item->complete();
            if (isDisposed())
                co_return false;
            // Awaited apart from the &&, so a failure does not skip later items: true, false, true
            // completes all three and gives false.
            result = result && done;
        }
    }
    setBusy(false);
    co_return result;
}

} // namespace vyn
