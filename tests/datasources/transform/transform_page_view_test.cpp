// A page whose text binds to a GET source with a sort and a filter bound to a variable: the text shows
// the first row that passes, and follows the variable without a new request.

#include "datasources/data_source_fixture.h"

#include "datasources/http/http_model.h"
#include "support/http_server.h"
#include "views/frame_scheduler.h"
#include "views/view_factory.h"
#include "views/view_window.h"
#include "widgets/text/font_service.h"
#include "widgets/text/text_elements.h"
#include "widgets/text/text_view.h"

#include <QCoreApplication>

namespace vyn {
namespace {

class TransformPageViewTest : public test::DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        registerTextElements();
        registerTextViews();
        FontService::whenReady({});
        for (int i = 0; i < 10 && !FontService::isReady(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(FontService::isReady());
        ASSERT_TRUE(server.isListening());
        session = std::make_shared<FakeHttpSession>();
        session->baseDomain = server.url(QStringLiteral("/app/")).toString();
        session->appOrigin = server.url();
        m_previous = Http::setSession(session);
    }
    void TearDown() override {
        m_window.reset();
        Http::setSession(m_previous);
        DataSourceTest::TearDown();
    }

    void frame() {
        QCoreApplication::processEvents();
        FrameScheduler::instance().pumpFrame();
    }

    test::HttpServer server;
    std::shared_ptr<FakeHttpSession> session;
    std::unique_ptr<ViewWindow> m_window;

private:
    std::shared_ptr<IHttpSession> m_previous;
};

TEST_F(TransformPageViewTest, TheTextFollowsTheFilterWithoutANewRequest) {
    server.script(QStringLiteral("/app/fruit.json"),
                  test::HttpResponse::json(R"([{"name":"Apple"},{"name":"Banana"},{"name":"Cherry"}])"));
    const auto p = page(QStringLiteral(R"x(<GET id="g" url="fruit.json"><SORT field="name" ascending="false"/>
        <FILTER filter="contains({data.name}, {q.value})"/></GET>
        <VARIABLE id="q" value="e"/><TEXT value="{g.data.name}"/>)x"),
                        {QStringLiteral("g.data")});
    ASSERT_EQ(p->children().size(), 2u);
    m_window = std::make_unique<ViewWindow>();
    m_window->resize(QSize(300, 80));
    auto* view = dynamic_cast<TextView*>(ViewFactory::create(p->children().back(), m_window.get()));
    ASSERT_TRUE(view);
    m_window->setRootView(view);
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
