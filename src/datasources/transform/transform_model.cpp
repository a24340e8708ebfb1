/*
 * Holds what every transform shares: attributes kept in observables that may be absent, and a
 * coroutine that runs a source's transforms one after another over the same rows. deserialize
 * passes the attributes through virtual setters, so a subclass can react to them. applyAll works
 * from the list of children alone and finishes each apply before it starts the next.
 */
#include "datasources/transform/transform_model.h"

#include "datasources/transform/transform_host.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/list_observable.h"
#include "observable/observables/string_observable.h"

namespace vyn {

TransformModel::TransformModel(WidgetModel* parent, const QString& id)
    : WidgetModel(parent, id) {}

void TransformModel::deserialize(const XmlElement& element) {
    WidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    setEnabled(Xml::get(node, QStringLiteral("enabled")));
    setSource(Xml::get(node, QStringLiteral("source")));
}

bool TransformModel::enabled() const {
    if (!m_enabled)
        return true;
    const Value v = m_enabled->get();
    // A value that is no boolean counts as enabled; a stored false is what switches the transform
    // off.
    return !v.isBool() || v.toBool();
}

void TransformModel::setEnabled(const std::optional<QString>& text) {
    setAttribute(m_enabled, QStringLiteral("enabled"), text, enabledSpec());
}

std::optional<QString> TransformModel::source() const {
    if (!m_source)
        return std::nullopt;
    return S::toStr(m_source->get());
}

void TransformModel::setSource(const std::optional<QString>& text) {
    setAttribute(m_source, QStringLiteral("source"), text);
}

Value TransformModel::row() const {
    return m_row ? m_row->get() : Value();
}

void TransformModel::setRow(const Value& row) {
    if (m_row) {
        m_row->set(row);
        return;
    }
    // An empty first row creates nothing, but an observable that exists takes empty rows too,
    // which replaces the earlier row.
    if (S::isNullOrEmpty(row))
        return;
    m_row = ListObservable::create(rowKey(), Value(), observableOptions({}));
    m_row->set(row);
}

ITransformHost* TransformModel::host() const {
    return dynamic_cast<ITransformHost*>(parent());
}

// With transforms A, B, C and `from` = B, A is skipped while B and C run; a `from` that is not
// among the models runs none. The list is taken by value, so the coroutine keeps its own copy
// while suspended. enabled() is not consulted here.
QCoro::Task<> TransformModel::applyAll(std::vector<WidgetModel::Ptr> models, Data rows,
                                       const TransformModel* from) {
    bool started = from == nullptr;
    for (const WidgetModel::Ptr& model : models) {
        auto* transform = dynamic_cast<TransformModel*>(model.get());
        if (!transform)
            continue;
        if (!started) {
            if (transform != from)
                continue;
            started = true;
        }
        // Tested on each round because the model may have been disposed during the previous await.
        if (transform->isDisposed())
            co_return;
        co_await transform->apply(rows);
    }
}

} // namespace vyn
