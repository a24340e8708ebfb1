/*
 * Builds a chart from XML and feeds its series and labels from data sources. deserialize sorts the
 * children into series, labels and axes, then registers the chart itself as listener of each
 * source they name. A delivery enters through onDataSourceSuccess and goes to takeRows, which
 * matches the source id against the children, rebuilds their points and records, and then notifies
 * the chart's own listeners. The element registrations for the chart and its children are here
 * too.
 */
#include "widgets/chart/chart_model.h"

#include "helper/log.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/list_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/chart/chart_row_value.h"
#include "widgets/widget/data_source_model_interface.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

// Children are found by exact class; the series and label lists hold the children themselves.
template <class T> std::vector<std::shared_ptr<T>> childrenOf(const WidgetModel& parent) {
    // Keeps the order of the children, so series and labels come out in document order. Subclasses
    // of T are not matched.
    std::vector<std::shared_ptr<T>> found;
    for (const WidgetModel::Ptr& child : parent.children())
        if (WidgetModel::isExactly<T>(child.get()))
            found.push_back(std::static_pointer_cast<T>(child));
    return found;
}

} // namespace

// Both axes exist from the start, without a parent, so xaxis() and yaxis() can dereference their
// pointers even when the XML declares no axis.
ChartModel::ChartModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id)
    , m_xaxis(std::make_shared<ChartAxisModel>(nullptr, QString(), ChartAxis::X))
    , m_yaxis(std::make_shared<ChartAxisModel>(nullptr, QString(), ChartAxis::Y)) {
    setBusy(false);
}

ChartModel::~ChartModel() = default;

std::shared_ptr<ChartModel> ChartModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<ChartModel>(QStringLiteral("chart.Model"), parent, element);
}

void ChartModel::deserialize(const XmlElement& element) {
    // Must come first: the lookups below go through children(), which has to be filled by then.
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    setAttribute(m_selected, QStringLiteral("selected"), read("selected"));
    setAttribute(m_animated, QStringLiteral("animated"), read("animated"));
    setAttribute(m_horizontal, QStringLiteral("horizontal"), read("horizontal"));
    setAttribute(m_showlegend, QStringLiteral("showlegend"), read("showlegend"));
    setAttribute(m_legendsize, QStringLiteral("legendsize"), read("legendsize"));
    setAttribute(m_type, QStringLiteral("type"), read("type"));

    m_series = childrenOf<ChartSeriesModel>(*this);
    for (const auto& series : m_series)
        listenTo(series->dataSourceId());
    m_labels = childrenOf<ChartLabelModel>(*this);
    for (const auto& label : m_labels)
        listenTo(label->dataSourceId());
    // When several axes share a direction the last one wins; a direction without any keeps the
    // default axis from the constructor.
    for (const auto& axis : childrenOf<ChartAxisModel>(*this)) {
        if (axis->axis() == ChartAxis::X)
            m_xaxis = axis;
        else
            m_yaxis = axis;
    }
}

void ChartModel::listenTo(const std::optional<QString>& sourceId) {
    const std::shared_ptr<Scope> own = scope();
    // A child without a source, or a chart without a scope, is skipped silently. So is an id that
    // does not resolve to a data source at this moment, as the lookup is not repeated later.
    if (!sourceId || !own)
        return;
    auto* source = dynamic_cast<IDataSourceModel*>(own->getDataSource(*sourceId));
    if (!source)
        return;
    // The lock gives null unless a shared_ptr already owns the chart, so this cannot work from the
    // constructor.
    if (const Ptr self = weak_from_this().lock())
        source->registerDataListener(self);
}

QCoro::Task<bool> ChartModel::onDataSourceSuccess(IDataSourceModel* source, Data rows) {
    // An empty delivery counts as no rows.
    takeRows(source ? source->id() : QString(), rows.isEmpty() ? std::nullopt : std::optional(rows));
    co_return true;
}

void ChartModel::takeRows(const QString& sourceId, const std::optional<Data>& rows) {
    try {
        for (const auto& series : m_series) {
            // An unset source id compares unequal to any string, even an empty one, so an unbound
            // series is never touched here.
            if (series->dataSourceId() != sourceId)
                continue;
            std::vector<ChartDataPoint>& points = series->dataPoints();
            // The series' own vector is emptied in place, so a delivery replaces the earlier
            // points instead of adding to them, and one without rows leaves the series empty.
            points.clear();
            if (rows) {
                points.reserve(size_t(rows->size()));
                for (const Value& row : *rows) {
                    ChartDataPoint point = series->seriesPoint(row);
                    // A point needs both coordinates. With 5 rows of which one lacks y, 4 points
                    // remain, so a point's index may differ from its row's, while setData below
                    // still receives all 5 rows.
                    if (point.x && point.y)
                        points.push_back(std::move(point));
                }
            }
            series->setData(rows ? rows->toValue() : Value());
        }
        for (const auto& label : m_labels) {
            // A label without a source holds a single record made from the chart's own data. It is
            // refreshed by a delivery from any source, but keeps its old record when that delivery
            // has no rows.
            if (!label->dataSourceId()) {
                if (!rows)
                    continue;
                label->dataLabels().clear();
                label->dataLabels().push_back(label->chartLabel(data()));
            } else if (*label->dataSourceId() == sourceId) {
                // A bound label gets one record per row, and none when the delivery is empty.
                label->dataLabels().clear();
                if (rows)
                    for (const Value& row : *rows)
                        label->dataLabels().push_back(label->chartLabel(row));
                label->setData(rows ? rows->toValue() : Value());
            }
        }
        // Sent last, so listeners see the series and labels already updated. An exception above
        // skips it, and children handled before the exception keep their new data.
        notifyListeners(QStringLiteral("list"), Value());
    } catch (const std::exception& e) {
        Log::debug(QStringLiteral("Series onDataSourceSuccess() error"), QString::fromUtf8(e.what()));
    }
}

Value ChartModel::selected() const {
    return m_selected ? m_selected->get() : Value();
}

void ChartModel::setSelected(const Value& value) {
    setProperty(m_selected, QStringLiteral("selected"), value);
}

bool ChartModel::animated() const {
    return attributeBool(m_animated.get()).value_or(false);
}

bool ChartModel::horizontal() const {
    return attributeBool(m_horizontal.get()).value_or(false);
}

QString ChartModel::showlegend() const {
    const Value v = m_showlegend ? m_showlegend->get() : Value();
    // A value that is not text counts as unset.
    return v.isText() ? v.toText() : QStringLiteral("bottom");
}

std::optional<qint64> ChartModel::legendsize() const {
    return attributeInt(m_legendsize.get());
}

std::optional<QString> ChartModel::type() const {
    return m_type ? m_type->get().text() : std::nullopt;
}

void registerChartElements() {
    ElementFactory::registerClass<ChartModel>(QStringLiteral("ChartModel"),
                                              ElementFactory::plain<ChartModel>());
    ElementFactory::registerClass<ChartSeriesModel>(QStringLiteral("ChartSeriesModel"),
                                                    ElementFactory::plain<ChartSeriesModel>());
    ElementFactory::registerClass<ChartLabelModel>(QStringLiteral("ChartLabelModel"),
                                                   ElementFactory::plain<ChartLabelModel>());
    // Axes need their own factory function because fromXml also takes a direction. "y" in either
    // case gives the y axis; anything else, including an empty argument, gives the x axis.
    ElementFactory::registerClass<ChartAxisModel>(
        QStringLiteral("ChartAxisModel"),
        [](WidgetModel* parent, const XmlElement& element, const ElementArgs& args) {
            return ChartAxisModel::fromXml(parent, element,
                                           args.axis.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0
                                               ? ChartAxis::Y
                                               : ChartAxis::X);
        });
}

} // namespace vyn
