/*
 * Lays out and paints a split and turns drags of its divider into new ratios. SplitView::build()
 * records its constraints, has inflate() supply first pane, divider and second pane, and places
 * their nodes in a RenderSplitPanes, which relies on that order. The divider's view finds its
 * SplitView through the widget parents, sizes itself from the recorded constraints and passes drag
 * movement to onDrag(), which writes the ratio to the model. The constraints therefore have to be
 * recorded before the divider builds.
 */
#include "widgets/splitview/split_view.h"

#include "observable/color.h"
#include "views/gesture_recognizer.h"
#include "views/render_view_host.h"
#include "views/view_factory.h"
#include "views/view_theme.h"
#include "widgets/box/box_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace vyn {

namespace {

constexpr double kIcon = 24;

/// The divider: a bar in the divider's colour with a drag-handle glyph at its start, which the user
/// drags along the split's axis.
class SplitDividerView final : public WidgetView {
public:
    // The axis is read once, which holds because SplitModel takes its direction in the constructor
    // and has no setter for it.
    SplitDividerView(std::shared_ptr<SplitDividerModel> model, QWidget* parent)
        : WidgetView(std::move(model), parent) {
        GestureRecognizer::Handlers handlers;
        handlers.verticalDrag = vertical();
        handlers.horizontalDrag = !handlers.verticalDrag;
        handlers.dragSlop = 0;
        handlers.onDragUpdate = [this](const GestureDrag& d) {
            if (SplitView* owner = splitView())
                owner->onDrag(d.primaryDelta);
        };
        setCursor(handlers.verticalDrag ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        m_gestures.setHandlers(std::move(handlers));
    }

protected:
    // Ignores its own constraints and spans the split instead: in a vertical split given a width
    // of 400, a divider of 6 is 400 by 6. An unbounded side becomes 0, because infinity can't
    // serve as a tight size.
    std::unique_ptr<RenderBox> build(const BoxConstraints&) override {
        const SplitView* owner = splitView();
        const SplitModel* split = this->split();
        if (!owner || !split)
            return emptyBox();
        const double thickness = split->dividerWidth();
        const BoxConstraints& recorded = owner->recorded();
        const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
        const Size size = split->vertical() ? Size{finite(recorded.maxWidth), thickness}
                                            : Size{thickness, finite(recorded.maxHeight)};
        return std::make_unique<RenderConstrainedBox>(BoxConstraints::tight(size));
    }

    void paintEvent(QPaintEvent* event) override {
        const SplitModel* split = this->split();
        if (!split)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto color = [](const Value& value, const QString& role) {
            if (const auto argb = Color::of(value))
                return QColor::fromRgba(*argb);
            return ViewTheme::color(role);
        };
        painter.fillRect(rect(), color(split->dividerColor(), QStringLiteral("oninversesurface")));
        // The drag-handle glyph: two bars across the axis of the drag, at the bar's start.
        const QColor ink = color(split->dividerHandleColor(), QStringLiteral("onsurface"));
        QPen pen(ink, 2);
        // Flat caps end the lines exactly at 4 and 20; Qt's default square cap would add half the
        // pen width at both ends.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // The lines sit 3 apart around the middle. In a bar 6 thick they centre on 1.5 and 4.5,
        // and with a pen of 2 they cover 0.5 to 2.5 and 3.5 to 5.5.
        if (split->vertical()) {
            const double y = height() / 2.0;
            painter.drawLine(QPointF(4, y - 1.5), QPointF(kIcon - 4, y - 1.5));
            painter.drawLine(QPointF(4, y + 1.5), QPointF(kIcon - 4, y + 1.5));
        } else {
            const double x = width() / 2.0;
            painter.drawLine(QPointF(x - 1.5, 4), QPointF(x - 1.5, kIcon - 4));
            painter.drawLine(QPointF(x + 1.5, 4), QPointF(x + 1.5, kIcon - 4));
        }
        // Ended before the base class paints, since Qt allows one active painter per widget.
        painter.end();
        WidgetView::paintEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return event->ignore();
        event->accept();
        // Window coordinates, because the divider moves with the ratio it changes and its local
        // coordinates would shift under the pointer.
        m_gestures.press(mapTo(window(), event->position()), true, qint64(event->timestamp()));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        m_gestures.move(mapTo(window(), event->position()), qint64(event->timestamp()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        m_gestures.release(mapTo(window(), event->position()), qint64(event->timestamp()));
    }

private:
    SplitModel* split() const {
        const auto* divider = dynamic_cast<SplitDividerModel*>(model());
        return divider ? divider->split() : nullptr;
    }
    bool vertical() const { return split() && split()->vertical(); }
    SplitView* splitView() const {
        for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
            if (auto* view = dynamic_cast<SplitView*>(widget))
                return view;
        return nullptr;
    }

    GestureRecognizer m_gestures;
};

/// The panes of a split and its divider along one axis: the divider keeps its thickness, the panes
/// share the rest, the first `share` of it and the second what remains, each laid out tight to its
/// part and to the cross size.
class RenderSplitPanes final : public RenderContainerBox {
public:
    RenderSplitPanes(Axis axis, double share, double thickness)
        : m_axis(axis)
        , m_share(std::clamp(share, 0.0, 1.0))
        , m_thickness(std::max(0.0, thickness)) {}

protected:
    // With 406 along the axis, a divider of 6 and a share of 0.25, free is 400 and the parts are
    // 100, 6 and 300.
    void performLayout() override {
        const BoxConstraints& c = constraints();
        const bool row = m_axis == Axis::horizontal;
        const double mainMax = row ? c.maxWidth : c.maxHeight;
        const double crossMax = row ? c.maxHeight : c.maxWidth;
        double cross = std::isfinite(crossMax) ? crossMax : 0;
        double main = std::isfinite(mainMax) ? mainMax : m_thickness;
        if (!std::isfinite(mainMax) || !std::isfinite(crossMax)) {
            // Without a bound the panes' own sizes say how large the split is.
            for (std::size_t i = 0; i < childCount(); ++i) {
                // The divider is skipped: its thickness already started the sum in main.
                if (i == 1)
                    continue;
                // Natural sizes settle the total, not how it is shared: panes 100 and 80 wide with
                // a divider of 12 give 192, and a share of 0.25 then makes them 45 and 135.
                const Size natural = childAt(i).getDryLayout(BoxConstraints{});
                if (!std::isfinite(mainMax))
                    main += row ? natural.width : natural.height;
                if (!std::isfinite(crossMax))
                    cross = std::max(cross, row ? natural.height : natural.width);
            }
        }
        // Kept at 0 or above, so that a split smaller than its divider gives the panes no negative
        // size.
        const double free = std::max(0.0, main - m_thickness);
        const double first = free * m_share;
        const double parts[3] = {first, m_thickness, free - first};
        double along = 0;
        for (std::size_t i = 0; i < childCount() && i < 3; ++i) {
            RenderBox& child = childAt(i);
            const Size size = row ? Size{parts[i], cross} : Size{cross, parts[i]};
            child.layout(BoxConstraints::tight(size));
            setChildOffset(child, row ? Offset{along, 0} : Offset{0, along});
            along += parts[i];
        }
        setSize(c.constrain(row ? Size{main, cross} : Size{cross, main}));
    }
    Size computeDryLayout(const BoxConstraints& c) override { return c.biggest(); }

private:
    Axis m_axis;
    double m_share;
    double m_thickness;
};

/// Whether a model is drawn as a plain box: the view its class gets is exactly a box view, with
/// nothing wrapped around it.
bool drawnAsPlainBox(const std::shared_ptr<ViewableWidgetModel>& model) {
    if (!model || model->tooltip() || !model->animations().empty() || model->tracksVisibility())
        return false;
    std::unique_ptr<WidgetView> probe(ViewFactory::create(model, nullptr));
    // An exact type test, since views derived from BoxView must fail: a split nested directly as a
    // pane gets a SplitView and so does not pass. The probe is destroyed on return.
    return probe && typeid(*probe) == typeid(BoxView);
}

} // namespace

SplitView::SplitView(std::shared_ptr<SplitModel> model, QWidget* parent)
    : BoxView(std::move(model), parent) {}

SplitView::~SplitView() {
    for (const auto& missing : m_missing)
        missing->dispose();
}

SplitModel* SplitView::split() const {
    return dynamic_cast<SplitModel*>(model());
}

WidgetView* SplitView::divider() const {
    return m_divider ? childViewOf(m_divider.get()) : nullptr;
}

std::vector<ViewableWidgetModel*> SplitView::inflate() {
    SplitModel* model = split();
    if (!model)
        return {};
    // Panes and divider are chosen on the first call and kept; later calls only set the shares.
    // The loop adds two panes whatever the model holds, so both indexes below are valid.
    if (m_panes.empty()) {
        const std::vector<ViewableWidgetModel*> children = model->viewableChildren();
        for (size_t i = 0; i < 2; ++i) {
            std::shared_ptr<ViewableWidgetModel> pane;
            if (i < children.size())
                pane = std::static_pointer_cast<ViewableWidgetModel>(children[i]->shared_from_this());
            if (!drawnAsPlainBox(pane)) {
                auto missing = std::make_shared<BoxModel>(model);
                m_missing.push_back(missing);
                pane = missing;
            }
            m_panes.push_back(pane);
        }
        m_divider = std::make_shared<SplitDividerModel>(model);
    }
    // The two shares add up to 1000: a ratio of 0.3333 gives 334 and 666.
    const int first = SplitModel::firstPaneFlex(model->ratio());
    m_panes[0]->setFlex(first);
    m_panes[1]->setFlex(1000 - first);
    return {m_panes[0].get(), m_divider.get(), m_panes[1].get()};
}

void SplitView::onDrag(double movement) {
    SplitModel* model = split();
    if (!model)
        return;
    // An unbounded extent gives no ratio, so the drag then has no effect.
    const double extent = model->vertical() ? m_constraints.maxHeight : m_constraints.maxWidth;
    const std::optional<double> ratio = SplitModel::draggedRatio(model->ratio(), extent, movement);
    // Pushing on against an end yields the same clamped ratio and writes nothing.
    if (ratio && *ratio != model->ratio())
        model->setRatio(Value(*ratio));
}

std::unique_ptr<RenderBox> SplitView::build(const BoxConstraints& constraints) {
    // Recorded ahead of everything else, since the divider's build() and onDrag() read it.
    m_constraints = constraints;
    SplitModel* model = split();
    if (!model || !model->visible())
        return offstage();
    onLayout(constraints);
    const std::vector<ViewableWidgetModel*> parts = inflate();
    // Uses the rounded flex units, so the layout matches the shares inflate() set on the panes.
    auto panes = std::make_unique<RenderSplitPanes>(model->vertical() ? Axis::vertical : Axis::horizontal,
                                                    double(SplitModel::firstPaneFlex(model->ratio())) / 1000,
                                                    model->dividerWidth());
    for (ViewableWidgetModel* part : parts) {
        std::unique_ptr<RenderBox> node = childNode(part->shared_from_this());
        // An empty box keeps the place of a part without a node. Leaving it out would shift the
        // indexes by which RenderSplitPanes tells panes from divider.
        panes->addChild(node ? std::move(node) : emptyBox());
    }
    // The divider spans what the split was given: it is drawn anew with it.
    if (WidgetView* bar = divider())
        bar->markNeedsBuild();
    return decorate(std::move(panes), constraints, model->widgetAlignment());
}

void registerSplitViews() {
    registerSplitElement();
    ViewFactory::registerView<SplitModel, SplitView>();
    ViewFactory::registerView<SplitDividerModel, SplitDividerView>();
}

} // namespace vyn
