#include "view_fixture.h"
#include "support/case_names.h"

#include <utility>
#include <vector>

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// Where cards, columns, rows and centres put their content; rectangles include margins.
struct ContainerCase {
    const char* name;
    const char* xml;
    QSize window;
    std::vector<std::pair<const char*, QRectF>> expected;
};

class ContainerLayoutTest : public ViewTest, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(ContainerLayoutTest, PlacesEachElementWhereItsRulesSay) {
    const ContainerCase& tc = GetParam();
    ASSERT_TRUE(show(QString::fromUtf8(tc.xml), tc.window));
    for (const auto& [id, rect] : tc.expected)
        EXPECT_EQ(rectOf(QString::fromLatin1(id)), rect) << id;
}

// Two cards under a 20-high title in a padded column of a 400 x 600 window; the first card holds
// INNER, the second a row. Each card has margins of 8 and padding of 12 around a 50 x 30 box.
constexpr const char* kCards = R"(<COLUMN id="outer" padding="16"><BOX id="t" height="20"/>
    <CARD id="c1" margin="8" padding="12">INNER</CARD>
    <CARD id="c2" margin="8" padding="12"><ROW id="r"><BOX id="y" height="30" width="50"/></ROW></CARD>
    </COLUMN>)";

QByteArray cards(const char* inner) {
    return QByteArray(kCards).replace("INNER", inner);
}

// A 64-high bar at the top of a column, holding CENTER around a row of a 28 x 28 and a 100 x 20 box.
QByteArray bar(const char* centerAttributes) {
    return QByteArray(R"(<COLUMN><BOX id="h" height="64"><CENTER id="c" )") + centerAttributes +
           R"(><ROW id="r"><BOX id="a" width="28" height="28"/><BOX id="b" width="100" height="20"/></ROW>
           </CENTER></BOX></COLUMN>)";
}

const QByteArray kColumnInCard = cards(R"(<COLUMN id="inner"><BOX id="x" height="30" width="50"/></COLUMN>)");
const QByteArray kShrinkingColumnInCard =
    cards(R"(<COLUMN id="inner" expand="false"><BOX id="x" height="30" width="50"/></COLUMN>)");
const QByteArray kSboxInCard = cards(R"(<SBOX id="inner"><BOX id="x" height="30" width="50"/></SBOX>)");
const QByteArray kPlainCenter = bar("");
const QByteArray kCentredCenter = bar(R"(center="true")");
const QByteArray kVerticallyCentredCenter = bar(R"(valign="center")");

INSTANTIATE_TEST_SUITE_P(
    Containers, ContainerLayoutTest,
    ::testing::Values(
        // A column fills the height it is allowed, and a card shrinks to that content: the card takes
        // the column's whole extent and the next card overflows it.
        ContainerCase{"ColumnInACardFillsTheCardsExtent",
                      kColumnInCard.constData(),
                      {400, 600},
                      {{"outer", {0, 0, 400, 600}},
                       {"t", {16, 16, 368, 20}},
                       {"c1", {16, 36, 90, 568}},
                       {"inner", {36, 56, 50, 528}},
                       {"x", {36, 56, 50, 30}},
                       {"c2", {16, 604, 368, 70}}}},
        // A row grows in height only with a child that does, so its card is as tall as the row's
        // content; the same holds for a column that does not expand and for a shrinking box.
        ContainerCase{"ColumnThatDoesNotExpandLetsItsCardShrink",
                      kShrinkingColumnInCard.constData(),
                      {400, 600},
                      {{"c1", {16, 36, 90, 70}},
                       {"inner", {36, 56, 50, 30}},
                       {"x", {36, 56, 50, 30}},
                       {"c2", {16, 106, 368, 70}},
                       {"r", {36, 126, 328, 30}},
                       {"y", {36, 126, 50, 30}}}},
        ContainerCase{"ShrinkingBoxLetsItsCardShrink",
                      kSboxInCard.constData(),
                      {400, 600},
                      {{"c1", {16, 36, 90, 70}}, {"inner", {36, 56, 50, 30}}, {"c2", {16, 106, 368, 70}}}},
        // CENTER is a plain box: without center, halign or valign its content sits at the top left.
        ContainerCase{"CenterWithoutAlignmentPlacesAtTheTopLeft",
                      kPlainCenter.constData(),
                      {400, 200},
                      {{"h", {0, 0, 400, 64}},
                       {"c", {0, 0, 400, 64}},
                       {"r", {0, 0, 400, 28}},
                       {"a", {0, 0, 28, 28}},
                       {"b", {28, 0, 100, 20}}}},
        // The row fills the width, so centring moves it only down; its children stay at its start.
        ContainerCase{"CenterWithCenterTrueCentresTheRow",
                      kCentredCenter.constData(),
                      {400, 200},
                      {{"c", {0, 0, 400, 64}},
                       {"r", {0, 18, 400, 28}},
                       {"a", {0, 18, 28, 28}},
                       {"b", {28, 18, 100, 20}}}},
        ContainerCase{"CenterWithValignCenterCentresTheRowVertically",
                      kVerticallyCentredCenter.constData(),
                      {400, 200},
                      {{"r", {0, 18, 400, 28}}, {"a", {0, 18, 28, 28}}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vyn::test
