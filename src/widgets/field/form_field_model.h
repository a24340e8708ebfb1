#pragma once

#include "widgets/decorated/decorated_widget_model.h"
#include "widgets/field/form_field.h"

#include <QHash>

#include <functional>

namespace vyn {

class AlarmModel;
class StringObservable;

/// The colours of the current theme, by role name ("error", "surfacevariant", ...); none for a role the
/// theme lacks. Views hand it to the colour operations of the fields.
using ThemeRoles = std::function<std::optional<quint32>(const QString& role)>;

/// The base of every model that holds an answer of a form: the attributes that describe the answer
/// (default, meta, mandatory, editable, post, field), the error and alarm state shown under the field,
/// the dirty flag, the answer stamp, and what the views call when the user answers.
class FormFieldModel : public DecoratedWidgetModel, public IFormField {
public:
    FormFieldModel(WidgetModel* parent, const QString& id);
    ~FormFieldModel() override;

    void deserialize(const XmlElement& element) override;
    void dispose() override;

    // IFormField.
    WidgetModel& fieldModel() override { return *this; }
    std::optional<QStringList> values() const override;
    std::optional<QString> defaultValue() const override;
    bool touched() const override { return m_touched; }
    void setTouched(bool touched) override { m_touched = touched; }
    bool answered() const override;
    bool postable() const override;
    bool dirty() const override;
    void setDirty(bool dirty) override;
    const std::shared_ptr<BooleanObservable>& dirtyObservable() const override { return m_dirty; }
    bool holdsLastAnswer() const override;
    std::optional<bool> mandatory() const override;
    bool alarming() const override;
    void setValidationHasHit(bool hit) override;
    bool hasDefaulted() const override;
    void setSystemerrortext(const std::optional<QString>& text) override;
    void setError(const Value& error) override;
    const std::optional<AnswerStamp>& answerStamp() const override { return m_stamp; }
    void setAnswerStamp(const std::optional<AnswerStamp>& stamp) override { m_stamp = stamp; }
    std::optional<QString> meta() const override;
    std::optional<QString> field() const override { return m_field; }

    // Attributes.
    void setDefaultValue(const std::optional<QString>& text);
    void setMeta(const std::optional<QString>& text);
    bool error() const;
    std::optional<QString> errortext() const;
    void setErrortext(const Value& text);
    void setField(const std::optional<QString>& field) { m_field = field; }
    void setMandatory(const Value& value);
    std::optional<bool> editable() const;
    void setEditable(const Value& value);
    std::optional<bool> post() const;
    void setPost(const Value& value);
    void setOnchange(const std::optional<QString>& text);
    void setOnfocuslost(const std::optional<QString>& text);
    std::optional<QString> systemerrortext() const;
    std::optional<QString> alarmerrortext() const;
    void setAlarmerrortext(const std::optional<QString>& text);
    bool validationHasHit() const;
    void setHasDefaulted(bool value);
    bool alarmRaised() const { return m_alarmRaised; }

    /// The user's answer: the field is touched; a value that differs from the current one is set,
    /// stamped and makes the field dirty. Always true.
    QCoro::Task<bool> answer(Value value);
    /// After an answer: clears the form's mandatory error and runs `onchange`; its result.
    QCoro::Task<bool> onChange();
    /// Removes the form's mandatory error once the field holds a value.
    void clearMandatoryError();
    /// Runs `onfocuslost`; its result.
    QCoro::Task<bool> onFocusLost();
    /// The listener on each alarm's `error`.
    void onAlarmChange(Observable& observable);

    /// The text to show under the field, or none: the form's own error, else the raised alarm's, else
    /// the template's.
    std::optional<QString> returnErrorText() const;
    /// Whether the field shows an error (an alarm raised or `error` true); kept in `alarming`.
    bool returnErrorState();
    /// The border colour for `color` (none: the theme's).
    quint32 setErrorBorderColor(const ThemeRoles& theme, std::optional<quint32> color);

    /// The alarms of the field by id.
    const QHash<QString, std::shared_ptr<AlarmModel>>& alarms() const { return m_alarms; }

protected:
    /// Colour helpers of the views: the theme role, else the fallback role, else black.
    static quint32 role(const ThemeRoles& theme, const QString& name, const QString& fallback = {});
    static quint32 withOpacity(quint32 argb, double opacity);

    /// The rule of text values: sets the observable when it exists; otherwise makes it for a value, or
    /// for none when the page binds "<id>.value". A value is taken as it is: bindings and expressions
    /// in it are never read (what a user types stays text).
    void setTextValue(std::shared_ptr<StringObservable>& slot, const Value& value);
    /// The text of the value: an untouched field whose text is empty first takes its default.
    std::optional<QString> textValue(const std::shared_ptr<StringObservable>& slot) const;

private:
    std::shared_ptr<StringObservable> m_defaultValue;
    std::shared_ptr<StringObservable> m_meta;
    std::shared_ptr<BooleanObservable> m_error;
    std::shared_ptr<StringObservable> m_errortext;
    std::shared_ptr<BooleanObservable> m_mandatory;
    std::shared_ptr<BooleanObservable> m_editable;
    std::shared_ptr<BooleanObservable> m_post;
    std::shared_ptr<StringObservable> m_onchange;
    std::shared_ptr<StringObservable> m_onfocuslost;
    std::shared_ptr<StringObservable> m_systemerrortext;
    std::shared_ptr<StringObservable> m_alarmerrortext;
    std::shared_ptr<BooleanObservable> m_alarming;
    std::shared_ptr<BooleanObservable> m_validationHasHit;
    std::shared_ptr<BooleanObservable> m_hasDefaulted;
    std::shared_ptr<BooleanObservable> m_dirty;

    std::optional<QString> m_field;
    bool m_touched = false;
    std::optional<AnswerStamp> m_stamp;
    // The value the last answer set, to tell whether it still stands.
    std::optional<Value> m_lastAnswer;
    QHash<QString, std::shared_ptr<AlarmModel>> m_alarms;
    bool m_alarmRaised = false;
    QString m_alarmId;
};

} // namespace vyn
