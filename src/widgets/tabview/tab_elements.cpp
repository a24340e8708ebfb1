/*
 * Makes TabModel known to the element factory under its own name, through the plain builder.
 */
#include "widgets/tabview/tab_elements.h"

#include "widgets/tabview/tab_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerTabElements() {
    ElementFactory::registerClass<TabModel>(QStringLiteral("TabModel"), ElementFactory::plain<TabModel>());
}

} // namespace vyn
