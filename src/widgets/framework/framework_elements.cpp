#include "widgets/framework/framework_elements.h"

#include "widgets/box/box_model.h"
#include "widgets/card/card_model.h"
#include "widgets/center/center_model.h"
#include "widgets/column/column_model.h"
#include "widgets/footer/footer_model.h"
#include "widgets/framework/framework_model.h"
#include "widgets/header/header_model.h"
#include "widgets/padding/padding_model.h"
#include "widgets/positioned/positioned_model.h"
#include "widgets/row/row_model.h"
#include "widgets/scope/scope_model.h"
#include "widgets/stack/stack_model.h"
#include "widgets/theme/theme_model.h"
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

void registerFrameworkElements() {
    ElementFactory::registerClass<BoxModel>(
        QStringLiteral("BoxModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs& args) {
            return BoxModel::fromXml(parent, element, args.expandDefault);
        });
    ElementFactory::registerClass<RowModel>(QStringLiteral("RowModel"), plain<RowModel>());
    ElementFactory::registerClass<ColumnModel>(QStringLiteral("ColumnModel"), plain<ColumnModel>());
    ElementFactory::registerClass<StackModel>(QStringLiteral("StackModel"), plain<StackModel>());
    ElementFactory::registerClass<CardModel>(QStringLiteral("CardModel"), plain<CardModel>());
    ElementFactory::registerClass<CenterModel>(QStringLiteral("CenterModel"), plain<CenterModel>());
    ElementFactory::registerClass<PaddingModel>(QStringLiteral("PaddingModel"), plain<PaddingModel>());
    ElementFactory::registerClass<PositionedModel>(QStringLiteral("PositionedModel"),
                                                   plain<PositionedModel>());
    ElementFactory::registerClass<HeaderModel>(QStringLiteral("HeaderModel"), plain<HeaderModel>());
    ElementFactory::registerClass<FooterModel>(QStringLiteral("FooterModel"), plain<FooterModel>());
    ElementFactory::registerClass<ScopeModel>(QStringLiteral("ScopeModel"), plain<ScopeModel>());
    ElementFactory::registerClass<ThemeModel>(QStringLiteral("ThemeModel"), plain<ThemeModel>());
    ElementFactory::registerClass<FrameworkModel>(QStringLiteral("FrameworkModel"), plain<FrameworkModel>());
}

} // namespace vyn
