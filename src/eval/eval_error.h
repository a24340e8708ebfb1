#pragma once

#include <QString>

#include <exception>

namespace vyn {

/// A failure while evaluating an expression. It never leaves `Eval::evaluate`, which turns it into
/// no value; functions of the library raise it for the failures their rules name.
class EvalError : public std::exception {
public:
    explicit EvalError(QString message)
        : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return "expression evaluation failed"; }

private:
    QString m_message;
};

/// Ends the evaluation at hand with `message`.
[[noreturn]] inline void failEvaluation(const QString& message) {
    throw EvalError(message);
}

} // namespace vyn
