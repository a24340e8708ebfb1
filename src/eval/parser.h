#pragma once

#include "eval/expressions.h"

#include <QString>

namespace vyn {

/// The grammar of expressions: a hand-written parser in which every choice is ordered (the first
/// alternative that matches is kept) and every repetition is greedy, as in a parsing-expression grammar.
/// It holds no per-parse state, so one instance serves every call, re-entrantly.
class ExpressionParser final {
public:
    /// Group nesting (parentheses, brackets, braces, unary operators) beyond this fails to parse.
    static constexpr int kMaxNesting = 200;
    /// Trees deeper than this (long operator chains, suffix chains) fail to parse, so that evaluating,
    /// printing and freeing them cannot exhaust the stack.
    static constexpr int kMaxTreeDepth = 1000;

    static const ExpressionParser& instance();

    /// The tree of the whole text, or null. `error` receives the reason when there is one (a format
    /// error for a numeric literal that is no number, or nesting too deep); a plain mismatch leaves it empty.
    ExprPtr parse(const QString& text, QString* error = nullptr) const;

    /// Replaces each escape sequence of a string literal's content by its character.
    static QString unescape(QStringView content);

    /// The white space of the standard text trim (the Unicode set, including U+0085, U+00A0, U+FEFF).
    static bool isWhiteSpace(QChar c);
};

} // namespace vyn
