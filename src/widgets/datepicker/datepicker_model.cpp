/*
 * Lets the user pick a date, a time or a range in platform dialogs and keeps the answer as text.
 * `pick` hands the field's settings to `show`, which turns the bounds and the stored text into a
 * request, awaits one or two dialogs depending on the type, and passes the result to `setPicked`.
 * That formats it, stores it through `answer` and then runs `onChange`. The picking flag stays set
 * for the whole of `show`, so the view can tell a pick from a value changed elsewhere.
 */
#include "widgets/datepicker/datepicker_model.h"

#include "helper/clock.h"
#include "helper/date_format.h"
#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/boolean_observable.h"
#include "observable/observables/string_observable.h"
#include "platform/picker_dialogs.h"
#include "widgets/field/slot_values.h"
#include "widgets/widget/element_factory.h"

#include <QPointer>

namespace vyn {

namespace {

// Both the default format and a marker: `show` and `setPicked` compare `format()` with it to
// decide whether a time needs another pattern, so a "yMd" written in markup acts like an unset
// format.
const QString kDatepickerSkeleton = QStringLiteral("yMd");

// The comparison is exact. "bothgui", the default mode, and unknown modes fall through to the
// calendar.
PickerEntry datepickerDateEntry(const QString& mode) {
    if (mode == QLatin1String("gui"))
        return PickerEntry::calendarOnly;
    if (mode == QLatin1String("input"))
        return PickerEntry::inputOnly;
    if (mode == QLatin1String("bothinput"))
        return PickerEntry::input;
    return PickerEntry::calendar;
}

// Has no exclusive variants, unlike the date: "input" and "bothinput" both give typed entry, and
// "gui" gives the same entry as "bothgui".
PickerEntry datepickerTimeEntry(const QString& mode) {
    return mode == QLatin1String("input") || mode == QLatin1String("bothinput") ? PickerEntry::input
                                                                                : PickerEntry::calendar;
}

/// Clears the picking flag when the pick ends, however it ends.
struct DatepickerPicking {
    bool& flag;
    explicit DatepickerPicking(bool& f)
        : flag(f) {
        flag = true;
    }
    // Runs on every way out of the coroutine, including an early `co_return` or an exception. The
    // flag is a reference into the model, so the model must outlive this object.
    ~DatepickerPicking() { flag = false; }
};

} // namespace

DatepickerModel::DatepickerModel(WidgetModel* parent, const QString& id)
    : DecoratedInputModel(parent, id) {}

DatepickerModel::~DatepickerModel() = default;

WidgetModel::Ptr DatepickerModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<DatepickerModel>(QStringLiteral("datepicker.Model"), parent, element);
}

void DatepickerModel::deserialize(const XmlElement& element) {
    DecoratedInputModel::deserialize(element);
    const pugi::xml_node node = element.node();
    const auto read = [&](const char* name) { return Xml::get(node, QLatin1StringView(name)); };
    const auto value = [&](const char* name) { return slot::attribute(node, name); };
    // Without a value in the markup the slot starts with the field's default, or with empty text
    // when there is none.
    if (const std::optional<QString> given = read("value"))
        setAttribute(m_value, QStringLiteral("value"), given);
    else
        setTextValue(m_value, Value(defaultValue().value_or(QString())));
    setAttribute(m_type, QStringLiteral("type"), read("type"));
    setHint(value("hint"));
    setAttribute(m_view, QStringLiteral("view"), read("view"));
    setAttribute(m_oldest, QStringLiteral("oldest"), read("oldest"));
    setAttribute(m_newest, QStringLiteral("newest"), read("newest"));
    setAttribute(m_format, QStringLiteral("format"), read("format"));
    setAttribute(m_mode, QStringLiteral("mode"), read("mode"));
    setTextcolor(value("textcolor"));
    setWeight(value("weight"));
    setStyle(value("style"));
    setDense(value("dense"));
    setAttribute(m_clear, QStringLiteral("clear"), read("clear"));
    setSize(value("size"));
    setIcon(value("icon"));
}

Value DatepickerModel::value() const {
    const std::optional<QString> text = textValue(m_value);
    return text ? Value(*text) : Value();
}

void DatepickerModel::setValue(const Value& value) {
    setTextValue(m_value, value);
}

QString DatepickerModel::type() const {
    return slot::text(m_type).value_or(QStringLiteral("date"));
}

QString DatepickerModel::mode() const {
    return slot::text(m_mode).value_or(QStringLiteral("bothgui"));
}

QString DatepickerModel::format() const {
    return slot::text(m_format).value_or(kDatepickerSkeleton);
}

void DatepickerModel::setFormat(const Value& value) {
    setProperty(m_format, QStringLiteral("format"), value);
}

std::optional<QString> DatepickerModel::oldest() const {
    return slot::text(m_oldest);
}

std::optional<QString> DatepickerModel::newest() const {
    return slot::text(m_newest);
}

QDateTime DatepickerModel::now() {
    // The clock counts microseconds and Qt milliseconds, hence the division; the result is in
    // local time.
    return QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMicros() / 1000);
}

// Gives none when the moment cannot be written in `pattern`; callers decide what that means for
// the stored value.
std::optional<QString> DatepickerModel::formatted(const QDateTime& moment, const QString& pattern) const {
    const DateTime date{moment.toMSecsSinceEpoch() * 1000, false};
    return DateFormat::formatIn(date, DateFormat::patternOf(pattern, kLocale), kLocale);
}

std::optional<QDateTime> DatepickerModel::read(const Value& text, const QString& pattern) const {
    if (S::isNullOrEmpty(text))
        return std::nullopt;
    const QString source = S::toStr(text).value_or(QString());
    // The field's own pattern goes first, since it decides how ambiguous text is read; the general
    // `S::toDate` then gets a chance at text in another notation, such as a bound written
    // differently from the format.
    std::optional<DateTime> date =
        DateFormat::parseIn(source, DateFormat::patternOf(pattern, kLocale), kLocale);
    if (!date)
        date = S::toDate(Value(source));
    if (!date)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(date->micros / 1000);
}

QCoro::Task<> DatepickerModel::pick() {
    return show(mode(), oldest(), newest(), format());
}

// The parameters are taken by value because they must survive in the coroutine while a dialog is
// open. A dismissed dialog ends the pick without reaching `setPicked`.
QCoro::Task<> DatepickerModel::show(QString mode, std::optional<QString> oldest,
                                    std::optional<QString> newest, QString pattern) {
    // Keeps the model alive across the awaits. It is declared before `picking`, so it is destroyed
    // after it and the flag is cleared while the model still exists.
    const std::shared_ptr<WidgetModel> self = shared_from_this();
    DatepickerPicking picking(m_picking);
    IPickerDialogs& dialogs = PickerDialogs::instance();
    const QDateTime current = now();
    // Seconds are dropped: 14:35:50 becomes 14:35.
    const QTime timeOfDay(current.time().hour(), current.time().minute());
    const int year = current.date().year();

    DatePickRequest request;
    const std::optional<QDateTime> first = oldest ? read(Value(*oldest), pattern) : std::nullopt;
    const std::optional<QDateTime> last = newest ? read(Value(*newest), pattern) : std::nullopt;
    // A missing or unreadable bound falls back to 1 January, 100 years back or 10 years ahead: in
    // 2024 that gives 1924-01-01 to 2034-01-01.
    request.first = first ? first->date() : QDate(year - 100, 1, 1);
    request.last = last ? last->date() : QDate(year + 10, 1, 1);
    request.today = current.date();
    request.entry = datepickerDateEntry(mode);
    request.owner = context();

    const QString kind = type();
    if (kind == QLatin1String("range")) {
        const std::optional<std::pair<QDate, QDate>> range = co_await dialogs.pickRange(request);
        // The element may have been disposed of while the dialog was open. `self` keeps the object
        // valid, but nothing may be written to it any more.
        if (range && !isDisposed())
            co_await setPicked(range->first, timeOfDay, pattern, range->second);
        co_return;
    }
    if (kind == QLatin1String("time")) {
        // "yMd" holds no time, so "H:m" replaces it. `setPicked` makes the same choice, which lets
        // the text it writes be read back here.
        const QString timePattern = format() == kDatepickerSkeleton ? QStringLiteral("H:m") : format();
        TimePickRequest timeRequest;
        timeRequest.entry = datepickerTimeEntry(mode);
        timeRequest.owner = request.owner;
        timeRequest.initial = timeOfDay;
        if (const std::optional<QDateTime> stored = read(value(), timePattern)) {
            timeRequest.initial = QTime(stored->time().hour(), stored->time().minute());
        } else {
            Log::exception(
                QStringLiteral("Unable to read the time \"%1\"").arg(S::toStr(value()).value_or(QString())),
                QStringLiteral("Datepicker"));
            setValue(Value(QString()));
        }
        const std::optional<QTime> time = co_await dialogs.pickTime(timeRequest);
        if (time && !isDisposed())
            co_await setPicked(current.date(), *time, pattern);
        co_return;
    }
    const std::optional<QDateTime> initial = read(value(), pattern);
    // An empty or unreadable value opens the dialog at today.
    request.initial = initial ? initial->date() : current.date();
    request.yearFirst = kind == QLatin1String("year") || kind == QLatin1String("yeartime");
    const std::optional<QDate> date = co_await dialogs.pickDate(request);
    if (!date || isDisposed())
        co_return;
    // Types without a time dialog keep the current time of day, which shows up if the pattern has
    // time fields.
    QTime time = timeOfDay;
    if (kind == QLatin1String("datetime") || kind == QLatin1String("yeartime") ||
        kind == QLatin1String("rangetime")) {
        TimePickRequest timeRequest;
        timeRequest.entry = datepickerTimeEntry(mode);
        timeRequest.owner = request.owner;
        timeRequest.initial = timeOfDay;
        const std::optional<QTime> chosen = co_await dialogs.pickTime(timeRequest);
        // Dismissing the second dialog also discards the date already chosen, so the old value
        // stays.
        if (!chosen || isDisposed())
            co_return;
        time = *chosen;
    }
    co_await setPicked(*date, time, pattern);
}

// The type selects the pattern: dates and ranges use the `pattern` argument, while times and the
// remaining types go by the field's own `format()`.
QCoro::Task<> DatepickerModel::setPicked(QDate date, QTime time, QString pattern, std::optional<QDate> last) {
    const std::shared_ptr<WidgetModel> self = shared_from_this();
    const QString kind = type();
    std::optional<QString> text;
    if (kind == QLatin1String("date") || kind == QLatin1String("year") || kind == QLatin1String("range")) {
        text = formatted(QDateTime(date, time), pattern);
        // Both ends must be writable, or the whole range counts as failed. With "yMd", 5 to 9
        // January 2024 becomes "1/5/2024 - 1/9/2024".
        if (text && last) {
            const std::optional<QString> end = formatted(QDateTime(*last, time), pattern);
            text = end ? std::optional(*text + QStringLiteral(" - ") + *end) : std::nullopt;
        }
        // A pattern that cannot write the date leaves the value as it was.
        if (!text)
            co_return;
    } else if (kind == QLatin1String("time")) {
        const QString timePattern = format() == kDatepickerSkeleton ? QStringLiteral("H:m") : format();
        // The day comes from the clock, not from `date`. The fallback to empty text ensures that
        // `text` holds something when it is dereferenced below.
        text = formatted(QDateTime(now().date(), QTime(time.hour(), time.minute())), timePattern)
                   .value_or(QString());
    } else {
        // A "yMd" field would lose the time, so its format is changed for good, before `format()`
        // is read again for writing: 5 March 2024 at 14:07 becomes "2024/3/5 14:07".
        if (format() == kDatepickerSkeleton)
            setFormat(Value(kDateTimePattern));
        text = formatted(QDateTime(date, QTime(time.hour(), time.minute())), format()).value_or(QString());
    }
    // A pick is the user's answer: it touches the field, stamps it and makes it dirty.
    const Value answered(*text);
    // Awaited before `onChange`, so that the handler sees the new value.
    co_await answer(answered);
    onChange();
}

QCoro::Task<Value> DatepickerModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    // Trimmed and compared in lower case, so " Start " matches too; other functions go to the base
    // class.
    if (function.trimmed().toLower() == QLatin1String("start")) {
        const std::shared_ptr<WidgetModel> self = shared_from_this();
        co_await pick();
        co_return Value();
    }
    co_return co_await DecoratedInputModel::execute(caller, function, arguments);
}

} // namespace vyn
