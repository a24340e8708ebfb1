#pragma once

#include "widgets/field/decorated_input_model.h"

#include <QDate>
#include <QTime>

namespace vyn {

/// The element DATEPICKER: a date, a time, a date with a time or a range of dates, picked in the
/// system's dialogs and held as text in the field's `format` (a skeleton such as "yMd" or an explicit
/// pattern such as "y/M/d H:mm"), written with United States English conventions.
class DatepickerModel final : public DecoratedInputModel {
public:
    /// The locale every value is written and read in.
    static inline const QString kLocale = QStringLiteral("en_US");
    /// The pattern of a date with a time that a "yMd" field switches to.
    static inline const QString kDateTimePattern = QStringLiteral("y/M/d H:mm");

    DatepickerModel(WidgetModel* parent, const QString& id);
    ~DatepickerModel() override;

    /// The model of `element`, or null after logging the failure under "datepicker.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The value text; while the field is untouched and empty, its default.
    Value value() const override;
    void setValue(const Value& value) override;

    /// "date" while unset; compared exactly.
    QString type() const;
    /// "bothgui" while unset.
    QString mode() const;
    /// "yMd" while unset.
    QString format() const;
    void setFormat(const Value& value);
    std::optional<QString> oldest() const;
    std::optional<QString> newest() const;
    bool picking() const { return m_picking; }

    /// Opens the dialogs of the field's type with `mode`, the selectable bounds and `pattern`, and
    /// writes what was picked. The field is picking until it ends, also when a dialog was dismissed.
    QCoro::Task<> show(QString mode, std::optional<QString> oldest, std::optional<QString> newest,
                       QString pattern);
    /// `show` with the field's own mode, bounds and format (a tap, or "start" in an event string).
    QCoro::Task<> pick();
    /// Writes `date` (for a range its first date) at `time` in `pattern` (`last` ends a range) as the
    /// user's answer, then runs `onchange`.
    QCoro::Task<> setPicked(QDate date, QTime time, QString pattern,
                            std::optional<QDate> last = std::nullopt);

    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    /// The moment the clock says it is now, as local date and time.
    static QDateTime now();

private:
    std::optional<QString> formatted(const QDateTime& moment, const QString& pattern) const;
    std::optional<QDateTime> read(const Value& text, const QString& pattern) const;

    std::shared_ptr<StringObservable> m_value;
    std::shared_ptr<StringObservable> m_type;
    std::shared_ptr<StringObservable> m_mode;
    std::shared_ptr<StringObservable> m_format;
    std::shared_ptr<StringObservable> m_oldest;
    std::shared_ptr<StringObservable> m_newest;
    std::shared_ptr<BooleanObservable> m_view;
    std::shared_ptr<BooleanObservable> m_clear;
    bool m_picking = false;
};

} // namespace vyn
