/*
 * Joins the child texts of a span into one paragraph. Each build listens to the current texts,
 * turns the visible ones into styled pieces and hands these to a paragraph shared with the render
 * node. The runs prepared from a text's value are carried from build to build, so a rebuild for
 * another reason does not prepare them again.
 */
#include "widgets/span/span_view.h"

#include "widgets/span/span_model.h"
#include "widgets/text/font_service.h"
#include "widgets/text/render_paragraph.h"
#include "widgets/text/text_model.h"
#include "widgets/text/text_paragraph.h"
#include "widgets/text/text_pieces.h"
#include "widgets/text/text_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace vyn {

SpanView::SpanView(std::shared_ptr<SpanModel> model, QWidget* parent)
    : ParagraphView(model, parent)
    , m_span(std::move(model)) {
    ParagraphSelection::makeSelectable(*this, false);
    if (!FontService::isReady()) {
        // The fonts may become ready after the view is gone; the guarded pointer is then null and
        // the callback does nothing.
        QPointer<SpanView> self(this);
        FontService::whenReady([self] {
            if (self)
                self->markNeedsBuild();
        });
    }
}

SpanView::~SpanView() {
    // Takes the view off the texts still alive, which would otherwise keep a listener that no
    // longer exists.
    follow({});
}

void SpanView::follow(const std::vector<std::shared_ptr<TextModel>>& texts) {
    for (const auto& weak : m_followed) {
        if (const auto text = weak.lock())
            text->removeListener(this);
    }
    // The old list is fully released before the new one is registered, so a text found in both is
    // not left unregistered.
    m_followed.clear();
    for (const auto& text : texts) {
        text->registerListener(this);
        m_followed.push_back(text);
    }
}

const TextParagraph* SpanView::paragraph() const {
    return m_paragraph.get();
}

QString SpanView::visibleText() const {
    return m_paragraph ? m_paragraph->visibleText() : QString();
}

std::unique_ptr<RenderBox> SpanView::build(const BoxConstraints&) {
    const std::vector<std::shared_ptr<TextModel>> texts = m_span->texts();
    // Done before the visibility check, so a hidden span still listens to its texts.
    follow(texts);
    if (!m_span->visible()) {
        // Without a paragraph, visibleText is empty while the span is hidden.
        m_paragraph.reset();
        m_node = nullptr;
        ParagraphSelection::makeSelectable(*this, false);
        return offstage();
    }
    const TextTheme theme = TextView::currentTheme();
    const bool fontsReady = FontService::isReady();
    std::vector<TextPiece> pieces;
    std::unordered_map<const TextModel*, Prepared> prepared;
    bool firstText = true;
    for (const auto& text : texts) {
        // Position counts, not visibility: when the first text is hidden, the second still gets
        // its space.
        if (!firstText)
            text->setLeadingSpace(true);
        firstText = false;
        if (!text->visible())
            continue;
        const std::optional<QString> value = text->value();
        if (text->raw()) {
            TextPiece piece{value.value_or(QString()), TextPieces::rawStyle(*text, theme, fontsReady)};
            if (text->leadingSpace())
                piece.text.prepend(QLatin1Char(' '));
            pieces.push_back(std::move(piece));
            continue;
        }
        // Each text keeps its runs until its value changes.
        Prepared runs;
        // The value must match as well as the address, so a changed text is prepared anew.
        if (const auto it = m_prepared.find(text.get()); it != m_prepared.end() && it->second.value == value)
            runs = it->second;
        else
            runs = Prepared{value, TextPieces::prepare(value)};
        const TextPieceStyle own = TextPieces::paragraphStyle(*text, theme);
        for (TextPiece& piece : TextPieces::richPieces(*text, runs.runs, theme, fontsReady)) {
            piece.style = piece.style.over(own);
            pieces.push_back(std::move(piece));
        }
        prepared.emplace(text.get(), std::move(runs));
    }
    // Only the rich texts of this build are carried over; entries for removed, hidden or raw ones
    // fall away, and with them keys that point to dead models.
    m_prepared = std::move(prepared);

    auto paragraph = std::make_shared<TextParagraph>();
    paragraph->setStyle(TextPieces::spanStyle(*m_span, theme));
    paragraph->setPieces(std::move(pieces));
    paragraph->setAlign(TextStyles::align(m_span->halign(), true));
    paragraph->setOverflow(TextStyles::overflow(m_span->overflow(), true));
    m_paragraph = paragraph;
    ParagraphSelection::makeSelectable(*this, m_span->selectable());
    auto node = std::make_unique<RenderParagraph>(paragraph, m_span->width());
    // Taken before ownership of the node moves on in the return.
    m_node = node.get();
    return applyConstraints(std::move(node), m_span->constraints());
}

bool SpanView::selectable() const {
    return m_span->selectable();
}

} // namespace vyn
