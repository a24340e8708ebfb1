#pragma once

#include "widgets/decorated/decorated_widget_model.h"

#include <array>

namespace vyn {

class StringObservable;

/// A set of theme values: 25 colour roles, a brightness, a colour scheme name and a font, each a text
/// keyed by its own name ("primary.value") in a scope of the theme's own.
///
/// The application theme (`createApplicationTheme`) lives in the scope THEME that every application's
/// scope manager files, so {THEME.primary} reaches it from every page. A theme element in a template
/// gets a scope of its own that is filed under no name: its values never redirect the {THEME.x}
/// bindings of other pages. Inside the element, a binding without scope id ({primary}) reads the
/// element's value, while {THEME.primary} still reaches the application theme.
class ThemeModel : public DecoratedWidgetModel {
public:
    /// The colour roles in order.
    static const std::array<const char*, 25>& roles();

    /// A theme element's model (page-local scope).
    ThemeModel(WidgetModel* parent, const QString& id = {});
    /// The application theme: id and scope THEME.
    static std::shared_ptr<ThemeModel> createApplicationTheme(WidgetModel* parent);
    /// The model of a theme element, or null (a failure while building it is logged at debug level; a
    /// failure while reading it keeps what was read).
    static std::shared_ptr<ThemeModel> fromXml(WidgetModel* parent, const XmlElement& element);

    /// Common attributes and children, then each colour role; a failure inside stays inside.
    void deserialize(const XmlElement& element) override;
    void dispose() override;

    std::optional<QString> brightness() const;
    std::optional<QString> colorscheme() const;
    /// "Roboto" when unset.
    QString font() const;
    /// The text of a role (by its name, any case), or none for a role not set or not known.
    std::optional<QString> role(const QString& name) const;

    /// Any value; a colour is kept as its text form.
    void setBrightness(const Value& value);
    void setColorscheme(const Value& value);
    void setFont(const Value& value);
    /// Sets a role by its name (any case); an unknown name changes nothing.
    void setRole(const QString& name, const Value& value);

private:
    struct ApplicationTag {};
    ThemeModel(WidgetModel* parent, ApplicationTag);
    void setValue(std::shared_ptr<StringObservable>& slot, const QString& name, const Value& value);

    std::shared_ptr<StringObservable> m_brightness;
    std::shared_ptr<StringObservable> m_colorscheme;
    std::shared_ptr<StringObservable> m_font;
    std::array<std::shared_ptr<StringObservable>, 25> m_roles;
};

} // namespace vyn
