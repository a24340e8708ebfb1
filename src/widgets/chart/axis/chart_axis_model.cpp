/*
 * Holds the settings of one chart axis and answers queries about them with typed values and
 * defaults. fromXml gathers the XML attributes as raw text into Options, and the constructor turns
 * them into observables, so construction does all the reading and no deserialize call follows. The
 * type is handled apart from the rest: settleType reduces it to a plain word once, and isTime
 * works from that word.
 */
#include "widgets/chart/axis/chart_axis_model.h"

#include "helper/log.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/integer_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/chart/chart_row_value.h"
#include "widgets/chart/series/chart_series_model.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

ChartAxisModel::ChartAxisModel(WidgetModel* parent, const QString& id, ChartAxis axis, const Options& options)
    : WidgetModel(parent, id)
    , m_axis(axis) {
    // The observables are created from the raw option text, and the getters below convert them on
    // each call. A new attribute needs an Options field, a read in fromXml and a line here.
    setAttribute(m_labelrotation, QStringLiteral("labelrotation"), options.labelrotation);
    setAttribute(m_labelvisible, QStringLiteral("labelvisible"), options.labelvisible);
    setAttribute(m_labelsize, QStringLiteral("labelsize"), options.labelsize);
    setAttribute(m_title, QStringLiteral("title"), options.title);
    setAttribute(m_interval, QStringLiteral("interval"), options.interval);
    setAttribute(m_format, QStringLiteral("format"), options.format);
    setAttribute(m_min, QStringLiteral("min"), options.min);
    setAttribute(m_max, QStringLiteral("max"), options.max);
    setAttribute(m_truncate, QStringLiteral("truncate"), options.truncate);
    // Relies on m_axis, already set in the initializer list, to choose the fallback type.
    settleType(options.type);
}

ChartAxisModel::~ChartAxisModel() = default;

std::shared_ptr<ChartAxisModel> ChartAxisModel::fromXml(WidgetModel* chart, const XmlElement& element,
                                                        ChartAxis axis) {
    const auto model = ElementFactory::guarded(QStringLiteral("chart.axis.Model"), [&]() -> WidgetModel::Ptr {
        const pugi::xml_node node = element.node();
        const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
        Options options;
        options.title = read("title");
        options.interval = read("interval");
        options.labelrotation = read("labelrotation");
        options.labelvisible = read("labelvisible");
        options.labelsize = read("labelsize");
        options.format = read("format");
        options.type = read("type");
        options.min = read("min");
        options.max = read("max");
        options.truncate = read("truncate");
        return std::make_shared<ChartAxisModel>(chart, ElementFactory::elementId(element), axis, options);
    });
    // The cast is sound because the lambda above builds nothing but ChartAxisModel.
    return std::static_pointer_cast<ChartAxisModel>(model);
}

void ChartAxisModel::settleType(const std::optional<QString>& type) {
    // Case and surrounding spaces are ignored, so " DateTime " is stored as "datetime".
    const QString word = type ? type->trimmed().toLower() : QString();
    // A missing or unknown word falls back by direction: "foo" gives category on an x axis and
    // numeric on a y axis.
    if (type && ChartWords::axisTypes().contains(word))
        m_type = word;
    else
        m_type = m_axis == ChartAxis::X ? QStringLiteral("category") : QStringLiteral("numeric");
}

bool ChartAxisModel::isTime() const {
    // The comparison is exact and in lower case. settleType guarantees that form, but setType
    // stores its argument unchanged, so its callers must pass the lower-case word.
    return m_type == QLatin1String("datetime") || m_type == QLatin1String("date") ||
           m_type == QLatin1String("time");
}

std::optional<QString> ChartAxisModel::title() const {
    return attributeText(m_title.get());
}
std::optional<QString> ChartAxisModel::interval() const {
    return attributeText(m_interval.get());
}
qint64 ChartAxisModel::labelrotation() const {
    return attributeInt(m_labelrotation.get()).value_or(0);
}
bool ChartAxisModel::labelvisible() const {
    return attributeBool(m_labelvisible.get()).value_or(true);
}
std::optional<qint64> ChartAxisModel::labelsize() const {
    // Stays empty when unset, unlike labelrotation, so the caller can tell no size from a size of
    // 0.
    return attributeInt(m_labelsize.get());
}
std::optional<QString> ChartAxisModel::format() const {
    return attributeText(m_format.get());
}
std::optional<QString> ChartAxisModel::min() const {
    return attributeText(m_min.get());
}
std::optional<QString> ChartAxisModel::max() const {
    return attributeText(m_max.get());
}
bool ChartAxisModel::truncate() const {
    return attributeBool(m_truncate.get()).value_or(false);
}

} // namespace vyn
