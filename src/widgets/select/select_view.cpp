#include "widgets/select/select_view.h"

#include "helper/s.h"
#include "views/drop_down_button.h"
#include "views/view_theme.h"
#include "widgets/options/option_label_view.h"
#include "widgets/select/select_model.h"
#include "widgets/text/text_paragraph.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace vyn {

/// The menu's rows: a row for a held value no option carries (when there is one), then one per option.
/// Rows are read only when they come into sight, so a long list is not copied into the menu.
class SelectMenuList final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    /// Fills the rows anew when the options or the held text changed; false when nothing changed.
    bool set(const std::vector<std::shared_ptr<OptionModel>>& options, const std::optional<QString>& held) {
        if (held == m_held && options.size() == m_options.size() &&
            std::equal(options.begin(), options.end(), m_options.begin()))
            return false;
        beginResetModel();
        m_options = options;
        m_held = held;
        endResetModel();
        return true;
    }
    int offset() const { return m_held ? 1 : 0; }
    /// The option of `row`, or null for the held row.
    std::shared_ptr<OptionModel> optionAt(int row) const {
        const int at = row - offset();
        return at >= 0 && at < int(m_options.size()) ? m_options[std::size_t(at)] : nullptr;
    }
    int rowOf(const OptionModel* option) const {
        for (std::size_t i = 0; i < m_options.size(); ++i)
            if (m_options[i].get() == option)
                return int(i) + offset();
        return -1;
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_options.size()) + offset();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const std::shared_ptr<OptionModel> option = optionAt(index.row());
        // Measured and drawn in full by the list and the box: a served label of megabytes held the
        // window still while the menu opened.
        if (role == Qt::DisplayRole)
            return TextParagraph::cutText(option ? option->displayText() : m_held.value_or(QString()));
        if (role == OptionLabelDelegate::optionRole)
            return QVariant::fromValue(quintptr(option.get()));
        return {};
    }

private:
    std::vector<std::shared_ptr<OptionModel>> m_options;
    std::optional<QString> m_held;
};

namespace {

/// The drop-down button: it shows the current row's label as the menu draws it (icons and coloured
/// texts), or the placeholder in the hint colour.
class SelectButton final : public DropDownButton {
public:
    using DropDownButton::DropDownButton;

    QColor hint;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRectF area =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        const QColor text =
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        const QModelIndex current = model()->index(currentIndex(), 0);
        const auto* shown = current.isValid()
                                ? reinterpret_cast<const OptionModel*>(
                                      current.data(OptionLabelDelegate::optionRole).value<quintptr>())
                                : nullptr;
        // The empty choice counts as none, whatever label it was written with.
        if (shown && shown->label() && !shown->hasValue(QString())) {
            OptionLabelPainter::paint(painter, *shown->label(), area, font(), text);
            return;
        }
        // The empty choice shows the placeholder, as nothing chosen does, whatever its label.
        const bool chosen = current.isValid() && !current.data().toString().isEmpty() &&
                            !(shown && shown->hasValue(QString()));
        painter.setFont(font());
        painter.setPen(chosen ? text : hint);
        const QString words = chosen ? current.data().toString() : placeholderText();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font()).elidedText(words, Qt::ElideRight, area.width()));
    }
};

} // namespace

SelectView::SelectView(std::shared_ptr<SelectModel> model, QWidget* parent)
    : DecoratedFieldView(model, parent)
    , m_select(std::move(model)) {
    auto* button = new SelectButton(this);
    m_combo = button;
    m_combo->setFrame(false);
    // The field's frame is ours: the button shows only its text and its arrow.
    m_combo->setStyleSheet(QStringLiteral("QComboBox { border: none; background: transparent; }"));
    m_combo->setFont(textFont());
    m_combo->setCursor(Qt::PointingHandCursor);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_menu = new SelectMenuList(m_combo);
    m_combo->setModel(m_menu);
    // Every option is one line: the menu lays out only the rows it shows.
    if (auto* list = qobject_cast<QListView*>(m_combo->view())) {
        list->setUniformItemSizes(true);
        list->setItemDelegate(new OptionLabelDelegate(list));
    }
    m_combo->hide();
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        if (const std::shared_ptr<OptionModel> option = m_menu->optionAt(index))
            changedDropDownItem(option);
    });
}

SelectView::~SelectView() = default;

void SelectView::buildOptions() {
    m_selected.reset();
    const std::optional<QString> value = S::toStr(m_select->value());
    const auto& options = m_select->options();
    for (std::size_t i = 0; i < options.size(); ++i) {
        OptionModel::prefetchValues(options, i);
        if (options[i]->hasValue(value))
            m_selected = options[i];
    }
    // What the select holds is what it shows: a value no option carries shows as it is, not as the
    // first option.
    m_held = m_selected ? std::nullopt : m_select->heldText();
}

void SelectView::configure() {
    buildOptions();
    m_active = m_select->enabled() && !m_select->busy();
    if (m_select->editable() == false) {
        m_combo->hide();
        return;
    }
    // The theme's colours as they are now: a theme turned since the last build recolours the button's
    // text and the menu, which keep the palette they were first given.
    QPalette palette = m_combo->palette();
    const QPalette application = QApplication::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Text, application.color(group, QPalette::Text));
    m_combo->setPalette(palette);
    if (auto* list = qobject_cast<QListView*>(m_combo->view())) {
        // The marked row reads as the theme's primary colour with its own text colour on it.
        QPalette menu = list->palette();
        menu.setColor(QPalette::Highlight, ViewTheme::color(QStringLiteral("primary")));
        menu.setColor(QPalette::HighlightedText, ViewTheme::color(QStringLiteral("onprimary")));
        menu.setColor(QPalette::Base, ViewTheme::color(QStringLiteral("surface")));
        menu.setColor(QPalette::Text, ViewTheme::color(QStringLiteral("onsurface")));
        list->setPalette(menu);
    }
    m_filling = true;
    if (m_menu->set(m_select->options(), m_held))
        ++m_fills;
    int current = -1;
    if (m_held)
        current = 0;
    else if (m_selected)
        // The empty choice is a row too (shown as the placeholder), so the keys move on from it.
        current = m_menu->rowOf(m_selected.get());
    static_cast<SelectButton*>(m_combo)->hint = hintColor();
    m_combo->setPlaceholderText(m_select->hint().value_or(QString()));
    m_combo->setCurrentIndex(current);
    holdFocusWhileInactive();
    m_filling = false;
    m_combo->show();
}

void SelectView::holdFocusWhileInactive() {
    // A disabled button hands the keyboard on to the next field: a select whose source reloads while
    // the user is on it holds the focus itself meanwhile, and gives it back once it takes keys again.
    if (!m_active && m_combo->hasFocus()) {
        setFocusPolicy(Qt::TabFocus);
        setFocus(Qt::OtherFocusReason);
    }
    m_combo->setEnabled(m_active);
    if (m_active && focusPolicy() != Qt::NoFocus) {
        setFocusPolicy(Qt::NoFocus);
        if (hasFocus())
            m_combo->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* SelectView::editor() const {
    return m_select->editable() == false ? nullptr : m_combo;
}

QString SelectView::shownText() const {
    if (m_combo->isVisible() || editor()) {
        const bool none = m_combo->currentText().isEmpty() || (m_selected && m_selected->hasValue(QString()));
        return none ? m_combo->placeholderText() : m_combo->currentText();
    }
    if (m_selected)
        return m_selected->displayText();
    return m_held.value_or(QString());
}

void SelectView::paintContent(QPainter& painter, const QRectF& field) {
    if (!editor() && (m_selected || m_held)) {
        const QRectF area = editorArea(field);
        const QColor text = ViewTheme::color(QStringLiteral("onsurface"));
        if (m_selected && m_selected->label()) {
            OptionLabelPainter::paint(painter, *m_selected->label(), area, textFont(), text);
        } else {
            painter.setFont(textFont());
            painter.setPen(text);
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(textFont()).elidedText(shownText(), Qt::ElideRight, area.width()));
        }
    }
    if (m_select->busy()) {
        // The busy spinner: a quarter arc in the theme's on-surface-variant colour at half opacity.
        QColor colour = ViewTheme::color(QStringLiteral("onsurfacevariant"));
        colour.setAlphaF(colour.alphaF() * 0.5f);
        painter.setPen(QPen(colour, 3));
        const QRectF spinner(field.center().x() - 12, field.center().y() - 12, 24, 24);
        painter.drawArc(spinner, 90 * 16, 270 * 16);
    }
}

QCoro::Task<> SelectView::changedDropDownItem(std::shared_ptr<OptionModel> option) {
    // A text field that was being edited gives up the focus (and commits) before the choice lands; the
    // select itself keeps it, so the arrow keys go on choosing.
    if (QWidget* focused = QApplication::focusWidget(); focused && focused != m_combo)
        focused->clearFocus();
    if (!option)
        co_return;
    const QPointer<SelectView> self(this);
    const std::shared_ptr<SelectModel> model = m_select;
    co_await model->choose(option);
    if (self)
        self->markNeedsBuild();
}

} // namespace vyn
