#pragma once

#include "data/data.h"
#include "data/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QRegularExpression;

namespace vyn {

/// One braced reference in an attribute text, such as {SYSTEM.screenwidth} or {ds.data:0.name}: an
/// optional scope id, a source id, a property, an optional row offset and an optional dotted path.
class Binding {
public:
    /// Parses a binding text, with or without braces; nothing when it names no source.
    static std::optional<Binding> fromString(const QString& text);
    /// The key of the observable that `source` and `property` name: "source.property" in lower case
    /// ("value" when no property is given); a null text when `source` is null.
    static QString toKey(const QString& source, const QString& property = {});

    /// The scope id the binding names (exact text), or a null text.
    const QString& scope() const { return m_scope; }
    /// The binding's text as found, trimmed, braces included.
    const QString& signature() const { return m_signature; }
    const QString& source() const { return m_source; }
    const QString& property() const { return m_property; }
    /// The dotted path after source and property, or nothing.
    const std::optional<DotNotation>& dotnotation() const { return m_dotnotation; }
    /// The dotted path's text, or a null text.
    QString path() const { return m_dotnotation ? m_dotnotation->signature() : QString(); }
    std::optional<qint64> offset() const { return m_offset; }
    /// The key of the observable this binding names (made once, when the binding is parsed).
    const QString& key() const { return m_key; }

    /// The part of a source's value this binding selects: a row of a list by offset, then a value by
    /// path; texts, maps and scalars pass unchanged.
    Value translate(const Value& value) const;
    /// The key followed by the names of the path's segments.
    QString name() const;

    /// The bindings of `text` in order of appearance; empty when it holds none.
    static QList<Binding> getBindings(const QString& text);
    /// The binding texts of `text`, braces included, in order; empty when it holds none.
    static QStringList getBindingStrings(const QString& text);
    /// For each binding, its key and then its name, each once; empty when `text` holds no binding.
    static QStringList getBindingKeys(const QString& text);
    static bool hasBindings(const QString& text);
    /// What a binding's text matches, braces included: the braces of a text that do not match it are
    /// plain characters.
    static const QRegularExpression& pattern();
    /// Replaces each "{key}" placeholder by the text form of the map's value (the empty text for none),
    /// entry by entry in the map's order; without `caseSensitive` keys match in any case.
    static QString applyMap(const QString& text, const ValueMap& map, bool caseSensitive = true);

    /// For every binding whose source is "data": the row's value at the binding's path, or "" when the
    /// row has none, keyed by the binding's text. No row gives an empty map.
    static ValueMap readValues(const QList<Binding>& bindings, const Value& row);
    /// `text` with every binding of source "data" (any case) replaced by the row's value at its path,
    /// texts escaped for XML.
    static QString replaceValue(const QString& text, const Value& row);

private:
    Binding() = default;
    /// The path into a row that a data binding reads: its property, then its dotted path.
    QString rowPath() const;

    QString m_scope;
    QString m_signature;
    QString m_source;
    QString m_property;
    QString m_key;
    std::optional<DotNotation> m_dotnotation;
    std::optional<qint64> m_offset;
};

} // namespace vyn
