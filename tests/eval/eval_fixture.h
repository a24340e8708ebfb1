/*
 * Gives the expression tests one comparison that checks kind as well as value and, on failure,
 * reports both sides with their kinds.
 */
#pragma once

#include "data/value.h"
#include "helper/s.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vyn::test {

/// Compares kind and value; reals by their exact value.
inline ::testing::AssertionResult sameValue(const Value& actual, const Value& expected) {
    // The kinds must match first, so integer 5 is not the same as real 5.0.
    if (actual.kind() == expected.kind() && (actual == expected || actual.deepEquals(expected)))
        return ::testing::AssertionSuccess();
    // NaN is unequal to itself, so two NaNs need this check of their own.
    if (actual.isDouble() && expected.isDouble() && std::isnan(actual.toDouble()) &&
        std::isnan(expected.toDouble()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << Value::kindName(actual.kind()) << " "
           << S::toStr(actual).value_or(QStringLiteral("<none>")).toStdString() << ", expected "
           << Value::kindName(expected.kind()) << " "
           << S::toStr(expected).value_or(QStringLiteral("<none>")).toStdString();
}

} // namespace vyn::test
