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

namespace {

/// A builder that hands the parent and the element to `T::fromXml`.
template <class T> ElementFactory::Builder plain() {
    return [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) -> WidgetModel::Ptr {
        return T::fromXml(parent, element);
    };
}

} // namespace

void registerTransformElements() {
    ElementFactory::registerClass<Filter>(QStringLiteral("Filter"), plain<Filter>());
    ElementFactory::registerClass<Sort>(QStringLiteral("Sort"), plain<Sort>());
    ElementFactory::registerClass<Distinct>(QStringLiteral("Distinct"), plain<Distinct>());
    ElementFactory::registerClass<EvalTransform>(QStringLiteral("EvalTransform"), plain<EvalTransform>());
    ElementFactory::registerClass<Format>(QStringLiteral("Format"), plain<Format>());
    ElementFactory::registerClass<Calc>(QStringLiteral("Calc"), plain<Calc>());
    ElementFactory::registerClass<Pivot>(QStringLiteral("Pivot"), plain<Pivot>());
    ElementFactory::registerClass<Query>(QStringLiteral("Query"), plain<Query>());
    ElementFactory::registerClass<Crop>(QStringLiteral("Crop"), plain<Crop>());
    ElementFactory::registerClass<Flip>(QStringLiteral("Flip"), plain<Flip>());
    ElementFactory::registerClass<Grayscale>(QStringLiteral("Grayscale"), plain<Grayscale>());
    ElementFactory::registerClass<Resize>(QStringLiteral("Resize"), plain<Resize>());
}

} // namespace vyn
