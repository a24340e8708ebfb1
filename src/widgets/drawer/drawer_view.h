#pragma once

#include "event/event.h"
#include "widgets/drawer/drawer_model.h"
#include "widgets/drawer/drawer_rules.h"
#include "widgets/widget/widget_view.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace vyn {

class SurfaceView;
class TimerHandle;

/// The drag protocol between a page and its drawers. Page drags come with `fromPage` true and
/// `fromDrawer` false; drags on an open sheet with the opposite flags.
class IDragListener {
public:
    virtual ~IDragListener() = default;
    virtual void onDragOpen(const QPointF& position, Qt::Orientation axis) = 0;
    virtual void onDragSheet(const QPointF& position, double delta, Qt::Orientation axis, bool fromPage) = 0;
    virtual void onDragEnd(double velocity, Qt::Orientation axis, bool fromDrawer) = 0;
};

/// Draws a page's edge drawers as a layer over the page's content: the content at the bottom, a
/// transparent target over the page while a side is out (a tap on it closes the side), a handle at each
/// edge that asks for one, and the four sheets parked just outside the page's edges, the open side's
/// holding its box. Sheets slide in and out over 400 ms (handles over 500 ms) while `animating`, and
/// jump otherwise. It answers the side boxes' "open" and "close", the open and close events that name a
/// side, the back button while a side is out, and the drags of the page and of the sheets.
class DrawerView final : public WidgetView, public IDrawerState, public IDragListener {
public:
    using ContentMaker = std::function<WidgetView*(QWidget* parent)>;

    /// `content` makes the view drawn under the drawers.
    DrawerView(std::shared_ptr<DrawerModel> model, ContentMaker content, QWidget* parent = nullptr);
    ~DrawerView() override;

    DrawerModel* drawers() const;
    /// The view drawn under the drawers, or null before the first build.
    WidgetView* content() const { return m_content; }
    const DrawerState& state() const { return m_state; }
    /// Where a side's sheet and handle stand now (the animated positions).
    std::optional<double> shownOffset(DrawerPositions side) const { return m_sheetShown[size_t(side)]; }
    SurfaceView* sheet(DrawerPositions side) const { return m_sheets[size_t(side)]; }
    SurfaceView* handle(DrawerPositions side) const { return m_handles[size_t(side)]; }
    SurfaceView* tapTarget() const { return m_tapTarget; }

    // IDrawerState.
    void openDrawer(const QString& side) override;
    void closeDrawer(const QString& side, std::function<void()> cb = {}) override;
    // IDragListener.
    void onDragOpen(const QPointF& position, Qt::Orientation axis) override;
    void onDragSheet(const QPointF& position, double delta, Qt::Orientation axis, bool fromPage) override;
    void onDragEnd(double velocity, Qt::Orientation axis, bool fromDrawer) override;

    /// A sheet's slide ended.
    void finishedAnimation();
    /// The back button: true lets the page go; with a side out it closes that side and answers false.
    bool preventPop();
    void onOpen(const EventPtr& event);
    void onClose(const EventPtr& event);

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;

private:
    DrawerSideSpecs specs() const;
    /// The window's size: opening, closing and drags measure with it.
    Size actionArea() const;
    void changed();
    /// Moves the shown positions towards the state's offsets (animated or at once).
    void follow(const Size& layer);
    /// Puts the sheets and handles where their shown positions are now.
    void placeSlides();
    void animate(std::unique_ptr<QVariantAnimation>& animation, std::optional<double>& shown, double target,
                 int duration, bool sheet);
    void registerEvents();
    void removeEvents();

    std::weak_ptr<WidgetModel> m_events;
    ContentMaker m_makeContent;
    WidgetView* m_content = nullptr;
    DrawerState m_state;
    std::function<void()> m_pendingCallback;
    std::optional<double> m_lastHeight;
    std::optional<double> m_lastWidth;
    Size m_layer;
    std::array<std::optional<double>, 4> m_sheetShown{};
    std::array<std::optional<double>, 4> m_handleShown{};
    std::array<std::unique_ptr<QVariantAnimation>, 4> m_sheetAnimations;
    std::array<std::unique_ptr<QVariantAnimation>, 4> m_handleAnimations;
    std::unique_ptr<TimerHandle> m_settle;
    std::array<SurfaceView*, 4> m_sheets{};
    std::array<SurfaceView*, 4> m_handles{};
    SurfaceView* m_tapTarget = nullptr;
    int m_leaveCheck = 0;
    // Keys of the views kept without a model of their own.
    char m_contentKey = 0;
    char m_tapKey = 0;
    std::array<char, 4> m_sheetKeys{};
    std::array<char, 4> m_handleKeys{};
};

/// Installs the page's drawer builder and registers the views of drawer boxes.
void registerDrawerViews();

} // namespace vyn
