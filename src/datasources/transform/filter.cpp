#include "datasources/transform/filter.h"

#include "datasources/transform/transform_host.h"
#include "eval/eval.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/widget/element_factory.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>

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

/// A scalar row value exactly as the expression engine receives it (an integer and a real of one value
/// stay apart, as do 0.0 and -0.0).
struct ScalarKey {
    Value::Kind kind = Value::Kind::None;
    qint64 bits = 0;
    QString text;
    bool operator==(const ScalarKey&) const = default;
};

size_t qHash(const ScalarKey& key, size_t seed = 0) {
    return qHashMulti(seed, int(key.kind), key.bits, key.text);
}

/// The key of a scalar value; none for maps, lists and other kinds.
std::optional<ScalarKey> scalarKey(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::None:
        return ScalarKey{};
    case Value::Kind::Bool:
        return ScalarKey{v.kind(), v.toBool() ? 1 : 0, {}};
    case Value::Kind::Int:
        return ScalarKey{v.kind(), v.toInt(), {}};
    case Value::Kind::Double:
        return ScalarKey{v.kind(), std::bit_cast<qint64>(v.toDouble()), {}};
    case Value::Kind::Text:
        return ScalarKey{v.kind(), 0, v.toText()};
    default:
        return std::nullopt;
    }
}

/// Whether the expression holds no call: its value then depends on nothing but its variables, so rows
/// with the same values get the same verdict. Any parenthesis outside quotes and bindings counts as a
/// possible call.
bool dependsOnlyOnVariables(const QString& expression) {
    QChar quote;
    int braces = 0;
    for (const QChar c : expression) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('{')) {
            ++braces;
        } else if (c == QLatin1Char('}')) {
            braces = std::max(0, braces - 1);
        } else if (braces == 0 && c == QLatin1Char('(')) {
            return false;
        }
    }
    return true;
}

} // namespace

Filter::Filter(WidgetModel* parent, const QString& id)
    : TransformModel(parent, id) {}

WidgetModel::Ptr Filter::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<Filter>(QStringLiteral("filter.Model"), parent, element);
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
    // Rows holding the same values get the verdict already found for them, while that saves work: the
    // remembering stops when most rows hold values not seen before.
    bool remember = dependsOnlyOnVariables(expression);
    QHash<QVarLengthArray<ScalarKey, 2>, bool> verdicts;
    qsizetype misses = 0;
    // Kept rows move down in place: no row changes hands, so no reference count is touched.
    ValueList& list = *rows.list();
    const Value last = list.back();
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        QVarLengthArray<ScalarKey, 2> key;
        bool scalar = remember;
        for (const RowBinding& b : rowBindings) {
            Value& slot = *variables.find(b.signature);
            slot = rowValue(list[i], b.path);
            if (!scalar)
                continue;
            if (std::optional<ScalarKey> k = scalarKey(slot))
                key.append(std::move(*k));
            else
                scalar = false;
        }
        bool keep = false;
        const auto known = scalar ? verdicts.constFind(key) : verdicts.constEnd();
        if (known != verdicts.constEnd()) {
            keep = *known;
        } else {
            keep = keeps(Eval::evaluate(expression, variables));
            if (scalar) {
                verdicts.insert(key, keep);
                if (++misses > 256 && misses * 2 > qsizetype(i))
                    remember = false;
            }
        }
        if (!keep)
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
