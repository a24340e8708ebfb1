/*
 * Draws the mark of each radio option and sends taps to the model. The chosen state is worked out
 * from the model's current value and not stored here.
 */
#include "widgets/radio/radio_view.h"

#include "helper/s.h"
#include "widgets/radio/radio_model.h"

#include <QPainter>

namespace vyn {

RadioView::RadioView(std::shared_ptr<RadioModel> model, QWidget* parent)
    : ChoiceGroupView(model, parent)
    , m_radio(std::move(model)) {}

RadioView::~RadioView() = default;

bool RadioView::isChosen(const OptionModel& option) const {
    const std::optional<QString> value = S::toStr(m_radio->value());
    // Without the first test, an option with no value would look chosen in a group with no value.
    return value && option.value() == value;
}

double RadioView::markSize() const {
    return m_radio->buttonSize();
}

void RadioView::paintMark(QPainter& painter, const QRectF& rect, bool chosen) const {
    const QColor color = chosen ? chosenColor() : unchosenColor();
    // For a width of 24 the ring is 2 and the pen 4 wide. The circle is inset by 4 to 16 across,
    // and the dot has a radius of 4.
    const double ring = rect.width() / 12;
    painter.setPen(QPen(color, ring * 2));
    painter.setBrush(Qt::NoBrush);
    const QRectF circle = rect.adjusted(rect.width() / 12 + ring, rect.width() / 12 + ring,
                                        -rect.width() / 12 - ring, -rect.width() / 12 - ring);
    painter.drawEllipse(circle);
    if (chosen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const double dot = circle.width() / 4;
        painter.drawEllipse(circle.center(), dot, dot);
    }
}

void RadioView::onTap(const std::shared_ptr<OptionModel>& option, bool) {
    // Tapping the option already chosen runs onCheck as well.
    m_radio->onCheck(option);
}

} // namespace vyn
