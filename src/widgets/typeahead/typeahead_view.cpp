#include "widgets/typeahead/typeahead_view.h"

#include "helper/clock.h"
#include "helper/s.h"
#include "observable/color.h"
#include "system/system.h"
#include "views/view_theme.h"
#include "widgets/text/text_model.h"
#include "widgets/typeahead/typeahead_model.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>

namespace vyn {

namespace {

QCoro::Task<bool> commitTypeahead(QPointer<TypeaheadView> view) {
    if (!view)
        co_return true;
    co_return co_await view->commit();
}

} // namespace

TypeaheadView::TypeaheadView(std::shared_ptr<TypeaheadModel> model, QWidget* parent)
    : DecoratedFieldView(model, parent)
    , m_typeahead(std::move(model)) {
    m_line = new QLineEdit(this);
    m_line->setFrame(false);
    m_line->setFont(textFont());
    m_line->installEventFilter(this);
    m_line->hide();
    connect(m_line, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_typeahead->inputenabled())
            inputSelection(text);
        m_suggestTimer =
            Clock::instance().singleShot(kSuggestionDelayMs, [self = QPointer<TypeaheadView>(this)] {
                if (self)
                    self->showSuggestions();
            });
    });
    connect(m_line, &QLineEdit::returnPressed, this, [this] {
        hideSuggestions();
        inputSelection(m_line->text());
    });
}

TypeaheadView::~TypeaheadView() {
    if (System* system = System::existing())
        system->clearCommit(this);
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

void TypeaheadView::buildOptions() {
    m_selected.reset();
    const bool editable = m_typeahead->editable() != false && m_typeahead->enabled();
    if (editable && m_inputMode && m_freeText)
        m_selected = m_freeText;
    const std::optional<QString> value = S::toStr(m_typeahead->value());
    if (!m_selected) {
        for (const auto& option : m_typeahead->options())
            if (option->value() == value)
                m_selected = option;
    }
    if (!m_selected && !m_typeahead->options().empty())
        m_selected = m_typeahead->options().front();
}

void TypeaheadView::configure() {
    buildOptions();
    const QString text = m_typeahead->extractText(m_selected.get());
    if (m_line->text() != text)
        m_line->setText(text);
    m_line->setCursorPosition(int(text.size()));
    m_line->setPlaceholderText(m_typeahead->hint().value_or(QString()));
    m_line->setEnabled(m_typeahead->enabled());
    QPalette palette = m_line->palette();
    QColor colour = ViewTheme::color(QStringLiteral("onbackground"));
    if (const std::optional<quint32> own = Color::of(m_typeahead->textcolor()))
        colour = QColor::fromRgba(*own);
    if (!m_typeahead->enabled())
        colour = ViewTheme::color(QStringLiteral("surfacevariant"));
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::PlaceholderText, hintColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    m_line->setPalette(palette);
    m_line->show();
}

void TypeaheadView::paintContent(QPainter& painter, const QRectF& field) {
    // The drop-down arrow at the end of the field.
    const QPointF tip(field.right() - 20, field.center().y() + 3);
    QPolygonF arrow;
    arrow << QPointF(tip.x() - 5, tip.y() - 5) << QPointF(tip.x() + 5, tip.y() - 5) << tip;
    painter.setPen(Qt::NoPen);
    painter.setBrush(hintColor());
    painter.drawPolygon(arrow);
}

void TypeaheadView::mousePressEvent(QMouseEvent* event) {
    const std::optional<QRectF> field = fieldRect();
    if (event->button() == Qt::LeftButton && field && m_typeahead->enabled() &&
        event->position().x() > field->right() - trailingSpace() - 12 && field->contains(event->position())) {
        suggestionsShown() ? hideSuggestions() : showSuggestions();
        event->accept();
        return;
    }
    event->ignore();
}

bool TypeaheadView::suggestionsShown() const {
    return m_box && m_box->isVisible();
}

QStringList TypeaheadView::suggestionTexts() const {
    QStringList out;
    if (!m_box)
        return out;
    for (int i = 0; i < m_box->count(); ++i)
        out.append(m_box->item(i)->text());
    return out;
}

void TypeaheadView::showSuggestions() {
    QWidget* top = window();
    const std::optional<QRectF> field = fieldRect();
    if (!top || !field)
        return;
    if (!m_box) {
        m_box = new QListWidget(top);
        m_box->setFocusPolicy(Qt::NoFocus);
        m_box->setFont(textFont());
        connect(m_box.data(), &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { chooseSuggestion(m_box->row(item)); });
    }
    m_listed = m_typeahead->suggestions(m_line->text());
    m_box->clear();
    for (const auto& option : m_listed) {
        const QString text = option->displayText();
        m_box->addItem(text.isEmpty() ? QStringLiteral(" ") : text);
    }
    const QPoint below = mapTo(top, field->bottomLeft().toPoint());
    const int rows = std::min(int(m_listed.size()), 6);
    const int height = rows * (m_box->sizeHintForRow(0) > 0 ? m_box->sizeHintForRow(0) : 24) + 4;
    m_box->setGeometry(below.x(), below.y() + 2, int(field->width()), std::max(height, 8));
    m_box->raise();
    m_box->show();
}

void TypeaheadView::hideSuggestions() {
    if (m_box)
        m_box->hide();
}

void TypeaheadView::chooseSuggestion(int row) {
    if (row < 0 || row >= int(m_listed.size()))
        return;
    hideSuggestions();
    changedDropDownItem(m_listed[std::size_t(row)]);
}

void TypeaheadView::inputSelection(const QString& text) {
    if (text.isEmpty())
        return;
    if (m_typeahead->inputenabled()) {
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
    const QString wanted = text.toLower();
    for (const auto& option : m_typeahead->options()) {
        if (option->value().value_or(QString()).toLower().contains(wanted)) {
            changedDropDownItem(option);
            return;
        }
    }
    // A text that matches no option answers nothing: the choice stays as it was.
}

QCoro::Task<> TypeaheadView::changedDropDownItem(std::shared_ptr<OptionModel> option) {
    if (!option)
        co_return;
    const QPointer<TypeaheadView> self(this);
    const std::shared_ptr<TypeaheadModel> model = m_typeahead;
    co_await model->choose(option);
    if (self)
        self->markNeedsBuild();
}

QCoro::Task<bool> TypeaheadView::commit() {
    QString text = m_line->text().trimmed();
    if (!m_typeahead->inputenabled())
        text = m_typeahead->extractText(m_selected.get());
    if (m_line->text() != text)
        m_line->setText(text);
    co_return true;
}

void TypeaheadView::onFocusChange(bool focused) {
    if (m_typeahead->editable() == false)
        return;
    if (focused) {
        m_line->selectAll();
        if (System* system = System::existing())
            system->setCommit(this, [self = QPointer<TypeaheadView>(this)] { return commitTypeahead(self); });
        return;
    }
    commit();
}

bool TypeaheadView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_line) {
        if (event->type() == QEvent::FocusIn)
            onFocusChange(true);
        else if (event->type() == QEvent::FocusOut)
            onFocusChange(false);
    }
    return DecoratedFieldView::eventFilter(watched, event);
}

} // namespace vyn
