#include "store/where_clause.h"

#include "eval/eval.h"
#include "helper/s.h"

namespace vyn {

namespace {

const Value* findField(const ValueMap& record, const QString& name) {
    if (const Value* v = record.find(name))
        return v;
    for (const auto& [key, value] : record)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return &value;
    return nullptr;
}

QString textOf(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Text:
        return v.toText();
    case Value::Kind::Int:
        return QString::number(v.toInt());
    case Value::Kind::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case Value::Kind::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Kind::Obj:
        return v.objectPtr()->toText();
    default:
        return {};
    }
}

/// A field used outside quotes stands for itself: numbers and booleans as they are, a text that reads as
/// a number as that number, as if its text had been written there.
Value bareValue(const Value& v) {
    if (v.isText()) {
        const QString t = v.toText().trimmed();
        bool ok = false;
        const qint64 i = t.toLongLong(&ok);
        if (ok)
            return i;
        const double d = t.toDouble(&ok);
        if (ok)
            return d;
        if (t == QLatin1String("true") || t == QLatin1String("false"))
            return t == QLatin1String("true");
    }
    return v;
}

/// A text that cannot end a literal nor name one of the engine's placeholders goes into it as it is.
bool placeableInLiteral(const QString& text) {
    return !text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('"')) &&
           !text.contains(QLatin1Char('\\')) && !text.contains(QLatin1String("___V"));
}

} // namespace

WhereClause::WhereClause(const QString& text)
    : m_text(text) {
    m_empty = S::isNullOrEmpty(text);
}

WhereClause::Prepared WhereClause::prepare(const ValueMap& record) const {
    Prepared out;
    const QString& s = m_text;
    QChar quote; // the open literal's quote, or null outside literals
    qsizetype literalStart = -1;
    int next = 0;
    auto variable = [&](const Value& v) {
        // A name no literal written by the program contains, so the engine never substitutes it there.
        const QString name = QStringLiteral("__vynField%1__").arg(next++);
        out.variables.insert(name, v);
        return name;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else if (c == QLatin1Char('{')) {
                const qsizetype close = s.indexOf(QLatin1Char('}'), i + 1);
                const Value* field = close > i ? findField(record, s.mid(i + 1, close - i - 1)) : nullptr;
                if (field) {
                    const QString text = textOf(*field);
                    if (placeableInLiteral(text)) {
                        out.expression += text;
                        i = close;
                        continue;
                    }
                    const bool whole =
                        i == literalStart + 1 && close + 1 < s.size() && s.at(close + 1) == quote;
                    if (!whole) {
                        // Pasted into a longer literal, this text could end it and write code.
                        out.valid = false;
                        i = close;
                        continue;
                    }
                    // '{field}' whose text holds quotes: the whole literal becomes a variable.
                    out.expression.chop(1);
                    out.expression += variable(text);
                    i = close + 1;
                    quote = QChar();
                    continue;
                }
            }
            out.expression += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            literalStart = i;
            out.expression += c;
            continue;
        }
        if (c == QLatin1Char('{')) {
            const qsizetype close = s.indexOf(QLatin1Char('}'), i + 1);
            if (close > i) {
                if (const Value* field = findField(record, s.mid(i + 1, close - i - 1))) {
                    // Blanks keep the name apart from neighbouring characters.
                    out.expression += QLatin1Char(' ') + variable(bareValue(*field)) + QLatin1Char(' ');
                    i = close;
                    continue;
                }
            }
        }
        out.expression += c;
    }
    // The engine reads only a text that is an expression from its first character to its last.
    out.expression = out.expression.trimmed();
    return out;
}

std::optional<bool> WhereClause::matches(const ValueMap& record) const {
    if (m_empty)
        return true;
    const Prepared p = prepare(record);
    if (!p.valid)
        return false;
    return S::toBool(Eval::evaluate(p.expression, p.variables));
}

} // namespace vyn
