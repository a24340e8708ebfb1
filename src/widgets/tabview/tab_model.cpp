/*
 * Keeps an ordered list of pages, each under a key, and an observable index that says which one is
 * shown. Pages come from the TAB children of the element or are opened by address later. Opening,
 * stepping and revealing all choose a page through setIndex, which checks the position, stores it
 * and broadcasts the page now shown. Pages belong to the list: one that is replaced or removed is
 * disposed of here.
 */
#include "widgets/tabview/tab_model.h"

#include "event/event.h"
#include "event/event_manager.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/uri.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/framework/framework_model.h"
#include "widgets/widget/element_factory.h"

#include <QUrlQuery>

namespace vyn {

namespace {

const QString kTabCaller = QStringLiteral("tab.Model");

/// The query parameter `name` of a key read as an address, or none.
std::optional<QString> tabKeyParameter(const QString& key, const QString& name) {
    // Keys are often plain ids such as "0". One that does not parse as an address has no
    // parameters, and neither has a data address.
    const std::optional<Url> url = URI::parse(key);
    if (!url || url->isData())
        return std::nullopt;
    const auto query = URI::queryOf(url->url());
    const auto found = query.find(name);
    return found == query.end() ? std::nullopt : std::optional<QString>(*found);
}

} // namespace

TabModel::TabModel(WidgetModel* parent, const QString& id)
    : BoxModel(parent, id) {}

TabModel::~TabModel() = default;

WidgetModel::Ptr TabModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<TabModel>(kTabCaller, parent, element);
}

void TabModel::deserialize(const XmlElement& element) {
    BoxModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_tabbar, QStringLiteral("tabbar"), Xml::get(node, QStringLiteral("tabbar")));
    setAttribute(m_tabbutton, QStringLiteral("tabbutton"), Xml::get(node, QStringLiteral("tabbutton")));
    int position = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || std::string_view(child.name()) != "TAB")
            continue;
        // Counted before the page is built, so a page that fails still uses up its number: if the
        // second of three fails, the third keeps the key "2".
        const int at = position++;
        std::optional<QString> id = Xml::attribute(child, QStringLiteral("id"));
        if (!id)
            id = Xml::attribute(child, QStringLiteral("ID"));
        if (!id)
            id = Xml::get(child, QStringLiteral("id"));
        const XmlElement written = element.sibling(child);
        auto page = FrameworkModel::fromXml(this, written);
        if (!page)
            continue;
        const QString key = id ? *id : QString::number(at);
        // A key met twice keeps its first place in the order, but the later page takes over and
        // the earlier one is disposed of.
        if (const auto existing = positionOf(key)) {
            m_tabs[size_t(*existing)].page->dispose();
            m_tabs[size_t(*existing)].page = std::static_pointer_cast<FrameworkModel>(page);
            m_tabs[size_t(*existing)].written = written;
        } else {
            m_tabs.push_back({key, std::static_pointer_cast<FrameworkModel>(page), written});
        }
    }
}

void TabModel::dispose() {
    if (isDisposed())
        return;
    // The list is emptied before the pages go, so nothing that runs during their disposal finds a
    // page already disposed of in it.
    std::vector<Tab> tabs;
    tabs.swap(m_tabs);
    for (const Tab& tab : tabs)
        tab.page->dispose();
    BoxModel::dispose();
}

// Compares by identity. A null page matches nothing, since pages are checked before they enter the
// list.
std::optional<int> TabModel::positionOf(const FrameworkModel* page) const {
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].page.get() == page)
            return int(i);
    return std::nullopt;
}

std::optional<int> TabModel::positionOf(const QString& key) const {
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].key == key)
            return int(i);
    return std::nullopt;
}

FrameworkModel* TabModel::shownPage() const {
    const auto at = index();
    // The stored index can lie past the end once tabs are removed; then no page is shown.
    return at && *at < count() ? m_tabs[size_t(*at)].page.get() : nullptr;
}

bool TabModel::tabbar() const {
    return slot::flag(m_tabbar).value_or(true);
}

bool TabModel::tabbutton() const {
    return slot::flag(m_tabbutton).value_or(true);
}

std::optional<int> TabModel::index() const {
    const auto value = slot::integer(m_index);
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

void TabModel::setIndex(const Value& value) {
    // A value that is no number or lies outside the list clears the index: with three tabs 2 is
    // accepted, while 3 and -1 leave none chosen.
    std::optional<qint64> number = S::toInt(value);
    if (number && (*number < 0 || *number >= count()))
        number.reset();
    const Value next = number ? Value(*number) : Value();
    if (m_index)
        m_index->set(next);
    else
        m_index =
            IntegerObservable::create(attributeKey(QStringLiteral("index")), next, observableOptions({}));
    try {
        // Runs after the index is stored, because it reads the page from it. Choosing the same tab
        // again announces it again.
        announce();
        onPropertyChange(*m_index);
    } catch (const std::exception& e) {
        Log::exception(QStringLiteral("Index out of range. Exception is ") + QString::fromUtf8(e.what()));
    }
}

void TabModel::announce() {
    std::optional<QString> key;
    std::optional<QString> url;
    if (FrameworkModel* page = shownPage()) {
        key = page->dependency();
        // A shown page proves the index is set and in range, so it can be used unchecked. With no
        // page, both parameters go out empty.
        url = m_tabs[size_t(*index())].key;
    }
    IEventManager* events = EventManager::of(this);
    if (!events)
        return;
    events->broadcastEvent(
        std::make_shared<Event>(EventTypes::focusnode, Event::Parameters{{QStringLiteral("key"), key},
                                                                         {QStringLiteral("url"), url}}));
}

void TabModel::showPage(const QString& key, const std::optional<QString>& dependency, bool refresh) {
    // A known key without a refresh only selects its tab; the page is kept as it is.
    const std::optional<int> existing = positionOf(key);
    if (!existing || refresh) {
        // A tab written in the page is built again from its element: its key is an id, no address.
        const XmlElement written = existing ? m_tabs[size_t(*existing)].written : XmlElement();
        auto page = std::static_pointer_cast<FrameworkModel>(
            written.isNull() ? FrameworkModel::fromUrl(this, key, dependency)
                             : FrameworkModel::fromXml(this, written));
        // On failure the old page and the selection stay as they were.
        if (!page)
            return;
        if (existing) {
            // The page the refresh replaces goes with its sources and timers.
            PagePtr old = std::exchange(m_tabs[size_t(*existing)].page, page);
            old->dispose();
        } else {
            m_tabs.push_back({key, page});
        }
    }
    // Looked up again because a new tab has just been added; the key is in the list by now.
    setIndex(Value(qint64(*positionOf(key))));
}

void TabModel::deleteTab(const FrameworkModel* page) {
    const std::optional<int> at = positionOf(page);
    if (!at)
        return;
    // This copy keeps the page alive past the erase, so it is disposed of when already out of the
    // list.
    const PagePtr gone = m_tabs[size_t(*at)].page;
    m_tabs.erase(m_tabs.begin() + *at);
    gone->dispose();
}

void TabModel::deleteAllIndexesExcept(int position) {
    // A position outside the list removes nothing. Otherwise the kept tab ends up at position 0.
    if (position < 0 || position >= count())
        return;
    std::vector<Tab> tabs;
    tabs.swap(m_tabs);
    m_tabs.push_back(tabs[size_t(position)]);
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (int(i) != position)
            tabs[i].page->dispose();
}

// Steps wrap around: of three tabs, next from 2 goes to 0 and previous from 0 goes to 2. With no
// tab chosen both do nothing, yet still return true; false means the word is unknown.
bool TabModel::move(const QString& where) {
    const QString word = where.toLower();
    const std::optional<int> at = index();
    if (word == QLatin1String("previous")) {
        if (at)
            setIndex(Value(qint64(*at - 1 < 0 ? count() - 1 : *at - 1)));
    } else if (word == QLatin1String("next")) {
        if (at)
            setIndex(Value(qint64(*at + 1 >= count() ? 0 : *at + 1)));
    } else if (word == QLatin1String("first")) {
        setIndex(count() > 0 ? Value(qint64(0)) : Value());
    } else if (word == QLatin1String("last")) {
        // On an empty list the 0 is out of range, so setIndex clears the index.
        setIndex(Value(qint64(count() > 0 ? count() - 1 : 0)));
    } else {
        return false;
    }
    return true;
}

QString TabModel::titleOf(const QString& key) {
    return tabKeyParameter(key, QStringLiteral("title")).value_or(key);
}

// Closeable unless the key's parameter reads as false; a missing or unreadable value counts as
// true.
bool TabModel::closeable(const QString& key) {
    const auto text = tabKeyParameter(key, QStringLiteral("closeable"));
    return !text || S::toBool(Value(*text)).value_or(true);
}

// Climbs from the element to the page directly below this model. The index is set only when it
// differs, so a page already shown is not announced again.
void TabModel::reveal(WidgetModel& descendant) {
    for (WidgetModel* model = &descendant; model; model = model->parent())
        if (model->parent() == this)
            if (const auto position = positionOf(dynamic_cast<const FrameworkModel*>(model))) {
                if (index() != position)
                    setIndex(Value(qint64(*position)));
                return;
            }
}

} // namespace vyn
