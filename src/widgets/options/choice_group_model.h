#pragma once

#include "widgets/field/form_field_model.h"
#include "widgets/options/option_model.h"

namespace vyn {

class DoubleObservable;

/// What the checkbox and radio groups share: the options (static, or one per row of the `data` source
/// through the first option as prototype) and how their boxes are laid out.
class ChoiceGroupModel : public FormFieldModel {
public:
    ChoiceGroupModel(WidgetModel* parent, const QString& id);
    ~ChoiceGroupModel() override;

    void dispose() override;

    const std::vector<std::shared_ptr<OptionModel>>& options() const { return m_options.options(); }
    /// "row" or anything else (down), lower-cased; "column" while unset.
    QString layout() const;
    bool isRow() const { return layout() == QLatin1String("row"); }
    bool center() const;
    bool wrap() const;
    std::optional<double> size() const;

    /// Rebuilds the options from the rows when the group has a prototype, then reconciles and tells
    /// the views of the new "options". Always true.
    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;

protected:
    /// Reads layout, center, wrap and size, then the options.
    void readGroup(const XmlElement& element);
    /// After a rebuild from rows: the group's own reconciliation.
    virtual void reconcile() = 0;
    /// The tag of failures while building from rows.
    virtual QString rowsCaller() const = 0;

    OptionList m_options;

private:
    std::shared_ptr<StringObservable> m_layout;
    std::shared_ptr<BooleanObservable> m_center;
    std::shared_ptr<BooleanObservable> m_wrap;
    std::shared_ptr<DoubleObservable> m_size;
};

} // namespace vyn
