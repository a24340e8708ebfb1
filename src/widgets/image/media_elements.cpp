/*
 * Tells the element factory how to build the media models, each under its class name. The image,
 * HTML, inline frame and animation models use the factory's plain builder. The transitions go
 * through `AnimationChildModel::build` instead, by way of a small template that spares repeating
 * the same builder for every type.
 */
#include "widgets/image/media_elements.h"

#include "widgets/animation/animation_child/fade/fade_transition_model.h"
#include "widgets/animation/animation_child/flip/flip_card_model.h"
#include "widgets/animation/animation_child/rotate/rotate_transition_model.h"
#include "widgets/animation/animation_child/scale/scale_transition_model.h"
#include "widgets/animation/animation_child/size/size_transition_model.h"
#include "widgets/animation/animation_child/slide/slide_transition_model.h"
#include "widgets/animation/animation_child/transform/transform_transition_model.h"
#include "widgets/animation/animation_child/tween/tween_model.h"
#include "widgets/animation/animation_model.h"
#include "widgets/html/html_model.h"
#include "widgets/iframe/inline_frame_model.h"
#include "widgets/image/image_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

// Makes a builder for one transition type. The lambda captures nothing, because `T` is fixed at
// compile time; it passes on the parent and the element and leaves the extra arguments unused.
template <class T> void registerTransition(const char* className) {
    ElementFactory::registerClass<T>(QLatin1String(className),
                                     [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
                                         return AnimationChildModel::build<T>(parent, element);
                                     });
}

} // namespace

// The names are plain strings that the compiler does not compare with the types, so a renamed
// model needs both changed together.
void registerMediaElements() {
    ElementFactory::registerClass<ImageModel>(QStringLiteral("ImageModel"),
                                              ElementFactory::plain<ImageModel>());
    ElementFactory::registerClass<HtmlModel>(QStringLiteral("HtmlModel"), ElementFactory::plain<HtmlModel>());
    ElementFactory::registerClass<InlineFrameModel>(QStringLiteral("InlineFrameModel"),
                                                    ElementFactory::plain<InlineFrameModel>());
    ElementFactory::registerClass<AnimationModel>(QStringLiteral("AnimationModel"),
                                                  ElementFactory::plain<AnimationModel>());
    registerTransition<FadeTransitionModel>("FadeTransitionModel");
    registerTransition<RotateTransitionModel>("RotateTransitionModel");
    registerTransition<ScaleTransitionModel>("ScaleTransitionModel");
    registerTransition<SizeTransitionModel>("SizeTransitionModel");
    registerTransition<SlideTransitionModel>("SlideTransitionModel");
    registerTransition<TransformTransitionModel>("TransformTransitionModel");
    // The tween and the flip card are built the same way as the transitions, though their names do
    // not say so.
    registerTransition<TweenModel>("TweenModel");
    registerTransition<FlipCardModel>("FlipCardModel");
}

} // namespace vyn
