#include "widgets/select/select_view.h"

#include "helper/s.h"
#include "views/view_theme.h"
#include "widgets/select/select_model.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QListView>
#include <QPainter>
#include <QPointer>

namespace vyn {

SelectView::SelectView(std::shared_ptr<SelectModel> model, QWidget* parent)
    : DecoratedFieldView(model, parent)
    , m_select(std::move(model)) {
    m_combo = new QComboBox(this);
    m_combo->setFrame(false);
    // The field's frame is ours: the button shows only its text and its arrow.
    m_combo->setStyleSheet(QStringLiteral("QComboBox { border: none; background: transparent; }"));
    m_combo->setFont(textFont());
    m_combo->setCursor(Qt::PointingHandCursor);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Every option is one line of text: the menu lays out only the rows it shows.
    if (auto* list = qobject_cast<QListView*>(m_combo->view()))
        list->setUniformItemSizes(true);
    m_combo->hide();
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (m_filling || index < 0 || index >= int(m_items.size()))
            return;
        changedDropDownItem(m_items[std::size_t(index)]);
    });
}

SelectView::~SelectView() = default;

void SelectView::buildOptions() {
    m_selected.reset();
    m_items = m_select->options();
    const std::optional<QString> value = S::toStr(m_select->value());
    for (const auto& option : m_items)
        if (option->value() == value)
            m_selected = option;
    if (!m_selected && !m_items.empty()) {
        m_selected = m_items.front();
        m_select->setHasDefaulted(true);
    }
}

void SelectView::configure() {
    buildOptions();
    m_active = m_select->enabled() && !m_select->busy();
    if (m_select->editable() == false) {
        m_combo->hide();
        return;
    }
    m_filling = true;
    m_combo->clear();
    int current = -1;
    // Added in one go: the list grows once, not once per option.
    QStringList labels;
    labels.reserve(qsizetype(m_items.size()));
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        labels.append(m_items[i]->displayText());
        if (m_items[i] == m_selected && !m_selected->value().value_or(QString()).isEmpty())
            current = int(i);
    }
    m_combo->addItems(labels);
    m_combo->setPlaceholderText(m_select->hint().value_or(QString()));
    m_combo->setCurrentIndex(current);
    m_combo->setEnabled(m_active);
    m_filling = false;
    m_combo->show();
}

QWidget* SelectView::editor() const {
    return m_select->editable() == false ? nullptr : m_combo;
}

QString SelectView::shownText() const {
    if (m_combo->isVisible() || editor())
        return m_combo->currentIndex() < 0 ? m_combo->placeholderText() : m_combo->currentText();
    return m_selected ? m_selected->displayText() : QString();
}

void SelectView::paintContent(QPainter& painter, const QRectF& field) {
    if (!editor() && m_selected) {
        painter.setFont(textFont());
        painter.setPen(ViewTheme::color(QStringLiteral("onsurface")));
        const QRectF area = editorArea(field);
        painter.drawText(
            area, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(textFont()).elidedText(m_selected->displayText(), Qt::ElideRight, area.width()));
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
    // A text field that was being edited gives up the focus (and commits) before the choice lands.
    if (QWidget* focused = QApplication::focusWidget())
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
