#pragma once

#include "widgets/field/decorated_field_view.h"

#include <QCoroTask>
#include <QListView>
#include <QPointer>

class QLineEdit;

namespace vyn {

class OptionModel;
class SuggestionList;
class TimerHandle;
class TypeaheadModel;

/// Draws a typeahead: a one-line text field with a drop-down arrow in the field's frame. Typing opens,
/// after a pause of 300 milliseconds, a box of suggestions under the field (the options that match the
/// text first); choosing one answers its value and the field shows its text. Up and Down move through
/// the suggestions, Enter takes the one marked (else the typed text: with `inputenabled` as the value
/// itself, otherwise as the first option whose value holds it), Escape closes the box. The box closes
/// too when the field loses the focus or its page goes. While the field has the focus its commit is the
/// system's commit hook: leaving the field puts the chosen option's text back unless free text is
/// allowed.
class TypeaheadView final : public DecoratedFieldView {
public:
    /// The pause after typing before the suggestions are asked for.
    static constexpr qint64 kSuggestionDelayMs = 300;

    explicit TypeaheadView(std::shared_ptr<TypeaheadModel> model, QWidget* parent = nullptr);
    ~TypeaheadView() override;

    TypeaheadModel* typeahead() const { return m_typeahead.get(); }
    QLineEdit* lineEdit() const { return m_line; }
    /// The suggestions box (a child of the page's view), or null before the first suggestions.
    QListView* suggestionsBox() const { return m_box; }
    bool suggestionsShown() const;
    /// The labels of the suggestions listed now.
    QStringList suggestionTexts() const;
    /// The row marked in the box (moved by Up and Down), or -1.
    int markedSuggestion() const;
    /// Chooses the suggestion at `row`, as a click on it does.
    void chooseSuggestion(int row);
    OptionModel* selectedOption() const { return m_selected.get(); }
    bool inputMode() const { return m_inputMode; }

    /// Takes text from the field (Enter, or typing with `inputenabled`).
    void inputSelection(const QString& text);
    /// The user chose `option`.
    QCoro::Task<> changedDropDownItem(std::shared_ptr<OptionModel> option);
    /// The field's text is trimmed; without free text it goes back to the chosen option's text.
    QCoro::Task<bool> commit();

    void onModelChange(const QString& property, const Value& value) override;

protected:
    void configure() override;
    QWidget* editor() const override;
    void hideEditor() override;
    double trailingSpace() const override { return 28; }
    void paintContent(QPainter& painter, const QRectF& field) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void layoutCompleted() override;

private:
    void buildOptions();
    void showSuggestions();
    void hideSuggestions();
    void placeSuggestions();
    /// Marks the row `step` rows from the marked one (opening the box first when it is closed).
    void moveMark(int step);
    void onFocusChange(bool focused);
    /// The text the field shows for what the typeahead holds.
    QString heldText();

    std::shared_ptr<TypeaheadModel> m_typeahead;
    QLineEdit* m_line = nullptr;
    QPointer<QListView> m_box;
    SuggestionList* m_list = nullptr;
    std::shared_ptr<OptionModel> m_selected;
    std::shared_ptr<OptionModel> m_freeText;
    bool m_inputMode = false;
    // The focus came with a click: that click selects the text rather than placing the caret.
    bool m_selectOnPress = false;
    std::unique_ptr<TimerHandle> m_suggestTimer;
    /// The widgets between the field and the box's host, watched for moves while the box is shown.
    QList<QPointer<QWidget>> m_followed;
};

} // namespace vyn
