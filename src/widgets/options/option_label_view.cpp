/*
 * Draws an option's label straight into a list row with a `QPainter`. The label's widget tree is
 * flattened into its texts and icons, each of these is measured, and they are placed from left to
 * right with a fixed gap between them. Measuring and painting share the flattening and the width
 * function. The delegate finds the option through the index, lets the style draw the row's
 * background and then has the label painted over it; a row without an option or a label gets the
 * stock drawing.
 */
#include "widgets/options/option_label_view.h"

#include "observable/color.h"
#include "observable/icon.h"
#include "widgets/icon/icon_model.h"
#include "widgets/options/option_model.h"
#include "widgets/text/text_model.h"
#include "widgets/text/text_paragraph.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace vyn {

namespace {

constexpr double kPartGap = 6;

/// The parts of a label in the order they are drawn: its texts and icons, depth first.
std::vector<const WidgetModel*> partsOf(const WidgetModel& label) {
    std::vector<const WidgetModel*> parts;
    std::vector<const WidgetModel*> stack{&label};
    while (!stack.empty()) {
        const WidgetModel* model = stack.back();
        stack.pop_back();
        // A text or an icon ends the descent, so nothing below it is listed. Since only these two
        // kinds get into the result, the callers may cast whatever is not an icon to `TextModel`
        // without a check.
        if (dynamic_cast<const TextModel*>(model) || dynamic_cast<const IconModel*>(model)) {
            parts.push_back(model);
            continue;
        }
        const auto& children = model->children();
        // Pushed last to first, so that the first child is popped next and the parts come out in
        // reading order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(it->get());
    }
    return parts;
}

double partWidth(const WidgetModel& part, const QFontMetricsF& metrics, double height) {
    // An icon is as wide as its size but never wider than the given height: size 24 stays 24 in a
    // height of 32 and shrinks to 20 in a height of 20.
    if (const auto* icon = dynamic_cast<const IconModel*>(&part))
        return std::min(icon->size(), height);
    const auto& text = static_cast<const TextModel&>(part);
    return metrics.horizontalAdvance(TextParagraph::cutText(text.value().value_or(QString())));
}

} // namespace

double OptionLabelPainter::width(const WidgetModel& label, const QFont& font) {
    const QFontMetricsF metrics(font);
    double total = 0;
    // No row height is known here, so icons are capped at the font's height plus 8. The gap counts
    // only once something has width: parts of 16 and 40 give 16 + 6 + 40 = 62.
    for (const WidgetModel* part : partsOf(label))
        total += partWidth(*part, metrics, metrics.height() + 8) + (total > 0 ? kPartGap : 0);
    return total;
}

void OptionLabelPainter::paint(QPainter& painter, const WidgetModel& label, const QRectF& area,
                               const QFont& font, const QColor& text) {
    const QFontMetricsF metrics(font);
    double x = area.left();
    painter.save();
    painter.setClipRect(area);
    for (const WidgetModel* part : partsOf(label)) {
        // Parts only follow to the right, so once one would start at the edge there is no room for
        // the rest either.
        if (x >= area.right())
            break;
        const double width = partWidth(*part, metrics, area.height());
        if (const auto* icon = dynamic_cast<const IconModel*>(part)) {
            // An icon without a glyph draws nothing but still takes up its width.
            if (const auto glyph = Icon::of(icon->icon())) {
                QFont glyphFont(Icon::fontFamily());
                // Qt wants a pixel size above zero, and a width below 1 truncates to 0.
                glyphFont.setPixelSize(std::max(1, int(width)));
                painter.setFont(glyphFont);
                QColor colour = text;
                if (const auto own = Color::of(icon->color()))
                    colour = QColor::fromRgba(*own);
                painter.setPen(colour);
                const char32_t codePoint = glyph->codePoint();
                painter.drawText(QRectF(x, area.center().y() - width / 2, width, width), Qt::AlignCenter,
                                 QString::fromUcs4(&codePoint, 1));
            }
        } else {
            const auto* model = static_cast<const TextModel*>(part);
            QColor colour = text;
            if (const auto own = Color::of(model->color()))
                colour = QColor::fromRgba(*own);
            painter.setFont(font);
            painter.setPen(colour);
            // The text may use all the room up to the right edge and is elided there. In an area
            // from 0 to 100, a text 90 wide starting at 30 is cut to 70; x then moves by the full
            // width to 126, which ends the loop.
            const QRectF room(x, area.top(), area.right() - x, area.height());
            painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(TextParagraph::cutText(model->value().value_or(QString())),
                                                Qt::ElideRight, room.width()));
        }
        x += width + kPartGap;
    }
    painter.restore();
}

void OptionLabelDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The address comes without ownership, so the options must outlive the rows that name them. An
    // index that answers nothing for the role yields 0, hence a null pointer.
    const auto* model = reinterpret_cast<const OptionModel*>(index.data(optionRole).value<quintptr>());
    if (!model || !model->label()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's background (marked or not) as the style draws it, without its text.
    QStyleOptionViewItem background(option);
    // This fills in the row's text and icon from the index, so both can be cleared only
    // afterwards; otherwise the style would draw them beneath the label.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    QStyle* style = background.widget ? background.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, background.widget);
    const bool marked = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(marked ? QPalette::HighlightedText : QPalette::Text);
    const QRectF area = QRectF(option.rect).adjusted(8, 0, -4, 0);
    OptionLabelPainter::paint(*painter, *model->label(), area, option.font, text);
}

QSize OptionLabelDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A hint of 17 becomes 29 and is raised to 32, while one of 24 becomes 36.
    size.setHeight(std::max(size.height() + 12, 32));
    return size;
}

} // namespace vyn
