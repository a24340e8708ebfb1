/*
 * Turns a theme element's role texts into colours and puts them in force for everything below it.
 * Each build collects the roles that parse, compares them with the former set, stores them for
 * roleColor and wraps the child's render box in a proxy that carries its own copy. The proxy
 * applies them only while it lays its child out, because that is when the views below build.
 */
#include "widgets/theme/theme_view.h"

#include "views/render_view_host.h"
#include "layout/stack_renderer.h"
#include "observable/color.h"
#include "views/view_theme.h"
#include "widgets/theme/theme_model.h"

namespace vyn {

namespace {

/// Lays its child out with the theme element's colours in force, so the views below build with them.
class RenderThemeScope final : public RenderProxyBox {
public:
    RenderThemeScope(QHash<QString, QColor> colors, std::unique_ptr<RenderBox> child)
        : RenderProxyBox(std::move(child))
        , m_colors(std::move(colors)) {}

protected:
    void performLayout() override {
        const QHash<QString, QColor> colors = m_colors;
        // The override lasts as long as this object, so it ends when performLayout returns. An
        // answer of nullopt leaves the role to the surrounding theme.
        ViewTheme::Override scope([colors](const QString& role) -> std::optional<QColor> {
            const auto it = colors.constFind(role);
            if (it == colors.constEnd())
                return std::nullopt;
            return *it;
        });
        RenderProxyBox::performLayout();
    }

private:
    QHash<QString, QColor> m_colors;
};

} // namespace

ThemeView::ThemeView(std::shared_ptr<ThemeModel> model, QWidget* parent)
    : WidgetView(std::move(model), parent) {}

std::optional<QColor> ThemeView::roleColor(const QString& role) const {
    const auto it = m_colors.constFind(role);
    if (it == m_colors.constEnd())
        return std::nullopt;
    return *it;
}

std::unique_ptr<RenderBox> ThemeView::build(const BoxConstraints&) {
    auto* theme = dynamic_cast<ThemeModel*>(model());
    if (!theme || !theme->visible())
        return offstage();
    QHash<QString, QColor> colors;
    for (const char* role : ThemeModel::roles()) {
        const QString name = QString::fromLatin1(role);
        // A role whose text gives no colour is left out of the map instead of being stored as some
        // default, so lookups for it answer none.
        if (const auto argb = ColorHelper::toRoleColor(theme->role(name).value_or(QString())))
            colors.insert(name, QColor::fromRgba(*argb));
    }
    // The comparison has to come before m_colors is overwritten, as it needs the set of the former
    // build.
    if (colors != m_colors && buildCount() > 0) {
        // Views below that built with the former colours build again.
        // Views have no meta-object of their own, so the search is over every widget below.
        for (QWidget* widget : findChildren<QWidget*>())
            if (auto* view = dynamic_cast<WidgetView*>(widget))
                view->markNeedsBuild();
    }
    m_colors = colors;

    const std::vector<WidgetView*> views = childViews(*theme);
    std::unique_ptr<RenderBox> child;
    if (views.empty()) {
        child = emptyBox();
    } else if (views.size() == 1) {
        child = views.front()->mount();
    } else {
        auto stack = std::make_unique<StackRenderer>(*theme);
        for (WidgetView* view : views)
            stack->addChild(view->mount(), view->layoutChildData());
        child = std::move(stack);
    }
    // The map is moved away here, so the copy into m_colors must already have been made.
    return std::make_unique<RenderThemeScope>(std::move(colors), std::move(child));
}

} // namespace vyn
