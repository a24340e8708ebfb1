/*
 * Adds the text value, size and outline to the shared typography attributes. A model is filled
 * either from constructor options or by deserialize, and both go through the same setters. The
 * size getter needs the percent mark that setSize leaves, as the observable itself holds just the
 * number.
 */
#include "widgets/text/text_model.h"

#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/widget/element_factory.h"

#include <algorithm>

namespace vyn {

// An option left out causes no setter call, so its slot stays empty and its getter gives none.
TextModel::TextModel(WidgetModel* parent, const QString& id, const Options& options)
    : StyledTextModel(parent, id) {
    if (options.value)
        setValue(Value(*options.value));
    if (options.color)
        setColor(Value(*options.color));
    if (options.style)
        setStyle(Value(*options.style));
}

TextModel::~TextModel() = default;

WidgetModel::Ptr TextModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<TextModel>(QStringLiteral("text.Model"), parent, element);
}

void TextModel::deserialize(const XmlElement& element) {
    StyledTextModel::deserialize(element);
    const pugi::xml_node node = element.node();
    // The first source found wins: the "value" attribute, then "label", then the element's own
    // text.
    std::optional<QString> value = Xml::get(node, QStringLiteral("value"));
    if (!value)
        value = Xml::get(node, QStringLiteral("label"));
    if (!value)
        value = Xml::getText(node);
    setValue(Value(value));
    setSize(Value(Xml::get(node, QStringLiteral("size"))));
    setOutlineColor(Value(Xml::get(node, QStringLiteral("outlinecolor"))));
    setOutline(Value(Xml::get(node, QStringLiteral("outline"))));
    // The base deserialize does not read the typography attributes, so they are read here.
    readTextStyle(element);
}

std::optional<QString> TextModel::value() const {
    return text_attr::text(m_value);
}

void TextModel::setValue(const Value& value) {
    // Without a binding nothing is made and value() stays none. Once the observable exists, a none
    // value goes through setProperty like any other and can replace the old text.
    if (!m_value && value.isNone()) {
        if (isBound(attributeKey(QStringLiteral("value"))))
            m_value = StringObservable::create(attributeKey(QStringLiteral("value")), Value(),
                                               observableOptions({}));
        return;
    }
    setProperty(m_value, QStringLiteral("value"), value);
}

std::optional<double> TextModel::size() const {
    const std::optional<double> n = text_attr::real(m_size);
    if (!n)
        return std::nullopt;
    if (!m_sizeIsPercent)
        return n;
    const double share = *n / 100;
    // A size of 5% with a height of 800 and a width of 400 gives the larger of 40 and 20, so 40.
    // It is worked out on each call and follows changes of those two.
    return std::max(share * calculatedMaxHeightForPercentage(), share * myMaxWidthForPercentage());
}

void TextModel::setSize(const Value& value) {
    if (!m_size && S::isPercentage(value)) {
        m_sizeIsPercent = true;
        // The part before the percent sign is stored, so "5%" becomes "5".
        setProperty(m_size, QStringLiteral("size"), Value(value.toText().section(QLatin1Char('%'), 0, 0)));
        return;
    }
    setProperty(m_size, QStringLiteral("size"), value);
}

std::optional<quint32> TextModel::outlineColor() const {
    return text_attr::color(m_outlineColor);
}

std::optional<double> TextModel::outline() const {
    return text_attr::real(m_outline);
}

void TextModel::setOutlineColor(const Value& value) {
    setProperty(m_outlineColor, QStringLiteral("outlinecolor"), value);
}

void TextModel::setOutline(const Value& value) {
    setProperty(m_outline, QStringLiteral("outline"), value);
}

QString TextModel::font() const {
    // A font of nothing but spaces counts as unset; any other is returned untrimmed.
    if (const std::optional<QString> family = fontAttribute(); family && !family->trimmed().isEmpty())
        return *family;
    return TextStyles::themeFont();
}

std::optional<FlexFit> TextModel::flexFit() const {
    return StyledTextModel::flexFit().value_or(FlexFit::loose);
}

} // namespace vyn
