/*
 * Turns expression text into an immutable tree by recursive descent with backtracking.
 * ExpressionParser::parse runs a short-lived Parser, whose rule methods take a position by
 * reference. On success a rule moves the position past what it read and fills `out`; on failure it
 * returns false and leaves the position alone, so the caller can try the next alternative. Rows of
 * binary operators are read in a loop and folded by precedence. Malformed numbers and excessive
 * depth throw ParseAbort, which parse turns into a null tree with a message, while an ordinary
 * mismatch gives null without one.
 */
#include "eval/parser.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace vyn {

namespace {

/// Ends the whole parse at once: a format error or nesting beyond the limits.
struct ParseAbort {
    QString message;
};

// Tried before the single characters; otherwise "<=" would be read as "<" with a stray "=" behind
// it. An operator added to either list also needs a precedence in BinaryExpression, since an
// unknown one gets 0 and would bind loosest.
const char* const kTwoCharOperators[] = {"??", "||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
const char kOneCharOperators[] = "|^&<>+-*/%";

// ASCII digits only, unlike QChar::isDigit, because the number text later goes through Latin-1 to
// std::from_chars.
bool isDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isIdentStart(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '$';
}

bool isIdentPart(QChar c) {
    return isIdentStart(c) || isDigit(c);
}

/// A decimal real text (digits, point, exponent) as the nearest real; beyond the range of reals it is
/// infinite or zero as its exponent says.
double readReal(const QByteArray& text) {
    double d = 0;
    const auto [end, ec] = std::from_chars(text.constData(), text.constData() + text.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // indexOf gives -1 for the letter that is absent, so the larger result is the position of
        // the exponent, or -1 if there is none.
        const qsizetype e = std::max(text.indexOf('e'), text.indexOf('E'));
        // from_chars reports overflow and underflow with the same code and leaves `d` unset, so
        // the sign of the exponent decides: 1e-400 becomes 0 and 1e400 infinity. The caller
        // guarantees a character after the "e".
        const bool tiny = e >= 0 && text.at(e + 1) == '-';
        const bool zero = std::all_of(text.begin(), e >= 0 ? text.begin() + e : text.end(),
                                      [](char c) { return c == '0' || c == '.'; });
        return tiny || zero ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return d;
}

// Holds only a pointer into the text, so the QString passed in must outlive the parser and stay
// unmodified.
class Parser {
public:
    explicit Parser(const QString& text)
        : m_s(text.constData())
        , m_n(int(text.size())) {}

    // The rule must use up the whole text. "1 2" gives null, and so does "1 " because blanks after
    // a number are not skipped.
    ExprPtr parseAll() {
        int p = 0;
        ExprPtr e;
        if (!expression(p, e) || p != m_n)
            return nullptr;
        return e;
    }

private:
    // Counts the active recursive rules and lowers the count again on every way out, including
    // backtracking. Each recursive cycle of the grammar passes through expression or
    // unaryExpression, which both hold one, so the call stack stays bounded. A new recursive rule
    // must keep that property.
    struct Nest {
        explicit Nest(Parser& parser)
            : m_parser(parser) {
            if (++m_parser.m_nesting > ExpressionParser::kMaxNesting)
                throw ParseAbort{QStringLiteral("Expression nested too deeply")};
        }
        ~Nest() { --m_parser.m_nesting; }
        Parser& m_parser;
    };

    // Limits the depth of the tree, which the nesting count does not see: "1+1+1+..." and
    // "a.b.c..." are read by loops, yet each step puts one more level on top. The limit bounds
    // later recursive walks over the tree.
    template <typename T, typename... Args> static ExprPtr make(Args&&... args) {
        auto node = std::make_shared<const T>(std::forward<Args>(args)...);
        if (node->depth() > ExpressionParser::kMaxTreeDepth)
            throw ParseAbort{QStringLiteral("Expression nested too deeply")};
        return node;
    }

    // Past the end it yields a null character, which equals no digit or punctuation, so lookahead
    // needs no bounds check.
    QChar at(int p) const { return p < m_n ? m_s[p] : QChar(); }

    int skipWs(int p) const {
        while (p < m_n && ExpressionParser::isWhiteSpace(m_s[p]))
            ++p;
        return p;
    }

    // Matches the characters only, without asking for a word boundary after them.
    bool lit(int& p, const char* word) const {
        int q = p;
        for (const char* c = word; *c; ++c, ++q)
            if (q >= m_n || m_s[q].unicode() != char16_t(*c))
                return false;
        p = q;
        return true;
    }

    /// A keyword or punctuation with any white space around it.
    bool trimmed(int& p, const char* word) const {
        int q = skipWs(p);
        if (!lit(q, word))
            return false;
        p = skipWs(q);
        return true;
    }

    // expression: binaryExpression, then optionally conditionArguments
    bool expression(int& p, ExprPtr& out) {
        Nest nest(*this);
        int q = p;
        ExprPtr test;
        if (!binaryExpression(q, test))
            return false;
        // The conditional part is all or nothing. If anything after "?" fails, the bare test is
        // the result and the position stays before the "?". Both branches are full expressions, so
        // "a ? b : c ? d : e" groups as a ? b : (c ? d : e).
        int r = q;
        ExprPtr consequent, alternate;
        if (trimmed(r, "?") && expression(r, consequent) && trimmed(r, ":") && expression(r, alternate)) {
            out = make<ConditionalExpression>(std::move(test), std::move(consequent), std::move(alternate));
            p = r;
            return true;
        }
        out = std::move(test);
        p = q;
        return true;
    }

    // Takes the blanks on both sides along with the operator, but moves the position only when an
    // operator is found.
    bool binaryOperation(int& p, QString& op) const {
        int q = skipWs(p);
        for (const char* two : kTwoCharOperators) {
            int r = q;
            if (lit(r, two)) {
                op = QString::fromLatin1(two);
                p = skipWs(r);
                return true;
            }
        }
        if (q < m_n) {
            const char16_t c = m_s[q].unicode();
            for (const char* one = kOneCharOperators; *one; ++one) {
                if (c == char16_t(*one)) {
                    op = QString(QChar(c));
                    p = skipWs(q + 1);
                    return true;
                }
            }
        }
        return false;
    }

    // binaryExpression: token, then any number of (binaryOperation, token), folded by precedence
    bool binaryExpression(int& p, ExprPtr& out) {
        int q = p;
        ExprPtr first;
        if (!token(q, first))
            return false;
        std::vector<ExprPtr> operands{std::move(first)};
        std::vector<std::pair<QString, int>> operators;
        auto reduce = [&] {
            // The right operand was pushed last and so comes off first.
            ExprPtr right = std::move(operands.back());
            operands.pop_back();
            ExprPtr left = std::move(operands.back());
            operands.pop_back();
            QString op = std::move(operators.back().first);
            operators.pop_back();
            operands.push_back(make<BinaryExpression>(std::move(op), std::move(left), std::move(right)));
        };
        for (;;) {
            int r = q;
            QString op;
            ExprPtr operand;
            // An operator without an operand after it stays unread, because `q` advances only once
            // both have matched.
            if (!binaryOperation(r, op) || !token(r, operand))
                break;
            q = r;
            const int precedence = BinaryExpression::precedenceForOperator(op);
            // ">=" makes operators of equal precedence group to the left; ">" would group them to
            // the right.
            while (!operators.empty() && operators.back().second >= precedence)
                reduce();
            operators.emplace_back(std::move(op), precedence);
            operands.push_back(std::move(operand));
        }
        while (!operators.empty())
            reduce();
        out = std::move(operands.front());
        p = q;
        return true;
    }

    // token: literal, else unaryExpression, else variable
    bool token(int& p, ExprPtr& out) {
        // The order matters: literals come first so that "null" or "true" is not taken for a
        // variable name. A negative number is no literal but a unary minus around one.
        return literal(p, out) || unaryExpression(p, out) || variable(p, out);
    }

    bool unaryExpression(int& p, ExprPtr& out) {
        int q = p;
        static const char* const ops[] = {"-", "!", "~", "+"};
        for (const char* op : ops) {
            if (!trimmed(q, op))
                continue;
            // Taken only once an operator has matched, since just then the rule recurses. The
            // argument is a single token, so "-a*b" means (-a)*b, while "-a.b" negates the whole
            // of a.b because variable collects the suffixes.
            Nest nest(*this);
            ExprPtr argument;
            if (!token(q, argument))
                return false;
            out = make<UnaryExpression>(QString::fromLatin1(op), std::move(argument));
            p = q;
            return true;
        }
        return false;
    }

    // variable: groupOrIdentifier, then any number of member, index or call suffixes
    bool variable(int& p, ExprPtr& out) {
        int q = p;
        ExprPtr node;
        if (!groupOrIdentifier(q, node))
            return false;
        // Each round wraps the node so far, so "a.b[0](x)" becomes a call of an index of a member.
        // Suffixes follow only a group, `this` or a name, with no blank before them; a literal
        // needs parentheses first. Each attempt restarts from `q`, and the node is moved only
        // after the suffix has matched completely.
        for (;;) {
            int r = q;
            Identifier property;
            if (lit(r, ".") && identifier(r, property)) {
                node = make<MemberExpression>(std::move(node), std::move(property));
                q = r;
                continue;
            }
            r = q;
            if (lit(r, "[")) {
                ExprPtr index;
                int s = skipWs(r);
                if (expression(s, index)) {
                    s = skipWs(s);
                    if (lit(s, "]")) {
                        node = make<IndexExpression>(std::move(node), std::move(index));
                        q = s;
                        continue;
                    }
                }
            }
            r = q;
            ExprList args;
            // Unlike the index brackets, no blanks are skipped just inside the parentheses: "f(a,
            // b)" parses and "f( a )" does not.
            if (lit(r, "(") && arguments(r, args) && lit(r, ")")) {
                node = make<CallExpression>(std::move(node), std::move(args));
                q = r;
                continue;
            }
            break;
        }
        out = std::move(node);
        p = q;
        return true;
    }

    // groupOrIdentifier: group, else thisExpression, else identifier
    bool groupOrIdentifier(int& p, ExprPtr& out) {
        int q = p;
        if (lit(q, "(")) {
            q = skipWs(q);
            ExprPtr inner;
            if (expression(q, inner)) {
                q = skipWs(q);
                if (lit(q, ")")) {
                    // A group leaves no node of its own; the tree shape alone records it, and
                    // printing adds parentheses again where they matter.
                    out = std::move(inner);
                    p = q;
                    return true;
                }
            }
        }
        q = p;
        // Without a word boundary, a name that begins with "this" is cut after four characters,
        // and the rest then fails to parse. Property names after a point are not affected, as they
        // go straight to identifier.
        if (lit(q, "this")) {
            out = make<ThisExpression>();
            p = q;
            return true;
        }
        Identifier id;
        if (identifier(q, id)) {
            out = make<Variable>(std::move(id));
            p = q;
            return true;
        }
        return false;
    }

    bool identifier(int& p, Identifier& out) const {
        if (p >= m_n || !isIdentStart(m_s[p]))
            return false;
        int q = p + 1;
        while (q < m_n && isIdentPart(m_s[q]))
            ++q;
        out.name = QString(m_s + p, q - p);
        p = q;
        return true;
    }

    // arguments: optionally expression, then any number of ("," trimmed, expression)
    bool arguments(int& p, ExprList& out) {
        // Returns true even when there is nothing to read, leaving the list empty. After "a," the
        // position stays before the comma, so the caller's closing bracket does not match and a
        // trailing comma is rejected.
        int q = p;
        ExprPtr first;
        if (!expression(q, first))
            return true;
        out.push_back(std::move(first));
        for (;;) {
            int r = q;
            ExprPtr next;
            if (!trimmed(r, ",") || !expression(r, next))
                break;
            out.push_back(std::move(next));
            q = r;
        }
        p = q;
        return true;
    }

    // literal: numeric, else string, else bool, else null, else array, else map
    bool literal(int& p, ExprPtr& out) {
        return numericLiteral(p, out) || stringLiteral(p, out) || keywordLiteral(p, out) ||
               arrayLiteral(p, out) || mapLiteral(p, out);
    }

    bool numericLiteral(int& p, ExprPtr& out) {
        if (p >= m_n || !(isDigit(m_s[p]) || m_s[p] == QLatin1Char('.')))
            return false;
        int q = p;
        while (q < m_n && isDigit(m_s[q]))
            ++q;
        // Remembers where the leading digits stop, for the check of the "0" before the "x".
        const int intEnd = q;
        bool hex = false;
        // Fraction, hex and exponent exclude each other: "1.5e3" stops after 1.5. A point needs a
        // digit behind it, so "5." reads as 5 and leaves the point unread.
        if (at(q) == QLatin1Char('.') && isDigit(at(q + 1))) {
            q += 2;
            while (q < m_n && isDigit(m_s[q]))
                ++q;
        } else if (at(q) == QLatin1Char('x') && isDigit(at(q + 1))) {
            hex = true;
            q += 2;
            while (q < m_n && isDigit(m_s[q]))
                ++q;
        } else if (at(q) == QLatin1Char('e') || at(q) == QLatin1Char('E')) {
            int r = q + 1;
            if (at(r) == QLatin1Char('+') || at(r) == QLatin1Char('-'))
                ++r;
            // The exponent is taken only with at least one digit; "2e+" reads as 2 and leaves
            // "e+".
            if (isDigit(at(r))) {
                while (r < m_n && isDigit(m_s[r]))
                    ++r;
                q = r;
            }
        }
        const QString raw(m_s + p, q - p);
        // Happens when a token starts with a point that no digit follows. It ends the whole parse
        // instead of letting other rules try.
        if (raw.isEmpty())
            throw ParseAbort{QStringLiteral("Invalid number: a point without digits")};
        const QByteArray latin = raw.toLatin1();
        Value value;
        if (hex) {
            // Exactly one "0" must precede the "x", so "10x5" is a format error.
            if (intEnd - p != 1 || m_s[p] != QLatin1Char('0'))
                throw ParseAbort{QStringLiteral("Invalid number ") + raw};
            qint64 v = 0;
            // Skips "0x", which from_chars does not accept even in base 16; "0x10" gives 16. A hex
            // number too large for 64 bits is an error, while a decimal one turns into a real.
            const char* b = latin.constData() + 2;
            const auto [end, ec] = std::from_chars(b, latin.constData() + latin.size(), v, 16);
            if (ec != std::errc() || end != latin.constData() + latin.size())
                throw ParseAbort{QStringLiteral("Invalid number ") + raw};
            value = Value(v);
        } else {
            // Tried as an integer first. A fraction or exponent stops from_chars before the end,
            // and 9223372036854775808 overflows; both cases go on to readReal.
            qint64 v = 0;
            const auto [end, ec] = std::from_chars(latin.constData(), latin.constData() + latin.size(), v);
            if (ec == std::errc() && end == latin.constData() + latin.size())
                value = Value(v);
            else
                value = Value(readReal(latin));
        }
        // The literal keeps the source spelling, so a hex number prints as it was written.
        out = make<Literal>(std::move(value), raw);
        p = q;
        return true;
    }

    bool stringLiteral(int& p, ExprPtr& out) {
        if (p >= m_n)
            return false;
        const QChar quote = m_s[p];
        if (quote != QLatin1Char('\'') && quote != QLatin1Char('"'))
            return false;
        int q = p + 1;
        for (;;) {
            if (q >= m_n)
                return false;
            const QChar c = m_s[q];
            if (c == quote)
                break;
            if (c == QLatin1Char('\\')) {
                // Must list the same characters as the switch in unescape. Any other escape makes
                // the string fail to match.
                static const QString escapes = QStringLiteral("nrtbfv\"'");
                if (q + 1 >= m_n || !escapes.contains(m_s[q + 1]))
                    return false;
                // Steps over the pair as a whole, so that an escaped quote does not end the
                // string.
                q += 2;
                continue;
            }
            ++q;
        }
        const QStringView content(m_s + p + 1, q - p - 1);
        // The value gets the text without its quotes and with escapes resolved; the raw form keeps
        // quotes and escapes so that it can be parsed again.
        out = make<Literal>(Value(ExpressionParser::unescape(content)), QString(m_s + p, q + 1 - p));
        p = q + 1;
        return true;
    }

    bool keywordLiteral(int& p, ExprPtr& out) {
        // Matches by prefix: "nullable" is read as null followed by "able", and the parse then
        // fails.
        int q = p;
        if (lit(q, "true"))
            out = make<Literal>(Value(true), QStringLiteral("true"));
        else if (lit(q, "false"))
            out = make<Literal>(Value(false), QStringLiteral("false"));
        else if (lit(q, "null"))
            out = make<Literal>(Value(), QStringLiteral("null"));
        else
            return false;
        p = q;
        return true;
    }

    bool arrayLiteral(int& p, ExprPtr& out) {
        int q = p;
        if (!trimmed(q, "["))
            return false;
        Nest nest(*this);
        ExprList elements;
        // The result needs no check, as arguments succeeds for an empty list too.
        arguments(q, elements);
        if (!trimmed(q, "]"))
            return false;
        auto node = Literal::list(std::move(elements));
        // Lists and maps come from factory functions and bypass `make`, so the depth limit is
        // applied here again.
        if (node->depth() > ExpressionParser::kMaxTreeDepth)
            throw ParseAbort{QStringLiteral("Expression nested too deeply")};
        out = std::move(node);
        p = q;
        return true;
    }

    bool mapLiteral(int& p, ExprPtr& out) {
        int q = p;
        if (!trimmed(q, "{"))
            return false;
        Nest nest(*this);
        ExprEntries entries;
        // Equal keys are one key: a later entry replaces the value and keeps the first position.
        struct KeyHash {
            size_t operator()(const ExprPtr& e) const { return e->hash(); }
        };
        struct KeyEq {
            bool operator()(const ExprPtr& a, const ExprPtr& b) const { return a->equals(*b); }
        };
        // Maps a key to its index in `entries`; an index survives when the vector reallocates.
        // Keys compare by Expression::equals, so {"a":1,"b":2,"a":3} ends as a:3, b:2, whereas two
        // uses of the same variable are different nodes and stay two entries.
        std::unordered_map<ExprPtr, size_t, KeyHash, KeyEq> positions;
        auto add = [&](ExprPtr key, ExprPtr value) {
            const auto it = positions.find(key);
            if (it != positions.end()) {
                entries[it->second].second = std::move(value);
                return;
            }
            // The key must be copied into `positions` before the next line moves it away.
            positions.emplace(key, entries.size());
            entries.emplace_back(std::move(key), std::move(value));
        };
        auto pair = [&](int& r) {
            int s = r;
            ExprPtr key, value;
            if (!expression(s, key) || !trimmed(s, ":") || !expression(s, value))
                return false;
            // Reached only when key, colon and value have all matched, so a broken pair leaves no
            // entry behind.
            add(std::move(key), std::move(value));
            r = s;
            return true;
        };
        if (pair(q)) {
            for (;;) {
                int r = q;
                if (!trimmed(r, ",") || !pair(r))
                    break;
                q = r;
            }
        }
        if (!trimmed(q, "}"))
            return false;
        auto node = Literal::map(std::move(entries));
        if (node->depth() > ExpressionParser::kMaxTreeDepth)
            throw ParseAbort{QStringLiteral("Expression nested too deeply")};
        out = std::move(node);
        p = q;
        return true;
    }

    const QChar* m_s;
    int m_n;
    int m_nesting = 0;
};

} // namespace

// The shared instance carries no parse state; each call of parse creates its own Parser.
const ExpressionParser& ExpressionParser::instance() {
    static const ExpressionParser parser;
    return parser;
}

// `error` is cleared first and filled only for an abort. Text that simply does not fit the grammar
// gives null with an empty message, so callers must test the tree and not the message.
ExprPtr ExpressionParser::parse(const QString& text, QString* error) const {
    if (error)
        error->clear();
    try {
        Parser parser(text);
        return parser.parseAll();
    } catch (const ParseAbort& abort) {
        if (error)
            *error = abort.message;
        return nullptr;
    }
}

QString ExpressionParser::unescape(QStringView content) {
    if (!content.contains(QLatin1Char('\\')))
        return content.toString();
    QString out;
    out.reserve(content.size());
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= content.size()) {
            out += c;
            continue;
        }
        const char16_t next = content[i + 1].unicode();
        QChar replacement;
        switch (next) {
        case 'n':
            replacement = QChar(0x0A);
            break;
        case 'r':
            replacement = QChar(0x0D);
            break;
        case 't':
            replacement = QChar(0x09);
            break;
        case 'b':
            replacement = QChar(0x08);
            break;
        case 'f':
            replacement = QChar(0x0C);
            break;
        case 'v':
            replacement = QChar(0x0B);
            break;
        case '\'':
            replacement = QLatin1Char('\'');
            break;
        case '"':
            replacement = QLatin1Char('"');
            break;
        default:
            // Keeps the backslash of an unknown escape; `continue` applies to the loop, which then
            // treats the next character on its own. stringLiteral rejects such escapes before it
            // calls this.
            out += c;
            continue;
        }
        out += replacement;
        // Skips the character that the escape has used up, in addition to the loop's own step.
        ++i;
    }
    return out;
}

// Covers the ASCII blanks and the Unicode space characters, plus U+FEFF, which can appear as a
// byte order mark. The zero-width space U+200B is not included. The middle test lets ordinary
// ASCII characters leave early.
bool ExpressionParser::isWhiteSpace(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= 0x09 && u <= 0x0D) || u == 0x20)
        return true;
    if (u < 0x85)
        return false;
    return u == 0x85 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 ||
           u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

} // namespace vyn
