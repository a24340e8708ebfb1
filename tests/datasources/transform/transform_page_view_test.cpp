// A page whose text binds to a GET source with a sort and a filter bound to a variable: the text shows
// the first row that passes, and follows the variable without a new request.

#include "datasources/source_page_view_fixture.h"

namespace vyn {
namespace {

class TransformPageViewTest : public test::SourcePageViewTest {};

TEST_F(TransformPageViewTest, TheTextFollowsTheFilterWithoutANewRequest) {
    server.script(QStringLiteral("/app/fruit.json"),
                  test::HttpResponse::json(R"([{"name":"Apple"},{"name":"Banana"},{"name":"Cherry"}])"));
    const auto p = page(QStringLiteral(R"x(<GET id="g" url="fruit.json"><SORT field="name" ascending="false"/>
        <FILTER filter="contains({data.name}, {q.value})"/></GET>
        <VARIABLE id="q" value="e"/><TEXT value="{g.data.name}"/>)x"),
                        {QStringLiteral("g.data")});
    ASSERT_EQ(p->children().size(), 2u);
    auto* view = showText(p->children().back());
    ASSERT_TRUE(view);
    p->initialize();

    auto* get = sourceOf<HttpModel>(p, QStringLiteral("g"));
    ASSERT_TRUE(get);
    EXPECT_TRUE(run(get->start()));
    frame();
    EXPECT_EQ(view->visibleText(), QStringLiteral("Cherry")) << "sorted descending, Banana has no e";

    p->scope()->observable(QStringLiteral("q.value"))->set(Value(QStringLiteral("pp")));
    settle();
    frame();
    EXPECT_EQ(view->visibleText(), QStringLiteral("Apple"));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/app/fruit.json")).size(), 1);
}

} // namespace
} // namespace vyn
