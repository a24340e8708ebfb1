/*
 * Reads a chart series from XML, serves its attributes with their defaults and turns one data row
 * into one point. deserialize fills the attribute slots, takes the series off its own data
 * source's listeners and then normalises the type word. After that seriesPoint evaluates x, y,
 * color and label against a row, while the getters read the same slots without one. The type is
 * the exception: a plain string written only by deserialize and checked against the word list
 * here.
 */
#include "widgets/chart/series/chart_series_model.h"

#include "datasources/datasource/data_source_model.h"
#include "helper/log.h"
#include "helper/xml.h"
#include "observable/color.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/chart/chart_row_value.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace ChartWords {

// The words are lower case because deserialize lower-cases the type before looking it up; an entry
// with a capital would never match.
const QStringList& seriesTypes() {
    static const QStringList words{
        QStringLiteral("area"), QStringLiteral("line"),      QStringLiteral("bar"),   QStringLiteral("stack"),
        QStringLiteral("plot"), QStringLiteral("waterfall"), QStringLiteral("label"), QStringLiteral("pie")};
    return words;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList& axisTypes() {
    static const QStringList words{QStringLiteral("category"), QStringLiteral("numeric"),
                                   QStringLiteral("datetime"), QStringLiteral("date"),
                                   QStringLiteral("time")};
    return words;
}

} // namespace ChartWords

// Looks the same id up in the child's scope and in its parent scope, and compares the results to
// learn where the source lives. It does nothing without an id, a scope or a found source, so it
// has to run once the child's data source id is known.
void withdrawFromOwnSource(WidgetModel& child) {
    const auto& id = child.dataSourceId();
    const std::shared_ptr<Scope> scope = child.scope();
    if (!id || !scope)
        return;
    IDataSource* found = scope->getDataSource(*id);
    if (!found)
        return;
    // A source that only a parent scope holds keeps the child as a listener.
    const std::shared_ptr<Scope> parent = scope->parent();
    // The pointers are compared, not just presence: when both scopes hold a source under this id
    // but they are different objects, the child's scope has its own and the child is withdrawn.
    // Without a parent scope, a found source counts as its own.
    if (parent && parent->getDataSource(*id) == found)
        return;
    // Other kinds of IDataSource are left alone, as the listener is removed through
    // DataSourceModel.
    if (auto* source = dynamic_cast<DataSourceModel*>(found))
        source->removeDataListener(&child);
}

ChartSeriesModel::ChartSeriesModel(WidgetModel* chart, const QString& id)
    : WidgetModel(chart, id) {}

ChartSeriesModel::~ChartSeriesModel() = default;

std::shared_ptr<ChartSeriesModel> ChartSeriesModel::fromXml(WidgetModel* chart, const XmlElement& element) {
    return ElementFactory::built<ChartSeriesModel>(QStringLiteral("chart.Model"), chart, element);
}

// The withdrawal follows all the attribute reading, so that a listener registered while reading is
// taken off too; placed earlier, it could miss one.
void ChartSeriesModel::deserialize(const XmlElement& element) {
    WidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    setAttribute(m_x, QStringLiteral("x"), read("x"));
    setAttribute(m_y, QStringLiteral("y"), read("y"));
    setAttribute(m_color, QStringLiteral("color"), read("color"));
    setAttribute(m_stroke, QStringLiteral("stroke"), read("stroke"));
    setAttribute(m_radius, QStringLiteral("radius"), read("radius"));
    setAttribute(m_size, QStringLiteral("size"), read("size"));
    // Kept as plain text instead of going through setAttribute, so the type has no observable and
    // cannot change later through one.
    const std::optional<QString> type = read("type");
    setAttribute(m_label, QStringLiteral("label"), read("label"));
    setAttribute(m_labelled, QStringLiteral("labelled"), read("labelled"));
    setAttribute(m_labelType, QStringLiteral("labelType"), read("labelType"));
    setAttribute(m_tooltips, QStringLiteral("tooltips"), read("tooltips"));
    setAttribute(m_animated, QStringLiteral("animated"), read("animated"));
    setAttribute(m_name, QStringLiteral("name"), read("name"));
    setAttribute(m_group, QStringLiteral("group"), read("group"));
    setAttribute(m_stack, QStringLiteral("stack"), read("stack"));
    setAttribute(m_showarea, QStringLiteral("showarea"), read("showarea"));
    setAttribute(m_showline, QStringLiteral("showline"), read("showline"));
    setAttribute(m_showpoints, QStringLiteral("showpoints"), read("showpoints"));
    withdrawFromOwnSource(*this);

    // " Bar " becomes "bar" and passes. "Spline" becomes "spline", is logged and is still kept, so
    // users of type() must cope with words outside the list as well as with none.
    m_type = type ? std::optional(type->trimmed().toLower()) : std::nullopt;
    if (!m_type || !ChartWords::seriesTypes().contains(*m_type))
        Log::warning(QStringLiteral("Unknown ChartSeriesType: ") + m_type.value_or(QStringLiteral("null")),
                     QStringLiteral("chart.Model"));
}

// The point is returned, not added to dataPoints(); storing it is up to the caller.
ChartDataPoint ChartSeriesModel::seriesPoint(const Value& row) {
    ChartDataPoint point;
    // The row matters for the colour only when the attribute has bindings. A literal colour is the
    // same for each row and comes from color(), which gives none when the attribute was never
    // made.
    if (m_color && !m_color->bindings().isEmpty())
        point.color = Color::of(rowValue(m_color, row, RowTemplateRule::bindingOrExpression));
    else
        point.color = color();
    point.x = rowValue(m_x, row, RowTemplateRule::bindingOrExpression).text();
    point.y = rowValue(m_y, row, RowTemplateRule::bindingOrExpression).text();
    point.label = rowValue(m_label, row, RowTemplateRule::bindingOrExpression).text();
    return point;
}

std::optional<QString> ChartSeriesModel::x() const {
    return attributeText(m_x.get());
}
std::optional<QString> ChartSeriesModel::y() const {
    return attributeText(m_y.get());
}
std::optional<quint32> ChartSeriesModel::color() const {
    return m_color ? Color::of(m_color->get()) : std::nullopt;
}
std::optional<double> ChartSeriesModel::stroke() const {
    return attributeReal(m_stroke.get());
}
// Always gives a number, 3.5 when none is set, whereas stroke and size leave a missing number for
// the caller to settle.
double ChartSeriesModel::radius() const {
    return attributeReal(m_radius.get()).value_or(kDefaultRadius);
}
std::optional<double> ChartSeriesModel::size() const {
    return attributeReal(m_size.get());
}
std::optional<QString> ChartSeriesModel::label() const {
    return attributeText(m_label.get());
}
bool ChartSeriesModel::labelled() const {
    return attributeBool(m_labelled.get()).value_or(false);
}
std::optional<QString> ChartSeriesModel::labelType() const {
    return attributeText(m_labelType.get());
}
// Stays optional, as animated does, so that the caller can tell "not given" from an explicit
// false.
std::optional<bool> ChartSeriesModel::tooltips() const {
    return attributeBool(m_tooltips.get());
}
std::optional<bool> ChartSeriesModel::animated() const {
    return attributeBool(m_animated.get());
}
std::optional<QString> ChartSeriesModel::name() const {
    return attributeText(m_name.get());
}
std::optional<QString> ChartSeriesModel::group() const {
    return attributeText(m_group.get());
}
std::optional<QString> ChartSeriesModel::stack() const {
    return attributeText(m_stack.get());
}
// The defaults differ among the three show flags: a series that sets none of them shows its line
// and points but no area.
bool ChartSeriesModel::showarea() const {
    return attributeBool(m_showarea.get()).value_or(false);
}
bool ChartSeriesModel::showline() const {
    return attributeBool(m_showline.get()).value_or(true);
}
bool ChartSeriesModel::showpoints() const {
    return attributeBool(m_showpoints.get()).value_or(true);
}

// Writes the slot that deserialize fills, so group() gives the new value afterwards.
void ChartSeriesModel::setGroup(const std::optional<QString>& group) {
    setAttribute(m_group, QStringLiteral("group"), group);
}

} // namespace vyn
