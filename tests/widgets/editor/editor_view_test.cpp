// The code editor: its language and colour scheme, typing into its value and setting the value from
// outside, line numbers and error marks, folding, and the read-only section.

#include "widgets/input/field_view_fixture.h"

#include "widgets/editor/code_themes.h"
#include "widgets/editor/editor_model.h"
#include "widgets/editor/editor_view.h"

#include <QTest>
#include <QTextBlock>

#include <cstring>

namespace vyn::test {
namespace {

// The tests build an editor from markup and then check three things against each other: the
// model's value, the text in the CodeEdit, and what the highlighter or the screen shows. Changes
// go both ways, from keystrokes to the value and from setValue to the text, the latter at the next
// frame(). Short text is written back at each keystroke, while long text waits for a pause on the
// controlled clock, a loss of focus or the end of the view. showEditor drops the previous window
// first, so a test can show several editors in turn.
class EditorViewTest : public FieldViewTest {
protected:
    EditorView* showEditor(const QString& xml) {
        // The window goes before the models are disposed, because a view that is destroyed may
        // still hand its typed text to its model.
        m_window.reset();
        for (const auto& model : m_models)
            model->dispose();
        m_models.clear();
        WidgetView* root = showMarkup(xml, QSize(500, 300));
        // The editor may be the root view itself or sit somewhere below it. Null means the markup
        // gave no editor.
        if (auto* own = dynamic_cast<EditorView*>(root))
            return own;
        const auto views = findViews<EditorView>(root);
        return views.empty() ? nullptr : views.front();
    }
    static QColor rootBackground(const char* scheme) {
        const CodeScheme& found = codeScheme(scheme);
        // The scheme's base style is the entry with an empty token name. Without one the result is
        // an invalid colour, which equals none of the expected backgrounds. An unknown scheme name
        // yields the default scheme's background, not an invalid colour.
        for (int i = 0; i < found.count; ++i)
            if (!*found.styles[i].token)
                return QColor::fromRgba(found.styles[i].background);
        return {};
    }
};

TEST_F(EditorViewTest, TheSchemeTableIsGeneratedWithTheDefaultFirst) {
    // An assertion rather than an expectation, since the lines below index the table directly.
    ASSERT_GT(kCodeSchemeCount, 50u);
    EXPECT_STREQ(kCodeSchemes[0].name, "a11y-dark");
    EXPECT_STREQ(kCodeSchemes[1].name, "a11y-light");
    // An unknown name falls back to the first entry, so comparing the name found proves that each
    // scheme really exists.
    for (const char* name :
         {"agate", "androidstudio", "atom-one-dark", "github", "monokai-sublime", "vs2015", "xcode"})
        EXPECT_STREQ(codeScheme(name).name, name);
    EXPECT_STREQ(codeScheme("no-such-scheme").name, "a11y-dark");
    EXPECT_EQ(rootBackground("a11y-dark"), QColor(0x2b, 0x2b, 0x2b));
}

TEST_F(EditorViewTest, LanguageAndSchemeDecideTheColours) {
    struct Case {
        const char* markup;
        EditorModel::Language language;
        const char* scheme;
    } cases[] = {
        {R"X(<EDITOR id="e" value="&lt;a/&gt;"/>)X", EditorModel::Language::xml, "a11y-dark"},
        {R"X(<EDITOR id="e" language=" Http " theme="github"/>)X", EditorModel::Language::http, "github"},
        {R"X(<EDITOR id="e" language="DART" theme="nonsense"/>)X", EditorModel::Language::dart, "a11y-dark"},
        {R"X(<EDITOR id="e" language="cobol"/>)X", EditorModel::Language::xml, "a11y-dark"},
    };
    // The cases cover missing attributes, padded and mixed-case names, and unknown names, which
    // fall back to xml and a11y-dark instead of failing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        EditorView* view = showEditor(QString::fromUtf8(c.markup));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->highlighter()->language(), c.language);
        EXPECT_EQ(view->schemeName(), QString::fromUtf8(c.scheme));
        const QImage shot = shotOnWhite();
        // geometry() is relative to the edit's parent, so mapping from the view is right only
        // while the edit is its direct child. The values have at most one short line, which leaves
        // the centre free of text.
        const QPoint inside = view->mapTo(m_window.get(), view->codeEdit()->geometry().center());
        EXPECT_EQ(shot.pixelColor(inside), rootBackground(c.scheme)) << "the scheme's background";
    }
    // A language that comes later through the model is taken as it comes.
    EditorView* view = showEditor(QStringLiteral(R"X(<EDITOR id="e"/>)X"));
    EXPECT_EQ(view->editor()->language(), QStringLiteral("xml"));
}

TEST_F(EditorViewTest, TypingWritesTheValueAndAValueFromOutsideReplacesTheText) {
    EditorView* view = showEditor(QStringLiteral(R"X(<EDITOR id="e" value="ab"/>)X"));
    ASSERT_TRUE(view);
    CodeEdit* edit = view->codeEdit();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("ab"));
    edit->setFocus();
    // The keys go in at the cursor, so it must stand behind "ab" for the value to become "abcd".
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral("cd"));
    EXPECT_EQ(view->editor()->value(), QStringLiteral("abcd")) << "every keystroke";

    const int builds = view->buildCount();
    view->editor()->setValue(Value(QStringLiteral("abcd")));
    // Builds happen on a frame, so without this call the count below would be unchanged whatever
    // setValue did.
    frame();
    EXPECT_EQ(view->buildCount(), builds) << "the text shown already: no rebuild";
    view->editor()->setValue(Value(QStringLiteral("<x>\n  <y/>\n</x>")));
    frame();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("<x>\n  <y/>\n</x>"));
}

TEST_F(EditorViewTest, AVeryLongLineIsShownUncolouredAndTheLinesAroundItKeepTheirColours) {
    EditorView* view = showEditor(QStringLiteral(R"X(<EDITOR id="e"/>)X"));
    ASSERT_TRUE(view);
    // Three characters per "<a>", and one repeat more than fits: for a limit of 10 it would be 10
    // / 3 + 1 = 4 repeats, 12 characters. The line is over the limit whatever the remainder.
    const QString longLine = QStringLiteral("<a>").repeated(int(CodeHighlighter::kMaxColouredLine / 3 + 1));
    view->editor()->setValue(Value(QStringLiteral("<x>\n") + longLine + QStringLiteral("\n<y/>\n<!--\n") +
                                   longLine + QStringLiteral("\n<z/>\n-->\n<w/>")));
    frame();
    const QTextDocument* document = view->codeEdit()->document();
    const QTextCharFormat comment = view->highlighter()->formatOf(QStringLiteral("comment"));
    struct Case {
        int block;
        bool coloured;
        bool commented;
    };
    // Block 4 is the long line inside the comment. It gets no colours, yet block 5 must still read
    // as a comment, so the open comment has to be carried across it. Block 7 shows that the
    // comment ends again after "-->".
    const Case cases[] = {
        {0, true, false},  {1, false, false}, {2, true, false}, {3, true, true},
        {4, false, false}, {5, true, true},   {6, true, true},  {7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const QTextBlock block = document->findBlockByNumber(c.block);
        // A syntax highlighter keeps its colours in the block's layout, not in the document's own
        // character formats, so they are read from there.
        const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
        EXPECT_EQ(!formats.isEmpty(), c.coloured);
        const bool commented =
            !formats.isEmpty() && formats.last().format.foreground() == comment.foreground();
        EXPECT_EQ(commented, c.commented) << block.text().left(20).toStdString();
    }
}

TEST_F(EditorViewTest, GutterFoldingErrorsAndTheReadOnlySection) {
    // The line breaks are written as &#10; because an XML parser turns a literal line break in an
    // attribute into a space. The value has five lines, with <c/> in block 2 as the innermost.
    EditorView* view = showEditor(QStringLiteral("<EDITOR id=\"e\" value=\"&lt;a&gt;&#10;  &lt;b&gt;&#10;    "
                                                 "&lt;c/&gt;&#10;  &lt;/b&gt;&#10;&lt;/a&gt;\"/>"));
    ASSERT_TRUE(view);
    CodeEdit* edit = view->codeEdit();
    EXPECT_EQ(edit->gutter()->width(), CodeEdit::kGutterWidth);
    EXPECT_TRUE(edit->errorLines().isEmpty());
    EXPECT_TRUE(edit->canFold(0));
    EXPECT_TRUE(edit->canFold(1));
    EXPECT_FALSE(edit->canFold(2));
    // Folding block 1, the <b> line, hides only block 2. Blocks are merely made invisible, so the
    // four line breaks counted below are still in the value.
    ASSERT_TRUE(edit->toggleFold(1));
    EXPECT_FALSE(edit->document()->findBlockByNumber(2).isVisible());
    EXPECT_TRUE(edit->document()->findBlockByNumber(3).isVisible()) << "the closing line stays";
    EXPECT_EQ(view->editor()->value()->count(QLatin1Char('\n')), 4) << "folded text stays in the value";
    ASSERT_TRUE(edit->toggleFold(1));
    EXPECT_TRUE(edit->document()->findBlockByNumber(2).isVisible());

    view->editor()->setValue(Value(QStringLiteral("<a>\n<b>\n</a>")));
    frame();
    EXPECT_EQ(edit->errorLines(), QSet<int>{3}) << "the line where the markup breaks";

    view->editor()->setValue(Value(QStringLiteral("one\n[readonly]\nfixed\n[/readonly]\nfree")));
    frame();
    EXPECT_TRUE(edit->isReadOnlyLine(2));
    EXPECT_FALSE(edit->isReadOnlyLine(4));
    edit->setFocus();
    // The cursor stands at the start of "fixed", so both the typed letters and Delete would change
    // that line if they were let through.
    QTextCursor cursor(edit->document()->findBlockByNumber(2));
    edit->setTextCursor(cursor);
    QTest::keyClicks(edit, QStringLiteral("zz"));
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(view->editor()->value(), QStringLiteral("one\n[readonly]\nfixed\n[/readonly]\nfree"));
    // Typing just below the closing marker works again, which shows that the protection ends with
    // the section and does not lock the whole field.
    edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(4)));
    QTest::keyClicks(edit, QStringLiteral("ly "));
    EXPECT_EQ(view->editor()->value(), QStringLiteral("one\n[readonly]\nfixed\n[/readonly]\nly free"));
}

/// `lines` lines of nested markup: the first opens a region that folds the rest.
QString longMarkup(int lines) {
    QString text = QStringLiteral("<root>\n");
    // The two root lines come on top, so 4000 items make 4002 blocks. The number is padded to six
    // digits, which keeps all the item lines equally long.
    for (int i = 0; i < lines; ++i)
        text +=
            QStringLiteral("  <item n=\"%1\">some text of the item</item>\n").arg(i, 6, 10, QLatin1Char('0'));
    return text + QStringLiteral("</root>");
}

TEST_F(EditorViewTest, ALongTextGoesBackWhenTypingPausesAndWhenTheFieldIsLeft) {
    EditorView* view = showEditor(QStringLiteral(R"X(<EDITOR id="e"/>)X"));
    ASSERT_TRUE(view);
    const QString text = longMarkup(4000);
    // The test means nothing below this length, as shorter text is written back at once. Each item
    // line has 48 characters with its line break, so the text has 4000 * 48 + 14 = 192014.
    ASSERT_GT(text.size(), EditorView::kImmediateLength);
    view->editor()->setValue(Value(text));
    frame();
    CodeEdit* edit = view->codeEdit();
    ASSERT_EQ(edit->document()->blockCount(), 4002);
    EXPECT_TRUE(edit->canFold(0));
    EXPECT_TRUE(edit->errorLines().isEmpty());

    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    // Breaks the markup: the mark waits for the pause as well.
    QTest::keyClicks(edit, QStringLiteral("<"));
    EXPECT_EQ(view->editor()->value(), text) << "not copied out at every keystroke";
    EXPECT_TRUE(view->hasPendingText());
    EXPECT_TRUE(edit->errorLines().isEmpty());
    // One millisecond short of the pause nothing is handed over; the next one completes it and
    // brings both the value and the error mark up to date.
    clock.advance(EditorView::kPauseMs - 1);
    EXPECT_TRUE(view->hasPendingText());
    clock.advance(1);
    EXPECT_EQ(view->editor()->value(), text + QStringLiteral("<"));
    EXPECT_EQ(edit->errorLines(), QSet<int>{4002});

    // Leaving the field hands over what was typed at once.
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_TRUE(view->hasPendingText());
    // Backspace restored the original text in the field, but the value still ends in "<" until the
    // focus goes. The clock is not moved, so only the loss of focus can have written it.
    edit->clearFocus();
    EXPECT_EQ(view->editor()->value(), text);

    // A value set from outside while typed text waits replaces it.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("x"));
    view->editor()->setValue(Value(QStringLiteral("<short/>")));
    frame();
    // Waiting out the full pause shows that the pending "x" was dropped; otherwise the old long
    // text would now overwrite the new value.
    clock.advance(EditorView::kPauseMs);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("<short/>"));
    EXPECT_EQ(view->editor()->value(), QStringLiteral("<short/>"));

    // Typed text is kept when the view goes before the pause ends.
    view->editor()->setValue(Value(text));
    frame();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral("!"));
    // The test holds the model itself, because view and edit are gone once the window is reset and
    // must not be touched after that.
    const std::shared_ptr<EditorModel> model =
        std::static_pointer_cast<EditorModel>(view->editor()->shared_from_this());
    m_window.reset();
    EXPECT_EQ(model->value(), text + QStringLiteral("!"));
}

TEST_F(EditorViewTest, AValuePastTheLimitIsNotShownAndSaysWhy) {
    EditorView* view = showEditor(QStringLiteral(R"X(<EDITOR id="e" value="kept"/>)X"));
    ASSERT_TRUE(view);
    // As a source might hand it over: 50 MB of text.
    const QString huge(25 * 1024 * 1024, QLatin1Char('x'));
    view->editor()->setValue(Value(huge));
    frame();
    EXPECT_FALSE(view->codeEdit()->isVisible());
    // An empty text document still counts one character, its closing paragraph separator, so 1
    // means empty here.
    EXPECT_LE(view->codeEdit()->document()->characterCount(), 1) << "the field holds none of it";
    EXPECT_EQ(view->editor()->value()->size(), huge.size()) << "the value itself is left alone";
    const QString line = QStringLiteral("error: Editor text of %1 characters is longer than the limit of %2 "
                                        "characters; it is not shown")
                             .arg(huge.size())
                             .arg(EditorView::kMaxLength);
    EXPECT_EQ(log->entries.count(line), 1);
    // A forced build with the same value runs the length check again, and the message must not be
    // repeated.
    view->markNeedsBuild();
    frame();
    EXPECT_EQ(log->entries.count(line), 1) << "said once per value";

    // The refusal is not final: a value within the limit brings the field back with the new text.
    view->editor()->setValue(Value(QStringLiteral("<back/>")));
    frame();
    EXPECT_TRUE(view->codeEdit()->isVisible());
    EXPECT_EQ(view->codeEdit()->toPlainText(), QStringLiteral("<back/>"));
}

} // namespace
} // namespace vyn::test
