/*
 * Checks how the container elements depart from a plain box: fixed layouts, expansion that depends
 * on the children, drawing order by depth, card defaults, padding margins, placement in a stack,
 * and header and footer heights. Elements are mostly built through as<T>(), which reports a wrong
 * class and hands back the cast pointer. Headers and footers are made with fromXml() under the
 * fixture's page instead, because build() without a parent gives none. Positioned elements are
 * reached through their parent's children, since their placement depends on the parent.
 */
#include "widgets/box/box_fixture.h"

#include "widgets/card/card_model.h"
#include "widgets/center/center_model.h"
#include "widgets/column/column_model.h"
#include "widgets/footer/footer_model.h"
#include "widgets/header/header_model.h"
#include "widgets/padding/padding_model.h"
#include "widgets/positioned/positioned_model.h"
#include "widgets/row/row_model.h"
#include "widgets/stack/stack_model.h"

namespace vyn::test {
namespace {

class ContainersTest : public ModelTest {
protected:
    // The ASSERT macros need a function returning void, so a failed cast is recorded with
    // EXPECT_TRUE and null still goes back to the caller.
    template <class T> std::shared_ptr<T> as(const QString& xml, WidgetModel* parent = nullptr) {
        auto model = std::dynamic_pointer_cast<T>(build(xml, parent));
        EXPECT_TRUE(model) << xml.toStdString();
        return model;
    }
    // Reduces the models to their ids, so a wrong order prints as two readable lists.
    static QStringList ids(const std::vector<ViewableWidgetModel*>& models) {
        QStringList out;
        for (const auto* m : models)
            out.append(m->id());
        return out;
    }
};

TEST_F(ContainersTest, FixedLayoutsIgnoreTheLayoutAttribute) {
    EXPECT_EQ(as<RowModel>(QStringLiteral(R"(<ROW layout="stack"/>)"))->layoutType(), LayoutType::row);
    EXPECT_EQ(as<ColumnModel>(QStringLiteral(R"(<COL layout="row"/>)"))->layoutType(), LayoutType::column);
    EXPECT_EQ(as<StackModel>(QStringLiteral(R"(<STACK layout="row"/>)"))->layout(), QStringLiteral("stack"));
    EXPECT_EQ(as<CenterModel>(QStringLiteral("<CENTER/>"))->layoutType(), LayoutType::column);
}

TEST_F(ContainersTest, CrossAxisExpansionNeedsAnExpandingChild) {
    struct Case {
        const char* xml;
        bool horizontally;
        bool vertically;
    };
    // A row expands along its own axis by itself, but down only if a visible child expands down:
    // the SBOX and the hidden BOX do not count, and height="40" rules it out. A column mirrors
    // this, so its child with width="10" no longer widens it. With expand="false" the column fills
    // neither way, whatever it holds.
    const std::vector<Case> cases = {
        {"<ROW/>", true, false},
        {"<ROW><SBOX/></ROW>", true, false},
        {"<ROW><BOX/></ROW>", true, true},
        {R"(<ROW><BOX visible="false"/></ROW>)", true, false},
        {R"(<ROW height="40"><BOX/></ROW>)", true, false},
        {"<COLUMN/>", false, true},
        {"<COLUMN><BOX/></COLUMN>", true, true},
        {R"(<COLUMN><BOX width="10"/></COLUMN>)", false, true},
        {R"(<COLUMN expand="false"><BOX/></COLUMN>)", false, false},
    };
    for (const Case& c : cases) {
        auto model = std::dynamic_pointer_cast<BoxModel>(build(QLatin1String(c.xml)));
        ASSERT_TRUE(model) << c.xml;
        EXPECT_EQ(model->expandHorizontally(), c.horizontally) << c.xml;
        EXPECT_EQ(model->expandVertically(), c.vertically) << c.xml;
    }
}

TEST_F(ContainersTest, ExpandedElementsFlexOneUnlessTheySayOtherwise) {
    // EXPANDED and EXPAND build the same class as COLUMN, so the default flex of 1 comes with the
    // tag; a plain column has no flex.
    EXPECT_EQ(as<ColumnModel>(QStringLiteral("<EXPANDED/>"))->flex(), 1);
    EXPECT_EQ(as<ColumnModel>(QStringLiteral(R"(<EXPAND flex="3"/>)"))->flex(), 3);
    EXPECT_EQ(as<ColumnModel>(QStringLiteral("<COLUMN/>"))->flex(), std::nullopt);
}

TEST_F(ContainersTest, StackOrdersChildrenByDepthStably) {
    struct Case {
        const char* children;
        QStringList order;
    };
    // In the second case a and b tie at depth 1 and keep their markup order behind c with 0. In
    // the third, n has no depth and splits the list: a5, b1 becomes b, a before it, and c3, d2
    // becomes d, c after it. One sort over the whole list would fail here, as it would move d and
    // c ahead of a.
    const std::vector<Case> cases = {
        {R"(<BOX id="a" depth="2"/><BOX id="b" depth="1"/><BOX id="c" depth="3"/>)", {"b", "a", "c"}},
        {R"(<BOX id="a" depth="1"/><BOX id="b" depth="1"/><BOX id="c" depth="0"/>)", {"c", "a", "b"}},
        // A child without depth keeps its place; the others are ordered within the runs around it.
        {R"(<BOX id="a" depth="5"/><BOX id="b" depth="1"/><BOX id="n"/><BOX id="c" depth="3"/><BOX id="d" depth="2"/>)",
         {"b", "a", "n", "d", "c"}},
        // Positioned elements count depth 1 when unset.
        {R"(<POS id="p" depth="2"/><POS id="q"/><POS id="r"/>)", {"q", "r", "p"}},
    };
    for (const Case& c : cases) {
        auto stack = as<StackModel>(QStringLiteral("<STACK>%1</STACK>").arg(QLatin1String(c.children)));
        EXPECT_EQ(ids(stack->inflate()), c.order) << c.children;
    }
}

TEST_F(ContainersTest, ADepthChangedAtRunTimeReordersTheNextBuild) {
    auto stack =
        as<StackModel>(QStringLiteral(R"(<STACK><BOX id="a" depth="1"/><BOX id="b" depth="2"/></STACK>)"));
    auto* a = stack->children()[0].get();
    // Raises a from 1 to 3, past the 2 of b. The order must be worked out when inflate() runs; one
    // fixed while the stack was built would still put a first.
    a->setDepth(QStringLiteral("3"));
    EXPECT_EQ(ids(stack->inflate()), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

TEST_F(ContainersTest, CardDefaults) {
    auto card = as<CardModel>(QStringLiteral("<CARD/>"));
    EXPECT_FALSE(card->expandHorizontally());
    EXPECT_EQ(card->elevation(), 1);
    EXPECT_EQ(card->radius(), QStringLiteral("4"));
    // The radius is kept as text and parsed on reading: the default "4" gives four corners of 4.
    EXPECT_EQ(card->borderRadius(), BorderRadius::circular(4));
    EXPECT_EQ(card->valign(), QStringLiteral("start"));
    // The center flag alone would centre both ways, but the card's valign already reads "start",
    // which wins down the page and leaves topCenter.
    const WidgetAlignment centred =
        as<CardModel>(QStringLiteral(R"(<CARD center="true"/>)"))->widgetAlignment();
    EXPECT_EQ(centred.alignment, Alignment::topCenter())
        << "centred across only: the card's valign has a value";

    // An explicit 0 is a value and not a missing attribute: it replaces the default radius of 4
    // and the default elevation of 1.
    auto custom = as<CardModel>(QStringLiteral(R"(<CARD expand="true" radius="0" elevation="0"/>)"));
    EXPECT_TRUE(custom->expandHorizontally());
    EXPECT_EQ(custom->borderRadius(), BorderRadius{});
    EXPECT_EQ(custom->elevation(), 0);
}

TEST_F(ContainersTest, PaddingMarginsAndEmptySize) {
    struct Case {
        const char* attributes;
        std::vector<std::optional<double>> margins; // top, right, bottom, left
        Size empty;
    };
    using O = std::optional<double>;
    const O none;
    // The pair words beat "all", and "all" beats a single side: all="10" top="2" keeps 10 on top,
    // while adding vertical="4" makes top and bottom 4. The long word "horizontal" beats "hor".
    // The empty size adds opposite margins, so that last case gives 10 + 10 across and 4 + 4 down.
    // A negative margin is kept as it is but adds nothing to the size: left -6 with right 4 is 4
    // wide, not -2. The margin attribute sets none of the four.
    const std::vector<Case> cases = {
        {R"(all="10")", {10, 10, 10, 10}, {20, 20}},
        {R"(horizontal="8")", {none, 8, none, 8}, {16, 0}},
        {R"(hor="3" horizontal="8")", {none, 8, none, 8}, {16, 0}},
        {R"(all="10" top="2")", {10, 10, 10, 10}, {20, 20}},
        {R"(all="10" top="2" vertical="4")", {4, 10, 4, 10}, {20, 8}},
        {R"(ver="5")", {5, none, 5, none}, {0, 10}},
        {R"(left="-6" right="4")", {none, 4, none, -6}, {4, 0}},
        {R"(margin="10")", {none, none, none, none}, {0, 0}},
    };
    for (const Case& c : cases) {
        auto padding = as<PaddingModel>(QStringLiteral("<PAD %1/>").arg(QLatin1String(c.attributes)));
        EXPECT_EQ((std::vector<O>{padding->marginTop(), padding->marginRight(), padding->marginBottom(),
                                  padding->marginLeft()}),
                  c.margins)
            << c.attributes;
        EXPECT_EQ(padding->emptySize(), c.empty) << c.attributes;
    }
    EXPECT_EQ(as<PaddingModel>(QStringLiteral("<PADDING><BOX/></PADDING>"))->layoutType(),
              LayoutType::column);
}

TEST_F(ContainersTest, PositionedPlacement) {
    ScreenSize::set({400, 300});
    auto stack = as<StackModel>(QStringLiteral(
        R"(<STACK><POS id="d" top="10" left="20"/><POS id="p" left="25%"/><POS id="o" xoffset="10" yoffset="-5"/><POS id="x" xoffset="7" top="3"/></STACK>)"));
    // Works the placement out anew on each call, so constraints set later in the test show up in
    // it. The index follows the markup order d, p, o, x; the cast is unchecked, so the stack may
    // hold nothing but POS elements.
    const auto placement = [&](size_t i) {
        return static_cast<PositionedModel*>(stack->children()[i].get())->stackPlacement();
    };
    ASSERT_TRUE(placement(0));
    EXPECT_EQ(placement(0)->top, 10);
    EXPECT_EQ(placement(0)->left, 20);
    EXPECT_EQ(placement(0)->right, std::nullopt);
    EXPECT_EQ(placement(1)->left, 25) << "a percentage distance is read as logical pixels";
    // Offsets count from the centre of the area the stack allows (here the screen, nothing bounds it).
    stack->setLayoutConstraints(BoxConstraints{0, 200, 0, 100});
    // The constraints allow at most 200 by 100, so the centre is at 100, 50: xoffset 10 gives left
    // 110 and yoffset -5 gives top 45. Counted from the 400 by 300 screen they would be 210 and
    // 145.
    EXPECT_EQ(placement(2)->left, 110);
    EXPECT_EQ(placement(2)->top, 45);
    EXPECT_EQ(placement(3)->left, std::nullopt) << "one offset alone is ignored";
    EXPECT_EQ(placement(3)->top, 3);

    // Three outcomes are told apart: a plain box laid out as a stack gives its POS child a
    // placement, a row gives none, and a stack gives a child without distances a placement that is
    // not positioned.
    auto boxStack = as<BoxModel>(QStringLiteral(R"(<BOX layout="stack"><POS id="a" top="1"/></BOX>)"));
    EXPECT_TRUE(static_cast<PositionedModel*>(boxStack->children()[0].get())->stackPlacement());
    auto row = as<RowModel>(QStringLiteral(R"(<ROW><POS id="a" top="1"/></ROW>)"));
    EXPECT_FALSE(static_cast<PositionedModel*>(row->children()[0].get())->stackPlacement());
    auto unpositioned = as<StackModel>(QStringLiteral(R"(<STACK><POS id="a"/></STACK>)"));
    EXPECT_FALSE(
        static_cast<PositionedModel*>(unpositioned->children()[0].get())->stackPlacement()->isPositioned());
}

TEST_F(ContainersTest, HeaderAndFooterHeights) {
    struct Case {
        const char* attributes;
        double header;
        double footer;
    };
    // The first one present wins, in the order height, maxheight, minheight, then the default of
    // 100 for a header and 50 for a footer. A percentage height is passed over, so "30%" ends at
    // the defaults.
    const std::vector<Case> cases = {
        {"", 100, 50},
        {R"(minheight="40")", 40, 40},
        {R"(maxheight="80" minheight="40")", 80, 80},
        {R"(height="60" maxheight="80" minheight="40")", 60, 60},
        {R"(height="30%")", 100, 50},
    };
    for (const Case& c : cases) {
        auto header = HeaderModel::fromXml(
            page.get(), parse(QStringLiteral("<HEADER %1/>").arg(QLatin1String(c.attributes))));
        auto footer = FooterModel::fromXml(
            page.get(), parse(QStringLiteral("<FOOTER %1/>").arg(QLatin1String(c.attributes))));
        EXPECT_EQ(header->height(), c.header) << c.attributes;
        EXPECT_EQ(footer->height(), c.footer) << c.attributes;
    }
    auto header = HeaderModel::fromXml(page.get(), parse(QStringLiteral("<HEADER/>")));
    EXPECT_EQ(header->layout(), QStringLiteral("stack"));
    EXPECT_EQ(header->layoutType(), LayoutType::stack);
    // Stack is a header's default, while a footer takes the layout word from its markup, in lower
    // case.
    EXPECT_EQ(FooterModel::fromXml(page.get(), parse(QStringLiteral(R"(<FOOTER layout="Row"/>)")))->layout(),
              QStringLiteral("row"));
    EXPECT_FALSE(build(QStringLiteral("<HEADER/>"))) << "a header is built only under a page";
}

} // namespace
} // namespace vyn::test
