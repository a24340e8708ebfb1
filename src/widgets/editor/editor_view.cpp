/*
 * Shows source text in an editable field and keeps it in step with the model's value in both
 * directions. build() first commits typed text, then loads highlighter, text and palette into the
 * field. Typing runs through onTextChanged() to commit(), at once for short texts and after a
 * pause for long ones. m_shown, m_edited and m_syncing tell typed text from text the view put in
 * itself, so that neither direction echoes the other. The field folds by indentation, refuses
 * edits in read-only sections and paints its gutter through a small child widget, while the
 * highlighter colours line by line.
 */
#include "widgets/editor/editor_view.h"

#include "helper/log.h"
#include "layout/render_leaf.h"
#include "system/system.h"
#include "widgets/editor/code_themes.h"

#include <QCoroTask>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace vyn {

namespace {

/// The style a scheme gives `token`, else the first of its stand-ins that the scheme has.
const CodeStyle* schemeStyle(const CodeScheme& scheme, const QString& token) {
    static const QHash<QString, QStringList> kFallbacks{
        {QStringLiteral("tag"), {QStringLiteral("tag"), QStringLiteral("name"), QStringLiteral("keyword")}},
        {QStringLiteral("name"), {QStringLiteral("name"), QStringLiteral("tag"), QStringLiteral("keyword")}},
        {QStringLiteral("attr"),
         {QStringLiteral("attr"), QStringLiteral("attribute"), QStringLiteral("variable")}},
        {QStringLiteral("title"),
         {QStringLiteral("title"), QStringLiteral("type"), QStringLiteral("built_in")}},
        {QStringLiteral("meta"), {QStringLiteral("meta"), QStringLiteral("keyword")}},
    };
    // A token without an entry stands only for itself: "keyword" looks up "keyword" alone, while
    // "attr" tries "attr", "attribute" and "variable" in that order.
    const QStringList names = kFallbacks.value(token, QStringList{token});
    for (const QString& name : names) {
        const QByteArray wanted = name.toLatin1();
        for (int i = 0; i < scheme.count; ++i)
            if (std::strcmp(scheme.styles[i].token, wanted.constData()) == 0)
                return &scheme.styles[i];
    }
    return nullptr;
}

// Leaves painting and hit-testing to the field, because the block geometry they need is protected
// in QPlainTextEdit. A click anywhere on a line's gutter row toggles its fold, not just one on the
// handle.
class CodeGutterWidget final : public QWidget {
public:
    explicit CodeGutterWidget(CodeEdit* edit)
        : QWidget(edit)
        , m_edit(edit) {}

protected:
    void paintEvent(QPaintEvent* event) override { m_edit->paintGutter(event); }
    void mousePressEvent(QMouseEvent* event) override {
        const int line = m_edit->lineAt(int(event->position().y()));
        if (line >= 0 && m_edit->toggleFold(line))
            event->accept();
    }

private:
    CodeEdit* m_edit;
};

// Measures the leading white space that folding compares. A tab counts a flat 4 wherever it
// stands, so a tab and two spaces give 6 in either order.
int codeIndentOf(const QString& text) {
    int n = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char(' '))
            ++n;
        else if (c == QLatin1Char('\t'))
            n += 4;
        else
            break;
    }
    return n;
}

bool blankCodeLine(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

// ---- Highlighter

CodeHighlighter::CodeHighlighter(QTextDocument* document, EditorModel::Language language,
                                 const CodeScheme& scheme)
    : QSyntaxHighlighter(document)
    , m_language(language)
    , m_scheme(scheme) {
    // Rules run in the order they are added, and each overwrites the colours of those before it,
    // so a keyword inside quotes ends up coloured as a string. Group 0 colours the whole match;
    // group 1 colours only the captured name, not the bracket, colon or equals sign matched with
    // it.
    const auto rule = [this](const char* pattern, const char* token, int group = 0) {
        m_rules.push_back(
            {QRegularExpression(QString::fromLatin1(pattern)), QString::fromLatin1(token), group});
    };
    switch (language) {
    case EditorModel::Language::xml:
        rule(R"(</?([A-Za-z_][\w.:-]*))", "tag", 1);
        rule(R"(([A-Za-z_][\w.:-]*)\s*=)", "attr", 1);
        rule(R"("[^"]*"|'[^']*')", "string");
        rule(R"(&[A-Za-z#0-9]+;)", "literal");
        break;
    case EditorModel::Language::dart:
        rule(
            R"(\b(abstract|as|assert|async|await|break|case|catch|class|const|continue|default|do|else|enum|)"
            R"(extends|final|finally|for|if|implements|import|in|is|late|library|new|null|return|static|super|)"
            R"(switch|this|throw|try|var|void|while|with|yield|true|false)\b)",
            "keyword");
        rule(R"(\b[A-Z]\w*)", "title");
        rule(R"(\b\d+(\.\d+)?\b)", "number");
        rule(R"(@\w+)", "meta");
        rule(R"("(\\.|[^"\\])*"|'(\\.|[^'\\])*')", "string");
        rule(R"(//[^\n]*)", "comment");
        break;
    case EditorModel::Language::http:
        rule(R"(^(GET|POST|PUT|PATCH|DELETE|HEAD|OPTIONS)\b)", "keyword");
        rule(R"(^HTTP/\d(\.\d)?)", "keyword");
        rule(R"(^([\w-]+)\s*:)", "attr", 1);
        rule(R"(\b\d+(\.\d+)?\b)", "number");
        rule(R"("(\\.|[^"\\])*")", "string");
        break;
    }
}

QTextCharFormat CodeHighlighter::formatOf(const QString& token) const {
    QTextCharFormat format;
    if (const CodeStyle* style = schemeStyle(m_scheme, token)) {
        if (style->color)
            format.setForeground(QColor::fromRgba(style->color));
        if (style->background)
            format.setBackground(QColor::fromRgba(style->background));
        if (style->bold)
            format.setFontWeight(QFont::Bold);
        if (style->italic)
            format.setFontItalic(true);
    }
    return format;
}

void CodeHighlighter::apply(const QString& text, const Rule& rule) {
    const QTextCharFormat format = formatOf(rule.token);
    QRegularExpressionMatchIterator it = rule.pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        setFormat(int(m.capturedStart(rule.group)), int(m.capturedLength(rule.group)), format);
    }
}

void CodeHighlighter::highlightBlock(const QString& text) {
    if (text.size() > kMaxColouredLine) {
        // A comment open before the line stays open after it.
        setCurrentBlockState(previousBlockState());
        return;
    }
    for (const Rule& rule : m_rules)
        apply(text, rule);
    // Comments that run over several lines: "<!-- -->" in XML, "/* */" in Dart.
    QString open, close;
    if (m_language == EditorModel::Language::xml) {
        open = QStringLiteral("<!--");
        close = QStringLiteral("-->");
    } else if (m_language == EditorModel::Language::dart) {
        open = QStringLiteral("/*");
        close = QStringLiteral("*/");
    } else {
        return;
    }
    // Painted after the rules, so tags and keywords inside a comment take the comment's format.
    const QTextCharFormat comment = formatOf(QStringLiteral("comment"));
    // State 1 means that the line ends inside an open comment, 0 that it does not. The next line
    // reads it as previousBlockState(), and Qt highlights that line again when the state changes.
    setCurrentBlockState(0);
    const bool continued = previousBlockState() == 1;
    qsizetype start = continued ? 0 : text.indexOf(open);
    bool first = true;
    while (start >= 0) {
        // The search for the end starts past the opening mark, so that in Dart a slash, star,
        // slash does not close itself. A continued line has no opening mark to pass, so there the
        // search starts at 0.
        const qsizetype from = first && continued ? 0 : start + open.size();
        first = false;
        const qsizetype end = text.indexOf(close, from);
        qsizetype length;
        if (end < 0) {
            setCurrentBlockState(1);
            length = text.size() - start;
        } else {
            // Counts from the start of the opening mark to the end of the closing one: an XML
            // comment that opens at 2 and has its closing mark at 9 is 9 - 2 + 3 = 10 characters
            // long.
            length = end - start + close.size();
        }
        setFormat(int(start), int(length), comment);
        start = end < 0 ? -1 : text.indexOf(open, start + length);
    }
}

// ---- Code field

CodeEdit::CodeEdit(QWidget* parent)
    : QPlainTextEdit(parent) {
    m_gutter = new CodeGutterWidget(this);
    // The margin keeps the text clear of the gutter, which is a child of the field and not of the
    // viewport. With wrapping off, each text block takes one row, so one number per block is
    // enough.
    setViewportMargins(kGutterWidth, 0, 0, 0);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Inconsolata"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(14);
    setFont(mono);
    // A nonzero dy means that the text scrolled, and the gutter's pixels shift by the same amount.
    // Otherwise only the strip beside the changed text is repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
}

void CodeEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    m_gutter->setGeometry(QRect(area.left(), area.top(), kGutterWidth, area.height()));
}

void CodeEdit::setErrorLines(QSet<int> lines) {
    if (lines == m_errors)
        return;
    m_errors = std::move(lines);
    m_gutter->update();
}

int CodeEdit::foldEnd(int line) const {
    const QTextBlock start = document()->findBlockByNumber(line);
    if (!start.isValid() || blankCodeLine(start.text()))
        return -1;
    const int indent = codeIndentOf(start.text());
    int last = -1;
    for (QTextBlock block = start.next(); block.isValid(); block = block.next()) {
        if (blankCodeLine(block.text()))
            continue;
        if (codeIndentOf(block.text()) <= indent)
            break;
        last = block.blockNumber();
    }
    return last;
}

bool CodeEdit::canFold(int line) const {
    // Asked for every line the gutter paints: only the start of the region is looked at, never its end.
    const QTextBlock start = document()->findBlockByNumber(line);
    if (!start.isValid() || blankCodeLine(start.text()))
        return false;
    const int indent = codeIndentOf(start.text());
    int looked = 0;
    // The first line with text decides, which agrees with foldEnd(): if it is indented deeper
    // there is a region, otherwise there is none.
    for (QTextBlock block = start.next(); block.isValid() && looked < kFoldLookAhead;
         block = block.next(), ++looked)
        if (!blankCodeLine(block.text()))
            return codeIndentOf(block.text()) > indent;
    return false;
}

bool CodeEdit::isFolded(int line) const {
    return m_folded.contains(line);
}

bool CodeEdit::toggleFold(int line) {
    const int end = foldEnd(line);
    if (end <= line)
        return false;
    const bool fold = !m_folded.contains(line);
    if (fold)
        m_folded.insert(line);
    else
        m_folded.remove(line);
    for (QTextBlock block = document()->findBlockByNumber(line + 1);
         block.isValid() && block.blockNumber() <= end; block = block.next()) {
        // Unfolding leaves the regions folded inside still folded.
        bool hidden = fold;
        if (!fold)
            for (const int outer : std::as_const(m_folded))
                if (outer < block.blockNumber() && foldEnd(outer) >= block.blockNumber())
                    hidden = true;
        block.setVisible(!hidden);
    }
    // Changing the visibility of blocks does not lay the text out again by itself. Marking
    // everything from this line to the end as dirty makes the layout take it up.
    const int from = document()->findBlockByNumber(line).position();
    document()->markContentsDirty(from, document()->characterCount() - from);
    viewport()->update();
    m_gutter->update();
    return true;
}

bool CodeEdit::isReadOnlyLine(int line) const {
    return anyReadOnly(line, line);
}

bool CodeEdit::anyReadOnly(int first, int last) const {
    // One walk from the top: whether a line is inside a section depends on every line above it.
    bool inside = false;
    const QString start = QLatin1Char('[') + kReadOnlySection + QLatin1Char(']');
    const QString end = QStringLiteral("[/") + kReadOnlySection + QLatin1Char(']');
    for (QTextBlock block = document()->begin(); block.isValid() && block.blockNumber() <= last;
         block = block.next()) {
        const QString text = block.text();
        if (text.contains(start))
            inside = true;
        if (inside && block.blockNumber() >= first)
            return true;
        if (text.contains(end))
            inside = false;
    }
    return false;
}

// Backspace at the start of the line below a section reaches back onto the section's last line
// break, so it is refused instead of joining the two lines. The range is clamped to the document,
// whose last position is characterCount() - 1.
bool CodeEdit::touchesReadOnly(int before, int after) const {
    const QTextCursor cursor = textCursor();
    const int from = std::max(0, cursor.selectionStart() - before);
    const int to = std::min(document()->characterCount() - 1, cursor.selectionEnd() + after);
    return anyReadOnly(document()->findBlock(from).blockNumber(), document()->findBlock(to).blockNumber());
}

void CodeEdit::keyPressEvent(QKeyEvent* event) {
    // Tab indents code here, so Ctrl+Tab and Ctrl+Shift+Tab move the focus on and back: without them
    // the keyboard could not leave the field.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        event->modifiers() & Qt::ControlModifier) {
        const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        // The base class is named because QPlainTextEdit's own version refuses to move the focus
        // while Tab inserts text.
        QAbstractScrollArea::focusNextPrevChild(forward);
        event->accept();
        return;
    }
    // Copy and Select All can carry a control character as their text, so they are taken out
    // before the text is tested. Arrow keys carry no text and still move the cursor through a
    // read-only section.
    const bool copies = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll);
    const bool edits = !copies && (!event->text().isEmpty() || event->key() == Qt::Key_Backspace ||
                                   event->key() == Qt::Key_Delete || event->matches(QKeySequence::Paste) ||
                                   event->matches(QKeySequence::Cut));
    if (edits) {
        const int before = event->key() == Qt::Key_Backspace ? 1 : 0;
        const int after = event->key() == Qt::Key_Delete ? 1 : 0;
        if (touchesReadOnly(before, after)) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CodeEdit::insertFromMimeData(const QMimeData* source) {
    // Pasting from the context menu and dropping text get here without a key press, so the check
    // is made again.
    if (touchesReadOnly(0, 0))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

int CodeEdit::lineAt(int y) const {
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        // contentOffset() turns the box into viewport coordinates, which match the gutter's
        // because both start at the same top. A y below the last line leaves the loop and gives
        // -1.
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (box.top() > y)
            break;
        if (y < box.bottom())
            return block.blockNumber();
    }
    return -1;
}

void CodeEdit::paintGutter(QPaintEvent* event) {
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::Base).darker(110));
    painter.setFont(font());
    const QColor number = palette().color(QPalette::Text);
    const int height = fontMetrics().height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (box.top() > event->rect().bottom())
            break;
        const int line = block.blockNumber();
        // Of the 80 pixels, the error dot is centred at 8, the numbers end at 60 and the fold
        // handle is centred at 70.
        const QRect row(0, int(box.top()), kGutterWidth - 20, height);
        painter.setPen(number);
        painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, QString::number(line + 1));
        if (m_errors.contains(line + 1)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
            painter.drawEllipse(QPointF(8, box.top() + height / 2.0), 4, 4);
        }
        if (canFold(line)) {
            const QPointF centre(kGutterWidth - 10, box.top() + height / 2.0);
            QPolygonF handle;
            if (isFolded(line))
                handle << centre + QPointF(-3, -4) << centre + QPointF(3, 0) << centre + QPointF(-3, 4);
            else
                handle << centre + QPointF(-4, -2) << centre + QPointF(4, -2) << centre + QPointF(0, 3);
            painter.setPen(Qt::NoPen);
            painter.setBrush(number);
            painter.drawPolygon(handle);
        }
    }
}

// ---- View

EditorView::EditorView(std::shared_ptr<EditorModel> model, QWidget* parent)
    : WidgetView(model, parent)
    , m_editor(std::move(model)) {
    m_edit = new CodeEdit(this);
    m_edit->hide();
    m_edit->installEventFilter(this);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { onTextChanged(); });
}

EditorView::~EditorView() {
    // What was typed is kept, also when the page goes before the pause ended.
    commit();
    if (System* system = System::existing())
        system->clearCommit(this);
}

bool EditorView::isShort() const {
    // characterCount() includes the closing paragraph separator, so a text of 65535 characters
    // counts as 65536 and is still short.
    return m_edit->document()->characterCount() <= kImmediateLength;
}

void EditorView::onTextChanged() {
    scheduleMarks();
    if (m_syncing)
        return;
    m_edited = true;
    if (isShort()) {
        commit();
        return;
    }
    // Copying out and handing on a long text at every keystroke would cost more than the typing.
    m_commitTimer = Clock::instance().singleShot(kPauseMs, [self = QPointer<EditorView>(this)] {
        if (self)
            self->commit();
    });
}

void EditorView::commit() {
    m_commitTimer.reset();
    if (!m_edited)
        return;
    // The flag and m_shown are settled before the value is set, so a change notice for it finds
    // nothing new in onModelChange() and asks for no rebuild.
    m_edited = false;
    // The whole text, folded parts included.
    m_shown = m_edit->toPlainText();
    m_editor->setValue(Value(m_shown));
}

bool EditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        System* system = System::existing();
        // While the field has the focus, the program can fetch pending text through this hook. The
        // guarded pointer makes it do nothing once the view is gone.
        if (event->type() == QEvent::FocusIn && system) {
            system->setCommit(this, [self = QPointer<EditorView>(this)]() -> QCoro::Task<bool> {
                if (self)
                    self->commit();
                co_return true;
            });
        } else if (event->type() == QEvent::FocusOut) {
            if (system)
                system->clearCommit(this);
            commit();
        }
    }
    return WidgetView::eventFilter(watched, event);
}

QString EditorView::schemeName() const {
    return m_scheme ? QString::fromLatin1(m_scheme->name) : QString();
}

void EditorView::onModelChange(const QString& property, const Value& value) {
    if (!isMounted())
        return;
    // Only the part after the last dot counts: "a.value" is handled as "value".
    const qsizetype dot = property.lastIndexOf(QLatin1Char('.'));
    const QString name = dot < 0 ? property : property.mid(dot + 1);
    if (name == QLatin1String("value")) {
        if (!m_edited && m_shown == m_editor->value().value_or(QString()))
            return;
        // A value set from outside replaces what was typed since the last commit.
        m_edited = false;
        m_commitTimer.reset();
    }
    WidgetView::onModelChange(property, value);
}

void EditorView::scheduleMarks() {
    if (isShort()) {
        m_marksTimer.reset();
        markErrors();
        return;
    }
    m_marksTimer = Clock::instance().singleShot(kPauseMs, [self = QPointer<EditorView>(this)] {
        if (self)
            self->markErrors();
    });
}

void EditorView::markErrors() {
    m_marksTimer.reset();
    QSet<int> lines;
    if (m_editor->languageMode() == EditorModel::Language::xml) {
        const QByteArray utf8 = m_edit->toPlainText().toUtf8();
        if (!utf8.trimmed().isEmpty()) {
            pugi::xml_document document;
            // parse_fragment also accepts text outside any element. pugixml stops at its first
            // error, so at most one line is marked.
            const pugi::xml_parse_result result = document.load_buffer(
                utf8.constData(), std::size_t(utf8.size()), pugi::parse_default | pugi::parse_fragment);
            if (!result) {
                const std::ptrdiff_t offset = std::clamp<std::ptrdiff_t>(result.offset, 0, utf8.size());
                lines.insert(int(std::count(utf8.constData(), utf8.constData() + offset, '\n')) + 1);
            }
        }
    }
    m_edit->setErrorLines(lines);
}

std::unique_ptr<RenderBox> EditorView::build(const BoxConstraints& constraints) {
    // The box belongs to an earlier build, so the pointer is dropped before an early return could
    // leave it behind.
    m_box = nullptr;
    if (!m_editor->visible()) {
        m_edit->hide();
        return offstage();
    }
    // Typed text goes into the value before the build reads it.
    commit();
    const QString text = m_editor->value().value_or(QString());
    if (text.size() > kMaxLength) {
        if (m_refusedLength != text.size())
            Log::error(QStringLiteral("Editor text of %1 characters is longer than the limit of %2 "
                                      "characters; it is not shown")
                           .arg(text.size())
                           .arg(kMaxLength),
                       QStringLiteral("EditorView"));
        m_refusedLength = text.size();
        m_edit->hide();
        if (!m_shown.isEmpty()) {
            // Without the flag, the emptied field would be committed over the value that was
            // refused.
            m_syncing = true;
            m_edit->clear();
            m_shown.clear();
            m_syncing = false;
        }
        return offstage();
    }
    m_refusedLength = -1;
    const EditorModel::Language language = m_editor->languageMode();
    const std::optional<QString> theme = m_editor->theme();
    const QByteArray themeName = theme.value_or(QString()).toLatin1();
    // An unset theme is passed as null and gets the first scheme, as an unknown name does.
    const CodeScheme& scheme = codeScheme(theme ? themeName.constData() : nullptr);
    m_syncing = true;
    // A highlighter builds its rules once and holds a reference to its scheme, so a change of
    // either needs a new one. Schemes are table entries, so comparing addresses is enough.
    if (!m_highlighter || m_highlighter->language() != language || m_scheme != &scheme) {
        delete m_highlighter;
        m_highlighter = new CodeHighlighter(m_edit->document(), language, scheme);
        m_scheme = &scheme;
    }
    // setPlainText() resets the cursor and the undo history, so it runs only when the text
    // differs. After a commit the two are equal, and typing goes on undisturbed.
    if (m_shown != text) {
        m_edit->setPlainText(text);
        m_shown = text;
    }
    m_syncing = false;
    QPalette palette = m_edit->palette();
    if (const CodeStyle* root = schemeStyle(scheme, QString())) {
        if (root->background)
            palette.setColor(QPalette::Base, QColor::fromRgba(root->background));
        if (root->color)
            palette.setColor(QPalette::Text, QColor::fromRgba(root->color));
    }
    m_edit->setPalette(palette);
    // Needed at each build, since a change of language alone alters the marks without touching the
    // text.
    scheduleMarks();
    m_edit->show();

    const double width = constraints.hasBoundedWidth() ? constraints.maxWidth : 400;
    const double height = constraints.hasBoundedHeight() ? constraints.maxHeight : 300;
    auto leaf = std::make_unique<RenderLeaf>(Size{width, height});
    // The returned leaf is owned by the caller; this pointer only lets layoutCompleted() ask where
    // it was placed.
    m_box = leaf.get();
    onLayout(constraints);
    return leaf;
}

void EditorView::layoutCompleted() {
    // toAlignedRect() rounds outwards: a box from 10.3 to 20.6 covers 10 to 21.
    if (const std::optional<QRectF> box = rectOf(m_box))
        m_edit->setGeometry(box->toAlignedRect());
}

void EditorView::resizeEvent(QResizeEvent* event) {
    WidgetView::resizeEvent(event);
    layoutCompleted();
}

} // namespace vyn
