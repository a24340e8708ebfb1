/*
 * Paints an input field and lays a frameless Qt editor over it, a QLineEdit or a QPlainTextEdit,
 * exchanged when the settings ask for the other kind. Typed text goes from the editor through the
 * formatters to the controller, whose listener commits it to the model; validation follows after a
 * second without typing, or directly for a commit that does not wait. Changes of the model travel
 * the other way, through the controller into the editor. Each visible build derives formatters,
 * validator, keyboard and suffix button anew, and m_syncing keeps the view's own writes to the
 * editor from counting as typing.
 */
#include "widgets/input/input_view.h"

#include "helper/clock.h"
#include "helper/log.h"
#include "helper/s.h"
#include "layout/render_leaf.h"
#include "observable/color.h"
#include "observable/icon.h"
#include "system/system.h"
#include "views/view_theme.h"
#include "widgets/input/input_model.h"
#include "widgets/text/text_style.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

namespace vyn {

namespace {

/// The field's own style, with "•" as the character that stands for each hidden one.
class PasswordDotStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QStyle* passwordDotStyle() {
    // One for the program: a widget does not own the style it is given.
    static QPointer<PasswordDotStyle> style;
    // The application owns the style and destroys it; the QPointer then turns null, so a later
    // call makes a new one instead of returning a dangling pointer.
    if (!style) {
        style = new PasswordDotStyle;
        style->setParent(qApp);
    }
    return style;
}

const QString kInputViewCaller = QStringLiteral("input.View");
constexpr qint64 kDebounceMs = 1000;
constexpr double kIconSize = 24;
constexpr double kIconGap = 10;
constexpr double kSuffixSize = 17;
constexpr double kSuffixWidth = 40;
constexpr double kErrorSize = 12;
constexpr int kErrorLines = 8;
// The theme's disabled colour (black at 38 %).
constexpr QRgb kDisabled = 0x61000000;

bool isEmptyText(const std::optional<QString>& text) {
    return !text || S::isNullOrEmpty(Value(*text));
}

std::optional<QString> textOfValue(const Value& value) {
    return value.isNone() ? std::nullopt : S::toStr(value);
}

// None stays none and does not become an empty text, so the difference survives the way into the
// model's answer.
Value toValue(const std::optional<QString>& text) {
    return text ? Value(*text) : Value();
}

/// The theme's colour of a role, for the colour operations of the fields.
std::optional<quint32> themeRole(const QString& role) {
    return ViewTheme::color(role).rgba();
}

/// What the system's commit hook calls: the view's commit while it exists.
QCoro::Task<bool> commitThrough(QPointer<InputView> view) {
    if (!view)
        co_return true;
    co_return co_await view->commit(true);
}

// The part after the last dot: "a.value" gives "value", and a key without a dot is returned whole.
QString propertyOf(const QString& key) {
    const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? key : key.mid(dot + 1);
}

} // namespace

// Measures worked out afresh by metrics() for a given width. Layout, editor placement and painting
// all take them from there, so a change in one place keeps the three in step. The field height
// leaves out the error lines; the error height includes the gap above them and is 0 without an
// error.
struct InputView::Metrics {
    QFont font;
    double lineHeight = 0;
    QMarginsF padding;
    double leading = 0;
    double trailing = 0;
    int lines = 1;
    QFont errorFont;
    double errorHeight = 0;
    double fieldHeight = 0;
};

InputView::InputView(std::shared_ptr<InputModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_input(std::move(model)) {
    // The focus belongs to the editor inside; eventFilter watches it there.
    setFocusPolicy(Qt::NoFocus);
    TextEditingController& controller = m_input->ensureController();
    // Read before this view publishes any message of its own: once applyValidation has written to
    // errortext, the template's text could no longer be told from the view's.
    m_ownErrorText = m_input->errortext().has_value();
    const int held = int(controller.text().size());
    // The caret goes to the length of the text the controller held before, kept within the new
    // text. With 5 characters held and a value of 8 it stands at 5; a new controller starts at 0.
    controller.setValue(EditingValue::caretAt(textOfValue(m_input->value()).value_or(QString()), held));
    m_lastAccepted = controller.text();
    // Added after the first setValue, so filling the controller from the model does not come back
    // to this view as an edit to commit.
    m_controllerListener = controller.addListener([this] { onInputChange(); });
    // A later view of the model takes the committer over; a view gone leaves it doing nothing.
    m_input->setCommitter([self = QPointer<InputView>(this)] {
        if (self)
            self->settleRequired();
    });
}

InputView::~InputView() {
    *m_alive = false;
    // The model outlives the view through other owners and may have been disposed already, in
    // which case its controller is gone and there is nothing to remove.
    if (TextEditingController* controller = m_input->controller())
        controller->removeListener(m_controllerListener);
    if (System* system = System::existing())
        system->clearCommit(this);
}

// ---- Settings of a build

InputView::Keyboard InputView::keyboardFor(const std::optional<QString>& text) {
    static const QHash<QString, Keyboard> kTable{
        {QStringLiteral("text"), Keyboard::text},
        {QStringLiteral("url"), Keyboard::url},
        {QStringLiteral("name"), Keyboard::name},
        {QStringLiteral("number"), Keyboard::number},
        {QStringLiteral("numeric"), Keyboard::number},
        {QStringLiteral("datetime"), Keyboard::datetime},
        {QStringLiteral("date"), Keyboard::datetime},
        {QStringLiteral("time"), Keyboard::datetime},
        {QStringLiteral("emailaddress"), Keyboard::email},
        {QStringLiteral("email"), Keyboard::email},
        {QStringLiteral("password"), Keyboard::password},
        {QStringLiteral("phone"), Keyboard::phone},
        {QStringLiteral("streetaddress"), Keyboard::address},
        {QStringLiteral("address"), Keyboard::address},
        {QStringLiteral("multiline"), Keyboard::multiline},
        {QStringLiteral("none"), Keyboard::none},
    };
    // The name is compared without regard to case, and a missing or unknown one gives the plain
    // text keyboard.
    return text ? kTable.value(text->toLower(), Keyboard::text) : Keyboard::text;
}

InputView::Action InputView::actionFor(const std::optional<QString>& text) {
    static const QHash<QString, Action> kTable{
        {QStringLiteral("next"), Action::next}, {QStringLiteral("done"), Action::done},
        {QStringLiteral("go"), Action::go},     {QStringLiteral("search"), Action::search},
        {QStringLiteral("send"), Action::send},
    };
    return text ? kTable.value(text->toLower(), Action::next) : Action::next;
}

// Rebuilds everything that depends on the attributes. The formatters run in the order they are
// added: case, length, the format's own, allowed characters, denied characters, mask. Each sees
// the result of the one before, so moving one changes what the later ones receive. The patterns
// are checked before anything is cleared, so a throw leaves the previous formatters in place.
void InputView::setFormatting() {
    const std::optional<QString> allow = m_input->allow();
    const std::optional<QString> mask = m_input->mask();
    // A pattern that does not compile fails the build; the field then shows nothing until it changes.
    for (const std::optional<QString>& pattern : {allow, m_input->deny()})
        if (pattern && !QRegularExpression(QLatin1Char('[') + *pattern + QLatin1Char(']')).isValid())
            throw std::runtime_error("Invalid character class [" + pattern->toStdString() + "]");
    m_formatters.clear();
    m_formatMessage.reset();
    m_validator = nullptr;
    m_keyboardText = m_input->keyboardtype().value_or(QString());
    if (m_input->capitalization() == CapitalizationTypes::upper)
        m_formatters.push_back(std::make_shared<UpperCaseTextFormatter>());
    else if (m_input->capitalization() == CapitalizationTypes::lower)
        m_formatters.push_back(std::make_shared<LowerCaseTextFormatter>());
    if (const auto length = m_input->length())
        m_formatters.push_back(std::make_shared<LengthLimitingTextInputFormatter>(int(*length)));

    const QString type = m_input->formatType().value_or(QString());
    // Called for at most one format type. A null formatter adds nothing, as for passwords and
    // e-mail, where only the finished text is checked. A null keyboard keeps the keyboardtype
    // attribute, as for booleans; any other one overrides it.
    const auto use = [&](std::shared_ptr<TextInputFormatter> formatter, const QString& keyboard,
                         const QString& message, std::function<bool(const QString&)> validator = nullptr) {
        if (formatter)
            m_formatters.push_back(std::move(formatter));
        if (!keyboard.isNull())
            m_keyboardText = keyboard;
        m_formatMessage = message;
        m_validator = std::move(validator);
    };
    const QString numeric = QStringLiteral("numeric");
    if (type == QLatin1String("numeric"))
        use(std::make_shared<TextToNumericFormatter>(), numeric, QStringLiteral("Value is not a number"));
    else if (type == QLatin1String("int"))
        use(std::make_shared<TextToIntegerFormatter>(), numeric, QStringLiteral("Value is not an integer"));
    else if (type == QLatin1String("bool"))
        use(std::make_shared<TextToBooleanFormatter>(), QString(), QStringLiteral("Value must be a boolean"));
    else if (type == QLatin1String("credit"))
        use(std::make_shared<CreditCardNumberInputFormatter>(), numeric,
            QStringLiteral("Invalid card number"), TextInputValidators::isCardNumberValid);
    else if (type == QLatin1String("cvc"))
        use(std::make_shared<CreditCardCvcInputFormatter>(), numeric, QStringLiteral("Invalid CVC code"));
    else if (type == QLatin1String("expire"))
        use(std::make_shared<CreditCardExpirationDateFormatter>(), numeric,
            QStringLiteral("Invalid expiry date"), TextInputValidators::isExpiryValid);
    else if (type == QLatin1String("currency"))
        use(std::make_shared<CurrencyInputFormatter>(), numeric, QStringLiteral("Invalid Currency"));
    else if (type == QLatin1String("phone"))
        use(std::make_shared<PhoneInputFormatter>(), QStringLiteral("phone"),
            QStringLiteral("Invalid phone number"), TextInputValidators::isPhoneValid);
    else if (type == QLatin1String("password")) {
        // The first time only: the show-password button may show the text afterwards.
        if (!m_passwordObscured) {
            m_obscured = true;
            m_passwordObscured = true;
        }
        use(nullptr, QStringLiteral("password"),
            QStringLiteral("The password must be at least 8 characters long, including upper/lowercase and a "
                           "number."),
            TextInputValidators::isPasswordValid);
    } else if (type == QLatin1String("email"))
        use(nullptr, QStringLiteral("email"), QStringLiteral("Invalid email"),
            TextInputValidators::isEmailValid);

    // Read again at each build, so a change of the template's own message is followed;
    // applyValidation then leaves it alone.
    if (m_ownErrorText)
        m_errorToPublish = m_input->errortext();
    // With a mask the allowed characters do not filter the whole text. They become the pattern of
    // the mask's slots below instead, and the separators of the mask need not be among them.
    if (allow && !mask)
        m_formatters.push_back(std::make_shared<FilteringTextInputFormatter>(
            QRegularExpression(QLatin1Char('[') + *allow + QLatin1Char(']')), true));
    if (const std::optional<QString> deny = m_input->deny())
        m_formatters.push_back(std::make_shared<FilteringTextInputFormatter>(
            QRegularExpression(QLatin1Char('[') + *deny + QLatin1Char(']')), false));
    if (mask) {
        std::optional<QRegularExpression> slotPattern;
        if (allow)
            slotPattern = QRegularExpression(QLatin1Char('[') + *allow + QStringLiteral("]+"));
        m_formatters.push_back(std::make_shared<MaskTextInputFormatter>(*mask, slotPattern));
    }

    // The clear button wins over the password toggle when clear is set, and it needs a field that
    // is enabled and editable. The toggle reads m_obscured, so that has to be settled before this
    // point.
    if (type == QLatin1String("password") && !m_input->clear())
        m_suffix = m_obscured ? Suffix::showPassword : Suffix::hidePassword;
    else if (m_input->enabled() && m_input->editable() != false && m_input->clear())
        m_suffix = Suffix::clear;
    else
        m_suffix = Suffix::none;
}

bool InputView::multiline() const {
    // Only the QLineEdit can hide its text through an echo mode, so a hidden text is kept on one
    // line whatever the line attributes say.
    if (m_obscured)
        return false;
    if (m_input->expand())
        return true;
    const qint64 maxLines = m_input->maxlines().value_or(m_input->lines().value_or(1));
    return maxLines != 1 || m_input->lines().value_or(1) > 1 || m_keyboard == Keyboard::multiline;
}

// ---- Editor

void InputView::ensureEditor(bool multi) {
    // An editor of the right kind is kept with its focus, undo history and input state. Only a
    // change of kind goes on to replace it.
    if (multi ? m_text != nullptr : m_line != nullptr)
        return;
    // Asked before the editor is deleted, so that the new one can take the focus over and the user
    // can go on typing.
    const bool hadFocus = m_editor && m_editor->hasFocus();
    delete m_editor;
    m_editor = nullptr;
    m_line = nullptr;
    m_text = nullptr;
    if (multi) {
        m_text = new QPlainTextEdit(this);
        m_text->setFrameShape(QFrame::NoFrame);
        m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_text->document()->setDocumentMargin(0);
        m_text->setTabChangesFocus(true);
        // textChanged also fires when the program sets the text, hence the check of m_syncing. The
        // QLineEdit below needs none, because textEdited reports only the user's edits.
        connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_syncing)
                onEdited();
        });
        connect(m_text, &QPlainTextEdit::cursorPositionChanged, this, [this] { onSelectionChange(); });
        m_editor = m_text;
    } else {
        m_line = new QLineEdit(this);
        m_line->setFrame(false);
        m_line->setTextMargins(0, 0, 0, 0);
        connect(m_line, &QLineEdit::textEdited, this, [this] { onEdited(); });
        connect(m_line, &QLineEdit::cursorPositionChanged, this, [this] { onSelectionChange(); });
        connect(m_line, &QLineEdit::selectionChanged, this, [this] { onSelectionChange(); });
        connect(m_line, &QLineEdit::returnPressed, this, [this] {
            // Editing complete: the text is committed, then the focus moves on.
            commit(true);
            handleSubmit();
        });
        m_editor = m_line;
    }
    m_editor->setObjectName(QStringLiteral("input"));
    m_editor->installEventFilter(this);
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A new editor starts empty; text and selection come from the controller, so they survive the
    // exchange.
    showInEditor(m_input->ensureController().value());
    m_editor->show();
    if (hadFocus)
        m_editor->setFocus();
}

void InputView::configureEditor() {
    // Only the font is used here, and it does not depend on the width, so any width will do.
    const Metrics m = metrics(200);
    m_editor->setFont(m.font);
    QPalette palette = m_editor->palette();
    // The view paints the field colour itself and the editor lies on top, so an opaque base would
    // cover it.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, textColor());
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(m_input->setErrorHintColor(themeRole)));
    m_editor->setPalette(palette);
    m_editor->setEnabled(m_input->enabled());
    const bool readOnly = m_input->editable() == false;
    Qt::InputMethodHints hints = Qt::ImhNoPredictiveText;
    switch (m_keyboard) {
    case Keyboard::number:
        hints |= Qt::ImhFormattedNumbersOnly;
        break;
    case Keyboard::url:
        hints |= Qt::ImhUrlCharactersOnly;
        break;
    case Keyboard::email:
        hints |= Qt::ImhEmailCharactersOnly;
        break;
    case Keyboard::phone:
        hints |= Qt::ImhDialableCharactersOnly;
        break;
    case Keyboard::datetime:
        hints |= Qt::ImhDate | Qt::ImhTime;
        break;
    case Keyboard::password:
        hints |= Qt::ImhHiddenText;
        break;
    case Keyboard::none:
        hints |= Qt::ImhNoEditMenu;
        break;
    default:
        break;
    }
    if (m_obscured)
        hints |= Qt::ImhSensitiveData | Qt::ImhHiddenText;
    m_editor->setInputMethodHints(hints);
    // Only a dense field shows its hint as the editor's placeholder. In other fields paintEvent
    // draws it as a label, and a placeholder as well would show it twice.
    const QString placeholder = m_input->dense() ? m_input->hint().value_or(QString()) : QString();
    if (m_line) {
        m_line->setReadOnly(readOnly);
        m_line->setPlaceholderText(placeholder);
        if (m_obscured != (m_line->echoMode() == QLineEdit::Password)) {
            m_line->setEchoMode(m_obscured ? QLineEdit::Password : QLineEdit::Normal);
            // The dot comes from a style of its own: a style sheet would give the field a box of its own
            // over the hint and the field colour the view paints.
            if (m_obscured && m_line->style() != passwordDotStyle())
                m_line->setStyle(passwordDotStyle());
        }
    } else {
        m_text->setReadOnly(readOnly);
        m_text->setPlaceholderText(placeholder);
    }
}

EditingValue InputView::editorValue() const {
    if (m_line) {
        const int cursor = m_line->cursorPosition();
        if (!m_line->hasSelectedText())
            return EditingValue::caretAt(m_line->text(), cursor);
        const int start = m_line->selectionStart();
        const int end = m_line->selectionEnd();
        // The base is the end of the selection away from the cursor. With characters 1 to 4
        // selected and the cursor at 1, the selection was made backwards: base 4, extent 1.
        return {m_line->text(), cursor == start ? end : start, cursor};
    }
    if (m_text) {
        const QTextCursor cursor = m_text->textCursor();
        return {m_text->toPlainText(), cursor.anchor(), cursor.position()};
    }
    return {};
}

void InputView::showInEditor(const EditingValue& value) {
    // An editor that already shows the value is left untouched. This ends the round trip of a key:
    // the edit reaches the controller, its listener calls this method, and nothing is left to do.
    if (!m_editor || editorValue() == value)
        return;
    m_syncing = true;
    if (m_line) {
        // The text is set only when it differs, because setting it also moves the cursor and
        // throws away the undo history.
        if (m_line->text() != value.text)
            m_line->setText(value.text);
        if (value.base == value.extent)
            m_line->setCursorPosition(value.extent);
        else
            m_line->setSelection(value.base, value.extent - value.base);
    } else {
        if (m_text->toPlainText() != value.text)
            m_text->setPlainText(value.text);
        QTextCursor cursor = m_text->textCursor();
        const int length = int(value.text.size());
        // The positions are kept within the text, since a QTextCursor does not move to a position
        // outside its document. The second move keeps the anchor and so makes the selection.
        cursor.setPosition(std::clamp(value.base, 0, length));
        cursor.setPosition(std::clamp(value.extent, 0, length), QTextCursor::KeepAnchor);
        m_text->setTextCursor(cursor);
    }
    m_syncing = false;
}

void InputView::onEdited() {
    TextEditingController& controller = m_input->ensureController();
    const EditingValue proposed = editorValue();
    // The controller still holds the value from before this key, which is what the formatters need
    // as the old value; it may be updated only after they have run.
    const EditingValue formatted = applyFormatters(m_formatters, controller.value(), proposed);
    // The editor has to be corrected here. When a key is refused and the old value comes back, the
    // controller sees no change and calls no listener, so nothing else would take the refused
    // character out of the editor.
    if (formatted != proposed)
        showInEditor(formatted);
    m_lastAccepted = formatted.text;
    controller.setValue(formatted);
    // A field of several lines grows and shrinks with its text.
    if (m_text && m_field && fieldHeight(m_field->size().width) != m_field->size().height)
        markNeedsBuild();
}

void InputView::onSelectionChange() {
    TextEditingController& controller = m_input->ensureController();
    // Only a move of the caret or the selection: edits reach the controller through the formatters.
    if (m_syncing || !m_editor || editorValue().text != controller.text())
        return;
    controller.setValue(editorValue());
}

// Runs for each change of the controller, moves of the caret included. Those end early in commit
// when the model already holds the same text.
void InputView::onInputChange() {
    if (!m_syncing)
        showInEditor(m_input->ensureController().value());
    commit(false);
}

void InputView::syncFromModel() {
    TextEditingController& controller = m_input->ensureController();
    const QString text = textOfValue(m_input->value()).value_or(QString());
    // The caret stays at its old offset, or at the end if the new text is shorter. When the model
    // has a text, the commit this sets off finds both sides equal and does nothing.
    controller.setValue(EditingValue::caretAt(text, controller.value().extent));
}

// ---- Commit and validation

// The synchronous steps are kept out of the coroutines: GCC 12 mishandles conditional expressions and
// lambda captures of class type inside one.
std::optional<QString> InputView::controllerText() const {
    if (const TextEditingController* controller = m_input->controller())
        return controller->text();
    return std::nullopt;
}

void InputView::settleRequired() {
    // Only while the field's validation still waits for the second after the last key: then the
    // "required" marks of a field answered since are stale, though the form is about to count them.
    // The check of the text's format keeps its time.
    if (!m_commitTimer || !m_commitTimer->isActive() || isEmptyText(textOfValue(m_input->value())))
        return;
    m_input->clearMandatoryError();
    // Only the mark that applyValidation set for a missing answer is taken back. An error from the
    // format check or from the template does not set m_requiredShown and so stays.
    if (std::exchange(m_requiredShown, false))
        m_input->setError(Value(QStringLiteral("false")));
    // The form reads the error state that the field's view computed when it was last built.
    m_input->returnErrorState();
}

void InputView::armValidation(const std::optional<QString>& text, const std::optional<QString>& previous) {
    // The handle of the newest timer replaces the one before. Text and previous text belong to the
    // latest key alone: typing "abc" ends with the pair "abc" and "ab", once each key's answer has
    // reached the model.
    m_commitTimer =
        Clock::instance().singleShot(kDebounceMs, [self = QPointer<InputView>(this), text, previous] {
            if (self)
                self->validate(text, previous);
        });
}

// Brings the controller's text into the model and then validates it, after the delay or directly.
// Typing comes here with passDebounce off; leaving the field, submitting, clearing and the
// system's commit hook come with it on. The result is true on every path, also for a text that
// fails its check; the error state carries that.
QCoro::Task<bool> InputView::commit(bool passDebounce) {
    // Both are taken before the first co_await. The view can be deleted while the answer is under
    // way, so no member may be touched after it until self has been checked; the shared pointer
    // keeps the model alive meanwhile.
    const QPointer<InputView> self(this);
    const std::shared_ptr<InputModel> model = m_input;
    if (model->editable() == false) {
        m_lastAccepted = textOfValue(model->value()).value_or(QString());
        co_return true;
    }
    const std::optional<QString> text = controllerText();
    // Read before the answer, which is meant to change the model's value.
    const std::optional<QString> previous = textOfValue(model->value());
    // A model without a value differs from an empty text, so leaving an empty field for the first
    // time can still answer and validate it, and a mandatory one is then marked. If typing has
    // already answered the text, a commit on leaving ends here and the armed timer does the
    // validation.
    if (previous == text)
        co_return true;
    // Named: temporaries inside a co_await expression are not safe with this compiler.
    const Value given = toValue(text);
    co_await model->answer(given);
    if (!self)
        co_return true;
    if (!passDebounce) {
        armValidation(text, previous);
        co_return true;
    }
    // The check that a key left waiting is given up, because the validation runs right now.
    m_commitTimer.reset();
    co_await validate(text, previous);
    co_return true;
}

// Decides the error state from the model's value in three cases: a mandatory field without text is
// in error as required; a field without text or without a validator is not checked; any other text
// goes to the validator. An empty optional field therefore passes whatever its format.
void InputView::applyValidation() {
    const std::optional<QString> value = textOfValue(m_input->value());
    const bool empty = isEmptyText(value);
    if (empty && m_input->mandatory() == true) {
        m_input->setError(Value(QStringLiteral("true")));
        m_requiredShown = true;
        if (!m_ownErrorText)
            m_errorToPublish = QStringLiteral("Field required");
    } else if (!m_validator || empty) {
        // The field's own "required" goes once it is answered again, or the form would count the
        // answered field as alarming and never complete; an error the template set stays.
        if (empty || m_requiredShown)
            m_input->setError(Value(QStringLiteral("false")));
        m_requiredShown = false;
    } else {
        m_requiredShown = false;
        const bool valid = m_validator(*value);
        m_input->setError(Value(valid ? QStringLiteral("false") : QStringLiteral("true")));
        // The message is stored whether the text passed or not; the error flag set above carries
        // the result.
        if (!m_ownErrorText)
            m_errorToPublish = m_formatMessage;
    }
    m_input->setErrortext(toValue(m_errorToPublish));
}

// The texts are taken by value because the coroutine can be suspended after the caller's strings
// are gone. Once onChange is awaited no member of the view is used, so the view may go in the
// meantime.
QCoro::Task<> InputView::validate(std::optional<QString> text, std::optional<QString> previous) {
    const std::shared_ptr<InputModel> model = m_input;
    applyValidation();
    if (text != previous)
        co_await model->onChange();
}

// ---- Focus and keys

bool InputView::eventFilter(QObject* watched, QEvent* event) {
    // The events are only observed: they pass on to the base class, and the editor still handles
    // its own focus change.
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusIn)
            onFocusChange(true);
        else if (event->type() == QEvent::FocusOut)
            onFocusChange(false);
    }
    return WidgetView::eventFilter(watched, event);
}

void InputView::onFocusChange(bool focused) {
    m_focused = focused;
    update();
    // A read-only field changes its look with the focus but is neither marked as touched nor
    // committed.
    if (m_input->editable() == false)
        return;
    System* system = System::existing();
    if (focused) {
        if (!m_input->touched())
            m_input->setTouched(true);
        // While the field has the focus, the system can have its text committed through this hook.
        // The hook holds a weak pointer, so it may be called after the view is gone.
        if (system)
            system->setCommit(this, [self = QPointer<InputView>(this)] { return commitThrough(self); });
        return;
    }
    if (system)
        system->clearCommit(this);
    // The lambda captures nothing and gets its state as parameters. Parameters are copied into the
    // coroutine and live as long as it does, while captures would die with the temporary lambda at
    // the first suspension. The model's onFocusLost finishes before the commit starts, and the
    // view may have gone in between.
    [](QPointer<InputView> self, std::shared_ptr<InputModel> model) -> QCoro::Task<> {
        co_await model->onFocusLost();
        if (self)
            co_await self->commit(true);
    }(QPointer<InputView>(this), m_input);
}

void InputView::handleSubmit() {
    try {
        const std::optional<QString> key = m_input->keyboardinput();
        const QString word = key ? key->trimmed().toLower() : QString();
        // A missing or empty action key counts as "done". Clearing the focus sends a FocusOut
        // through eventFilter, which runs the commit on leaving.
        if (S::isNullOrEmpty(Value(word)) || word == QLatin1String("done") || word == QLatin1String("go") ||
            word == QLatin1String("search") || word == QLatin1String("send")) {
            if (m_editor)
                m_editor->clearFocus();
            return;
        }
        // Only "next" moves on; a word not known here leaves the focus where it is.
        if (word != QLatin1String("next") || !m_editor)
            return;
        // As a press of Tab: to the next field in the page's order.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(m_editor, &tab);
    } catch (const std::exception& e) {
        Log::debug(QString::fromUtf8(e.what()), kInputViewCaller);
    }
}

void InputView::onClear() {
    // setText does not pass through the formatters. If it changes the text, the controller's
    // listener has already started a delayed commit when the next line asks for a direct one,
    // which ends early if the model holds the empty text by then.
    m_input->ensureController().setText(QString());
    commit(true);
}

void InputView::toggleObscured() {
    // The switch goes through the model: onModelChange takes the new state into m_obscured, and
    // the rebuild sets the echo mode and the button.
    m_input->setObscure(Value(!m_obscured));
}

void InputView::onModelChange(const QString& property, const Value&) {
    if (!isMounted())
        return;
    const QString name = propertyOf(property);
    if (name == QLatin1String("value")) {
        const std::optional<QString> value = textOfValue(m_input->value());
        // The answer to a typed key comes back here as a change of the value. The controller
        // already holds that text, so there is no rebuild and the caret is not disturbed; only a
        // value set from elsewhere goes on.
        if (m_input->ensureController().text() != value.value_or(QString())) {
            markNeedsBuild();
            syncFromModel();
        }
        return;
    }
    if (name == QLatin1String("obscure"))
        if (const auto obscure = m_input->obscure())
            m_obscured = *obscure;
    // The controller takes the value at the rebuild: a change in the middle of an answer (touched,
    // dirty) comes before the answer's value.
    m_syncOnBuild = true;
    markNeedsBuild();
}

// ---- Layout

QColor InputView::textColor() const {
    // Being disabled wins over a colour set on the model, and the theme's colour is used only if
    // that one is missing or cannot be read.
    if (!m_input->enabled())
        return QColor::fromRgba(kDisabled);
    if (const auto argb = Color::of(m_input->textcolor()))
        return QColor::fromRgba(*argb);
    return ViewTheme::color(QStringLiteral("onbackground"));
}

std::optional<QString> InputView::errorText() const {
    return m_input->returnErrorText();
}

InputView::Metrics InputView::metrics(double width) const {
    Metrics m;
    m.font = QFont(TextStyles::themeFont());
    // At least one pixel, since QFont refuses a pixel size of 0 or less.
    m.font.setPixelSize(std::max(1, int(std::lround(m_input->size()))));
    m.lineHeight = QFontMetricsF(m.font).height();
    const bool dense = m_input->dense();
    m.padding = dense ? QMarginsF(12, 8, 12, 8) : QMarginsF(12, 16, 12, 16);
    m.leading = Icon::of(m_input->icon()) ? kIconGap + kIconSize + kIconGap : 0;
    m.trailing = m_suffix == Suffix::none ? 0 : kSuffixWidth;
    // The width left for the text. A field 200 wide with icon and suffix, not dense, has 200 - 12
    // - 12 - 44 - 40 = 92.
    const double inner = std::max(1.0, width - m.padding.left() - m.padding.right() - m.leading - m.trailing);
    int minLines = 1;
    int maxLines = 1;
    if (!m_obscured) {
        minLines = int(std::max<qint64>(1, m_input->lines().value_or(1)));
        maxLines = int(std::max<qint64>(1, m_input->maxlines().value_or(m_input->lines().value_or(1))));
    }
    int lines = 1;
    double linesHeight = m.lineHeight;
    if (m_text) {
        // The editor of several lines sets each line a whole number of pixels high, its leading
        // included, and counts its lines as shown only with a pixel to spare below them: on a field any
        // lower it scrolls its first line away and shows a scroll bar.
        const double editorLine = std::ceil(QFontMetricsF(m.font).lineSpacing());
        const QString text = m_text->toPlainText();
        const QRectF bounds = QFontMetricsF(m.font).boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap,
                                                                 text.isEmpty() ? QStringLiteral(" ") : text);
        // The small subtraction absorbs rounding in the measured height: 3.005 lines count as 3,
        // not as 4.
        lines = std::max(1, int(std::ceil(bounds.height() / editorLine - 0.01)));
        lines = m_input->expand() ? lines : std::clamp(lines, minLines, std::max(minLines, maxLines));
        linesHeight = lines * editorLine + 1;
    }
    m.lines = lines;
    m.fieldHeight = m.padding.top() + linesHeight + m.padding.bottom();
    if (const std::optional<QString> error = errorText()) {
        m.errorFont = m.font;
        m.errorFont.setPixelSize(int(kErrorSize));
        const QFontMetricsF fm(m.errorFont);
        // The 24 are the 12 pixels that paintEvent leaves free on each side of the message. Both
        // must use the same width, or the text would wrap differently from what was measured.
        const QRectF bounds =
            fm.boundingRect(QRectF(0, 0, std::max(1.0, width - 24), 1e6), Qt::TextWordWrap, *error);
        const int errorLines =
            std::clamp(int(std::ceil(bounds.height() / fm.height() - 0.01)), 1, kErrorLines);
        // Four pixels of gap, then the lines; a longer message gets room for kErrorLines lines at
        // most.
        m.errorHeight = 4 + errorLines * fm.height();
    }
    return m;
}

double InputView::fieldHeight(double width) const {
    const Metrics m = metrics(width);
    return m.fieldHeight + m.errorHeight;
}

std::unique_ptr<RenderBox> InputView::build(const BoxConstraints& constraints) {
    // The pointer leads into the render tree of the last build, which this build replaces. While
    // it is null, fieldRect finds no field, so nothing is painted, placed or hit.
    m_field = nullptr;
    if (!m_input->visible()) {
        if (m_editor)
            m_editor->hide();
        return offstage();
    }
    onLayout(constraints);
    if (std::exchange(m_syncOnBuild, false))
        syncFromModel();
    if (const auto obscure = m_input->obscure())
        m_obscured = *obscure;
    try {
        setFormatting();
    } catch (...) {
        // The editor is a widget of its own and would stay on screen although the field could not
        // be built, so it is hidden before the exception goes on.
        if (m_editor)
            m_editor->hide();
        throw;
    }
    // From here the order counts: setFormatting has chosen the keyboard text, multiline() reads
    // m_keyboard, and configureEditor needs the editor that ensureEditor leaves behind.
    m_keyboard = keyboardFor(m_keyboardText);
    m_action = actionFor(m_input->keyboardinput());
    ensureEditor(multiline());
    configureEditor();
    m_editor->show();

    m_expanding = m_input->expand();
    // A dense field adds 8 for the padding of 4 on each side that is wrapped around it below.
    const double margins =
        m_input->marginInsets().left + m_input->marginInsets().right + (m_input->dense() ? 8 : 0);
    double width = m_input->width().value_or(200);
    // An expanding field without a width of its own takes what its parent offers. With 400 on
    // offer, margins of 10 on both sides and a dense field, that is 400 - 20 - 8 = 372.
    if (m_expanding && !m_input->width())
        width = constraints.hasBoundedWidth() ? constraints.maxWidth - margins : 200;
    auto leaf = std::make_unique<RenderLeaf>(Size{std::max(0.0, width), 0});
    const double fill = m_expanding && constraints.hasBoundedHeight()
                            ? constraints.maxHeight - m_input->marginInsets().top -
                                  m_input->marginInsets().bottom - (m_input->dense() ? 8 : 0)
                            : 0;
    // The height is asked for with the width the layout settles on, since wrapping depends on it.
    // A fill of 0 sets no minimum; otherwise the field is at least as high as the space on offer.
    leaf->setHeightForWidth([this, fill](double w) { return std::max(fieldHeight(w), fill); });
    // Kept before the leaf moves into the tree; moving the unique_ptr does not change the object's
    // address.
    m_field = leaf.get();
    std::unique_ptr<RenderBox> node = std::move(leaf);
    if (m_input->dense())
        node = std::make_unique<RenderPadding>(EdgeInsets{4, 4, 4, 4}, std::move(node));
    node = addMargins(std::move(node), m_input->marginTop(), m_input->marginRight(), m_input->marginBottom(),
                      m_input->marginLeft());
    return applyConstraints(std::move(node), m_input->constraints());
}

std::optional<QRectF> InputView::fieldRect() const {
    const std::optional<QRectF> all = rectOf(m_field);
    if (!all)
        return std::nullopt;
    const Metrics m = metrics(all->width());
    // The error lines belong to the laid-out box but not to the field. An expanding box of 100
    // with 20 of error leaves a field of 80; otherwise the measured height counts.
    const double height = m_expanding ? all->height() - m.errorHeight : m.fieldHeight;
    return QRectF(all->topLeft(), QSizeF(all->width(), std::max(0.0, height)));
}

std::optional<QRectF> InputView::suffixRect() const {
    const std::optional<QRectF> field = fieldRect();
    if (!field || m_suffix == Suffix::none)
        return std::nullopt;
    // The same width that metrics() keeps free as trailing space, so the text does not run under
    // the button. It is both the area painted and the area that takes the click.
    return QRectF(field->right() - kSuffixWidth, field->top(), kSuffixWidth, field->height());
}

void InputView::placeEditor() {
    const std::optional<QRectF> field = fieldRect();
    if (!m_editor || !field)
        return;
    const Metrics m = metrics(field->width());
    const double left = field->left() + m.padding.left() + m.leading;
    const double right = field->right() - m.padding.right() - m.trailing;
    QRectF area;
    if (m_line) {
        // One line is centred on the field and gets at least the height its size hint asks for, so
        // that the glyphs are not cut. The editor of several lines fills the space inside the
        // padding instead.
        const double height = std::max(m.lineHeight + 2, double(m_line->sizeHint().height()));
        area = QRectF(left, field->center().y() - height / 2, right - left, height);
    } else {
        area = QRectF(left, field->top() + m.padding.top(), right - left,
                      field->height() - m.padding.top() - m.padding.bottom());
    }
    // toAlignedRect rounds outwards to whole pixels, so the editor does not lose the spare pixel
    // that metrics() adds for it.
    m_editor->setGeometry(area.toAlignedRect());
}

void InputView::layoutCompleted() {
    placeEditor();
}

void InputView::resizeEvent(QResizeEvent* event) {
    WidgetView::resizeEvent(event);
    placeEditor();
}

// ---- Painting

QColor InputView::borderColor() const {
    const bool underline =
        m_input->border() == QLatin1String("bottom") || m_input->border() == QLatin1String("underline");
    // The first match wins: disabled, error, focus, the colour set on the model, the theme's
    // outline. A disabled underlined field that is also read-only skips the first case and keeps
    // its ordinary line colour.
    if (!m_input->enabled() && !(underline && m_input->editable() == false))
        return QColor::fromRgba(kDisabled);
    if (m_input->returnErrorState())
        return ViewTheme::color(QStringLiteral("error"));
    if (m_focused)
        return ViewTheme::color(QStringLiteral("primary"));
    if (const auto argb = Color::of(m_input->bordercolor()))
        return QColor::fromRgba(*argb);
    return ViewTheme::color(QStringLiteral("outline"));
}

void InputView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    const std::optional<QRectF> found = fieldRect();
    if (!found)
        return;
    const QRectF field = *found;
    const Metrics m = metrics(field.width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QString border = m_input->border();
    const bool underline = border == QLatin1String("bottom") || border == QLatin1String("underline");
    const double radius = underline ? 0 : std::max(0.0, m_input->radius());
    const double width = border == QLatin1String("none") ? 0 : std::max(0.0, m_input->borderwidth());
    QPainterPath outline;
    // A pen paints half its width on either side of the path, so the path is drawn in by half the
    // border: with a border of 2 it runs 1 pixel inside the field.
    outline.addRoundedRect(field.adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);
    painter.fillPath(outline, QColor::fromRgba(m_input->setFieldColor(themeRole)));

    // The label: inside the field while it is empty and unfocused, else floating on its top edge.
    const std::optional<QString> hint = m_input->hint();
    QRectF labelGap;
    const bool hasText = !m_input->ensureController().text().isEmpty();
    const QColor hintColor = QColor::fromRgba(m_input->setErrorHintColor(themeRole));
    if (!m_input->dense() && hint && !hint->isEmpty()) {
        const bool floating = m_focused || hasText;
        QFont font = m.font;
        if (floating)
            font.setPixelSize(std::max(1, font.pixelSize() - 2));
        const QFontMetricsF fm(font);
        const double x = field.left() + m.padding.left() + (floating ? 0 : m.leading);
        const double textWidth =
            std::min(fm.horizontalAdvance(*hint), field.width() - (x - field.left()) - 8);
        // Three places for the label: floating on an outlined field it is centred on the top edge,
        // half of it above the field; floating on an underlined field it sits 2 pixels below the
        // top; at rest it is centred in the height.
        const QRectF box =
            floating && !underline ? QRectF(x, field.top() - fm.height() / 2, textWidth, fm.height())
            : floating             ? QRectF(x, field.top() + 2, textWidth, fm.height())
                                   : QRectF(x, field.center().y() - fm.height() / 2, textWidth, fm.height());
        // The stretch of border behind the floating label, with 4 pixels to spare on each side, is
        // left out below so that the line does not cross the text.
        if (floating && !underline)
            labelGap = box.adjusted(-4, 0, 4, 0);
        painter.setFont(font);
        painter.setPen(m_focused && !m_input->returnErrorState() ? ViewTheme::color(QStringLiteral("primary"))
                                                                 : hintColor);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         fm.elidedText(*hint, Qt::ElideRight, std::max(0.0, textWidth)));
    }

    if (width > 0) {
        // Saved so that the clip for the label's gap ends with the border; the icon, suffix and
        // error after it are drawn without it.
        painter.save();
        if (!labelGap.isEmpty()) {
            QRegion region(rect());
            painter.setClipRegion(region.subtracted(QRegion(labelGap.toAlignedRect())));
        }
        // Focus thickens an outline to at least 2 pixels, while an underline keeps its width.
        QPen pen(borderColor(), m_focused && !underline ? std::max(width, 2.0) : width);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (underline)
            painter.drawLine(QPointF(field.left(), field.bottom() - width / 2),
                             QPointF(field.right(), field.bottom() - width / 2));
        else
            painter.drawPath(outline);
        painter.restore();
    }

    QFont glyphs(Icon::fontFamily());
    if (const auto icon = Icon::of(m_input->icon())) {
        glyphs.setPixelSize(int(kIconSize));
        painter.setFont(glyphs);
        painter.setPen(hintColor);
        const char32_t code = icon->codePoint();
        painter.drawText(
            QRectF(field.left() + kIconGap, field.center().y() - kIconSize / 2, kIconSize, kIconSize),
            Qt::AlignCenter, QString::fromUcs4(&code, 1));
    }
    if (const std::optional<QRectF> suffix = suffixRect()) {
        QColor color = textColor();
        color.setAlphaF(0.7f);
        glyphs.setPixelSize(int(kSuffixSize));
        painter.setFont(glyphs);
        painter.setPen(color);
        const char32_t code = m_suffix == Suffix::clear          ? 0xe14c
                              : m_suffix == Suffix::showPassword ? 0xe8f4
                                                                 : 0xe8f5;
        painter.drawText(*suffix, Qt::AlignCenter, QString::fromUcs4(&code, 1));
    }
    if (const std::optional<QString> error = errorText()) {
        painter.setFont(m.errorFont);
        painter.setPen(ViewTheme::color(QStringLiteral("error")));
        // The mirror of the error measures in metrics(): 12 pixels free on each side and a gap of
        // 4 above the text.
        const QRectF area(field.left() + 12, field.bottom() + 4, field.width() - 24, m.errorHeight - 4);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *error);
    }
}

void InputView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The button is tested before the field because it lies inside the field's rectangle; the
        // other way round, a click on it would only set the focus.
        if (const std::optional<QRectF> suffix = suffixRect();
            suffix && suffix->contains(event->position())) {
            if (m_suffix == Suffix::clear)
                onClear();
            else
                toggleObscured();
            event->accept();
            return;
        }
        // The editor covers only the inner part of the field, so a click on the padding, the icon
        // or the label arrives here and is turned into focus for the editor.
        if (const std::optional<QRectF> field = fieldRect();
            field && field->contains(event->position()) && m_editor && m_editor->isEnabled()) {
            m_editor->setFocus(Qt::MouseFocusReason);
            event->accept();
            return;
        }
    }
    WidgetView::mousePressEvent(event);
}

} // namespace vyn
