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

namespace {

std::optional<QString> textOf(const std::shared_ptr<StringObservable>& o) {
    return o ? o->get().text() : std::nullopt;
}

std::optional<bool> boolOf(const std::shared_ptr<BooleanObservable>& o) {
    if (!o)
        return std::nullopt;
    const Value v = o->get();
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

std::optional<double> realOf(const std::shared_ptr<DoubleObservable>& o) {
    if (!o)
        return std::nullopt;
    const Value v = o->get();
    return v.isNumber() ? std::optional(v.toNumber()) : std::nullopt;
}

} // namespace

namespace ChartWords {

const QStringList& seriesTypes() {
    static const QStringList words{
        QStringLiteral("area"), QStringLiteral("line"),      QStringLiteral("bar"),   QStringLiteral("stack"),
        QStringLiteral("plot"), QStringLiteral("waterfall"), QStringLiteral("label"), QStringLiteral("pie")};
    return words;
}

const QStringList& axisTypes() {
    static const QStringList words{QStringLiteral("category"), QStringLiteral("numeric"),
                                   QStringLiteral("datetime"), QStringLiteral("date"),
                                   QStringLiteral("time")};
    return words;
}

} // namespace ChartWords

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
    if (parent && parent->getDataSource(*id) == found)
        return;
    if (auto* source = dynamic_cast<DataSourceModel*>(found))
        source->removeDataListener(&child);
}

ChartSeriesModel::ChartSeriesModel(WidgetModel* chart, const QString& id)
    : WidgetModel(chart, id) {}

ChartSeriesModel::~ChartSeriesModel() = default;

std::shared_ptr<ChartSeriesModel> ChartSeriesModel::fromXml(WidgetModel* chart, const XmlElement& element) {
    return ElementFactory::built<ChartSeriesModel>(QStringLiteral("chart.Model"), chart, element);
}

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

    m_type = type ? std::optional(type->trimmed().toLower()) : std::nullopt;
    if (!m_type || !ChartWords::seriesTypes().contains(*m_type))
        Log::warning(QStringLiteral("Unknown ChartSeriesType: ") + m_type.value_or(QStringLiteral("null")),
                     QStringLiteral("chart.Model"));
}

ChartDataPoint ChartSeriesModel::seriesPoint(const Value& row) {
    ChartDataPoint point;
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
    return textOf(m_x);
}
std::optional<QString> ChartSeriesModel::y() const {
    return textOf(m_y);
}
std::optional<quint32> ChartSeriesModel::color() const {
    return m_color ? Color::of(m_color->get()) : std::nullopt;
}
std::optional<double> ChartSeriesModel::stroke() const {
    return realOf(m_stroke);
}
double ChartSeriesModel::radius() const {
    return realOf(m_radius).value_or(kDefaultRadius);
}
std::optional<double> ChartSeriesModel::size() const {
    return realOf(m_size);
}
std::optional<QString> ChartSeriesModel::label() const {
    return textOf(m_label);
}
bool ChartSeriesModel::labelled() const {
    return boolOf(m_labelled).value_or(false);
}
std::optional<QString> ChartSeriesModel::labelType() const {
    return textOf(m_labelType);
}
std::optional<bool> ChartSeriesModel::tooltips() const {
    return boolOf(m_tooltips);
}
std::optional<bool> ChartSeriesModel::animated() const {
    return boolOf(m_animated);
}
std::optional<QString> ChartSeriesModel::name() const {
    return textOf(m_name);
}
std::optional<QString> ChartSeriesModel::group() const {
    return textOf(m_group);
}
std::optional<QString> ChartSeriesModel::stack() const {
    return textOf(m_stack);
}
bool ChartSeriesModel::showarea() const {
    return boolOf(m_showarea).value_or(false);
}
bool ChartSeriesModel::showline() const {
    return boolOf(m_showline).value_or(true);
}
bool ChartSeriesModel::showpoints() const {
    return boolOf(m_showpoints).value_or(true);
}

void ChartSeriesModel::setGroup(const std::optional<QString>& group) {
    setAttribute(m_group, QStringLiteral("group"), group);
}

} // namespace vyn
