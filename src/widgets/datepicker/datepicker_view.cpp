/*
 * Paints the picker's value, icon and hint, and turns mouse presses into picks or copies. `m_text`
 * mirrors the model's value: it is what gets painted and copied, and comparing it with the model
 * shows whether the value itself changed. A press starts a timer whose handle marks the press as
 * accepted; the release drops the handle and opens the pickers unless the timer fired first.
 */
#include "widgets/datepicker/datepicker_view.h"

#include "helper/clock.h"
#include "helper/s.h"
#include "observable/color.h"
#include "observable/icon.h"
#include "platform/platform_services.h"
#include "views/view_theme.h"
#include "widgets/datepicker/datepicker_model.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace vyn {

DatepickerView::DatepickerView(std::shared_ptr<DatepickerModel> model, QWidget* parent)
    : DecoratedFieldView(model, parent)
    , m_picker(std::move(model)) {
    setFocusPolicy(Qt::ClickFocus);
    // The icons come from the icon table, which loads on first use.
    IconTable::load();
    // Loading may finish after the view is gone, hence the guarded pointer; the repaint brings in
    // the icon that was missing until then.
    IconTable::whenLoaded([self = QPointer<DatepickerView>(this)] {
        if (self)
            self->update();
    });
    // Filled in at once, so that the first notification does not mistake the initial value for a
    // change.
    m_text = S::toStr(m_picker->value()).value_or(QString());
}

DatepickerView::~DatepickerView() = default;

QString DatepickerView::iconName() const {
    if (const auto icon = Icon::of(m_picker->icon()))
        return icon->name();
    return m_picker->type().toLower() == QLatin1String("time") ? QStringLiteral("access_time")
                                                               : QStringLiteral("calendar_today");
}

void DatepickerView::onModelChange(const QString& property, const Value& value) {
    const QString shown = S::toStr(m_picker->value()).value_or(QString());
    // A value changed from outside (a binding, a "set", a cleared form) runs onchange; a pick runs it
    // itself once it has written the value.
    if (shown != m_text && !m_picker->picking())
        m_picker->onChange();
    // Updated during a pick as well; otherwise the next unrelated notification would look like an
    // outside change and run onchange again.
    m_text = shown;
    WidgetView::onModelChange(property, value);
}

void DatepickerView::configure() {
    m_text = S::toStr(m_picker->value()).value_or(QString());
    // The widget stays enabled even when the model is not; painting and mouse handling ask the
    // model instead.
    setEnabled(true);
}

void DatepickerView::paintContent(QPainter& painter, const QRectF& field) {
    const QRectF area = editorArea(field);
    const Value icon = Icon::of(m_picker->icon()) ? m_picker->icon() : IconTable::lookup(iconName());
    if (const auto glyph = Icon::of(icon)) {
        QFont glyphs(Icon::fontFamily());
        glyphs.setPixelSize(24);
        painter.setFont(glyphs);
        painter.setPen(hintColor());
        const char32_t code = glyph->codePoint();
        // The 24-pixel box starts 8 from the left and ends at 32, inside the 34 given by
        // `leadingSpace`.
        painter.drawText(QRectF(field.left() + 8, field.center().y() - 12, 24, 24), Qt::AlignCenter,
                         QString::fromUcs4(&code, 1));
    }
    painter.setFont(textFont());
    const QFontMetricsF metrics(textFont());
    if (m_text.isEmpty()) {
        const QString hint = m_picker->hint().value_or(QString());
        painter.setPen(hintColor());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(hint, Qt::ElideRight, area.width()));
        return;
    }
    QColor colour = ViewTheme::color(QStringLiteral("onbackground"));
    if (const std::optional<quint32> own = Color::of(m_picker->textcolor()))
        colour = QColor::fromRgba(*own);
    // Comes last, so a disabled field is grey even with a text colour of its own; alpha 97 of 255
    // is about 38%.
    if (!m_picker->enabled())
        colour = QColor(0, 0, 0, 97);
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(m_text, Qt::ElideRight, area.width()));
}

QColor DatepickerView::frameColor() const {
    if (hasFocus())
        return ViewTheme::color(QStringLiteral("primary"));
    return DecoratedFieldView::frameColor();
}

void DatepickerView::focusInEvent(QFocusEvent* event) {
    DecoratedFieldView::focusInEvent(event);
    // `frameColor` depends on the focus, so the frame has to be rebuilt when it changes.
    markNeedsBuild();
}

void DatepickerView::focusOutEvent(QFocusEvent* event) {
    DecoratedFieldView::focusOutEvent(event);
    markNeedsBuild();
}

void DatepickerView::mousePressEvent(QMouseEvent* event) {
    const std::optional<QRectF> field = fieldRect();
    // Ignored presses start no timer, so the release that follows is ignored too.
    if (event->button() != Qt::LeftButton || !field || !field->contains(event->position()) ||
        !m_picker->enabled()) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_longPressed = false;
    m_pressTimer = Clock::instance().singleShot(kLongPressMs, [self = QPointer<DatepickerView>(this)] {
        if (self)
            self->onLongPress();
    });
    event->accept();
}

void DatepickerView::mouseReleaseEvent(QMouseEvent* event) {
    // No handle means that the press was not accepted here. A fired timer leaves its handle in
    // place, so the release after a long press is still consumed.
    if (!m_pressTimer) {
        event->ignore();
        return;
    }
    m_pressTimer.reset();
    event->accept();
    // With a limit of 500 ms, a release after 200 ms picks, while one after 700 ms finds the text
    // already copied and stops here.
    if (m_longPressed || m_picker->editable() == false)
        return;
    // The returned task is dropped: a QCoro coroutine starts at once and continues without it, and
    // `show` keeps the model alive.
    m_picker->pick();
}

void DatepickerView::onLongPress() {
    m_longPressed = true;
    PlatformServices::clipboard().setText(m_text);
}

} // namespace vyn
