#include "eval/text_parser.h"

#include "helper/log.h"
#include "helper/s.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace vyn {

namespace {

struct Marker {
    QRegularExpression opening;
    QRegularExpression closing;
    QString token;
    QString style;
};

Marker makeMarker(const QString& marker, QChar character, const QString& token, const QString& style) {
    const QString escaped = QRegularExpression::escape(marker);
    const QString ownCharacter = QRegularExpression::escape(QString(character));
    // The white space a marker may not close after, written out: the engine counts only ASCII white
    // space as \s, and a no-break space must not close a marker either.
    const QString notSpace = QStringLiteral(
        "[^\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
    return {
        QRegularExpression(QStringLiteral("(([ *_^#`\\\\])|\\\\)(%1)(?![ %2])").arg(escaped, ownCharacter)),
        QRegularExpression(QStringLiteral("(%1)(%2(?=\\W|\\\\))").arg(notSpace, escaped)), token, style};
}

// Longer markers of one character come first, so "**" is taken before "*".
const std::array<Marker, 8>& markers() {
    static const std::array<Marker, 8> table = {
        makeMarker(QStringLiteral("**"), u'*', QStringLiteral("###bol###"), QStringLiteral("bold")),
        makeMarker(QStringLiteral("*"), u'*', QStringLiteral("###ita###"), QStringLiteral("italic")),
        makeMarker(QStringLiteral("^^"), u'^', QStringLiteral("###sub###"), QStringLiteral("subscript")),
        makeMarker(QStringLiteral("^"), u'^', QStringLiteral("###sup###"), QStringLiteral("superscript")),
        makeMarker(QStringLiteral("___"), u'_', QStringLiteral("###ove###"), QStringLiteral("overline")),
        makeMarker(QStringLiteral("__"), u'_', QStringLiteral("###str###"), QStringLiteral("strikethrough")),
        makeMarker(QStringLiteral("_"), u'_', QStringLiteral("###und###"), QStringLiteral("underline")),
        makeMarker(QStringLiteral("```"), u'`', QStringLiteral("###code###"), QStringLiteral("code")),
    };
    return table;
}

// More than a marker's match with the characters around it that it looks at (surrogate pairs included).
constexpr qsizetype kMatchContext = 16;

// A search start `back` characters before `at`, never inside a surrogate pair.
qsizetype searchStart(const QString& text, qsizetype at, qsizetype back = kMatchContext) {
    qsizetype start = std::max<qsizetype>(0, at - back);
    if (start > 0 && start < text.size() && text.at(start).isLowSurrogate())
        --start;
    return start;
}

// A marker found in the text: where, how long, and the character before it that the match keeps.
struct Found {
    qsizetype start = 0;
    qsizetype length = 0;
    QString kept;
};

// How much the searches for one marker may read in all, in multiples of the text's length. Markers
// are paired after a few readings of a text; laid out so that each pair lies far from the last
// (thousands of stars before a word and as many underscores after it, from a server) they would have
// every pair read the text again, and the window would wait for minutes.
constexpr qsizetype kReadingsPerMarker = 16;

// What the searches for one marker may still read.
struct Budget {
    qsizetype left = 0;
    bool spent = false;
};

// The first match of `expression` in `text` from `from` on, read no further than `budget` allows;
// none when there is none, or when the budget ends before one (then the budget is spent). The text is
// read through a view, so the match holds no share of it and the replacement that follows edits the
// text in place instead of copying all of it.
std::optional<Found> find(const QRegularExpression& expression, const QString& text, qsizetype from,
                          QRegularExpression::MatchOptions options, Budget& budget) {
    if (budget.spent || budget.left <= 0) {
        budget.spent = true;
        return std::nullopt;
    }
    qsizetype end = std::min(text.size(), from + budget.left + kMatchContext);
    // Never between the two halves of a surrogate pair: the text is not checked again.
    if (end < text.size() && end > 0 && text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate())
        --end;
    const bool cut = end < text.size();
    const QRegularExpressionMatch match =
        expression.match(QStringView(text).left(end), from, QRegularExpression::NormalMatch, options);
    // Near the end of a cut view a match may be one only because the text after it is missing.
    if (match.hasMatch() && !(cut && match.capturedEnd(0) + kMatchContext > end)) {
        budget.left -= match.capturedEnd(0) - from;
        return Found{match.capturedStart(0), match.capturedLength(0), match.captured(1)};
    }
    budget.left -= end - from;
    budget.spent = cut;
    return std::nullopt;
}

// Where a marker's token goes in the text: its place and length there, and the token.
struct Placed {
    qsizetype at = 0;
    qsizetype length = 0;
    const QString* token = nullptr;
};

// Covers the marker of `found` (not its kept character) with "#" and notes that its token goes there.
// The searches that follow see a "#" on either side of it, as they would see a token's edges; the text
// keeps its length, so that a marker is not a move of the whole text after it: a text of megabytes
// with many markers held the window still for minutes. `placeTokens` puts the tokens in at the end.
void coverFound(QString& text, const Found& found, const QString& token, std::vector<Placed>& placed) {
    const qsizetype at = found.start + found.kept.size();
    const qsizetype length = found.length - found.kept.size();
    std::fill(text.begin() + at, text.begin() + at + length, QLatin1Char('#'));
    placed.push_back({at, length, &token});
}

// `text` with the tokens of `placed` where their covered markers are.
QString placeTokens(const QString& text, std::vector<Placed>& placed) {
    if (placed.empty())
        return text;
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.at < b.at; });
    QString out;
    out.reserve(text.size() + qsizetype(placed.size()) * 8);
    qsizetype from = 0;
    for (const Placed& p : placed) {
        out += QStringView(text).mid(from, p.at - from);
        out += *p.token;
        from = p.at + p.length;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

QList<TextValue> TextParser::prepare(const QString& value) {
    return matchElements(value.contains(QLatin1Char(':')) ? S::parseEmojis(value) : value);
}

QList<TextValue> TextParser::matchElements(const QString& text) {
    return extractStyles(tokenise(text));
}

QString TextParser::tokenise(const QString& text) {
    if (text.size() <= 2)
        return text;
    // The padding lets a marker open at the very start and close at the very end.
    QString result = QLatin1Char(' ') + text + QLatin1Char(' ');
    // Every marker holds one of these: a text without any (most texts) has none to turn into tokens.
    const bool marked = std::any_of(text.cbegin(), text.cend(),
                                    [](QChar c) { return c == u'*' || c == u'^' || c == u'_' || c == u'`'; });
    if (!marked)
        return result;
    // Each search would check the whole text for broken surrogate pairs again. Replacing markers by
    // tokens keeps a sound text sound, so it is checked once; a broken one is still checked at every
    // search, which finds no match in it, as before.
    const QRegularExpression::MatchOptions checks =
        result.isValidUtf16() ? QRegularExpression::DontCheckSubjectStringMatchOption
                              : QRegularExpression::NoMatchOption;
    std::vector<Placed> placed;
    for (const Marker& marker : markers()) {
        // Each round turns one opening marker into a token, so the loop ends. A round changes the text
        // only from the markers it replaces on, and no match lay before them, so the next searches
        // start just before those places instead of at the beginning: a long text with many markers
        // is read a few times, not once per marker.
        qsizetype openingFrom = 0;
        qsizetype closingFrom = 0;
        Budget budget{kReadingsPerMarker * result.size()};
        for (;;) {
            const std::optional<Found> opening = find(marker.opening, result, openingFrom, checks, budget);
            if (!opening)
                break;
            const std::optional<Found> anyClosing = find(marker.closing, result, closingFrom, checks, budget);
            if (!anyClosing)
                break;
            const qsizetype openedAt = opening->start;
            coverFound(result, *opening, marker.token, placed);
            const qsizetype closingSearch = std::min(anyClosing->start, searchStart(result, openedAt));
            const std::optional<Found> closing = find(marker.closing, result, closingSearch, checks, budget);
            if (budget.spent)
                break;
            if (!closing) {
                openingFrom = searchStart(result, openedAt);
                closingFrom = closingSearch;
                continue;
            }
            const qsizetype closedAt = closing->start;
            coverFound(result, *closing, marker.token, placed);
            openingFrom = searchStart(result, std::min(openedAt, closedAt));
            closingFrom = searchStart(result, closedAt);
        }
        if (budget.spent) {
            Log::warning(QStringLiteral("The style markers of a text of %1 characters are shown as written: "
                                        "pairing them would read it more than %2 times")
                             .arg(text.size())
                             .arg(kReadingsPerMarker),
                         QStringLiteral("text"));
            return QLatin1Char(' ') + text + QLatin1Char(' ');
        }
    }
    return placeTokens(result, placed);
}

QList<TextValue> TextParser::extractStyles(const QString& tokenised) {
    QList<TextValue> runs;
    QStringList active;
    const QString text = tokenised.trimmed();
    // Where each token occurs next from the read position on: a token is looked for again only once
    // the reading has passed the place found for it.
    const std::array<Marker, 8>& table = markers();
    std::array<qsizetype, 8> next{};
    for (size_t i = 0; i < table.size(); ++i)
        next[i] = text.indexOf(table[i].token);
    qsizetype at = 0;
    for (;;) {
        qsizetype first = -1;
        const Marker* found = nullptr;
        for (size_t i = 0; i < table.size(); ++i) {
            if (next[i] >= 0 && next[i] < at)
                next[i] = text.indexOf(table[i].token, at);
            if (next[i] >= 0 && (first < 0 || next[i] < first)) {
                first = next[i];
                found = &table[i];
            }
        }
        if (!found)
            break;
        if (first > at)
            runs.append({active, text.mid(at, first - at)});
        if (const qsizetype index = active.indexOf(found->style); index >= 0)
            active.removeAt(index);
        else
            active.append(found->style);
        at = first + found->token.size();
    }
    const QString rest = text.mid(at);
    // The same emptiness test as everywhere else, so a value that is only "null" shows nothing.
    if (!S::isNullOrEmpty(Value(rest)))
        runs.append({active, rest});
    return runs;
}

QString TextParser::expandEscapes(const QString& text) {
    QString result = text;
    result.replace(QLatin1String("\\n"), QLatin1String("\n"));
    result.replace(QLatin1String("\\t"), QLatin1String("\t\t\t\t"));
    return result;
}

RunStyle TextParser::runStyle(const QStringList& styles) {
    RunStyle style;
    for (const QString& name : styles) {
        if (name == QLatin1String("underline"))
            style.decoration = TextDecoration::Underline;
        else if (name == QLatin1String("strikethrough"))
            style.decoration = TextDecoration::Strikethrough;
        else if (name == QLatin1String("overline"))
            style.decoration = TextDecoration::Overline;
        else if (name == QLatin1String("bold"))
            style.weight = 700;
        else if (name == QLatin1String("italic"))
            style.italic = true;
        else if (name == QLatin1String("subscript"))
            style.script = TextScript::Subscript;
        else if (name == QLatin1String("superscript"))
            style.script = TextScript::Superscript;
        else if (name == QLatin1String("code")) {
            style.code = true;
            style.weight = 400;
        }
    }
    return style;
}

} // namespace vyn
