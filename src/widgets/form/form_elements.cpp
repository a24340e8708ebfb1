#include "widgets/form/form_elements.h"

#include "widgets/button/button_model.h"
#include "widgets/field/field_model.h"
#include "widgets/filepicker/filepicker_model.h"
#include "widgets/form/form_model.h"
#include "widgets/input/input_model.h"
#include "widgets/checkbox/checkbox_model.h"
#include "widgets/datepicker/datepicker_model.h"
#include "widgets/editor/editor_model.h"
#include "widgets/options/option_model.h"
#include "widgets/radio/radio_model.h"
#include "widgets/scribble/scribble_model.h"
#include "widgets/select/select_model.h"
#include "widgets/slider/slider_model.h"
#include "widgets/switch/switch_model.h"
#include "widgets/typeahead/typeahead_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

void registerFormElements() {
    ElementFactory::registerClass<FormModel>(QStringLiteral("FormModel"), ElementFactory::plain<FormModel>());
    ElementFactory::registerClass<FieldModel>(QStringLiteral("FieldModel"),
                                              ElementFactory::plain<FieldModel>());
    ElementFactory::registerClass<InputModel>(QStringLiteral("InputModel"),
                                              ElementFactory::plain<InputModel>());
    ElementFactory::registerClass<ButtonModel>(QStringLiteral("ButtonModel"),
                                               ElementFactory::plain<ButtonModel>());
    ElementFactory::registerClass<SwitchModel>(QStringLiteral("SwitchModel"),
                                               ElementFactory::plain<SwitchModel>());
    ElementFactory::registerClass<OptionModel>(QStringLiteral("OptionModel"),
                                               ElementFactory::plain<OptionModel>());
    ElementFactory::registerClass<RadioModel>(QStringLiteral("RadioModel"),
                                              ElementFactory::plain<RadioModel>());
    ElementFactory::registerClass<CheckboxModel>(QStringLiteral("CheckboxModel"),
                                                 ElementFactory::plain<CheckboxModel>());
    ElementFactory::registerClass<SelectModel>(QStringLiteral("SelectModel"),
                                               ElementFactory::plain<SelectModel>());
    ElementFactory::registerClass<SliderModel>(QStringLiteral("SliderModel"),
                                               ElementFactory::plain<SliderModel>());
    ElementFactory::registerClass<DatepickerModel>(QStringLiteral("DatepickerModel"),
                                                   ElementFactory::plain<DatepickerModel>());
    ElementFactory::registerClass<TypeaheadModel>(QStringLiteral("TypeaheadModel"),
                                                  ElementFactory::plain<TypeaheadModel>());
    ElementFactory::registerClass<FilepickerModel>(QStringLiteral("FilepickerModel"),
                                                   ElementFactory::plain<FilepickerModel>());
    ElementFactory::registerClass<EditorModel>(QStringLiteral("EditorModel"),
                                               ElementFactory::plain<EditorModel>());
    ElementFactory::registerClass<ScribbleModel>(QStringLiteral("ScribbleModel"),
                                                 ElementFactory::plain<ScribbleModel>());
}

} // namespace vyn
