/*
 * Keeps a choice group's settings and its list of options up to date. Reading the element sets the
 * attributes and then the options written in it; later, rows from a data source replace those
 * options if the list has a prototype, after which the subclass reconciles its own state and the
 * listeners are told.
 */
#include "widgets/options/choice_group_model.h"

#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/double_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/field/slot_values.h"

namespace vyn {

ChoiceGroupModel::ChoiceGroupModel(WidgetModel* parent, const QString& id)
    : FormFieldModel(parent, id) {}

ChoiceGroupModel::~ChoiceGroupModel() = default;

void ChoiceGroupModel::dispose() {
    m_options.clear();
    FormFieldModel::dispose();
}

void ChoiceGroupModel::readGroup(const XmlElement& element) {
    const pugi::xml_node node = element.node();
    // Layout and center are set with listening off, while wrap and size use the default spec.
    AttributeSpec quiet;
    quiet.listen = false;
    setAttribute(m_layout, QStringLiteral("layout"), Xml::get(node, QStringLiteral("layout")), quiet);
    setAttribute(m_center, QStringLiteral("center"), Xml::get(node, QStringLiteral("center")), quiet);
    setAttribute(m_wrap, QStringLiteral("wrap"), Xml::get(node, QStringLiteral("wrap")));
    setAttribute(m_size, QStringLiteral("size"), Xml::get(node, QStringLiteral("size")));
    m_options.readStatic(*this);
}

QString ChoiceGroupModel::layout() const {
    return slot::text(m_layout).value_or(QStringLiteral("column")).trimmed().toLower();
}

bool ChoiceGroupModel::center() const {
    return slot::flag(m_center).value_or(false);
}

bool ChoiceGroupModel::wrap() const {
    return slot::flag(m_wrap).value_or(false);
}

std::optional<double> ChoiceGroupModel::size() const {
    return slot::real(m_size);
}

QCoro::Task<bool> ChoiceGroupModel::onDataSourceSuccess(IDataSourceModel* source, Data rows) {
    setBusy(false);
    // Without a prototype the options stay as they were read; only the busy state changes.
    if (!m_options.hasPrototype())
        co_return true;
    m_options.rebuild(*this, &rows, std::nullopt, rowsCaller());
    // Reconciling precedes the notice, so a listener that reads the group finds its state already
    // matched to the new options.
    reconcile();
    notifyListeners(QStringLiteral("options"), Value());
    (void)source;
    co_return true;
}

} // namespace vyn
