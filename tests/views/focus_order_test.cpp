// The order in which the keyboard moves through a page's widgets: rows from the top, each read from
// left to right, whatever order the widgets were made in.

#include "views/focus_order.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

namespace vyn {
namespace {

struct Case {
    const char* name;
    /// Each widget's name and rectangle, in the order they are made.
    std::vector<std::pair<const char*, QRect>> widgets;
    const char* order;
};

class ReadingOrderTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadingOrderTest, ReadsRowsFromTheTopAndEachFromTheLeft) {
    QWidget scope;
    scope.resize(800, 800);
    for (const auto& [name, rect] : GetParam().widgets) {
        auto* field = new QLineEdit(&scope);
        field->setObjectName(QString::fromLatin1(name));
        field->setGeometry(rect);
    }
    QString order;
    for (QWidget* widget : readingOrder(&scope))
        order += widget->objectName();
    EXPECT_EQ(order, QString::fromLatin1(GetParam().order));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadingOrderTest,
    ::testing::Values(
        Case{"madeBackwards",
             {{"c", {10, 200, 100, 30}}, {"b", {10, 100, 100, 30}}, {"a", {10, 0, 100, 30}}},
             "abc"},
        // Fields side by side whose tops differ a little read as one row.
        Case{"aRow", {{"b", {300, 4, 100, 30}}, {"a", {10, 0, 100, 30}}, {"c", {10, 60, 100, 30}}}, "abc"},
        // A tall field on the left, with two rows beside it: it first, then what lies beside it.
        Case{"tallBeside",
             {{"c", {300, 60, 100, 30}}, {"b", {300, 0, 100, 30}}, {"a", {10, 0, 100, 90}}},
             "abc"},
        Case{"tableRows",
             {{"d", {300, 40, 100, 30}},
              {"c", {10, 40, 100, 30}},
              {"b", {300, 0, 100, 30}},
              {"a", {10, 0, 100, 30}}},
             "abcd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadingOrder, SkipsWhatTabCannotFocusAndGoesRound) {
    QWidget scope;
    scope.resize(400, 400);
    auto* a = new QLineEdit(&scope);
    a->setGeometry(0, 0, 100, 30);
    auto* hidden = new QLineEdit(&scope);
    hidden->setGeometry(0, 40, 100, 30);
    hidden->hide();
    auto* disabled = new QLineEdit(&scope);
    disabled->setGeometry(0, 80, 100, 30);
    disabled->setEnabled(false);
    auto* noTab = new QPushButton(&scope);
    noTab->setGeometry(0, 120, 100, 30);
    noTab->setFocusPolicy(Qt::ClickFocus);
    auto* b = new QPushButton(&scope);
    b->setGeometry(0, 160, 100, 30);
    // A widget inside one that takes the focus counts as that one.
    auto* inner = new QLineEdit(b);
    inner->setGeometry(2, 2, 50, 20);

    EXPECT_EQ(readingOrder(&scope), (std::vector<QWidget*>{a, b}));
    EXPECT_EQ(nextInReadingOrder(&scope, a, true), b);
    EXPECT_EQ(nextInReadingOrder(&scope, b, true), a) << "round from the last to the first";
    EXPECT_EQ(nextInReadingOrder(&scope, a, false), b);
    EXPECT_EQ(nextInReadingOrder(&scope, inner, true), a) << "from inside the button";
    EXPECT_EQ(nextInReadingOrder(&scope, nullptr, true), a);
    EXPECT_EQ(nextInReadingOrder(&scope, nullptr, false), b);
    QWidget empty;
    EXPECT_EQ(nextInReadingOrder(&empty, nullptr, true), nullptr);
}

} // namespace
} // namespace vyn
