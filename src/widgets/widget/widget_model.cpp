/*
 * Keeps one node of a tree of element models, from its reading to its disposal. Reading an XML
 * element sets the attributes, builds data sources before other children through ElementFactory,
 * and then subscribes to the source the element names; initialize starts the node's own sources
 * afterwards. A changed attribute reaches the views through its observable's listener,
 * onPropertyChange and notifyListeners. Strong pointers run from a parent to its children and
 * sources, while m_parent is raw and is cleared by the parent's destructor. Several parts are made
 * on need: the Extra block, the listener list and the observable behind the busy flag.
 */
#include "widgets/widget/widget_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/list_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/widget/data_source_model_interface.h"
#include "widgets/widget/build_pacer.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/framework_model_interface.h"
#include "widgets/widget/widget_runtime.h"

#include <QSet>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vyn {

namespace {

// The addresses of these two count, not their values: they tag the general property listener and
// the depth listener, which both name the same model.
const char kPropertyTag = 0;
const char kDepthTag = 0;

// Lets the accessors return a reference when a model has no list of its own.
const std::vector<WidgetModel::Ptr>& emptyModels() {
    static const std::vector<WidgetModel::Ptr> empty;
    return empty;
}

// Demangles the type's name and cuts it after the last "::", so vyn::TextModel becomes TextModel.
// If demangling fails, the raw name is cut the same way.
QString className(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    // __cxa_demangle allocates its result with malloc, and free accepts the null that a failure
    // leaves.
    std::free(demangled);
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon < 0 ? name : name.mid(colon + 2);
}

/// Whether an attribute of `node`, or the text of a child element (which reads as one), holds "this":
/// a binding {this.x} names the element's own keys.
bool namesItself(const pugi::xml_node& node) {
    // A plain substring test, so "thistle" counts as well: the result may be true without a
    // binding. The attributes of child elements and anything deeper are not looked at.
    for (const pugi::xml_attribute& a : node.attributes())
        if (std::strstr(a.value(), "this"))
            return true;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        for (pugi::xml_node text = child.first_child(); text; text = text.next_sibling())
            if ((text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata) &&
                std::strstr(text.value(), "this"))
                return true;
    }
    return false;
}

/// `text` as the one copy that the plain values of a thread's models share: a page repeats a few short
/// literal texts (a border, a radius) over many elements. The table of a thread is bounded and never
/// destroyed, so that a model destroyed late in the program's exit finds it still there.
Value sharedPlainText(Value value) {
    constexpr qsizetype kLongest = 32;
    constexpr qsizetype kKept = 1024;
    if (!value.isText())
        return value;
    const QString& text = value.toText();
    if (text.isEmpty() || text.size() > kLongest)
        return value;
    thread_local auto* kept = new QSet<QString>();
    // QString shares its characters between copies, so the value returned here refers to the kept
    // text and the caller's own copy can go.
    if (const auto it = kept->constFind(text); it != kept->cend())
        return Value(*it);
    // Only a text that owns its characters is kept: one that borrows them may outlive them here.
    if (!text.data_ptr().isMutable())
        return value;
    // The whole table is emptied at 1024 texts. Values handed out before keep their characters
    // through their own reference; later texts just start a new round of sharing.
    if (kept->size() >= kKept)
        kept->clear();
    kept->insert(text);
    return value;
}

} // namespace

// Fields that many models leave unset, kept out of the model itself. Reading goes through read();
// writers call get() once there is something to store, or when the block is there already.
struct WidgetModel::Extra : ModelPartBase {
    std::optional<std::vector<Ptr>> datasources;
    std::optional<QString> dataSourceId;
    std::shared_ptr<ListObservable> data;
    std::shared_ptr<BooleanObservable> debug;
    std::shared_ptr<StringObservable> state;
    std::shared_ptr<DoubleObservable> depth;
};

// An id that is null or empty is replaced by a generated one, and m_generatedId remembers this
// because setBusy treats such models differently. Registration comes last, when the id, the scope
// and the page are set.
WidgetModel::WidgetModel(WidgetModel* parent, const QString& id, std::shared_ptr<Scope> scope)
    : m_id(S::isNullOrEmpty(Value(id)) ? S::newId() : id)
    , m_parent(parent)
    , m_scope(std::move(scope))
    , m_generatedId(S::isNullOrEmpty(Value(id))) {
    if (!m_scope)
        m_scope = Scope::of(this);
    // The nearest framework model above wins. m_framework and m_page then point to the same object
    // under two types; without such an ancestor the loop sets neither.
    for (WidgetModel* p = m_parent; p; p = p->parent()) {
        if (auto* page = dynamic_cast<IFrameworkModel*>(p)) {
            m_framework = p;
            m_page = page;
            break;
        }
    }
    if (m_scope)
        m_scope->registerModel(this);
}

WidgetModel::~WidgetModel() {
    // The listeners of observables that outlive this model hold its life weakly: they stop here.
    m_alive.reset();
    // Children kept alive elsewhere (by work still running) must not reach a parent that is gone.
    if (m_children)
        for (const Ptr& child : *m_children)
            if (child->m_parent == this)
                child->m_parent = nullptr;
    // Sources get the same treatment as children; the test spares one that has meanwhile been
    // given another parent.
    if (m_extra && m_extra.read().datasources)
        for (const Ptr& source : *m_extra.read().datasources)
            if (source->m_parent == this)
                source->m_parent = nullptr;
}

const std::vector<WidgetModel::Ptr>& WidgetModel::children() const {
    return m_children ? *m_children : emptyModels();
}

// An index below 0 or past the last child appends: with two children, both -1 and 5 put the new
// one at index 2. The child's own parent pointer is not set here, so it has to be built with the
// right parent.
void WidgetModel::insertChild(const Ptr& child, qsizetype index) {
    if (!child)
        return;
    if (!m_children)
        m_children.emplace();
    if (index < 0 || index >= qsizetype(m_children->size()))
        m_children->push_back(child);
    else
        m_children->insert(m_children->begin() + index, child);
    ++m_childRevision;
}

// The former children are released without being disposed; a caller that drops some of them for
// good has to dispose them itself.
void WidgetModel::replaceChildList(std::vector<Ptr> children) {
    m_children = std::move(children);
    ++m_childRevision;
}

void WidgetModel::removeChildAt(qsizetype index) {
    if (!m_children || index < 0 || index >= qsizetype(m_children->size()))
        return;
    // This reference keeps the child alive through its dispose, even if that takes it out of the
    // list.
    const Ptr child = (*m_children)[size_t(index)];
    child->dispose();
    // Disposing may have edited the list; take the child out wherever it now is.
    const auto it = std::find(m_children->begin(), m_children->end(), child);
    if (it != m_children->end())
        m_children->erase(it);
    ++m_childRevision;
}

// Takes a new order of the same children and ignores anything else: for a, b it accepts b, a but
// not a alone or a, a. No child is disposed.
void WidgetModel::reorderChildren(const std::vector<Ptr>& ordered) {
    if (!m_children ||
        !std::is_permutation(m_children->begin(), m_children->end(), ordered.begin(), ordered.end()))
        return;
    *m_children = ordered;
    ++m_childRevision;
}

// Searches the child list alone, so a data source gives -1 like a stranger.
qsizetype WidgetModel::indexOfChild(const WidgetModel* child) const {
    if (!m_children)
        return -1;
    for (size_t i = 0; i < m_children->size(); ++i)
        if ((*m_children)[i].get() == child)
            return qsizetype(i);
    return -1;
}

// The reference is to the live list. Code that may add or remove sources while it walks them needs
// a copy, as initialize makes.
const std::vector<WidgetModel::Ptr>& WidgetModel::datasources() const {
    const auto& sources = m_extra.read().datasources;
    return sources ? *sources : emptyModels();
}

const std::optional<QString>& WidgetModel::dataSourceId() const {
    return m_extra.read().dataSourceId;
}

const std::shared_ptr<ListObservable>& WidgetModel::dataObservable() const {
    return m_extra.read().data;
}

// Stores the source without starting it; initialize has to run afterwards, as appendXml arranges.
// The same source passed twice is listed twice.
void WidgetModel::appendDataSource(const Ptr& source) {
    if (!source)
        return;
    auto& sources = m_extra.get().datasources;
    if (!sources)
        sources.emplace();
    sources->push_back(source);
}

// The result may be null, which appendXml and buildChild skip.
WidgetModel::Ptr WidgetModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::build(parent, element);
}

bool WidgetModel::isDataSource(const QString& name) {
    return ElementFactory::isDataSource(name);
}

XmlElement WidgetModel::cloneNode(const XmlElement& element, const std::shared_ptr<Scope>& scope) {
    return ElementFactory::cloneNode(element, scope);
}

bool WidgetModel::excludeFromTemplate(const XmlElement& element, const std::shared_ptr<Scope>& scope) {
    return ElementFactory::excludeFromTemplate(element, scope);
}

XmlElement WidgetModel::prototypeOf(const XmlElement& element) {
    return ElementFactory::prototypeOf(element);
}

// The model is busy from the first line to the last. The order in between matters: attributes
// first, then registration as a data source, then the children, then the subscription to a source.
void WidgetModel::deserialize(const XmlElement& element) {
    setBusy(true);
    setElement(element);
    const pugi::xml_node node = element.node();
    m_namesItself = namesItself(node);
    // When the attribute is absent but the Extra block exists, the assignment clears an id left by
    // an earlier reading; without the block there is nothing to clear and none is made.
    if (std::optional<QString> id = Xml::attribute(node, QStringLiteral("data")); id || m_extra)
        m_extra.get().dataSourceId = std::move(id);
    setDebug(Xml::get(node, QStringLiteral("debug")));
    setDepth(Xml::get(node, QStringLiteral("depth")));
    setState(Xml::get(node, QStringLiteral("state")));
    // Done before the children are built, so that a child naming this source by id can find it in
    // the scope.
    if (auto* source = dynamic_cast<IDataSourceModel*>(this); source && m_scope)
        m_scope->registerDataSource(source);
    // A model that is read again would otherwise keep its former children beside the new ones.
    if (m_children)
        m_children->clear();
    buildChildren(element);
    ++m_childRevision;
    // Runs after the children so that the id may also name a source built among them, unless the
    // pacer put their building off.
    listenToDataSource();
    setBusy(false);
}

void WidgetModel::buildChildren(const XmlElement& element) {
    // A page built in steps builds the children of its plain containers itself, later.
    if (BuildPacer* pacer = BuildPacer::current(); pacer && pacer->defer(*this, element))
        return;
    for (const pugi::xml_node& child : buildOrder(element))
        buildChild(element, child);
}

// Puts the data sources first and keeps document order within each group: box, source, text
// becomes source, box, text. Elements that name a source are then built after it has been
// registered.
std::vector<pugi::xml_node> WidgetModel::buildOrder(const XmlElement& element) {
    // Taken before building: a clone replaces its element in the document while the children are built.
    std::vector<pugi::xml_node> sources;
    std::vector<pugi::xml_node> others;
    for (pugi::xml_node child = element.node().first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            (isDataSource(element.sibling(child).localName()) ? sources : others).push_back(child);
    sources.insert(sources.end(), others.begin(), others.end());
    return sources;
}

void WidgetModel::buildChild(const XmlElement& element, const pugi::xml_node& child) {
    const XmlElement childElement = element.sibling(child);
    const bool source = isDataSource(childElement.localName());
    const Ptr model = fromXml(this, childElement);
    if (!model)
        return;
    if (source) {
        // An element whose name marks a data source but whose model lacks the interface is
        // dropped; it does not become a child.
        if (dynamic_cast<IDataSourceModel*>(model.get()))
            appendDataSource(model);
        return;
    }
    if (!m_children)
        m_children.emplace();
    m_children->push_back(model);
    // A page built in steps adds children after its own reading ended.
    ++m_childRevision;
}

// Without an id, a scope or a known source of that id, the model stays unsubscribed and no error
// is raised. It also has to be owned by a shared pointer, since the source is handed one.
void WidgetModel::listenToDataSource() {
    const std::optional<QString>& id = dataSourceId();
    if (!id || !m_scope)
        return;
    auto* source = dynamic_cast<IDataSourceModel*>(m_scope->getDataSource(*id));
    if (!source)
        return;
    if (const Ptr self = weak_from_this().lock())
        source->registerDataListener(self);
}

// Walks a copy, because starting a source may change the list. May be called repeatedly: sources
// marked as initialized are skipped.
void WidgetModel::initialize() {
    const std::vector<Ptr> sources = datasources();
    for (const Ptr& model : sources) {
        auto* source = dynamic_cast<IDataSourceModel*>(model.get());
        if (!source || source->initialized())
            continue;
        // Marked before notify and start, so that a nested initialize does not start the same
        // source again.
        source->setInitialized(true);
        // Rows the source already holds are announced first, before any automatic start.
        const Value rows = model->data();
        if (rows.isList() && !Data(rows).isEmpty())
            source->notify();
        if (source->autoexecute() == true)
            source->start();
    }
}

// Takes the model out of use without freeing it; the object lives on while someone holds a
// pointer. The listeners go first, so views hear nothing of the teardown below.
void WidgetModel::dispose() {
    m_disposed = true;
    removeAllListeners();
    if (m_extra && m_extra.read().datasources) {
        // The sources and, further down, the children are walked as copies, because a dispose may
        // edit the list it is called from. The copies also keep them alive until the walk ends.
        const std::vector<Ptr> sources = *m_extra.read().datasources;
        for (const Ptr& source : sources)
            if (source->parent() == this)
                source->dispose();
        m_extra.get().datasources->clear();
    }
    if (m_scope)
        m_scope->unregisterModel(this);
    if (m_children) {
        const std::vector<Ptr> children = *m_children;
        for (const Ptr& child : children)
            child->dispose();
        m_children->clear();
        ++m_childRevision;
    }
}

// Once the observable exists it holds the truth and the flag is stale, so the flag is read only
// without it.
bool WidgetModel::busy() const {
    if (!m_busy)
        return m_busyFlag;
    const Value v = m_busy->get();
    return v.isBool() && v.toBool();
}

// Takes one of four ways: set the observable if there is one; write the flag if nobody could hear
// the change; on a first write, create the observable with the value; otherwise create it from the
// flag and then set it.
void WidgetModel::setBusy(bool busy) {
    if (m_busy) {
        m_busy->set(busy);
        return;
    }
    // Every model is busy while it is built: most have a generated id and no listener, so nothing could
    // hear the change and no observable is made for it.
    if (m_generatedId && listeners().isEmpty() && !hearsOwnChanges()) {
        m_busyFlag = busy;
        m_busyWritten = true;
        return;
    }
    if (!m_busyWritten) {
        m_busy = BooleanObservable::create(attributeKey(QStringLiteral("busy")), Value(busy),
                                           observableOptions({}));
        return;
    }
    // Made with the value the flag held, so that listeners hear the change as they would have.
    makeBusyFromFlag();
    m_busy->set(busy);
}

std::shared_ptr<BooleanObservable> WidgetModel::busyObservable() {
    if (!m_busy)
        makeBusyFromFlag();
    return m_busy;
}

// True means that the observable was made by this very call. A model whose busy state was not
// written yet gets none, so looking the key up does not bring it into being.
bool WidgetModel::makeOnLookup(QStringView property) {
    if (m_busy || !m_busyWritten || property != u"busy")
        return false;
    makeBusyFromFlag();
    return true;
}

// Tells whether a text is an expression or contains bindings and so needs evaluating; values that
// are not text count as plain.
bool WidgetModel::isComputed(const Value& value) {
    if (!value.isText())
        return false;
    const QString text = value.toText();
    return Observable::isEvalSignature(text) || !Binding::getBindings(text).isEmpty();
}

// The address of an attribute's slot serves as its key. The pointer returned is into m_plain and
// may dangle after the next keepPlain or takePlain.
const Value* WidgetModel::plainOf(const void* slot) const {
    for (const PlainAttribute& p : m_plain)
        if (p.slot == slot)
            return &p.value;
    return nullptr;
}

Value* WidgetModel::plainOf(const void* slot) {
    return const_cast<Value*>(std::as_const(*this).plainOf(slot));
}

// Does not look for an earlier entry. A slot that has one must be changed through plainOf or
// emptied with takePlain first, because lookups stop at the first match.
void WidgetModel::keepPlain(const void* slot, Value value) {
    // Grown one at a time: a model keeps a few plain values for its whole life, in a list of that size.
    m_plain.reserve(m_plain.size() + 1);
    m_plain.push_back({slot, sharedPlainText(std::move(value))});
}

std::optional<Value> WidgetModel::takePlain(const void* slot) {
    const auto it =
        std::find_if(m_plain.begin(), m_plain.end(), [slot](const auto& p) { return p.slot == slot; });
    if (it == m_plain.end())
        return std::nullopt;
    Value value = std::move(it->value);
    m_plain.erase(it);
    return value;
}

// Creating the observable is not a change of state, so m_makingBusy mutes onPropertyChange
// meanwhile. The earlier value is put back, not false, so that a nested call does not end the
// muting of the outer one.
void WidgetModel::makeBusyFromFlag() {
    const bool making = std::exchange(m_makingBusy, true);
    m_busy = BooleanObservable::create(attributeKey(QStringLiteral("busy")), Value(m_busyFlag),
                                       observableOptions({}));
    m_makingBusy = making;
}

// An absent text on a model without an Extra block does nothing, so no block is made for it. If
// the block exists, the absent text is passed on to setAttribute. setState and setDepth follow the
// same rule.
void WidgetModel::setDebug(const std::optional<QString>& text) {
    if (text || m_extra)
        setAttribute(m_extra.get().debug, QStringLiteral("debug"), text);
}

void WidgetModel::setState(const std::optional<QString>& text) {
    if (text || m_extra)
        setAttribute(m_extra.get().state, QStringLiteral("state"), text);
}

std::optional<double> WidgetModel::depth() const {
    const auto& slot = m_extra.read().depth;
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    if (!v.isNumber())
        return std::nullopt;
    return v.toNumber();
}

void WidgetModel::setDepth(const std::optional<QString>& text) {
    if (!text && !m_extra)
        return;
    AttributeSpec spec;
    // The depth orders this model among its parent's children: the parent draws again too.
    spec.listener = modelListener(
        [this](Observable& changed) {
            // This listener stands in for the general property listener, so it has to tell the
            // model's own views itself before it turns to the parent's.
            onPropertyChange(changed);
            if (m_parent)
                m_parent->notifyListeners(changed.key(), changed.get());
        },
        &kDepthTag);
    setAttribute(m_extra.get().depth, QStringLiteral("depth"), text, spec);
}

Value WidgetModel::data() const {
    const auto& slot = m_extra.read().data;
    return slot ? slot->get() : Value();
}

// Setting none on a model without data makes no observable; on one that has it, none is stored
// like any other value.
void WidgetModel::setData(const Value& value) {
    if (const auto& slot = m_extra.read().data) {
        slot->set(value);
        return;
    }
    if (value.isNone())
        return;
    auto& slot = m_extra.get().data;
    // Created empty and then set, so that the first value arrives as a change, just like later
    // ones.
    slot = ListObservable::create(attributeKey(QStringLiteral("data")), Value(), observableOptions({}));
    slot->set(value);
}

QString WidgetModel::attributeKey(const QString& property) const {
    return Binding::toKey(m_id, property);
}

Listener WidgetModel::propertyListener() {
    // Every attribute observable holds this listener: a plain call guarded by the model's life, with no
    // callback object of its own.
    return Listener(
        this,
        [](const void* self, Observable& changed) {
            static_cast<WidgetModel*>(const_cast<void*>(self))->onPropertyChange(changed);
        },
        m_alive, &kPropertyTag);
}

// The callback may capture `this`: it is not run once m_alive has been reset, which the destructor
// does first.
Listener WidgetModel::modelListener(std::function<void(Observable&)> callback, const void* tag) {
    // Held weakly, as by the property listener: the model's life ends when its destructor lets go.
    return Listener(
        this,
        [alive = std::weak_ptr<bool>(m_alive), callback = std::move(callback)](Observable& changed) {
            if (!alive.expired())
                callback(changed);
        },
        tag);
}

Observable::Options WidgetModel::observableOptions(const AttributeSpec& spec) {
    Observable::Options options;
    options.scope = m_scope;
    // A spec without a listener of its own gets the property listener; with `listen` off, the
    // observable has none.
    if (spec.listen)
        options.listener = spec.listener.isNull() ? propertyListener() : spec.listener;
    options.setter = spec.setter;
    options.lazyEvaluation = spec.lazy;
    return options;
}

void WidgetModel::onPropertyChange(Observable& observable) {
    // Most models have no view listening (options, rows not shown): the value is not read for nobody.
    if (!m_listeners || m_makingBusy)
        return;
    notifyListeners(observable.key(), observable.get());
}

void WidgetModel::notifyListeners(const QString& property, const Value& value) {
    if (!m_listeners)
        return;
    // A listener may register or remove listeners while it is called: the pass runs over a copy, and a
    // listener removed during the pass is not called any more.
    const QList<IModelListener*> listeners = *m_listeners;
    for (IModelListener* listener : listeners) {
        // m_listeners is tested again on each round because removeListener drops the whole list
        // along with its last entry.
        if (!m_listeners || !m_listeners->contains(listener))
            continue;
        listener->onModelChange(property, value);
    }
}

// A listener registered twice is kept once and so is called once for each change.
void WidgetModel::registerListener(IModelListener* listener) {
    if (!listener)
        return;
    if (!m_listeners)
        m_listeners.emplace();
    if (!m_listeners->contains(listener))
        m_listeners->append(listener);
}

void WidgetModel::removeListener(IModelListener* listener) {
    if (!m_listeners)
        return;
    m_listeners->removeAll(listener);
    // Dropping the empty list lets onPropertyChange leave before it reads the value.
    if (m_listeners->isEmpty())
        m_listeners.reset();
}

void WidgetModel::removeAllListeners() {
    if (m_listeners)
        m_listeners->clear();
}

const QList<IModelListener*>& WidgetModel::listeners() const {
    static const QList<IModelListener*> none;
    return m_listeners ? *m_listeners : none;
}

// Takes the first listener that has a build context, then asks the parent in the same way, and
// ends at the root context when no ancestor has one.
QObject* WidgetModel::context() const {
    for (const IModelListener* listener : listeners())
        if (QObject* context = listener->buildContext())
            return context;
    if (m_parent)
        return m_parent->context();
    return WidgetRuntime::instance().rootContext();
}

QString WidgetModel::elementName() const {
    if (m_element.isNull())
        return className(typeid(*this));
    return m_element.localName().toUpper();
}

// The nearest framework model knows the bound keys, so a model without one reports false.
bool WidgetModel::isBound(const QString& key) const {
    if (S::isNullOrEmpty(Value(key)))
        return false;
    return m_page && m_page->bindsKey(key);
}

void WidgetModel::unfocus() {
    try {
        WidgetRuntime::instance().unfocus();
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("widget.Model => unfocus()"));
    }
}

QCoro::Task<bool> WidgetModel::onDataSourceSuccess(IDataSourceModel*, Data) {
    setBusy(false);
    co_return true;
}

void WidgetModel::onDataSourceException() {
    setBusy(false);
}

// The type has to match exactly: a model of a derived class is not found. Direct children are
// searched, nothing deeper.
WidgetModel* WidgetModel::findChildOfExactType(const std::type_info& type) const {
    for (const Ptr& child : children())
        if (typeid(*child) == type)
            return child.get();
    return nullptr;
}

std::vector<WidgetModel*> WidgetModel::findChildrenOfExactType(const std::type_info& type) const {
    std::vector<WidgetModel*> found;
    for (const Ptr& child : children())
        if (typeid(*child) == type)
            found.push_back(child.get());
    return found;
}

WidgetModel* WidgetModel::findParentOfExactType(const std::type_info& type) const {
    return m_parent && typeid(*m_parent) == type ? m_parent : nullptr;
}

// Gives nothing when the model has no child list, and an empty vector when it has one without
// matches. A child is listed before its own descendants: A holding A1, followed by B, gives A, A1,
// B. A null id matches each model, whereas an empty one that is not null is compared.
std::optional<std::vector<WidgetModel*>> WidgetModel::findDescendantsOfExactType(const std::type_info* type,
                                                                                 const QString& id) const {
    if (!m_children)
        return std::nullopt;
    std::vector<WidgetModel*> found;
    const std::function<void(const WidgetModel&)> walk = [&](const WidgetModel& model) {
        for (const Ptr& child : model.children()) {
            if (isExactly(child.get(), type) && (id.isNull() || child->id() == id))
                found.push_back(child.get());
            walk(*child);
        }
    };
    walk(*this);
    return found;
}

WidgetModel* WidgetModel::findDescendantOfExactType(const std::type_info* type, const QString& id) const {
    const auto found = findDescendantsOfExactType(type, id);
    return found && !found->empty() ? found->front() : nullptr;
}

// Lists the nearest ancestor first. With includeSiblings, the children of each ancestor follow it,
// and this model is among those of its parent. Gives nothing for a model without a parent.
std::optional<std::vector<WidgetModel*>> WidgetModel::findAncestorsOfExactType(const std::type_info* type,
                                                                               const QString& id,
                                                                               bool includeSiblings) const {
    if (!m_parent)
        return std::nullopt;
    const auto matches = [&](const WidgetModel* m) {
        return isExactly(m, type) && (id.isNull() || m->id() == id);
    };
    std::vector<WidgetModel*> found;
    for (WidgetModel* ancestor = m_parent; ancestor; ancestor = ancestor->parent()) {
        if (matches(ancestor))
            found.push_back(ancestor);
        if (includeSiblings)
            for (const Ptr& child : ancestor->children())
                if (matches(child.get()))
                    found.push_back(child.get());
    }
    return found;
}

WidgetModel* WidgetModel::findAncestorOfExactType(const std::type_info* type, const QString& id,
                                                  bool includeSiblings) const {
    const auto found = findAncestorsOfExactType(type, id, includeSiblings);
    return found && !found->empty() ? found->front() : nullptr;
}

IModelListener* WidgetModel::findListenerOfExactType(const std::type_info& type) const {
    for (IModelListener* listener : listeners())
        if (typeid(*listener) == type)
            return listener;
    return nullptr;
}

// Matching children are released without being disposed, and the revision moves on only if at
// least one was removed.
void WidgetModel::removeChildrenOfExactType(const std::type_info& type) {
    if (m_children && std::erase_if(*m_children, [&](const Ptr& child) { return typeid(*child) == type; }))
        ++m_childRevision;
}

} // namespace vyn
