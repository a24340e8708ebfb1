#include "widgets/grid/grid_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/framework/page_services.h"
#include "widgets/table/table_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

GridModel::GridModel(WidgetModel* parent, const QString& id)
    : ItemCollectionModel(parent, id) {
    m_dirty =
        BooleanObservable::create(attributeKey(QStringLiteral("dirty")), Value(false), observableOptions({}));
}

GridModel::~GridModel() = default;

WidgetModel::Ptr GridModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<GridModel>(QStringLiteral("grid.Model"), parent, element);
}

void GridModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    readScrollAttributes(element.node());
    takeTemplateItems();
}

QCoro::Task<bool> GridModel::onDataSourceSuccess(IDataSourceModel*, Data rows) {
    const auto self = shared_from_this();
    setBusy(true);
    if (!rows.isEmpty()) {
        setClean();
        replaceRows(rows);
        // An item whose `selected` reads true publishes its row whether or not its line is in view: the
        // item of every row is built to read it, a few rows a turn, and the selected ones are kept.
        if (!m_prototype.isNull() && Xml::get(m_prototype.node(), QStringLiteral("selected"))) {
            const bool built = co_await buildRowItems(
                [](const GridItemModel& item) { return item.selected().value_or(false); });
            // Newer rows are being built: the grid stays busy with them.
            if (isDisposed() || !built)
                co_return true;
        }
    }
    setBusy(false);
    co_return true;
}

QString GridModel::csvText() const {
    return TableModel::csvTextOf(rowsValue());
}

QCoro::Task<bool> GridModel::exportCsv() {
    PageServices::instance().fileSaveAs(csvText().toUtf8(), S::newId() + QStringLiteral(".csv"));
    co_return true;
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
