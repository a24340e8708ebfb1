/*
 * Joins a line edit with a box of suggestions that lies in the page's view. Edits start a timer
 * that opens the box; a click, Enter or free text ends in changedDropDownItem(), which awaits the
 * model's choose() and then asks for a rebuild. configure() works out the selected option again
 * and writes its text into the line unless the user is typing. The line's modified flag carries
 * that distinction, so each path that takes or drops the typed text has to treat it with care. The
 * event filter handles focus and keys of the line and moves of the widgets around the field.
 */
#include "widgets/typeahead/typeahead_view.h"

#include "helper/clock.h"
#include "helper/s.h"
#include "observable/color.h"
#include "system/system.h"
#include "views/overlay_view.h"
#include "views/view_theme.h"
#include "widgets/options/option_label_view.h"
#include "widgets/text/text_model.h"
#include "widgets/text/text_paragraph.h"
#include "widgets/typeahead/typeahead_model.h"

#include <QAbstractListModel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace vyn {

/// The suggestions as rows of the box: only the rows in sight are asked for their text, so a list of
/// many options costs its ordering, not a widget item per option.
class SuggestionList final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setOptions(std::vector<std::shared_ptr<OptionModel>> options) {
        // The reset tells the attached box to forget its current index, so no row is marked after
        // the options are replaced.
        beginResetModel();
        m_options = std::move(options);
        endResetModel();
    }
    const std::vector<std::shared_ptr<OptionModel>>& options() const { return m_options; }

    int rowCount(const QModelIndex& parent) const override {
        // The list is flat: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : int(m_options.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(m_options.size()))
            return {};
        const OptionModel* option = m_options[std::size_t(index.row())].get();
        if (role == Qt::DisplayRole) {
            // Measured by the box for its rows: a served label of megabytes held the window still.
            const QString text = TextParagraph::cutText(option->displayText());
            return text.isEmpty() ? QStringLiteral(" ") : text;
        }
        // The delegate gets a bare pointer as a number. It stays valid as long as m_options holds
        // the option, so it must not be kept beyond a reset of the list.
        if (role == OptionLabelDelegate::optionRole)
            return QVariant::fromValue(quintptr(option));
        return {};
    }

private:
    std::vector<std::shared_ptr<OptionModel>> m_options;
};

namespace {

// The view is passed by value, so the coroutine's own frame holds the guarded pointer and does not
// depend on the lambda that started it. A view that is gone answers true.
QCoro::Task<bool> commitTypeahead(QPointer<TypeaheadView> view) {
    if (!view)
        co_return true;
    co_return co_await view->commit();
}

/// The widget the suggestions box lies in: the page's view, so that the box goes with its page.
QWidget* suggestionsHost(QWidget* view) {
    for (QWidget* widget = view->parentWidget(); widget; widget = widget->parentWidget())
        if (dynamic_cast<IOverlayHost*>(widget))
            return widget;
    // Without an overlay host among the parents, the box goes into the window.
    return view->window();
}

} // namespace

TypeaheadView::TypeaheadView(std::shared_ptr<TypeaheadModel> model, QWidget* parent)
    : DecoratedFieldView(model, parent)
    , m_typeahead(std::move(model)) {
    m_line = new QLineEdit(this);
    m_line->setFrame(false);
    m_line->setFont(textFont());
    // Focus, arrow keys and Escape of the line are handled in eventFilter(), which depends on
    // this.
    m_line->installEventFilter(this);
    m_line->hide();
    connect(m_line, &QLineEdit::textEdited, this, [this](const QString& text) {
        // With free text each non-empty edit is taken as the value at once, without waiting for
        // the suggestions.
        if (m_typeahead->inputenabled())
            inputSelection(text);
        // The callback may outlive the view, hence the guarded pointer. The focus check keeps a
        // field that was left during the pause from opening its box.
        m_suggestTimer =
            Clock::instance().singleShot(kSuggestionDelayMs, [self = QPointer<TypeaheadView>(this)] {
                if (self && self->m_line->hasFocus())
                    self->showSuggestions();
            });
    });
    connect(m_line, &QLineEdit::returnPressed, this, [this] {
        // Enter prefers a marked row; with the box closed or no row marked, the typed text is
        // taken.
        const int marked = markedSuggestion();
        if (suggestionsShown() && marked >= 0) {
            chooseSuggestion(marked);
            return;
        }
        hideSuggestions();
        inputSelection(m_line->text());
    });
}

TypeaheadView::~TypeaheadView() {
    if (System* system = System::existing())
        system->clearCommit(this);
    // The box is a child of the host, not of this view, so Qt does not delete it along with the
    // view. The guarded pointer is null when the host has already deleted it.
    if (m_box)
        delete m_box.data();
}

QWidget* TypeaheadView::editor() const {
    return m_line;
}

void TypeaheadView::hideEditor() {
    m_line->hide();
    hideSuggestions();
}

// Finds the option behind the model's value. Free text comes first, but only while the model still
// holds it: after typing "abc" the free option is selected, and once the value becomes "7" the
// comparison fails and the listed options are searched. With no match m_selected stays null and
// heldText() shows the raw value.
void TypeaheadView::buildOptions() {
    m_selected.reset();
    const bool editable = m_typeahead->editable() != false && m_typeahead->enabled();
    const std::optional<QString> value = S::toStr(m_typeahead->value());
    if (editable && m_inputMode && m_freeText && m_freeText->value() == value)
        m_selected = m_freeText;
    if (!m_selected) {
        for (const auto& option : m_typeahead->options())
            if (option->hasValue(value))
                m_selected = option;
    }
}

QString TypeaheadView::heldText() {
    if (m_selected)
        return m_typeahead->extractText(m_selected.get());
    // A value no option carries (typed free text, a choice a reload dropped) shows as it is: what the
    // field shows is what it holds and posts.
    return m_typeahead->heldText().value_or(QString());
}

void TypeaheadView::configure() {
    buildOptions();
    // Must come before the palette is built: extractText() may give the model a text colour, which
    // is read below.
    const QString text = heldText();
    // While the user types, the field keeps what was typed; a build from outside shows what is held.
    if (m_line->text() != text && !(m_line->hasFocus() && m_line->isModified())) {
        // setText() does not emit textEdited, so showing the held text neither takes input nor
        // starts the timer. It also clears the modified flag.
        m_line->setText(text);
        m_line->setCursorPosition(int(text.size()));
    }
    m_line->setPlaceholderText(m_typeahead->hint().value_or(QString()));
    m_line->setEnabled(m_typeahead->enabled());
    QPalette palette = m_line->palette();
    QColor colour = ViewTheme::color(QStringLiteral("onbackground"));
    if (const std::optional<quint32> own = Color::of(m_typeahead->textcolor()))
        colour = QColor::fromRgba(*own);
    // Comes last so that a disabled field looks disabled even when it has a colour of its own.
    if (!m_typeahead->enabled())
        colour = ViewTheme::color(QStringLiteral("surfacevariant"));
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::PlaceholderText, hintColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    m_line->setPalette(palette);
    m_line->show();
    if (suggestionsShown() && !m_typeahead->enabled())
        hideSuggestions();
}

void TypeaheadView::onModelChange(const QString& property, const Value& value) {
    // A new result of the source replaces the options under the open box: it lists the new ones with
    // no row marked, so Enter or a click never answers an option that is gone or now holds another row.
    if (property == QLatin1String("options") && suggestionsShown()) {
        m_list->setOptions(m_typeahead->suggestions(m_line->text()));
        // The number of rows may have changed, and the height of the box follows from it.
        placeSuggestions();
    }
    DecoratedFieldView::onModelChange(property, value);
}

void TypeaheadView::paintContent(QPainter& painter, const QRectF& field) {
    // The drop-down arrow at the end of the field.
    const QPointF tip(field.right() - 20, field.center().y() + 3);
    QPolygonF arrow;
    // With the field's right edge at 200 and its centre at y 30, the tip is at (180, 33) and the
    // upper corners are at (175, 28) and (185, 28).
    arrow << QPointF(tip.x() - 5, tip.y() - 5) << QPointF(tip.x() + 5, tip.y() - 5) << tip;
    painter.setPen(Qt::NoPen);
    painter.setBrush(hintColor());
    painter.drawPolygon(arrow);
}

void TypeaheadView::mousePressEvent(QMouseEvent* event) {
    const std::optional<QRectF> field = fieldRect();
    // The arrow's area is the last 40 pixels of the field, the trailing space of 28 plus 12: with
    // the right edge at 200, x must be above 160. Other presses are ignored and so go on to the
    // parent widget.
    if (event->button() == Qt::LeftButton && field && m_typeahead->enabled() &&
        event->position().x() > field->right() - trailingSpace() - 12 && field->contains(event->position())) {
        suggestionsShown() ? hideSuggestions() : showSuggestions();
        event->accept();
        return;
    }
    event->ignore();
}

void TypeaheadView::hideEvent(QHideEvent* event) {
    // The box lies in the page's view: it must not stay over the page when the field goes.
    hideSuggestions();
    DecoratedFieldView::hideEvent(event);
}

void TypeaheadView::moveEvent(QMoveEvent* event) {
    DecoratedFieldView::moveEvent(event);
    if (suggestionsShown())
        placeSuggestions();
}

void TypeaheadView::layoutCompleted() {
    DecoratedFieldView::layoutCompleted();
    if (suggestionsShown())
        placeSuggestions();
}

bool TypeaheadView::suggestionsShown() const {
    return m_box && m_box->isVisible();
}

// Hiding the box does not empty the list, so the texts of the last suggestions are still answered
// after it closes.
QStringList TypeaheadView::suggestionTexts() const {
    QStringList out;
    if (!m_list)
        return out;
    for (const auto& option : m_list->options())
        out.append(option->displayText());
    return out;
}

int TypeaheadView::markedSuggestion() const {
    return m_box && m_box->currentIndex().isValid() ? m_box->currentIndex().row() : -1;
}

void TypeaheadView::showSuggestions() {
    if (!fieldRect() || !m_typeahead->enabled())
        return;
    // The box is built at the first need and then reused; later calls just refill and place it.
    if (!m_box) {
        m_box = new QListView(suggestionsHost(this));
        m_list = new SuggestionList(m_box);
        m_box->setModel(m_list);
        // The focus must stay in the line: if a click on the box took it, onFocusChange(false)
        // would hide the box before the click could choose a row.
        m_box->setFocusPolicy(Qt::NoFocus);
        m_box->setFont(textFont());
        // Every row is one line: the box lays out only the rows in sight.
        m_box->setUniformItemSizes(true);
        m_box->setItemDelegate(new OptionLabelDelegate(m_box));
        m_box->setSelectionMode(QAbstractItemView::SingleSelection);
        QPalette palette = m_box->palette();
        palette.setColor(QPalette::Highlight, ViewTheme::color(QStringLiteral("primary")));
        palette.setColor(QPalette::HighlightedText, ViewTheme::color(QStringLiteral("onprimary")));
        m_box->setPalette(palette);
        connect(m_box.data(), &QListView::clicked, this,
                [this](const QModelIndex& index) { chooseSuggestion(index.row()); });
    }
    // Filling comes before placing, because the height depends on the number of rows.
    m_list->setOptions(m_typeahead->suggestions(m_line->text()));
    placeSuggestions();
    m_box->raise();
    m_box->show();
    // The box lies in the page's view, not in what scrolls the field: it follows every move of the
    // widgets between the two.
    for (QWidget* around = m_followed.isEmpty() ? parentWidget() : nullptr;
         around && around != m_box->parentWidget(); around = around->parentWidget()) {
        // While the box is open m_followed is normally filled, so refreshing the suggestions does
        // not walk the parents again; hideSuggestions() empties it.
        around->installEventFilter(this);
        m_followed.append(around);
    }
}

void TypeaheadView::placeSuggestions() {
    const std::optional<QRectF> field = fieldRect();
    QWidget* host = m_box ? m_box->parentWidget() : nullptr;
    if (!field || !host)
        return;
    // The box is positioned in its host's coordinates, not in those of this view.
    const QPoint below = mapTo(host, field->bottomLeft().toPoint());
    const int rows = std::min(m_list->rowCount({}), 6);
    // An empty list has no row to measure, so 24 stands in. Ten rows of 20 give a height of 6 * 20
    // + 4 = 124, and the box scrolls; no rows give 4, raised to 8.
    const int rowHeight = m_box->sizeHintForRow(0) > 0 ? m_box->sizeHintForRow(0) : 24;
    m_box->setGeometry(below.x(), below.y() + 2, int(field->width()), std::max(rows * rowHeight + 4, 8));
}

void TypeaheadView::hideSuggestions() {
    if (m_box)
        m_box->hide();
    // Releases the pending suggestion timer together with the box, also when no box has been
    // created yet.
    m_suggestTimer.reset();
    for (const QPointer<QWidget>& around : std::as_const(m_followed))
        if (around)
            around->removeEventFilter(this);
    m_followed.clear();
}

void TypeaheadView::moveMark(int step) {
    if (!suggestionsShown()) {
        showSuggestions();
        // Opening does nothing without a field rectangle or when the model is disabled, so the
        // result is checked.
        if (!suggestionsShown())
            return;
    }
    const int count = m_list->rowCount({});
    if (count == 0)
        return;
    const int marked = markedSuggestion();
    // With five rows and none marked, Down marks row 0 and Up marks row 4. From row 4 a further
    // Down stays there: the mark does not wrap round.
    const int next = marked < 0 ? (step > 0 ? 0 : count - 1) : std::clamp(marked + step, 0, count - 1);
    const QModelIndex index = m_list->index(next);
    m_box->setCurrentIndex(index);
    m_box->scrollTo(index);
}

void TypeaheadView::chooseSuggestion(int row) {
    if (!m_list || row < 0 || row >= m_list->rowCount({}))
        return;
    // A copy, because the option must outlive a change of the list while the choice is being
    // carried out.
    const std::shared_ptr<OptionModel> option = m_list->options()[std::size_t(row)];
    hideSuggestions();
    // Without this configure() would take the line as still being typed in and keep the typed text
    // instead of the chosen one.
    m_line->setModified(false);
    changedDropDownItem(option);
}

void TypeaheadView::inputSelection(const QString& text) {
    if (text.isEmpty())
        return;
    if (m_typeahead->inputenabled()) {
        // The typed text becomes both value and label of an option without a parent, so that
        // choosing and showing it work as for a listed option. The modified flag is left set here,
        // so that a rebuild during typing does not rewrite the line.
        TextModel::Options face;
        face.value = text;
        OptionModel::Options free;
        free.value = text;
        free.label = std::make_shared<TextModel>(nullptr, QString(), face);
        m_freeText = std::make_shared<OptionModel>(nullptr, QString(), free);
        m_inputMode = true;
        changedDropDownItem(m_freeText);
        return;
    }
    // The typed text is only a search here, so the rebuild may replace it, whether or not an
    // option is found.
    m_line->setModified(false);
    const QString wanted = text.toLower();
    for (const auto& option : m_typeahead->options()) {
        // Searches the options' values, not their labels or tags, and takes the first hit in list
        // order: "ber" finds the value "Berlin".
        if (option->value().value_or(QString()).toLower().contains(wanted)) {
            changedDropDownItem(option);
            return;
        }
    }
    // A text that matches no option answers nothing: the choice stays as it was.
    markNeedsBuild();
}

QCoro::Task<> TypeaheadView::changedDropDownItem(std::shared_ptr<OptionModel> option) {
    if (!option)
        co_return;
    // The view may be destroyed while the choice is awaited. The local copy keeps the model alive
    // until then, and the view is touched again only if it still exists.
    const QPointer<TypeaheadView> self(this);
    const std::shared_ptr<TypeaheadModel> model = m_typeahead;
    co_await model->choose(option);
    if (self)
        self->markNeedsBuild();
}

QCoro::Task<bool> TypeaheadView::commit() {
    QString text = m_line->text().trimmed();
    if (!m_typeahead->inputenabled()) {
        // The value may have changed since the last build, so the selection is worked out again
        // before its text is used.
        buildOptions();
        text = heldText();
    }
    m_line->setModified(false);
    if (m_line->text() != text)
        m_line->setText(text);
    co_return true;
}

void TypeaheadView::onFocusChange(bool focused) {
    // Comes before the check for editable, so that a box opened on a field that cannot be edited
    // closes too.
    if (!focused)
        hideSuggestions();
    if (m_typeahead->editable() == false)
        return;
    if (focused) {
        m_line->selectAll();
        if (System* system = System::existing())
            system->setCommit(this, [self = QPointer<TypeaheadView>(this)] { return commitTypeahead(self); });
        return;
    }
    // The task is not awaited, but commit() has no suspension point and has therefore finished
    // when this returns.
    commit();
}

bool TypeaheadView::eventFilter(QObject* watched, QEvent* event) {
    // These are the widgets from m_followed: when one of them moves or changes size, the field may
    // move within the host without getting a move event of its own.
    if (watched != m_line && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (suggestionsShown())
            placeSuggestions();
        return DecoratedFieldView::eventFilter(watched, event);
    }
    if (watched == m_line) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The focus event arrives before the press that caused it, so the flag is ready when
            // MouseButtonPress comes.
            m_selectOnPress = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
            onFocusChange(true);
            break;
        case QEvent::FocusOut:
            m_selectOnPress = false;
            onFocusChange(false);
            break;
        case QEvent::MouseButtonPress:
            // The click that brings the focus selects the whole text, so typing replaces the choice
            // shown rather than adding to it.
            if (std::exchange(m_selectOnPress, false) && m_typeahead->editable() != false) {
                m_line->selectAll();
                // The press is consumed: passed on, it would place the caret and drop the
                // selection. The flag is now cleared, so the next press places the caret as usual.
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && suggestionsShown()) {
                hideSuggestions();
                return true;
            }
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                moveMark(key->key() == Qt::Key_Down ? 1 : -1);
                // The arrow keys are kept from the line even when the mark could not move.
                return true;
            }
            break;
        }
        case QEvent::ShortcutOverride: {
            // Escape closes the box before it can close the page.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && suggestionsShown()) {
                // Accepting the override makes Qt deliver Escape as an ordinary key press instead
                // of a shortcut; the KeyPress case above then closes the box.
                event->accept();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return DecoratedFieldView::eventFilter(watched, event);
}

} // namespace vyn
