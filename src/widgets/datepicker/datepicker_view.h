#pragma once

#include "widgets/field/decorated_field_view.h"

#include <memory>

namespace vyn {

class DatepickerModel;
class TimerHandle;

/// Draws a date picker: the value in the field's frame after a calendar (or, for a time, a clock)
/// icon, the hint while it is empty. Nobody types into it: a tap takes the focus and, while the field
/// is editable, opens the pickers; a long press takes the focus and copies the text.
class DatepickerView final : public DecoratedFieldView {
public:
    /// How long a press must last to count as a long press.
    static constexpr qint64 kLongPressMs = 500;

    explicit DatepickerView(std::shared_ptr<DatepickerModel> model, QWidget* parent = nullptr);
    ~DatepickerView() override;

    DatepickerModel* datepicker() const { return m_picker.get(); }
    /// The text the field shows now (the value).
    const QString& text() const { return m_text; }
    /// The name of the leading icon.
    QString iconName() const;

    void onModelChange(const QString& property, const Value& value) override;

protected:
    void configure() override;
    QWidget* editor() const override { return nullptr; }
    double leadingSpace() const override { return 34; }
    void paintContent(QPainter& painter, const QRectF& field) override;
    /// The focus colour while the field holds the focus, with or without an error.
    QColor frameColor() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onLongPress();

    std::shared_ptr<DatepickerModel> m_picker;
    QString m_text;
    std::unique_ptr<TimerHandle> m_pressTimer;
    bool m_longPressed = false;
};

} // namespace vyn
