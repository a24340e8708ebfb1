// The inline frame with a stand-in web view: what it loads and when, and how the hosted page's messages
// become the element's data.

#include "widgets/animation/media_fixture.h"

#include "helper/s.h"
#include "observable/observables/string_observable.h"
#include "views/interaction_views.h"
#include "widgets/gesture/interaction_elements.h"
#include "widgets/iframe/inline_frame_model.h"
#include "widgets/iframe/inline_frame_view.h"
#include "widgets/text/text_model.h"

#include <QWidget>

namespace vyn {
namespace {

/// Records what the frame asks of its web view; the test posts the page's messages.
class FakeWebView final : public IWebView {
public:
    explicit FakeWebView(QWidget* parent)
        : m_widget(new QWidget(parent)) {}
    // The widget also has a Qt parent, which may delete it first. The QPointer is then null and
    // deleting it does nothing, so it is not freed twice.
    ~FakeWebView() override { delete m_widget.data(); }

    QWidget* widget() const override { return m_widget; }
    void setJavaScriptEnabled(bool enabled) override { javaScript = enabled; }
    void load(const QUrl& url) override { loads.append(url); }
    // Every name is listed but only the latest handler is kept, so post reaches the channel added
    // last.
    void addMessageChannel(const QString& name, std::function<void(const QString&)> onMessage) override {
        channels.append(name);
        m_onMessage = std::move(onMessage);
    }
    // Plays the hosted page's part by calling the handler directly, before post returns. Without a
    // channel the message is dropped.
    void post(const QString& message) {
        if (m_onMessage)
            m_onMessage(message);
    }

    bool javaScript = false;
    // Addresses in the order they were asked for. Nothing is fetched, so the .invalid hosts in the
    // tests do no harm.
    QList<QUrl> loads;
    QStringList channels;

private:
    QPointer<QWidget> m_widget;
    std::function<void(const QString&)> m_onMessage;
};

class InlineFrameViewTest : public test::MediaTest {
protected:
    // Swaps the global factory for one that makes fakes and keeps the one it replaces. The lambda
    // captures this fixture, so it must not stay installed once the fixture is gone.
    void SetUp() override {
        MediaTest::SetUp();
        m_previous = WebViews::setFactory([this](QWidget* parent) {
            auto view = std::make_unique<FakeWebView>(parent);
            // The caller of the factory owns the fake, and the test keeps only a plain pointer to
            // the newest one. It is valid no longer than the view that owns it.
            web = view.get();
            return view;
        });
    }
    void TearDown() override {
        MediaTest::TearDown();
        // Put back after the base class has torn down, so the fake factory stays in place until
        // that is done.
        WebViews::setFactory(m_previous);
    }

    FakeWebView* web = nullptr;

private:
    WebViews::Factory m_previous;
};

TEST_F(InlineFrameViewTest, AMessageBecomesTheFramesDataOnceLoaded) {
    const auto p =
        page(QStringLiteral("<COLUMN><IFRAME id='frame' url='https://pages.invalid/a.html' height='50'/>"
                            "<TEXT id='t' value='{frame.data.a}'/></COLUMN>"),
             {QStringLiteral("frame.data")});
    showModel(p->children().front(), {300, 200});
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->javaScript);
    EXPECT_EQ(web->loads, QList<QUrl>{QUrl(QStringLiteral("https://pages.invalid/a.html"))});
    EXPECT_EQ(web->channels, QStringList{WebViews::kChannel});

    // The casts are unchecked and rely on the order in the markup, with the IFRAME at 0 and the
    // TEXT at 1.
    auto iframe = std::static_pointer_cast<InlineFrameModel>(p->children().front()->children().at(0));
    auto text = std::static_pointer_cast<TextModel>(p->children().front()->children().at(1));
    web->post(QStringLiteral(R"({"a": "first", "b": 2})"));
    // The message changes the data at once, but the frame is built again only here, which is where
    // a needless second load would happen.
    frame();
    EXPECT_EQ(text->value(), QStringLiteral("first"));
    // The message changed the data and built the view again; the page is not loaded again.
    web->post(QStringLiteral(R"({"a": "second"})"));
    frame();
    EXPECT_EQ(text->value(), QStringLiteral("second"));
    EXPECT_EQ(web->loads.size(), 1);
    EXPECT_EQ(web->channels.size(), 1);

    // A list gives an empty map; text that is no JSON changes nothing and is logged.
    web->post(QStringLiteral("[1, 2]"));
    EXPECT_EQ(S::mapVal(S::item(iframe->data(), 0), QStringLiteral("a")), Value());
    // Calling the model directly stores a known value, so the bad messages that follow can be seen
    // to leave it alone.
    iframe->onMessageReceived(QStringLiteral(R"({"a": "third"})"));
    web->post(QStringLiteral("{not json"));
    EXPECT_EQ(text->value(), QStringLiteral("third"));
    // One entry in all, so the list before it was accepted without a complaint.
    EXPECT_EQ(log->entries.size(), 1);
    // So does a message over the size limit.
    web->post(
        QStringLiteral(R"({"a": "%1"})").arg(QString(InlineFrameModel::kMaxMessageLength, QLatin1Char('x'))));
    // The string alone has the greatest length allowed, and the 9 characters of JSON around it
    // take the message over the limit.
    EXPECT_EQ(text->value(), QStringLiteral("third"));
    EXPECT_EQ(log->entries.size(), 2);

    // A new address is loaded.
    iframe->setUrl(Value(QStringLiteral("https://pages.invalid/b.html")));
    frame();
    // The load is added to the same fake's list, so a new address reuses the web view and does not
    // create another.
    EXPECT_EQ(web->loads.size(), 2);
    EXPECT_EQ(web->loads.last(), QUrl(QStringLiteral("https://pages.invalid/b.html")));
}

TEST_F(InlineFrameViewTest, AnAddressThatDoesNotParseLoadsNothing) {
    // The address is a single space. The view and its web view are still made, but the page gets
    // neither a load nor a channel.
    auto* view = show<InlineFrameView>(QStringLiteral("<IFRAME url=' '/>"));
    ASSERT_TRUE(view);
    EXPECT_TRUE(web->loads.isEmpty());
    EXPECT_TRUE(web->channels.isEmpty());
    // The web view fills the window.
    EXPECT_EQ(web->widget()->size(), QSize(200, 100));
}

TEST_F(InlineFrameViewTest, TransitionsDoNotWrapIt) {
    const auto p = page(QStringLiteral("<IFRAME id='f' url='https://pages.invalid/'><FADE/></IFRAME>"));
    WidgetView* root = showModel(p->children().front());
    // The root view has to be the frame itself. A view wrapped around it for the transition would
    // make the cast give null.
    EXPECT_TRUE(dynamic_cast<InlineFrameView*>(root));
}

TEST_F(InlineFrameViewTest, LoadsOnlyWhatAPageMayOpen) {
    // Pairs each address with the one that must reach the web view. Schemes are matched whatever
    // their case, as the FILE row shows, and about:blank passes while about:config does not, so
    // the scheme alone does not decide.
    const struct {
        const char* url;
        const char* loaded; // empty: nothing is loaded and the page gets no channel
    } cases[] = {
        {"file:///etc/passwd", ""},
        {"FILE:///etc/passwd", ""},
        {"javascript:fetch('http://127.0.0.1:1/leak')", ""},
        {"qrc:/qtwebchannel/qwebchannel.js", ""},
        {"chrome://gpu", ""},
        {"about:config", ""},
        {"view-source:https://pages.invalid/", ""},
        {"blob:https://pages.invalid/0f", ""},
        {"https://pages.invalid/a.html", "https://pages.invalid/a.html"},
        {"http://127.0.0.1:8080/a.html", "http://127.0.0.1:8080/a.html"},
        {"about:blank", "about:blank"},
        {"data:text/html,<p>hi</p>", "data:text/html,<p>hi</p>"},
    };
    for (const auto& c : cases) {
        // The data address holds angle brackets, which would break the markup if left bare. Single
        // quotes, as in the javascript row, are not escaped by this call, so the attribute below
        // is put in double quotes.
        const QString url = QString::fromUtf8(c.url).toHtmlEscaped();
        auto* view = show<InlineFrameView>(QStringLiteral("<IFRAME url=\"%1\"/>").arg(url));
        ASSERT_TRUE(view && web) << c.url;
        // Builds a byte array to test the text for being empty, since the field is a plain pointer
        // that is not null in any row.
        if (QByteArray(c.loaded).isEmpty()) {
            EXPECT_TRUE(web->loads.isEmpty()) << c.url;
            EXPECT_TRUE(web->channels.isEmpty()) << c.url;
        } else {
            // Each show makes a fresh fake with empty lists, so one load here means one for this
            // case.
            ASSERT_EQ(web->loads.size(), 1) << c.url;
            EXPECT_EQ(web->loads.front(), QUrl(QString::fromUtf8(c.loaded))) << c.url;
            EXPECT_EQ(web->channels, QStringList{WebViews::kChannel}) << c.url;
            EXPECT_TRUE(web->javaScript) << c.url;
        }
    }
}

TEST_F(InlineFrameViewTest, AnAddressItMayNotShowEmptiesTheFrame) {
    const auto p = page(QStringLiteral("<IFRAME id='frame' url='https://pages.invalid/a.html'/>"));
    showModel(p->children().front());
    auto iframe = std::static_pointer_cast<InlineFrameModel>(p->children().front());
    iframe->setUrl(Value(QStringLiteral("file:///etc/passwd")));
    frame();
    // The refused address is replaced by a blank page, so the earlier page does not stay on screen
    // under an address it does not belong to.
    EXPECT_EQ(web->loads, (QList<QUrl>{QUrl(QStringLiteral("https://pages.invalid/a.html")),
                                       QUrl(QStringLiteral("about:blank"))}));
    EXPECT_EQ(log->entries.size(), 1) << "the refusal is logged once";
    iframe->setUrl(Value(QStringLiteral("https://pages.invalid/b.html")));
    frame();
    // The refusal does not stick: the next allowed address loads as usual.
    EXPECT_EQ(web->loads.last(), QUrl(QStringLiteral("https://pages.invalid/b.html")));
}

TEST_F(InlineFrameViewTest, TooltipsDoNotWrapIt) {
    // Registered before the page is read, so that the TOOLTIP in the markup has its element and
    // view and could really wrap the frame.
    registerInteractionElements();
    registerInteractionViews();
    const auto p = page(QStringLiteral("<IFRAME id='f' url='https://pages.invalid/'><TOOLTIP id='tip'><TEXT "
                                       "value='x'/></TOOLTIP></IFRAME>"));
    WidgetView* root = showModel(p->children().front());
    EXPECT_TRUE(dynamic_cast<InlineFrameView*>(root));
}

TEST_F(InlineFrameViewTest, WithoutAnEngineTheFrameIsBlank) {
    // An empty factory stands for a build without a web engine. TearDown puts the earlier one
    // back.
    WebViews::setFactory({});
    auto* view = show<InlineFrameView>(QStringLiteral("<IFRAME url='https://pages.invalid/'/>"));
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->webView().widget());
    // The view still reports the address it accepted, although no engine shows it. The check comes
    // first because the next line reads through the result.
    ASSERT_TRUE(view->loaded());
    EXPECT_EQ(view->loaded()->host(), QStringLiteral("pages.invalid"));
}

} // namespace
} // namespace vyn
