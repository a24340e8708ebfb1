#pragma once

#include "widgets/input/input_formatters.h"
#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace vyn {

class InputModel;
class RenderLeaf;
class TimerHandle;

/// Draws an input as one text field and carries its editing: the formatter chain built from the
/// model's case, length, format, allowed and denied characters and mask; the keyboard kind and action
/// key; every change written into the model at once and validated a second after the last one; the
/// error text, the clear and show-password buttons, the floating label; and the commit hook it lends
/// the system while it has the focus, so a button waits for the typed text.
class InputView final : public WidgetView {
public:
    /// The keyboard kinds, as input method hints where the platform has one.
    enum class Keyboard {
        text,
        url,
        name,
        number,
        datetime,
        email,
        password,
        phone,
        address,
        multiline,
        none
    };
    /// The action keys.
    enum class Action { next, done, go, search, send };

    explicit InputView(std::shared_ptr<InputModel> model, QWidget* parent = nullptr);
    ~InputView() override;

    InputModel* input() const { return m_input.get(); }
    /// The widget that takes the typing (a line edit, or a plain text edit for several lines).
    QWidget* editor() const { return m_editor; }
    QLineEdit* lineEdit() const { return m_line; }
    QPlainTextEdit* textEdit() const { return m_text; }

    /// Writes the controller's text into the model and validates it (at once with `passDebounce`, a
    /// second after the last change without it); always true.
    QCoro::Task<bool> commit(bool passDebounce = true);
    /// The keyboard's action key was pressed.
    void handleSubmit();
    /// The clear button was pressed.
    void onClear();
    /// The show-password button was pressed.
    void toggleObscured();

    void onModelChange(const QString& property, const Value& value) override;

    // What the last build settled (for tests and the painting).
    Keyboard keyboard() const { return m_keyboard; }
    Action action() const { return m_action; }
    bool obscured() const { return m_obscured; }
    const std::optional<QString>& formatMessage() const { return m_formatMessage; }
    const FormatterList& formatters() const { return m_formatters; }
    bool hasValidator() const { return bool(m_validator); }
    /// The error text shown under the field, or none.
    std::optional<QString> errorText() const;
    /// What the trailing button does: none, show or hide the password, or clear.
    enum class Suffix { none, showPassword, hidePassword, clear };
    Suffix suffix() const { return m_suffix; }
    /// Where the field's box (border included) and its trailing button lie in this widget.
    std::optional<QRectF> fieldRect() const;
    std::optional<QRectF> suffixRect() const;
    /// The border colour and width the field is drawn with now.
    QColor borderColor() const;

    /// The keyboard text's kind ("text" for none or an unknown text).
    static Keyboard keyboardFor(const std::optional<QString>& text);
    static Action actionFor(const std::optional<QString>& text);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void layoutCompleted() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Metrics;

    void setFormatting();
    void ensureEditor(bool multiline);
    void configureEditor();
    void placeEditor();
    /// The editor changed: the new text passes the formatters and goes to the controller.
    void onEdited();
    /// The caret or the selection moved.
    void onSelectionChange();
    /// The controller changed: the editor follows, and the text is committed as typing.
    void onInputChange();
    void onFocusChange(bool focused);
    /// Gives the controller the model's value with the caret kept where it was.
    void syncFromModel();
    void showInEditor(const EditingValue& value);
    EditingValue editorValue() const;
    QCoro::Task<> validate(std::optional<QString> text, std::optional<QString> previous);
    /// Sets `error` and `errortext` from the model's value.
    void applyValidation();
    std::optional<QString> controllerText() const;
    /// Takes the "required" marks off a field answered since its last validation, at once.
    void settleRequired();
    /// Validates `text` a second from now, unless another change comes first.
    void armValidation(const std::optional<QString>& text, const std::optional<QString>& previous);
    Metrics metrics(double width) const;
    double fieldHeight(double width) const;
    bool multiline() const;
    QColor textColor() const;

    std::shared_ptr<InputModel> m_input;
    QWidget* m_editor = nullptr;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_text = nullptr;
    int m_controllerListener = 0;
    bool m_syncing = false;
    bool m_syncOnBuild = false;
    bool m_focused = false;

    FormatterList m_formatters;
    QString m_keyboardText;
    Keyboard m_keyboard = Keyboard::text;
    Action m_action = Action::next;
    std::optional<QString> m_formatMessage;
    std::function<bool(const QString&)> m_validator;
    std::optional<QString> m_errorToPublish;
    bool m_ownErrorText = false;
    /// The view itself marked the field as required and empty.
    bool m_requiredShown = false;
    bool m_obscured = false;
    bool m_passwordObscured = false;
    QString m_lastAccepted;
    std::unique_ptr<TimerHandle> m_commitTimer;
    Suffix m_suffix = Suffix::none;

    // The field's node in the last build (owned by the render tree).
    RenderLeaf* m_field = nullptr;
    bool m_expanding = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn
