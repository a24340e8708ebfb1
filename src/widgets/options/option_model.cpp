/*
 * Builds the choices of a field from markup and keeps their models across reloads of the rows
 * behind them. An option works out its label and value from several places in its element, each a
 * fallback for the one before. The list first takes the field's children, setting the first aside
 * as prototype when the field names a data source; a rebuild then turns rows into options, reusing
 * those of the previous rebuild before making new ones from that prototype. Lookups scan the list
 * in order and compare stored values in place, with memory hints running ahead of the scan.
 */
#include "widgets/options/option_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "widgets/field/slot_values.h"
#include "widgets/row/row_model.h"
#include "widgets/text/text_model.h"
#include "widgets/widget/element_factory.h"

#include <exception>

namespace vyn {

namespace {

std::shared_ptr<Scope> optionChildScope(WidgetModel* parent) {
    return Scope::create(QString(), parent ? parent->scope() : std::shared_ptr<Scope>());
}

/// The first descendant element named "label" as written in lower or upper case, in document order.
pugi::xml_node optionLabelElement(const pugi::xml_node& option) {
    std::vector<pugi::xml_node> stack;
    // The option's children are the start, not the option itself, and they are pushed last to
    // first so that the first is popped first. A label nested in an earlier child is therefore
    // found before a later direct child.
    for (pugi::xml_node child = option.last_child(); child; child = child.previous_sibling())
        stack.push_back(child);
    while (!stack.empty()) {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        if (node.type() != pugi::node_element)
            continue;
        if (qstrcmp(node.name(), "label") == 0 || qstrcmp(node.name(), "LABEL") == 0)
            return node;
        for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
            stack.push_back(child);
    }
    // An empty node tests as false, which sends `deserialize` on to the option's own text.
    return {};
}

} // namespace

OptionModel::OptionModel(WidgetModel* parent, const QString& id, const Options& options)
    : ViewableWidgetModel(parent, id, optionChildScope(parent)) {
    if (!options.data.isNone())
        setData(options.data);
    adoptLabel(options.label);
    // Without a value here no observable is made, and the option matches only "no value". An empty
    // text is a value of its own, as the empty option uses it.
    if (options.value)
        setValue(Value(*options.value));
}

OptionModel::~OptionModel() = default;

std::shared_ptr<OptionModel> OptionModel::fromXml(WidgetModel* parent, const XmlElement& element,
                                                  const Value& data) {
    Options options;
    // The row goes in through the constructor, so `data` is already set when `deserialize` reads
    // the label and the value, whose bindings may refer to it.
    options.data = data;
    return std::static_pointer_cast<OptionModel>(
        ElementFactory::guarded(QStringLiteral("option.Model"), [&]() -> WidgetModel::Ptr {
            auto model = std::make_shared<OptionModel>(parent, ElementFactory::elementId(element), options);
            model->deserialize(element);
            return model;
        }));
}

void OptionModel::deserialize(const XmlElement& element) {
    ViewableWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto textLabel = [this](const QString& text) {
        TextModel::Options face;
        face.value = text;
        return std::make_shared<TextModel>(this, QString(), face);
    };
    std::optional<QString> labelText;
    std::shared_ptr<ViewableWidgetModel> label;
    // The label comes from the attribute, else from a label element, else from the option's own
    // text, else from the value. An attribute wins even when it is empty, whereas an empty own
    // text is passed over.
    if (const std::optional<QString> attribute = Xml::attribute(node, QStringLiteral("label"))) {
        label = textLabel(*attribute);
        labelText = attribute;
    } else if (const pugi::xml_node inner = optionLabelElement(node)) {
        bool hasElements = false;
        for (pugi::xml_node child = inner.first_child(); child && !hasElements; child = child.next_sibling())
            hasElements = child.type() == pugi::node_element;
        // One child element is enough to make the label a row of widgets; with text alone, a
        // single text model does.
        if (hasElements)
            label = RowModel::fromXml(this, element.sibling(inner));
        else
            label = textLabel(Xml::getText(inner).value_or(QString()));
    } else if (const std::optional<QString> own = Xml::getText(node); own && !own->isEmpty()) {
        label = textLabel(*own);
        labelText = own;
    }
    const std::optional<QString> value = Xml::get(node, QStringLiteral("value"));
    // With nothing else to show, the option shows its value: `value="7"` alone reads as 7.
    // `labelText` stays none in this case.
    if (!label) {
        TextModel::Options face;
        face.value = value;
        label = std::make_shared<TextModel>(this, QString(), face);
    }
    adoptLabel(std::move(label));
    // None for a label element or a label taken from the value; the field's `reconcile` then
    // leaves the field's own label alone.
    m_labelText = labelText;
    // An option reading "Red" with no value attribute gets the value "Red". With a label element
    // and no value attribute there is nothing to fall back on, and the option stays without a
    // value.
    if (const std::optional<QString> chosen = value ? value : labelText)
        setValue(Value(*chosen));
    setAttribute(m_tags, QStringLiteral("tags"), Xml::get(node, QStringLiteral("tags")));
}

void OptionModel::dispose() {
    if (isDisposed())
        return;
    if (m_label)
        m_label->dispose();
    // Held before the base class disposes, so that it is still at hand afterwards. The constructor
    // made this scope for this option alone, so the option ends it, last and only if that has not
    // happened yet.
    const std::shared_ptr<Scope> own = scope();
    ViewableWidgetModel::dispose();
    if (own && !own->isDisposed())
        own->dispose();
}

void OptionModel::adoptLabel(std::shared_ptr<ViewableWidgetModel> label) {
    m_label = std::move(label);
    // A bare pointer into what `m_label` owns, so the two must change together, which is why
    // labels are set only through here. It is null for a row and for no label.
    m_textLabel = dynamic_cast<TextModel*>(m_label.get());
}

QString OptionModel::displayText() const {
    if (!m_label)
        return QString();
    if (m_textLabel)
        return m_textLabel->value().value_or(QString());
    QStringList parts;
    std::vector<WidgetModel*> stack{m_label.get()};
    while (!stack.empty()) {
        WidgetModel* model = stack.back();
        stack.pop_back();
        if (auto* text = dynamic_cast<TextModel*>(model)) {
            // A text without a value adds no entry and so no extra blank: "Red", none and "Apple"
            // give "Red Apple". An empty text does add one.
            if (const std::optional<QString> v = text->value())
                parts.append(*v);
            continue;
        }
        const auto& children = model->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(it->get());
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> OptionModel::value() const {
    return slot::text(m_value);
}

bool OptionModel::hasValue(const std::optional<QString>& value) const {
    if (!m_value)
        return !value;
    // The value is a text observable without a getter: what it stores is what it answers.
    const Value& stored = m_value->storedValue();
    // A stored value that is not text counts as no value. A stored empty text thus matches an
    // empty `value` but not a missing one.
    return stored.isText() ? value && stored.toText() == *value : !value;
}

void OptionModel::prefetchValues(const std::vector<std::shared_ptr<OptionModel>>& options, std::size_t at) {
    // Two steps ahead of the scan: the option holding the value's pointer, then, once that has
    // arrived, the value the pointer leads to.
    constexpr std::size_t kOption = 16;
    constexpr std::size_t kValue = 8;
    // At position 0 the hints go to option 16's pointer and option 8's value; when the scan
    // reaches 8, it follows the pointer hinted at 0. The bounds checks leave the tail without
    // hints, and lists of up to 8 options get none.
    if (at + kOption < options.size())
        __builtin_prefetch(&options[at + kOption]->m_value);
    if (at + kValue < options.size())
        if (const StringObservable* v = options[at + kValue]->m_value.get())
            __builtin_prefetch(&v->storedValue());
}

void OptionModel::setValue(const Value& value) {
    if (m_value) {
        m_value->set(value);
        return;
    }
    // Making no observable keeps the option without a value; one that exists already is handed the
    // none above instead.
    if (value.isNone())
        return;
    AttributeSpec spec;
    m_value = StringObservable::create(attributeKey(QStringLiteral("value")), value, observableOptions(spec));
    // An empty initial text reads as no value; the empty option's value is the empty text.
    if (!m_value->get().isText())
        m_value->set(value);
}

std::optional<QString> OptionModel::tags() const {
    return slot::text(m_tags);
}

// ---- Option list

OptionList::~OptionList() = default;

void OptionList::clear() {
    // Disposed explicitly, since others may share an option and dropping the list's pointer would
    // not end it. The row options and the empty option stand in this list too, so one pass reaches
    // them.
    for (const auto& option : m_options)
        option->dispose();
    m_options.clear();
    m_fromRows.clear();
    m_empty.reset();
}

void OptionList::readStatic(WidgetModel& field) {
    clear();
    std::vector<WidgetModel*> found = field.findChildrenOfExactType(typeid(OptionModel));
    std::size_t first = 0;
    // Of three options in a field with a source, the first becomes the prototype and the other two
    // stay listed until the first rebuild. Without any option there is no prototype, and
    // `OptionInputModel` then skips rebuilding.
    if (!S::isNullOrEmpty(Value(field.dataSourceId().value_or(QString()))) && !found.empty()) {
        m_prototype = WidgetModel::prototypeOf(found.front()->element());
        first = 1;
    }
    // The search was for the exact type, which makes the cast valid. The pointer shares ownership
    // with the child tree.
    for (std::size_t i = first; i < found.size(); ++i)
        m_options.push_back(std::static_pointer_cast<OptionModel>(found[i]->shared_from_this()));
}

void OptionList::rebuild(WidgetModel& field, const Data* rows, const std::optional<QString>& emptyId,
                         const QString& caller) {
    // The options made from rows by the last rebuild are kept and handed the new rows in order: their
    // bindings to `data` read the new row, so a reload costs an update per option, not a model, a
    // scope and a label each. Only the rows beyond the kept options make new ones.
    std::vector<std::shared_ptr<OptionModel>> reusable = std::move(m_fromRows);
    m_fromRows.clear();
    std::shared_ptr<OptionModel> empty = std::move(m_empty);
    m_empty.reset();
    std::size_t used = 0;
    try {
        // The list is either the static options or what the last rebuild made (kept above).
        if (reusable.empty() && !empty)
            for (const auto& option : m_options)
                option->dispose();
        m_options.clear();
        // The kept empty option serves again only under the same id; it goes when none is wanted
        // or the id has changed.
        if (empty && (!emptyId || empty->id() != *emptyId)) {
            empty->dispose();
            empty.reset();
        }
        if (emptyId) {
            if (!empty) {
                OptionModel::Options blank;
                blank.value = QString();
                empty = std::make_shared<OptionModel>(&field, *emptyId, blank);
            }
            m_empty = empty;
            // The list holds it now. The local pointer must let go, or the check after the `try`
            // would dispose the option just listed.
            empty.reset();
            m_options.push_back(m_empty);
        }
        // Without rows `used` stays 0, so every kept row option is disposed at the end and at most
        // the empty option remains.
        if (rows) {
            m_options.reserve(m_options.size() + std::size_t(rows->size()));
            for (const Value& row : *rows) {
                std::shared_ptr<OptionModel> option;
                // With 3 options kept, 5 rows reuse all 3 and make 2 more, while 2 rows reuse 2
                // and leave 1 to be disposed.
                if (used < reusable.size()) {
                    // Taken over, not shared: the leftovers disposed below start after `used`.
                    option = std::move(reusable[used++]);
                    option->setData(row);
                } else {
                    option = OptionModel::fromXml(&field, m_prototype, row);
                }
                // A row whose option could not be made is left out, so there can be fewer options
                // than rows, and the scans need no null check.
                if (option) {
                    m_fromRows.push_back(option);
                    m_options.push_back(std::move(option));
                }
            }
        }
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Error building list. Error is ") + QString::fromUtf8(e.what()), caller);
    }
    if (empty)
        empty->dispose();
    // Placed after the `catch` so that kept options no row took are disposed even when building
    // stopped early.
    for (std::size_t i = used; i < reusable.size(); ++i)
        reusable[i]->dispose();
}

OptionModel* OptionList::find(const std::optional<QString>& value) const {
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        OptionModel::prefetchValues(m_options, i);
        // With duplicate values the first option wins. The pointer returned is not owned by the
        // caller and should not be kept across a `rebuild` or `clear`.
        if (m_options[i]->hasValue(value))
            return m_options[i].get();
    }
    return nullptr;
}

} // namespace vyn
