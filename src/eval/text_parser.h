#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vyn {

/// One run of a rich text: its text and the style names active for it, in the order they were
/// switched on ("bold", "italic", "subscript", "superscript", "overline", "strikethrough",
/// "underline", "code").
struct TextValue {
    QStringList styles;
    QString text;

    bool operator==(const TextValue&) const = default;
};

enum class TextDecoration { None, Underline, Strikethrough, Overline };
enum class TextScript { Normal, Subscript, Superscript };

/// What a run's style names come to when it is drawn.
struct RunStyle {
    TextDecoration decoration = TextDecoration::None;
    /// 700 for bold, 400 for code (unless bold follows it); none leaves the paragraph's weight.
    std::optional<int> weight;
    bool italic = false;
    TextScript script = TextScript::Normal;
    /// Drawn in the monospace family on the code background.
    bool code = false;

    bool operator==(const RunStyle&) const = default;
};

/// Splits a text with inline style markers into styled runs. Markers: "**" bold, "*" italic,
/// "^^" subscript, "^" superscript, "___" overline, "__" strikethrough, "_" underline, three
/// backticks code. A marker opens after a space (or another marker character, "#" or a backslash) and
/// closes after a non-space character when a non-word character or a backslash follows; markers
/// without a partner stay as written.
class TextParser final {
public:
    /// The runs of a rich text value: emoji short codes replaced, then markers turned into styles.
    static QList<TextValue> prepare(const QString& value);
    /// Turns the markers of `text` into styles and returns its runs.
    static QList<TextValue> matchElements(const QString& text);
    /// The runs of a text whose markers were already replaced by their tokens.
    static QList<TextValue> extractStyles(const QString& tokenised);
    /// `text` with each paired marker replaced by its token (the step before `extractStyles`).
    static QString tokenise(const QString& text);
    /// A backslash and "n" become a line break, a backslash and "t" four tabs.
    static QString expandEscapes(const QString& text);
    /// Applies a run's style names in order: the last decoration and the last script win, and a
    /// "bold" after "code" makes the run bold again.
    static RunStyle runStyle(const QStringList& styles);
};

} // namespace vyn
