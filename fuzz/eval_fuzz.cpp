#include "eval/eval.h"
#include "eval/expressions.h"

#include <cstddef>
#include <cstdint>

// Parses and evaluates arbitrary text: nothing may crash, hang or leak, and a printed tree must
// parse back to a tree that prints the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const vyn::ExprPtr tree = vyn::Expression::tryParse(text)) {
        const QString printed = tree->toString();
        const vyn::ExprPtr again = vyn::Expression::tryParse(printed);
        if (!again || again->toString() != printed)
            __builtin_trap();
    }
    const vyn::ValueMap variables{{QStringLiteral("{a}"), vyn::Value(QStringLiteral("5"))},
                                  {QStringLiteral("{b}"), vyn::Value(2.5)}};
    vyn::Eval::evaluate(text, variables);
    return 0;
}
