/*
 * Holds the answer of a drawing pad as text and passes requests between the form and the pad's
 * view. The view registers two callbacks: commitPending() runs one to save an open drawing, and
 * setValue() runs the other to drop it.
 */
#include "widgets/scribble/scribble_model.h"

#include "helper/xml.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/field/slot_values.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

ScribbleModel::ScribbleModel(WidgetModel* parent, const QString& id)
    : FormFieldModel(parent, id) {
    setDirty(false);
}

ScribbleModel::~ScribbleModel() = default;

WidgetModel::Ptr ScribbleModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<ScribbleModel>(QStringLiteral("scribble.Model"), parent, element);
}

void ScribbleModel::deserialize(const XmlElement& element) {
    FormFieldModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    // A missing attribute stores an empty Value, so an earlier text does not survive a second
    // read.
    if (const std::optional<QString> given = read("value"))
        setTextValue(m_value, Value(*given));
    else
        setTextValue(m_value, Value());
    setAttribute(m_hint, QStringLiteral("hint"), read("hint"));
    setAttribute(m_size, QStringLiteral("size"), read("size"));
    setAttribute(m_weight, QStringLiteral("weight"), read("weight"));
    setAttribute(m_style, QStringLiteral("style"), read("style"));
}

Value ScribbleModel::value() const {
    const std::optional<QString> text = slot::text(m_value);
    return text ? Value(*text) : Value();
}

// The new value is stored before the discarder runs, so the view already finds it in the model.
// Without a view there is no discarder, and only the value changes.
void ScribbleModel::setValue(const Value& value) {
    setTextValue(m_value, value);
    if (m_discarder)
        m_discarder();
}

// The maximum wins over the minimum: with a maximum width of 400, a minimum of 100 and nothing set
// for the height, the drawing is 400 by 200.
QSizeF ScribbleModel::drawingSize() const {
    const Constraints sizes = constraints();
    const double width = sizes.width().value_or(sizes.maxWidth().value_or(sizes.minWidth().value_or(300)));
    const double height =
        sizes.height().value_or(sizes.maxHeight().value_or(sizes.minHeight().value_or(200)));
    return QSizeF(width, height);
}

void ScribbleModel::commitPending() {
    if (m_committer)
        m_committer();
}

} // namespace vyn
