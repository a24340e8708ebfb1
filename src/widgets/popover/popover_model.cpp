/*
 * Fills a popover from its element and keeps its entry list current. deserialize takes the entries
 * from the item elements or, with a data source, sets the first one aside as the template from
 * which onDataSourceSuccess makes an entry per row. Both paths dispose the old entries before new
 * ones go in, and dispose clears them before the base class is torn down. Listeners then learn of
 * changes through notifyListeners.
 */
#include "widgets/popover/popover_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/icon_observable.h"
#include "observable/observables/slot_value.h"
#include "observable/observables/string_observable.h"
#include "widgets/popover/item/popover_item_model.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

namespace vyn {

PopoverModel::~PopoverModel() = default;

WidgetModel::Ptr PopoverModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(
        QStringLiteral("popover.Model"),
        [&]() -> Ptr {
            auto model = std::make_shared<PopoverModel>(parent, ElementFactory::elementId(element));
            model->deserialize(element);
            return model;
        },
        true);
}

void PopoverModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    // A missing attribute becomes an empty Value, so the setters below are called either way.
    const auto read = [&](const char* name) {
        const std::optional<QString> text = Xml::get(node, QLatin1StringView(name));
        return text ? Value(*text) : Value();
    };
    setEnabled(read("enabled"));
    setLabel(read("label"));
    setIcon(read("icon"));

    disposeItems();
    std::vector<std::shared_ptr<PopoverItemModel>> written;
    // The search matches the exact type, which makes the static cast sound. shared_from_this lets
    // the list share ownership of the child.
    for (WidgetModel* child : findChildrenOfExactType(typeid(PopoverItemModel)))
        written.push_back(std::static_pointer_cast<PopoverItemModel>(child->shared_from_this()));
    // With a data source the first item is only the template of the entries the rows make.
    auto first = written.begin();
    if (!S::isNullOrEmpty(Value(dataSourceId())) && !written.empty()) {
        // With three item elements and a data source, the first becomes the template and the other
        // two stay as entries until the first delivery replaces them.
        m_prototype = prototypeOf(written.front()->element());
        ++first;
    }
    m_items.assign(first, written.end());
}

void PopoverModel::disposeItems() {
    for (const auto& item : m_items)
        item->dispose();
    m_items.clear();
}

void PopoverModel::dispose() {
    disposeItems();
    DecoratedWidgetModel::dispose();
}

std::optional<QString> PopoverModel::label() const {
    return slotText(m_label);
}

Value PopoverModel::icon() const {
    return m_icon ? m_icon->get() : Value();
}

void PopoverModel::setLabel(const Value& value) {
    setProperty(m_label, QStringLiteral("label"), value);
}

void PopoverModel::setIcon(const Value& value) {
    setProperty(m_icon, QStringLiteral("icon"), value);
}

QCoro::Task<bool> PopoverModel::onDataSourceSuccess(IDataSourceModel*, Data rows) {
    setBusy(true);
    // Each delivery replaces the entries, an empty one included.
    disposeItems();
    // A row that gives no item is skipped, so the count sent to listeners can be lower than the
    // number of rows: five rows with one failure report 4.
    for (const Value& row : rows)
        if (auto item = PopoverItemModel::fromXml(parent(), m_prototype, row))
            m_items.push_back(std::move(item));
    notifyListeners(QStringLiteral("list"), Value(qint64(m_items.size())));
    setBusy(false);
    co_return true;
}

QCoro::Task<bool> PopoverModel::onClick(std::shared_ptr<Observable> eventString) {
    return WidgetRuntime::runEvent(*this, std::move(eventString));
}

// The name and value of the change are dropped; listeners get an empty pair, which tells them that
// something changed but not what.
void PopoverModel::onModelChange(const QString&, const Value&) {
    notifyListeners(QString(), Value());
}

} // namespace vyn
