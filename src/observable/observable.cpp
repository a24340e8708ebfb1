#include "observable/observable.h"
#include "observable/observable_parts.h"

#include "eval/eval.h"
#include "eval/prepared_expression.h"
#include "helper/log.h"
#include "helper/s.h"
#include "observable/application_context.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <utility>
#include <vector>

namespace vyn {

namespace {

const char kChangeHandlerTag = 0;

QPair<quintptr, quintptr> identity(const Listener& l) {
    return {quintptr(l.owner()), quintptr(l.tag())};
}

/// The expression each observable evaluates, made ready once and kept while the observable lives, so
/// that a page of many bound values never depends on what the shared, bounded cache of parsed texts
/// still holds. Observables live on one thread; the table of a thread is never destroyed, so that an
/// observable destroyed late in the program's exit finds it still there.
QHash<const Observable*, PreparedExpressionPtr>& keptExpressions() {
    thread_local auto* kept = new QHash<const Observable*, PreparedExpressionPtr>();
    return *kept;
}

/// Evaluates `expression` with the prepared expression `owner` keeps (made on its first evaluation).
Value evaluateKept(const Observable* owner, const QString& expression, const ValueMap& variables) {
    // Copied out and back: the evaluation may reach other observables, which add to the table.
    PreparedExpressionPtr prepared = keptExpressions().value(owner);
    const PreparedExpression* was = prepared.get();
    Value result = evaluatePrepared(expression, variables, prepared);
    if (prepared.get() != was)
        keptExpressions().insert(owner, std::move(prepared));
    return result;
}

/// A bound text and its bindings as parsed once. Options, rows and repeated templates make many
/// observables from the same attribute text: they share one parse, so their bindings (and the text,
/// which recomputation compares against the bindings' texts) are one copy in memory rather than one
/// per observable. Observables live on one thread; the table of a thread is bounded and never
/// destroyed, as above.
struct ParsedText {
    QString text;
    QList<Binding> bindings;
    /// The parse read the first part of a dotted binding as a scope's name when a scope had that name:
    /// each such part, and whether it named a scope. A scope made or gone since makes the parse stale.
    std::vector<std::pair<QString, bool>> scopeNames;
};

/// The first part of a dotted binding text, which names a scope when one has that name; a null text
/// for a binding of one part.
QString leadingPart(const QString& signature) {
    QStringView inner = QStringView(signature).trimmed();
    if (inner.startsWith(QLatin1Char('{')))
        inner = inner.sliced(1);
    if (inner.endsWith(QLatin1Char('}')))
        inner.chop(1);
    const qsizetype dot = inner.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : inner.first(dot).trimmed().toString();
}

bool namesScope(const QString& name) {
    const ScopeManager* manager = ApplicationContext::scopeManager();
    return manager && manager->hasScope(name);
}

ParsedText parse(const QString& text) {
    ParsedText parsed{text, Binding::getBindings(text), {}};
    for (const Binding& b : std::as_const(parsed.bindings))
        if (QString name = leadingPart(b.signature()); !name.isNull()) {
            const bool scope = namesScope(name);
            parsed.scopeNames.emplace_back(std::move(name), scope);
        }
    return parsed;
}

/// The parse of `text`, kept when the text is short enough to be an attribute's.
ParsedText parsedText(const QString& text) {
    constexpr qsizetype kKept = 512;
    constexpr qsizetype kLongest = 1024;
    // Most attribute texts hold no brace, and a binding needs one.
    if (!text.contains(QLatin1Char('{')))
        return {text, {}, {}};
    if (text.size() > kLongest)
        return {text, Binding::getBindings(text), {}};
    thread_local auto* kept = new QHash<QString, ParsedText>();
    if (const auto it = kept->find(text); it != kept->end()) {
        const bool current =
            std::all_of(it->scopeNames.cbegin(), it->scopeNames.cend(),
                        [](const auto& name) { return namesScope(name.first) == name.second; });
        if (current)
            return *it;
        *it = parse(text);
        return *it;
    }
    if (kept->size() >= kKept)
        kept->clear();
    return *kept->insert(text, parse(text));
}

/// The shared text of `rest`, the part of a key after its owner's dot: the few property names that the
/// values of every element have are held once. Observables live on one thread; the table of a thread
/// is bounded and never destroyed, nor are its texts, which keys of other threads may hold. Null past
/// the bound and for a long rest, which its key keeps whole.
const QString* sharedKeyRest(QStringView rest) {
    constexpr qsizetype kShared = 4096;
    constexpr qsizetype kLongest = 64;
    struct Names {
        QHash<QString, const QString*> index;
        std::deque<QString> texts;
    };
    thread_local auto* names = new Names();
    if (rest.size() > kLongest)
        return nullptr;
    if (const auto it = names->index.constFind(QString::fromRawData(rest.constData(), rest.size()));
        it != names->index.cend())
        return *it;
    if (names->index.size() >= kShared)
        return nullptr;
    const QString& text = names->texts.emplace_back(rest.toString());
    names->index.insert(text, &text);
    return &text;
}

/// Runs an evaluation: no value becomes the empty text, a failure is logged and gives no value.
template <class Evaluate> Value checkedEvaluation(const QString& expression, const Evaluate& evaluate) {
    try {
        const Value result = evaluate();
        return result.isNone() ? Value(QString()) : result;
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Error in Eval() -> ") + expression + QStringLiteral(". Error is ") +
                   QString::fromUtf8(e.what()));
    } catch (...) {
        Log::error(QStringLiteral("Error in Eval() -> ") + expression + QStringLiteral(". Error is unknown"));
    }
    return {};
}

/// The listener entries of a thread's notification passes. A pass walks the entries by plain pointer,
/// so entries let go of while some pass runs (a listener removed, an observable disposed) are kept
/// here until the outermost pass ends. The table of a thread is never destroyed, as above.
struct NotificationPasses {
    int depth = 0;
    std::vector<std::shared_ptr<void>> retired;
};

NotificationPasses& notificationPasses() {
    thread_local auto* passes = new NotificationPasses();
    return *passes;
}

/// Counts a pass while it runs; the outermost one frees what was retired meanwhile.
class NotificationPass {
public:
    NotificationPass()
        : m_passes(notificationPasses()) {
        ++m_passes.depth;
    }
    ~NotificationPass() {
        if (--m_passes.depth > 0 || m_passes.retired.empty())
            return;
        // Moved out first: what a freed entry held may start another pass.
        const std::vector<std::shared_ptr<void>> freed = std::move(m_passes.retired);
        m_passes.retired.clear();
    }
    NotificationPass(const NotificationPass&) = delete;
    NotificationPass& operator=(const NotificationPass&) = delete;

private:
    NotificationPasses& m_passes;
};

/// Keeps `entry` until the running passes end; false when none runs and it may go now.
template <class Entry> bool retireWhilePassing(std::shared_ptr<Entry>& entry) {
    NotificationPasses& passes = notificationPasses();
    if (passes.depth == 0)
        return false;
    passes.retired.push_back(std::move(entry));
    return true;
}

} // namespace

Observable::Observable(const QString& key, const Options& options)
    : m_scope(options.scope)
    , m_keyHead(key)
    , m_lazyEvaluation(options.lazyEvaluation) {
    if (options.getter || options.setter) {
        m_links = std::make_unique<Links>();
        m_links->getter = options.getter;
        m_links->setter = options.setter;
    }
}

Observable::~Observable() {
    detachFromSources();
    if (m_isEval)
        keptExpressions().remove(this);
}

Observable::Links& Observable::links() {
    if (!m_links)
        m_links = std::make_unique<Links>();
    return *m_links;
}

QString Observable::key() const {
    if (!m_keyRest)
        return m_keyHead;
    QString key(keySize(), Qt::Uninitialized);
    QChar* out = std::copy(m_keyHead.cbegin(), m_keyHead.cend(), key.data());
    *out++ = QLatin1Char('.');
    std::copy(m_keyRest->cbegin(), m_keyRest->cend(), out);
    return key;
}

qsizetype Observable::keySize() const {
    return m_keyRest ? m_keyHead.size() + 1 + m_keyRest->size() : m_keyHead.size();
}

bool Observable::keyStartsWith(QStringView prefix) const {
    const QStringView head(m_keyHead);
    if (!m_keyRest || prefix.size() <= head.size())
        return head.startsWith(prefix);
    return prefix[head.size()] == QLatin1Char('.') && prefix.startsWith(head) &&
           QStringView(*m_keyRest).startsWith(prefix.sliced(head.size() + 1));
}

bool Observable::keyIs(QStringView key) const {
    if (!m_keyRest)
        return key == QStringView(m_keyHead);
    // The rest first: the values of one owner differ there.
    const qsizetype head = m_keyHead.size();
    return key.size() == keySize() && key.sliced(head + 1) == QStringView(*m_keyRest) &&
           key[head] == QLatin1Char('.') && key.first(head) == QStringView(m_keyHead);
}

void Observable::shareKeyOwner(const QString& owner) {
    if (m_keyRest) {
        if (m_keyHead.constData() != owner.constData() && m_keyHead == owner)
            m_keyHead = owner;
        return;
    }
    if (m_keyHead.size() <= owner.size() || m_keyHead[owner.size()] != QLatin1Char('.') ||
        !m_keyHead.startsWith(owner))
        return;
    if (const QString* rest = sharedKeyRest(QStringView(m_keyHead).sliced(owner.size() + 1))) {
        m_keyHead = owner;
        m_keyRest = rest;
    }
}

const QString& Observable::signature() const {
    static const QString none;
    return m_links ? m_links->signature : none;
}

const QList<Binding>& Observable::bindings() const {
    static const QList<Binding> none;
    return m_links ? m_links->bindings : none;
}

Observable::Ptr Observable::partner() const {
    return m_links ? m_links->partner.lock() : Ptr();
}

std::vector<Observable::Ptr> Observable::sources() const {
    return m_links ? m_links->sources.items() : std::vector<Ptr>();
}

const Observable::Setter& Observable::setter() const {
    static const Setter none;
    return m_links ? m_links->setter : none;
}

const Observable::Getter& Observable::getter() const {
    static const Getter none;
    return m_links ? m_links->getter : none;
}

void Observable::initialize(const Value& initial, const Listener& listener) {
    Value plain = initial;
    if (initial.isText()) {
        QString text = initial.toText();
        QList<Binding> bindings;
        {
            // The parsed copy of the text: equal, and sharing its characters with every observable made
            // from the same text (a text without bindings stays as given).
            ParsedText parsed = parsedText(text);
            bindings = std::move(parsed.bindings);
            if (!bindings.isEmpty())
                text = std::move(parsed.text);
        }
        if (!bindings.isEmpty() && text.contains(QLatin1String("this")) && keySize() > 0) {
            // {this.x} names a property of the owner: the owner id is the key's first part.
            const QString ownerId = key().section(QLatin1Char('.'), 0, 0);
            for (const Binding& b : std::as_const(bindings)) {
                if (b.source() != QLatin1String("this"))
                    continue;
                QString replacement = b.signature();
                replacement.replace(replacement.indexOf(QLatin1String("this")), 4, ownerId);
                text.replace(b.signature(), replacement);
            }
            ParsedText parsed = parsedText(text);
            bindings = std::move(parsed.bindings);
            text = std::move(parsed.text);
        }
        QString signature;
        if (!bindings.isEmpty())
            signature = text;
        m_isEval = isEvalSignature(text);
        if (m_isEval) {
            text = getEvalSignature(text);
            signature = text;
        }
        if (bindings.size() == 1) {
            const QString t = text.trimmed().toLower();
            if (t.startsWith(QLatin1String("@{")) && t.endsWith(QLatin1Char('}'))) {
                m_twoWay = true;
                text.remove(0, 1);
                signature = text;
            }
        }
        if (!bindings.isEmpty() || m_isEval) {
            Links& l = links();
            l.bindingSources.reset(size_t(bindings.size()));
            l.bindings = std::move(bindings);
            l.signature = std::move(signature);
        }
        plain = text.isNull() ? Value() : Value(text);
    }
    const bool bound = m_links && !m_links->bindings.isEmpty();

    if (!bound) {
        if (auto converted = to(plain))
            m_storedValue = *converted;
    }
    if ((m_isEval && !m_lazyEvaluation) || bound)
        onObservableChange(nullptr);
    if (!listener.isNull())
        registerListener(listener);
    if (auto scope = m_scope.lock())
        scope->registerObservable(shared_from_this());
    notifyListeners();
}

Value Observable::value() {
    return to(m_storedValue).value_or(Value());
}

Value Observable::get() const {
    return m_links && m_links->getter ? m_links->getter() : m_storedValue;
}

void Observable::set(const Value& value, bool notify) {
    // The conversion's values are gone before the listeners run, which may reach far down a chain.
    const bool stored = [&] {
        std::optional<Value> converted = to(m_links && m_links->setter ? m_links->setter(value) : value);
        if (!converted || (*converted == m_storedValue && converted->kind() == m_storedValue.kind()))
            return false;
        m_storedValue = std::move(*converted);
        return true;
    }();
    if (stored && notify)
        notifyListeners();
}

Observable::ListenerEntry* Observable::ListenerSet::find(const Listener& listener) const {
    if (indexed())
        return more->index.value(identity(listener));
    if (hasFirst && !first.removed && first.listener.sameAs(listener))
        return const_cast<ListenerEntry*>(&first);
    if (more)
        for (const auto& e : more->entries)
            if (!e->removed && e->listener.sameAs(listener))
                return e.get();
    return nullptr;
}

void Observable::ListenerSet::add(const Listener& listener) {
    constexpr qsizetype kScanned = 8;
    ListenerEntry* entry = nullptr;
    if (size() == 0) {
        first.listener = listener;
        hasFirst = true;
        entry = &first;
    } else {
        if (!more)
            more = std::make_unique<More>();
        more->entries.push_back(std::make_shared<ListenerEntry>(ListenerEntry{listener, false}));
        entry = more->entries.back().get();
    }
    ++live;
    if (indexed()) {
        more->index.insert(identity(entry->listener), entry);
    } else if (live > kScanned) {
        forEach([this](ListenerEntry* e) {
            if (!e->removed)
                more->index.insert(identity(e->listener), e);
        });
        more->indexed = true;
    }
}

void Observable::ListenerSet::forget(ListenerEntry* entry) {
    entry->removed = true;
    if (indexed())
        more->index.remove(identity(entry->listener));
    --live;
    if (entry != &first)
        ++more->removed;
}

void Observable::registerListener(const Listener& listener) {
    if (listener.isNull())
        return;
    if (!m_listeners)
        m_listeners = std::make_unique<ListenerSet>();
    if (m_listeners->find(listener))
        return;
    m_listeners->add(listener);
}

void Observable::removeListener(const Listener& listener) {
    if (!m_listeners)
        return;
    ListenerEntry* entry = m_listeners->find(listener);
    if (!entry)
        return;
    m_listeners->forget(entry);
    if (m_listeners->live == 0) {
        clearListeners();
        return;
    }
    ListenerSet::More* more = m_listeners->more.get();
    if (more && more->removed * 2 > qsizetype(more->entries.size())) {
        std::erase_if(more->entries, [](auto& e) {
            if (!e->removed)
                return false;
            retireWhilePassing(e);
            return true;
        });
        more->removed = 0;
    }
}

bool Observable::hasListeners() const {
    return m_listeners && m_listeners->live > 0;
}

QList<Listener> Observable::listeners() const {
    QList<Listener> result;
    if (m_listeners)
        m_listeners->forEach([&result](const ListenerEntry* e) {
            if (!e->removed)
                result.append(e->listener);
        });
    return result;
}

void Observable::notifyListeners() {
    const bool fromBindings = std::exchange(m_settingFromBindings, false);
    if (!m_listeners)
        return;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_notifyingFromBindings, std::exchange(m_notifyingFromBindings, fromBindings)};
    // A listener may add or remove listeners, or drop the last owner of this observable. The entries
    // of the pass stay while it runs: those let go of meanwhile are retired, not freed.
    const Ptr keepAlive = weak_from_this().lock();
    const NotificationPass pass;
    const ListenerSet& set = *m_listeners;
    // The entries are fetched together rather than one by one as each call reaches them: a reload
    // of many rows notifies a great many observables, each seen once, so their entries are rarely
    // in the cache.
    const auto call = [this](ListenerEntry* entry) {
        if (entry->removed)
            return;
        const Listener& listener = entry->listener;
        // A change handler is called directly, as its callback would: the dependent recomputes.
        if (listener.m_tag == &kChangeHandlerTag) {
            if (const Ptr dependent = listener.dependent())
                dependent->onObservableChange(this);
            return;
        }
        listener(*this);
    };
    // Most observables have a listener or two: their snapshot stays off the heap.
    constexpr size_t kInline = 4;
    if (set.size() <= kInline) {
        std::array<ListenerEntry*, kInline> snapshot;
        size_t count = 0;
        set.forEach([&](ListenerEntry* e) {
            __builtin_prefetch(e);
            snapshot[count++] = e;
        });
        for (size_t i = 0; i < count; ++i)
            call(snapshot[i]);
        return;
    }
    std::vector<ListenerEntry*> snapshot;
    snapshot.reserve(set.size());
    set.forEach([&snapshot](ListenerEntry* e) { snapshot.push_back(e); });
    for (ListenerEntry* entry : snapshot)
        call(entry);
}

void Observable::clearListeners() {
    if (!m_listeners)
        return;
    m_listeners->forEach([](ListenerEntry* e) { e->removed = true; });
    // A running pass holds the entries by plain pointer, the first one inside the set: the set waits
    // for the passes to end.
    std::shared_ptr<ListenerSet> set = std::move(m_listeners);
    retireWhilePassing(set);
}

Listener Observable::changeHandler() {
    // A plain call guarded by this observable's life, as every source of a bound value holds it.
    return Listener(
        this,
        [](const void* self, Observable& changed) {
            static_cast<Observable*>(const_cast<void*>(self))->onObservableChange(&changed);
        },
        weak_from_this(), &kChangeHandlerTag);
}

std::shared_ptr<Observable> Listener::dependent() const {
    if (!m_call || m_tag != &kChangeHandlerTag)
        return nullptr;
    return std::static_pointer_cast<Observable>(std::get<Life>(m_target).lock());
}

namespace {

/// Whether two texts are equal, told at once when they share their characters.
bool sameText(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

/// Whether `text` is `binding` with nothing but blanks around it (the first occurrence counts), told
/// without copying the text: every recomputation of a bound value asks.
bool isBindingAlone(const QString& text, const QString& binding) {
    const qsizetype at = text.indexOf(binding);
    if (at < 0)
        return text.trimmed().isEmpty();
    const auto blank = [](QChar c) { return c.isSpace(); };
    const QStringView view(text);
    const QStringView before = view.first(at);
    const QStringView after = view.sliced(at + binding.size());
    return std::all_of(before.begin(), before.end(), blank) && std::all_of(after.begin(), after.end(), blank);
}

/// `text` with every binding of `replacements` replaced by its value in one pass over the text: a
/// value that holds a binding's text (what a user typed) is data, never substituted again.
QString substituteOnce(const QString& text, const std::vector<std::pair<QString, QString>>& replacements) {
    if (replacements.empty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), at);
        if (open < 0)
            break;
        out += QStringView(text).sliced(at, open - at);
        const std::pair<QString, QString>* found = nullptr;
        for (const auto& replacement : replacements)
            if (QStringView(text).sliced(open).startsWith(replacement.first) &&
                (!found || replacement.first.size() > found->first.size()))
                found = &replacement;
        if (found) {
            out += found->second;
            at = open + found->first.size();
        } else {
            out += QLatin1Char('{');
            at = open + 1;
        }
    }
    out += QStringView(text).sliced(std::min(at, text.size()));
    return out;
}

} // namespace

void Observable::onObservableChange(Observable* changed) {
    // A change that reaches this observable again while it recomputes came round a cycle when the
    // source is passing on what its own bindings computed: taking it would recompute for ever. A source
    // that a listener set (a correction of the value just computed) is taken in; the depth bounds
    // listeners that keep correcting each other.
    constexpr int kMaxWriteBacks = 8;
    if (m_recomputeDepth > 0 &&
        (!changed || changed->m_notifyingFromBindings || m_recomputeDepth >= kMaxWriteBacks))
        return;
    ++m_recomputeDepth;
    const Ptr keepAlive = weak_from_this().lock();

    // Worked out apart from the `set` below, which reaches the observables bound to this one: what the
    // work leaves behind, its stack included, is gone before a chain of bindings goes a link deeper.
    Value computed = [ this, changed ]() __attribute__((noinline)) {
        // Made below when no binding gave it; a text is copied only once it is what the value becomes.
        std::optional<Value> result;
        const bool evaluate = m_isEval && !m_lazyEvaluation;
        std::optional<ValueMap> variables;
        const auto scope = m_scope.lock();
        // An observable that evaluates has its links; one without computes nothing below.
        static const Links unlinked;
        const Links& links = m_links ? *m_links : unlinked;
        const QList<Binding>& bindings = links.bindings;
        const QString& signature = links.signature;
        if (!bindings.isEmpty() && scope) {
            QString substitutedText;
            bool whole = false;
            bool substituted = false;
            std::vector<std::pair<QString, QString>> replacements;
            // The source telling of its change, when binding `i` resolved to it in this observable's own
            // scope: a search by name would find it again. It is the value filed there under the key
            // (one replaced under its key hands its listeners to the newer one, which this observable
            // then lists; one taken out of its scope is disposed and tells no more), and no nearer scope
            // can hide it. Rows of options recompute many bindings a reload: they skip the search.
            const auto toldBy = [&](qsizetype i) -> Ptr {
                if (!changed || !bindings[i].scope().isNull() || size_t(i) >= links.bindingSources.size() ||
                    !ApplicationContext::scopeManager())
                    return {};
                Ptr known = links.bindingSources[size_t(i)].lock();
                if (known.get() != changed)
                    return {};
                const std::weak_ptr<Scope>& its = changed->m_scope;
                const bool ownScope = !its.owner_before(m_scope) && !m_scope.owner_before(its);
                return ownScope ? known : Ptr();
            };
            for (qsizetype i = 0; i < bindings.size(); ++i) {
                const Binding& b = bindings[i];
                Ptr source = toldBy(i);
                if (!source)
                    source = scope->getObservable(b, this);
                const Value v = source ? b.translate(source->get()) : Value();
                if (evaluate) {
                    if (!variables)
                        variables.emplace();
                    variables->insert(b.signature(), v);
                    continue;
                }
                if (takesWholeValue() && bindings.size() == 1) {
                    if (isBindingAlone(signature, b.signature())) {
                        result = !v.isNone() ? v : (source ? source->get() : Value());
                        whole = true;
                        break;
                    }
                }
                // A text that is the binding alone becomes its value, without a search to replace it.
                if (sameText(substituted ? substitutedText : signature, b.signature())) {
                    substitutedText = S::toStr(v).value_or(QString());
                    if (substitutedText.isNull())
                        substitutedText = QString(QLatin1String(""));
                    substituted = true;
                } else {
                    replacements.emplace_back(b.signature(), S::toStr(v).value_or(QString()));
                }
            }
            if (!evaluate && !whole)
                result = substituted ? Value(std::move(substitutedText))
                                     : Value(substituteOnce(signature, replacements));
        }
        if (evaluate) {
            static const ValueMap none;
            const ValueMap& given = variables ? *variables : none;
            return checkedEvaluation(signature, [&] { return evaluateKept(this, signature, given); });
        }
        if (result)
            return std::move(*result);
        return signature.isNull() ? Value() : Value(signature);
    }
    ();
    if (changed && changed->partner().get() == this)
        computed = changed->value();
    m_settingFromBindings = true;
    set(computed);
    m_settingFromBindings = false;
    --m_recomputeDepth;
}

ValueMap Observable::getVariables() const {
    ValueMap result;
    if (!m_links)
        return result;
    const QList<Binding>& bindings = m_links->bindings;
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        const Binding& b = bindings[i];
        // Each binding reads the source it resolved to, so bindings that differ only in their scope
        // id keep their own values.
        const Ptr source = m_links->bindingSources[size_t(i)].lock();
        result.insert(b.signature(), source ? b.translate(source->get()) : Value());
    }
    return result;
}

void Observable::addSource(const Ptr& source) {
    links().sources.add(source);
}

void Observable::replaceSource(Observable* old, const Ptr& source) {
    Links& l = links();
    l.sources.remove(old);
    l.sources.add(source);
    l.bindingSources.forEach([&](BindingSources::Slot& w) {
        if (w.lock().get() == old)
            w = source;
    });
}

void Observable::detachFromSources() {
    if (!m_links)
        return;
    const Listener handler(this, {}, &kChangeHandlerTag);
    for (const Ptr& source : m_links->sources.items())
        source->removeListener(handler);
    m_links->sources.clear();
    m_links->bindingSources.reset(m_links->bindingSources.size());
}

void Observable::dispose() {
    clearListeners();
    detachFromSources();
}

bool Observable::isEvalSignature(const QString& text) {
    if (text.isNull())
        return false;
    if (text.startsWith(QLatin1Char('=')))
        return true;
    // No other letter lowers to one of "eval", so a case-blind comparison answers as lowering would.
    const QStringView t = QStringView(text).trimmed();
    return t.startsWith(QLatin1String("eval("), Qt::CaseInsensitive) && t.endsWith(QLatin1Char(')'));
}

QString Observable::getEvalSignature(const QString& text) {
    if (!isEvalSignature(text))
        return {};
    const QString lower = text.toLower();
    if (lower.trimmed().startsWith(QLatin1String("eval("))) {
        const qsizetype start = lower.indexOf(QLatin1String("eval(")) + 5;
        const qsizetype end = text.lastIndexOf(QLatin1Char(')'));
        if (end <= start)
            return {};
        return text.mid(start, end - start);
    }
    return text.mid(text.indexOf(QLatin1Char('=')) + 1);
}

Value Observable::doEvaluation(const QString& expression, const ValueMap* variables) {
    return checkedEvaluation(expression,
                             [&] { return Eval::evaluate(expression, variables ? *variables : ValueMap()); });
}

} // namespace vyn
