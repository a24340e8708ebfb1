/*
 * Makes a pager's page with a scope below its parent's, so that pages built from one prototype
 * keep their values apart. `fromXml` puts the row into the page before it reads the element, so
 * bindings to the data find it. `reveal` asks the parent pager to show this page.
 */
#include "widgets/pager/page/page_model.h"

#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/field/slot_values.h"
#include "widgets/pager/pager_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

PageModel::PageModel(WidgetModel* parent, const QString& id, const Value& data)
    : BoxModel(parent, id, true, Scope::create({}, parent ? Scope::of(parent) : nullptr)) {
    // Kept apart from `scope()`, as the page has to end this scope itself in `dispose()`.
    m_ownScope = scope();
    if (!data.isNone())
        setData(data);
}

PageModel::~PageModel() = default;

std::shared_ptr<PageModel> PageModel::fromXml(WidgetModel* parent, const XmlElement& element,
                                              const Value& data) {
    return std::static_pointer_cast<PageModel>(
        ElementFactory::guarded(QStringLiteral("pager.page.Model"), [&]() -> WidgetModel::Ptr {
            auto page = std::make_shared<PageModel>(
                parent, element.isNull() ? QString() : ElementFactory::elementId(element), data);
            if (!element.isNull())
                page->deserialize(element);
            return page;
        }));
}

void PageModel::deserialize(const XmlElement& element) {
    BoxModel::deserialize(element);
    setAttribute(m_url, QStringLiteral("url"), Xml::get(element.node(), QStringLiteral("url")));
}

// The base class goes first, while the scope still exists. The exchange empties the member, so a
// second call does not dispose the scope again.
void PageModel::dispose() {
    BoxModel::dispose();
    if (const auto own = std::exchange(m_ownScope, nullptr))
        own->dispose();
}

std::optional<QString> PageModel::url() const {
    return slot::text(m_url);
}

void PageModel::reveal(WidgetModel&) {
    auto* pager = dynamic_cast<PagerModel*>(parent());
    if (!pager)
        return;
    // Pages are matched by identity. The prototype of a data pager is not in this list, so
    // revealing something inside it moves nothing.
    const auto& pages = pager->pages();
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].get() == this) {
            // A pager not shown yet (inside a page of another pager) starts on this page when it is.
            if (IPagerControl* control = pager->control())
                control->jumpToPage(int(i));
            else
                pager->setInitialPosition(int(i));
            return;
        }
}

} // namespace vyn
