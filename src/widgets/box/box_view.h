#pragma once

#include "widgets/box/widget_alignment.h"
#include "widgets/widget/widget_view.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vyn {

class BoxModel;
class RenderDecoratedBox;

/// The border of a box: the width of each side (0 for a side not drawn) in one colour.
struct BoxBorder {
    EdgeInsets widths;
    QColor color;
    bool operator==(const BoxBorder&) const = default;
};

/// The shadow a box casts on what lies behind it.
struct BoxShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
    double spreadRadius = 0;
    bool operator==(const BoxShadow&) const = default;
};

/// What a box paints behind its content: a plain colour or a linear gradient, within rounded corners,
/// with an optional shadow.
struct BoxDecoration {
    std::optional<QColor> color;
    /// Two or more colours, evenly spread from `begin` to `end`; empty without a gradient.
    std::vector<QColor> gradient;
    /// The points the gradient runs between (none without a gradient).
    std::optional<Alignment> begin;
    std::optional<Alignment> end;
    BorderRadius radius;
    std::optional<BoxShadow> shadow;

    bool paintsBackground() const { return color || !gradient.empty(); }
    bool operator==(const BoxDecoration&) const = default;
};

/// Paints decorations and shadows with a QPainter; shared by every view that decorates a box.
class BoxPainter {
public:
    /// The outline of `rect` with the four radii (each kept within half the shorter side).
    static QPainterPath roundedPath(const QRectF& rect, const BorderRadius& radius);
    static void paintBackground(QPainter& painter, const QRectF& rect, const BoxDecoration& decoration);
    /// The border inside `rect` (the outer edge of the box), following the radii.
    static void paintBorder(QPainter& painter, const QRectF& rect, const BoxBorder& border,
                            const BorderRadius& radius);
    /// Blurs (by `sigma`) what has been painted beneath `rect` within the rounded outline.
    static void paintFrost(QPainter& painter, const QRectF& rect, const BorderRadius& radius, double sigma);
    /// A copy of what has been painted so far beneath `rect` on the image the painter draws on, with
    /// where it lies on that image (in its pixels); none when the painter draws on no image.
    static std::optional<std::pair<QImage, QRect>> paintedBeneath(QPainter& painter, const QRectF& rect);
    /// The shadow of a box lying at `rect`.
    static void paintShadow(QPainter& painter, const QRectF& rect, const BorderRadius& radius,
                            const BoxShadow& shadow);
};

/// Draws a box model: lays its child views out with the flex, wrap or stack renderer, pads them, and
/// wraps them in the box's decoration (colour or gradient, shadow, rounded corners that clip, border,
/// blur, opacity), then applies the box's size limits and margins. Rows, columns, stacks, cards,
/// centres, headers, footers and a page's body are all drawn by it.
class BoxView : public WidgetView {
public:
    explicit BoxView(std::shared_ptr<BoxModel> model, QWidget* parent = nullptr);
    ~BoxView() override;

    BoxModel* boxModel() const;

    /// The point of the box a gradient end word names ("top", "bottomright", "centerleft", ...), or
    /// none.
    static std::optional<Alignment> toGradientAlignment(const QString& word);
    /// `color` and `color2`, then `color3` and `color4` when they have one.
    static std::vector<QColor> getGradientColors(const QColor& color, const QColor& color2,
                                                 const std::optional<QColor>& color3,
                                                 const std::optional<QColor>& color4);
    std::optional<BoxBorder> getBorder() const;
    std::optional<BoxShadow> getShadow() const;
    BoxDecoration getBoxDecoration(const BorderRadius& radius) const;

    /// What the last build painted behind the content, and the border (none without one).
    const BoxDecoration& decoration() const { return m_decoration; }
    const std::optional<BoxBorder>& border() const { return m_border; }
    /// Where the decoration lies in this widget after the last frame (none before it, or when hidden).
    std::optional<QRectF> decorationRect() const;

    /// Whether the corners are drawn over the child views that reach the rounded outline (see
    /// `paintCorners`).
    bool coversCorners() const;

    void paintShadow(QPainter& painter, const QPoint& origin) override;
    std::optional<QRect> shadowBounds() const override;
    /// The model's opacity, kept within 0 and 1 (1 without one).
    double viewOpacity() const override;

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void paintEvent(QPaintEvent* event) override;
    /// A box draws the leaves inside it, unless it blurs them (each child carries the blur).
    bool paintsLeaves() const override;
    /// A plain box with nothing inside may be drawn by its parent (a frosted one paints what lies behind
    /// it, so it keeps its own paint).
    bool paintsAsLeaf() const override;
    void paintLeaf(QPainter& painter) override;
    void layoutCompleted() override;
    void childrenPlaced() override;

    /// The layout renderer with the child views.
    std::unique_ptr<RenderBox> buildInnerContent(const WidgetAlignment& alignment);
    /// The content inside the model's padding (none applied when the top padding has no value).
    std::unique_ptr<RenderBox> addPadding(std::unique_ptr<RenderBox> content) const;
    /// Whether the box cuts what its content draws to its outline (asked while it builds, once its
    /// decoration is known).
    virtual bool cutsContent() const { return true; }
    /// Where the origin the layout gave the box lies in its widget: (0, 0) unless the widget also holds
    /// a moved drawing that reaches above or before it.
    virtual QPoint boxOrigin() const { return {}; }
    /// Everything around the content of a visible box: decoration, clip, border, constraints, margins.
    std::unique_ptr<RenderBox> decorate(std::unique_ptr<RenderBox> content, const BoxConstraints& constraints,
                                        const WidgetAlignment& alignment);

private:
    std::unique_ptr<RenderBox> buildInnerBox(std::unique_ptr<RenderBox> content,
                                             const BoxConstraints& constraints, const Alignment& alignment);
    void applyEffects();
    /// Whether the box's colour is the named colour "blur", which frosts what lies behind it.
    bool isFrosted() const;
    /// Reads the model's frost and blur again when the view was built since they were last read: each
    /// frame asks every box for them, and a change of either builds the box again.
    void readEffects() const;
    TextDirection ambientDirection() const;

    friend class BoxCornerCover;
    /// Paints, above the child views, what lay behind the box outside its rounded outline (with the
    /// outline's antialiased edge) and the border. Child views cut by the outline paint every pixel
    /// it touches; this gives the edge its smoothness without a rim of the box's own colour.
    void paintCorners(QPainter& painter);
    /// The shadows of the children, the decoration and the border.
    void paintBox(QPainter& painter);
    /// The outline the corners follow: the border's outer edge, or the decoration's without a border.
    std::optional<QRectF> outlineRect() const;
    /// Where `node` lies in this widget (from `boxOrigin`).
    std::optional<QRectF> placeOf(const RenderBox* node) const;
    /// Whether a child view reaches outside the rounded outline.
    bool childCrossesOutline() const;

    BoxDecoration m_decoration;
    std::optional<BoxBorder> m_border;
    /// What few boxes need: made on first use (a page holds many plain boxes).
    struct Rare final {
        /// Laid over the child views while one of them crosses the rounded outline.
        QWidget* cover = nullptr;
        /// What lay behind the corners when the box last painted (image pixels and where on the image).
        std::vector<std::pair<QImage, QRect>> behind;
        /// The gradient words last logged as naming no point, so a rebuild does not log them again.
        QString unknownGradientWords;
    };
    Rare& rare() const;
    mutable std::unique_ptr<Rare> m_rare;
    // Nodes of the last build, owned by the render tree.
    RenderDecoratedBox* m_backgroundNode = nullptr;
    RenderDecoratedBox* m_borderNode = nullptr;
    /// Whether the model frosts and whether the box draws its leaves (it blurs none), as read after the
    /// build `m_effectsRead` counts.
    mutable int m_effectsRead = -1;
    mutable bool m_frosted = false;
    mutable bool m_drawsLeaves = false;
};

} // namespace vyn
