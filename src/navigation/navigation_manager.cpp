/*
 * Holds the stack of open pages, the bottom page first and the shown page last, and carries out
 * the requests that change it. Requests come from the events bound in attachEvents or from direct
 * calls; buildPage makes the page, addPage places it, and addresses that belong elsewhere go to
 * openBrowser. Apart from reset, edits of m_pages happen inside a Change, and the outermost one
 * calls changed() once to report them. Back guards and leave checks can keep a page from being
 * closed. The stack starts with a placeholder, which makes setNewRoutePath run initialize first.
 */
#include "navigation/navigation_manager.h"

#include "application/application_model.h"
#include "event/event_manager.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "navigation/navigation_observer.h"
#include "phrase/phrases.h"
#include "platform/platform_services.h"
#include "template/template.h"
#include "widgets/widget/widget_model.h"

#include <QObject>
#include <QUrl>
#include <QUrlQuery>

#include <cstdlib>

namespace vyn {

namespace {

const QString kNavigationCaller = QStringLiteral("navigation.Manager");
const QString kStore = QStringLiteral("store");
const QString kMissing = QStringLiteral("missing");

// A static inside a function exists from its first use, so allowScheme works even while other
// statics are still being set up.
QSet<QString>& extraSchemes() {
    static QSet<QString> schemes;
    return schemes;
}

// A name that is absent and one held without a value both give nullopt.
std::optional<QString> parameter(const Event::Parameters& parameters, const char* key) {
    const auto it = parameters.constFind(QLatin1String(key));
    return it == parameters.cend() ? std::nullopt : *it;
}

// A missing parameter, or text that S::toBool cannot read, counts as false.
bool flag(const Event::Parameters& parameters, const char* key) {
    const std::optional<QString> text = parameter(parameters, key);
    return text && S::toBool(Value(*text)).value_or(false);
}

// Gives page.xml and /page.xml the same name; the searches and duplicate checks below compare
// names in this form.
QString nameOf(const QString& url) {
    return url.startsWith(QLatin1Char('/')) ? url : QLatin1Char('/') + url;
}

} // namespace

// Groups the edits made in one scope. The first Change copies the stack, nested ones only count,
// and the last to close compares and reports, so replacing a page, a pop and a push, reaches the
// listeners as one change. Keep it from living across a co_await: unrelated edits would join it
// and stay unreported until the coroutine resumed.
struct NavigationManager::Change {
    explicit Change(NavigationManager& manager)
        : m(manager) {
        if (m.m_changeDepth++ == 0)
            m.m_before = m.m_pages;
    }
    ~Change() {
        if (--m.m_changeDepth == 0) {
            // Taken out of the manager before changed() runs, because a listener may navigate and
            // its Change then fills m_before anew. The local copy also keeps the removed pages
            // alive until changed() is done with them.
            std::vector<PagePtr> before = std::exchange(m.m_before, {});
            // Compares page pointers in order: a new page at the same address is a change, the
            // same page popped and put back is not.
            if (before != m.m_pages)
                m.changed(before);
        }
    }
    NavigationManager& m;
};

NavigationManager& NavigationManager::instance() {
    static NavigationManager manager;
    return manager;
}

NavigationManager::NavigationManager() {
    reset();
    // The lambda asks for instance() when it is called. Calling it right here would enter the
    // static's initialisation again while it is still running.
    Template::setPageCountProvider([] { return NavigationManager::instance().pageCount(); });
}

NavigationManager::~NavigationManager() = default;

// Returns to the first state without a Change, so no listener hears of it and the models are
// disposed here instead of in changed().
void NavigationManager::reset() {
    for (const PagePtr& page : m_pages)
        if (page->model && !page->model->disposed())
            page->model->dispose();
    m_pages.clear();
    m_listeners.clear();
    m_windowOpener = {};
    m_toast = {};
    m_context = nullptr;
    m_pages.push_back(
        buildPage(QStringLiteral("/"), NavigationPage::Kind::Placeholder, nullptr, std::nullopt));
}

PageConfiguration NavigationManager::currentConfiguration() const {
    // The stack can be empty for a while, as when initialize waits for the start template; callers
    // still get an address.
    if (m_pages.empty())
        return PageConfiguration{QStringLiteral("/"), QStringLiteral("Dummy"), std::nullopt};
    return m_pages.back()->configuration;
}

int NavigationManager::addListener(Listener listener) {
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void NavigationManager::removeListener(int id) {
    m_listeners.erase(id);
}

NavigationManager::PagePtr NavigationManager::buildPage(const QString& url, NavigationPage::Kind kind,
                                                        FrameworkModel::Ptr model,
                                                        const std::optional<QString>& transition) const {
    auto page = std::make_shared<NavigationPage>();
    page->name = nameOf(url);
    page->configuration = PageConfiguration{page->name, std::nullopt, transition};
    page->kind = kind;
    // Kept as given, without the added slash: openPage recognises "store" but not "/store", so
    // refresh has to reopen a page by its address, not its name.
    page->address = url;
    page->model = std::move(model);
    return page;
}

// Places the page at `index`, counted from the bottom, or from the end when negative; with no
// index, or one past the end, it goes on top. With three pages, 0 is the bottom, -1 becomes
// position 2, just below the top, and -5 is the bottom again.
bool NavigationManager::addPage(const PagePtr& page, std::optional<qint64> index) {
    // Only the top page is compared, so the same address may lie deeper in the stack. The refused
    // page never enters the stack, where changed() would dispose its model, so that is done here.
    if (!m_pages.empty() && m_pages.back()->configuration.url == page->configuration.url) {
        if (page->model && !page->model->disposed())
            page->model->dispose();
        return false;
    }
    const qint64 length = qint64(m_pages.size());
    Change change(*this);
    if (!index || *index >= length)
        m_pages.push_back(page);
    else if (*index < -length)
        m_pages.insert(m_pages.begin(), page);
    else
        m_pages.insert(m_pages.begin() + (*index >= 0 ? *index : length + *index), page);
    return true;
}

void NavigationManager::openPage(const QString& url, const std::optional<QString>& transition,
                                 std::optional<qint64> index, const std::optional<QString>& dependency,
                                 bool refresh) {
    PagePtr page;
    if (url == kStore) {
        page = buildPage(url, NavigationPage::Kind::Store, nullptr, transition);
    } else if (url == kMissing) {
        page = buildPage(url, NavigationPage::Kind::Missing, nullptr, transition);
    } else {
        // Without a current application the page has no application around it: it is shown on its own.
        const ApplicationModel::Ptr app = ApplicationModel::current();
        page = buildPage(url, NavigationPage::Kind::Framework,
                         FrameworkModel::fromUrl(app.get(), url, dependency, refresh), transition);
    }
    addPage(page, index);
}

// Decides where an address goes: pages of the current application and saved forms open here, the
// rest is offered to the system. With the modal flag and a caller the page goes to the window
// opener, otherwise onto the stack. False means that the address did not parse, was refused or
// could not be opened.
QCoro::Task<bool> NavigationManager::open(Event::Parameters parameters, std::optional<QString> dependency,
                                          WidgetModel* caller, bool refresh) {
    const QString url = parameter(parameters, "url").value_or(QString());
    const std::optional<Url> parsed = URI::parse(url);
    if (!parsed)
        co_return false;
    const ApplicationModel::Ptr app = ApplicationModel::current();
    // The key of a saved form opens that form again, answers and all, in the current application.
    const bool savedForm = app && Template::isSavedFormName(url.trimmed());
    const bool belongs =
        savedForm || (app && !parsed->isData() && parsed->host().toLower() == app->host().toLower() &&
                      parsed->pageExtension() == QStringLiteral("xml"));
    // Without a domain there is nothing to open, which counts as dealt with. A saved form's key is
    // exempt, as it is looked up by name.
    if (!savedForm && parsed->domain().isEmpty())
        co_return true;
    // The system gets the address made absolute: a relative name means nothing outside the program.
    if (!belongs)
        co_return co_await openBrowser(parsed->toString());

    const std::optional<QString> transition = parameter(parameters, "transition");
    if (!flag(parameters, "modal") || !caller) {
        const bool adds = !flag(parameters, "replace") && !flag(parameters, "replaceall");
        // Only an open that lengthens the stack meets the limit. The address already on top
        // passes, since addPage drops it anyway.
        if (adds && m_pages.size() >= size_t(kMaxPages) && m_pages.back()->name != nameOf(url)) {
            Log::error(QStringLiteral("The page stack holds %1 pages, the limit; ").arg(kMaxPages) + url +
                           QStringLiteral(" is not opened"),
                       kNavigationCaller);
            co_return false;
        }
        const std::optional<qint64> index = S::toInt(Value(parameter(parameters, "index")));
        // Nothing suspends from here to the return, so the removal and the new page are reported
        // together.
        Change change(*this);
        // The old page leaves before openPage runs, because addPage refuses the address on top;
        // this way a page can be replaced by a fresh copy of itself.
        if (flag(parameters, "replace") && !m_pages.empty())
            m_pages.pop_back();
        if (flag(parameters, "replaceall"))
            m_pages.clear();
        openPage(url, transition, index, dependency, false);
        co_return true;
    }
    // The window belongs to the nearest page above the caller, wherever in the page the caller stands.
    auto* page = caller->findAncestorOfExactType<FrameworkModel>();
    if (!page || !m_windowOpener)
        co_return false;
    const FrameworkModel::Ptr model = FrameworkModel::fromUrl(page, url, dependency, refresh);
    const bool opened =
        m_windowOpener(*caller, model, parameter(parameters, "width"), parameter(parameters, "height"));
    // A model the opener did not take is in no stack either, so changed() would never dispose it.
    if (!opened)
        model->dispose();
    co_return opened;
}

void NavigationManager::allowScheme(const QString& scheme) {
    extraSchemes().insert(scheme.toLower());
}

// Schemes are compared in lower case, the form in which allowScheme stores them.
bool NavigationManager::isAllowedScheme(const QString& scheme) {
    static const QSet<QString> standard{QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("mailto"), QStringLiteral("tel")};
    const QString lower = scheme.toLower();
    return standard.contains(lower) || extraSchemes().contains(lower);
}

// True means launched, or not a valid address and so nothing to launch; false means refused or
// failed. Only a failed launch shows the toast.
QCoro::Task<bool> NavigationManager::openBrowser(QString url) {
    const QUrl address(url, QUrl::TolerantMode);
    if (!address.isValid())
        co_return true;
    // Only addresses a browser, mail program or dialler handles leave the program; anything else
    // (files, scripts, custom handlers) could make the system run something the page chose.
    if (!isAllowedScheme(address.scheme())) {
        Log::warning(QStringLiteral("Refused to hand the address to the system: ") + url, kNavigationCaller);
        co_return false;
    }
    bool launched = false;
    try {
        // A launcher that throws is treated like one that returns false: `launched` stays false
        // and the user gets the same message.
        launched = PlatformServices::urlLauncher().openUrl(address);
    } catch (const std::exception& e) {
        Log::debug(QString::fromUtf8(e.what()), kNavigationCaller);
    }
    if (launched)
        co_return true;
    if (m_toast)
        m_toast(Phrases::instance().cannotLaunchURL() + QLatin1Char(' ') + url);
    const QString prefix =
        Phrases::instance().language() == QLatin1String("FR") ? QStringLiteral("(FR) ") : QString();
    Log::error(prefix + QStringLiteral("Cannot Launch URL ") + url, kNavigationCaller);
    co_return false;
}

// Takes a number of pages to close, "[n]" for the number of pages to keep, or the name of a page
// to return to. Other kinds of value, and a name that is not found, leave the stack alone and
// answer true.
bool NavigationManager::back(const Value& value) {
    const qint64 length = qint64(m_pages.size());
    if (value.isInt())
        return goBack(value.toInt());
    if (!value.isText())
        return true;
    const QString text = value.toText();
    // The event functions hand their argument on as text: back(2) in markup means two pages.
    bool isCount = false;
    // Tried before the name, so a page called 2 is reached only as "/2".
    const qint64 count = text.trimmed().toLongLong(&isCount);
    if (isCount)
        return goBack(count);
    // With five pages, "[2]" goes back 3 and leaves the two lowest, "[9]" goes back 0, and "[0]"
    // asks for 5, which goBack cuts to 4. Brackets around something that is not a number close one
    // page.
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
        bool ok = false;
        const qint64 keep = text.mid(1, text.size() - 2).trimmed().toLongLong(&ok);
        if (!ok)
            return goBack(-1);
        return goBack(keep >= length ? 0 : length - keep);
    }
    const QString name = nameOf(text);
    // Searched from the top, so of several pages with the name the nearest is taken.
    for (qint64 i = length - 1; i >= 0; --i) {
        const QString pageName = m_pages[size_t(i)]->name;
        // The page's query is left out: "list" finds /list?id=3. Without a query indexOf gives -1,
        // and left(-1) keeps the whole name.
        if (pageName.left(pageName.indexOf(QLatin1Char('?'))) == name) {
            if (i == length - 1)
                return true;
            // In a stack of four, a match at position 1 goes back 2, which makes it the top page.
            return goBack(length - 1 - i);
        }
    }
    return true;
}

bool NavigationManager::goBack(qint64 count) {
    // The sign is ignored, and the count stops one short of the stack's size so that the bottom
    // page stays: with three pages, 10 becomes 2. A single page gives 0 and an empty stack -1, and
    // nothing happens.
    count = std::min<qint64>(std::llabs(count), qint64(m_pages.size()) - 1);
    if (count <= 0)
        return false;
    const std::vector<PagePtr> leaving(m_pages.end() - count, m_pages.end());
    std::vector<BackGuard> guards;
    // The top page first: its question comes first.
    for (auto page = leaving.rbegin(); page != leaving.rend(); ++page)
        for (const Guard& guard : m_guards)
            if ((*page)->model && guard.page == (*page)->model.get())
                guards.push_back(guard.guard);
    if (!guards.empty()) {
        // Returns before the questions are answered, so true means that the request was taken up,
        // not that the pages are closed. Both lists are handed over by value because the coroutine
        // outlives this call.
        closeGuarded(leaving, std::move(guards));
        return true;
    }
    Change change(*this);
    m_pages.resize(m_pages.size() - size_t(count));
    return true;
}

// Asks the guards in turn and closes the pages only when each one agrees; the first refusal keeps
// them all and skips the remaining questions.
QCoro::Task<> NavigationManager::closeGuarded(std::vector<PagePtr> leaving, std::vector<BackGuard> guards) {
    // One question at a time: going back again while it is open does nothing.
    if (m_guarding)
        co_return;
    m_guarding = true;
    for (const BackGuard& guard : guards) {
        if (!co_await guard()) {
            m_guarding = false;
            co_return;
        }
    }
    m_guarding = false;
    const size_t count = leaving.size();
    // The stack may have changed while a question was open. The pages go only if they are still
    // the topmost ones, in the same order, with at least one page below them.
    if (m_pages.size() <= count ||
        !std::equal(leaving.begin(), leaving.end(), m_pages.end() - qsizetype(count)))
        co_return;
    Change change(*this);
    m_pages.resize(m_pages.size() - count);
}

// An owner has one guard, and a second call replaces the first. goBack compares `page` with the
// pointer of a page's model, so it must be that very pointer.
void NavigationManager::addBackGuard(const void* owner, const void* page, BackGuard guard) {
    removeBackGuard(owner);
    m_guards.push_back({owner, page, std::move(guard)});
}

void NavigationManager::removeBackGuard(const void* owner) {
    std::erase_if(m_guards, [owner](const Guard& guard) { return guard.owner == owner; });
}

bool NavigationManager::refresh() {
    try {
        // The placeholder has nothing to load, and a script page's text has no address to fetch again.
        if (m_pages.empty() || m_pages.back()->kind == NavigationPage::Kind::Placeholder ||
            m_pages.back()->kind == NavigationPage::Kind::Script)
            return true;
        const PagePtr top = m_pages.back();
        Change change(*this);
        // Popped first, since addPage would refuse the address while it is on top. `top` keeps the
        // address and transition readable, and the Change hides the gap from the listeners.
        m_pages.pop_back();
        openPage(top->address, top->configuration.transition, std::nullopt, std::nullopt, true);
    } catch (const std::exception& e) {
        Log::exception(QString::fromUtf8(e.what()), kNavigationCaller);
    }
    return true;
}

bool NavigationManager::openJsTemplate(const QString& text) {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    const PagePtr page = buildPage(QStringLiteral("/"), NavigationPage::Kind::Script,
                                   FrameworkModel::fromJs(app.get(), text), std::nullopt);
    Change change(*this);
    // The script page takes the top page's place (the bottom page stays), so it is the page shown
    // however deep the stack is.
    if (m_pages.size() > 1)
        m_pages.pop_back();
    // Pushed without addPage, whose duplicate check would drop it over a page with the same
    // address: script pages all use "/".
    m_pages.push_back(page);
    return true;
}

// Takes the leading slash off and accepts the rest only as a valid address with a scheme; a bare
// page name gives nullopt and leaves the stack as it was. On success the stack is emptied, inside
// the caller's Change, so that the clearing and the opening that follows are one change.
std::optional<QString> NavigationManager::buildDeeplinkUrl(const QString& url) {
    const QString rest = url.startsWith(QLatin1Char('/')) ? url.mid(1) : url;
    if (rest.isEmpty())
        return std::nullopt;
    const QUrl address(rest, QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty())
        return std::nullopt;
    Change change(*this);
    m_pages.clear();
    return rest;
}

QCoro::Task<> NavigationManager::setNewRoutePath(PageConfiguration configuration, QString source) {
    // initialize removes the placeholder before it calls back here, so the second call gets past
    // this test.
    if (!m_pages.empty() && m_pages.front()->kind == NavigationPage::Kind::Placeholder) {
        co_await initialize();
        co_return;
    }
    QString url = configuration.url;
    Change change(*this);
    if (source == QLatin1String("system")) {
        const std::optional<QString> link = buildDeeplinkUrl(url);
        if (!link)
            co_return;
        url = *link;
    }
    std::optional<size_t> target;
    // "/" stands for the bottom page, whatever that page is called.
    if (url == QLatin1String("/") && !m_pages.empty()) {
        target = 0;
    } else {
        // The topmost page of that name is kept and those above it are dropped: a match at
        // position 1 of four leaves two pages.
        for (size_t i = m_pages.size(); i-- > 0;)
            if (m_pages[i]->name == url) {
                target = i;
                break;
            }
    }
    if (!target)
        openPage(url, configuration.transition, std::nullopt, std::nullopt, false);
    else
        m_pages.resize(*target + 1);
}

QCoro::Task<> NavigationManager::initialize() {
    {
        // This Change has to close before the fetch below suspends, hence the block of its own.
        Change change(*this);
        m_pages.clear();
    }
    const ApplicationModel::Ptr app = ApplicationModel::current();
    QString route = kStore;
    if (app && app->startPage())
        route = *app->startPage();
    // The query and the case are set aside only for this test; `route` keeps both.
    const QString bare = route.left(route.indexOf(QLatin1Char('?'))).toLower();
    if (bare != kStore) {
        const Template start = co_await Template::fetch(true, route);
        std::optional<bool> linkable;
        if (start.document)
            if (const auto text =
                    Xml::attribute(start.document->document_element(), QStringLiteral("linkable")))
                linkable = S::toBool(Value(*text));
        if (!linkable)
            linkable = app && app->singlePage();
        // The start page stays the route only when its root element says it is linkable and the
        // application is not a single-page one. Otherwise the store opens, and onPageLoaded can
        // put the start page over it.
        if (!*linkable || !app || app->singlePage())
            route = kStore;
    }
    // Named first: temporaries inside a co_await expression are not safe with this compiler.
    PageConfiguration configuration{route, std::nullopt, std::nullopt};
    const QString source = QStringLiteral("splash");
    co_await setNewRoutePath(std::move(configuration), source);
}

QCoro::Task<> NavigationManager::onPageLoaded() {
    const ApplicationModel::Ptr app = ApplicationModel::current();
    if (!app || !app->startPage() || app->startPageOpened())
        co_return;
    // Marked before the page opens, so that a load reported during the opening does not open it a
    // second time.
    app->setStartPageOpened(true);
    openPage(*app->startPage(), std::nullopt, std::nullopt, std::nullopt, false);
}

// True means the request was dealt with inside the program, which includes a refusal by a leave
// check and a goBack whose guards are still asking. With fewer than two pages the answer is
// confirmAppExit's.
QCoro::Task<bool> NavigationManager::popRoute() {
    if (!mayLeaveTopPage())
        co_return true;
    if (m_pages.size() < 2)
        co_return co_await confirmAppExit();
    goBack(1);
    co_return true;
}

// True has the same meaning as in popRoute, that the request ends here, and is not a consent to
// exit. It is also the answer when there is no context to show the question in.
QCoro::Task<bool> NavigationManager::confirmAppExit() {
    if (!m_context)
        co_return true;
    DialogRequest request;
    // A plain alert: the window-like "modal" dialog would show neither the question nor its buttons.
    request.type = QStringLiteral("none");
    request.title = QStringLiteral("Exit App");
    request.description = QStringLiteral("Are you sure you want to exit the app?");
    request.buttons = {QStringLiteral("Cancel"), QStringLiteral("Confirm")};
    const int answer = co_await PlatformServices::dialogs().show(m_context, request);
    co_return answer == 0;
}

// Climbs the parents from `context`, so the innermost page view around it wins. A null context, or
// one outside the pages, gives nullptr.
NavigationManager::PagePtr NavigationManager::getPage(const QObject* context) const {
    for (const QObject* o = context; o; o = o->parent())
        for (const PagePtr& page : m_pages)
            if (page->view && page->view == o)
                return page;
    return nullptr;
}

// Counts from the top, as the index that changed() gives the models does: of three pages the shown
// one is 0 and the bottom one 2.
std::optional<int> NavigationManager::positionInStack(QObject* context) const {
    const PagePtr page = getPage(context);
    if (!page)
        return std::nullopt;
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page)
            return int(m_pages.size() - 1 - i);
    return std::nullopt;
}

void NavigationManager::setPageTitle(const QObject* context, const std::optional<QString>& title) {
    // An empty title leaves the one already set in place.
    if (S::isNullOrEmpty(Value(title)))
        return;
    if (const PagePtr page = getPage(context))
        page->configuration.title = title;
}

FrameworkModel* NavigationManager::frameworkOf() const {
    // A script page can hold a model too, but it is of another kind and gives nullptr here.
    if (m_pages.empty() || m_pages.back()->kind != NavigationPage::Kind::Framework)
        return nullptr;
    return m_pages.back()->model.get();
}

void NavigationManager::addObserver(INavigatorObserver* observer) {
    NavigationObserver::instance().registerListener(observer);
}

void NavigationManager::removeObserver(INavigatorObserver* observer) {
    NavigationObserver::instance().removeListener(observer);
}

// The context ties the check to a page: it is asked only while the context lies within the top
// page's view. Without a context or a function nothing is stored and the result is 0.
int NavigationManager::addLeaveCheck(QObject* context, std::function<bool()> mayLeave) {
    if (!context || !mayLeave)
        return 0;
    const int id = m_nextLeaveCheck++;
    m_leaveChecks.emplace(id, LeaveCheck{context, std::move(mayLeave)});
    return id;
}

void NavigationManager::removeLeaveCheck(int id) {
    m_leaveChecks.erase(id);
}

bool NavigationManager::mayLeaveTopPage() {
    if (m_pages.empty())
        return true;
    const PagePtr top = m_pages.back();
    // A check may remove checks (or add them) while it answers: walk a copy.
    const std::map<int, LeaveCheck> checks = m_leaveChecks;
    for (const auto& [id, check] : checks) {
        // The id is looked up again in the live map, so a check that an earlier one removed is not
        // called; one added meanwhile waits for the next walk.
        if (!m_leaveChecks.count(id) || !check.context || getPage(check.context) != top)
            continue;
        if (!check.mayLeave())
            return false;
    }
    return true;
}

// Reports a finished change in an order that matters: the closed top page hands back its values,
// the models get their new positions, the listeners run, models left without a view are disposed,
// the new top page is told, and the observers hear last.
void NavigationManager::changed(const std::vector<PagePtr>& before) {
    NavigationObserver& observer = NavigationObserver::instance();
    const PagePtr oldTop = before.empty() ? nullptr : before.back();
    const PagePtr newTop = m_pages.empty() ? nullptr : m_pages.back();
    const auto contains = [](const std::vector<PagePtr>& list, const PagePtr& page) {
        return std::find(list.begin(), list.end(), page) != list.end();
    };
    // What the closed top page hands back is asked before its view goes away.
    std::optional<ValueMap> handedBack;
    // A page that is merely covered by a new one is still in the stack and hands nothing back.
    const bool topRemoved = oldTop && !contains(m_pages, oldTop);
    if (topRemoved)
        if (INavigatorObserver* listener = observer.listenerOf(oldTop->view))
            handedBack = listener->onNavigatorPop();

    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->model)
            m_pages[i]->model->setIndex(qint64(m_pages.size() - 1 - i));

    // Listeners may add or remove listeners while they run. The copy keeps the walk valid, and the
    // lookup passes over those removed in the meantime.
    const std::map<int, Listener> listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        if (m_listeners.count(id))
            listener();

    // Pages whose view took them along are disposed by that view; the others here.
    for (const PagePtr& page : before)
        if (!contains(m_pages, page) && !page->view && page->model && !page->model->disposed())
            page->model->dispose();

    // Holds for a newly opened page and for one uncovered by going back, which receives the closed
    // page's values. A page inserted below the top leaves the top as it was and calls nothing
    // here.
    if (newTop && newTop != oldTop)
        if (INavigatorObserver* listener = observer.listenerOf(newTop->view))
            listener->onNavigatorPush(topRemoved ? handedBack : std::nullopt);
    observer.notifyChange();
}

void NavigationManager::attachEvents(IEventManager& manager) {
    manager.registerEventListener(
        EventTypes::open, {this, QStringLiteral("open")}, [this](const EventPtr& event) {
            Event::Parameters parameters = event->parameters().value_or(Event::Parameters{});
            // The address's own query may also carry the open parameters.
            const QUrl url(parameter(parameters, "url").value_or(QString()), QUrl::TolerantMode);
            // The event's own parameters win; the query only fills in names that were not given.
            for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
                if (!parameters.contains(name))
                    parameters.insert(name, value);
            const WidgetModel::Ptr model = event->model();
            event->setHandled();
            // The lambda captures nothing because captures would die with it at the first
            // suspension, while arguments live in the coroutine's frame. Passing the model as a
            // Ptr holds the caller until open has finished.
            [](NavigationManager* self, Event::Parameters parameters, std::optional<QString> dependency,
               WidgetModel::Ptr model) -> QCoro::Task<> {
                co_await self->open(std::move(parameters), std::move(dependency), model.get(), false);
            }(this, parameters, event->parameter(QStringLiteral("dependency")), model);
        });
    manager.registerEventListener(
        EventTypes::close, {this, QStringLiteral("close")}, [this](const EventPtr& event) {
            // The text goes to back(), so a count, "[n]" and a page name all work here.
            const std::optional<QString> until = event->parameter(QStringLiteral("until"));
            event->setHandled();
            if (until)
                back(Value(*until));
            else
                back(Value(qint64(1)));
        });
    manager.registerEventListener(EventTypes::refresh, {this, QStringLiteral("refresh")},
                                  [this](const EventPtr& event) {
                                      event->setHandled();
                                      refresh();
                                  });
    manager.registerEventListener(EventTypes::openjstemplate, {this, QStringLiteral("openjstemplate")},
                                  [this](const EventPtr& event) {
                                      event->setHandled();
                                      if (const auto text = event->parameter(QStringLiteral("templ8")))
                                          openJsTemplate(*text);
                                  });
}

void NavigationManager::detachEvents(IEventManager& manager) {
    // The owner and name pairs have to match those in attachEvents; a listener added only there
    // would stay registered with a pointer to this manager.
    for (const auto& [type, name] :
         {std::pair{EventTypes::open, "open"}, std::pair{EventTypes::close, "close"},
          std::pair{EventTypes::refresh, "refresh"}, std::pair{EventTypes::openjstemplate, "openjstemplate"}})
        manager.removeEventListener(type, {this, QLatin1String(name)});
}

} // namespace vyn
