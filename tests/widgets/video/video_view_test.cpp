// The video element: its methods against a recording player, and its view playing a clip made for the
// test and served over HTTP, checked by the pixels it shows.

#include "support/http_server.h"
#include "support/media_clip.h"
#include "support/page_markup.h"
#include "support/pure_colors.h"
#include "support/temp_root.h"
#include "support/test_application.h"
#include "support/view_host.h"

#include "observable/icon.h"
#include "platform/device_module_frame.h"
#include "widgets/icon/icon_model.h"
#include "widgets/text/text_view.h"
#include "widgets/video/video_model.h"
#include "widgets/video/video_view.h"
#include "widgets/widget/element_factory.h"

#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <algorithm>

namespace vyn {
namespace {

// Runs a task to its end and returns its value. The inner coroutine starts at once and writes into
// value, so the task must finish without waiting for the event loop. The lambda takes the task and
// the output as parameters, not captures, because the closure itself is gone once the statement
// ends. An unfinished task fails the expectation and yields a default T.
template <class T> T result(QCoro::Task<T> task) {
    std::optional<T> value;
    [](QCoro::Task<T> t, std::optional<T>& out) -> QCoro::Task<> { out = co_await t; }(std::move(task),
                                                                                       value);
    EXPECT_TRUE(value.has_value()) << "the task did not finish";
    return value.value_or(T{});
}

/// A player that records what it was asked.
class RecordingPlayer final : public IVideoPlayer {
public:
    bool isInitialized() const override { return initialized; }
    void initialize() override {
        calls << QStringLiteral("initialize");
        initialized = true;
    }
    void play() override {
        calls << QStringLiteral("play");
        playing = true;
    }
    void pause() override {
        calls << QStringLiteral("pause");
        playing = false;
    }
    // Records the milliseconds in the text of the call, so a test can check the unit and the
    // rounding as well as the call itself.
    void seekTo(qint64 ms) override {
        calls << QStringLiteral("seek %1").arg(ms);
        at = ms;
    }
    bool isPlaying() const override { return playing; }
    qint64 position() const override { return at; }
    qint64 duration() const override { return length; }
    QSize size() const override { return {}; }

    // Calls in the order they came; tests compare the whole list, so an extra or misplaced call
    // fails too.
    QStringList calls;
    bool initialized = false;
    bool playing = false;
    qint64 at = 0;
    // In milliseconds, like at. A test makes the video look finished by setting at to this value.
    qint64 length = 5000;
};

// Stands where the view would, as the model's way to a player, so the model's methods can be
// tested without a window.
class RecordingViewState final : public IVideoViewState {
public:
    void play(const std::optional<QString>& url) override {
        loaded << url.value_or(QStringLiteral("<none>"));
    }
    // Null stands for a view that has no player, which is what makes the model's methods answer
    // false.
    IVideoPlayer* controller() const override { return hasPlayer ? &player : nullptr; }
    // Takes whole seconds and passes milliseconds on, so 13 becomes "seek 13000". Before
    // initialisation it drops the request, which is why the last seek case expects no calls.
    void seek(qint64 seconds) override {
        if (player.isInitialized())
            player.seekTo(seconds * 1000);
    }

    // Mutable because controller() is const yet hands out a pointer through which the player is
    // changed.
    mutable RecordingPlayer player;
    bool hasPlayer = true;
    QStringList loaded;
};

// Tests the model alone: a page is built from markup and a recording view state is attached by
// hand.
class VideoModelTest : public ::testing::Test {
protected:
    // The element has to be registered before markup naming VIDEO is turned into models.
    void SetUp() override { registerVideoElement(); }

    // The page is kept in a member so that it outlives the call; a second call replaces it. The
    // cast gives null when the first child is not a VideoModel.
    std::shared_ptr<VideoModel> video(const QString& attributes) {
        m_page = test::makePage(QStringLiteral("<VYN><VIDEO id=\"clip\" %1/></VYN>").arg(attributes));
        return std::dynamic_pointer_cast<VideoModel>(m_page->children().front());
    }

    // Declared before the page, so the application is destroyed after it.
    test::TestApplication m_app;
    std::shared_ptr<WidgetModel> m_page;
};

// Runs every row on a fresh model and compares the exact order of player calls. The answer is true
// even where nothing reaches the player, as with stop or pause before initialisation: having a
// player is enough.
TEST_F(VideoModelTest, MethodsReachThePlayerThroughTheView) {
    struct Case {
        const char* method;
        Value arguments;
        bool initialized;
        QStringList calls;
    };
    // " Start " shows that blanks and case in a method name don't matter, and that starting
    // initialises the player if needed and goes back to 0 first. A seek of "12.6" is rounded to 13
    // seconds, so 13000 ms; a missing or unreadable argument counts as 0.
    const std::vector<Case> cases = {
        {" Start ", Value::list(), false, {"initialize", "seek 0", "play"}},
        {"play", Value::list(), true, {"seek 0", "play"}},
        {"stop", Value::list(), true, {"pause", "seek 0"}},
        {"stop", Value::list(), false, {}},
        {"pause", Value::list(), true, {"pause"}},
        {"pause", Value::list(), false, {}},
        {"rewind", Value::list(), true, {"seek 0"}},
        {"seek", Value::list({Value(QStringLiteral("12.6"))}), true, {"seek 13000"}},
        {"seek", Value::list(), true, {"seek 0"}},
        {"seek", Value::list({Value(QStringLiteral("soon"))}), true, {"seek 0"}},
        {"seek", Value::list({Value(QStringLiteral("3"))}), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.initialized ? " initialised" : " not initialised"));
        auto model = video(QStringLiteral("url=\"http://127.0.0.1/a.webm\""));
        RecordingViewState state;
        // Set directly instead of through initialize(), so the preparation leaves no entry in
        // calls.
        state.player.initialized = c.initialized;
        model->setViewState(&state);
        EXPECT_EQ(result(model->execute(QStringLiteral("clip"), QString::fromLatin1(c.method), c.arguments)),
                  Value(true));
        EXPECT_EQ(state.player.calls, c.calls);
        // The state is a local that dies before the page does, so the model has to let go of its
        // pointer first.
        model->setViewState(nullptr);
    }
}

// A view state is attached here, but its controller() is null, so the answers depend on the player
// and not on the view being there.
TEST_F(VideoModelTest, WithoutAPlayerEveryMethodAnswersFalse) {
    auto model = video(QString());
    RecordingViewState state;
    state.hasPlayer = false;
    model->setViewState(&state);
    for (const char* method : {"start", "play", "stop", "pause", "rewind", "seek"})
        EXPECT_EQ(result(model->execute(QStringLiteral("clip"), QString::fromLatin1(method), Value::list())),
                  Value(false))
            << method;
    model->setViewState(nullptr);
}

// The state is attached after a.webm was set and its list ends up with b.webm alone, so attaching
// does not load by itself. Once detached, a further change is kept from the old state.
TEST_F(VideoModelTest, AnAddressChangeLoadsTheNewAddressOnlyWhenThereIsOne) {
    auto model = video(QStringLiteral("url=\"http://127.0.0.1/a.webm\" controls=\"false\""));
    EXPECT_EQ(model->url(), QStringLiteral("http://127.0.0.1/a.webm"));
    EXPECT_FALSE(model->controls());
    EXPECT_FALSE(model->busy());
    RecordingViewState state;
    model->setViewState(&state);
    model->setUrl(Value(QStringLiteral("http://127.0.0.1/b.webm")));
    EXPECT_EQ(state.loaded, QStringList{QStringLiteral("http://127.0.0.1/b.webm")});
    model->setViewState(nullptr);
    model->setUrl(Value(QStringLiteral("http://127.0.0.1/c.webm")));
    EXPECT_EQ(state.loaded.size(), 1) << "no view, nothing to load";
}

// Covers the round control's three outcomes on one player: playing is paused, paused partway goes
// on from there, and finished goes back to the start first. Without a player the answer is false.
TEST_F(VideoModelTest, TheControlPausesResumesAndRestartsAFinishedVideo) {
    EXPECT_FALSE(VideoModel::startOrStop(nullptr));
    RecordingPlayer player;
    player.playing = true;
    EXPECT_TRUE(VideoModel::startOrStop(&player));
    EXPECT_EQ(player.calls, QStringList{QStringLiteral("pause")});

    player.calls.clear();
    // The pause left playing false, and 1200 is short of 5000, so no seek is expected. The player
    // was never initialised, hence the initialize before play.
    player.at = 1200;
    EXPECT_TRUE(VideoModel::startOrStop(&player));
    EXPECT_EQ(player.calls, (QStringList{QStringLiteral("initialize"), QStringLiteral("play")}));

    player.calls.clear();
    // The play just recorded set playing again, so it is cleared by hand. With at equal to length
    // (5000) the video counts as finished, and since it is initialised by now the list starts with
    // the seek.
    player.playing = false;
    player.at = player.length;
    EXPECT_TRUE(VideoModel::startOrStop(&player));
    EXPECT_EQ(player.calls, (QStringList{QStringLiteral("seek 0"), QStringLiteral("play")}));
}

TEST_F(VideoModelTest, TheFactoryBuildsItFromTheElementName) {
    auto model = video(QStringLiteral("url=\"x\""));
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(ElementFactory::isExactly(model.get(), QStringLiteral("VideoModel")));
}

// Fills small frames by hand in four layouts that differ just in where the colour samples lie,
// then compares our conversion with the library's, pixel by pixel.
TEST(VideoFrameImageTest, ConvertsTheFourTwoZeroLayoutsAsTheMultimediaLibraryDoes) {
    // Off screen the library converts by the processor too: its picture is the one to match.
    const QSize size(8, 4);
    for (const auto format : {QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::Format_YV12,
                              QVideoFrameFormat::Format_NV12, QVideoFrameFormat::Format_NV21}) {
        SCOPED_TRACE(testing::Message() << format);
        const QVideoFrameFormat layout(size, format);
        QVideoFrame frame(layout);
        // The planes can be written only while the frame is mapped, so a failed map ends the test
        // here. Brightness runs from 20 at the top left to 20 + 7 * 25 + 3 * 5 = 210 at the bottom
        // right, within a byte.
        ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
        // Brightness rises to the right and down; each 2 by 2 block has colours of its own.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                frame.bits(0)[y * frame.bytesPerLine(0) + x] = uchar(20 + x * 25 + y * 5);
        // Planar layouts keep the two colour components in planes of their own; the other two
        // interleave them in plane 1.
        const bool planar =
            format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12;
        // Colour has half the resolution both ways, so an 8 by 4 picture has 4 by 2 colour
        // samples.
        for (int by = 0; by < size.height() / 2; ++by) {
            for (int bx = 0; bx < size.width() / 2; ++bx) {
                // Over these blocks u runs from 40 to 190 and v from 220 down to 70, so neither
                // wraps. The two run in opposite directions, so swapping them gives visibly
                // different colours.
                const uchar u = uchar(40 + bx * 50), v = uchar(220 - bx * 40 - by * 30);
                if (planar) {
                    // The two planar layouts differ in plane order: U is plane 1 in YUV420P and
                    // plane 2 in YV12. V is in the other one, which 3 - uPlane gives.
                    const int uPlane = format == QVideoFrameFormat::Format_YUV420P ? 1 : 2;
                    frame.bits(uPlane)[by * frame.bytesPerLine(uPlane) + bx] = u;
                    frame.bits(3 - uPlane)[by * frame.bytesPerLine(3 - uPlane) + bx] = v;
                } else {
                    // Each block takes two neighbouring bytes, so block 3 of a row starts at byte
                    // 6. NV12 puts U first, NV21 puts V first.
                    uchar* pair = frame.bits(1) + by * frame.bytesPerLine(1) + bx * 2;
                    pair[0] = format == QVideoFrameFormat::Format_NV12 ? u : v;
                    pair[1] = format == QVideoFrameFormat::Format_NV12 ? v : u;
                }
            }
        }
        // Ends the write mapping before both conversions read the frame.
        frame.unmap();
        const QImage ours = devices::frameImage(frame);
        const QImage library = frame.toImage();
        // Both sizes are checked first, so the loops below read inside both pictures.
        ASSERT_EQ(ours.size(), size);
        ASSERT_EQ(library.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QColor a = ours.pixelColor(x, y), b = library.pixelColor(x, y);
                // The differences of the three channels are added up: 9 leaves about 3 for each,
                // room for rounding but not for swapped colours.
                EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                              std::abs(a.blue() - b.blue()),
                          9)
                    << x << ',' << y << ' ' << a.name().toStdString() << " vs " << b.name().toStdString();
            }
    }
}

/// The view playing a clip of scrolling colour bars (see `makeBarsClip`) served over HTTP.
class VideoViewTest : public ::testing::Test, protected test::ViewHost {
protected:
    // Length of bars.avi; the wait for the end of playback is derived from it.
    static constexpr int kSeconds = 2;

    // Makes the clips once for the whole suite, as encoding and probing take time, and leaves the
    // outcome in s_reason. The first step that fails stores its reason and ends the preparation;
    // SetUp then fails every test with that text.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<test::TempRoot>();
        const QString file = QDir(s_folder->path()).filePath(QStringLiteral("bars.avi"));
        // An empty text means the clip was made, so the second clip is tried only after the first
        // succeeded.
        s_reason = test::makeBarsClip(file, kSeconds);
        if (s_reason.isEmpty())
            s_reason =
                test::makeBarsClip(QDir(s_folder->path()).filePath(QStringLiteral("bars.webm")), 1, true);
        if (!s_reason.isEmpty())
            return;
        // Whether the multimedia backend decodes anything here at all.
        QMediaPlayer probe;
        QVideoSink sink;
        probe.setVideoSink(&sink);
        bool framed = false;
        QObject::connect(&sink, &QVideoSink::videoFrameChanged,
                         [&](const QVideoFrame& f) { framed |= f.isValid(); });
        probe.setSource(QUrl::fromLocalFile(file));
        probe.play();
        // An error ends the wait early, and so does the first valid frame. What counts afterwards
        // is framed alone, so running into the 20 seconds is a failure as well.
        test::HttpServer::waitUntil([&] { return framed || probe.error() != QMediaPlayer::NoError; }, 20000);
        probe.stop();
        if (!framed)
            s_reason = QStringLiteral("the multimedia backend plays no video in this environment: ") +
                       probe.errorString();
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    // A fatal failure in SetUp keeps the test body from running, so no test waits for clips that
    // don't exist.
    void SetUp() override {
        // A missing tool or codec is a missing step of scripts/install-deps: it fails, it never skips.
        ASSERT_TRUE(s_reason.isEmpty()) << s_reason.toStdString();
        registerVideoElement();
        registerVideoView();
        registerTextViews();
        waitForFonts();
        m_server.serveFolder(s_folder->path());
    }
    // The window belongs to the base class, which is destroyed after this class's members. Without
    // the reset it would outlive the page, the model and the application.
    void TearDown() override { m_window.reset(); }

    // Builds a page with one video element and shows its view. The page and the model stay in
    // members because call() works on them; another show() replaces both, so a test has to use the
    // view returned last. The default window has the clip's 4:3 shape.
    VideoView* show(const QString& attributes, QSize size = QSize(320, 240)) {
        m_page = test::makePage(QStringLiteral("<VYN><VIDEO id=\"clip\" %1/></VYN>").arg(attributes));
        m_video = std::dynamic_pointer_cast<VideoModel>(m_page->children().front());
        EXPECT_NE(m_video, nullptr);
        return showModel<VideoView>(m_video, size);
    }
    QString clipUrl() const { return m_server.url(QStringLiteral("/bars.avi")).toString(); }

    // Calls frame() before every check, so a condition on rectangles or pixels isn't judged on an
    // outdated view. Gives up after ms milliseconds.
    bool waitFor(const std::function<bool()>& done, int ms = 15000) {
        return test::HttpServer::waitUntil(
            [&] {
                frame();
                return done();
            },
            ms);
    }
    // Takes the model's way to the player, as a script method does, instead of calling the player
    // directly.
    Value call(const QString& method, Value arguments = Value::list()) {
        return result(m_video->execute(QStringLiteral("clip"), method, std::move(arguments)));
    }
    static QString iconName(const VideoView* view) {
        const auto icon = Icon::of(view->controlIcon()->icon());
        return icon ? icon->name() : QString();
    }
    /// The colour the window shows a few pixels in from the picture's left edge, halfway down its upper
    /// part (the bars).
    QColor barColour(VideoView* view) {
        const QImage image = shot();
        const QRectF picture = view->pictureRect().value_or(QRectF());
        // In a 320 by 240 window the picture starts at the corner, so the point is (6, 72).
        // Without a picture it is (6, 0). It is mapped to the window because the screenshot is the
        // window's.
        const QPoint at =
            view->mapTo(m_window.get(), (picture.topLeft() + QPointF(6, picture.height() * 0.3)).toPoint());
        return image.pixelColor(at);
    }
    // Adds up the channel differences. White and cyan are 255 apart, so the tolerance of 60
    // absorbs encoding loss without mixing them up.
    static bool near(const QColor& a, const QColor& b, int tolerance = 60) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <=
               tolerance;
    }

    static inline std::unique_ptr<test::TempRoot> s_folder;
    // Empty when the clips were made and a frame was decoded; otherwise the text each test fails
    // with.
    static inline QString s_reason;
    test::TestApplication m_app;
    test::HttpServer m_server;
    std::shared_ptr<WidgetModel> m_page;
    std::shared_ptr<VideoModel> m_video;
};

using test::kWhite;
// The colour at the sampled point one second into the clip; at the start it is white. The pair
// tells which picture is on show.
const QColor kCyan(0, 255, 255);

// Follows one player through loading, playing, pausing and seeking, checking the position and the
// pixels together.
TEST_F(VideoViewTest, ShowsTheFirstFramePlaysPausesAndSeeks) {
    VideoView* view = show(QStringLiteral("url=\"%1\"").arg(clipUrl()));
    ASSERT_NE(view, nullptr);
    // The order matters: the player is null until the view has made one, and the later conditions
    // go through that pointer.
    ASSERT_TRUE(waitFor([&] {
        return view->player() && view->player()->isInitialized() && !view->player()->frame().isNull();
    }));
    ASSERT_TRUE(view->pictureRect());
    // The picture keeps the clip's 4:3 shape across the window's width.
    EXPECT_EQ(view->pictureRect()->size(), QSizeF(320, 240));
    EXPECT_FALSE(view->player()->isPlaying()) << "loading does not play";
    EXPECT_TRUE(near(barColour(view), kWhite)) << barColour(view).name().toStdString();
    // The round control sits 25 above the bottom edge, centred, and lightens the picture under it.
    ASSERT_TRUE(view->controlRect());
    EXPECT_EQ(view->controlRect()->center().x(), 160);
    EXPECT_EQ(view->controlRect()->bottom(), 240 - 25);
    // The icon names the present state, not what a click would do: "pause" while it stands still,
    // "play_arrow" while it plays.
    EXPECT_EQ(iconName(view), QStringLiteral("pause"));

    EXPECT_EQ(call(QStringLiteral("play")), Value(true));
    // A position past 200 ms shows that the clock really runs, which isPlaying() alone would not.
    ASSERT_TRUE(waitFor([&] { return view->player()->isPlaying() && view->player()->position() > 200; }));
    EXPECT_EQ(iconName(view), QStringLiteral("play_arrow"));

    EXPECT_EQ(call(QStringLiteral("pause")), Value(true));
    ASSERT_TRUE(waitFor([&] { return !view->player()->isPlaying(); }));
    EXPECT_EQ(iconName(view), QStringLiteral("pause"));
    const qint64 pausedAt = view->player()->position();
    // A video still playing would move on by about 300 ms here, well past the 50 allowed.
    QTest::qWait(300);
    EXPECT_LE(std::abs(view->player()->position() - pausedAt), 50) << "a paused video stays where it is";

    // 0.6 is rounded to a whole second, so the target is 1000 ms.
    EXPECT_EQ(call(QStringLiteral("seek"), Value::list({Value(QStringLiteral("0.6"))})), Value(true));
    // Waits for the position and the picture together, since the position may be reported before
    // the new frame is on screen.
    ASSERT_TRUE(waitFor([&] {
        return std::abs(view->player()->position() - 1000) < 60 && near(barColour(view), kCyan);
    })) << view->player()->position()
        << " " << barColour(view).name().toStdString();
    EXPECT_FALSE(view->player()->isPlaying());
    // The player moved through the served file with a byte range instead of reading it all again.
    const QList<test::HttpRequest> requests = m_server.requestsTo(QStringLiteral("/bars.avi"));
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const test::HttpRequest& r) {
        return r.header("Range").startsWith("bytes=");
    }));
}

TEST_F(VideoViewTest, AFinishedVideoWaitsAtItsStartAndTheControlPlaysItAgain) {
    VideoView* view = show(QStringLiteral("url=\"%1\"").arg(clipUrl()));
    ASSERT_TRUE(waitFor([&] { return view->player() && view->player()->isInitialized(); }));
    // The control's rectangle is needed for the click, so a frame is run before it is read.
    frame();
    ASSERT_TRUE(view->controlRect());
    QTest::mouseClick(view, Qt::LeftButton, {}, view->controlRect()->center().toPoint());
    ASSERT_TRUE(waitFor([&] { return view->player()->isPlaying(); }));
    // Two seconds of clip plus ten of slack: 12000 ms.
    ASSERT_TRUE(waitFor([&] { return !view->player()->isPlaying(); }, (kSeconds + 10) * 1000));
    ASSERT_TRUE(waitFor([&] { return view->player()->position() == 0; }));
    EXPECT_EQ(iconName(view), QStringLiteral("pause"));
    // Back at its start it shows its first picture, not the last one it played.
    EXPECT_TRUE(waitFor([&] { return near(barColour(view), kWhite); }))
        << barColour(view).name().toStdString();
    EXPECT_FALSE(view->player()->isPlaying());

    // This second click finds the video at 0, and a position past 100 shows it really moves on
    // from there.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->controlRect()->center().toPoint());
    EXPECT_TRUE(waitFor([&] { return view->player()->isPlaying() && view->player()->position() > 100; }));
}

TEST_F(VideoViewTest, AFinishedVideoThatCannotSeekWhileStreamingIsOpenedAgainToPlayAgain) {
    // Its player cannot seek back to the start of the stream: the stream is opened again instead.
    VideoView* view =
        show(QStringLiteral("url=\"%1\"").arg(m_server.url(QStringLiteral("/bars.webm")).toString()));
    ASSERT_TRUE(waitFor([&] { return view->player() && view->player()->isInitialized(); }));
    EXPECT_EQ(call(QStringLiteral("play")), Value(true));
    ASSERT_TRUE(waitFor([&] { return view->player()->isPlaying(); }));
    // The clip lasts one second, so the 12 seconds are mostly slack.
    ASSERT_TRUE(waitFor([&] { return !view->player()->isPlaying(); }, 12000));
    // Leaves time for a reopened stream to start by mistake, which the next check would catch.
    QTest::qWait(300);
    frame();
    EXPECT_FALSE(view->player()->isPlaying());
    EXPECT_EQ(iconName(view), QStringLiteral("pause"));
    ASSERT_TRUE(view->controlRect()) << "the page is still shown";
    EXPECT_TRUE(waitFor([&] { return view->player()->position() == 0 && near(barColour(view), kWhite); }))
        << "back at its first picture, not its last: " << barColour(view).name().toStdString();
    EXPECT_FALSE(view->player()->isPlaying());

    // Played again, it plays from its start: its picture moves on while the control says it plays.
    for (const char* how : {"control", "method"}) {
        SCOPED_TRACE(how);
        // Converted to a string because comparing two char pointers would compare addresses, not
        // text.
        if (how == std::string("control"))
            QTest::mouseClick(view, Qt::LeftButton, {}, view->controlRect()->center().toPoint());
        else
            EXPECT_EQ(call(QStringLiteral("play")), Value(true));
        ASSERT_TRUE(waitFor([&] { return view->player()->isPlaying(); }));
        EXPECT_EQ(iconName(view), QStringLiteral("play_arrow"));
        // Compared by content with later frames: a player that claims to play but is stuck on one
        // picture fails here.
        const QImage first = view->player()->frame();
        EXPECT_TRUE(waitFor([&] { return view->player()->frame() != first; }, 5000))
            << "the picture moves on";
        // Plays to the end, so the next round starts from a finished video too.
        ASSERT_TRUE(waitFor([&] { return !view->player()->isPlaying(); }, 12000));
    }
}

TEST_F(VideoViewTest, ANewAddressReplacesThePlayingVideoWithoutPlayingIt) {
    VideoView* view = show(QStringLiteral("url=\"%1\"").arg(clipUrl()));
    ASSERT_TRUE(waitFor([&] { return view->player() && view->player()->isInitialized(); }));
    call(QStringLiteral("play"));
    ASSERT_TRUE(waitFor([&] { return view->player()->isPlaying(); }));
    // A QPointer turns null when its object is destroyed, so it shows the old player's end even if
    // the new one sits at the same address.
    const QPointer<MediaVideoPlayer> first = view->player();

    // The query makes the address a different one while the path still leads to the same clip. The
    // checks follow with no wait between, so the old player has to be destroyed within this call.
    m_video->setUrl(Value(clipUrl() + QStringLiteral("?again")));
    // The playing one is gone (a new player may well take its address), and the new one has the new
    // address.
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(view->player(), nullptr);
    EXPECT_EQ(view->player()->url(), QUrl(clipUrl() + QStringLiteral("?again")));
    ASSERT_TRUE(
        waitFor([&] { return view->player()->isInitialized() && !view->player()->frame().isNull(); }));
    // Time enough for a video that wrongly carried on playing to leave position 0.
    QTest::qWait(300);
    EXPECT_FALSE(view->player()->isPlaying());
    EXPECT_EQ(view->player()->position(), 0);
}

// Two separate cases: no address gives a control but no player, and controls="false" gives a
// player but no control.
TEST_F(VideoViewTest, WithoutAUsableAddressItShowsTheControlAndNoPlayer) {
    VideoView* view = show(QStringLiteral("controls=\"true\""));
    EXPECT_EQ(view->player(), nullptr);
    EXPECT_FALSE(view->pictureRect());
    ASSERT_TRUE(view->controlRect());
    EXPECT_EQ(view->controlRect()->size(), QSizeF(80, 80)) << "the control shows where the picture would be";
    EXPECT_EQ(call(QStringLiteral("play")), Value(false));

    // A second show() replaces the page and the model, so view is assigned anew.
    view = show(QStringLiteral("url=\"%1\" controls=\"false\"").arg(clipUrl()));
    ASSERT_TRUE(waitFor([&] { return view->player() && view->player()->isInitialized(); }));
    EXPECT_FALSE(view->controlRect()) << "no control is drawn";
    EXPECT_EQ(call(QStringLiteral("play")), Value(true)) << "the methods still work";
    EXPECT_TRUE(waitFor([&] { return view->player()->isPlaying(); }));
}

} // namespace
} // namespace vyn
