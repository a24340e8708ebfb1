#pragma once

#include "widgets/decorated/decorated_widget_model.h"

#include <memory>
#include <optional>

namespace vyn {

class BooleanObservable;
class ColorObservable;
class DoubleObservable;
class StringObservable;
class TableHeaderModel;
class TableModel;

/// A cell of a table's header (element TD, TABLEDATA or CELL under a header): its content, the field and
/// type its column sorts by, and the marks of the table's current sort. Its colours, border, wrap and
/// centring come from the header and the table unless it sets its own.
class TableHeaderCellModel final : public DecoratedWidgetModel {
public:
    TableHeaderCellModel(WidgetModel* parent, const QString& id = {});
    ~TableHeaderCellModel() override;

    /// The cell of `element`, or null after logging the failure under "column.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    /// The cell of the markup `text`; null for text that does not parse.
    static std::shared_ptr<TableHeaderCellModel> fromXmlString(WidgetModel* parent, const QString& text);
    void deserialize(const XmlElement& element) override;

    const std::optional<QString>& sortField() const { return m_sortField; }
    const std::optional<QString>& sortType() const { return m_sortType; }
    /// Reads the SORT value: "field" or "field,type".
    void setSort(const std::optional<QString>& text);
    /// Takes the SORT value of a column made from the records' key `key` in place of the one its markup
    /// gave: "{field}" in the field or the type stands for the key, and a field of "{field}" alone names
    /// the record's own field of that key, whatever characters it holds (a comma, a dot, blanks).
    void setSortOfKey(const std::optional<QString>& text, const QString& key);
    /// Whether the sort field is one key of the records rather than a dotted path.
    bool sortsByKey() const { return m_sortsByKey; }
    bool sortbydefault() const;
    bool sortAscending() const;
    void setSortAscending(bool ascending);
    bool sorted() const { return m_sorted; }
    bool sortedOnce() const { return m_sortedOnce; }
    /// The table's sort marks this column (or takes the mark away).
    void markSorted(bool sorted);

    /// The header's colour (the cell's own is not used).
    Value color() const override;
    Value bordercolor() const;
    std::optional<double> borderwidth() const;
    bool wrap() const;
    bool center() const;
    std::optional<QString> halign() const override;
    /// The position in the header's cells; -1 when not among them; none outside a header.
    std::optional<int> index() const;

    TableHeaderModel* header() const;
    /// Sorts the table by this column.
    QCoro::Task<bool> onSort();

private:
    void readSort(const std::optional<QString>& text, const QString* key);

    std::shared_ptr<BooleanObservable> m_sortbydefault;
    std::shared_ptr<BooleanObservable> m_sortAscending;
    std::shared_ptr<ColorObservable> m_bordercolor;
    std::shared_ptr<DoubleObservable> m_borderwidth;
    std::optional<QString> m_sortField;
    std::optional<QString> m_sortType;
    bool m_sortsByKey = false;
    bool m_sorted = false;
    bool m_sortedOnce = false;
};

} // namespace vyn
