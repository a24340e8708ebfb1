/*
 * Ties the class names of the table's parts to the functions that build their models from markup,
 * so a table's child elements exist as models by the time the table looks for them.
 */
#include "widgets/table/table_elements.h"

#include "widgets/table/footer/table_footer_model.h"
#include "widgets/table/header/cell/table_header_cell_model.h"
#include "widgets/table/header/table_header_model.h"
#include "widgets/table/row/cell/table_row_cell_model.h"
#include "widgets/table/row/table_row_model.h"
#include "widgets/table/table_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerTableElements() {
    ElementFactory::registerClass<TableModel>(QStringLiteral("TableModel"),
                                              ElementFactory::plain<TableModel>());
    // The table finds its header, footer and prototype row by exact type, so a subclass registered
    // here instead would not be found.
    ElementFactory::registerClass<TableHeaderModel>(QStringLiteral("TableHeaderModel"),
                                                    ElementFactory::plain<TableHeaderModel>());
    ElementFactory::registerClass<TableHeaderCellModel>(QStringLiteral("TableHeaderCellModel"),
                                                        ElementFactory::plain<TableHeaderCellModel>());
    ElementFactory::registerClass<TableFooterModel>(QStringLiteral("TableFooterModel"),
                                                    ElementFactory::plain<TableFooterModel>());
    ElementFactory::registerClass<TableRowCellModel>(QStringLiteral("TableRowCellModel"),
                                                     ElementFactory::plain<TableRowCellModel>());
    // A row's constructor also takes a record, so it has a builder of its own.
    ElementFactory::registerClass<TableRowModel>(
        QStringLiteral("TableRowModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) -> WidgetModel::Ptr {
            // No record is passed, so the row's data is none; rows for records come later from
            // TableModel::getRowModel. A failed build gives null.
            return TableRowModel::fromXml(parent, element);
        });
}

} // namespace vyn
