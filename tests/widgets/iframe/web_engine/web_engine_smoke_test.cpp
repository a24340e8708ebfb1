// The tests of the real web engine, loaded as the program loads it: a page from the local server, hosted
// in an inline frame, posts a message that reaches a text bound to the frame's data; the engine is
// mapped only once a frame shows, with a busy indicator in the frame's place meanwhile; and no frame
// reads a file of this machine, whatever its address or its script asks.

#include "widgets/animation/media_fixture.h"

#include "support/file_watch.h"
#include "support/http_server.h"
#include "support/temp_root.h"

#include "widgets/iframe/inline_frame_model.h"
#include "widgets/iframe/inline_frame_view.h"
#include "widgets/iframe/lazy_web_view.h"
#include "widgets/text/text_model.h"

#include <QFile>
#include <QTest>

namespace vyn {
namespace {

// Before the application object exists.
const bool kPrepared = [] {
    WebEngineLibrary::prepareApplication();
    return true;
}();

bool engineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

class WebEngineTest : public test::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        ASSERT_TRUE(kPrepared);
        m_previous = WebViews::setFactory(WebEngineLibrary::factory());
    }
    void TearDown() override {
        MediaTest::TearDown();
        WebViews::setFactory(m_previous);
    }

    std::shared_ptr<TextModel> text(const std::shared_ptr<test::EventPage>& p, int index) const {
        return std::static_pointer_cast<TextModel>(p->children().front()->children().at(index));
    }

    test::HttpServer server;

private:
    WebViews::Factory m_previous;
};

// First in this program: the engine is not loaded yet when it runs (also when the tests run together).
TEST_F(WebEngineTest, TheEngineIsMappedOnlyOnceAFrameShows) {
    ASSERT_FALSE(engineMapped()) << "a program without frames maps no engine";
    ASSERT_FALSE(WebEngineLibrary::isLoaded());
    QWidget window;
    window.resize(120, 120);
    std::unique_ptr<IWebView> web = WebViews::create(&window);
    web->widget()->setGeometry(window.rect());
    window.show();
    // Until the engine is in, the frame's place shows a busy indicator (and the window goes on painting).
    const QImage busy = web->widget()->grab().toImage();
    const QColor background = busy.pixelColor(0, 0);
    int marked = 0;
    for (int y = 0; y < busy.height(); ++y)
        for (int x = 0; x < busy.width(); ++x)
            marked += busy.pixelColor(x, y) != background;
    EXPECT_GT(marked, 20);

    ASSERT_TRUE(QTest::qWaitFor([] { return WebEngineLibrary::isLoaded(); }, 60000));
    EXPECT_TRUE(engineMapped());
    ASSERT_TRUE(
        QTest::qWaitFor([&web] { return !web->widget()->findChildren<QWidget*>().isEmpty(); }, 10000));
    EXPECT_EQ(web->widget()->findChildren<QWidget*>().front()->geometry(), web->widget()->rect());
}

TEST_F(WebEngineTest, AHostedPagePostsItsDataOnLoad) {
    server.script(QStringLiteral("/page.html"), test::HttpResponse::text(R"(<html><body>page<script>
                      VYN.postMessage(JSON.stringify({a: "from the page", b: 2}));
                  </script></body></html>)",
                                                                         200, "text/html; charset=utf-8"));
    const auto p = page(QStringLiteral("<COLUMN><IFRAME id='frame' url='%1' height='80'/>"
                                       "<TEXT id='t' value='{frame.data.a}'/></COLUMN>")
                            .arg(server.url(QStringLiteral("/page.html")).toString()),
                        {QStringLiteral("frame.data")});
    showModel(p->children().front(), {300, 200});
    const auto shown = text(p, 1);
    EXPECT_TRUE(
        QTest::qWaitFor([&shown] { return shown->value() == QStringLiteral("from the page"); }, 60000));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/page.html")).size(), 1)
        << "the message did not reload the page";
}

TEST_F(WebEngineTest, NoFrameReadsALocalFile) {
    // A script a page may have saved among the user's downloads: it reads another file and posts it.
    test::TempRoot folder;
    const QString secret = folder.filePath(QStringLiteral("secret.txt"));
    const QString saved = folder.filePath(QStringLiteral("x.html"));
    QFile secretFile(secret);
    ASSERT_TRUE(secretFile.open(QIODevice::WriteOnly));
    secretFile.write("the secret");
    secretFile.close();
    const QString reader = QStringLiteral(R"(<html><body><script>
        var read = "refused";
        try {
            var request = new XMLHttpRequest();
            request.open("GET", "file://%1", false);
            request.send();
            read = request.responseText || "refused";
        } catch (e) {}
        VYN.postMessage(JSON.stringify({a: read}));
        window.setTimeout(function () { location.href = "file://%2"; }, 0);
        window.setTimeout(function () { VYN.postMessage(JSON.stringify({a: read, b: "stayed"})); }, 300);
    </script></body></html>)")
                               .arg(secret, saved);
    QFile savedFile(saved);
    ASSERT_TRUE(savedFile.open(QIODevice::WriteOnly));
    savedFile.write(reader.toUtf8());
    savedFile.close();
    server.script(QStringLiteral("/reader.html"),
                  test::HttpResponse::text(reader.toUtf8(), 200, "text/html; charset=utf-8"));
    test::FileOpenWatch secretWatch(secret);
    test::FileOpenWatch savedWatch(saved);
    ASSERT_TRUE(secretWatch.isWatching() && savedWatch.isWatching());

    const QString leak = server.url(QStringLiteral("/leak")).toString();
    const auto p = page(
        QStringLiteral(
            "<COLUMN><IFRAME id='local' url='file://%1' height='40'/>"
            "<IFRAME id='script' url=\"javascript:fetch('%2')\" height='40'/>"
            "<IFRAME id='web' url='%3' height='40'/>"
            "<TEXT value='{local.data.a}'/><TEXT value='{web.data.a}'/><TEXT value='{web.data.b}'/></COLUMN>")
            .arg(saved, leak, server.url(QStringLiteral("/reader.html")).toString()),
        {QStringLiteral("local.data"), QStringLiteral("web.data")});
    showModel(p->children().front(), {300, 300});

    // The web page ran, could not read the file, and could not leave for one.
    const auto stayed = text(p, 5);
    ASSERT_TRUE(QTest::qWaitFor([&stayed] { return stayed->value() == QStringLiteral("stayed"); }, 60000));
    EXPECT_EQ(text(p, 4)->value(), QStringLiteral("refused"));
    // The local page was never loaded, and the script address never ran.
    EXPECT_EQ(text(p, 3)->value().value_or(QString()), QString());
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/leak")).isEmpty());
    EXPECT_FALSE(savedWatch.opened());
    EXPECT_FALSE(secretWatch.opened());
}

} // namespace
} // namespace vyn
