#pragma once

#include "datasources/transform/transform_model.h"

namespace vyn {

class Observable;

/// Keeps the rows for which its `filter` expression reads true; a binding to `data` in the
/// expression reads the row under test. When a value the expression binds to changes (a search field,
/// a variable), or its own `enabled` does, it has its data source run the result path again from
/// itself with the rows it was last given, so the list narrows or widens without a new request.
class Filter final : public TransformModel {
public:
    Filter(WidgetModel* parent, const QString& id);

    /// Builds and deserialises a filter; a failure is logged under "filter.Model" and gives null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);

    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// Always creates the observable, so that setting it later re-runs the source.
    void setEnabled(const std::optional<QString>& text) override;
    void setFilter(const std::optional<QString>& text);
    /// The expression as evaluated ("{this.row.x}" bound to the row under test), or a null text.
    QString expression() const;

    /// Saves a copy of `rows`, then, when enabled, keeps the rows whose expression reads true.
    QCoro::Task<> apply(Data rows) override;

    /// Re-runs the source from this filter with the saved rows; nothing before the first rows.
    void onFilterChange(Observable& changed);

protected:
    AttributeSpec enabledSpec() override;

private:
    /// The work of `apply`, which waits for nothing.
    void filterRows(Data& rows);
    bool keeps(const Value& verdict);
    Listener changeListener();

    std::shared_ptr<BooleanObservable> m_filter;
    // Bound to every value the expression reads: its text changes whenever any of them does, even when
    // the verdict for the current row stays the same.
    std::shared_ptr<StringObservable> m_watcher;
    // Set while rows are tested, so the per-row changes of `row` re-run nothing.
    bool m_filtering = false;
};

} // namespace vyn
