/*
 * Shows the pages side by side in a snapping list moved by one scroll controller, with dots and a
 * busy layer added over it. A position is the controller's offset divided by the page width and
 * counts from 0, while `currentpage` and `page` count from 1. A move of the controller reaches
 * `followController`, which writes `currentpage` once the pages rest; a change of the model
 * reaches `onModelChange`, which moves the controller. There is no position until `followExtent`
 * has seen a width, and before that `page` does nothing and `jumpToPage` stores the start in the
 * model.
 */
#include "widgets/pager/pager_view.h"

#include "views/render_view_host.h"

#include "helper/s.h"
#include "layout/render_viewport.h"
#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "observable/scope.h"
#include "views/frame_scheduler.h"
#include "views/item_list_view.h"
#include "views/pointer_hover.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "widgets/box/box_view.h"
#include "widgets/busy/busy_model.h"
#include "widgets/busy/busy_view.h"
#include "widgets/pager/page/page_model.h"

#include <QMouseEvent>
#include <QPointer>
#include <QPainter>

#include <cmath>

namespace vyn {

namespace {

constexpr double kPagerDotSlot = 14;
constexpr double kPagerDotSize = 8;
// This is 12.4, which still fits a slot of 14, so the larger dot does not touch its neighbours.
constexpr double kPagerSelectedDotSize = 8 * 1.55;

/// One dot per page; the dot of the page shown is larger. A tap on a dot moves to its page.
class PagerDots final : public WidgetView {
public:
    PagerDots(PagerView& view, QWidget* parent)
        : WidgetView(nullptr, parent)
        , m_view(view) {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("pagerDots"));
    }

    int count = 0;
    QColor color;

    // The slots are centred as a group: in a width of 100, 3 dots take 42 and start at 29, 43 and
    // 57. Painting and tapping share this, so a tap hits the dot that is seen there.
    QRectF dotSlot(int index) const {
        const double left = (width() - count * kPagerDotSlot) / 2;
        return QRectF(left + index * kPagerDotSlot, 0, kPagerDotSlot, height());
    }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints&) override { return emptyBox(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const std::optional<double> position = m_view.currentPosition();
        for (int i = 0; i < count; ++i) {
            // Between two pages no dot is the shown one.
            const bool selected = position && *position == double(i);
            const double size = selected ? kPagerSelectedDotSize : kPagerDotSize;
            const QPointF centre = dotSlot(i).center();
            painter.drawEllipse(centre, size / 2, size / 2);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        for (int i = 0; i < count; ++i)
            if (dotSlot(i).contains(event->position())) {
                // Goes straight to the controller and not through `page()`, so `lastTarget()`
                // keeps its value. `currentpage` follows when the pages come to rest.
                m_view.controller().animateTo(i * m_view.pageExtent(), PagerView::kDotAnimationMs,
                                              QEasingCurve(QEasingCurve::InOutCubic));
                return;
            }
        // A press beside the slots is ignored, and Qt then offers it to the parent widget.
        event->ignore();
    }

private:
    PagerView& m_view;
};

} // namespace

// The base class is initialised first and gets a copy; only then is the pointer moved into the
// member.
PagerView::PagerView(std::shared_ptr<PagerModel> model, QWidget* parent)
    : BoxView(model, parent)
    , m_pager(std::move(model)) {
    m_listener = m_controller.addListener([this] { followController(); });
    m_metricsListener = m_controller.addMetricsListener([this] { followExtent(); });
    // After every move of the pages the button under the pointer is the hovered one. A page that comes
    // into view takes its place in the next frame.
    m_hoverListener = m_controller.addListener([this] { hoverUnderPointerAfterFrame(*this); });
}

// The listeners capture this view, so they are removed before anything is torn down. Qt would
// delete the child widgets only in the base destructor, after the controller member is gone, hence
// the explicit delete of the list.
PagerView::~PagerView() {
    m_controller.removeListener(m_listener);
    m_controller.removeListener(m_metricsListener);
    m_controller.removeListener(m_hoverListener);
    // The pages follow the controller: they go before it does.
    delete m_pages;
    // This view made the busy model in `build()`, so it also ends it, while `m_pager`, the parent
    // of that model, is still held.
    if (m_busyModel)
        m_busyModel->dispose();
}

PagerModel* PagerView::pager() const {
    return m_pager.get();
}

void PagerView::onModelChange(const QString& property, const Value& value) {
    // Pages built from new rows come in with the next build, on the current page: the first rows of a
    // data pager replace its placeholder, which could not show the initial page.
    if (property == QLatin1String("list") && m_pages) {
        m_pages->reload();
        // Stored from 0, so currentpage 3 becomes 2. The move itself waits for `followExtent()`,
        // as the list has yet to measure the new pages.
        m_pageAfterReload = int(m_pager->currentpage()) - 1;
    }
    // The page set from outside is the one shown.
    if (property.endsWith(QLatin1String(".currentpage")) || property == QLatin1String("currentpage")) {
        const auto position = currentPosition();
        const qint64 wanted = m_pager->currentpage();
        // At rest on position 1, a wanted page 3 starts a move, while a wanted page 2 is already
        // shown, as after a write by `followController()`, and ends here. Between two pages no
        // move is started. Numbers outside the pages are dropped here, so they do not wrap round
        // in `page()`.
        if (position && std::abs(*position - std::round(*position)) < 1e-6 &&
            qint64(std::round(*position)) + 1 != wanted && wanted >= 1 &&
            wanted <= qint64(m_pager->pages().size()))
            page(Value(wanted));
    }
    WidgetView::onModelChange(property, value);
}

std::optional<double> PagerView::currentPosition() const {
    if (!m_laidOut || m_extent <= 0)
        return std::nullopt;
    return m_controller.offset() / m_extent;
}

void PagerView::followExtent() {
    // The pages keep their place when the pager's width changes.
    const double extent = m_pages ? m_pages->metrics().viewportDimension : 0;
    if (extent > 0 && extent != m_extent) {
        // The offset still counts in the old width, so the place comes from `m_position`: at
        // position 2, growing from 300 to 400 moves the offset from 600 to 800. The width and the
        // flag are set before the jump because `currentPosition()`, used by the controller's
        // listener, reads both.
        const double position = m_laidOut ? m_position : double(m_pager->initialPosition());
        m_extent = extent;
        m_laidOut = true;
        m_controller.jumpTo(std::round(position) * extent);
        if (m_dots)
            m_dots->update();
    }
    if (!m_pageAfterReload || !m_laidOut)
        return;
    // Page 4 at a width of 300 needs an offset of 1200. While the list reaches only 600, the
    // request stays and the next change of the metrics tries again; a page the new rows do not
    // have is given up. The request is only made when the list exists, so its metrics can be read
    // here.
    const int wanted = *m_pageAfterReload;
    if (wanted < 0 || wanted >= int(m_pager->pages().size())) {
        m_pageAfterReload.reset();
        return;
    }
    // The controller stops at the end of the pages the list has measured so far.
    if (m_pages->metrics().maxScrollExtent + 1e-6 < wanted * m_extent)
        return;
    m_pageAfterReload.reset();
    if (const auto position = currentPosition(); position && std::abs(*position - wanted) > 1e-6)
        m_controller.jumpTo(wanted * m_extent);
}

void PagerView::followController() {
    if (m_dots)
        m_dots->update();
    const auto position = currentPosition();
    if (!position)
        return;
    // Remembered in pages, not pixels, so that `followExtent()` can restore the place at another
    // width.
    m_position = *position;
    // A page counts as shown once the pages rest on it.
    const double whole = std::round(*position);
    // The tolerance absorbs rounding in the division. Position 2 writes page 3, and the comparison
    // with the present number keeps this and `onModelChange()` from setting each other off.
    if (std::abs(*position - whole) < 1e-6 && qint64(whole) + 1 != m_pager->currentpage())
        m_pager->setCurrentpage(Value(qint64(whole) + 1));
}

void PagerView::page(const Value& target) {
    const auto position = currentPosition();
    if (!position)
        return;
    // Between two pages the left one counts: 1.4 gives 1. As this counts from 0, it is also the
    // number of the page before. Of 3 pages and on the last, `a` is 2, so "previous" is page 2 and
    // "next" would be 4 and wraps to 1.
    const qint64 a = qint64(std::floor(*position));
    const qint64 n = qint64(m_pager->pages().size());
    qint64 t = 1;
    if (const std::optional<qint64> number = S::toInt(target)) {
        t = *number;
    } else if (target.isText()) {
        const QString word = target.toText().trimmed().toLower();
        if (word == QLatin1String("previous"))
            t = a > 0 ? a : n;
        else if (word == QLatin1String("next"))
            t = n < a + 2 ? 1 : a + 2;
        else if (word == QLatin1String("last"))
            t = n;
    }
    // Numbers wrap as well: of 3 pages, 4 leads to 1 and 0 to 3. Any other word, "first" included,
    // has left the target at 1.
    if (t > n)
        t = 1;
    if (t < 1)
        t = n;
    m_lastTarget = t;
    // The time grows with the way: from position 0 to page 4 is a distance of 3 and takes 450 ms.
    // From a distance of 10 on, the pages jump.
    const qint64 distance = std::abs(a - (t - 1));
    const double offset = double(t - 1) * m_extent;
    if (distance < 10)
        m_controller.animateTo(offset, int(distance * kPageStepMs), QEasingCurve(QEasingCurve::InOutQuad));
    else
        m_controller.jumpTo(offset);
}

// Unlike `page()`, this does not wrap: a position outside the pages is ignored.
void PagerView::jumpToPage(int position) {
    if (position < 0 || position >= int(m_pager->pages().size()))
        return;
    m_lastTarget = position + 1;
    if (!m_laidOut || m_extent <= 0) {
        // Not laid out yet: the first layout starts there.
        m_pager->setInitialPosition(position);
        return;
    }
    m_controller.jumpTo(double(position) * m_extent);
}

std::unique_ptr<RenderBox> PagerView::build(const BoxConstraints& constraints) {
    PagerModel& model = *m_pager;
    if (!model.visible())
        return offstage();
    onLayout(constraints);
    if (!m_pages) {
        ItemListView::Options options;
        options.axis = Axis::horizontal;
        options.controller = &m_controller;
        options.snapToItems = true;
        options.ordinaryWheelTurnsSideways = true;
        options.fillViewport = true;
        options.cacheExtent = 0;
        options.behavior = ProperScrollBehavior().withDragDevices(ProperScrollBehavior::touchAndMouse());
        ItemListView::Delegate delegate;
        // Asks the model at each call, so after a swap of the pages the same delegate serves the
        // new ones.
        delegate.count = [this] { return int(m_pager->pages().size()); };
        delegate.viewFor = [this](int index, WidgetView* recycled, QWidget* parent) -> WidgetView* {
            const auto& pages = m_pager->pages();
            if (index < 0 || index >= int(pages.size()))
                return nullptr;
            const WidgetModel::Ptr page = pages[size_t(index)];
            // A view handed back by the list is given the new page instead of being made again.
            if (recycled) {
                recycled->setModel(page);
                return recycled;
            }
            return ViewFactory::create(page, parent);
        };
        m_pages = new ItemListView(options, delegate, this);
    }
    m_pages->markNeedsBuild();
    auto layers = std::make_unique<RenderLayers>(true);
    layers->addLayer(m_pages->mount());
    if (model.pager()) {
        if (!m_dots)
            m_dots = new PagerDots(*this, this);
        // The member is only ever set to a `PagerDots` just above, so the cast holds; the class is
        // local to this source, which is why the header names its base.
        auto* dots = static_cast<PagerDots*>(m_dots);
        dots->count = int(model.pages().size());
        const auto argb = Color::of(model.color());
        dots->color = argb ? QColor::fromRgba(*argb) : ViewTheme::color(QStringLiteral("onbackground"));
        dots->update();
        dots->show();
        // Over the foot of the pages, 8 above their bottom.
        constexpr double height = kPagerSelectedDotSize + 2;
        // The row is 14.4 high: in a box of 200 it runs from 177.6 to 192. In a box lower than
        // 22.4 it starts at the top edge instead of above it.
        layers->addLayer(dots->mount(), [](const Size& box) {
            return Rect{0, std::max(0.0, box.height - 8 - height), box.width, height};
        });
    } else if (m_dots) {
        // Hidden but kept, so the dots can return when the flag changes back.
        m_dots->hide();
    }
    // Made once and kept over later builds, which do not pass the busy flag again. That is why it
    // is also given the observable under the pager's own `busy` key when there is a scope.
    if (!m_busy) {
        BusyModel::Options options;
        options.visible = model.busy();
        if (const auto scope = model.scope())
            options.observable = scope->observable(model.attributeKey(QStringLiteral("busy")));
        m_busyModel = std::make_shared<BusyModel>(&model, options);
        m_busy = new BusyView(m_busyModel, this);
    }
    layers->addLayer(
        m_busy->mount(),
        [](const Size& size) {
            return Rect{0, 0, size.width, size.height};
        },
        true);
    return decorate(std::move(layers), constraints, model.widgetAlignment());
}

// Pages are drawn by the plain box view. The list's delegate creates its views through this
// factory, so this has to run before a pager is built.
void registerPagerViews() {
    ViewFactory::registerView<PagerModel, PagerView>();
    ViewFactory::registerView<PageModel, BoxView>();
}

} // namespace vyn
