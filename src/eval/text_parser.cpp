#include "eval/text_parser.h"

#include "helper/s.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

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

// Replaces the first match of `expression` with its first group followed by `token`.
void replaceFirst(QString& text, const QRegularExpression& expression, const QString& token) {
    const QRegularExpressionMatch match = expression.match(text);
    if (match.hasMatch())
        text.replace(match.capturedStart(0), match.capturedLength(0), match.captured(1) + token);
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
    const bool marked = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'*' || c == u'^' || c == u'_' || c == u'`';
    });
    if (!marked)
        return result;
    for (const Marker& marker : markers()) {
        // Each round turns one opening marker into a token, so the loop ends.
        while (marker.opening.match(result).hasMatch() && marker.closing.match(result).hasMatch()) {
            replaceFirst(result, marker.opening, marker.token);
            replaceFirst(result, marker.closing, marker.token);
        }
    }
    return result;
}

QList<TextValue> TextParser::extractStyles(const QString& tokenised) {
    QList<TextValue> runs;
    QStringList active;
    QString rest = tokenised.trimmed();
    for (;;) {
        qsizetype first = -1;
        const Marker* found = nullptr;
        for (const Marker& marker : markers()) {
            const qsizetype index = rest.indexOf(marker.token);
            if (index >= 0 && (first < 0 || index < first)) {
                first = index;
                found = &marker;
            }
        }
        if (!found)
            break;
        if (first > 0) {
            runs.append({active, rest.left(first)});
            rest.remove(0, first);
        }
        if (const qsizetype at = active.indexOf(found->style); at >= 0)
            active.removeAt(at);
        else
            active.append(found->style);
        rest.remove(0, found->token.size());
    }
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
