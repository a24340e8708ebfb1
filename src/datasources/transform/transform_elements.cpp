/*
 * Makes the transform classes known to the element factory, each under its own class name and with
 * the factory's `plain` helper for that class. One call of the function registers them all.
 */
#include "datasources/transform/transform_elements.h"

#include "datasources/transform/calc.h"
#include "datasources/transform/distinct.h"
#include "datasources/transform/eval_transform.h"
#include "datasources/transform/filter.h"
#include "datasources/transform/format.h"
#include "datasources/transform/image_transform_model.h"
#include "datasources/transform/pivot.h"
#include "datasources/transform/query.h"
#include "datasources/transform/sort.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerTransformElements() {
    // Each registration names its class three times, as the registered type, as the text key and
    // as the helper's type, and the three have to agree when a line is copied for a new transform.
    ElementFactory::registerClass<Filter>(QStringLiteral("Filter"), ElementFactory::plain<Filter>());
    ElementFactory::registerClass<Sort>(QStringLiteral("Sort"), ElementFactory::plain<Sort>());
    ElementFactory::registerClass<Distinct>(QStringLiteral("Distinct"), ElementFactory::plain<Distinct>());
    ElementFactory::registerClass<EvalTransform>(QStringLiteral("EvalTransform"),
                                                 ElementFactory::plain<EvalTransform>());
    ElementFactory::registerClass<Format>(QStringLiteral("Format"), ElementFactory::plain<Format>());
    ElementFactory::registerClass<Calc>(QStringLiteral("Calc"), ElementFactory::plain<Calc>());
    ElementFactory::registerClass<Pivot>(QStringLiteral("Pivot"), ElementFactory::plain<Pivot>());
    // The key follows the class name, although this class stands for the subquery element.
    ElementFactory::registerClass<Query>(QStringLiteral("Query"), ElementFactory::plain<Query>());
    // The four image transforms are registered singly; their common base, `ImageTransformModel`,
    // gets no entry here.
    ElementFactory::registerClass<Crop>(QStringLiteral("Crop"), ElementFactory::plain<Crop>());
    ElementFactory::registerClass<Flip>(QStringLiteral("Flip"), ElementFactory::plain<Flip>());
    ElementFactory::registerClass<Grayscale>(QStringLiteral("Grayscale"), ElementFactory::plain<Grayscale>());
    ElementFactory::registerClass<Resize>(QStringLiteral("Resize"), ElementFactory::plain<Resize>());
}

} // namespace vyn
