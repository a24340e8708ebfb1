/*
 * Turns the amounts of a padding element into the margins inherited from the column. `deserialize`
 * lets the base class read first and then writes the margins in several passes, where a later pass
 * wins. For an element without children, `emptySize` adds the margins up into the size of a blank
 * box.
 */
#include "widgets/padding/padding_model.h"

#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

std::shared_ptr<PaddingModel> PaddingModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<PaddingModel>(QStringLiteral("padding.Model"), parent, element);
}

void PaddingModel::deserialize(const XmlElement& element) {
    ColumnModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) {
        const std::optional<QString> text = Xml::get(node, QLatin1StringView(name));
        return text ? Value(*text) : Value();
    };
    // Each side is handed over even without a value, which clears what the general margin set.
    setMarginTop(read("top"));
    setMarginRight(read("right"));
    setMarginBottom(read("bottom"));
    setMarginLeft(read("left"));
    // Beats the single sides and is beaten by the two axes below: top 4, all 10 and vertical 2 end
    // as 2 above and below and 10 left and right.
    if (const Value all = read("all"); !all.isNone()) {
        setMarginTop(all);
        setMarginRight(all);
        setMarginBottom(all);
        setMarginLeft(all);
    }
    Value horizontal = read("horizontal");
    if (horizontal.isNone())
        horizontal = read("hor");
    if (!horizontal.isNone()) {
        setMarginRight(horizontal);
        setMarginLeft(horizontal);
    }
    Value vertical = read("vertical");
    if (vertical.isNone())
        vertical = read("ver");
    if (!vertical.isNone()) {
        setMarginTop(vertical);
        setMarginBottom(vertical);
    }
}

// Left 3, right 5, top 2 and no bottom give 8 by 2.
Size PaddingModel::emptySize() const {
    const EdgeInsets m = marginInsets();
    return {m.left + m.right, m.top + m.bottom};
}

} // namespace vyn
