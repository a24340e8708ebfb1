/*
 * Builds a pager's pages from its template or from data rows and holds the current page number.
 * `deserialize` sorts the PAGE children into prototype and shown pages, with a placeholder when
 * none is left to show. Later rows arrive in `onDataSourceSuccess`, which swaps the whole list and
 * then tells the listeners. Moves go to the view, which `control` finds among those listeners.
 */
#include "widgets/pager/pager_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/pager/page/page_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

PagerModel::PagerModel(WidgetModel* parent, const QString& id)
    : BoxModel(parent, id) {}

PagerModel::~PagerModel() = default;

WidgetModel::Ptr PagerModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<PagerModel>(QStringLiteral("pager.Model"), parent, element);
}

void PagerModel::deserialize(const XmlElement& element) {
    BoxModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setAttribute(m_pager, QStringLiteral("pager"), Xml::get(node, QStringLiteral("pager")));
    std::vector<std::shared_ptr<PageModel>> candidates;
    for (WidgetModel* child : findChildrenOfExactType(typeid(PageModel)))
        candidates.push_back(std::static_pointer_cast<PageModel>(child->shared_from_this()));
    // With a data source and three PAGE elements, the second and third are shown until rows
    // arrive. With just one, the list is empty and the placeholder steps in.
    if (dataSourceId() && !candidates.empty()) {
        // The first page stands for every row: it stays a child but is never shown.
        m_prototype = WidgetModel::prototypeOf(candidates.front()->element());
        candidates.erase(candidates.begin());
    }
    m_pages = std::move(candidates);
    if (m_pages.empty())
        buildPlaceholder();
    const std::optional<QString> initial = Xml::get(node, QStringLiteral("initialpage"));
    // An initialpage of 3 gives page 3 and position 2. A missing or unreadable one gives page 1
    // and position 0, and numbers below 1 also start at position 0.
    const qint64 first = initial ? S::toInt(Value(*initial)).value_or(1) : 1;
    m_initialPosition = int(std::max<qint64>(0, first - 1));
    Observable::Options options = observableOptions({});
    // Of 5 pages, 9 becomes 5 and 0 becomes 1, while a value that is no number passes unchanged.
    // The page count is read at each call, so the limit follows new rows.
    options.setter = [this](const Value& value) -> Value {
        const std::optional<qint64> number = S::toInt(value);
        if (!number)
            return value;
        qint64 page = *number;
        if (!m_pages.empty() && page > qint64(m_pages.size()))
            page = qint64(m_pages.size());
        if (page < 1)
            page = 1;
        return Value(page);
    };
    // The literal value is taken as given; later values pass the setter.
    m_currentpage =
        IntegerObservable::create(attributeKey(QStringLiteral("currentpage")), Value(first), options);
}

// The message contains angle brackets, so it is escaped before it goes into the attribute;
// otherwise the markup would not parse.
void PagerModel::buildPlaceholder() {
    // The CENTER element centres only what it is told to: the text sits in the middle of the page.
    auto document =
        Xml::tryParse(QStringLiteral("<PAGE><CENTER center=\"true\"><TEXT value=\"%1\"/></CENTER></PAGE>")
                          .arg(missingPageText().toHtmlEscaped()));
    if (!document)
        return;
    if (auto page = PageModel::fromXml(this, XmlElement::rootOf(document)))
        m_pages.push_back(page);
}

void PagerModel::dispose() {
    // Pages outside the child list are ended here, the others are left to the base class. This has
    // to come before `BoxModel::dispose()`, while the child list can still be asked.
    for (const auto& page : m_pages)
        if (indexOfChild(page.get()) < 0)
            page->dispose();
    m_pages.clear();
    BoxModel::dispose();
}

bool PagerModel::pager() const {
    return slot::flag(m_pager).value_or(true);
}

qint64 PagerModel::currentpage() const {
    return slot::integer(m_currentpage).value_or(1);
}

void PagerModel::setCurrentpage(const Value& value) {
    m_currentpage->set(value);
}

QCoro::Task<bool> PagerModel::onDataSourceSuccess(IDataSourceModel*, Data rows) {
    // Held in the coroutine so that the model outlives the wait for the pages.
    const auto self = shared_from_this();
    setBusy(true);
    if (!rows.isEmpty()) {
        auto pages = co_await m_rowBuild.build<PageModel>(
            *this, rows, [this](const Value& row) { return PageModel::fromXml(this, m_prototype, row); });
        // Left, or overtaken by newer rows: those are shown.
        if (!pages)
            co_return true;
        for (const auto& page : m_pages)
            if (indexOfChild(page.get()) < 0)
                page->dispose();
        m_pages = std::move(*pages);
        // Sent after the swap, because the view reads `pages()` again on this notice. Empty rows
        // never get here and leave the old pages in place.
        notifyListeners(QStringLiteral("list"), Value());
    }
    setBusy(false);
    co_return true;
}

IPagerControl* PagerModel::control() const {
    // The view is known here only as a listener, so the first listener that also offers the pager
    // interface is taken.
    for (IModelListener* listener : listeners())
        if (auto* control = dynamic_cast<IPagerControl*>(listener))
            return control;
    return nullptr;
}

QCoro::Task<Value> PagerModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    // Case and outer blanks do not matter, and only the first argument counts. The answer is true
    // even when no view is there to move.
    if (function.trimmed().toLower() == QLatin1String("page")) {
        const Value target =
            arguments.isList() && !arguments.asList().empty() ? arguments.asList().front() : Value();
        if (IPagerControl* view = control())
            view->page(target);
        co_return Value(true);
    }
    co_return co_await BoxModel::execute(std::move(caller), std::move(function), std::move(arguments));
}

} // namespace vyn
