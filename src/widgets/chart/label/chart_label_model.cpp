/*
 * Reads a chart label's attributes from XML and turns them into plain annotation records.
 * chartLabel() passes each attribute through rowValue() and returns the record without adding it
 * to dataLabels(). Since rowValue() stores its result in the attribute, the checks for x and y
 * positions see what the last row left there.
 */
#include "widgets/chart/label/chart_label_model.h"

#include "helper/xml.h"
#include "observable/color.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/chart/chart_row_value.h"
#include "widgets/chart/series/chart_series_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

// False both for an attribute that was never created and for one whose value is none at the
// moment.
bool hasValue(const std::shared_ptr<StringObservable>& o) {
    return o && !o->get().isNone();
}

} // namespace

ChartLabelModel::ChartLabelModel(WidgetModel* chart, const QString& id)
    : WidgetModel(chart, id) {}

ChartLabelModel::~ChartLabelModel() = default;

std::shared_ptr<ChartLabelModel> ChartLabelModel::fromXml(WidgetModel* chart, const XmlElement& element) {
    return ElementFactory::built<ChartLabelModel>(QStringLiteral("chart.Model"), chart, element);
}

void ChartLabelModel::deserialize(const XmlElement& element) {
    WidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    setAttribute(m_color, QStringLiteral("color"), read("color"));
    setAttribute(m_anchor, QStringLiteral("anchor"), read("anchor"));
    setAttribute(m_position, QStringLiteral("position"), read("position"));
    setAttribute(m_direction, QStringLiteral("direction"), read("direction"));
    setAttribute(m_label, QStringLiteral("label"), read("label"));
    setAttribute(m_labelcolor, QStringLiteral("labelcolor"), read("labelcolor"));
    setAttribute(m_labelsize, QStringLiteral("labelsize"), read("labelsize"));
    setAttribute(m_startlabel, QStringLiteral("startlabel"), read("startlabel"));
    setAttribute(m_endlabel, QStringLiteral("endlabel"), read("endlabel"));
    setAttribute(m_x, QStringLiteral("x"), read("x"));
    setAttribute(m_x1, QStringLiteral("x1"), read("x1"));
    setAttribute(m_x2, QStringLiteral("x2"), read("x2"));
    setAttribute(m_y, QStringLiteral("y"), read("y"));
    setAttribute(m_y1, QStringLiteral("y1"), read("y1"));
    setAttribute(m_y2, QStringLiteral("y2"), read("y2"));
    withdrawFromOwnSource(*this);
}

// Not const, because filling in a template overwrites the attribute's value. Attributes that held
// no binding keep theirs, so they give the same field for every row.
ChartDataLabel ChartLabelModel::chartLabel(const Value& row) {
    const auto text = [&](const std::shared_ptr<StringObservable>& o) {
        return rowValue(o, row, RowTemplateRule::bindingOnly).text();
    };
    ChartDataLabel record;
    // Without a usable colour the record gets 0, which is fully transparent, whereas `labelcolor`
    // below stays none so that a missing text colour can still be told from a given one.
    record.color = Color::of(rowValue(m_color, row, RowTemplateRule::bindingOnly)).value_or(0);
    record.anchor = text(m_anchor);
    record.position = text(m_position);
    record.direction = text(m_direction);
    record.label = text(m_label);
    record.labelcolor = Color::of(rowValue(m_labelcolor, row, RowTemplateRule::bindingOnly));
    const Value size = rowValue(m_labelsize, row, RowTemplateRule::bindingOnly);
    // A size that is not an integer counts as not given.
    record.labelsize = size.isInt() ? std::optional(size.toInt()) : std::nullopt;
    record.startlabel = text(m_startlabel);
    record.endlabel = text(m_endlabel);
    // Positions stay text, since whether "5" means a category or a number depends on the axis
    // type, which is not consulted here.
    record.x = text(m_x);
    record.x1 = text(m_x1);
    record.x2 = text(m_x2);
    record.y = text(m_y);
    record.y1 = text(m_y1);
    record.y2 = text(m_y2);
    return record;
}

// This and the checks below read the current value, so for a bound attribute the answer can change
// as its data does.
bool ChartLabelModel::hasX() const {
    return hasValue(m_x);
}
bool ChartLabelModel::hasX1() const {
    return hasValue(m_x1);
}
bool ChartLabelModel::hasX2() const {
    return hasValue(m_x2);
}
bool ChartLabelModel::hasY() const {
    return hasValue(m_y);
}
bool ChartLabelModel::hasY1() const {
    return hasValue(m_y1);
}
bool ChartLabelModel::hasY2() const {
    return hasValue(m_y2);
}

} // namespace vyn
