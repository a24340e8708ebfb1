/*
 * Keeps a box's children in depth order by sorting a copy of the child list, after loading and
 * again before each inflate, and handing it back to the base class.
 */
#include "widgets/stack/stack_model.h"

#include "widgets/widget/element_factory.h"

#include <algorithm>

namespace vyn {

std::shared_ptr<StackModel> StackModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<StackModel>(QStringLiteral("stack.Model"), parent, element);
}

void StackModel::deserialize(const XmlElement& element) {
    BoxModel::deserialize(element);
    sortChildren();
}

std::vector<ViewableWidgetModel*> StackModel::inflate() {
    sortChildren();
    return BoxModel::inflate();
}

void StackModel::sortByDepth(std::vector<WidgetModel::Ptr>& models) {
    auto runStart = models.begin();
    // Depths 3, 1, none, 2, 0 become 1, 3, none, 0, 2. The end counts as a boundary too, so the
    // last run is sorted before the loop stops.
    for (auto it = models.begin();; ++it) {
        const bool atEnd = it == models.end();
        if (atEnd || !(*it)->depth()) {
            std::stable_sort(runStart, it, [](const WidgetModel::Ptr& a, const WidgetModel::Ptr& b) {
                return *a->depth() < *b->depth();
            });
            if (atEnd)
                break;
            runStart = it + 1;
        }
    }
}

void StackModel::sortChildren() {
    if (!hasChildList())
        return;
    std::vector<WidgetModel::Ptr> sorted = children();
    sortByDepth(sorted);
    reorderChildren(sorted);
}

} // namespace vyn
