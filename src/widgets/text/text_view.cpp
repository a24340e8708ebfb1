/*
 * Shows a text model as a paragraph and lets the mouse and keyboard select and copy from it. Each
 * build turns the model's value into styled pieces, puts them in a new paragraph and remembers its
 * render node in `m_node`; painting and the event handlers then work through that node. Both need
 * the node's origin from the layout, to place the text and to turn mouse positions into text
 * positions. The selection logic sits in a helper that reports whether it took an event, and
 * untaken events go on to the base view. The views of texts, spans and icons are registered here
 * too.
 */
#include "widgets/text/text_view.h"

#include "views/view_factory.h"
#include "views/view_theme.h"
#include "widgets/icon/icon_model.h"
#include "widgets/icon/icon_view.h"
#include "widgets/span/span_model.h"
#include "widgets/span/span_view.h"
#include "widgets/text/font_service.h"
#include "widgets/text/render_paragraph.h"
#include "widgets/text/text_model.h"
#include "widgets/text/text_paragraph.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace vyn {

// The base is initialised before the member, so it has to be given `model` as it is; moving it
// there would leave nothing for `m_text`.
TextView::TextView(std::shared_ptr<TextModel> model, QWidget* parent)
    : ParagraphView(model, parent)
    , m_text(std::move(model)) {
    // Not selectable until the first visible build asks the model.
    ParagraphSelection::makeSelectable(*this, false);
    waitForFonts();
}

TextView::~TextView() = default;

TextTheme TextView::currentTheme() {
    TextTheme theme;
    theme.onBackground = ViewTheme::color(QStringLiteral("onbackground"));
    theme.onSurface = ViewTheme::color(QStringLiteral("onsurface"));
    // The outline colour is used only when ViewTheme has a default for that name; otherwise the
    // on-background colour stands in, so that one has to be set first.
    theme.outline = ViewTheme::defaultColor(QStringLiteral("outline"))
                        ? ViewTheme::color(QStringLiteral("outline"))
                        : theme.onBackground;
    theme.surfaceVariant = ViewTheme::color(QStringLiteral("surfacevariant"));
    theme.font = TextStyles::themeFont();
    return theme;
}

void TextView::waitForFonts() {
    // The flag keeps a second callback from being registered while one is still outstanding.
    if (FontService::isReady() || m_waitingForFonts)
        return;
    m_waitingForFonts = true;
    // The fonts may become ready after this view is gone. A QPointer turns null when its object is
    // destroyed, whereas a captured `this` would dangle.
    QPointer<TextView> self(this);
    FontService::whenReady([self] {
        if (!self)
            return;
        self->m_waitingForFonts = false;
        // The pieces were styled without the fonts, so the text has to be built again to pick up
        // its families.
        self->markNeedsBuild();
    });
}

const TextParagraph* TextView::paragraph() const {
    return m_paragraph.get();
}

QString TextView::visibleText() const {
    return m_paragraph ? m_paragraph->visibleText() : QString();
}

std::unique_ptr<RenderBox> TextView::build(const BoxConstraints& constraints) {
    // A hidden text drops its paragraph and node, so that nothing is painted and `visibleText` is
    // empty. `m_prepared` is kept.
    if (!m_text->visible()) {
        m_paragraph.reset();
        m_node = nullptr;
        ParagraphSelection::makeSelectable(*this, false);
        return offstage();
    }
    onLayout(constraints);
    // A percentage size is taken of these.
    m_text->setLayoutConstraints(constraints);
    const TextTheme theme = currentTheme();
    // Forgetting the prepared value makes `changed` true below even when the value is the same.
    // The first build has no earlier theme to compare with.
    if (m_theme && *m_theme != theme)
        m_prepared.reset();
    m_theme = theme;

    const std::optional<QString> value = m_text->value();
    // The outer optional tells whether anything was prepared, the inner one whether there was a
    // value. A first build without a value therefore still counts as changed.
    const bool changed = !m_prepared || *m_prepared != value;
    const bool fontsReady = FontService::isReady();
    auto paragraph = std::make_shared<TextParagraph>();
    std::unique_ptr<RenderBox> node;
    if (m_text->raw()) {
        m_prepared = value;
        paragraph->setStyle(TextPieces::rawStyle(*m_text, theme, fontsReady));
        // The whole value is one piece with no style of its own, so markers in it are shown as
        // they are written. A missing value becomes an empty text.
        paragraph->setPieces({TextPiece{value.value_or(QString()), {}}});
        auto own = std::make_unique<RenderParagraph>(paragraph, m_text->width());
        m_node = own.get();
        node = std::move(own);
    } else {
        if (changed) {
            m_prepared = value;
            m_runs = TextPieces::prepare(value);
            ++m_preparations;
        }
        paragraph->setStyle(TextPieces::paragraphStyle(*m_text, theme));
        paragraph->setPieces(TextPieces::richPieces(*m_text, m_runs, theme, fontsReady));
        paragraph->setAlign(TextStyles::align(m_text->halign()));
        paragraph->setOverflow(TextStyles::overflow(m_text->overflow()));
        auto own = std::make_unique<RenderParagraph>(paragraph);
        // Taken before the move, which leaves `own` empty. The pointer owns nothing and is valid
        // only as long as the render tree keeps the node; the next build replaces it.
        m_node = own.get();
        node = std::move(own);
    }
    m_paragraph = paragraph;
    ParagraphSelection::makeSelectable(*this, m_text->selectable());
    // Inside a span the bare node is returned, without the text's own constraints and margins.
    if (WidgetModel::isExactly<SpanModel>(m_text->parent()))
        return node;
    // Constraints go on first and margins around the result, so the constraints do not count the
    // margins.
    node = applyConstraints(std::move(node), m_text->constraints());
    return addMargins(std::move(node), m_text->marginTop(), m_text->marginRight(), m_text->marginBottom(),
                      m_text->marginLeft());
}

namespace {

/// Where `node` lies in `view` (none when it is not laid out there).
std::optional<QPointF> paragraphOrigin(const WidgetView& view, const RenderParagraph* node) {
    const std::optional<QRectF> rect = view.rectOf(node);
    return rect ? std::optional(rect->topLeft()) : std::nullopt;
}

} // namespace

void ParagraphSelection::makeSelectable(QWidget& view, bool selectable) {
    // Each build asks again, and the answer rarely changes: setting the cursor anew is not free.
    const Qt::FocusPolicy focus = selectable ? Qt::ClickFocus : Qt::NoFocus;
    // Mouse transparency is the opposite of `selectable`, so "not equal" here means that it is
    // already as wanted. The return needs focus policy and cursor to agree too.
    if (view.testAttribute(Qt::WA_TransparentForMouseEvents) != selectable && view.focusPolicy() == focus &&
        view.testAttribute(Qt::WA_SetCursor) == selectable &&
        (!selectable || view.cursor().shape() == Qt::IBeamCursor))
        return;
    view.setAttribute(Qt::WA_TransparentForMouseEvents, !selectable);
    view.setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    if (selectable)
        view.setCursor(Qt::IBeamCursor);
    else
        view.unsetCursor();
}

void ParagraphSelection::press(const WidgetView& view, RenderParagraph* node, const QPointF& at) {
    const std::optional<QPointF> origin = paragraphOrigin(view, node);
    if (!origin)
        return;
    // The event position is relative to the view, the paragraph's to its own corner: a press at
    // (30, 12) with the origin at (10, 2) asks for (20, 10). Anchor and end are the same, so the
    // selection starts out empty.
    m_anchor = node->paragraph().positionAt(at - *origin);
    node->paragraph().setSelection(m_anchor, m_anchor);
}

void ParagraphSelection::drag(const WidgetView& view, RenderParagraph* node, const QPointF& at) {
    const std::optional<QPointF> origin = paragraphOrigin(view, node);
    if (!origin)
        return;
    // The anchor stays where the press put it and only the other end moves. Dragging backwards
    // passes an end smaller than the anchor, for example (5, 2).
    node->paragraph().setSelection(m_anchor, node->paragraph().positionAt(at - *origin));
}

bool ParagraphSelection::key(QKeyEvent* event, RenderParagraph* node) {
    if (!node)
        return false;
    if (event->matches(QKeySequence::Copy)) {
        // Without a selection the clipboard keeps its content, but the key still counts as taken.
        if (node->paragraph().hasSelection())
            QGuiApplication::clipboard()->setText(node->paragraph().selectedText());
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_anchor = 0;
        node->paragraph().setSelection(0, int(node->paragraph().visibleText().size()));
        return true;
    }
    return false;
}

bool ParagraphSelection::mousePress(WidgetView& view, RenderParagraph* node, QMouseEvent* event,
                                    bool selectable) {
    if (event->button() != Qt::LeftButton || !selectable)
        return false;
    press(view, node, event->position());
    view.update();
    return true;
}

bool ParagraphSelection::mouseMove(WidgetView& view, RenderParagraph* node, QMouseEvent* event,
                                   bool selectable) {
    // A move event reports no button of its own in `button()`, so the held buttons are tested
    // instead.
    if (!(event->buttons() & Qt::LeftButton) || !selectable)
        return false;
    drag(view, node, event->position());
    view.update();
    return true;
}

bool ParagraphSelection::keyPress(WidgetView& view, RenderParagraph* node, QKeyEvent* event,
                                  bool selectable) {
    // `selectable` is tested first because `key` already acts: it may change the clipboard or the
    // selection.
    if (!selectable || !key(event, node))
        return false;
    view.update();
    return true;
}

void ParagraphView::mousePressEvent(QMouseEvent* event) {
    if (!m_selection.mousePress(*this, m_node, event, selectable()))
        WidgetView::mousePressEvent(event);
}

void ParagraphView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selection.mouseMove(*this, m_node, event, selectable()))
        WidgetView::mouseMoveEvent(event);
}

void ParagraphView::keyPressEvent(QKeyEvent* event) {
    if (!m_selection.keyPress(*this, m_node, event, selectable()))
        WidgetView::keyPressEvent(event);
}

bool TextView::selectable() const {
    return m_text->selectable();
}

bool TextView::paintsAsLeaf() const {
    return !m_text->selectable();
}

void ParagraphView::paintEvent(QPaintEvent* event) {
    WidgetView::paintEvent(event);
    // There is no node before the first build or while the text is hidden.
    if (!m_node)
        return;
    QPainter painter(this);
    paintParagraph(painter);
}

void ParagraphView::paintLeaf(QPainter& painter) {
    paintParagraph(painter);
}

void ParagraphView::paintParagraph(QPainter& painter) {
    const std::optional<QPointF> origin = paragraphOrigin(*this, m_node);
    if (!origin)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_node->paragraph().paint(painter, *origin, QSizeF(m_node->size().width, m_node->size().height));
}

void registerTextViews() {
    ViewFactory::registerView<TextModel, TextView>();
    ViewFactory::registerView<SpanModel, SpanView>();
    ViewFactory::registerView<IconModel, IconView>();
}

} // namespace vyn
