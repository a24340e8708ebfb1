// The one test of the real web engine: a page from the local server, hosted in an inline frame, posts a
// message on load that reaches a text bound to the frame's data.

#include "widgets/animation/media_fixture.h"

#include "support/http_server.h"

#include "widgets/iframe/inline_frame_view.h"
#include "widgets/iframe/web_engine_view.h"
#include "widgets/text/text_model.h"

#include <QTest>

namespace vyn {
namespace {

// Before the application object exists.
const bool kPrepared = [] {
    WebEngineViews::prepareApplication();
    return true;
}();

class WebEngineSmokeTest : public test::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        m_previous = WebViews::setFactory(WebEngineViews::factory());
    }
    void TearDown() override {
        MediaTest::TearDown();
        WebViews::setFactory(m_previous);
    }

private:
    WebViews::Factory m_previous;
};

TEST_F(WebEngineSmokeTest, AHostedPagePostsItsDataOnLoad) {
    ASSERT_TRUE(kPrepared);
    test::HttpServer server;
    server.script(QStringLiteral("/page.html"), test::HttpResponse::text(R"(<html><body>page<script>
                      VYN.postMessage(JSON.stringify({a: "from the page", b: 2}));
                  </script></body></html>)",
                                                                         200, "text/html; charset=utf-8"));
    const auto p = page(QStringLiteral("<COLUMN><IFRAME id='frame' url='%1' height='80'/>"
                                       "<TEXT id='t' value='{frame.data.a}'/></COLUMN>")
                            .arg(server.url(QStringLiteral("/page.html")).toString()),
                        {QStringLiteral("frame.data")});
    showModel(p->children().front(), {300, 200});
    auto text = std::static_pointer_cast<TextModel>(p->children().front()->children().at(1));
    EXPECT_TRUE(QTest::qWaitFor([&text] { return text->value() == QStringLiteral("from the page"); }, 60000));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/page.html")).size(), 1)
        << "the message did not reload the page";
}

} // namespace
} // namespace vyn
