#pragma once

#include "eval/text_parser.h"
#include "widgets/text/text_pieces.h"
#include "widgets/widget/widget_view.h"

#include <QList>
#include <QPointF>

class QKeyEvent;
class QMouseEvent;

#include <memory>
#include <optional>

namespace vyn {

class RenderParagraph;
class TextModel;
class TextParagraph;

/// Mouse and keyboard selection over a paragraph node of a view, with copying to the clipboard.
/// The event handlers answer whether they took the event; when they did not (the view is not
/// selectable, another button, another key) the view passes it on.
class ParagraphSelection final {
public:
    /// A left press starts a selection where it falls.
    bool mousePress(WidgetView& view, RenderParagraph* node, QMouseEvent* event, bool selectable);
    /// Moving with the left button held extends the selection.
    bool mouseMove(WidgetView& view, RenderParagraph* node, QMouseEvent* event, bool selectable);
    /// Copy and select-all.
    bool keyPress(WidgetView& view, RenderParagraph* node, QKeyEvent* event, bool selectable);
    /// Lets the view take the mouse and the focus when `selectable`, else lets both pass to what lies
    /// beneath.
    static void makeSelectable(QWidget& view, bool selectable);

private:
    void press(const WidgetView& view, RenderParagraph* node, const QPointF& at);
    void drag(const WidgetView& view, RenderParagraph* node, const QPointF& at);
    bool key(QKeyEvent* event, RenderParagraph* node);

    int m_anchor = 0;
};

/// A view that shows one paragraph node, which the mouse and the keyboard select when `selectable`.
class ParagraphView : public WidgetView {
public:
    using WidgetView::WidgetView;

protected:
    /// Whether the paragraph can be selected now.
    virtual bool selectable() const = 0;
    /// Paints the paragraph node where the last layout put it.
    void paintEvent(QPaintEvent* event) override;
    void paintLeaf(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The paragraph's node in the content of the last build (owned by the render tree).
    RenderParagraph* m_node = nullptr;

private:
    void paintParagraph(QPainter& painter);

    ParagraphSelection m_selection;
};

/// Shows a text model: raw as one plain text, or rich with its runs (inline style markers and emoji
/// short codes), its colour, size, weight, decoration, shadow, alignment and overflow. The runs are
/// prepared again only when the value changed or the theme did.
class TextView final : public ParagraphView {
public:
    explicit TextView(std::shared_ptr<TextModel> model, QWidget* parent = nullptr);
    ~TextView() override;

    /// The runs of the last preparation.
    const QList<TextValue>& runs() const { return m_runs; }
    /// How many times the runs were prepared.
    int preparations() const { return m_preparations; }
    /// The paragraph of the last build (null when hidden or not built).
    const TextParagraph* paragraph() const;
    /// What the text shows at its last layout.
    QString visibleText() const;

    /// The theme colours and font in use now.
    static TextTheme currentTheme();

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    bool selectable() const override;
    /// A text that cannot be selected takes no input: its parent may draw it.
    bool paintsAsLeaf() const override;

private:
    void waitForFonts();

    std::shared_ptr<TextModel> m_text;
    // The value the runs were last prepared for; none before the first preparation.
    std::optional<std::optional<QString>> m_prepared;
    QList<TextValue> m_runs;
    int m_preparations = 0;
    std::optional<TextTheme> m_theme;
    std::shared_ptr<TextParagraph> m_paragraph;
    bool m_waitingForFonts = false;
};

/// Registers the views of the text, span and icon models with the view factory.
void registerTextViews();

} // namespace vyn
