#pragma once

#include "widgets/decorated/decorated_widget_model.h"

#include <QCoroTask>

namespace vyn {

class StringObservable;

/// Makes its children react to pointer gestures with event strings: tap, double tap, long press,
/// secondary tap and four swipes. It draws nothing of its own.
class GestureModel : public DecoratedWidgetModel {
public:
    using DecoratedWidgetModel::DecoratedWidgetModel;
    ~GestureModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    void setOnlongpress(const std::optional<QString>& text);
    void setOndoubletap(const std::optional<QString>& text);
    void setOnclick(const std::optional<QString>& text);
    void setOnswipeleft(const std::optional<QString>& text);
    void setOnswiperight(const std::optional<QString>& text);
    void setOnswipeup(const std::optional<QString>& text);
    void setOnswipedown(const std::optional<QString>& text);
    void setOnrightclick(const std::optional<QString>& text);

    /// Each runs its event string (true at once without one).
    QCoro::Task<bool> onClick();
    QCoro::Task<bool> onDoubleTap();
    QCoro::Task<bool> onLongPress();
    QCoro::Task<bool> onRightClick();
    QCoro::Task<bool> onSwipeLeft();
    QCoro::Task<bool> onSwipeRight();
    QCoro::Task<bool> onSwipeUp();
    QCoro::Task<bool> onSwipeDown();

private:
    std::shared_ptr<StringObservable> m_onlongpress;
    std::shared_ptr<StringObservable> m_ondoubletap;
    std::shared_ptr<StringObservable> m_onclick;
    std::shared_ptr<StringObservable> m_onswipeleft;
    std::shared_ptr<StringObservable> m_onswiperight;
    std::shared_ptr<StringObservable> m_onswipeup;
    std::shared_ptr<StringObservable> m_onswipedown;
    std::shared_ptr<StringObservable> m_onrightclick;
};

} // namespace vyn
