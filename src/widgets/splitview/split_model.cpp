/*
 * Holds the state of a two-pane split: its direction, its ratio and the divider's look, read from
 * XML and kept in bindable slots. Drawing is left to a listener: inflate() passes the question to
 * the first one that is an ISplitPanes, and the static helpers turn a ratio into flex units and a
 * drag into a new ratio. The direction is fixed at construction, so it is read before the model
 * exists, while the other attributes follow in deserialize().
 */
#include "widgets/splitview/split_model.h"

#include "helper/xml.h"
#include "observable/observables/color_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/slot_value.h"
#include "platform/platform.h"
#include "system/system.h"
#include "widgets/widget/element_factory.h"

#include <algorithm>
#include <cmath>

namespace vyn {

SplitModel::SplitModel(WidgetModel* parent, const QString& id, bool vertical)
    : BoxModel(parent, id)
    , m_vertical(vertical) {}

SplitModel::~SplitModel() = default;

std::shared_ptr<SplitModel> SplitModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return std::static_pointer_cast<SplitModel>(ElementFactory::guarded(QStringLiteral("form.Model"), [&] {
        // Read once: only the exact word stacks the panes.
        const bool vertical =
            Xml::get(element.node(), QStringLiteral("direction")) == QStringLiteral("vertical");
        auto model = std::make_shared<SplitModel>(parent, ElementFactory::elementId(element), vertical);
        model->deserialize(element);
        return model;
    }));
}

void SplitModel::deserialize(const XmlElement& element) {
    BoxModel::deserialize(element);
    const pugi::xml_node node = element.node();
    // An absent attribute still reaches its setter, as an empty Value.
    const auto read = [&](const char* name) {
        const std::optional<QString> text = Xml::get(node, QLatin1StringView(name));
        return text ? Value(*text) : Value();
    };
    setRatio(read("ratio"));
    setDividerColor(read("dividercolor"));
    setDividerWidth(read("dividerwidth"));
    setDividerHandleColor(read("dividerhandlecolor"));
    // Only boxes are panes; other children are built but never drawn. They stay alive (their values
    // may be bound) and go with the split.
    std::vector<WidgetModel::Ptr> others;
    // Collected first and removed afterwards, since removing changes the list being walked.
    // Matching on the exact type can't hit a box: a type gathered here has failed the BoxModel
    // cast.
    for (const WidgetModel::Ptr& child : children())
        if (!dynamic_cast<BoxModel*>(child.get()))
            others.push_back(child);
    for (const WidgetModel::Ptr& other : others)
        removeChildrenOfExactType(typeid(*other));
    m_notDrawn = std::move(others);
}

void SplitModel::dispose() {
    // The exchange empties the member before the loop, so a repeated dispose() finds nothing left
    // here to dispose of.
    for (const WidgetModel::Ptr& other : std::exchange(m_notDrawn, {}))
        other->dispose();
    BoxModel::dispose();
}

std::optional<QString> SplitModel::layout() const {
    return m_vertical ? QStringLiteral("column") : QStringLiteral("row");
}

// Not clamped: a value outside 0..1 comes back as it is, and firstPaneFlex() and draggedRatio() do
// the clamping.
double SplitModel::ratio() const {
    return slotReal(m_ratio).value_or(0.25);
}

Value SplitModel::dividerColor() const {
    return m_dividerColor ? m_dividerColor->get() : Value();
}

Value SplitModel::dividerHandleColor() const {
    return m_dividerHandleColor ? m_dividerHandleColor->get() : Value();
}

double SplitModel::dividerWidth() const {
    std::optional<QString> agent;
    if (const System* system = System::existing())
        agent = system->useragent();
    else
        agent = Platform::useragent();
    return dividerWidthFor(slotReal(m_dividerWidth), agent);
}

void SplitModel::setRatio(const Value& value) {
    setProperty(m_ratio, QStringLiteral("ratio"), value);
}

void SplitModel::setDividerColor(const Value& value) {
    setProperty(m_dividerColor, QStringLiteral("dividercolor"), value);
}

void SplitModel::setDividerWidth(const Value& value) {
    setProperty(m_dividerWidth, QStringLiteral("dividerwidth"), value);
}

void SplitModel::setDividerHandleColor(const Value& value) {
    setProperty(m_dividerHandleColor, QStringLiteral("dividerhandlecolor"), value);
}

std::vector<ViewableWidgetModel*> SplitModel::inflate() {
    for (IModelListener* listener : listeners())
        if (auto* panes = dynamic_cast<ISplitPanes*>(listener))
            return panes->inflate();
    return {};
}

int SplitModel::firstPaneFlex(double ratio) {
    // NaN would pass through the clamp and has no int value, so it becomes 0. A ratio of 0.25
    // gives 250, and 0.2501 gives 251.
    const double clamped = std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 1.0);
    // A share such as 0.3 computed from a drag lands a hair above 300 units; that is still 300.
    return int(std::ceil(clamped * 1000 - 1e-9));
}

std::optional<double> SplitModel::draggedRatio(double ratio, double extent, double movement) {
    // Rules out the division by zero below. With ratio 0.25, extent 400 and movement 40 the result
    // is (100 + 40) / 400 = 0.35.
    if (!std::isfinite(extent) || !(extent > 0))
        return std::nullopt;
    return std::clamp((ratio * extent + movement) / extent, 0.0, 1.0);
}

double SplitModel::dividerWidthFor(std::optional<double> given, const std::optional<QString>& useragent) {
    double width = 12;
    if (given)
        width = *given;
    else if (!useragent || useragent->isEmpty() || *useragent == QLatin1String("desktop"))
        width = 6;
    // A given 7 becomes 8, while the defaults 6 and 12 pass unchanged.
    if (std::fmod(width, 2) != 0)
        width += 1;
    return width;
}

// The divider has no parent and an empty id. The split is held as a plain pointer, so it must
// outlive the divider.
SplitDividerModel::SplitDividerModel(SplitModel* split)
    : BoxModel(nullptr, QString(), false)
    , m_split(split) {}

void registerSplitElement() {
    ElementFactory::registerClass<SplitModel>(QStringLiteral("SplitModel"),
                                              ElementFactory::plain<SplitModel>());
}

} // namespace vyn
