#pragma once

#include "data/value.h"
#include "observable/binding.h"
#include "observable/observable.h"
#include "observable/scoped_model.h"
#include "widgets/widget/data_source_listener.h"
#include "widgets/widget/model_listener.h"
#include "widgets/widget/model_part.h"
#include "widgets/widget/xml_element.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

class QObject;

namespace vyn {

class BooleanObservable;
class IFrameworkModel;
class DoubleObservable;
class ListObservable;
class Scope;
class StringObservable;

/// How an attribute's observable is made. Declared outside `WidgetModel`, whose members take it as a
/// defaulted argument: a nested class's member initialisers are not usable until the enclosing class
/// is complete.
struct WidgetAttributeSpec {
    /// Event strings keep their expression as text until the event runs.
    bool lazy = false;
    /// Whether `onPropertyChange` listens to it.
    bool listen = true;
    Observable::Setter setter = {};
    /// A listener of the model's own in place of `onPropertyChange` (when `listen`).
    Listener listener = {};
};

/// The base of every model built from a markup element: its identity, its place in the tree, the scope
/// its observables live in, its element, the data sources built from its children, and the base
/// attributes busy, debug, state, depth and data.
///
/// Models are always owned through `std::shared_ptr` (the factory makes them so): a parent owns its
/// children, and asynchronous work keeps its model alive with `shared_from_this()` and checks
/// `isDisposed()` after every wait.
class WidgetModel : public IScopedModel,
                    public IDataSourceListener,
                    public std::enable_shared_from_this<WidgetModel> {
public:
    using Ptr = std::shared_ptr<WidgetModel>;

    using AttributeSpec = WidgetAttributeSpec;

    /// `id` empty (absent, blank or "null") takes a generated one; `scope` null takes the scope of the
    /// nearest ancestor that has one.
    explicit WidgetModel(WidgetModel* parent, const QString& id = {}, std::shared_ptr<Scope> scope = {});
    ~WidgetModel() override;

    // Identity and place in the tree.
    QString id() const override { return m_id; }
    /// Whether the element gave no id, so that `id` is a new one each time the model is built.
    bool hasGeneratedId() const { return m_generatedId; }
    std::shared_ptr<Scope> scope() const final { return m_scope; }
    IScopedModel* parentModel() const final { return m_parent; }
    /// Makes the observable of an attribute that kept a plain value (busy, or a literal attribute of a
    /// subclass) when its key is looked up.
    bool makeOnLookup(QStringView property) override;
    WidgetModel* parent() const { return m_parent; }
    /// The page model: the nearest ancestor that is one (`IFrameworkModel`), found at construction.
    WidgetModel* framework() const { return m_framework; }
    const XmlElement& element() const { return m_element; }
    virtual void setElement(const XmlElement& element) { m_element = element; }
    /// The id named by the `data` attribute.
    const std::optional<QString>& dataSourceId() const;

    /// Child models in element order; empty when there is no list.
    const std::vector<Ptr>& children() const;
    /// True once the children list exists (it may be empty).
    bool hasChildList() const { return m_children.has_value(); }
    /// Inserts `child` at `index` (appended when out of range or negative).
    void insertChild(const Ptr& child, qsizetype index = -1);
    /// Disposes the child at `index` and takes it out of the list; nothing outside the list.
    void removeChildAt(qsizetype index);
    /// Makes `children` the child list as they are: nothing is disposed and no child changes parent
    /// (a model that lays out another's children borrows them so).
    void replaceChildList(std::vector<Ptr> children);
    qsizetype indexOfChild(const WidgetModel* child) const;
    /// Counts the changes of the child list: a view built at one count shows children that are gone
    /// once it differs.
    quint64 childRevision() const { return m_childRevision; }

    /// Data sources built from this element's data-source children or added later.
    const std::vector<Ptr>& datasources() const;
    void appendDataSource(const Ptr& source);

    // Life cycle.
    /// The element factory: the model of the class the element's name selects, or null.
    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    /// True when the lower-cased `name` is a data-source element name.
    static bool isDataSource(const QString& name);
    /// The element to build after its `clone` attribute is applied.
    static XmlElement cloneNode(const XmlElement& element, const std::shared_ptr<Scope>& scope);
    /// True when the element's `exclude` attribute reads true in `scope`.
    static bool excludeFromTemplate(const XmlElement& element, const std::shared_ptr<Scope>& scope);
    /// The prototype element of a collection's first item (null for null).
    static XmlElement prototypeOf(const XmlElement& element);
    /// Reads the base attributes and builds the children; every subclass calls the base first.
    virtual void deserialize(const XmlElement& element);
    /// Called when the children of a page built in steps are all in place, after `deserialize` (see
    /// `BuildPacer`); a model that takes some of its children aside does it here too.
    virtual void childrenBuilt() {}
    /// Initialises the owned data sources (once each), handing over rows they hold and starting them.
    void initialize();
    /// The element methods that event strings call. Answers none without a scope, true for a known
    /// method, false for any other name.
    virtual QCoro::Task<Value> execute(QString caller, QString function, Value arguments);
    /// Releases listeners, owned data sources, scope registrations and children.
    virtual void dispose();
    bool isDisposed() const { return m_disposed; }

    // Base attributes.
    bool busy() const;
    void setBusy(bool busy) override;
    /// The observable that holds `busy`, made now if it was still a plain flag: this model's own, even
    /// where another model of the scope registered one under the same key.
    std::shared_ptr<BooleanObservable> busyObservable();
    void setDebug(const std::optional<QString>& text);
    void setState(const std::optional<QString>& text);
    virtual std::optional<double> depth() const;
    virtual void setDepth(const std::optional<QString>& text);
    /// The rows or record of the `data` attribute, or none.
    Value data() const;
    void setData(const Value& value);
    const std::shared_ptr<ListObservable>& dataObservable() const;

    // Notification.
    /// The listener of attribute observables: passes the change on to the model's listeners.
    virtual void onPropertyChange(Observable& observable);
    void notifyListeners(const QString& property, const Value& value);
    void registerListener(IModelListener* listener);
    void removeListener(IModelListener* listener);
    void removeAllListeners();
    const QList<IModelListener*>& listeners() const;
    /// The build context of the first mounted view up the tree, else the application shell's.
    QObject* context() const;
    /// The element's local name in upper case, or the class name when there is no element.
    QString elementName() const;
    /// True when the page template binds to `key`.
    bool isBound(const QString& key) const;
    /// Removes the keyboard focus from the focused input.
    static void unfocus();

    // IDataSourceListener.
    QCoro::Task<bool> onDataSourceSuccess(IDataSourceModel* source, Data rows) override;
    void onDataSourceException() override;

    // Tree queries by exact class (a subclass does not match); a null type matches every class and a
    // null id every id.
    WidgetModel* findChildOfExactType(const std::type_info& type) const;
    std::vector<WidgetModel*> findChildrenOfExactType(const std::type_info& type) const;
    WidgetModel* findParentOfExactType(const std::type_info& type) const;
    /// Depth-first pre-order, this model excluded; none when there is no children list.
    std::optional<std::vector<WidgetModel*>> findDescendantsOfExactType(const std::type_info* type,
                                                                        const QString& id = {}) const;
    WidgetModel* findDescendantOfExactType(const std::type_info* type, const QString& id = {}) const;
    /// Nearest first; with `includeSiblings`, each ancestor's matching children follow it. None without
    /// a parent.
    std::optional<std::vector<WidgetModel*>> findAncestorsOfExactType(const std::type_info* type,
                                                                      const QString& id = {},
                                                                      bool includeSiblings = false) const;
    WidgetModel* findAncestorOfExactType(const std::type_info* type, const QString& id = {},
                                         bool includeSiblings = false) const;
    IModelListener* findListenerOfExactType(const std::type_info& type) const;
    /// Takes every child of that class out of the children without disposing it.
    void removeChildrenOfExactType(const std::type_info& type);

    template <class T> T* findChildOfExactType() const {
        return static_cast<T*>(findChildOfExactType(typeid(T)));
    }
    template <class T> T* findParentOfExactType() const {
        return static_cast<T*>(findParentOfExactType(typeid(T)));
    }
    template <class T> T* findDescendantOfExactType(const QString& id = {}) const {
        return static_cast<T*>(findDescendantOfExactType(&typeid(T), id));
    }
    template <class T>
    T* findAncestorOfExactType(const QString& id = {}, bool includeSiblings = false) const {
        return static_cast<T*>(findAncestorOfExactType(&typeid(T), id, includeSiblings));
    }

    /// The key of this model's attribute `property`: "id.property" in lower case.
    QString attributeKey(const QString& property) const;

    /// Whether `model` is exactly of class `T`.
    template <class T> static bool isExactly(const WidgetModel* model) {
        return model && typeid(*model) == typeid(T);
    }
    static bool isExactly(const WidgetModel* model, const std::type_info* type) {
        return model && (!type || typeid(*model) == *type);
    }

protected:
    /// The listener that attribute observables get: `onPropertyChange` of this model.
    Listener propertyListener();
    /// A listener owned by this model that calls `callback` only while the model exists (the scope keeps
    /// observables of a model that was dropped without `dispose`).
    Listener modelListener(std::function<void(Observable&)> callback, const void* tag);
    /// Puts the children in the order of `ordered`, which holds the same models (a stack orders its
    /// children by depth); nothing when the models differ.
    void reorderChildren(const std::vector<Ptr>& ordered);
    /// Options for an observable of this model in its scope.
    Observable::Options observableOptions(const AttributeSpec& spec);
    /// True while this model exists: callbacks kept by observables the scope may hold longer check it.
    const std::shared_ptr<bool>& aliveFlag() const { return m_alive; }
    /// Whether `onPropertyChange` acts on every change of the model's own values, busy included, even
    /// with no listener (busy is then always held by an observable).
    virtual bool hearsOwnChanges() const { return false; }

    /// Whether an attribute written now may keep a plain value in place of its observable: no binding can
    /// name this model's keys (its id is generated and none of its attributes names `this`) and nothing
    /// hears a change (no listener, and the model does not act on its own changes).
    bool keepsPlain() const {
        return m_generatedId && !m_namesItself && listeners().isEmpty() && !hearsOwnChanges();
    }
    /// Whether a value, given as an attribute's first value, is computed by its observable (a text with
    /// bindings or an expression) rather than taken as it is.
    static bool isComputed(const Value& value);

    /// The value of an attribute: its observable's, or the plain value kept for it.
    template <class O> Value valueIn(const std::shared_ptr<O>& slot) const {
        if (slot)
            return slot->get();
        const Value* plain = plainOf(&slot);
        return plain ? *plain : Value();
    }
    template <class O> std::optional<QString> textIn(const std::shared_ptr<O>& slot) const {
        const Value v = valueIn(slot);
        return v.isText() ? std::optional<QString>(v.toText()) : std::nullopt;
    }
    template <class O> std::optional<bool> boolIn(const std::shared_ptr<O>& slot) const {
        const Value v = valueIn(slot);
        return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
    }
    /// An integer or a real, as a real.
    template <class O> std::optional<double> realIn(const std::shared_ptr<O>& slot) const {
        const Value v = valueIn(slot);
        return v.isNumber() ? std::optional<double>(v.toNumber()) : std::nullopt;
    }
    template <class O> std::optional<qint64> intIn(const std::shared_ptr<O>& slot) const {
        const Value v = valueIn(slot);
        return v.isInt() ? std::optional<qint64>(v.toInt()) : std::nullopt;
    }
    /// Whether the attribute has an observable, or a plain value that stands for one.
    template <class O> bool holds(const std::shared_ptr<O>& slot) const { return slot || plainOf(&slot); }

    /// The attribute rule for values of any kind: sets the observable when it exists (none included);
    /// otherwise creates it from a value that is not none.
    template <class O>
    void setProperty(std::shared_ptr<O>& slot, const QString& property, const Value& value,
                     const AttributeSpec& spec = {}) {
        if (slot) {
            slot->set(value);
            return;
        }
        if (value.isNone())
            return;
        slot = O::create(attributeKey(property), value, observableOptions(spec));
    }

    /// `setProperty` for a value that arrives as data (a server's answer, the user's text): when it makes
    /// the observable, the text is never read for bindings or expressions.
    template <class O>
    void setDataProperty(std::shared_ptr<O>& slot, const QString& property, const Value& value,
                         const AttributeSpec& spec = {}) {
        if (!slot && !value.isNone())
            makeDataSlot(slot, property, spec);
        setProperty(slot, property, value, spec);
    }

    /// Makes the observable of `property` empty, so that the value set into it next is taken as it is;
    /// the listener joins once it exists.
    template <class O>
    void makeDataSlot(std::shared_ptr<O>& slot, const QString& property, const AttributeSpec& spec = {}) {
        AttributeSpec quiet = spec;
        quiet.listen = false;
        slot = O::create(attributeKey(property), Value(), observableOptions(quiet));
        if (spec.listen)
            slot->registerListener(spec.listener.isNull() ? propertyListener() : spec.listener);
    }

    /// `setProperty` for an attribute that its model reads only through `valueIn` and
    /// `holds`, and makes late in `makeOnLookup`: while `keepsPlain` allows, a literal value is
    /// kept plain, converted as the observable would hold it, and written so. The observable is made,
    /// holding that value, once something looks its key up or a write to it could be heard.
    template <class O>
    void setLiteralProperty(std::shared_ptr<O>& slot, const QString& property, const Value& value,
                            const AttributeSpec& spec = {}) {
        if (!slot) {
            if (Value* plain = plainOf(&slot)) {
                if (keepsPlain()) {
                    // As `Observable::set` takes it: through the setter and the conversion; a refused
                    // value changes nothing.
                    if (std::optional<Value> converted =
                            plainConversion<O>(spec.setter ? spec.setter(value) : value))
                        *plain = std::move(*converted);
                    return;
                }
                makeLate(slot, property, spec);
            } else if (!value.isNone() && keepsPlain() && !isComputed(value)) {
                keepPlain(&slot, plainConversion<O>(value).value_or(Value()));
                return;
            }
        }
        setProperty(slot, property, value, spec);
    }

    /// What an observable of class `O` stores for `value`, or nothing when it refuses it.
    template <class O> static std::optional<Value> plainConversion(const Value& value) {
        // The conversion is the observable's own; it reads nothing of the observable it runs on.
        static const std::shared_ptr<O> converter = O::create(QString(), Value());
        return converter->to(value);
    }
    /// Keeps `value` as the plain value of the attribute `slot` (which holds no observable).
    void keepPlain(const void* slot, Value value);
    /// Makes the observable of an attribute that holds a plain value, with that value, telling nobody:
    /// for everything that could hear it, the attribute always had it. False when there is none.
    template <class O>
    bool makeLate(std::shared_ptr<O>& slot, const QString& property, const AttributeSpec& spec = {}) {
        if (slot)
            return false;
        std::optional<Value> plain = takePlain(&slot);
        if (!plain)
            return false;
        // The model's listener joins once the observable exists: its making is no change.
        AttributeSpec quiet = spec;
        quiet.listen = false;
        // A plain text is the value itself, never a template of bindings.
        slot =
            O::create(attributeKey(property), plain->isText() ? Value() : *plain, observableOptions(quiet));
        if (plain->isText())
            slot->set(*plain, false);
        if (spec.listen)
            slot->registerListener(spec.listener.isNull() ? propertyListener() : spec.listener);
        return true;
    }

    /// The setter rule of attributes: sets the observable when it exists; otherwise creates it under the
    /// attribute key from a present text (bindings and expressions in it resolve); an absent text
    /// creates nothing.
    template <class O>
    void setAttribute(std::shared_ptr<O>& slot, const QString& property, const std::optional<QString>& text,
                      const AttributeSpec& spec = {}) {
        if (slot) {
            slot->set(text ? Value(*text) : Value());
            return;
        }
        if (!text)
            return;
        slot = O::create(attributeKey(property), Value(*text), observableOptions(spec));
    }

private:
    friend class BuildPacer;

    /// An attribute's plain value, found by the address of its slot.
    struct PlainAttribute {
        const void* slot;
        Value value;
    };

    const Value* plainOf(const void* slot) const;
    Value* plainOf(const void* slot);
    std::optional<Value> takePlain(const void* slot);

    void buildChildren(const XmlElement& element);
    /// The child elements in the order they are built: data sources first, then the others.
    static std::vector<pugi::xml_node> buildOrder(const XmlElement& element);
    /// Builds the model of the child element `child` and keeps it (a data source among the sources).
    void buildChild(const XmlElement& element, const pugi::xml_node& child);
    void listenToDataSource();
    /// Makes the busy observable with the value of the flag, telling nobody.
    void makeBusyFromFlag();

    // The element methods (widget_methods.cpp).
    bool executeSet(const QString& caller, const Value& arguments);
    void appendXml(const QString& text, std::optional<qint64> position, bool silent);
    void removeChildAtPosition(std::optional<qint64> position);
    void removeAllChildren();

    // The data sources, the `data` attribute and the base attributes most models never set.
    struct Extra;

    QString m_id;
    WidgetModel* m_framework = nullptr;
    // The page interface of m_framework, found once: every attribute read asks it what is bound.
    IFrameworkModel* m_page = nullptr;
    XmlElement m_element;
    ModelPart<Extra> m_extra;
    std::optional<QList<IModelListener*>> m_listeners;
    WidgetModel* m_parent = nullptr;
    std::optional<std::vector<Ptr>> m_children;
    // The attributes that keep a plain value in place of an observable (see `setProperty`).
    std::vector<PlainAttribute> m_plain;
    quint64 m_childRevision = 0;
    std::shared_ptr<Scope> m_scope;
    std::shared_ptr<BooleanObservable> m_busy;
    bool m_disposed = false;
    // No template can name the keys of a generated id: busy stays a plain flag (`m_busyFlag`, once
    // written `m_busyWritten`) while nothing can hear it, until its key is looked up.
    bool m_generatedId = false;
    // Whether an attribute of the element names `this`: its bindings reach this model's keys.
    bool m_namesItself = false;
    bool m_busyFlag = false;
    bool m_busyWritten = false;
    // Set while the busy observable is made late: its making is no change to tell the views of.
    bool m_makingBusy = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
