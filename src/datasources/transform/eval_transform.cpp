/*
 * Evaluates one expression for each row and stores the result in that row's target field. The
 * bindings are taken from the expression once per pass, then filled afresh from each row just
 * before it is evaluated.
 */
#include "datasources/transform/eval_transform.h"

#include "eval/eval.h"
#include "helper/xml.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

EvalTransform::EvalTransform(WidgetModel* parent, const QString& id, const std::optional<QString>& expression,
                             const std::optional<QString>& target)
    : TransformModel(parent, id)
    , m_expression(expression)
    , m_target(target) {}

WidgetModel::Ptr EvalTransform::fromXml(WidgetModel* parent, const XmlElement& element) {
    // A missing id becomes an empty text, while a missing source or target stays an empty
    // optional, which `apply` tests for.
    return ElementFactory::guarded(QStringLiteral("eval.Model"), [&]() -> Ptr {
        const pugi::xml_node node = element.node();
        auto model = std::make_shared<EvalTransform>(
            parent, Xml::get(node, QStringLiteral("id")).value_or(QString()),
            Xml::get(node, QStringLiteral("source")), Xml::get(node, QStringLiteral("target")));
        model->deserialize(element);
        return model;
    });
}

QCoro::Task<> EvalTransform::apply(Data rows) {
    if (!enabled() || !m_expression)
        co_return;
    const QList<Binding> bindings = Binding::getBindings(*m_expression);
    for (const Value& row : rows) {
        const Value result = Eval::evaluate(*m_expression, Binding::readValues(bindings, row));
        // Without a target the expression is still evaluated for each row, but its result goes
        // nowhere.
        if (m_target)
            Data::writeValue(row, *m_target, result);
    }
}

} // namespace vyn
