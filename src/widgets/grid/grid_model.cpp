#include "widgets/grid/grid_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/framework/page_services.h"
#include "widgets/table/table_model.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

GridModel::GridModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id) {
    const Observable::Options options = observableOptions({});
    m_dirty = BooleanObservable::create(attributeKey(QStringLiteral("dirty")), Value(false), options);
    m_moreup = BooleanObservable::create(attributeKey(QStringLiteral("moreup")), Value(false), options);
    m_moredown = BooleanObservable::create(attributeKey(QStringLiteral("moredown")), Value(false), options);
    m_moreleft = BooleanObservable::create(attributeKey(QStringLiteral("moreleft")), Value(false), options);
    m_moreright = BooleanObservable::create(attributeKey(QStringLiteral("moreright")), Value(false), options);
}

GridModel::~GridModel() = default;

WidgetModel::Ptr GridModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<GridModel>(QStringLiteral("grid.Model"), parent, element);
}

void GridModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    AttributeSpec lazy;
    lazy.lazy = true;
    AttributeSpec quiet;
    quiet.listen = false;
    setAttribute(m_direction, QStringLiteral("direction"), read("direction"));
    setAttribute(m_scrollshadows, QStringLiteral("scrollshadows"), read("scrollshadows"), quiet);
    setAttribute(m_onpulldown, QStringLiteral("onpulldown"), read("onpulldown"), lazy);
    setAttribute(m_draggable, QStringLiteral("draggable"), read("draggable"));

    m_items.clear(*this);
    m_prototype = {};
    std::vector<ItemPtr> candidates;
    for (WidgetModel* child : findChildrenOfExactType(typeid(GridItemModel)))
        candidates.push_back(std::static_pointer_cast<GridItemModel>(child->shared_from_this()));
    if (dataSourceId() && !S::isNullOrEmpty(Value(*dataSourceId())) && !candidates.empty()) {
        // The first item stands for every row: it stays a child but is never shown.
        m_prototype = WidgetModel::prototypeOf(candidates.front()->element());
        candidates.erase(candidates.begin());
    }
    for (std::size_t i = 0; i < candidates.size(); ++i)
        cache(int(i), candidates[i]);
}

void GridModel::dispose() {
    if (isDisposed())
        return;
    m_items.clear(*this);
    DecoratedWidgetModel::dispose();
}

void GridModel::cache(int position, const ItemPtr& item) {
    m_items.put(position, item);
}

int GridModel::itemCount() const {
    if (m_rows)
        return int(m_rows->length());
    if (!dataSourceId() || S::isNullOrEmpty(Value(*dataSourceId())))
        return int(m_items.items().size());
    return 0;
}

std::optional<int> GridModel::records() const {
    return m_rows ? std::optional<int>(int(m_rows->length())) : std::nullopt;
}

GridModel::ItemPtr GridModel::getItemModel(int position, const WidgetModel* preferred) {
    if (position < 0)
        return nullptr;
    if (GridItemModel* cached = m_items.at(position))
        return std::static_pointer_cast<GridItemModel>(cached->shared_from_this());
    if (!m_rows || m_rows->length() < qsizetype(position) + 1)
        return nullptr;
    const Value& row = m_rows->at(position);
    return m_items.itemForRow(*this, position, row, preferred,
                              [&] { return GridItemModel::fromXml(this, m_prototype, row); });
}

void GridModel::retainItems(int first, int last, int margin) {
    if (m_rows)
        m_items.retain(*this, first, last, margin);
}

QCoro::Task<bool> GridModel::onDataSourceSuccess(IDataSourceModel*, Data rows) {
    const auto self = shared_from_this();
    setBusy(true);
    if (!rows.isEmpty()) {
        setClean();
        m_items.clear(*this);
        m_rows = rows;
        notifyListeners(QStringLiteral("list"), Value());
    }
    setBusy(false);
    co_return true;
}

void GridModel::onTap(GridItemModel* item) {
    m_items.tap(*this, item);
}

QCoro::Task<> GridModel::onPull() {
    co_await WidgetRuntime::runEvent(*this, m_onpulldown);
}

QCoro::Task<Value> GridModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    if (m_items.execute(*this, function, arguments, records()))
        co_return Value(true);
    co_return co_await DecoratedWidgetModel::execute(std::move(caller), std::move(function),
                                                     std::move(arguments));
}

QString GridModel::csvText() const {
    return TableModel::csvTextOf(m_rows ? m_rows->toValue() : Value());
}

QCoro::Task<bool> GridModel::exportCsv() {
    PageServices::instance().fileSaveAs(csvText().toUtf8(), S::newId() + QStringLiteral(".csv"));
    co_return true;
}

bool GridModel::horizontal() const {
    return slot::text(m_direction).value_or(QString()) == QLatin1String("horizontal");
}
bool GridModel::draggable() const {
    return slot::flag(m_draggable).value_or(false);
}
bool GridModel::hasOnpulldown() const {
    return m_onpulldown && !S::isNullOrEmpty(m_onpulldown->get());
}
bool GridModel::scrollshadows() const {
    return slot::flag(m_scrollshadows).value_or(false);
}

void GridModel::setClean() {
    m_dirty->set(Value(false));
    for (const auto& [position, item] : m_items.items())
        item->setClean();
}

} // namespace vyn
