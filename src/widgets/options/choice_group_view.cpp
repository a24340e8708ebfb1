#include "widgets/options/choice_group_view.h"

#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "views/view_theme.h"
#include "widgets/options/choice_group_model.h"
#include "widgets/text/text_style.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace vyn {

namespace {

std::optional<quint32> choiceThemeRole(const QString& role) {
    return ViewTheme::color(role).rgba();
}

QFont choiceLabelFont() {
    QFont font(TextStyles::themeFont());
    font.setPixelSize(14);
    return font;
}

constexpr double kChoiceLabelGap = 4;

} // namespace

ChoiceGroupView::ChoiceGroupView(std::shared_ptr<ChoiceGroupModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_group(std::move(model)) {}

ChoiceGroupView::~ChoiceGroupView() = default;

std::vector<ChoiceGroupView::Item> ChoiceGroupView::items() const {
    const std::optional<QRectF> box = rectOf(m_box);
    if (!box)
        return {};
    std::vector<Item> out = m_items;
    for (Item& item : out) {
        item.mark.translate(box->topLeft());
        item.label.translate(box->topLeft());
    }
    return out;
}

std::unique_ptr<RenderBox> ChoiceGroupView::build(const BoxConstraints& constraints) {
    m_box = nullptr;
    m_items.clear();
    if (!m_group->visible())
        return offstage();
    onLayout(constraints);
    m_clickable = m_group->enabled() && m_group->editable() != false;
    setCursor(m_clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const std::optional<quint32> own = Color::of(m_group->color());
    m_chosen = QColor::fromRgba(m_group->setErrorBorderColor(
        choiceThemeRole, own.value_or(ViewTheme::color(QStringLiteral("primary")).rgba())));
    m_unchosen = QColor::fromRgba(
        m_group->setErrorBorderColor(choiceThemeRole, ViewTheme::color(QStringLiteral("outline")).rgba()));
    m_text = ViewTheme::color(QStringLiteral("onsurface"));
    m_error = ViewTheme::color(QStringLiteral("error"));

    const QFontMetricsF metrics(choiceLabelFont());
    const QMarginsF pad = markPadding();
    const double mark = markSize();
    const double itemHeight = std::max(mark + pad.top() + pad.bottom(), metrics.height());
    const double maxWidth =
        constraints.hasBoundedWidth() ? constraints.maxWidth : std::numeric_limits<double>::infinity();
    const double maxHeight =
        constraints.hasBoundedHeight() ? constraints.maxHeight : std::numeric_limits<double>::infinity();
    const bool row = m_group->isRow();
    const bool wrap = m_group->wrap();

    double x = 0, y = 0, lineExtent = 0, width = 0, height = 0;
    for (const auto& option : m_group->options()) {
        Item item;
        item.option = option;
        item.chosen = isChosen(*option);
        item.text = option->displayText();
        const double markWidth = mark + pad.left() + pad.right();
        double textWidth = item.text.isEmpty() ? 0 : metrics.horizontalAdvance(item.text) + kChoiceLabelGap;
        if (!row || !wrap)
            textWidth = std::min(textWidth, std::max(0.0, maxWidth - markWidth - (row ? x : 0)));
        const double itemWidth = markWidth + textWidth;
        if (row) {
            if (wrap && x > 0 && x + itemWidth > maxWidth) {
                x = 0;
                y += lineExtent;
                lineExtent = 0;
            }
        } else if (wrap && y > 0 && y + itemHeight > maxHeight) {
            y = 0;
            x += lineExtent;
            lineExtent = 0;
        }
        item.mark = QRectF(x + pad.left(), y + (itemHeight - mark) / 2, mark, mark);
        item.label = QRectF(x + markWidth, y, textWidth, itemHeight);
        width = std::max(width, x + itemWidth);
        height = std::max(height, y + itemHeight);
        if (row) {
            x += itemWidth;
            lineExtent = std::max(lineExtent, itemHeight);
        } else {
            y += itemHeight;
            lineExtent = std::max(lineExtent, itemWidth);
        }
        m_items.push_back(std::move(item));
    }
    m_errorText = m_group->returnErrorText();
    if (m_errorText) {
        const QString shown = QStringLiteral("     ") + *m_errorText;
        m_errorRect = QRectF(0, height, metrics.horizontalAdvance(shown), metrics.height());
        width = std::max(width, m_errorRect.width());
        height += m_errorRect.height();
    }
    width = std::min(width, maxWidth);
    auto box = std::make_unique<RenderConstrainedBox>(BoxConstraints::tight(Size{width, height}));
    m_box = box.get();
    std::unique_ptr<RenderBox> node = std::move(box);
    return node;
}

void ChoiceGroupView::paintEvent(QPaintEvent* event) {
    const std::optional<QRectF> box = rectOf(m_box);
    if (box) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(box->topLeft());
        painter.save();
        if (!m_clickable)
            painter.setOpacity(0.7);
        painter.setFont(choiceLabelFont());
        const QFontMetricsF metrics(painter.font());
        for (const Item& item : m_items) {
            paintMark(painter, item.mark, item.chosen);
            if (!item.text.isEmpty() && item.label.width() > kChoiceLabelGap) {
                painter.setPen(m_text);
                const QRectF text = item.label.adjusted(kChoiceLabelGap, 0, 0, 0);
                painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                                 metrics.elidedText(item.text, Qt::ElideRight, text.width()));
            }
        }
        painter.restore();
        if (m_errorText) {
            painter.setPen(m_error);
            painter.drawText(m_errorRect, Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("     ") + *m_errorText);
        }
    }
    WidgetView::paintEvent(event);
}

void ChoiceGroupView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_clickable) {
        event->ignore();
        return;
    }
    for (const Item& item : items())
        if (item.bounds().contains(event->position())) {
            onTap(item.option, item.chosen);
            update();
            event->accept();
            return;
        }
    event->ignore();
}

} // namespace vyn
