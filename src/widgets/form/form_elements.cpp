/*
 * Ties four class names to the factories that make their models, so that ElementFactory can find
 * them by name.
 */
#include "widgets/form/form_elements.h"

#include "widgets/button/button_model.h"
#include "widgets/field/field_model.h"
#include "widgets/form/form_model.h"
#include "widgets/input/input_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerFormElements() {
    // The name is plain text that the compiler does not check against the type: a mismatched pair
    // would still build, and make the wrong model.
    ElementFactory::registerClass<FormModel>(QStringLiteral("FormModel"), ElementFactory::plain<FormModel>());
    ElementFactory::registerClass<FieldModel>(QStringLiteral("FieldModel"),
                                              ElementFactory::plain<FieldModel>());
    ElementFactory::registerClass<InputModel>(QStringLiteral("InputModel"),
                                              ElementFactory::plain<InputModel>());
    ElementFactory::registerClass<ButtonModel>(QStringLiteral("ButtonModel"),
                                               ElementFactory::plain<ButtonModel>());
}

} // namespace vyn
