/*
 * Fills the element factory with a builder for each layout and page class, filed under the class's
 * own name as text. Each registerClass call pairs that name with a callable that turns a parent
 * and an XML element into a model. BoxModel brings its own lambda; the other classes take the
 * callable that ElementFactory::plain makes for them. No model is built while registering, so the
 * calls do not depend on each other's order.
 */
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

void registerFrameworkElements() {
    // BoxModel::fromXml is given a third value, expandDefault, read from the arguments of the
    // element being built and not fixed at registration, so one registered class can serve
    // elements with different defaults.
    ElementFactory::registerClass<BoxModel>(
        QStringLiteral("BoxModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs& args) {
            return BoxModel::fromXml(parent, element, args.expandDefault);
        });
    ElementFactory::registerClass<RowModel>(QStringLiteral("RowModel"), ElementFactory::plain<RowModel>());
    ElementFactory::registerClass<ColumnModel>(QStringLiteral("ColumnModel"),
                                               ElementFactory::plain<ColumnModel>());
    ElementFactory::registerClass<StackModel>(QStringLiteral("StackModel"),
                                              ElementFactory::plain<StackModel>());
    ElementFactory::registerClass<CardModel>(QStringLiteral("CardModel"), ElementFactory::plain<CardModel>());
    ElementFactory::registerClass<CenterModel>(QStringLiteral("CenterModel"),
                                               ElementFactory::plain<CenterModel>());
    ElementFactory::registerClass<PaddingModel>(QStringLiteral("PaddingModel"),
                                                ElementFactory::plain<PaddingModel>());
    ElementFactory::registerClass<PositionedModel>(QStringLiteral("PositionedModel"),
                                                   ElementFactory::plain<PositionedModel>());
    ElementFactory::registerClass<HeaderModel>(QStringLiteral("HeaderModel"),
                                               ElementFactory::plain<HeaderModel>());
    ElementFactory::registerClass<FooterModel>(QStringLiteral("FooterModel"),
                                               ElementFactory::plain<FooterModel>());
    ElementFactory::registerClass<ScopeModel>(QStringLiteral("ScopeModel"),
                                              ElementFactory::plain<ScopeModel>());
    ElementFactory::registerClass<ThemeModel>(QStringLiteral("ThemeModel"),
                                              ElementFactory::plain<ThemeModel>());
    // A page is an element as well, so a template can hold another page. Pages made from an
    // address or from text come from FrameworkModel::fromUrl and fromJs, which do not go through
    // this entry.
    ElementFactory::registerClass<FrameworkModel>(QStringLiteral("FrameworkModel"),
                                                  ElementFactory::plain<FrameworkModel>());
}

} // namespace vyn
