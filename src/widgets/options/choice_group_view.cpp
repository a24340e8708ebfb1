/*
 * Lays out, paints and drives a group of options, each a mark with an optional label. A build
 * copies the options, their chosen flags and their texts into parallel lists and hands the label
 * nodes to a render box, which works out where everything goes. Painting, clicks and keys then
 * read the placements back from that box, so they depend on the last build and layout. Marks and
 * error text are painted here, labels by their own views. The subclass decides what counts as
 * chosen, how a mark looks and what a tap does.
 */
#include "widgets/options/choice_group_view.h"

#include "layout/render_wrappers.h"
#include "observable/color.h"
#include "views/scroll_view.h"
#include "views/view_theme.h"
#include "widgets/box/widget_alignment.h"
#include "widgets/options/choice_group_model.h"
#include "widgets/text/text_paragraph.h"
#include "widgets/text/text_style.h"

#include <QFontMetricsF>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace vyn {

namespace {

std::optional<quint32> choiceThemeRole(const QString& role) {
    return ViewTheme::color(role).rgba();
}

QFont choiceLabelFont() {
    QFont font(TextStyles::themeFont());
    font.setPixelSize(14);
    return font;
}

constexpr double kChoiceLabelGap = 4;

/// Where in a larger space a word puts the content: 0 at the start, 0.5 centred, 1 at the end.
double shareOf(const std::optional<QString>& word, bool center, bool horizontal) {
    if (horizontal) {
        if (const auto h = WidgetAlignment::getHorizontalAlignmentType(word)) {
            if (*h == HorizontalAlignmentType::right)
                return 1;
            if (*h == HorizontalAlignmentType::left)
                return 0;
            // A recognised word that names neither end centres the content, whatever `center`
            // says.
            return 0.5;
        }
    } else if (const auto v = WidgetAlignment::getVerticalAlignmentType(word)) {
        if (*v == VerticalAlignmentType::bottom)
            return 1;
        if (*v == VerticalAlignmentType::top)
            return 0;
        return 0.5;
    }
    // Reached when the word is missing or not recognised for this axis: only then does the group's
    // `center` flag count.
    return center ? 0.5 : 0;
}

} // namespace

/// Lays the options of a group out: per option its mark and its label's node, along lines (a row,
/// runs of a wrap) or down a column, each line placed across the group's width as the alignment says,
/// the error text under all of them.
class RenderChoiceItems final : public RenderContainerBox {
public:
    // `horizontal` and `vertical` are shares of the free space, from 0 (start) to 1 (end), as
    // `shareOf` returns them. `error` is the measured size of the error text.
    struct Settings {
        bool row = false;
        bool wrap = false;
        double markSize = 18;
        QMarginsF markPadding;
        double horizontal = 0;
        double vertical = 0;
        QSizeF error;
    };
    // Both rectangles are in the box's own coordinates. `mark` is the bare square without its
    // padding.
    struct Placed {
        QRectF mark;
        QRectF label;
    };

    RenderChoiceItems(Settings settings, std::vector<std::unique_ptr<RenderBox>> labels)
        : m_settings(settings) {
        // `m_labels` keeps a null entry for an option without a label, so its indexes match the
        // options. The children hold only the labels that exist, so the two must not be indexed
        // alike.
        for (std::unique_ptr<RenderBox>& label : labels) {
            m_labels.push_back(label.get());
            if (label)
                addChild(std::move(label));
        }
    }

    const std::vector<Placed>& placed() const { return m_placed; }
    const QRectF& errorRect() const { return m_errorRect; }

protected:
    void performLayout() override { setSize(place(constraints(), true)); }
    Size computeDryLayout(const BoxConstraints& c) override { return place(c, false); }
    double computeMinIntrinsicWidth(double) override { return place(BoxConstraints{}, false).width; }
    double computeMaxIntrinsicWidth(double) override { return place(BoxConstraints{}, false).width; }
    double computeMinIntrinsicHeight(double width) override {
        return place(BoxConstraints{0, width, 0, kInfinity}, false).height;
    }
    double computeMaxIntrinsicHeight(double width) override { return computeMinIntrinsicHeight(width); }

private:
    // Works in two passes: the first puts each option at the start of its line and finds the size
    // of every line, the second shifts the options by the alignment shares once the final size is
    // known. With `real` the labels are laid out and given offsets; otherwise they are only asked
    // for their dry size, so measuring leaves the children alone.
    Size place(const BoxConstraints& c, bool real) {
        const Settings& s = m_settings;
        const QMarginsF& pad = s.markPadding;
        const double markWidth = s.markSize + pad.left() + pad.right();
        const double markHeight = s.markSize + pad.top() + pad.bottom();
        const double maxWidth = c.maxWidth;
        // The error text has its place below the options, so its height is taken off before a
        // wrapped column decides where to break.
        const double maxHeight = c.maxHeight - s.error.height();
        struct Item {
            QPointF at;
            QSizeF size;
            QSizeF label;
            int line = 0;
        };
        // `main` is how far the line reaches in the direction of flow, `cross` its thickness:
        // width and height for a row, height and width for a column.
        struct Line {
            double main = 0;
            double cross = 0;
        };
        std::vector<Item> items;
        // One line exists from the start, so `lines.back()` is valid for the first option.
        std::vector<Line> lines(1);
        double x = 0, y = 0;
        for (RenderBox* label : m_labels) {
            Size labelSize;
            if (label) {
                // In a row that does not wrap, a label gets only what the options before it left
                // over: with a width of 300, x at 200, a padded mark of 26 and the gap of 4, that
                // is 70. Otherwise the whole width counts, as the option can have a line to
                // itself.
                const double room =
                    std::max(0.0, (s.row && !s.wrap ? maxWidth - x : maxWidth) - markWidth - kChoiceLabelGap);
                // A label takes the width it needs, not all the room there is. Its view builds its content
                // at its first layout, and only then knows the width it needs.
                double needed = label->getMaxIntrinsicWidth(kInfinity);
                if (real && needed == 0) {
                    label->layout(BoxConstraints{0, room, 0, kInfinity});
                    needed = label->getMaxIntrinsicWidth(kInfinity);
                }
                const BoxConstraints cc{0, std::min(room, needed), 0, kInfinity};
                if (real) {
                    label->layout(cc);
                    labelSize = label->size();
                } else {
                    labelSize = label->getDryLayout(cc);
                }
            }
            const double width = markWidth + (label ? kChoiceLabelGap + labelSize.width : 0);
            const double height = std::max(markHeight, labelSize.height);
            // The test for x > 0 keeps an option wider than the group on the line it opens,
            // instead of leaving an empty line before it. With a width of 200, an option of 80 at
            // x = 150 would end at 230, so it moves to x = 0 below the tallest option of the line.
            if (s.row && s.wrap && x > 0 && x + width > maxWidth) {
                y += lines.back().cross;
                x = 0;
                lines.emplace_back();
            } else if (!s.row && s.wrap && y > 0 && y + height > maxHeight) {
                // A wrapped column continues to the right of the widest option in the column just
                // filled.
                x += lines.back().cross;
                y = 0;
                lines.emplace_back();
            }
            items.push_back({QPointF(x, y), QSizeF(width, height), QSizeF(labelSize.width, labelSize.height),
                             int(lines.size()) - 1});
            Line& line = lines.back();
            if (s.row) {
                x += width;
                line.main = x;
                line.cross = std::max(line.cross, height);
            } else {
                y += height;
                line.main = y;
                line.cross = std::max(line.cross, width);
            }
        }
        // Starting from the error's width lets a long error text widen the group beyond its
        // options.
        double contentWidth = s.error.width(), contentHeight = 0;
        for (const Item& item : items) {
            contentWidth = std::max(contentWidth, item.at.x() + item.size.width());
            contentHeight = std::max(contentHeight, item.at.y() + item.size.height());
        }
        const Size size = c.constrain({contentWidth, contentHeight + s.error.height()});
        // Height is left over only when the constraints force the box to be taller than its
        // content; a box that is too short gives 0, not a negative shift.
        const double freeHeight = std::max(0.0, size.height - s.error.height() - contentHeight);
        m_placed.clear();
        std::size_t child = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            const Line& line = lines[std::size_t(item.line)];
            QPointF at = item.at;
            if (s.row) {
                // A line sits across the group's width as `halign` says; an option within its line as
                // `valign` says.
                at.rx() += std::max(0.0, size.width - line.main) * s.horizontal;
                at.ry() += (line.cross - item.size.height()) * s.vertical;
            } else {
                // In wrapped columns an option is aligned within its own column's width; in a
                // single column it is aligned across the whole group, so options of different
                // widths get different shifts.
                at.rx() += (s.wrap ? line.cross - item.size.width()
                                   : std::max(0.0, size.width - item.size.width())) *
                           s.horizontal;
                // A single column moves down as one block, as each option gets the same shift.
                // Wrapped columns stay at the top.
                if (!s.wrap)
                    at.ry() += freeHeight * s.vertical;
            }
            Placed placed;
            // The mark is centred in the option's height: an 18 mark in a height of 26 starts 4
            // down. The top and bottom padding count only towards that height.
            placed.mark = QRectF(at.x() + pad.left(), at.y() + (item.size.height() - s.markSize) / 2,
                                 s.markSize, s.markSize);
            const double labelX = at.x() + markWidth + kChoiceLabelGap;
            // The label's rectangle takes the option's full height rather than the label's own,
            // which makes the whole height beside the mark clickable.
            placed.label = QRectF(labelX, at.y(), m_labels[i] ? item.label.width() : 0, item.size.height());
            // `child` advances only past options that have a label, in step with the order in
            // which the constructor added the children.
            if (real && m_labels[i]) {
                setChildOffset(childAt(child++),
                               {labelX, at.y() + (item.size.height() - item.label.height()) / 2});
            }
            m_placed.push_back(placed);
        }
        // The error text sits at the bottom left of the box and ignores the alignment shares.
        m_errorRect = QRectF(0, size.height - s.error.height(), s.error.width(), s.error.height());
        return size;
    }

    Settings m_settings;
    std::vector<RenderBox*> m_labels;
    std::vector<Placed> m_placed;
    QRectF m_errorRect;
};

ChoiceGroupView::ChoiceGroupView(std::shared_ptr<ChoiceGroupModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_group(std::move(model)) {}

ChoiceGroupView::~ChoiceGroupView() = default;

// The lists are filled together in `build`, so one index serves them all. The box reports
// positions relative to itself; they are moved here into the widget's coordinates, in which mouse
// events arrive.
std::vector<ChoiceGroupView::Item> ChoiceGroupView::items() const {
    const std::optional<QRectF> box = rectOf(m_box);
    if (!box)
        return {};
    std::vector<Item> out;
    const auto& placed = m_box->placed();
    for (std::size_t i = 0; i < placed.size() && i < m_options.size(); ++i) {
        Item item;
        item.option = m_options[i];
        item.mark = placed[i].mark.translated(box->topLeft());
        item.label = placed[i].label.translated(box->topLeft());
        item.text = m_texts[i];
        item.chosen = m_chosenFlags[i];
        out.push_back(std::move(item));
    }
    return out;
}

std::unique_ptr<RenderBox> ChoiceGroupView::build(const BoxConstraints& constraints) {
    // Reset before the visibility check, so a hidden group keeps neither its earlier options nor a
    // pointer into an earlier render tree.
    m_box = nullptr;
    m_options.clear();
    m_chosenFlags.clear();
    m_texts.clear();
    if (!m_group->visible())
        return offstage();
    onLayout(constraints);
    // This one flag governs the cursor, the focus policy, the opacity, the clicks and the keys,
    // and is worked out only here, so a change of either input takes effect with the next build.
    m_clickable = m_group->enabled() && m_group->editable() != false;
    setCursor(m_clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // With `TabFocus` the Tab key reaches the group, but a click does not give it the focus.
    setFocusPolicy(m_clickable ? Qt::TabFocus : Qt::NoFocus);
    // The group's own colour comes before the theme's primary for chosen marks; unchosen marks
    // start from the outline colour. Both pass through the model, which returns the colour that is
    // used.
    const std::optional<quint32> own = Color::of(m_group->color());
    m_chosen = QColor::fromRgba(m_group->setErrorBorderColor(
        choiceThemeRole, own.value_or(ViewTheme::color(QStringLiteral("primary")).rgba())));
    m_unchosen = QColor::fromRgba(
        m_group->setErrorBorderColor(choiceThemeRole, ViewTheme::color(QStringLiteral("outline")).rgba()));
    m_error = ViewTheme::color(QStringLiteral("error"));

    std::vector<std::unique_ptr<RenderBox>> labels;
    for (const auto& option : m_group->options()) {
        m_options.push_back(option);
        m_chosenFlags.push_back(isChosen(*option));
        // What the group shows of a label: a served one of megabytes is cut as its text view cuts it.
        m_texts.push_back(TextParagraph::cutText(option->displayText()));
        std::unique_ptr<RenderBox> node;
        if (const auto& label = option->label()) {
            node = childNode(label);
            if (WidgetView* view = childViewOf(label.get())) {
                // The label's own view shows the label; the group takes its clicks, and draws it faint
                // with the marks while it takes none.
                view->setAttribute(Qt::WA_TransparentForMouseEvents);
                if (!m_clickable) {
                    // The effect of an earlier build is reused. The view owns its effect, so
                    // setting null, once the group takes clicks again, also deletes it.
                    auto* faint = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
                    if (!faint) {
                        faint = new QGraphicsOpacityEffect(view);
                        view->setGraphicsEffect(faint);
                    }
                    faint->setOpacity(0.7);
                } else if (view->graphicsEffect()) {
                    view->setGraphicsEffect(nullptr);
                }
            }
        }
        // Pushed even when null, to keep the nodes in step with `m_options`.
        labels.push_back(std::move(node));
    }
    // A reload may leave fewer options than the mark had reached.
    m_marked = std::min(m_marked, int(m_options.size()) - 1);
    RenderChoiceItems::Settings settings;
    settings.row = m_group->isRow();
    settings.wrap = m_group->wrap();
    settings.markSize = markSize();
    settings.markPadding = markPadding();
    settings.horizontal = shareOf(m_group->halign(), m_group->center(), true);
    settings.vertical = shareOf(m_group->valign(), m_group->center(), false);
    m_errorText = m_group->returnErrorText();
    if (m_errorText) {
        const QFontMetricsF metrics(choiceLabelFont());
        // The text is measured with the same font and the same five leading spaces that
        // `paintEvent` draws; a change to one must be made to the other.
        settings.error =
            QSizeF(metrics.horizontalAdvance(QStringLiteral("     ") + *m_errorText), metrics.height());
    }
    auto box = std::make_unique<RenderChoiceItems>(settings, std::move(labels));
    m_box = box.get();
    std::unique_ptr<RenderBox> node = std::move(box);
    if (!takesBoxSizes())
        return node;
    // The margins go on first, so the size constraints apply to the group together with its
    // margins.
    node = addMargins(std::move(node), m_group->marginTop(), m_group->marginRight(), m_group->marginBottom(),
                      m_group->marginLeft());
    return applyConstraints(std::move(node), m_group->constraints());
}

void ChoiceGroupView::paintEvent(QPaintEvent* event) {
    const std::optional<QRectF> box = rectOf(m_box);
    if (box) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(box->topLeft());
        // The saved state confines the lowered opacity to the halo and the marks; the error text
        // below is drawn after the restore, at full strength.
        painter.save();
        if (!m_clickable)
            painter.setOpacity(0.7);
        const auto& placed = m_box->placed();
        if ((showsFocus() || m_keysUsed) && hasFocus() && m_marked >= 0 &&
            std::size_t(m_marked) < placed.size()) {
            // The focus halo around the marked option's mark, within the mark's padding so that it
            // covers neither the group's edge nor the label.
            QColor halo = m_chosen;
            halo.setAlphaF(0.12f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(halo);
            // A mark of 18 with 4 of padding at each side gives a radius of 13. The smaller side
            // padding sets the limit.
            const double radius = markSize() / 2 + std::min(markPadding().left(), markPadding().right());
            painter.drawEllipse(placed[std::size_t(m_marked)].mark.center(), radius, radius);
        }
        for (std::size_t i = 0; i < placed.size() && i < m_chosenFlags.size(); ++i)
            paintMark(painter, placed[i].mark, m_chosenFlags[i]);
        painter.restore();
        if (m_errorText) {
            painter.setFont(choiceLabelFont());
            painter.setPen(m_error);
            painter.drawText(m_box->errorRect(), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("     ") + *m_errorText);
        }
    }
    WidgetView::paintEvent(event);
}

void ChoiceGroupView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_clickable) {
        event->ignore();
        return;
    }
    // The bounds join mark and label, so the gap between them counts as a hit too. A release
    // outside every option is ignored and goes on to the parent widget.
    for (const Item& item : items())
        if (item.bounds().contains(event->position())) {
            onTap(item.option, item.chosen);
            update();
            event->accept();
            return;
        }
    event->ignore();
}

void ChoiceGroupView::keyPressEvent(QKeyEvent* event) {
    const int count = int(m_options.size());
    // Combinations with Ctrl or Alt are left to the base class, as are all keys while the group is
    // empty or takes no clicks.
    if (!m_clickable || count == 0 || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        WidgetView::keyPressEvent(event);
        return;
    }
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        // Down and Right both step forward, and Up and Left both step back, whether the group is a
        // row or a column.
        step = 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Space:
        if (m_marked >= 0 && m_marked < count) {
            const std::shared_ptr<OptionModel>& option = m_options[std::size_t(m_marked)];
            // As chosen now: a key pressed again before the next build sees the last key's choice.
            onTap(option, isChosen(*option));
            update();
        }
        event->accept();
        return;
    default:
        WidgetView::keyPressEvent(event);
        return;
    }
    // The mark stops at either end instead of wrapping round. From -1, either direction lands on
    // the first option.
    m_marked = std::clamp(m_marked + step, 0, count - 1);
    m_keysUsed = true;
    update();
    keepMarkInView();
    event->accept();
}

void ChoiceGroupView::keepMarkInView() {
    const std::vector<Item> placed = items();
    if (m_marked < 0 || std::size_t(m_marked) >= placed.size())
        return;
    // Made on first use and then moved from option to option. As a child of this widget it is
    // deleted with it, and it lets the mouse through so that clicks still reach the group.
    if (!m_markSpot) {
        m_markSpot = new QWidget(this);
        m_markSpot->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_markSpot->setFocusPolicy(Qt::NoFocus);
    }
    m_markSpot->setGeometry(placed[std::size_t(m_marked)].bounds().toAlignedRect());
    // A child created after its parent is already shown stays hidden until it is shown itself.
    m_markSpot->show();
    keepInViewOfAreas(m_markSpot);
}

void ChoiceGroupView::focusInEvent(QFocusEvent* event) {
    // The keys start on the first chosen option, else on the first one.
    if (m_marked < 0 || m_marked >= int(m_options.size())) {
        // A mark that still points at an option is kept, so coming back to the group resumes where
        // the keys left off. Otherwise the flags of the last build decide, and an empty group
        // gives -1.
        const auto chosen = std::find(m_chosenFlags.begin(), m_chosenFlags.end(), true);
        m_marked = m_options.empty()               ? -1
                   : chosen == m_chosenFlags.end() ? 0
                                                   : int(chosen - m_chosenFlags.begin());
    }
    WidgetView::focusInEvent(event);
}

void ChoiceGroupView::focusOutEvent(QFocusEvent* event) {
    // Only the sign that arrows were used is dropped; the marked option itself stays for the next
    // focus.
    m_keysUsed = false;
    WidgetView::focusOutEvent(event);
}

} // namespace vyn
