/*
 * Turns a page template into a tree of models and keeps the page's own values. load and loadJs
 * fetch a document, file the scope alias, build the tree in paced steps and then call initialize;
 * a failure before building starts leads to showFailure, a later one is just logged. deserialize
 * and deserializeInSteps both run readPage and then finishPage, in that order, because the header
 * and footer are picked from children that must already exist. Text values live in observables
 * that setText creates when they first get a value. Loads test isDisposed after waiting, since the
 * page may be closed meanwhile.
 */
#include "widgets/framework/framework_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "helper/xml.h"
#include "observable/application_context.h"
#include "observable/binding.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "observable/scope_manager.h"
#include "widgets/footer/footer_model.h"
#include "widgets/framework/page_services.h"
#include "widgets/framework/template_loader.h"
#include "widgets/header/header_model.h"
#include "widgets/variable/variable_model.h"
#include "widgets/widget/build_pacer.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

#include <stdexcept>

namespace vyn {

namespace {

// A function-local static exists from the first call on, so the setter may run before the other
// globals of the program are ready. While it is empty, new pages get no event manager and their
// listener and broadcast calls do nothing.
FrameworkModel::EventManagerFactory& eventManagerFactory() {
    static FrameworkModel::EventManagerFactory factory;
    return factory;
}

// Kept the same way as the event manager factory. While it is empty, drawer elements are passed
// over and drawers() stays null.
FrameworkModel::DrawerBuilder& drawerBuilder() {
    static FrameworkModel::DrawerBuilder builder;
    return builder;
}

const QString kJsName = QStringLiteral("js2vyn");

// Throws instead of returning null, so callers need no test of their own: load, loadJs and
// showFailure each have a catch that turns the throw into a log entry.
ITemplateLoader& loader() {
    ITemplateLoader* installed = TemplateLoader::instance();
    if (!installed)
        throw std::runtime_error("no template loader is installed");
    return *installed;
}

} // namespace

// The page always brings a scope of its own, made from the same id as the model, instead of
// sharing its parent's.
FrameworkModel::FrameworkModel(WidgetModel* parent, const QString& id,
                               const std::optional<QString>& dependency)
    : BoxModel(parent, id, true, Scope::create(id)) {
    // The factory receives the page while its constructor is still running. It may keep the
    // reference, but shared_from_this does not work before make_shared has finished.
    if (const EventManagerFactory& factory = eventManagerFactory())
        m_events = factory(*this);
    // Created here with false, unlike the values that wait for their first setter, because
    // setInitialized writes through this pointer without testing it.
    m_initialized = BooleanObservable::create(attributeKey(QStringLiteral("initialized")), Value(false),
                                              observableOptions({}));
    setDependency(dependency);
}

FrameworkModel::~FrameworkModel() = default;

// Takes effect for pages constructed afterwards; a page already made keeps the manager it got in
// its constructor.
void FrameworkModel::setEventManagerFactory(EventManagerFactory factory) {
    eventManagerFactory() = std::move(factory);
}

// The builder is looked up in finishPage, so it has to be installed before a page with drawers
// finishes building, not before it is constructed.
void FrameworkModel::setDrawerBuilder(DrawerBuilder builder) {
    drawerBuilder() = std::move(builder);
}

// The task runs up to its first suspension before this returns, so the caller must expect a page
// without children whose initialized is still false. finishPage sets that flag once the tree
// stands.
FrameworkModel::Ptr FrameworkModel::fromUrl(WidgetModel* parent, const QString& url,
                                            const std::optional<QString>& dependency, bool refresh) {
    auto model = std::make_shared<FrameworkModel>(parent, QString(), dependency);
    // Not awaited: the load keeps the page alive until it ends.
    model->load(url, refresh);
    return model;
}

// Built in one go by deserialize, so a nested page has its children when this returns. The
// downcast holds because the guarded lambda makes nothing but a FrameworkModel.
FrameworkModel::Ptr FrameworkModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return std::static_pointer_cast<FrameworkModel>(ElementFactory::guarded(
        QStringLiteral("framework.Model"),
        [&] {
            auto model = std::make_shared<FrameworkModel>(
                parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
            model->deserialize(element);
            return model;
        },
        true));
}

// Every page made here carries the same id for model and scope. As in fromUrl, the load is started
// but not awaited.
FrameworkModel::Ptr FrameworkModel::fromJs(WidgetModel* application, const QString& text) {
    auto model = std::make_shared<FrameworkModel>(application, kJsName);
    model->loadJs(text);
    return model;
}

// Without a rights attribute the root passes untouched and no sign-in is needed. With rights="5",
// a visitor who is not signed in gets LOGIN_PAGE, a signed-in user with 3 gets UNAUTHORIZED_PAGE
// and one with 5 gets the root. The sign-in test comes first, so even rights="0" asks for a
// signed-in user.
QCoro::Task<std::optional<XmlElement>> FrameworkModel::applyRights(XmlElement root, bool refresh) {
    const std::optional<QString> text = Xml::attribute(root.node(), QStringLiteral("rights"));
    if (!text)
        co_return root;
    // A rights text that is no number refuses the page like too low rights would, rather than leaving
    // it open to everyone.
    const std::optional<qint64> rights = S::toInt(Value(*text));
    // The scope manager is tested before the application is asked for. Without it there is no
    // application here, which counts as nobody signed in and leaves no setting to read, so a page
    // with a rights attribute is refused.
    const IApplicationContext* application =
        ApplicationContext::scopeManager() ? ApplicationContext::instance() : nullptr;
    const bool signedIn = application && application->userConnected();
    // A user without a rights value counts as 0: enough for rights="0", too low for rights="1".
    const qint64 userRights = application ? application->userRights().value_or(0) : 0;

    QString refusal;
    if (!signedIn)
        refusal = QStringLiteral("LOGIN_PAGE");
    else if (!rights || userRights < *rights)
        refusal = QStringLiteral("UNAUTHORIZED_PAGE");
    else
        co_return root;

    const Value page = application ? application->setting(refusal) : Value();
    if (S::isNullOrEmpty(page))
        co_return std::nullopt;
    // The replacement is fetched without query parameters and is not put through this rule again,
    // so a refusal costs at most one more fetch.
    const PageTemplate other = co_await loader().fetch(S::toStr(page).value_or(QString()), {}, refresh);
    const XmlElement otherRoot = XmlElement::rootOf(other.document);
    if (otherRoot.isNull())
        co_return std::nullopt;
    co_return otherRoot;
}

// The scope was created before the template was known, under the constructor's id. This files it
// under the root's id too, and runs before the build so that the alias is there while children are
// read. A root without an id adds nothing.
void FrameworkModel::fileScopeAlias(const XmlElement& root) {
    const std::optional<QString> id = Xml::attribute(root.node(), QStringLiteral("id"));
    ScopeManager* manager = ApplicationContext::scopeManager();
    if (id && manager && scope())
        manager->add(scope(), *id);
}

// The address is taken by value because fromUrl does not await the task: a reference could dangle
// after the first suspension.
QCoro::Task<bool> FrameworkModel::load(QString url, bool refresh) {
    // Held in the coroutine frame, so the page outlives each wait even if its last outside owner
    // lets go.
    const WidgetModel::Ptr self = shared_from_this();
    QString failure;
    // Divides the failures: while false, the page has no models yet and can still take the failure
    // page; once true, an exception is logged and the partly built tree is left alone.
    bool building = false;
    try {
        const std::optional<Url> parsed = URI::parse(url);
        if (!parsed)
            throw std::runtime_error("the address does not parse");
        const PageTemplate found = co_await loader().fetch(url, URI::queryOf(parsed->url()), refresh);
        // A page closed during the wait leaves quietly, with neither a log entry nor a failure
        // page.
        if (isDisposed())
            co_return false;
        XmlElement root = XmlElement::rootOf(found.document);
        if (root.isNull())
            throw std::runtime_error("the template has no document");
        const std::optional<XmlElement> allowed = co_await applyRights(root, refresh);
        if (isDisposed())
            co_return false;
        // Thrown while building is still false, so a refusal without a configured page ends in
        // showFailure with this text as the reason.
        if (!allowed)
            throw std::runtime_error("access refused and no page is configured for it");
        root = *allowed;
        building = true;
        fileScopeAlias(root);
        m_templateAddress = parsed->toString();
        if (!co_await deserializeInSteps(root))
            co_return false;
        // Waits until the tree is complete and the header and footer have been taken out, which
        // deserializeInSteps guarantees when it answers true.
        initialize();
        co_return true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    Log::debug(failure, QStringLiteral("framework.Model"));
    Log::error(QStringLiteral("Error building model from template ") + url);
    // A page that never got its models shows why rather than a busy indicator for ever.
    if (!building && !isDisposed())
        showFailure(url, failure);
    co_return false;
}

// Builds without steps, because the loader hands over the failure page without a wait. An
// exception in here is logged and goes no further, so a broken failure page cannot lead to another
// one. The address stays the one asked for, not that of the failure page.
void FrameworkModel::showFailure(const QString& url, const QString& reason) {
    try {
        const PageTemplate page = loader().failurePage(url, reason);
        const XmlElement root = XmlElement::rootOf(page.document);
        if (root.isNull())
            return;
        m_templateAddress = url;
        deserialize(root);
        initialize();
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("framework.Model"));
    }
}

// Follows load from the fetch on, with no address to parse and no applyRights step. The text
// travels as the parameter templ8 of a .js template, and the document that comes back is what gets
// built.
QCoro::Task<bool> FrameworkModel::loadJs(QString text) {
    const WidgetModel::Ptr self = shared_from_this();
    QString failure;
    bool building = false;
    try {
        QHash<QString, QString> parameters;
        parameters.insert(QStringLiteral("templ8"), text);
        std::shared_ptr<pugi::xml_document> document =
            co_await loader().fetchTemplate(QStringLiteral(".js"), true, parameters);
        if (isDisposed())
            co_return false;
        const PageTemplate found = loader().fromDocument(kJsName, std::move(document));
        const XmlElement root = XmlElement::rootOf(found.document);
        if (root.isNull())
            throw std::runtime_error("the template has no document");
        building = true;
        fileScopeAlias(root);
        // For text there is no real address, so the name the loader gave the document takes its
        // place.
        m_templateAddress = found.name;
        if (!co_await deserializeInSteps(root))
            co_return false;
        initialize();
        co_return true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    Log::debug(failure, QStringLiteral("framework.Model"));
    Log::error(QStringLiteral("Error building model from js2vyn template"));
    if (!building && !isDisposed())
        showFailure(kJsName, failure);
    co_return false;
}

// Prints the element and passes the text on. readPage needs that text for the binding keys too and
// calls the other overload directly, which saves printing a large page twice.
void FrameworkModel::setElement(const XmlElement& element) {
    setElement(element, element.isNull() ? std::nullopt : std::optional(Xml::toText(element.node())));
}

void FrameworkModel::setElement(const XmlElement& element, const std::optional<QString>& text) {
    BoxModel::setElement(element);
    // Written without indentation: an indented print grows with the square of the nesting.
    setText(m_template, QStringLiteral("template"), text);
}

// The form without pauses, used for nested pages and for the failure page.
void FrameworkModel::deserialize(const XmlElement& element) {
    readPage(element);
    finishPage(element);
}

// readPage runs inside the pacer's begin, which lets the building of children be spread over
// several turns of the event loop by run. finishPage has to wait for run, or it would search for a
// header that is not built yet.
QCoro::Task<bool> FrameworkModel::deserializeInSteps(XmlElement element) {
    const WidgetModel::Ptr self = shared_from_this();
    BuildPacer pacer(*this);
    pacer.begin([&] { readPage(element); });
    // isDisposed is asked again after run has answered true, so a page closed during the wait is
    // not finished.
    if (!co_await pacer.run() || isDisposed())
        co_return false;
    finishPage(element);
    co_return true;
}

void FrameworkModel::readPage(const XmlElement& element) {
    const std::optional<QString> text =
        element.isNull() ? std::nullopt : std::optional(Xml::toText(element.node()));
    setElement(element, text);
    // Before any child is built: their reading asks which of their values the template binds.
    m_bindingKeys = text ? Binding::getBindingKeys(*text) : QStringList();
    m_bindingKeySet = QSet<QString>(m_bindingKeys.cbegin(), m_bindingKeys.cend());
    // Back to the value index() gives for an unset index, so onTitleChange leaves the
    // application's title alone until the page is given index 0.
    setIndex(-1);

    BoxModel::deserialize(element);

    const pugi::xml_node node = element.node();
    // Tells a missing attribute from an empty one: key="" gives an empty string, no key attribute
    // gives none.
    const auto exact = [&](const char* name) -> std::optional<QString> {
        const pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute)
            return std::nullopt;
        return QString::fromUtf8(attribute.value());
    };
    // The template's key wins, then one the page already has, then a new id. An empty key
    // attribute counts as given, so no id takes its place.
    setKey(exact("key").value_or(key().value_or(S::newId())));
    if (const std::optional<QString> given = exact("dependency"))
        setDependency(given);
    else
        setDependency(dependency());

    // A missing attribute keeps the current value, so reading a second element into the page does
    // not clear what the first one set.
    const auto read = [&](const char* name, const std::optional<QString>& current) {
        const std::optional<QString> text = Xml::get(node, QLatin1StringView(name));
        return text ? text : current;
    };
    setTitle(read("title", title()));
    setVersion(read("version", version()));
    setOnstart(read("onstart", onstart()));
    setUrl(read("url", url()));
    setOrientation(read("orientation", orientation()));
    setOnreturn(read("onreturn", onreturn()));
}

void FrameworkModel::finishPage(const XmlElement& element) {
    const pugi::xml_node node = element.node();
    // The first header and footer are the page's; none stays among the children.
    if (auto* first = findChildOfExactType<HeaderModel>()) {
        // The shared pointer is taken before the removal below, which could otherwise free the
        // header along with its place among the children.
        m_header = std::static_pointer_cast<HeaderModel>(first->shared_from_this());
        m_header->registerListener(this);
    }
    removeChildrenOfExactType(typeid(HeaderModel));
    if (auto* first = findChildOfExactType<FooterModel>()) {
        m_footer = std::static_pointer_cast<FooterModel>(first->shared_from_this());
        m_footer->registerListener(this);
    }
    removeChildrenOfExactType(typeid(FooterModel));

    // Looks at direct children of the root and accepts two spellings, DRAWER and drawer; "Drawer"
    // is not collected. All the elements found go to the builder in one call, which returns a
    // single model.
    std::vector<XmlElement> drawerElements;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && (QLatin1String(child.name()) == QLatin1String("DRAWER") ||
                                                   QLatin1String(child.name()) == QLatin1String("drawer")))
            drawerElements.push_back(element.sibling(child));
    if (!drawerElements.empty() && drawerBuilder())
        m_drawers = drawerBuilder()(*this, drawerElements);

    // Comes last, so whoever waits for initialized finds the header, footer and drawers in place.
    setInitialized(true);
}

// A slot that was never created and one holding something other than text both read as none.
std::optional<QString> FrameworkModel::textOf(const std::shared_ptr<StringObservable>& slot) {
    if (!slot)
        return std::nullopt;
    const Value v = slot->get();
    return v.isText() ? std::optional(v.toText()) : std::nullopt;
}

// An existing slot is kept and merely set, even to an empty value, so its listeners stay attached.
// Without a slot, none creates nothing. For a title going none, "Home", none: the first call does
// nothing, the second creates the observable, the third empties it. The key and spec count at
// creation alone; later calls cannot change them.
void FrameworkModel::setText(std::shared_ptr<StringObservable>& slot, const QString& key,
                             const std::optional<QString>& value, const AttributeSpec& spec) {
    if (slot) {
        slot->set(value ? Value(*value) : Value());
        return;
    }
    if (!value)
        return;
    slot = StringObservable::create(key, Value(*value), observableOptions(spec));
}

std::optional<QString> FrameworkModel::templateText() const {
    return textOf(m_template);
}

std::optional<QString> FrameworkModel::key() const {
    return textOf(m_key);
}

// The key is also written onto the element. The template text was stored earlier in readPage, so a
// generated key shows in what showTemplate saves but not in templateText().
void FrameworkModel::setKey(const std::optional<QString>& key) {
    setText(m_key, attributeKey(QStringLiteral("key")), key, {.listen = false});
    if (!element().isNull())
        Xml::setAttribute(element().node(), QStringLiteral("key"), key);
}

bool FrameworkModel::initialized() const {
    const Value v = m_initialized ? m_initialized->get() : Value();
    return v.isBool() && v.toBool();
}

void FrameworkModel::setInitialized(bool value) {
    m_initialized->set(Value(value));
}

// Gives -1 for an index never set as well as for a value that is not an integer.
qint64 FrameworkModel::index() const {
    if (!m_index)
        return -1;
    const Value v = m_index->get();
    return v.isInt() ? v.toInt() : -1;
}

// Follows the pattern of setText: none empties an existing observable but does not create one.
void FrameworkModel::setIndex(const std::optional<qint64>& index) {
    if (m_index) {
        m_index->set(index ? Value(*index) : Value());
        return;
    }
    if (index)
        m_index = IntegerObservable::create(attributeKey(QStringLiteral("index")), Value(*index),
                                            observableOptions({.listen = false}));
}

std::optional<QString> FrameworkModel::dependency() const {
    return textOf(m_dependency);
}

// None empties the observable but leaves the element's attribute as it stands.
void FrameworkModel::setDependency(const std::optional<QString>& dependency) {
    setText(m_dependency, attributeKey(QStringLiteral("dependency")), dependency, {.listen = false});
    if (!element().isNull() && dependency)
        Xml::setAttribute(element().node(), QStringLiteral("dependency"), dependency);
}

std::optional<QString> FrameworkModel::title() const {
    return textOf(m_title);
}

void FrameworkModel::setTitle(const std::optional<QString>& title) {
    AttributeSpec spec;
    // The build context is asked for when the title changes, not when the listener is made, so the
    // page may gain or lose its context in between. The spec is put together on each call but used
    // just when the slot is created.
    spec.listener = modelListener([this](Observable&) { onTitleChange(context()); }, &m_title);
    setText(m_title, attributeKey(QStringLiteral("title")), title, spec);
}

std::optional<QString> FrameworkModel::version() const {
    return textOf(m_version);
}

// Bound under the fixed name TEMPLATE instead of the page's own attribute key.
void FrameworkModel::setVersion(const std::optional<QString>& version) {
    setText(m_version, Binding::toKey(QStringLiteral("TEMPLATE"), QStringLiteral("version")), version,
            {.listen = false});
}

std::optional<QString> FrameworkModel::onstart() const {
    return textOf(m_onstart);
}

// Holds an event text to be run, not a value to show. onStart passes the observable itself to the
// runtime, not the text read from it.
void FrameworkModel::setOnstart(const std::optional<QString>& onstart) {
    setText(m_onstart, attributeKey(QStringLiteral("onstart")), onstart, {.lazy = true, .listen = false});
}

std::optional<QString> FrameworkModel::orientation() const {
    return textOf(m_orientation);
}

void FrameworkModel::setOrientation(const std::optional<QString>& orientation) {
    setText(m_orientation, attributeKey(QStringLiteral("orientation")), orientation, {.listen = false});
}

std::optional<QString> FrameworkModel::onreturn() const {
    return textOf(m_onreturn);
}

void FrameworkModel::setOnreturn(const std::optional<QString>& onreturn) {
    setText(m_onreturn, attributeKey(QStringLiteral("onreturn")), onreturn, {.lazy = true, .listen = false});
}

std::optional<QString> FrameworkModel::url() const {
    return textOf(m_url);
}

void FrameworkModel::setUrl(const std::optional<QString>& url) {
    setText(m_url, attributeKey(QStringLiteral("url")), url);
}

void FrameworkModel::onTitleChange(QObject* context) {
    // A page nested in another (a window element, a tab) leaves the titles to the page that holds it.
    if (findAncestorOfExactType(&typeid(FrameworkModel)))
        return;
    // The two titles are independent. Index 0 with a context sets both, index 2 with a context
    // sets the page title alone, and index 2 without one sets neither.
    if (index() == 0)
        PageServices::instance().setApplicationTitle(title());
    if (context)
        PageServices::instance().setPageTitle(context, title());
}

// Without a build context no dialog opens and the answer is none. Note the order in the call
// below: showDialog takes buttons and description before title and type.
QCoro::Task<std::optional<int>> FrameworkModel::show(std::optional<QString> title, QString type,
                                                     std::optional<QString> description, Value buttons) {
    QObject* const buildContext = context();
    if (!buildContext)
        co_return std::nullopt;
    co_return co_await PageServices::instance().showDialog(buildContext, buttons, description, title, type);
}

// Prints the element as it is now, with the key and dependency written back to it, not the stored
// template text. The file is named after the address, or "template" when that does not parse.
void FrameworkModel::showTemplate() {
    if (element().isNull())
        return;
    const QByteArray bytes = Xml::toText(element().node()).toUtf8();
    const std::optional<Url> address = URI::parse(m_templateAddress);
    PageServices::instance().fileSaveAs(bytes, address ? address->toString() : QStringLiteral("template"));
}

// The name is compared trimmed and in lower case, so " ShowTemplate " matches. Other functions go
// to BoxModel. A page without a scope runs nothing and answers an empty value.
QCoro::Task<Value> FrameworkModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    if (function.trimmed().toLower() == QLatin1String("showtemplate")) {
        showTemplate();
        co_return Value(true);
    }
    co_return co_await BoxModel::execute(caller, function, arguments);
}

// Wraps the text in an observable without a key, because the runtime takes events in that form.
// Both it and self live in the coroutine frame until the event has run, as the runtime gets the
// page by reference.
QCoro::Task<bool> FrameworkModel::executeEvent(QString text) {
    const WidgetModel::Ptr self = shared_from_this();
    const auto eventString = StringObservable::create(QString(), Value(text), {.lazyEvaluation = true});
    co_return co_await WidgetRuntime::instance().executeEvent(*this, eventString);
}

QCoro::Task<bool> FrameworkModel::onStart() {
    const WidgetModel::Ptr self = shared_from_this();
    co_await PageServices::instance().onPageLoaded();
    // Tested after the wait, as the page can be disposed during it. Having no onstart is no
    // failure and answers true.
    if (isDisposed() || !m_onstart)
        co_return true;
    co_return co_await WidgetRuntime::instance().executeEvent(*this, m_onstart);
}

QCoro::Task<bool> FrameworkModel::onPush(ValueMap parameters) {
    // The values are the page's data, what its user typed among them: kept as they are, never computed.
    if (const std::shared_ptr<Scope> own = scope())
        for (const auto& [name, value] : parameters)
            own->setObservable(name, value, false);
    // Runs after the values are in the scope, so the event can use them. The test also rules out a
    // null m_onreturn, since a missing slot reads as none.
    if (!S::isNullOrEmpty(onreturn() ? Value(*onreturn()) : Value()))
        WidgetRuntime::instance().executeEvent(*this, m_onreturn);
    co_return true;
}

// A variable with the return name " City " and the value "Rome" gives city with Rome. One without
// a return name is left out, and one without a value returns empty text. The static cast is valid
// because the search matches the exact type.
ValueMap FrameworkModel::parameters() const {
    ValueMap values;
    const auto variables = findDescendantsOfExactType(&typeid(VariableModel));
    if (!variables)
        return values;
    for (WidgetModel* model : *variables) {
        const auto* variable = static_cast<const VariableModel*>(model);
        const QString name = variable->returnas().value_or(QString()).trimmed().toLower();
        if (name.isEmpty())
            continue;
        values.insert(name, Value(variable->value().value_or(QString())));
    }
    return values;
}

// Passes on just visibility and the three heights, compared in lower case; a header's change of
// colour, say, stops here. Exceptions are caught so that they do not travel back into the header
// or footer that reported the change.
void FrameworkModel::onModelChange(const QString& property, const Value& value) {
    try {
        const std::optional<Binding> binding = Binding::fromString(property);
        if (!binding)
            return;
        const QString name = binding->property().toLower();
        if (name == QLatin1String("visible") || name == QLatin1String("height") ||
            name == QLatin1String("minheight") || name == QLatin1String("maxheight"))
            notifyListeners(property, value);
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("Framework.View"));
    }
}

// Without a manager, as after dispose, the registration is dropped without a sign.
void FrameworkModel::registerEventListener(EventTypes type, const EventListenerKey& key,
                                           EventListener listener, std::optional<int> priority) {
    if (m_events)
        m_events->registerEventListener(type, key, std::move(listener), priority);
}

void FrameworkModel::removeEventListener(EventTypes type, const EventListenerKey& key) {
    if (m_events)
        m_events->removeEventListener(type, key);
}

void FrameworkModel::broadcastEvent(const EventPtr& event) {
    if (m_events)
        m_events->broadcastEvent(event);
}

// The header and footer left the children in finishPage, so they are disposed here by name. The
// page stops listening to each before disposing it, so that their teardown is not reported to a
// page that is going away. BoxModel::dispose comes last because the steps before it still use the
// page's scope.
void FrameworkModel::dispose() {
    Log::debug(QStringLiteral("disposing page ") + m_templateAddress + QStringLiteral(" ") +
                   url().value_or(QString()),
               QStringLiteral("framework.Model"));
    // Set before any part is torn down, so disposed() already answers true to code that runs
    // during the teardown.
    m_pageDisposed = true;
    if (m_header) {
        m_header->removeListener(this);
        m_header->dispose();
    }
    if (m_footer) {
        m_footer->removeListener(this);
        m_footer->dispose();
    }
    if (m_drawers)
        m_drawers->dispose();
    const std::shared_ptr<Scope> own = scope();
    if (own)
        own->dispose();
    // Dropping the manager removes every listener of the page.
    m_events.reset();
    BoxModel::dispose();
}

} // namespace vyn
