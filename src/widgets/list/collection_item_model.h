#pragma once

#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/scope.h"
#include "widgets/field/slot_values.h"
#include "widgets/widget/element_factory.h"

#include <memory>
#include <optional>
#include <utility>

namespace vyn {

/// What an item of a list and of a grid share, over the model class it is drawn as (`Base`): a scope of
/// its own under its collection's, whose data is the row it was built for (none for an item written in
/// the template); the `selected` flag, which templates bind to; its row `index`; and its `dirty` flag.
template <class Base> class CollectionItemModel : public Base {
public:
    /// Unset reads as none.
    std::optional<bool> selected() const { return slot::flag(m_selected); }
    void setSelected(bool selected) {
        WidgetModel::AttributeSpec quiet;
        quiet.listen = false;
        if (m_selected)
            m_selected->set(Value(selected));
        else
            m_selected = BooleanObservable::create(this->attributeKey(QStringLiteral("selected")),
                                                   Value(selected), this->observableOptions(quiet));
        // The view draws the selection.
        this->notifyListeners(QStringLiteral("selected"), Value(selected));
    }
    void setIndex(qint64 index) {
        if (m_index)
            m_index->set(Value(index));
        else
            m_index = IntegerObservable::create(this->attributeKey(QStringLiteral("index")), Value(index),
                                                this->observableOptions({}));
    }
    std::optional<qint64> index() const { return slot::integer(m_index); }
    const std::shared_ptr<BooleanObservable>& dirtyObservable() const { return m_dirty; }
    /// Clears the item's dirty flag (its fields keep theirs).
    void setClean() { m_dirty->set(Value(false)); }

    void dispose() override {
        if (this->isDisposed())
            return;
        Base::dispose();
        if (const auto own = std::exchange(m_ownScope, nullptr))
            own->dispose();
    }

protected:
    /// The item under `parent` with `data`; `rest` are what `Base` takes between the id and the scope.
    template <class... Rest>
    CollectionItemModel(WidgetModel* parent, const QString& id, const Value& data, Rest&&... rest)
        : Base(parent, id, std::forward<Rest>(rest)...,
               Scope::create({}, parent ? Scope::of(parent) : nullptr)) {
        m_ownScope = this->scope();
        // The row first, so the bindings of the children read it.
        if (!data.isNone())
            this->setData(data);
        m_dirty = BooleanObservable::create(this->attributeKey(QStringLiteral("dirty")), Value(false),
                                            this->observableOptions({}));
    }

    /// The item of class `Item` for `element` with `data`; null after logging the failure under `caller`.
    /// A null element gives an item without attributes or children.
    template <class Item>
    static std::shared_ptr<Item> build(const QString& caller, WidgetModel* parent, const XmlElement& element,
                                       const Value& data) {
        return std::static_pointer_cast<Item>(ElementFactory::guarded(caller, [&]() -> WidgetModel::Ptr {
            auto item = std::make_shared<Item>(
                parent, element.isNull() ? QString() : ElementFactory::elementId(element), data);
            if (!element.isNull())
                item->deserialize(element);
            return item;
        }));
    }

    /// Reads `selected` (no listener: templates bind to it).
    void readSelected(const pugi::xml_node& node) {
        WidgetModel::AttributeSpec quiet;
        quiet.listen = false;
        this->setAttribute(m_selected, QStringLiteral("selected"), Xml::get(node, QStringLiteral("selected")),
                           quiet);
    }

    std::shared_ptr<Scope> m_ownScope;
    std::shared_ptr<BooleanObservable> m_selected;
    std::shared_ptr<IntegerObservable> m_index;
    std::shared_ptr<BooleanObservable> m_dirty;
};

} // namespace vyn
