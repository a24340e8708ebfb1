// A page whose text binds to a GET source shows, once the source answered, the first row's field.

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
#include <QImage>

namespace vyn {
namespace {

class HttpPageViewTest : public test::DataSourceTest {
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

    int ink() {
        frame();
        QImage image(m_window->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        m_window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < 200)
                    ++count;
        return count;
    }

    test::HttpServer server;
    std::shared_ptr<FakeHttpSession> session;
    std::unique_ptr<ViewWindow> m_window;

private:
    std::shared_ptr<IHttpSession> m_previous;
};

TEST_F(HttpPageViewTest, ATextBoundToAGetShowsTheFirstRowsName) {
    server.script(QStringLiteral("/app/items.json"),
                  test::HttpResponse::json(R"([{"name":"Widget A"},{"name":"Widget B"}])"));
    const auto p = page(QStringLiteral(R"x(<GET id="g" url="items.json"/><TEXT value="{g.data.name}"/>)x"),
                        {QStringLiteral("g.data")});
    ASSERT_EQ(p->children().size(), 1u);
    m_window = std::make_unique<ViewWindow>();
    m_window->resize(QSize(300, 80));
    auto* view = dynamic_cast<TextView*>(ViewFactory::create(p->children().front(), m_window.get()));
    ASSERT_TRUE(view);
    m_window->setRootView(view);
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
    server.script(QStringLiteral("/app/items.json"), test::HttpResponse::json(R"([{"name":"Widget C"}])"));
    const auto p = page(
        QStringLiteral(R"x(<GET id="g" url="items.json" autoexecute="true"/><TEXT value="{g.data.name}"/>)x"),
        {QStringLiteral("g.data")});
    m_window = std::make_unique<ViewWindow>();
    m_window->resize(QSize(300, 80));
    auto* view = dynamic_cast<TextView*>(ViewFactory::create(p->children().front(), m_window.get()));
    ASSERT_TRUE(view);
    m_window->setRootView(view);
    p->initialize();
    ASSERT_TRUE(test::HttpServer::waitUntil([&] {
        frame();
        return view->visibleText() == QLatin1String("Widget C");
    }));
    EXPECT_GT(ink(), 20);
    auto* get = sourceOf<HttpModel>(p, QStringLiteral("g"));
    ASSERT_TRUE(test::HttpServer::waitUntil([&] { return !get->busy(); }));
}

} // namespace
} // namespace vyn
