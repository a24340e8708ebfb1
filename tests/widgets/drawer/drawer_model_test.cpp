// A page's DRAWER elements merged into its one drawer model: the sides, their boxes, ids, handles and
// sizes, and what the merge does with faulty elements.

#include "widgets/box/box_fixture.h"

#include "observable/color.h"
#include "widgets/drawer/drawer_model.h"
#include "widgets/drawer/item/drawer_item_model.h"
#include "widgets/framework/framework_model.h"

namespace vyn::test {
namespace {

using P = DrawerPositions;

// Each test parses a small page, takes the one drawer model the page built from its DRAWER
// elements, and checks that model directly, without drawing anything. SetUp registers the element
// before a test can parse markup. The pages stay in m_pages until TearDown, because the tests work
// with raw pointers into them.
class DrawerModelTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        registerDrawerElement();
    }
    void TearDown() override {
        // Pages are disposed before the builder is emptied and before the base fixture is torn
        // down, so a page ends in the same surroundings it was parsed in.
        for (const auto& made : m_pages)
            made->dispose();
        m_pages.clear();
        // The builder is set on the class and not on a page, so it would outlast this test if it
        // were not emptied here.
        FrameworkModel::setDrawerBuilder({});
        ModelTest::TearDown();
    }

    // Casting a null pointer gives null, so a page without drawers comes back as null and the
    // caller must check before use.
    DrawerModel* drawersOf(const QString& markup) {
        auto made = std::make_shared<FrameworkModel>(nullptr);
        made->deserialize(parse(markup));
        m_pages.push_back(made);
        return dynamic_cast<DrawerModel*>(made->drawers().get());
    }

    std::vector<std::shared_ptr<FrameworkModel>> m_pages;
};

TEST_F(DrawerModelTest, APageWithoutDrawerElementsHasNone) {
    EXPECT_EQ(drawersOf(QStringLiteral("<VYN><BOX/></VYN>")), nullptr);
}

TEST_F(DrawerModelTest, TheSidesAreMergedIntoOneModel) {
    DrawerModel* drawers = drawersOf(QStringLiteral(R"(<VYN>
        <DRAWER side=" LEFT " id="menu" size="300" handle="true" color="#FF0000"><BOX id="inside"/>text</DRAWER>
        <drawer side="bottom" id="tray" width="10" height="20" handle="yes"/>
        <DRAWER side="right" id="first"><BOX id="kept"/></DRAWER>
        <DRAWER side="right" id="second" size="120" handle="1"><BOX id="dropped"/></DRAWER>
        <DRAWER side="middle" id="nowhere"/>
        <DRAWER id="noside"/>
    </VYN>)"));
    ASSERT_TRUE(drawers);
    // The merged model gets a generated id; the ids written on the elements belong to the sides.
    EXPECT_TRUE(drawers->id().startsWith(QStringLiteral("auto")));
    EXPECT_TRUE(drawers->visible());

    const DrawerModel::Side& left = drawers->side(P::left);
    ASSERT_TRUE(left.box);
    EXPECT_EQ(left.box->id(), QStringLiteral("menu"));
    EXPECT_EQ(left.box->side(), P::left);
    EXPECT_EQ(left.id, QStringLiteral("menu"));
    EXPECT_EQ(left.size, 300);
    EXPECT_TRUE(left.handle);
    EXPECT_EQ(left.box->children().size(), 1u) << "text between the children is dropped";
    EXPECT_TRUE(Color::of(left.box->color())) << "other attributes reach the side's box";

    const DrawerModel::Side& bottom = drawers->side(P::bottom);
    ASSERT_TRUE(bottom.box);
    EXPECT_FALSE(bottom.handle) << "only what reads as true draws a handle";
    // The element has width 10 and height 20 but no size attribute, and neither number stands in
    // for the missing size.
    EXPECT_FALSE(bottom.size);
    EXPECT_FALSE(bottom.box->width()) << "width and height never reach the box";
    EXPECT_FALSE(bottom.box->height());

    // Two elements for one side: the box from the first, its id, handle and size from the last.
    const DrawerModel::Side& right = drawers->side(P::right);
    ASSERT_TRUE(right.box);
    EXPECT_EQ(right.box->id(), QStringLiteral("first"));
    ASSERT_EQ(right.box->children().size(), 1u);
    EXPECT_EQ(right.box->children().front()->id(), QStringLiteral("kept"));
    EXPECT_EQ(right.id, QStringLiteral("second"));
    EXPECT_EQ(right.size, 120);
    EXPECT_TRUE(right.handle);

    EXPECT_FALSE(drawers->side(P::top).box) << "an unknown side makes no drawer";
    // This asks for at least one such entry, so it does not tell whether the unknown side or the
    // missing one logged it.
    EXPECT_TRUE(log->entries.contains(QStringLiteral("error: Unable to parse a drawer attributes")));
}

TEST_F(DrawerModelTest, TheBoxMethodsWaitForADrawnDrawer) {
    DrawerModel* drawers = drawersOf(QStringLiteral(R"(<VYN><DRAWER side="left" id="menu"/></VYN>)"));
    ASSERT_TRUE(drawers);
    DrawerItemModel* box = drawers->left();
    // Nothing listens yet: "open" falls through to the element methods, which know no such name.
    EXPECT_EQ(result(box->execute(QString(), QStringLiteral("open"), Value())), Value(false));

    // The recorder is registered once, as a model listener, yet the drawer calls reach it through
    // its second interface, so it needs both bases.
    struct Recorder final : IModelListener, IDrawerState {
        void onModelChange(const QString&, const Value&) override {}
        void openDrawer(const QString& side) override { calls << QStringLiteral("open ") + side; }
        void closeDrawer(const QString& side, std::function<void()>) override {
            calls << QStringLiteral("close ") + side;
        }
        QStringList calls;
    } recorder;
    drawers->registerListener(&recorder);
    result(box->execute(QString(), QStringLiteral(" OPEN "), Value()));
    result(box->execute(QString(), QStringLiteral("close"), Value()));
    // The recorder is a local, while the page lives on until TearDown; left registered, it would
    // be a dangling listener.
    drawers->removeListener(&recorder);
    // The calls carry the side's name, not the id "menu", and the " OPEN " above shows that case
    // and padding are ignored. The "open" sent before registration is not replayed.
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("open left"), QStringLiteral("close left")}));
}

} // namespace
} // namespace vyn::test
