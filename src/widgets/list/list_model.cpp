#include "widgets/list/list_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/list/item/list_item_model.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

namespace {

const QString kListCaller = QStringLiteral("list.Model");
const int kListItemDirtyTag = 0;

} // namespace

ListModel::ListModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id) {
    const Observable::Options options = observableOptions({});
    m_scrollbuttons =
        BooleanObservable::create(attributeKey(QStringLiteral("scrollbuttons")), Value(false), options);
    m_collapsed = BooleanObservable::create(attributeKey(QStringLiteral("collapsed")), Value(false), options);
    m_moreup = BooleanObservable::create(attributeKey(QStringLiteral("moreup")), Value(false), options);
    m_moredown = BooleanObservable::create(attributeKey(QStringLiteral("moredown")), Value(false), options);
    m_moreleft = BooleanObservable::create(attributeKey(QStringLiteral("moreleft")), Value(false), options);
    m_moreright = BooleanObservable::create(attributeKey(QStringLiteral("moreright")), Value(false), options);
}

ListModel::~ListModel() = default;

WidgetModel::Ptr ListModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<ListModel>(kListCaller, parent, element);
}

void ListModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    AttributeSpec lazy;
    lazy.lazy = true;
    AttributeSpec quiet;
    quiet.listen = false;
    setAttribute(m_direction, QStringLiteral("direction"), read("direction"));
    setAttribute(m_draggable, QStringLiteral("draggable"), read("draggable"));
    setAttribute(m_scrollshadows, QStringLiteral("scrollshadows"), read("scrollshadows"), quiet);
    if (const auto text = read("scrollbuttons"))
        m_scrollbuttons->set(Value(*text));
    if (const auto text = read("collapsed"))
        m_collapsed->set(Value(*text));
    setAttribute(m_onpulldown, QStringLiteral("onpulldown"), read("onpulldown"), lazy);
    setAttribute(m_reverse, QStringLiteral("reverse"), read("reverse"));

    m_items.clear(*this);
    m_prototype = {};
    std::vector<ItemPtr> candidates;
    for (WidgetModel* child : findChildrenOfExactType(typeid(ListItemModel)))
        candidates.push_back(std::static_pointer_cast<ListItemModel>(child->shared_from_this()));
    if (dataSourceId() && !S::isNullOrEmpty(Value(*dataSourceId())) && !candidates.empty()) {
        // The first item stands for every row: it stays a child but is never shown.
        m_prototype = WidgetModel::prototypeOf(candidates.front()->element());
        candidates.erase(candidates.begin());
    }
    for (std::size_t i = 0; i < candidates.size(); ++i)
        cache(int(i), candidates[i]);
}

void ListModel::dispose() {
    if (isDisposed())
        return;
    // Static items are children: the base disposes them.
    m_items.clear(*this);
    DecoratedWidgetModel::dispose();
}

void ListModel::cache(int index, const ItemPtr& item) {
    listenToDirty(item);
    m_items.put(index, item);
}

void ListModel::listenToDirty(const ItemPtr& item) {
    item->dirtyObservable()->registerListener(
        modelListener([this](Observable&) { onItemDirty(); }, &kListItemDirtyTag));
}

// ---- Items

std::optional<int> ListModel::records() const {
    return m_rows ? std::optional<int>(int(m_rows->length())) : std::nullopt;
}

int ListModel::entryCount() const {
    if (m_rows)
        return int(m_rows->length());
    if (!dataSourceId() || S::isNullOrEmpty(Value(*dataSourceId())))
        return int(m_items.items().size());
    return 0;
}

ListModel::ItemPtr ListModel::getItemModel(int index, const WidgetModel* preferred) {
    if (index < 0)
        return nullptr;
    const bool fromRows = dataSourceId() && !S::isNullOrEmpty(Value(*dataSourceId()));
    // With a data source only the rows count: the other items of the template never show.
    if (fromRows && (!m_rows || m_rows->length() < qsizetype(index) + 1))
        return nullptr;
    if (ListItemModel* cached = m_items.at(index))
        return std::static_pointer_cast<ListItemModel>(cached->shared_from_this());
    if (!fromRows)
        return nullptr;
    const Value& row = m_rows->at(index);
    return m_items.itemForRow(*this, index, row, preferred, [&]() -> ItemPtr {
        auto item = ListItemModel::fromXml(this, m_prototype, row);
        if (item)
            listenToDirty(item);
        return item;
    });
}

ListItemModel* ListModel::cachedItem(int index) const {
    return m_items.at(index);
}

void ListModel::retainItems(int first, int last, int margin) {
    if (m_rows)
        m_items.retain(*this, first, last, margin);
}

QCoro::Task<bool> ListModel::onDataSourceSuccess(IDataSourceModel*, Data rows) {
    const auto self = shared_from_this();
    setBusy(true);
    if (!rows.isEmpty()) {
        // Edits not posted yet are posted before the items they belong to go: a load never drops them
        // silently. Items that cannot be posted are reported.
        for (const auto& [index, item] : std::map<int, ItemPtr>(m_items.items())) {
            if (!item->dirty())
                continue;
            const bool posted = co_await item->complete();
            if (isDisposed())
                co_return true;
            if (!posted)
                Log::warning(QStringLiteral("The unposted answers of list item %1 were replaced by new data")
                                 .arg(index),
                             kListCaller);
        }
        setClean();
        m_items.clear(*this);
        m_rows = rows;
        notifyListeners(QStringLiteral("list"), Value());
    }
    setBusy(false);
    co_return true;
}

// ---- Selection

void ListModel::onTap(ListItemModel* item) {
    m_items.tap(*this, item);
}

QCoro::Task<> ListModel::onPull() {
    co_await WidgetRuntime::runEvent(*this, m_onpulldown);
}

QCoro::Task<Value> ListModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    if (m_items.execute(*this, function, arguments, records()))
        co_return Value(true);
    co_return co_await DecoratedWidgetModel::execute(std::move(caller), std::move(function),
                                                     std::move(arguments));
}

// ---- Attributes

bool ListModel::horizontal() const {
    return slot::text(m_direction).value_or(QString()) == QLatin1String("horizontal");
}
bool ListModel::reverse() const {
    return slot::flag(m_reverse).value_or(false);
}
bool ListModel::collapsed() const {
    return slot::flag(m_collapsed).value_or(false);
}
bool ListModel::draggable() const {
    return slot::flag(m_draggable).value_or(false);
}
bool ListModel::hasOnpulldown() const {
    return m_onpulldown && !S::isNullOrEmpty(m_onpulldown->get());
}
std::optional<bool> ListModel::scrollshadows() const {
    return slot::flag(m_scrollshadows);
}

// ---- Sub-form

bool ListModel::dirty() const {
    return slot::flag(m_dirty).value_or(false);
}

void ListModel::setDirty(bool dirty) {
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
            result = result && done;
        }
    }
    setBusy(false);
    co_return result;
}

} // namespace vyn
