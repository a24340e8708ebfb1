/*
 * Merges the DRAWER elements of a page into one XML tree and builds a single model from it.
 * fromXmlList writes one child per element, named after its side in upper case, and records the
 * handle flag, size and id in a Sides array. The model takes over that array, and deserialize then
 * finds the children by the same names and adds the boxes. The view that draws the drawers is not
 * stored but looked up among the listeners when asked for.
 */
#include "widgets/drawer/drawer_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "widgets/drawer/item/drawer_item_model.h"
#include "widgets/framework/framework_model.h"

#include <QByteArray>

#include <exception>

namespace vyn {

namespace {
const QString kFromXmlList = QStringLiteral("drawer.Model => Model.fromXmlList()");
} // namespace

QString drawerSideName(DrawerPositions side) {
    switch (side) {
    case DrawerPositions::top:
        return QStringLiteral("top");
    case DrawerPositions::bottom:
        return QStringLiteral("bottom");
    case DrawerPositions::left:
        return QStringLiteral("left");
    case DrawerPositions::right:
        return QStringLiteral("right");
    }
    // Reached only by a value outside the four enumerators.
    return {};
}

// Compares against drawerSideName, so both directions share one set of names. The match is exact:
// "Left" gives none, which is why fromXmlList lowers the case first.
std::optional<DrawerPositions> drawerSideOf(const QString& name) {
    for (DrawerPositions side : kDrawerSides)
        if (drawerSideName(side) == name)
            return side;
    return std::nullopt;
}

DrawerModel::DrawerModel(WidgetModel* parent, const QString& id, Sides sides)
    : DecoratedWidgetModel(parent, id)
    , m_sides(std::move(sides)) {}

DrawerModel::~DrawerModel() = default;

std::shared_ptr<DrawerModel> DrawerModel::fromXmlList(FrameworkModel& page,
                                                      const std::vector<XmlElement>& elements) {
    // An exception while merging or deserializing is logged and ends in a null result. An element
    // without a side is less severe: it is logged and skipped, and the others still count.
    try {
        auto document = std::make_shared<pugi::xml_document>();
        pugi::xml_node merged = document->append_child("DRAWER");
        Sides sides;
        for (const XmlElement& element : elements) {
            const pugi::xml_node source = element.node();
            const std::optional<QString> sideText = Xml::attribute(source, QStringLiteral("side"));
            if (!sideText) {
                Log::error(QStringLiteral("Unable to parse a drawer attributes"), kFromXmlList);
                continue;
            }
            const QString side = sideText->trimmed().toLower();
            // The tag carries the side from here on: a side of " Left " is trimmed and lowered to
            // "left" and becomes a LEFT element, the name that deserialize searches for.
            pugi::xml_node copy = merged.append_child(side.toUpper().toUtf8().constData());
            for (const pugi::xml_attribute& attribute : source.attributes()) {
                // Attribute names are compared and copied in lower case, so "Width" is left out
                // just like "width".
                const QString name = QString::fromUtf8(attribute.name()).toLower();
                if (name == QLatin1String("width") || name == QLatin1String("height") ||
                    name == QLatin1String("side"))
                    continue;
                copy.append_attribute(name.toUtf8().constData()).set_value(attribute.value());
            }
            // An element with an unknown side keeps its copy in the merged tree but gets no
            // record, and deserialize never asks for its tag.
            if (const std::optional<DrawerPositions> position = drawerSideOf(side)) {
                // A later element for the same side replaces what an earlier one said of it.
                Side& recorded = sides[size_t(*position)];
                recorded.id = Xml::attribute(source, QStringLiteral("id"));
                // A handle attribute that is missing or cannot be read as a boolean counts as
                // false.
                recorded.handle =
                    S::toBool(Value(Xml::attribute(source, QStringLiteral("handle")))).value_or(false);
                recorded.size = S::toDouble(Value(Xml::attribute(source, QStringLiteral("size"))));
            }
            // Only child elements are copied. Text and comments directly inside a DRAWER element
            // are dropped.
            for (pugi::xml_node child = source.first_child(); child; child = child.next_sibling())
                if (child.type() == pugi::node_element)
                    copy.append_copy(child);
        }
        const XmlElement root = XmlElement::rootOf(document);
        // The flags, sizes and ids move into the model before deserialize runs, because
        // deserialize only adds the box to each record.
        auto model = std::make_shared<DrawerModel>(
            &page, Xml::get(merged, QStringLiteral("id")).value_or(QString()), std::move(sides));
        model->deserialize(root);
        return model;
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Unable to parse a drawer element"), kFromXmlList);
        Log::exception(QString::fromUtf8(e.what()), QStringLiteral("drawer.Model"));
    }
    return nullptr;
}

void DrawerModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    for (DrawerPositions position : kDrawerSides) {
        const pugi::xml_node node = Xml::getChildElement(element.node(), drawerSideName(position).toUpper());
        // A side without an element in the merged tree keeps a null box, so users of box() must
        // check for null.
        if (node)
            m_sides[size_t(position)].box = DrawerItemModel::fromXml(this, element.sibling(node), position);
    }
}

void DrawerModel::dispose() {
    // The boxes were created with this model as their parent, so they are disposed of before the
    // base class part.
    for (Side& side : m_sides)
        if (side.box)
            side.box->dispose();
    DecoratedWidgetModel::dispose();
}

// Returns the first listener that implements IDrawerState. The search runs on each call, so no
// pointer is kept that could outlive the view.
IDrawerState* DrawerModel::drawerState() const {
    for (IModelListener* listener : listeners())
        if (auto* state = dynamic_cast<IDrawerState*>(listener))
            return state;
    return nullptr;
}

void registerDrawerElement() {
    // The shared pointer is converted to the base type, and a null from fromXmlList stays null on
    // the way.
    FrameworkModel::setDrawerBuilder([](FrameworkModel& page, const std::vector<XmlElement>& elements) {
        return WidgetModel::Ptr(DrawerModel::fromXmlList(page, elements));
    });
}

} // namespace vyn
