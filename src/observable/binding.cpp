/*
 * Turns braced references in attribute texts into Binding values and uses them to select or
 * substitute data. getBindingStrings finds the braced pieces with one shared pattern, fromString
 * splits a piece into scope, source, property, offset and path, and toKey makes the lower-case key
 * that names the observable. Parsing asks the current application's scope manager, so the same
 * text can parse differently depending on which scopes exist at that moment. translate reads a
 * source's value through a parsed binding, while readValues and replaceValue read a data row
 * through rowPath.
 */
#include "observable/binding.h"

#include "helper/s.h"
#include "observable/application_context.h"
#include "observable/scope_manager.h"

#include <QRegularExpression>

namespace vyn {

namespace {

const QRegularExpression& bindingPattern() {
    // After optional blanks the first character may be any non-blank one, the rest only letters,
    // digits and . : _ - before optional blanks: "{ ds.name }" matches, "{a b}" and "{}" do not.
    static const QRegularExpression pattern(QStringLiteral(R"(\{(\s*?\S[a-zA-Z0-9.:_-]*?\s*?)\})"));
    return pattern;
}

QString plainText(const Value& v) {
    // A value without a text form becomes the empty text.
    return S::toStr(v).value_or(QString());
}

QString escapeXml(QString text) {
    // The ampersand has to go first: later it would also hit the entities added below, turning "<"
    // into "&amp;lt;".
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    text.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return text;
}

/// Replaces every match of `pattern` by `replacement` taken literally.
QString replaceMatches(const QString& text, const QRegularExpression& pattern, const QString& replacement) {
    QString result;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        result += QStringView(text).mid(last, m.capturedStart() - last);
        result += replacement;
        last = m.capturedEnd();
    }
    if (last == 0)
        return text;
    result += QStringView(text).mid(last);
    return result;
}

} // namespace

QString Binding::toKey(const QString& source, const QString& property) {
    if (source.isNull())
        return {};
    const QStringView p = property.isNull() ? QStringView(u"value") : QStringView(property);
    // Every model builds a key per attribute: lower ASCII in place and leave other texts to the
    // Unicode tables.
    QString key(source.size() + 1 + p.size(), Qt::Uninitialized);
    QChar* out = key.data();
    bool ascii = true;
    const auto copy = [&](QStringView part) {
        for (const QChar c : part) {
            const char16_t u = c.unicode();
            ascii = ascii && u < 0x80;
            *out++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
        }
    };
    copy(source);
    *out++ = QLatin1Char('.');
    copy(p);
    // The copy above lowers only A to Z, so one character from 0x80 up discards the buffer and the
    // whole key goes through toLower, whose result may differ in length.
    if (!ascii)
        return (source + QLatin1Char('.') + p.toString()).toLower();
    return key;
}

// With no scope named "ds", "{ds.data:0.name}" gives source "ds", property "data", offset 0, path
// "name" and key "ds.data". If the scope manager knows a scope "ds", the parts shift by one:
// source "data", offset 0, property "name" and key "data.name".
std::optional<Binding> Binding::fromString(const QString& text) {
    if (text.isNull())
        return std::nullopt;
    Binding b;
    b.m_signature = text.trimmed();
    QString inner = b.m_signature;
    if (inner.startsWith(QLatin1Char('{')))
        inner.remove(0, 1);
    if (inner.endsWith(QLatin1Char('}')))
        inner.chop(1);
    QStringList parts = inner.split(QLatin1Char('.'));

    // A lone word stays the source even if a scope bears that name; this also leaves a part for
    // takeFirst below.
    if (parts.size() >= 2) {
        const QString first = parts.first().trimmed();
        if (ScopeManager* manager = ApplicationContext::scopeManager(); manager && manager->hasScope(first)) {
            b.m_scope = first;
            parts.removeFirst();
        }
    }

    QString source = parts.takeFirst().trimmed();
    if (source.contains(QLatin1Char(':'))) {
        const QStringList pieces = source.split(QLatin1Char(':'));
        source = pieces[0].trimmed();
        b.m_offset = S::toInt(pieces[1]);
    }
    b.m_source = source;

    if (!parts.isEmpty()) {
        QString property = parts.takeFirst().trimmed();
        if (property.contains(QLatin1Char(':'))) {
            const QStringList pieces = property.split(QLatin1Char(':'));
            property = pieces[0].trimmed();
            // An offset on the property replaces one read from the source.
            b.m_offset = S::toInt(pieces[1]);
        }
        b.m_property = property;
    }
    if (!parts.isEmpty())
        b.m_dotnotation = DotNotation::fromString(parts.join(QLatin1Char('.')));
    if (S::isNullOrEmpty(b.m_property))
        b.m_property = QStringLiteral("value");

    // Reached with an empty source by texts such as "{:0}" or an empty text.
    if (b.m_source.isEmpty())
        return std::nullopt;
    b.m_key = toKey(b.m_source, b.m_property);
    return b;
}

Value Binding::translate(const Value& value) const {
    if (value.isNone() || value.isText() || !value.isList())
        return value;
    // Read in place: only the selected part is copied out.
    const Value* v = &value;
    // An absent, negative or too large offset leaves v at the whole list: of three rows, offset 2
    // selects the last, while offset 3 selects none and the path reads the list itself.
    if (m_offset && *m_offset >= 0 && *m_offset < qint64(value.asList().size()))
        v = &value.asList()[size_t(*m_offset)];
    // The path was parsed with the binding: it is read as it stands, not parsed again per change.
    if (m_dotnotation)
        return Data::readValue(*v, *m_dotnotation);
    return *v;
}

QString Binding::name() const {
    // The row offset is left out, so bindings that differ only in their offset share one name.
    QString result = key();
    if (m_dotnotation)
        for (const NotationSegment& segment : *m_dotnotation)
            result += QLatin1Char('.') + segment.name;
    return result;
}

QStringList Binding::getBindingStrings(const QString& text) {
    QStringList result;
    // Most attribute texts hold no brace, and the pattern needs one.
    if (!text.contains(QLatin1Char('{')))
        return result;
    auto it = bindingPattern().globalMatch(text);
    while (it.hasNext())
        result.append(it.next().captured(0));
    return result;
}

// Pieces that name no source are dropped, so the result can be shorter than that of
// getBindingStrings.
QList<Binding> Binding::getBindings(const QString& text) {
    QList<Binding> result;
    for (const QString& s : getBindingStrings(text))
        // A text that is one binding alone lends the binding its characters: a bound value recomputing
        // tells it is the binding alone without comparing them.
        if (auto b = fromString(s.size() == text.size() ? text : s))
            result.append(std::move(*b));
    return result;
}

QStringList Binding::getBindingKeys(const QString& text) {
    QStringList result;
    for (const Binding& b : getBindings(text)) {
        const QString key = b.key();
        if (!result.contains(key))
            result.append(key);
        // Without a path the name equals the key, and this check keeps it single: "{a.b}" gives
        // "a.b", "{a.b.c}" gives "a.b" and "a.b.c" when "a" is no scope.
        const QString name = b.name();
        if (!result.contains(name))
            result.append(name);
    }
    return result;
}

bool Binding::hasBindings(const QString& text) {
    return text.contains(QLatin1Char('{')) && bindingPattern().match(text).hasMatch();
}

const QRegularExpression& Binding::pattern() {
    return bindingPattern();
}

QString Binding::applyMap(const QString& text, const ValueMap& map, bool caseSensitive) {
    if (text.isNull())
        return text;
    QString result = text;
    // Each entry works on the result of the earlier ones, so a placeholder brought in by one value
    // is replaced if its key comes later in the map.
    for (const auto& [key, value] : map) {
        const QString placeholder = QLatin1Char('{') + key + QLatin1Char('}');
        const QString replacement = plainText(value);
        if (caseSensitive) {
            result.replace(placeholder, replacement);
            continue;
        }
        // Keys come from addresses and markup: bound the matching work a pattern may take.
        const QRegularExpression pattern(QStringLiteral("(*LIMIT_MATCH=100000)") + placeholder,
                                         QRegularExpression::CaseInsensitiveOption);
        if (pattern.isValid()) {
            // QString::replace with a pattern would expand "\1" in the value as a captured group;
            // replaceMatches inserts it untouched.
            result = replaceMatches(result, pattern, replacement);
        } else {
            // A key that forms no valid pattern is replaced literally in three spellings only: all
            // lower, all upper and as given.
            result.replace(placeholder.toLower(), replacement);
            result.replace(placeholder.toUpper(), replacement);
            result.replace(placeholder, replacement);
        }
    }
    return result;
}

QString Binding::rowPath() const {
    return m_dotnotation ? m_property + QLatin1Char('.') + m_dotnotation->signature() : m_property;
}

ValueMap Binding::readValues(const QList<Binding>& bindings, const Value& row) {
    ValueMap result;
    if (row.isNone())
        return result;
    for (const Binding& b : bindings) {
        if (b.m_source != QLatin1String("data") || result.contains(b.m_signature))
            continue;
        const Value v = Data::readValue(row, b.rowPath());
        // A missing value is stored as the empty text, so a binding read from the row still has
        // its entry in the map.
        result.insert(b.m_signature, v.isNone() ? Value(QString()) : v);
    }
    return result;
}

QString Binding::replaceValue(const QString& text, const Value& row) {
    const QList<Binding> bindings = getBindings(text);
    if (bindings.isEmpty())
        return text;
    QString result = text;
    for (const Binding& b : bindings) {
        // Any case of "data" is accepted here, while readValues compares the source exactly.
        if (b.m_source.toLower() != QLatin1String("data"))
            continue;
        const Value v = Data::readValue(row, b.rowPath());
        // Only texts are escaped; other kinds of value go in as plainText gives them.
        const QString replacement = v.isText() ? escapeXml(v.toText()) : plainText(v);
        result.replace(b.m_signature, replacement);
    }
    return result;
}

} // namespace vyn
