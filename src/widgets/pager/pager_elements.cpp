/*
 * Tells the element factory how to make a pager and its pages from their elements.
 */
#include "widgets/pager/pager_elements.h"

#include "widgets/pager/page/page_model.h"
#include "widgets/pager/pager_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerPagerElements() {
    ElementFactory::registerClass<PagerModel>(QStringLiteral("PagerModel"),
                                              ElementFactory::plain<PagerModel>());
    // Needs a function of its own because a page's constructor also takes data; a page made here
    // has no row.
    ElementFactory::registerClass<PageModel>(
        QStringLiteral("PageModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) -> WidgetModel::Ptr {
            return PageModel::fromXml(parent, element);
        });
}

} // namespace vyn
