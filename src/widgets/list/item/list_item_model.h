#pragma once

#include "widgets/box/box_model.h"
#include "widgets/field/form_field.h"
#include "widgets/form/sub_form_posting.h"
#include "widgets/list/collection_item_model.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vyn {

class ColorObservable;
class ListModel;
class StringObservable;

/// An item of a list (element ITEM under a LIST): a box with a scope of its own, whose data is the row it
/// was built for (none for an item written in the template). It is also a small form of its own: it is
/// dirty while any field below it is, and completing it posts those fields through the data sources its
/// POSTBROKER names.
class ListItemModel final : public CollectionItemModel<BoxModel> {
public:
    ListItemModel(WidgetModel* parent, const QString& id, const Value& data);
    ~ListItemModel() override;

    /// The item of `element` with `data`; null after logging the failure under "item.Model". A null
    /// element gives an item without attributes or children.
    static std::shared_ptr<ListItemModel> fromXml(WidgetModel* parent, const XmlElement& element,
                                                  const Value& data = {});
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    ListModel* list() const;

    std::optional<QString> title() const;
    bool hasOnclick() const;

    /// The tap: the list's selection first, then the item's ONCLICK; true.
    QCoro::Task<bool> onTap();

    // The item as a form.
    const std::vector<std::shared_ptr<IFormField>>& fields() const { return m_fields; }
    const std::optional<QStringList>& postbroker() const { return m_postbroker; }
    bool dirty() const;
    /// Posts the fields when dirty and marks them clean once posted; the outcome. While the item
    /// completes, a completion asked for waits for that one.
    QCoro::Task<bool> complete();

private:
    void onDirtyListener();

    std::vector<std::shared_ptr<IFormField>> m_fields;
    std::optional<QStringList> m_postbroker;
    subform::Completion m_completion;
    std::shared_ptr<BooleanObservable> m_selectable;
    std::shared_ptr<StringObservable> m_title;
    std::shared_ptr<StringObservable> m_onclick;
    std::shared_ptr<ColorObservable> m_backgroundcolor;
};

} // namespace vyn
