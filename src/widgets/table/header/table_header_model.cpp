/*
 * Keeps the ordered cells of a table header and stands between them and the table. Reading the
 * markup collects the cell children and, when a lone cell contains "{field}", saves its markup as
 * a prototype. Other cells can come in through appendCell, so the list can hold cells that are not
 * children. Unset border values, wrap and centring are answered by the table, and a cell's sort
 * request is turned into a column position for it.
 */
#include "widgets/table/header/table_header_model.h"

#include "helper/xml.h"
#include "observable/binding.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/list_observable.h"
#include "observable/scope.h"
#include "widgets/field/slot_values.h"
#include "widgets/table/header/cell/table_header_cell_model.h"
#include "widgets/table/table_model.h"
#include "widgets/widget/element_factory.h"

#include <sstream>

namespace vyn {

namespace {

// Built ahead of the delegated constructor, so that the base and m_ownScope can receive the same
// object.
std::shared_ptr<Scope> tableChildScope(WidgetModel* parent) {
    return Scope::create({}, parent ? Scope::of(parent) : nullptr);
}

} // namespace

TableHeaderModel::TableHeaderModel(WidgetModel* parent, const QString& id)
    : TableHeaderModel(parent, id, tableChildScope(parent)) {}

TableHeaderModel::TableHeaderModel(WidgetModel* parent, const QString& id, std::shared_ptr<Scope> scope)
    : DecoratedWidgetModel(parent, id, scope)
    , m_ownScope(std::move(scope)) {}

TableHeaderModel::~TableHeaderModel() = default;

WidgetModel::Ptr TableHeaderModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<TableHeaderModel>(QStringLiteral("tableHeader.Model"), parent, element);
}

void TableHeaderModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_bordercolor, QStringLiteral("bordercolor"), Xml::get(node, QStringLiteral("bordercolor")));
    setAttribute(m_borderwidth, QStringLiteral("borderwidth"), Xml::get(node, QStringLiteral("borderwidth")));
    m_cells.clear();
    for (WidgetModel* child : findChildrenOfExactType(typeid(TableHeaderCellModel)))
        m_cells.push_back(std::static_pointer_cast<TableHeaderCellModel>(child->shared_from_this()));
    // A second reading must not keep the prototype of the first.
    m_cellPrototype = {};
    if (m_cells.size() == 1) {
        const XmlElement& cellElement = m_cells.front()->element();
        if (!cellElement.isNull()) {
            std::ostringstream out;
            // The markup is searched as text, so the placeholder counts wherever it stands: in an
            // attribute, in text or in a nested element.
            cellElement.node().print(out, "", pugi::format_raw);
            if (QString::fromStdString(out.str()).contains(QStringLiteral("{field}"))) {
                // The prototype gets a document of its own, independent of the one the header was
                // read from.
                auto copy = std::make_shared<pugi::xml_document>();
                copy->append_copy(cellElement.node());
                m_cellPrototype = XmlElement::rootOf(copy);
            }
        }
    }
}

void TableHeaderModel::dispose() {
    // Comes before the base's dispose, because it asks the child list which cells the header must
    // dispose itself.
    clearCells();
    DecoratedWidgetModel::dispose();
    if (const auto scope = std::exchange(m_ownScope, nullptr))
        scope->dispose();
}

void TableHeaderModel::clearCells() {
    // Appended cells that are not children are disposed here; child cells are only dropped from
    // the list.
    for (const auto& cell : m_cells)
        if (indexOfChild(cell.get()) < 0)
            cell->dispose();
    m_cells.clear();
}

void TableHeaderModel::appendCell(std::shared_ptr<TableHeaderCellModel> cell) {
    if (cell)
        m_cells.push_back(std::move(cell));
}

void TableHeaderModel::publishColumns(const QString& source, const QStringList& keys) {
    ValueList values;
    values.reserve(size_t(keys.size()));
    for (const QString& key : keys)
        values.push_back(Value(key));
    Value list = Value::list(std::move(values));
    // The first call fixes the observable's key from source; later calls replace just its values.
    if (m_columns)
        m_columns->set(list);
    else
        m_columns = ListObservable::create(Binding::toKey(source, QStringLiteral("columns")), std::move(list),
                                           observableOptions({}));
}

TableModel* TableHeaderModel::table() const {
    return isExactly<TableModel>(parent()) ? static_cast<TableModel*>(parent()) : nullptr;
}

Value TableHeaderModel::bordercolor() const {
    if (m_bordercolor && !m_bordercolor->get().isNone())
        return m_bordercolor->get();
    const TableModel* owner = table();
    return owner ? owner->bordercolor() : Value();
}

std::optional<double> TableHeaderModel::borderwidth() const {
    if (const auto own = slot::real(m_borderwidth))
        return own;
    const TableModel* owner = table();
    return owner ? owner->borderwidth() : std::nullopt;
}

bool TableHeaderModel::wrap() const {
    const TableModel* owner = table();
    return owner && owner->wrap();
}

bool TableHeaderModel::center() const {
    const TableModel* owner = table();
    return owner && owner->center();
}

QCoro::Task<bool> TableHeaderModel::onSort(TableHeaderCellModel* cell) {
    // A cell that is not in the list leaves -1, which is still passed to the table.
    int position = -1;
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].get() == cell)
            position = int(i);
    if (TableModel* owner = table()) {
        // Keeps the table alive across the await; nothing of this header is used afterwards.
        const auto keep = owner->shared_from_this();
        co_await owner->onSort(position);
    }
    co_return true;
}

} // namespace vyn
