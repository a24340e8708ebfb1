#include "datasources/transform/filter.h"

#include "datasources/transform/transform_host.h"
#include "eval/eval.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/widget/element_factory.h"

namespace vyn {

namespace {

const char kFilterChangeTag = 0;

/// The value a row binding reads from `row`; a plain field holding a scalar is read directly.
Value rowValue(const Value& row, const std::optional<DotNotation>& path) {
    if (!path)
        return Value::list({row});
    if (path->size() == 1 && (*path)[0].offset == 0 && row.isMap()) {
        const ValueMap& map = row.asMap();
        const Value* entry = map.find((*path)[0].name);
        if (!entry)
            entry = map.find(QLatin1Char('_') + (*path)[0].name);
        if (!entry)
            return Value();
        if (!entry->isMap() && !entry->isList())
            return *entry;
    }
    return Data::readValue(row, *path);
}

} // namespace

Filter::Filter(WidgetModel* parent, const QString& id)
    : TransformModel(parent, id) {}

WidgetModel::Ptr Filter::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(QStringLiteral("filter.Model"), [&]() -> Ptr {
        auto model = std::make_shared<Filter>(
            parent, Xml::get(element.node(), QStringLiteral("id")).value_or(QString()));
        model->deserialize(element);
        return model;
    });
}

void Filter::deserialize(const XmlElement& element) {
    TransformModel::deserialize(element);
    setFilter(Xml::get(element.node(), QStringLiteral("filter")));
}

void Filter::dispose() {
    if (m_watcher)
        m_watcher->dispose();
    TransformModel::dispose();
}

Listener Filter::changeListener() {
    return modelListener([this](Observable& changed) { onFilterChange(changed); }, &kFilterChangeTag);
}

WidgetModel::AttributeSpec Filter::enabledSpec() {
    AttributeSpec spec;
    spec.listener = changeListener();
    return spec;
}

void Filter::setEnabled(const std::optional<QString>& text) {
    if (enabledObservable() || text) {
        TransformModel::setEnabled(text);
        return;
    }
    TransformModel::setEnabled(QStringLiteral("true"));
}

void Filter::setFilter(const std::optional<QString>& text) {
    if (!text)
        return;
    QString expression = *text;
    if (!Observable::isEvalSignature(expression))
        expression.prepend(QLatin1Char('='));
    // A row binding reads the row under test; "this" stands for the filter's own id.
    expression.replace(QStringLiteral("{data."), QStringLiteral("{this.row."));
    if (m_filter) {
        m_filter->set(expression);
        return;
    }
    m_filter =
        BooleanObservable::create(attributeKey(QStringLiteral("filter")), expression, observableOptions({}));
    Observable::Options options;
    options.scope = scope();
    options.listener = changeListener();
    m_watcher = StringObservable::create(QString(), m_filter->signature(), options);
}

QString Filter::expression() const {
    return m_filter ? m_filter->signature() : QString();
}

bool Filter::keeps(const Value& verdict) {
    const std::optional<Value> converted = m_filter->to(verdict);
    return converted && converted->isBool() && converted->toBool();
}

QCoro::Task<> Filter::apply(Data rows) {
    filterRows(rows);
    co_return;
}

void Filter::filterRows(Data& rows) {
    setData(rows.clone().toValue());
    if (!enabled() || rows.isEmpty() || !m_filter || m_filter->signature().isEmpty())
        return;

    // The values the expression binds to are read once; only the bindings to the row under test are
    // read again for each row, through paths parsed once.
    const QString expression = m_filter->signature();
    const QString rowKey = this->rowKey();
    const std::shared_ptr<Scope> scope = this->scope();
    ValueMap variables;
    struct RowBinding {
        QString signature;
        std::optional<DotNotation> path;
    };
    std::vector<RowBinding> rowBindings;
    for (const Binding& b : m_filter->bindings()) {
        if (b.key() == rowKey) {
            rowBindings.push_back(RowBinding{b.signature(), b.dotnotation()});
            variables.insert(b.signature(), Value());
            continue;
        }
        const Observable::Ptr source = scope ? scope->getObservable(b) : nullptr;
        variables.insert(b.signature(), source ? b.translate(source->get()) : Value());
    }

    m_filtering = true;
    // Kept rows move down in place: no row changes hands, so no reference count is touched.
    ValueList& list = *rows.list();
    const Value last = list.back();
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        for (const RowBinding& b : rowBindings)
            *variables.find(b.signature) = rowValue(list[i], b.path);
        if (!keeps(Eval::evaluate(expression, variables)))
            continue;
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    list.resize(kept);
    setRow(last);
    m_filtering = false;
}

void Filter::onFilterChange(Observable&) {
    if (m_filtering || isDisposed())
        return;
    const Value saved = data();
    if (!saved.isList() || saved.asList().empty())
        return;
    ITransformHost* source = host();
    if (!source)
        return;
    // The saved list is handed over as it is: `apply` saves a fresh copy before it filters.
    const Data rows(saved);
    source->reapplyFrom(this, rows);
}

} // namespace vyn
