#pragma once

#include "widgets/field/decorated_input_model.h"
#include "widgets/input/input_formatters.h"

#include <functional>
#include <map>

namespace vyn {

class IntegerObservable;

/// Forced case of an input; only upper and lower have an effect.
enum class CapitalizationTypes { mixed, camel, upper, lower, sentences, words };

/// The edited text of an input and its selection. The input keeps it while its views come and go; a
/// view writes what the user types into it and listens to it.
class TextEditingController final {
public:
    using Listener = std::function<void()>;

    const EditingValue& value() const { return m_value; }
    const QString& text() const { return m_value.text; }
    /// Sets the text and selection; the listeners hear of a change.
    void setValue(const EditingValue& value);
    /// Sets the text with the caret at its end.
    void setText(const QString& text);

    int addListener(Listener listener);
    void removeListener(int id);

private:
    EditingValue m_value;
    std::map<int, Listener> m_listeners;
    int m_next = 1;
};

/// The elements INPUT and AUTOCOMPLETE: a text field with an optional format, mask, allowed and
/// denied characters, forced case, length limit, line counts, keyboard kind and action key, hidden
/// text and a clear button. Its value is the field's answer.
class InputModel final : public DecoratedInputModel {
public:
    /// Named arguments of the constructor; each is set only when given.
    struct Options {
        std::optional<QString> hint;
        Value icon;
        std::optional<QString> keyboardinput;
        std::optional<QString> keyboardtype;
        std::optional<QString> value;
    };

    InputModel(WidgetModel* parent, const QString& id, const Options& options = {});
    ~InputModel() override;

    /// The model of `element`, or null after logging the failure under "input.Model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    // IFormField.
    Value value() const override;
    void setValue(const Value& value) override;
    bool touched() const override;
    void setTouched(bool touched) override;
    bool secret() const override;
    bool postsXml() const override;

    std::optional<QString> format() const;
    void setFormat(const Value& value);
    /// The first comma-separated item of the format, trimmed and lower-cased; none without a format.
    std::optional<QString> formatType() const;
    std::optional<QString> mask() const;
    void setMask(const Value& value);
    std::optional<QString> allow() const;
    void setAllow(const Value& value);
    std::optional<QString> deny() const;
    void setDeny(const Value& value);
    std::optional<CapitalizationTypes> capitalization() const { return m_capitalization; }
    /// The member named exactly `text`; anything else leaves it empty.
    void setCapitalization(const std::optional<QString>& text);
    std::optional<QString> keyboardtype() const;
    void setKeyboardtype(const Value& value);
    std::optional<QString> keyboardinput() const;
    void setKeyboardinput(const Value& value);
    std::optional<bool> obscure() const;
    void setObscure(const Value& value);
    bool clear() const;
    void setClear(const Value& value);
    std::optional<qint64> length() const;
    void setLength(const Value& value);
    std::optional<qint64> lines() const;
    void setLines(const Value& value);
    std::optional<qint64> maxlines() const;
    void setMaxlines(const Value& value);

    /// The text-editing controller, made by the first view that shows the model.
    TextEditingController* controller() const { return m_controller.get(); }
    TextEditingController& ensureController();

    /// What the field's view gives to settle what its validation, due a second after the last key,
    /// would say of a field answered since; the form calls it before it counts the alarming fields.
    void setCommitter(std::function<void()> committer) { m_committer = std::move(committer); }
    void commitPending() override;

private:
    void setTouchedValue(const Value& value);

    std::shared_ptr<StringObservable> m_value;
    std::shared_ptr<StringObservable> m_format;
    std::shared_ptr<StringObservable> m_mask;
    std::shared_ptr<StringObservable> m_allow;
    std::shared_ptr<StringObservable> m_deny;
    std::optional<CapitalizationTypes> m_capitalization;
    std::shared_ptr<StringObservable> m_keyboardtype;
    std::shared_ptr<StringObservable> m_keyboardinput;
    std::shared_ptr<BooleanObservable> m_obscure;
    std::shared_ptr<BooleanObservable> m_clear;
    std::shared_ptr<IntegerObservable> m_length;
    std::shared_ptr<IntegerObservable> m_lines;
    std::shared_ptr<IntegerObservable> m_maxlines;
    std::shared_ptr<BooleanObservable> m_touched;
    std::unique_ptr<TextEditingController> m_controller;
    std::function<void()> m_committer;
};

} // namespace vyn
