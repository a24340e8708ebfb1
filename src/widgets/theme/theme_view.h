#pragma once

#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QHash>

namespace vyn {

class ThemeModel;

/// Draws a theme element: its child views (one as it is, several in a stack, none as an empty
/// container) under a theme whose colour roles are the element's where they read as colours and the
/// surrounding theme's elsewhere. The views below see those colours while they build.
class ThemeView final : public WidgetView {
public:
    explicit ThemeView(std::shared_ptr<ThemeModel> model, QWidget* parent = nullptr);

    /// The colour the element gives `role` at its last build, or none.
    std::optional<QColor> roleColor(const QString& role) const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    QHash<QString, QColor> m_colors;
};

} // namespace vyn
