/*
 * Pairs each layout model type with the view class that shows it, one ViewFactory::registerView
 * call per model. Eight of the models share BoxView, so they bring in only their model headers,
 * while the other six each have a view class of their own.
 */
#include "views/layout_views.h"

#include "views/view_factory.h"
#include "widgets/box/box_model.h"
#include "widgets/box/box_view.h"
#include "widgets/busy/busy_model.h"
#include "widgets/busy/busy_view.h"
#include "widgets/card/card_model.h"
#include "widgets/center/center_model.h"
#include "widgets/column/column_model.h"
#include "widgets/footer/footer_model.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/framework_view.h"
#include "widgets/header/header_model.h"
#include "widgets/padding/padding_model.h"
#include "widgets/padding/padding_view.h"
#include "widgets/positioned/positioned_model.h"
#include "widgets/positioned/positioned_view.h"
#include "widgets/row/row_model.h"
#include "widgets/scope/scope_model.h"
#include "widgets/scope/scope_view.h"
#include "widgets/stack/stack_model.h"
#include "widgets/theme/theme_model.h"
#include "widgets/theme/theme_view.h"

namespace vyn {

void registerLayoutViews() {
    // The busy indicator takes two registrations: its element here, and the pairing of BusyModel
    // with BusyView below.
    registerBusyElement();
    // BoxView serves this model and the seven after it, down to FooterModel, so a change to
    // BoxView reaches rows, columns, stacks, cards, centres, headers and footers too.
    ViewFactory::registerView<BoxModel, BoxView>();
    ViewFactory::registerView<RowModel, BoxView>();
    ViewFactory::registerView<ColumnModel, BoxView>();
    ViewFactory::registerView<StackModel, BoxView>();
    ViewFactory::registerView<CardModel, BoxView>();
    ViewFactory::registerView<CenterModel, BoxView>();
    ViewFactory::registerView<HeaderModel, BoxView>();
    ViewFactory::registerView<FooterModel, BoxView>();
    ViewFactory::registerView<PaddingModel, PaddingView>();
    ViewFactory::registerView<PositionedModel, PositionedView>();
    ViewFactory::registerView<ScopeModel, ScopeView>();
    ViewFactory::registerView<ThemeModel, ThemeView>();
    ViewFactory::registerView<BusyModel, BusyView>();
    ViewFactory::registerView<FrameworkModel, FrameworkView>();
}

} // namespace vyn
