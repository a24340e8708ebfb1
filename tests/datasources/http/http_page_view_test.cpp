// A page whose text binds to a GET source shows, once the source answered, the first row's field.

#include "datasources/source_page_view_fixture.h"

#include <QImage>

namespace vyn {
namespace {

// Drives a page from its source text through to painted pixels. Each test scripts the server's
// answer, builds a page holding a GET and a TEXT, shows the text's view and initialises the page.
// It then checks the view's string as well as the dark pixels it left in an image, so a text that
// is bound but not painted fails too.
class HttpPageViewTest : public test::SourcePageViewTest {
protected:
    // Counts pixels darker than lightness 200 on the 0 to 255 scale. The white ground measures
    // 255, so a blank view gives 0 and faint glyph edges are left out.
    int ink() {
        const QImage image = shotOnWhite();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < 200)
                    ++count;
        return count;
    }
};

TEST_F(HttpPageViewTest, ATextBoundToAGetShowsTheFirstRowsName) {
    server.script(QStringLiteral("/app/items.json"),
                  test::HttpResponse::json(R"([{"name":"Widget A"},{"name":"Widget B"}])"));
    const auto p = page(QStringLiteral(R"x(<GET id="g" url="items.json"/><TEXT value="{g.data.name}"/>)x"),
                        {QStringLiteral("g.data")});
    ASSERT_EQ(p->children().size(), 1u);
    auto* view = showText(p->children().front());
    ASSERT_TRUE(view);
    // Without autoexecute, initialising sends no request, so the text is still blank here.
    p->initialize();
    EXPECT_EQ(ink(), 0) << "nothing to show before the source answered";

    // What an event string "g.start()" does.
    auto* get = sourceOf<HttpModel>(p, QStringLiteral("g"));
    ASSERT_TRUE(get);
    EXPECT_TRUE(run(get->start()));
    frame();
    EXPECT_EQ(view->visibleText(), QStringLiteral("Widget A"));
    EXPECT_GT(ink(), 20);
}

TEST_F(HttpPageViewTest, AnAutoExecutingGetFillsTheTextWhenThePageInitialises) {
    server.script(QStringLiteral("/app/items.json"),
                  test::HttpResponse::json(R"([{"name":"Widget C","id":3}])"));
    const auto p = page(
        QStringLiteral(R"x(<GET id="g" url="items.json" autoexecute="true"/><TEXT value="{g.data.name}"/>)x"),
        {QStringLiteral("g.data")});
    auto* view = showText(p->children().front());
    ASSERT_TRUE(view);
    p->initialize();
    // The answer comes in through the event loop, so every try runs a frame before it compares the
    // text.
    ASSERT_TRUE(test::HttpServer::waitUntil([&] {
        frame();
        return view->visibleText() == QLatin1String("Widget C");
    }));
    EXPECT_GT(ink(), 20);
    auto* get = sourceOf<HttpModel>(p, QStringLiteral("g"));
    // The text can appear while the source is still finishing, so the test ends once busy() has
    // cleared.
    ASSERT_TRUE(test::HttpServer::waitUntil([&] { return !get->busy(); }));
}

} // namespace
} // namespace vyn
