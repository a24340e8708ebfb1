#pragma once

#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/field/form_field.h"
#include "widgets/form/sub_form_posting.h"
#include "widgets/widget/xml_element.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class BooleanObservable;
class ColorObservable;
class DoubleObservable;
class IntegerObservable;
class ListObservable;
class StringObservable;
class TableModel;
class TableRowCellModel;

/// A row of a table, built from the table's prototype row for one record (or without one, as a filler
/// row). It keeps its own scope, so the bindings of its cells read its record. A row whose cells hold
/// form fields is a small form of its own: it is dirty while any field is, and completing it posts its
/// fields through the data sources its POSTBROKER names.
class TableRowModel final : public DecoratedWidgetModel {
public:
    TableRowModel(WidgetModel* parent, const QString& id, const Value& data);
    ~TableRowModel() override;

    /// The row of `element` with `data` (none: a row without a record); null without an element or
    /// after logging the failure under "tableRow.Model".
    static std::shared_ptr<TableRowModel> fromXml(WidgetModel* parent, const XmlElement& element,
                                                  const Value& data = {});
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    const std::vector<std::shared_ptr<TableRowCellModel>>& cells() const { return m_cells; }
    const XmlElement& cellPrototype() const { return m_cellPrototype; }
    TableModel* table() const;

    /// Shows another record (a row let go of by its table serves the next one): no selection.
    void showRecord(const Value& record);

    bool selected() const;
    void setSelected(bool selected);
    /// The slot a filler row fills (none for a row with a record).
    std::optional<qint64> index() const;
    void setIndex(int index);

    // What the cells inherit (own, else the table's).
    Value altcolor() const;
    Value selectedcolor() const;
    Value bordercolor() const;
    Value selectedbordercolor() const;
    /// The table's colour (the row's own is not used).
    Value color() const override;
    std::optional<QString> halign() const override;
    std::optional<QString> valign() const override;

    bool hasOnclick() const;
    QCoro::Task<bool> onClick();
    void onSelect(TableRowCellModel* cell);

    // The row as a form.
    const std::vector<std::shared_ptr<IFormField>>& fields() const { return m_fields; }
    const std::optional<QStringList>& postbroker() const { return m_postbroker; }
    bool dirty() const;
    const std::shared_ptr<BooleanObservable>& dirtyObservable() const { return m_dirty; }
    /// Clears the row's dirty flag (its fields keep theirs).
    void setClean();
    /// Posts the fields when dirty; true when posted or nothing was to post. Clean fields after. While
    /// the row completes, a completion asked for waits for that one.
    QCoro::Task<bool> complete();
    /// Completes the row when it is still dirty, then runs its ONCOMPLETE; false when the completion
    /// failed, else the answer of the event string (true without one).
    QCoro::Task<bool> onComplete();
    /// Follows the fields' dirty flags.
    void onDirtyListener();

private:
    /// Publishes the record's values of the table's keys that a binding cannot name, for the cells of
    /// their columns.
    void publishColumns();

    std::shared_ptr<Scope> m_ownScope;
    std::vector<std::shared_ptr<TableRowCellModel>> m_cells;
    XmlElement m_cellPrototype;
    std::vector<std::shared_ptr<IFormField>> m_fields;
    std::optional<QStringList> m_postbroker;
    subform::Completion m_completion;
    std::shared_ptr<BooleanObservable> m_dirty;
    std::shared_ptr<BooleanObservable> m_selected;
    std::shared_ptr<ListObservable> m_columns;
    std::shared_ptr<IntegerObservable> m_index;
    std::shared_ptr<StringObservable> m_onclick;
    std::shared_ptr<StringObservable> m_oncomplete;
    std::shared_ptr<ColorObservable> m_altcolor;
    std::shared_ptr<ColorObservable> m_selectedcolor;
    std::shared_ptr<ColorObservable> m_bordercolor;
    std::shared_ptr<ColorObservable> m_selectedbordercolor;
    std::shared_ptr<DoubleObservable> m_borderwidth;
    std::shared_ptr<BooleanObservable> m_center;
    std::shared_ptr<BooleanObservable> m_wrap;
};

} // namespace vyn
