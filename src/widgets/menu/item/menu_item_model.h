#pragma once

#include "helper/s.h"
#include "widgets/decorated/decorated_widget_model.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vyn {

class ColorObservable;
class DoubleObservable;
class IconObservable;
class StringObservable;

/// A tile of a tile menu (element ITEM under a MENU, or one made in code by the launcher): an image or
/// icon, a title and a subtitle. A click opens its URL or runs its ONCLICK; an item made in code may
/// carry its own tap and long-press callbacks instead. It has no scope of its own: it lives in its
/// menu's.
class MenuItemModel final : public DecoratedWidgetModel {
public:
    using Callback = std::function<void()>;
    /// What an item made in code shows and does.
    struct Code {
        Callback onLongPress;
        Callback onTap;
        Value data;
        std::optional<QString> icon;
        /// A data address (an image of the item's own).
        std::optional<QString> image;
        std::optional<QString> subtitle;
        std::optional<QString> title;
        std::optional<QString> url;
    };

    /// An item built from a row (`data` not none) keeps a scope of its own, so that its bindings keep
    /// reading its own row once the next row's item registers the same keys.
    MenuItemModel(WidgetModel* parent, const QString& id, const Value& data = {});
    /// An item made in code.
    MenuItemModel(WidgetModel* parent, const QString& id, Code code);
    ~MenuItemModel() override;

    /// The item of `element` with `data`; null after logging the failure under "menu.item.Model".
    static std::shared_ptr<MenuItemModel> fromXml(WidgetModel* parent, const XmlElement& element,
                                                  const Value& data = {});
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    std::optional<QString> title() const;
    std::optional<QString> subtitle() const;
    std::optional<QString> url() const;
    bool hasOnclick() const;
    Value icon() const;
    /// 48 when unset.
    double iconsize() const;
    Value iconcolor() const;
    std::optional<double> iconopacity() const;
    std::optional<double> fontsize() const;
    Value fontcolor() const;
    /// 8 when unset.
    double radius() const;
    bool hasBackgroundImage() const;
    const std::optional<DataUri>& image() const { return m_image; }
    const Callback& onTapCallback() const { return m_onTap; }
    const Callback& onLongPressCallback() const { return m_onLongPress; }

    /// A URL without ONCLICK broadcasts `open` (with the breadcrumb) and answers none; no ONCLICK
    /// answers true; else the answer of ONCLICK.
    QCoro::Task<Value> onClick();

private:
    std::shared_ptr<Scope> m_ownScope;
    Callback m_onTap;
    Callback m_onLongPress;
    std::optional<DataUri> m_image;
    std::shared_ptr<StringObservable> m_title;
    std::shared_ptr<StringObservable> m_subtitle;
    std::shared_ptr<StringObservable> m_url;
    std::shared_ptr<StringObservable> m_onclick;
    std::shared_ptr<IconObservable> m_icon;
    std::shared_ptr<DoubleObservable> m_iconsize;
    std::shared_ptr<ColorObservable> m_iconcolor;
    std::shared_ptr<DoubleObservable> m_iconopacity;
    std::shared_ptr<DoubleObservable> m_fontsize;
    std::shared_ptr<ColorObservable> m_fontcolor;
    std::shared_ptr<DoubleObservable> m_radius;
    std::shared_ptr<StringObservable> m_backgroundimage;
};

} // namespace vyn
