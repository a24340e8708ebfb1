/*
 * Carries the answer, error and alarm state that form fields share. answer() stores a new value,
 * stamps it and marks the field dirty, while onChange() clears a mandatory error and runs the
 * field's event. Alarm children report through listeners to onAlarmChange(), whose result joins
 * the field's own error in returnErrorText() and returnErrorState(). Subclasses keep their text in
 * a slot of their own and reach it through setTextValue() and textValue(), which also bring in the
 * default.
 */
#include "widgets/field/form_field_model.h"

#include "widgets/field/slot_values.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/color.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "widgets/timer/alarm_model.h"
#include "widgets/widget/widget_runtime.h"

#include <algorithm>
#include <cmath>

namespace vyn {

namespace {

// Only the address matters: it tags the alarm listeners, the value is not read.
const char kAlarmTag = 0;

} // namespace

FormFieldModel::FormFieldModel(WidgetModel* parent, const QString& id)
    : DecoratedWidgetModel(parent, id) {
    // These four flags are created at once because their setters use them without a null check;
    // the other slots may stay null until something is set. Only "dirty" is created with listening
    // on.
    const auto flag = [this](const char* property, bool listen) {
        AttributeSpec spec;
        spec.listen = listen;
        return BooleanObservable::create(attributeKey(QLatin1String(property)), Value(false),
                                         observableOptions(spec));
    };
    m_validationHasHit = flag("validationHasHit", false);
    m_hasDefaulted = flag("hasDefaulted", false);
    m_alarming = flag("alarming", false);
    m_dirty = flag("dirty", true);
}

FormFieldModel::~FormFieldModel() = default;

void FormFieldModel::deserialize(const XmlElement& element) {
    DecoratedWidgetModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    const auto value = [&](const char* name) { return slot::attribute(node, name); };
    setDefaultValue(read("default"));
    setMeta(read("meta"));
    setError(value("error"));
    setErrortext(value("errortext"));
    setField(read("field"));
    setMandatory(value("mandatory"));
    setEditable(value("editable"));
    setPost(value("post"));
    setOnchange(read("onchange"));

    // A repeated load starts from an empty map, so alarms of earlier children do not linger in it.
    m_alarms.clear();
    for (const WidgetModel::Ptr& child : children()) {
        // Only the exact class counts, not its subclasses, which also makes the static cast below
        // valid.
        if (!isExactly<AlarmModel>(child.get()))
            continue;
        auto alarm = std::static_pointer_cast<AlarmModel>(child);
        m_alarms.insert(alarm->id(), alarm);
        if (const auto& error = alarm->errorObservable())
            error->registerListener(modelListener([this](Observable& o) { onAlarmChange(o); }, &kAlarmTag));
    }
}

void FormFieldModel::dispose() {
    // Listeners are removed last, so they stay registered while the base disposes.
    DecoratedWidgetModel::dispose();
    removeAllListeners();
}

// ---- Answer

std::optional<QStringList> FormFieldModel::values() const {
    // An empty answer yields none rather than a list with an empty text; "abc" yields the
    // one-element list of "abc".
    const Value v = value();
    if (S::isNullOrEmpty(v))
        return std::nullopt;
    return QStringList{S::toStr(v).value_or(QString())};
}

std::optional<QString> FormFieldModel::defaultValue() const {
    return slot::text(m_defaultValue);
}

bool FormFieldModel::answered() const {
    return !S::isNullOrEmpty(value());
}

// A field without an id is not posted, whatever else is set. After that an explicit post attribute
// decides alone, even for a field with no value; only without one does the value count.
bool FormFieldModel::postable() const {
    if (S::isNullOrEmpty(Value(id())))
        return false;
    if (const std::optional<bool> posted = post())
        return *posted;
    const Value v = value();
    if (v.isNone())
        return false;
    // An empty list counts as nothing to post, but an empty text does not: a field the user
    // cleared is still posted, although answered() is false for it.
    if (v.isList() && v.asList().empty())
        return false;
    return true;
}

bool FormFieldModel::dirty() const {
    return slot::flag(m_dirty).value_or(false);
}

void FormFieldModel::setDirty(bool dirty) {
    m_dirty->set(Value(dirty));
}

// Compares with the value as it reads now, so a change made by other means turns this false. It is
// also false before the first answer.
bool FormFieldModel::holdsLastAnswer() const {
    return m_lastAnswer && *m_lastAnswer == value();
}

QCoro::Task<bool> FormFieldModel::answer(Value value) {
    // Must come before the value is read: textValue() puts the default into an empty slot only
    // while the field is untouched, so a user who empties the field does not get the default back.
    setTouched(true);
    const Value before = this->value();
    // An unchanged value still leaves the field touched, but keeps its old stamp, dirty flag and
    // last answer.
    if (value == before)
        co_return true;
    setValue(value);
    // A field left as empty as it was (no value, then the empty text of a field that was only
    // focused) was not answered: nothing to stamp, nothing unsaved.
    const auto empty = [](const Value& v) { return v.isNone() || (v.isText() && v.toText().isEmpty()); };
    if (empty(before) && empty(value))
        co_return true;
    // Read back instead of keeping the argument, because holdsLastAnswer() compares with value(),
    // which may return the answer in another form, such as text.
    m_lastAnswer = this->value();
    m_stamp = AnswerStamp::now();
    setDirty(true);
    co_return true;
}

void FormFieldModel::clearMandatoryError() {
    // Acts only if the field has a value, a system text and its error flag on. An error that came
    // without a system text, such as one set in the markup, is left standing.
    if (!value().isNone() && !S::isNullOrEmpty(Value(systemerrortext().value_or(QString()))) && error()) {
        setError(Value(false));
        setSystemerrortext(std::nullopt);
    }
}

QCoro::Task<bool> FormFieldModel::onChange() {
    // Holds the model alive while the coroutine is suspended; the handler might otherwise drop the
    // last reference to it.
    const auto self = shared_from_this();
    clearMandatoryError();
    if (!m_onchange)
        co_return true;
    // The copy keeps the event alive even if the handler replaces m_onchange while it runs.
    const std::shared_ptr<Observable> event = m_onchange;
    co_return co_await WidgetRuntime::instance().executeEvent(*this, event);
}

// Works as onChange() does, with the same two references held across the wait; without a handler
// it succeeds at once.
QCoro::Task<bool> FormFieldModel::onFocusLost() {
    if (!m_onfocuslost)
        co_return true;
    const auto self = shared_from_this();
    const std::shared_ptr<Observable> event = m_onfocuslost;
    co_return co_await WidgetRuntime::instance().executeEvent(*this, event);
}

// ---- Alarms and errors

void FormFieldModel::onAlarmChange(Observable& observable) {
    std::shared_ptr<AlarmModel> alarm;
    // The observable's identity is the surest match, so it is tried before the comparison by key.
    for (auto it = m_alarms.cbegin(); it != m_alarms.cend(); ++it)
        if (it.value()->errorObservable().get() == &observable) {
            alarm = it.value();
            break;
        }
    if (!alarm) {
        // Keys are lower case while alarm ids keep their case: match the key's owner in any case.
        const QString owner = observable.key().section(QLatin1Char('.'), 0, -2);
        for (auto it = m_alarms.cbegin(); it != m_alarms.cend(); ++it)
            if (it.key().compare(owner, Qt::CaseInsensitive) == 0) {
                alarm = it.value();
                break;
            }
    }
    // With no alarm found, the key less its last part serves as the id: "a1.error" gives "a1".
    const QString alarmId = alarm ? alarm->id() : observable.key().section(QLatin1Char('.'), 0, -2);
    const Value v = observable.get();
    // Only a true boolean raises the alarm; a text or a missing value counts as lowered.
    const bool raised = v.isBool() && v.toBool();
    // Tests m_alarmRaised before this change is applied, so the validation mark is reset only when
    // no alarm was standing.
    if (validationHasHit() && !m_alarmRaised)
        m_validationHasHit->set(Value(false));
    // Only the alarm that was raised last can lower the state. If A rises and then B, m_alarmId is
    // B: A falling changes nothing, and B falling clears the flag.
    if (raised) {
        m_alarmRaised = true;
        setAlarmerrortext(alarm ? alarm->errortext() : std::nullopt);
        if (alarm)
            alarm->executeAlarmString(true);
        m_alarmId = alarmId;
    } else if (alarmId == m_alarmId) {
        m_alarmRaised = false;
        if (alarm)
            alarm->executeAlarmString(false);
    }
    // The flag is no observable: the views learn of it here.
    notifyListeners(attributeKey(QStringLiteral("alarm")), Value(m_alarmRaised));
}

// The first text found wins, in the order system, alarm, own error. The system text is returned
// without a look at error(), so whoever clears a system error must reset the text as well as the
// flag, as clearMandatoryError() does.
std::optional<QString> FormFieldModel::returnErrorText() const {
    if (const auto system = systemerrortext())
        return system;
    // The alarm's text stays stored after the alarm falls, so the raised flag has to be tested
    // with it.
    if (const auto alarm = alarmerrortext();
        m_alarmRaised && !S::isNullOrEmpty(Value(alarm.value_or(QString()))))
        return alarm;
    if (const auto text = errortext(); error() && !S::isNullOrEmpty(Value(text.value_or(QString()))))
        return text;
    return std::nullopt;
}

// More than a query: it stores the result in m_alarming, so alarming() reports the state as of the
// last call here.
bool FormFieldModel::returnErrorState() {
    const bool state = m_alarmRaised || error();
    m_alarming->set(Value(state));
    return state;
}

// Tries the role, then the fallback if one is named, and ends with opaque black, also when no
// theme function is given.
quint32 FormFieldModel::role(const ThemeRoles& theme, const QString& name, const QString& fallback) {
    if (theme) {
        if (const auto argb = theme(name))
            return *argb;
        if (!fallback.isEmpty())
            if (const auto argb = theme(fallback))
                return *argb;
    }
    return 0xFF000000;
}

// Replaces the alpha instead of scaling it. An opacity of 0.5 gives 127.5, rounded to 128, so
// 0xFF336699 becomes 0x80336699; values outside 0 to 1 are clamped.
quint32 FormFieldModel::withOpacity(quint32 argb, double opacity) {
    const auto alpha = quint32(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    return (argb & 0x00FFFFFF) | (alpha << 24);
}

// The field's own colour is used only while disabled, and the colour passed in only while enabled
// and without error.
quint32 FormFieldModel::setErrorBorderColor(const ThemeRoles& theme, std::optional<quint32> color) {
    const std::optional<quint32> own = Color::of(this->color());
    if (!enabled())
        return own.value_or(withOpacity(role(theme, QStringLiteral("primary")), 0.5));
    if (returnErrorState())
        return role(theme, QStringLiteral("error"));
    return color.value_or(role(theme, QStringLiteral("surfacevariant"), QStringLiteral("surface")));
}

// ---- Attributes

void FormFieldModel::setDefaultValue(const std::optional<QString>& text) {
    // No key: no binding can name the default.
    if (m_defaultValue) {
        // An existing slot is emptied rather than dropped, so loading markup without a default
        // removes the old one.
        m_defaultValue->set(text ? Value(*text) : Value());
        return;
    }
    if (!text)
        return;
    AttributeSpec spec;
    spec.listen = false;
    m_defaultValue = StringObservable::create(QString(), Value(*text), observableOptions(spec));
}

std::optional<QString> FormFieldModel::meta() const {
    return slot::text(m_meta);
}

void FormFieldModel::setMeta(const std::optional<QString>& text) {
    AttributeSpec spec;
    spec.listen = false;
    setAttribute(m_meta, QStringLiteral("meta"), text, spec);
}

bool FormFieldModel::error() const {
    return slot::flag(m_error).value_or(false);
}

void FormFieldModel::setError(const Value& error) {
    setProperty(m_error, QStringLiteral("error"), error);
}

std::optional<QString> FormFieldModel::errortext() const {
    return slot::text(m_errortext);
}

void FormFieldModel::setErrortext(const Value& text) {
    setProperty(m_errortext, QStringLiteral("errortext"), text);
}

// Stays optional so that a caller can tell "not said" from an explicit false.
std::optional<bool> FormFieldModel::mandatory() const {
    return slot::flag(m_mandatory);
}

void FormFieldModel::setMandatory(const Value& value) {
    setProperty(m_mandatory, QStringLiteral("mandatory"), value);
}

std::optional<bool> FormFieldModel::editable() const {
    return slot::flag(m_editable);
}

void FormFieldModel::setEditable(const Value& value) {
    setProperty(m_editable, QStringLiteral("editable"), value);
}

// None leaves the decision to the value in postable(); true or false overrides it.
std::optional<bool> FormFieldModel::post() const {
    return slot::flag(m_post);
}

void FormFieldModel::setPost(const Value& value) {
    setProperty(m_post, QStringLiteral("post"), value);
}

void FormFieldModel::setOnchange(const std::optional<QString>& text) {
    AttributeSpec spec;
    spec.lazy = true;
    setAttribute(m_onchange, QStringLiteral("onchange"), text, spec);
}

// deserialize() of this class does not read this attribute; while the slot is null, onFocusLost()
// has nothing to run.
void FormFieldModel::setOnfocuslost(const std::optional<QString>& text) {
    AttributeSpec spec;
    spec.lazy = true;
    setAttribute(m_onfocuslost, QStringLiteral("onfocuslost"), text, spec);
}

std::optional<QString> FormFieldModel::systemerrortext() const {
    return slot::text(m_systemerrortext);
}

void FormFieldModel::setSystemerrortext(const std::optional<QString>& text) {
    setProperty(m_systemerrortext, QStringLiteral("systemerrortext"), text ? Value(*text) : Value());
}

std::optional<QString> FormFieldModel::alarmerrortext() const {
    return slot::text(m_alarmerrortext);
}

void FormFieldModel::setAlarmerrortext(const std::optional<QString>& text) {
    setProperty(m_alarmerrortext, QStringLiteral("alarmerrortext"), text ? Value(*text) : Value());
}

bool FormFieldModel::alarming() const {
    return slot::flag(m_alarming).value_or(false);
}

bool FormFieldModel::validationHasHit() const {
    return slot::flag(m_validationHasHit).value_or(false);
}

void FormFieldModel::setValidationHasHit(bool hit) {
    m_validationHasHit->set(Value(hit));
}

bool FormFieldModel::hasDefaulted() const {
    return slot::flag(m_hasDefaulted).value_or(false);
}

void FormFieldModel::setHasDefaulted(bool value) {
    m_hasDefaulted->set(Value(value));
}

// ---- Text values

void FormFieldModel::setTextValue(std::shared_ptr<StringObservable>& slot, const Value& value) {
    // An existing slot takes any value, none included, which is how a field is cleared.
    if (slot) {
        slot->set(value);
        return;
    }
    const QString key = attributeKey(QStringLiteral("value"));
    // Nothing to store needs no slot, unless something is bound to the field's value: the binding
    // then needs a slot to attach to.
    if (value.isNone() && !isBound(key))
        return;
    // The user's text is never read for bindings or expressions; the views hear of it once the slot
    // holds it.
    makeDataSlot(slot, QStringLiteral("value"));
    slot->set(value);
}

// Although const, this may write to the slot. With default "5" and an empty slot, an untouched
// field stores and returns "5", while a touched one returns the empty text.
std::optional<QString> FormFieldModel::textValue(const std::shared_ptr<StringObservable>& slot) const {
    const std::optional<QString> fallback = defaultValue();
    // Without a slot the default is returned but not stored, whether the field is touched or not.
    if (!slot)
        return fallback;
    // An untouched field shows its default; one the user emptied stays empty, also after a save.
    if (!touched() && S::isNullOrEmpty(slot->get()) && !S::isNullOrEmpty(Value(fallback.value_or(QString()))))
        slot->set(Value(*fallback));
    // Read from the slot again, as the default may just have been put there.
    return S::toStr(slot->get());
}

} // namespace vyn
