#pragma once

#include "data/value.h"

namespace vyn {

/// The arithmetic operators of expressions on exact decimal numbers. Each operand is taken by its
/// decimal text form (an integer's digits, a real's shortest round-trip digits, a text as written), so
/// 0.1 + 0.2 gives exactly 0.3. Results are handed out as reals.
class DecimalArithmetic final {
public:
    /// Operands with more significant digits than this fail.
    static constexpr int kMaxDigits = 800;
    /// Operands whose decimal exponent (of the leading digit) lies beyond this fail, so that a value
    /// such as 1e999999999 cannot exhaust memory.
    static constexpr int kMaxExponent = 1000;

    /// An operand that is a number: an integer, or a real. Small enough to pass in registers.
    struct Number {
        union {
            qint64 integer;
            double real;
        };
        bool isInteger;

        static Number of(qint64 i) {
            Number n;
            n.integer = i;
            n.isInteger = true;
            return n;
        }
        static Number of(double d) {
            Number n;
            n.real = d;
            n.isInteger = false;
            return n;
        }
    };

    /// `op` is one of '+', '-', '*', '/', '%'. Raises `EvalError` for an operand that is no decimal
    /// number, a zero divisor, or an operand beyond the bounds above.
    static double apply(char op, const Value& left, const Value& right);
    /// As `apply`, for two operands that are numbers: no value is made for them.
    static double apply(char op, Number left, Number right);

    /// Whether `text` is a decimal number text: optional sign, digits, optional "." and digits,
    /// optional exponent; no blanks.
    static bool isDecimalText(QStringView text);
};

} // namespace vyn
