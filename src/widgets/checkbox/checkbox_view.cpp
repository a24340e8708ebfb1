/*
 * Draws the square mark of each option and passes taps on to the checkbox model. The checked state
 * lives in the model alone; the view asks for it through isChosen and keeps no copy.
 */
#include "widgets/checkbox/checkbox_view.h"

#include "views/view_theme.h"
#include "widgets/checkbox/checkbox_model.h"

#include <QPainter>
#include <QPainterPath>

namespace vyn {

// The base is initialised first and gets a copy; moving the pointer there would leave m_checkbox
// null.
CheckboxView::CheckboxView(std::shared_ptr<CheckboxModel> model, QWidget* parent)
    : ChoiceGroupView(model, parent)
    , m_checkbox(std::move(model)) {}

CheckboxView::~CheckboxView() = default;

bool CheckboxView::isChosen(const OptionModel& option) const {
    return m_checkbox->isChecked(option);
}

void CheckboxView::paintMark(QPainter& painter, const QRectF& rect, bool chosen) const {
    // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the stroke inside the
    // mark's rectangle. The filled box has no pen and uses the full rectangle, so both states
    // cover the same area.
    const QRectF box = rect.adjusted(1, 1, -1, -1);
    if (!chosen) {
        painter.setPen(QPen(unchosenColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 2, 2);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(chosenColor());
    painter.drawRoundedRect(rect, 2, 2);
    // The corners are fractions of the rectangle, so the tick scales with it. In an 18 by 18 mark
    // it runs from (3.6, 9.36) down to (7.56, 13.32) and up to (14.4, 5.4).
    QPainterPath tick;
    tick.moveTo(rect.left() + rect.width() * 0.2, rect.top() + rect.height() * 0.52);
    tick.lineTo(rect.left() + rect.width() * 0.42, rect.top() + rect.height() * 0.74);
    tick.lineTo(rect.left() + rect.width() * 0.8, rect.top() + rect.height() * 0.3);
    painter.setPen(QPen(ViewTheme::color(QStringLiteral("onprimary")), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

// `chosen` is the state before the tap, as onCheck expects. The task is not awaited: a QCoro task
// starts at once and runs on without its handle.
void CheckboxView::onTap(const std::shared_ptr<OptionModel>& option, bool chosen) {
    m_checkbox->onCheck(option, chosen);
}

} // namespace vyn
