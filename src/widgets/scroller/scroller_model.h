#pragma once

#include "widgets/box/box_model.h"

#include <QCoroTask>

namespace vyn {

class BooleanObservable;
class StringObservable;

/// The page author's scroll container: its children laid out in a row or a column that scrolls along
/// that axis. It shows an always-visible scroll bar or, without one, shadows at the edges that still
/// have content beyond them; it runs an event string once the user reaches the end, can be pulled past
/// its start to refresh, and brings a descendant into view on the `scrollto` event.
class ScrollerModel : public BoxModel {
public:
    explicit ScrollerModel(WidgetModel* parent, const QString& id = {});
    ~ScrollerModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    /// "row" or "column" (none while unset, read as column).
    std::optional<QString> layout() const override;
    LayoutType layoutType() const override;
    /// A text: "row" and "horizontal" (trimmed, any case) become "row", anything else "column"; other
    /// values leave the layout as it is.
    void setLayout(const Value& value) override;

    /// True while unset.
    bool scrollbar() const;
    bool draggable() const;
    const std::shared_ptr<StringObservable>& onscrolledtoend() const { return m_onscrolledtoend; }
    const std::shared_ptr<StringObservable>& onpulldown() const { return m_onpulldown; }
    /// Whether "onpulldown" holds an event string.
    bool pullsToRefresh() const;

    void setScrollbar(const Value& value);
    void setOnscrolledtoend(const std::optional<QString>& text);
    void setOnpulldown(const std::optional<QString>& text);
    void setDraggable(const Value& value);

    /// The row or column (chosen by the layout the first time) that lays out this model's children;
    /// its children are this model's again at every call.
    const std::shared_ptr<BoxModel>& getContentModel();

    /// Runs "onscrolledtoend"; false without one.
    QCoro::Task<bool> scrolledToEnd();
    /// Runs "onpulldown".
    QCoro::Task<> onPull();

private:
    std::shared_ptr<StringObservable> m_layout;
    std::shared_ptr<BooleanObservable> m_scrollbar;
    std::shared_ptr<StringObservable> m_onscrolledtoend;
    std::shared_ptr<StringObservable> m_onpulldown;
    std::shared_ptr<BooleanObservable> m_draggable;
    std::shared_ptr<BoxModel> m_content;
};

} // namespace vyn
