/*
 * Keeps the state of a busy indicator in observable slots: the setters write them, and the getters
 * turn them into plain values with defaults for the unset. Values arrive as constructor options,
 * from an element's attributes through `fromXml` and `deserialize`, or from a followed observable
 * whose changes are written to `visible`. The listener on that observable lives as long as the
 * model.
 */
#include "widgets/busy/busy_model.h"

#include "observable/observables/slot_value.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/double_observable.h"
#include "widgets/widget/element_factory.h"

#include <algorithm>

namespace vyn {

BusyModel::BusyModel(WidgetModel* parent, const Options& options)
    : DecoratedWidgetModel(parent, options.id.value_or(QString()))
    , m_blocking(options.blocking.value_or(false)) {
    if (options.visible)
        setVisibleValue(Value(*options.visible));
    if (options.size)
        setSize(Value(*options.size));
    if (!options.color.isNone())
        setColor(options.color);
    if (options.modal)
        setModal(Value(*options.modal));
    if (options.observable) {
        // The shared pointer keeps the observable alive until the destructor has taken the
        // listener off.
        m_followed = options.observable;
        m_followed->registerListener(
            Listener(this, [this](Observable& changed) { onObservableChange(changed); }));
    }
}

BusyModel::Options BusyModel::overlayOf(WidgetModel& owner) {
    Options options;
    // The present state goes along with the observable, so the overlay starts out right without
    // waiting for a change.
    options.visible = owner.busy();
    options.observable = owner.busyObservable();
    return options;
}

BusyModel::~BusyModel() {
    // The callback captures `this`, so it must not outlive the model. Removal passes the owner
    // with an empty callback.
    if (m_followed)
        m_followed->removeListener(Listener(this, {}));
}

std::shared_ptr<BusyModel> BusyModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return std::static_pointer_cast<BusyModel>(ElementFactory::guarded(QStringLiteral("busy.Model"), [&] {
        Options options;
        options.id = Xml::get(element.node(), QStringLiteral("id"));
        auto model = std::make_shared<BusyModel>(parent, options);
        model->deserialize(element);
        return model;
    }));
}

void BusyModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) {
        const auto text = Xml::get(node, QLatin1StringView(name));
        return text ? Value(*text) : Value();
    };
    setVisibleValue(read("visible"));
    setSize(read("size"));
    setModal(read("modal"));
    Value expand = read("expand");
    // `shrink` counts by being there, whatever its text, and only when `expand` is absent.
    if (expand.isNone() && Xml::get(node, QStringLiteral("shrink")))
        expand = Value(QStringLiteral("false"));
    setExpand(expand);
}

bool BusyModel::visible() const {
    return slotBool(m_visible).value_or(false);
}

bool BusyModel::modal() const {
    return slotBool(m_modal).value_or(false);
}

std::optional<bool> BusyModel::expand() const {
    return slotBool(m_expand);
}

std::optional<double> BusyModel::size() const {
    const std::optional<double> value = slotReal(m_size);
    if (!value || !m_percentage)
        return value;
    // With a size of 50%, 800 high and 400 wide, this is max(400, 200) = 400. It is worked out at
    // each call, so it follows the available space.
    return std::max(*value / 100 * calculatedMaxHeightForPercentage(),
                    *value / 100 * myMaxWidthForPercentage());
}

void BusyModel::setVisibleValue(const Value& value) {
    setProperty(m_visible, QStringLiteral("visible"), value);
}

void BusyModel::setSize(const Value& value) {
    if (!value.isNone() && S::isPercentage(value)) {
        // The flag is set before the slot, so a reader woken by the change already takes the
        // number as a percentage. "50%" is stored as "50".
        m_percentage = true;
        const QString text = value.toText();
        setProperty(m_size, QStringLiteral("size"),
                    Value(text.left(text.indexOf(QLatin1Char('%'))).trimmed()));
        return;
    }
    m_percentage = false;
    setProperty(m_size, QStringLiteral("size"), value);
}

void BusyModel::setModal(const Value& value) {
    setProperty(m_modal, QStringLiteral("modal"), value);
}

void BusyModel::setExpand(const Value& value) {
    setProperty(m_expand, QStringLiteral("expand"), value);
}

void BusyModel::onObservableChange(Observable& observable) {
    setVisibleValue(observable.get());
}

double BusyModel::ringSide(std::optional<double> size) {
    // Unset gives 100 + 10 = 110; a size of 4 is raised to 10 and gives 20.
    return std::max(10.0, size.value_or(100)) + 10;
}

double BusyModel::ringStroke(std::optional<double> size) {
    // A tenth of the size: unset gives 10, 40 gives 4, and anything up to 10 gives 1.
    return std::max(1.0, std::max(10.0, size.value_or(100)) / 10);
}

void registerBusyElement() {
    ElementFactory::registerClass<BusyModel>(
        QStringLiteral("BusyModel"), [](WidgetModel* parent, const XmlElement& element, const ElementArgs&) {
            return BusyModel::fromXml(parent, element);
        });
}

} // namespace vyn
