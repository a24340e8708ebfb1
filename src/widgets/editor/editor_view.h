#pragma once

#include "helper/clock.h"
#include "widgets/editor/editor_model.h"
#include "widgets/widget/widget_view.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSyntaxHighlighter>

namespace vyn {

struct CodeScheme;

/// Colours the tokens of one language with the styles of a colour scheme.
class CodeHighlighter final : public QSyntaxHighlighter {
public:
    CodeHighlighter(QTextDocument* document, EditorModel::Language language, const CodeScheme& scheme);

    /// A line longer than this is shown uncoloured: its thousands of coloured runs would be laid out
    /// again on every keystroke, holding the window still.
    static constexpr qsizetype kMaxColouredLine = 10000;

    EditorModel::Language language() const { return m_language; }
    /// The format the scheme gives a token class ("comment", "keyword", "string", "tag", ...).
    QTextCharFormat formatOf(const QString& token) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    struct Rule {
        QRegularExpression pattern;
        QString token;
        int group = 0;
    };
    void apply(const QString& text, const Rule& rule);

    EditorModel::Language m_language;
    const CodeScheme& m_scheme;
    std::vector<Rule> m_rules;
};

/// The text field of the code editor: an 80 wide gutter with right-aligned line numbers, error marks
/// and folding handles, and sections between a line holding "[readonly]" and one holding "[/readonly]"
/// that typing, deleting and pasting leave alone. Tab indents; Ctrl+Tab and Ctrl+Shift+Tab move the
/// focus on and back.
class CodeEdit final : public QPlainTextEdit {
public:
    static constexpr int kGutterWidth = 80;
    /// The one section name whose text cannot be edited.
    static inline const QString kReadOnlySection = QStringLiteral("readonly");

    explicit CodeEdit(QWidget* parent = nullptr);

    QWidget* gutter() const { return m_gutter; }
    /// The numbers (from 1) of the lines marked in error.
    const QSet<int>& errorLines() const { return m_errors; }
    void setErrorLines(QSet<int> lines);
    /// Whether the line at `line` (from 0) starts a region that folds, and whether it is folded.
    bool canFold(int line) const;
    bool isFolded(int line) const;
    /// Folds or unfolds the region that starts at `line` (from 0); false when none starts there.
    bool toggleFold(int line);
    /// Whether the line at `line` (from 0) lies in a read-only section.
    bool isReadOnlyLine(int line) const;
    /// The line (from 0) shown at `y` in the gutter, or -1.
    int lineAt(int y) const;

    void paintGutter(QPaintEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    /// The last line of the region folded from `line`, or -1.
    int foldEnd(int line) const;
    /// Whether an edit of the selection (or at the cursor, reaching `before` and `after` characters
    /// beyond it) would touch a read-only line.
    bool touchesReadOnly(int before, int after) const;
    /// Whether any line from `first` to `last` (from 0) lies in a read-only section.
    bool anyReadOnly(int first, int last) const;
    /// How many blank lines a region may start with and still fold.
    static constexpr int kFoldLookAhead = 1000;

    QWidget* m_gutter = nullptr;
    QSet<int> m_errors;
    QSet<int> m_folded;
};

/// Shows an editor model: its value in a code field of its language and colour scheme; every change of
/// the text goes back into the value. A short text goes back, and has its error marks redone, at every
/// change; a long one once typing pauses, when the field loses focus, and before a button acts (the
/// program's commit hook). A value longer than `kMaxLength` is not shown.
class EditorView final : public WidgetView {
public:
    /// The longest text the field shows, in characters.
    static constexpr qsizetype kMaxLength = 1024 * 1024;
    /// Texts up to this length go back into the value at every change.
    static constexpr qsizetype kImmediateLength = 64 * 1024;
    /// The pause in typing after which a longer text goes back and is checked.
    static constexpr qint64 kPauseMs = 300;

    explicit EditorView(std::shared_ptr<EditorModel> model, QWidget* parent = nullptr);
    ~EditorView() override;

    EditorModel* editor() const { return m_editor.get(); }
    CodeEdit* codeEdit() const { return m_edit; }
    CodeHighlighter* highlighter() const { return m_highlighter; }
    /// The name of the colour scheme the last build used.
    QString schemeName() const;

    void onModelChange(const QString& property, const Value& value) override;
    /// Writes typed text not yet in the value into it now.
    void commit();
    /// Whether typed text waits to go into the value.
    bool hasPendingText() const { return m_edited; }

protected:
    std::unique_ptr<RenderBox> build(const BoxConstraints& constraints) override;
    void layoutCompleted() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChanged();
    /// Marks the errors now for a short text, after the pause for a long one.
    void scheduleMarks();
    void markErrors();
    bool isShort() const;

    std::shared_ptr<EditorModel> m_editor;
    CodeEdit* m_edit = nullptr;
    CodeHighlighter* m_highlighter = nullptr;
    const CodeScheme* m_scheme = nullptr;
    bool m_syncing = false;
    RenderBox* m_box = nullptr;
    /// The text the field and the value last agreed on.
    QString m_shown;
    /// The field holds typed text that is not in the value yet.
    bool m_edited = false;
    std::unique_ptr<TimerHandle> m_commitTimer;
    std::unique_ptr<TimerHandle> m_marksTimer;
    /// The length of the last value refused for its length (-1: none), so it is logged once.
    qsizetype m_refusedLength = -1;
};

} // namespace vyn
