/*
 * Makes the two tree model types known to the element factory under their names, each with the
 * factory's plain creator for its type.
 */
#include "widgets/treeview/tree_elements.h"

#include "widgets/treeview/node/tree_node_model.h"
#include "widgets/treeview/tree_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerTreeElements() {
    ElementFactory::registerClass<TreeModel>(QStringLiteral("TreeModel"), ElementFactory::plain<TreeModel>());
    ElementFactory::registerClass<TreeNodeModel>(QStringLiteral("TreeNodeModel"),
                                                 ElementFactory::plain<TreeNodeModel>());
}

} // namespace vyn
