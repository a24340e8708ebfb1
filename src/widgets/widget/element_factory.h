#pragma once

#include "widgets/widget/widget_model.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <typeindex>

namespace vyn {

/// The extra arguments some rows of the element table hand to a class's builder.
struct ElementArgs {
    /// "const" and "constant" build a constant variable.
    bool constant = false;
    /// "sbox" and "shrinkbox" build a box that does not expand by default.
    bool expandDefault = true;
    /// "xaxis" and "yaxis": the chart axis, "x" or "y".
    QString axis;
};

/// A model whose `flex` the factory defaults to 1 for "expand" elements (the column model implements it).
class IFlexModel {
public:
    virtual ~IFlexModel() = default;
    virtual bool hasFlex() const = 0;
    virtual void setFlex(const QString& flex) = 0;
};

/// Turns one element of a template into one model. The table of element names is fixed; the classes it
/// names are registered by their subsystems at start-up, so this layer links nothing above it. A name
/// whose class is not registered yields no model, like a name that is not in the table.
class ElementFactory {
public:
    /// Constructs the model, deserialises it and gives it; a builder that guards its class logs its own
    /// failures and gives null, one without a guard lets exceptions pass to the enclosing guard.
    using Builder = std::function<WidgetModel::Ptr(WidgetModel* parent, const XmlElement& element,
                                                   const ElementArgs& args)>;

    /// Registers the builder of the class called `className` (for example "BoxModel"), whose exact type
    /// is `type`; parent conditions of the table test that type.
    static void registerClass(const QString& className, std::type_index type, Builder builder);
    template <class T> static void registerClass(const QString& className, Builder builder) {
        registerClass(className, std::type_index(typeid(T)), std::move(builder));
    }
    /// A builder that hands the parent and the element to `T::fromXml`.
    template <class T> static Builder plain() {
        return [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) -> WidgetModel::Ptr {
            return T::fromXml(parent, element);
        };
    }
    static void unregisterClass(const QString& className);
    static bool isRegistered(const QString& className);

    /// Whether `model` is exactly of the registered class `className` (false when it is not registered).
    static bool isExactly(const WidgetModel* model, const QString& className);

    /// The model for `element` under `parent`, or null (see `WidgetModel::fromXml`).
    static WidgetModel::Ptr build(WidgetModel* parent, const XmlElement& element);

    /// Runs `build` under the guard of a class: an exception is logged with `Log::exception` under
    /// `callerTag` (at debug level, which records nothing, when `debugOnly`) and gives null.
    static WidgetModel::Ptr guarded(const QString& callerTag, const std::function<WidgetModel::Ptr()>& build,
                                    bool debugOnly = false);
    /// The usual build of a class, under the guard of `callerTag`: a `T` made with the parent, the
    /// element's id and `args`, then read from the element. Null when that failed.
    template <class T, class... Args>
    static std::shared_ptr<T> built(const QString& callerTag, WidgetModel* parent, const XmlElement& element,
                                    Args&&... args) {
        return std::static_pointer_cast<T>(guarded(callerTag, [&]() -> WidgetModel::Ptr {
            auto model = std::make_shared<T>(parent, elementId(element), std::forward<Args>(args)...);
            static_cast<WidgetModel&>(*model).deserialize(element);
            return model;
        }));
    }
    /// The element's id attribute, or an empty text.
    static QString elementId(const XmlElement& element);

    /// The names of the element table, in table order.
    static QStringList names();
    /// The class a name selects under `parent`: none for an unknown name or an unmet condition.
    static std::optional<QString> classFor(const QString& name, WidgetModel* parent,
                                           const XmlElement& element);

    /// True when the lower-cased `name` is one of the data-source element names.
    static bool isDataSource(const QString& name);
    /// The element to build: `element` itself, or a copy of the element of the model its `clone` names
    /// with this element's attributes laid over it (the copy takes the element's place).
    static XmlElement cloneNode(const XmlElement& element, const std::shared_ptr<Scope>& scope);
    /// True when the element's `exclude` attribute reads true in `scope`.
    static bool excludeFromTemplate(const XmlElement& element, const std::shared_ptr<Scope>& scope);
    /// The prototype of an item element: its data bindings rewritten to the item's own `data`.
    static XmlElement prototypeOf(const XmlElement& element);
};

} // namespace vyn
