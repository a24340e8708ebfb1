#pragma once

#include "layout/measure_object.h"
#include "widgets/modal/modal_geometry.h"
#include "widgets/modal/modal_model.h"
#include "views/gesture_recognizer.h"
#include "widgets/widget/widget_view.h"

#include <QPixmap>
#include <QPointer>

#include <array>
#include <optional>

namespace vyn {

class BoxView;
class ModalManagerModel;
class SurfaceView;

/// Draws one in-page window in its page's window manager: a frame of a header bar with its buttons
/// (minimize, maximize or restore, close) over the content, with resize handles on its edges and
/// corners; or, minimized, a small tile along the bottom of the page. The frame can be dragged,
/// resized, maximized, restored by a double tap, minimized and closed, as the window's flags allow. A
/// window whose content size is not given is measured first. Everything the user changes (place, size,
/// minimized) lives here and is lost when the window closes.
class ModalView final : public WidgetView, public IModalWindowState {
public:
    enum class Button { minimize, maximize, close };
    /// What the last build drew.
    enum class Shown { nothing, measuring, frame, tile };

    /// The room around the content inside the tile.
    static constexpr double kTilePadding = 5;

    explicit ModalView(std::shared_ptr<ModalModel> model, QWidget* parent = nullptr);
    ~ModalView() override;

    ModalModel* window() const;
    const ModalGeometry& windowGeometry() const { return m_geometry; }
    Shown shown() const { return m_shown; }
    /// The parking slot of the tile (none unless minimized).
    std::optional<int> slot() const { return m_slot; }
    /// Where the manager places this view in its stack of `stack`'s size.
    Offset placement(const Size& stack) const;
    /// Whether a header button is drawn, and where it lies in this widget.
    bool buttonShown(Button button) const;
    QRectF buttonRect(Button button) const;
    QRectF headerRect() const;
    /// Where the content lies in this widget (none unless the frame is drawn).
    std::optional<QRectF> contentRect() const;
    /// The view of the window's content, or null before the first build.
    BoxView* content() const { return m_content; }
    /// The resize handle of an edge or corner, or null when none is drawn.
    SurfaceView* handle(ModalGeometry::Edge edge) const;

    // IModalWindowState.
    bool minimized() const override { return m_minimized; }
    void onClose() override;
    void onDismiss() override;
    void onRestore() override;

    /// Rebuilds the window; a change of `visible` or `modal` also redraws the manager's barriers.
    void onModelChange(const QString& property, const Value& value) override;

    void onMinimize();
    void onMaximizeWindow();
    void onRestoreToLast();
    void onRestoreToOriginal();
    void onRestoreTo();
    void onBringToFront();
    void onMeasured(const Size& size);
    /// A drag of the frame by (dx, dy); its end.
    void onDrag(double dx, double dy);
    void onDragEnd();
    /// A drag of a resize handle by (dx, dy).
    void onResize(ModalGeometry::Edge edge, double dx, double dy);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModalManagerModel* manager() const;
    /// Builds the window again whenever the top-level window changes its size.
    void watchScreen();
    /// The media size: the size of the top-level window.
    Size screen() const;
    std::unique_ptr<RenderBox> buildFrame();
    /// The minimized window: the card, with the live content scaled into it.
    std::unique_ptr<RenderBox> buildTile();
    /// Draws the content scaled into the tile (`tile`) or as it is; answers whether the tile shows it.
    bool showContentInTile(bool tile);
    std::optional<Button> buttonAt(const QPointF& position) const;
    void setHovered(std::optional<Button> button);
    void paintHeader(QPainter& painter);
    void paintTile(QPainter& painter);

    ModalGeometry m_geometry;
    // The content size reported last while the window measures its content.
    MeasureObject::ReportedSlot m_measured = std::make_shared<std::optional<Size>>();
    // The top-level window whose size the window is fitted to.
    QPointer<QWidget> m_screenWindow;
    bool m_minimized = false;
    Shown m_shown = Shown::nothing;
    std::optional<int> m_slot;
    std::optional<Button> m_hovered;
    std::optional<Button> m_pressed;
    bool m_tilePressed = false;
    BoxView* m_content = nullptr;
    std::array<SurfaceView*, 8> m_handles{};
    // Keys of the views kept without a model of their own.
    char m_contentKey = 0;
    std::array<char, 8> m_handleKeys{};
    GestureRecognizer m_gestures;
    QPixmap m_snapshot;
};

/// Registers the MODAL element and the views of windows.
void registerModalViews();

} // namespace vyn
