#pragma once

#include "data/value.h"
#include "observable/binding.h"
#include "observable/weak_list.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vyn {

class Observable;
class Scope;

/// A callback registered with an observable. Listeners are equal when their owner and tag are: an
/// observable's change handler is owned by that observable, a model's method by the model.
class Listener {
public:
    using Callback = std::function<void(Observable&)>;
    /// A plain function of the owner: `call(owner, changed)`.
    using Call = void (*)(const void* owner, Observable& changed);

    Listener() = default;
    Listener(const void* owner, Callback callback, const void* tag = nullptr)
        : m_owner(owner)
        , m_tag(tag) {
        if (callback)
            m_target = std::make_shared<const Callback>(std::move(callback));
    }
    /// Calls `call(owner, changed)` while `life` has not expired: the listener of an owner that may go
    /// before the observables holding it, kept without a callback object of its own (every attribute
    /// of every model holds one).
    Listener(const void* owner, Call call, std::weak_ptr<void> life, const void* tag)
        : m_owner(owner)
        , m_tag(tag)
        , m_call(call)
        , m_target(std::move(life)) {}

    const void* owner() const { return m_owner; }
    const void* tag() const { return m_tag; }
    bool isNull() const { return !m_call && !callback(); }
    bool sameAs(const Listener& o) const { return m_owner == o.m_owner && m_tag == o.m_tag; }
    void operator()(Observable& changed) const {
        if (m_call) {
            if (!std::get<Life>(m_target).expired())
                m_call(m_owner, changed);
            return;
        }
        if (const Callback* c = callback())
            (*c)(changed);
    }

private:
    friend class Observable;
    friend class Scope;

    using Life = std::weak_ptr<void>;
    using SharedCallback = std::shared_ptr<const Callback>;

    const Callback* callback() const {
        const auto* shared = std::get_if<SharedCallback>(&m_target);
        return shared ? shared->get() : nullptr;
    }
    /// For a change handler: the observable that recomputes when the listened-to one changes, while it
    /// exists.
    std::shared_ptr<Observable> dependent() const;

    const void* m_owner = nullptr;
    const void* m_tag = nullptr;
    Call m_call = nullptr;
    // For a call, its owner's life; for a callback, the function, which the copies of a listener share:
    // every attribute of every model holds a listener, so it is kept small.
    std::variant<Life, SharedCallback> m_target;
};

/// A named, typed, listenable value. When its initial text holds bindings or an expression it listens
/// to its sources (found through its scope) and recomputes itself, synchronously, whenever one of them
/// changes. Concrete classes give the conversion `to` and the typed `get`.
///
/// Observables are shared: create them with the typed classes' `create`, which also runs the binding
/// and registration steps that need the finished object.
class Observable : public std::enable_shared_from_this<Observable> {
public:
    using Ptr = std::shared_ptr<Observable>;
    using Getter = std::function<Value()>;
    using Setter = std::function<Value(const Value&)>;

    struct Options {
        std::shared_ptr<Scope> scope;
        Listener listener;
        Getter getter;
        Setter setter;
        /// Event strings: the expression is kept as text and evaluated by the event handler.
        bool lazyEvaluation = false;
    };

    virtual ~Observable();
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    /// "owner.property" in lower case, or a null text. Made when asked: a value filed in a scope holds
    /// its owner's text as the scope does and a property name shared by every value of that name.
    QString key() const;
    std::shared_ptr<Scope> scope() const { return m_scope.lock(); }
    /// The template that recomputation fills in, or the expression it evaluates; a null text for none.
    const QString& signature() const;
    const QList<Binding>& bindings() const;
    bool isEval() const { return m_isEval; }
    bool lazyEvaluation() const { return m_lazyEvaluation; }
    bool isTwoWay() const { return m_twoWay; }
    /// The source of a two-way binding once linked.
    Ptr partner() const;
    /// The observables this one listens to.
    std::vector<Ptr> sources() const;
    const Value& storedValue() const { return m_storedValue; }

    /// The stored value converted again (no value when the conversion refuses it).
    Value value();
    /// The getter's result when there is a getter, else the stored value; typed classes answer only
    /// a value of their kind.
    virtual Value get() const;
    /// Puts `value` through the setter and the conversion and stores it; a refused value changes
    /// nothing, an equal value notifies nobody.
    virtual void set(const Value& value, bool notify = true);
    /// The conversion: the converted value, or nothing when the value is refused.
    virtual std::optional<Value> to(const Value& value) = 0;

    void registerListener(const Listener& listener);
    void removeListener(const Listener& listener);
    bool hasListeners() const;
    /// The registered listeners in order.
    QList<Listener> listeners() const;
    /// Calls every listener with this observable, in registration order, over the list as it was
    /// when the pass started; a listener removed during the pass is not called.
    void notifyListeners();

    /// Recomputes the value from the bindings and the expression; `changed` is the source that
    /// changed, or null to compute afresh. A change that comes back while this observable recomputes
    /// is taken in when a listener made it (a write-back correcting a source), and dropped when it went
    /// round a cycle of bindings, which would recompute for ever.
    void onObservableChange(Observable* changed);
    /// This observable's change handler, as its sources hold it.
    Listener changeHandler();

    /// Binding text -> the value each binding's own source currently selects.
    ValueMap getVariables() const;

    /// Empties the listeners and detaches this observable from everything it listens to.
    void dispose();

    /// Whether `text` is an expression: "=..." (not trimmed) or "eval(...)" in any case and blanks.
    static bool isEvalSignature(const QString& text);
    /// The expression of an expression text, or a null text.
    static QString getEvalSignature(const QString& text);
    /// Evaluates an expression; no value from the engine becomes the empty text.
    static Value doEvaluation(const QString& expression, const ValueMap* variables = nullptr);

protected:
    Observable(const QString& key, const Options& options);

    /// Taken by the typed classes' constructors, which are public so that one allocation holds an
    /// observable and its reference counts; only the observables themselves can name it.
    struct Made {
        explicit Made() = default;
    };
    /// A typed observable `T` made and finished (see `initialize`).
    template <class T>
    static std::shared_ptr<T> make(const QString& key, const Value& initial, const Options& options) {
        return finish(std::make_shared<T>(Made{}, key, options), initial, options);
    }

    /// Runs the construction steps that need the finished object: classifying the initial value,
    /// computing it, registering the listener, registering in the scope and announcing.
    void initialize(const Value& initial, const Listener& listener);
    template <class T>
    static std::shared_ptr<T> finish(std::shared_ptr<T> observable, const Value& initial,
                                     const Options& options) {
        observable->initialize(initial, options.listener);
        return observable;
    }

    /// Text observables fill a lone binding in as text; the others take the source's value itself.
    virtual bool takesWholeValue() const { return true; }
    const Setter& setter() const;
    const Getter& getter() const;
    void storeValue(const Value& v) { m_storedValue = v; }

private:
    friend class Scope;
    friend class ScopeManager;

    // Defined in observable_parts.h, which only the observables' own sources include: most observables
    // hold a plain attribute value, so what computing from bindings needs is made only when it is used.
    struct Links;
    struct ListenerEntry;
    struct ListenerSet;

    /// The links, made on first use.
    Links& links();

    void addSource(const Ptr& source);
    void replaceSource(Observable* old, const Ptr& source);
    void detachFromSources();
    void clearListeners();

    /// Whether the key is `key`, told without making it.
    bool keyIs(QStringView key) const;
    /// Whether the key begins with `prefix`, told without making it.
    bool keyStartsWith(QStringView prefix) const;
    qsizetype keySize() const;
    /// Holds the key as `owner`, a text equal to its part before the first dot, and the shared text of
    /// the rest, when the rest is one that may be shared.
    void shareKeyOwner(const QString& owner);

    std::weak_ptr<Scope> m_scope;
    // The key: whole in `m_keyHead`, or once filed in a scope, its owner part there and the rest (after
    // the dot) in `m_keyRest`, a text shared by every key of that rest and never freed.
    QString m_keyHead;
    const QString* m_keyRest = nullptr;
    std::unique_ptr<Links> m_links;
    std::unique_ptr<ListenerSet> m_listeners;
    bool m_lazyEvaluation = false;
    bool m_isEval = false;
    bool m_twoWay = false;
    /// How many recomputations of this observable are under way (a write-back nests one in another).
    int m_recomputeDepth = 0;
    /// Set while the value of the running recomputation is stored; its notification then comes from
    /// the bindings.
    bool m_settingFromBindings = false;
    /// Whether the listeners being called hear of a value this observable computed from its bindings.
    bool m_notifyingFromBindings = false;
    Value m_storedValue;
};

} // namespace vyn
