#pragma once

#include "layout/geometry.h"

#include <QWidget>

#include <memory>

namespace vyn {

class RenderViewHost;
class WidgetView;

/// A top-level surface that shows one view over its whole area: its frames lay the view's render tree
/// out with the window's size, place every view's widget where the layout put it (stacked in paint
/// order, hidden when the layout left it out), and repaint the views that were built again.
class ViewWindow : public QWidget {
public:
    explicit ViewWindow(QWidget* parent = nullptr);
    ~ViewWindow() override;

    /// Shows `view` (the window takes it as a child widget); null shows nothing.
    void setRootView(WidgetView* view);
    WidgetView* rootView() const { return m_view; }

    /// Lays out and places the views when something changed (or `force`); answers whether it did. Laid
    /// out without `force`, the subtrees that nothing marked or changed keep their layout. With
    /// `geometry` and nothing to lay out, it places and cuts the views' widgets again.
    bool runFrame(bool force = false, bool geometry = false);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WidgetView* m_view = nullptr;
    std::unique_ptr<RenderViewHost> m_host;
    Size m_laidOutSize{-1, -1};
    /// Layouts run in any window; a geometry pass tells by it which subtrees are still in place.
    static qint64 s_layouts;
};

} // namespace vyn
