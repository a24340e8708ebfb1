/*
 * Gathers the fields and sub-forms below a form element, restores stored answers into them, fills
 * empty fields from a data source and tracks whether a field is dirty. deserialize sets this up in
 * a fixed order: children, member lists, stored answers, clean flags, listeners, then filling.
 * From there a changed dirty flag leads to onDirtyListener, which updates the form's flag and may
 * save a draft. Page events come in through execute. Members are held weakly, so later code
 * reaches them through fields() and forms(), which leave out those that are gone.
 */
#include "widgets/form/form_model.h"

#include "widgets/field/slot_values.h"
#include "data/data.h"
#include "datasources/datasource/data_source_model.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "helper/xml_writer.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "system/system.h"
#include "widgets/widget/element_factory.h"

#include <cstring>
#include <utility>

namespace vyn {

namespace {

// Only the address counts: it is handed to modelListener as the tag of the dirty listener, and the
// value is not read here.
const char kDirtyTag = 0;

QString statusName(StatusCodes status) {
    return status == StatusCodes::complete ? QStringLiteral("complete") : QStringLiteral("incomplete");
}

/// Walks `children` and their descendants in document order, with a stack of its own; `visit` answers
/// whether to enter a model.
template <class Visit> void walk(const std::vector<WidgetModel::Ptr>& children, Visit visit) {
    // A list being walked and the index of its next child. The pointer refers to the parent's own
    // list, so visit must not change child lists during the walk.
    struct Frame {
        const std::vector<WidgetModel::Ptr>* list;
        size_t next;
    };
    std::vector<Frame> stack{{&children, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.list->size()) {
            stack.pop_back();
            continue;
        }
        // next moves on before the push below, because push_back may reallocate the stack and
        // leave top dangling; child refers into the model's list and is not affected. For A
        // holding B and C, followed by D, the order is A, B, C, D.
        const WidgetModel::Ptr& child = (*top.list)[top.next++];
        if (child && visit(child) && child->hasChildList())
            stack.push_back({&child->children(), 0});
    }
}

} // namespace

FormModel::FormModel(WidgetModel* parent, const QString& id, const std::optional<QString>& showexception)
    : BoxModel(parent, id) {
    // The busy overlay of the view follows this observable from its first build.
    setBusy(false);
    // None reads as incomplete. This first call creates m_status and m_complete together, so later
    // calls find both.
    setStatus(Value());
    setAutosave(Value());
    setMandatory(Value());
    AttributeSpec quiet;
    quiet.listen = false;
    // Created here unconditionally because setDirtyFlag uses it without a null check.
    m_dirty = BooleanObservable::create(attributeKey(QStringLiteral("dirty")), Value(false),
                                        observableOptions(quiet));
    setGeocode(Value());
    setOncomplete(std::nullopt);
    setAttribute(m_showexception, QStringLiteral("showexception"), showexception, quiet);
    setData(Value());
}

FormModel::~FormModel() = default;

WidgetModel::Ptr FormModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::guarded(QStringLiteral("form.Model"), [&]() -> WidgetModel::Ptr {
        auto model = std::make_shared<FormModel>(parent, ElementFactory::elementId(element),
                                                 Xml::get(element.node(), QStringLiteral("showexception")));
        model->deserialize(element);
        return model;
    });
}

void FormModel::deserialize(const XmlElement& element) {
    BoxModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto value = [&](const char* name) { return slot::attribute(node, name); };
    setStatus(value("status"));
    setAutosave(value("autosave"));
    setMandatory(value("mandatory"));
    setGeocode(value("geocode"));
    setOncomplete(Xml::get(node, QStringLiteral("oncomplete")));
    if (const std::optional<QString> post = Xml::attribute(node, QStringLiteral("post"))) {
        // Empty items are dropped: "a,,b" gives a and b. Without a post attribute the brokers stay
        // as they were.
        QStringList brokers;
        for (const QString& item : post->split(QLatin1Char(',')))
            if (!S::isNullOrEmpty(Value(item)))
                brokers.append(item.trimmed());
        m_postBrokers = brokers;
    }
    if (const std::optional<QString> data = Xml::attribute(node, QStringLiteral("data")))
        setData(Value(*data));

    // Emptied first so that a second deserialize does not list members twice. The two vectors run
    // in step: index i holds the weak pointer to a model and the interface pointer to that same
    // model.
    m_fieldModels.clear();
    m_fieldRefs.clear();
    for (const FieldPtr& field : getFields(children())) {
        m_fieldModels.push_back(field->fieldModel().shared_from_this());
        m_fieldRefs.push_back(field.get());
    }
    m_formModels.clear();
    m_formRefs.clear();
    for (const FormPtr& form : getForms(children())) {
        m_formModels.push_back(std::dynamic_pointer_cast<WidgetModel>(form));
        m_formRefs.push_back(form.get());
    }
    // clean() lowers the dirty flags that restoring may have raised, and the listeners are added
    // only after it, so restoring stored answers neither marks the form dirty nor sets off an
    // autosave.
    restoreAnswers(element);
    clean();
    listenToDirtyFlags();
    // Runs on its own; fields restored above keep their answers, since only empty fields are filled.
    if (data().isList())
        fillEmptyFields();
}

void FormModel::dispose() {
    BoxModel::dispose();
}

// ---- Fields and sub-forms

std::vector<FormModel::FieldPtr> FormModel::getFields(const std::vector<WidgetModel::Ptr>& children) {
    std::vector<FieldPtr> fields;
    walk(children, [&](const WidgetModel::Ptr& child) {
        // The aliasing constructor points at the interface while sharing ownership of the model.
        if (auto* field = dynamic_cast<IFormField*>(child.get()))
            fields.push_back(FieldPtr(child, field));
        // A field is entered as well, so fields nested in it are found. A sub-form is not: its
        // fields belong to it.
        return !dynamic_cast<IForm*>(child.get());
    });
    return fields;
}

std::vector<FormModel::FormPtr> FormModel::getForms(const std::vector<WidgetModel::Ptr>& children) {
    std::vector<FormPtr> forms;
    walk(children, [&](const WidgetModel::Ptr& child) {
        if (auto* form = dynamic_cast<IForm*>(child.get())) {
            // Stops at the nearest form; one nested deeper is left to the sub-form around it.
            forms.push_back(FormPtr(child, form));
            return false;
        }
        return true;
    });
    return forms;
}

// The raw interface pointer dangles once its model is destroyed, so it is used only after the weak
// pointer has locked. Models that still live but are disposed are left out too, so positions in
// the result need not match those in m_fieldRefs.
std::vector<FormModel::FieldPtr> FormModel::fields() const {
    std::vector<FieldPtr> out;
    out.reserve(m_fieldRefs.size());
    for (size_t i = 0; i < m_fieldRefs.size(); ++i)
        if (WidgetModel::Ptr model = m_fieldModels[i].lock(); model && !model->isDisposed())
            out.push_back(FieldPtr(model, m_fieldRefs[i]));
    return out;
}

std::vector<FormModel::FormPtr> FormModel::forms() const {
    std::vector<FormPtr> out;
    for (size_t i = 0; i < m_formRefs.size(); ++i)
        if (WidgetModel::Ptr model = m_formModels[i].lock(); model && !model->isDisposed())
            out.push_back(FormPtr(model, m_formRefs[i]));
    return out;
}

// ---- Attributes

StatusCodes FormModel::status() const {
    const Value v = m_status ? m_status->get() : Value();
    return v.isText() && v.toText() == QLatin1String("complete") ? StatusCodes::complete
                                                                 : StatusCodes::incomplete;
}

void FormModel::setStatus(const Value& value) {
    // The match is exact: "Complete", any other text or none sets incomplete.
    const QString text = S::toStr(value).value_or(QString());
    setStatus(text == QLatin1String("complete") ? StatusCodes::complete : StatusCodes::incomplete);
}

void FormModel::setStatus(StatusCodes status) {
    const bool complete = status == StatusCodes::complete;
    // m_status stands for both observables, since the two are created in the same call below. They
    // must change together, or the page would see a status and a complete flag that disagree.
    if (m_status) {
        m_status->set(Value(statusName(status)));
        m_complete->set(Value(complete));
        return;
    }
    AttributeSpec quiet;
    quiet.listen = false;
    m_status =
        StringObservable::create(attributeKey(QStringLiteral("status")), Value(), observableOptions(quiet));
    m_status->set(Value(statusName(status)));
    m_complete = BooleanObservable::create(attributeKey(QStringLiteral("complete")), Value(complete),
                                           observableOptions(quiet));
}

bool FormModel::dirty() const {
    return slot::flag(m_dirty).value_or(false);
}

void FormModel::setDirtyFlag(bool dirty) {
    m_dirty->set(Value(dirty));
}

bool FormModel::autosave() const {
    return slot::flag(m_autosave).value_or(false);
}

void FormModel::setAutosave(const Value& value) {
    AttributeSpec quiet;
    quiet.listen = false;
    setProperty(m_autosave, QStringLiteral("autosave"), value, quiet);
}

std::optional<bool> FormModel::mandatory() const {
    // None is kept apart from false, so a caller can tell an unset attribute from one that was
    // turned off.
    return slot::flag(m_mandatory);
}

void FormModel::setMandatory(const Value& value) {
    AttributeSpec quiet;
    quiet.listen = false;
    setProperty(m_mandatory, QStringLiteral("mandatory"), value, quiet);
}

bool FormModel::geocode() const {
    // Without a bool value the answer depends on the platform: false on a desktop, true elsewhere.
    return slot::flag(m_geocode).value_or(!System::isDesktop());
}

void FormModel::setGeocode(const Value& value) {
    // Published as "<id>.gps".
    setProperty(m_geocode, QStringLiteral("gps"), value);
}

void FormModel::setOncomplete(const std::optional<QString>& text) {
    AttributeSpec spec;
    spec.lazy = true;
    spec.listen = false;
    setAttribute(m_oncomplete, QStringLiteral("oncomplete"), text, spec);
}

// ---- Dirty tracking

void FormModel::clean() {
    // The form's own flag is not written here; once the listeners are in place it follows the
    // fields through onDirtyListener.
    for (const FieldPtr& field : fields())
        field->setDirty(false);
    for (const FormPtr& form : forms())
        form->setClean();
}

void FormModel::listenToDirtyFlags() {
    // One listener serves fields and sub-forms alike; members without a dirty observable are
    // passed over.
    const Listener listener = modelListener([this](Observable& o) { onDirtyListener(o); }, &kDirtyTag);
    for (const FieldPtr& field : fields())
        if (const auto& flag = field->dirtyObservable())
            flag->registerListener(listener);
    for (const FormPtr& form : forms())
        if (const auto flag = form->dirtyObservable())
            flag->registerListener(listener);
}

void FormModel::onDirtyListener(Observable&) {
    // Worked out afresh from the fields, not from the observable that fired: when two fields are
    // dirty and one turns clean, the result is still true.
    bool any = false;
    for (const FieldPtr& field : fields())
        if (field->dirty()) {
            any = true;
            break;
        }
    setDirtyFlag(any);
    if (any && autosave()) {
        // A draft: written without validation, so no warning interrupts the typing.
        SaveOptions draft;
        draft.previouslyValidated = true;
        draft.validation = true;
        draft.draft = true;
        // The listener is no coroutine and cannot wait, so the save is started and its result
        // dropped.
        save(draft);
    }
}

// A field answered with 5 that now holds 7 turns clean here; one that still holds 5 stays dirty.
QCoro::Task<bool> FormModel::onDataSourceSuccess(IDataSourceModel* source, Data rows) {
    // Answers the delivery replaced are clean again; answers it left standing stay dirty.
    for (const FieldPtr& field : fields())
        if (field->dirty() && !field->holdsLastAnswer())
            field->setDirty(false);
    co_return co_await BoxModel::onDataSourceSuccess(source, std::move(rows));
}

QCoro::Task<bool> FormModel::clear() {
    const auto self = shared_from_this();
    setBusy(true);
    // A field without a default gets empty text, not none. clean() has to follow the loop, so that
    // it also lowers flags raised by these resets.
    for (const FieldPtr& field : fields())
        field->setValue(Value(field->defaultValue().value_or(QString())));
    clean();
    setBusy(false);
    co_return true;
}

// ---- Filling and restoring

QCoro::Task<> FormModel::fillEmptyFields() {
    // Holds the model across the await, since deserialize starts this task without keeping it.
    const auto self = shared_from_this();
    setBusy(true);
    if (const std::shared_ptr<DataSourceModel> source = dataSource()) {
        const bool ok = co_await source->start();
        const std::optional<Data> rows = source->rows();
        // The form may have been disposed while the source was loading, so the fields and the busy
        // flag are touched only after asking again.
        if (ok && rows && !isDisposed())
            fillFrom(*rows);
    }
    if (!isDisposed())
        setBusy(false);
}

void FormModel::fillFrom(const Data& rows) {
    for (const FieldPtr& field : fields()) {
        const Value current = field->value();
        // Text that only came from the default counts as empty and may be replaced by a row; other
        // text stays.
        if (current.isText() && !current.toText().isEmpty() && !field->hasDefaulted())
            continue;
        // A field holding several texts is filled only when it holds none.
        if (current.isList() && !current.asList().empty())
            continue;
        // restoreAnswers marks its fields touched, so even a stored empty answer is left alone.
        if (field->touched())
            continue;
        // The field's id serves as a dot path into the rows, and the first match supplies the
        // value. An id that gives no path or finds nothing leaves the field as it is.
        const std::optional<DotNotation> path = DotNotation::fromString(field->fieldModel().id());
        if (!path)
            continue;
        const std::optional<Data> result = Data::fromDotNotation(rows, *path);
        if (!result || result->isEmpty())
            continue;
        Value v = result->at(0);
        // One level of list is unwrapped: a list of a and b gives a. An empty list becomes none,
        // which the next check skips together with maps.
        if (v.isList())
            v = v.asList().empty() ? Value() : v.asList().front();
        if (v.isNone() || v.isMap())
            continue;
        field->setValue(Value(S::toStr(v).value_or(QString())));
    }
}

// Only the first id of data counts: with a and b, b is never looked up. The result is null without
// a scope, without ids, or when the id does not lead to a DataSourceModel; that dynamic_cast is
// what permits the static cast at the end.
std::shared_ptr<DataSourceModel> FormModel::dataSource() const {
    const Value ids = data();
    if (!scope() || !ids.isList() || ids.asList().empty())
        return nullptr;
    auto* found = dynamic_cast<DataSourceModel*>(
        scope()->getDataSource(S::toStr(ids.asList().front()).value_or(QString())));
    if (!found)
        return nullptr;
    return std::static_pointer_cast<DataSourceModel>(found->shared_from_this());
}

// Works in three steps: pair each stored answer with its field, empty those fields, then put the
// answers in. Emptying must be finished first, because a field may have several answers and
// clearing it inside the last loop would lose the earlier ones. Fields without a stored answer
// keep their value.
void FormModel::restoreAnswers(const XmlElement& element) {
    std::vector<std::pair<pugi::xml_node, FieldPtr>> answers;
    const std::vector<FieldPtr> all = fields();
    // Only direct children named exactly ANSWER count.
    for (pugi::xml_node child = element.node().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || std::strcmp(child.name(), "ANSWER") != 0)
            continue;
        const QString id = Xml::get(child, QStringLiteral("id")).value_or(QString());
        // The first field with the id takes the answer; an answer that matches no field is
        // dropped.
        for (const FieldPtr& field : all)
            if (field->fieldModel().id() == id) {
                answers.emplace_back(child, field);
                break;
            }
    }
    for (const auto& [node, field] : answers) {
        const Value current = field->value();
        if (current.isList())
            current.asList().clear();
        else
            field->setValue(Value());
    }
    for (const auto& [node, field] : answers) {
        // A stored answer is the user's: it is not replaced by a default, a reload of the options or
        // the form's data source, as the answer itself would not be.
        field->setTouched(true);
        // Stored text is restored as it was stored: never read for bindings or expressions.
        const QString text = XmlWriter::answerText(node).value_or(QString());
        // Read only after setTouched, because reading an untouched field whose text is empty would
        // first give it its default.
        const Value current = field->value();
        // Two stored answers "a,b" and "c" end as a list of two entries, "a,b" and "c".
        if (field->holdsList()) {
            // Appended as one entry: a value that holds a comma is not split.
            ValueList items = current.isList() ? current.asList() : ValueList{};
            items.push_back(Value(text));
            field->setValue(Value::list(std::move(items)));
        } else if (current.isList()) {
            current.asList().push_back(Value(text));
            field->setValue(current);
        } else {
            // With several answers for a field of a single value, the last one stands.
            field->setValue(Value(text));
        }
        field->setAnswerStamp(AnswerStamp::fromAttributes(node));
    }
}

// ---- Event strings

QCoro::Task<Value> FormModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    const auto self = shared_from_this();
    // Case and surrounding blanks do not matter: " Save " runs save. Names not handled here go on
    // to the base class.
    const QString name = function.trimmed().toLower();
    if (name == QLatin1String("complete"))
        co_return Value(co_await complete());
    if (name == QLatin1String("save"))
        co_return Value((co_await save()).has_value());
    // The reverse of the test for save: an empty result of validate() answers true, a filled one
    // false.
    if (name == QLatin1String("validate"))
        co_return Value(!(co_await validate()).has_value());
    if (name == QLatin1String("clear"))
        co_return Value(co_await clear());
    co_return co_await BoxModel::execute(caller, function, arguments);
}

} // namespace vyn
