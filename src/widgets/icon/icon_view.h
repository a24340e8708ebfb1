#pragma once

#include "widgets/widget/widget_view.h"

#include <QColor>

#include <memory>
#include <optional>

namespace vyn {

class IconModel;
class RenderLeaf;

/// Shows an icon model: its glyph at its size in its colour (the theme's inverse-surface colour when it
/// has none) at its opacity, turned about its centre by its rotation. A name the icon table does not
/// know draws nothing in the space of its size.
class IconView final : public WidgetView {
public:
    explicit IconView(std::shared_ptr<IconModel> model, QWidget* parent = nullptr);
    ~IconView() override;

    /// The colour the glyph is drawn in.
    QColor glyphColor() const;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<IconModel> m_icon;
    RenderLeaf* m_node = nullptr;
    /// The theme's colour where the icon was laid out, which may differ from the window's (a button's
    /// face, a theme element).
    std::optional<QColor> m_themeColor;
};

} // namespace vyn
