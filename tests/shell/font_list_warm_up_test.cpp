#include "theme/font_list_warm_up.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <optional>

namespace vyn {
namespace {

// Each test runs in a process of its own, in which nothing has listed the fonts before it: the main
// thread takes fonts while the worker is making that list, as the program's start does.

TEST(FontListWarmUpTest, TheMainThreadMeasuresTextWhileTheFontsAreListed) {
    std::optional<FontListWarmUp> warmUp(std::in_place);
    const QStringList families = QFontDatabase::families();
    const QFontMetrics metrics(QApplication::font());
    EXPECT_GT(metrics.horizontalAdvance(QStringLiteral("Applications")), 0);
    warmUp.reset();
    EXPECT_FALSE(families.isEmpty());
    EXPECT_EQ(families, QFontDatabase::families());
}

TEST(FontListWarmUpTest, AProgramLeavingAsItStartsWaitsForTheListAndFindsItWhole) {
    { const FontListWarmUp warmUp; }
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
    EXPECT_GT(QFontMetrics(QApplication::font()).height(), 0);
}

} // namespace
} // namespace vyn
