// The image element on screen: pictures from data, files, assets and a local web server, fitted,
// flipped, turned and made translucent; the fade-in, the fall-back chain of failing addresses, and the
// cache that decodes each picture once.

#include "widgets/animation/media_fixture.h"

#include "support/http_server.h"
#include "support/mapped_libraries.h"
#include "support/pure_colors.h"
#include "support/temp_root.h"

#include "helper/s.h"
#include "helper/uri.h"
#include "observable/icon.h"
#include "widgets/image/image_model.h"

#include <QBuffer>
#include <QSet>
#include <QPainter>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <map>

namespace vyn {
namespace {

using test::kRed;
using test::kBlue;
using test::kWhite;
// The tests recognise the broken-image icon by counting pixels of this colour.
const QColor kGrey(0x9E, 0x9E, 0x9E);

/// A PNG of `size`, red on the left half and blue on the right, or red above and blue below.
QByteArray halves(QSize size, bool sideBySide = true) {
    // The whole image starts blue and red is painted over the first half, so a flip, turn or crop
    // shows in which colour lands where. Halving is integer division: a 100 × 50 picture gets red
    // on x 0 to 49.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(kBlue);
    QPainter painter(&image);
    painter.fillRect(sideBySide ? QRect(0, 0, size.width() / 2, size.height())
                                : QRect(0, 0, size.width(), size.height() / 2),
                     kRed);
    // The painter has to let go of the image before it is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The picture travels inside the address itself, so a test that uses this needs neither the server
// nor a file.
QString dataAddress(const QByteArray& png) {
    return DataUri::fromBytes(png, QStringLiteral("image/png")).toString();
}

// Red on the left and blue on the right, as halves() paints them, so the same pixel checks work
// for a vector picture.
const QByteArray kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">
<rect x="0" y="0" width="20" height="20" fill="#ff0000"/><rect x="20" y="0" width="20" height="20" fill="#0000ff"/>
</svg>)";

/// Program assets from memory.
class MemoryAssets final : public IUriLoader {
public:
    // Status 0 and no bytes: nothing is served from here. The web pictures of these tests come
    // from the test server, which also counts the requests.
    QCoro::Task<std::pair<int, QByteArray>> httpGet(const QString&) override { co_return {0, {}}; }
    // The key must match exactly. An unknown key yields nullopt, which is how a test gets a
    // missing asset.
    QCoro::Task<std::optional<QByteArray>> loadAsset(const QString& key) override {
        const auto it = files.find(key);
        co_return it == files.end() ? std::nullopt : std::optional(it->second);
    }
    std::map<QString, QByteArray> files;
};

// Each test gets a server with four scripted addresses, an empty set of assets installed as the
// program's loader, and an icon table that has finished loading. Tests show an element through
// image(), which returns after settle(), then move the fade with advance() before they look at
// pixels.
class ImageViewTest : public test::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        ASSERT_TRUE(server.isListening());
        server.script(QStringLiteral("/pic.png"),
                      test::HttpResponse::text(halves({100, 50}), 200, "image/png"));
        server.script(QStringLiteral("/other.png"),
                      test::HttpResponse::text(halves({10, 10}, false), 200, "image/png"));
        // The two bad addresses fail at different steps: this one by its status, the next with a
        // good status and type but a body that does not decode.
        server.script(QStringLiteral("/missing.png"), test::HttpResponse::error(404));
        server.script(QStringLiteral("/broken.png"),
                      test::HttpResponse::text("not a picture", 200, "image/png"));
        assets = std::make_shared<MemoryAssets>();
        // The loader is shared by the whole program, so the one replaced here is kept for
        // TearDown() to put back.
        previousLoader = URI::setLoader(assets);
        // The table reports through a callback, so the flag is polled while events run. Without
        // this wait a test could look for the broken-image icon before there is one to draw.
        bool iconsLoaded = false;
        IconTable::whenLoaded([&iconsLoaded] { iconsLoaded = true; });
        ASSERT_TRUE(QTest::qWaitFor([&iconsLoaded] { return iconsLoaded; }, 5000));
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp(): the loader goes back first, then the base
        // fixture is taken down.
        URI::setLoader(previousLoader);
        MediaTest::TearDown();
    }

    QString web(const char* path) const { return server.url(QLatin1String(path)).toString(); }

    /// Shows an image element of `attributes` alone in a window of `size`, and waits until its picture
    /// has come or failed.
    ImageView* image(const QString& attributes, QSize size = QSize(100, 100)) {
        // The attributes are pasted into the element's text as they are, so each caller quotes its
        // own values.
        auto* view = show<ImageView>(QStringLiteral("<IMAGE %1/>").arg(attributes), size);
        settle(view);
        return view;
    }
    /// Waits until the view's picture (and any fall-back's) has come or failed.
    void settle(ImageView* view) {
        // The result of the wait is not looked at: after five seconds the method goes on, and it
        // is the caller's checks on the picture or the choice that then fail.
        QTest::qWaitFor([view] { return !view->isLoading(); }, 5000);
        frame();
        // A vector picture is drawn in the background once it is first painted.
        view->grab();
        // This wait means something only after the grab above, since it is painting that starts
        // the drawing. Without that paint it would end at once and the test would look at a
        // picture not yet drawn.
        QTest::qWaitFor([view] { return !view->isRasterizing(); }, 5000);
        frame();
    }

    test::HttpServer server;
    std::shared_ptr<MemoryAssets> assets;
    std::shared_ptr<IUriLoader> previousLoader;
};

TEST_F(ImageViewTest, FitsOnPixels) {
    const QString address = dataAddress(halves({100, 50}));
    // The picture is 100 × 50 and the box 100 × 100. Contain keeps scale 1 and fills the band from
    // y 25 to 75, so (50, 10) stays white. Cover doubles it to 200 × 100 and cuts 50 from each
    // side, so red ends at x = 50 and nothing is empty. The mixed capitals check that names match
    // whatever their case.
    const struct {
        const char* fit;
        QPoint red;
        QPoint blue;
        QPoint empty;
    } cases[] = {
        {"contain", {10, 50}, {90, 50}, {50, 10}},  {"Cover", {40, 5}, {60, 95}, {-1, -1}},
        {"fill", {10, 5}, {90, 95}, {-1, -1}},      {"stretch", {40, 5}, {60, 95}, {-1, -1}},
        {"none", {10, 50}, {90, 50}, {50, 10}},     {"Width", {10, 50}, {90, 50}, {50, 10}},
        {"fitheight", {40, 5}, {60, 95}, {-1, -1}}, {"scaledown", {10, 50}, {90, 50}, {50, 10}},
    };
    for (const auto& c : cases) {
        ImageView* view = image(QStringLiteral("url='%1' fit='%2'").arg(address, QLatin1String(c.fit)));
        ASSERT_TRUE(view) << c.fit;
        settle(view);
        // A data picture starts fully transparent, so without this step the samples would still be
        // white.
        advance(ImageView::kFadeMs);
        const QImage shot = shotOnWhite();
        EXPECT_TRUE(near(shot.pixelColor(c.red), kRed)) << c.fit;
        EXPECT_TRUE(near(shot.pixelColor(c.blue), kBlue)) << c.fit;
        // A negative x marks the fits that cover the whole box and leave no empty point to sample.
        if (c.empty.x() >= 0)
            EXPECT_TRUE(near(shot.pixelColor(c.empty), kWhite)) << c.fit;
    }
}

// The exact rectangles behind the pixel test: source is the part of the picture used, destination
// the part of the box it fills. This separates cover from fill, which put the same colours at the
// points sampled there.
TEST_F(ImageViewTest, FitTable) {
    const QSizeF picture(100, 50);
    const QSizeF box(100, 100);
    EXPECT_EQ(ImageSources::fit(ImageFit::contain, picture, box).destination, QRectF(0, 25, 100, 50));
    // Cover scales by the larger ratio, 100 / 50 = 2, so the box shows 100 / 2 = 50 of the
    // picture's width, centred from (100 − 50) / 2 = 25.
    EXPECT_EQ(ImageSources::fit(ImageFit::cover, picture, box).source, QRectF(25, 0, 50, 50));
    EXPECT_EQ(ImageSources::fit(ImageFit::fill, picture, box).destination, QRectF(0, 0, 100, 100));
    EXPECT_EQ(ImageSources::fit(ImageFit::fitWidth, picture, box).destination, QRectF(0, 25, 100, 50));
    EXPECT_EQ(ImageSources::fit(ImageFit::fitHeight, picture, box).source, QRectF(25, 0, 50, 50));
    // Unscaled, a 200 wide picture overflows the box by 100, so 50 is cut from each side.
    EXPECT_EQ(ImageSources::fit(ImageFit::none, QSizeF(200, 50), box).source, QRectF(50, 0, 100, 50));
    // A small picture is not enlarged, just centred: (100 − 20) / 2 = 40 and (100 − 10) / 2 = 45.
    // The next case is too wide, so it shrinks by 100 / 400 to 100 × 25 and sits at y = 37.5.
    EXPECT_EQ(ImageSources::fit(ImageFit::scaleDown, QSizeF(20, 10), box).destination,
              QRectF(40, 45, 20, 10));
    EXPECT_EQ(ImageSources::fit(ImageFit::scaleDown, QSizeF(400, 100), box).destination,
              QRectF(0, 37.5, 100, 25));
    EXPECT_EQ(ImageSources::fitOf(QStringLiteral("Height")), ImageFit::fitHeight);
    EXPECT_EQ(ImageSources::fitOf(QStringLiteral("scale")), ImageFit::scaleDown);
    // An element without a fit gets cover, which the tests that name no fit rely on when they pick
    // their pixels.
    EXPECT_EQ(ImageSources::fitOf(std::nullopt), ImageFit::cover);
}

// Laid out, the image takes x 0 to 200 and y 60 to 160, below the first box. The quarter turn is
// clockwise, so the red left end goes to the top. The turn does not change the layout: (100, 20)
// is outside the laid-out box yet painted, while (20, 110) is inside it yet bare.
TEST_F(ImageViewTest, ARotatedPictureReachesBeyondItsBox) {
    // A 200 × 100 picture, red on the left and blue on the right, stood up in a column large enough.
    const auto p = page(QStringLiteral("<COLUMN width='300' height='260'><BOX width='10' height='60'/>"
                                       "<IMAGE width='200' height='100' fit='fill' rotation='90' url='%1'/>"
                                       "<BOX width='10' height='60'/></COLUMN>")
                            .arg(dataAddress(halves({200, 100}))));
    showModel(p->children().front(), QSize(300, 260));
    auto* view = findView<ImageView>(m_window.get());
    ASSERT_TRUE(view);
    settle(view);
    advance(ImageView::kFadeMs);
    const QImage shot = shotOnWhite();
    // Turned about its middle (100, 110): 100 wide and 200 high, from 10 down to 210.
    EXPECT_TRUE(near(shot.pixelColor(100, 20), kRed)) << "above its box";
    EXPECT_TRUE(near(shot.pixelColor(100, 200), kBlue)) << "below its box";
    // y = 110 is the seam between the two colours after the turn, so either one will do. The point
    // shows that the picture reaches x = 60, near its left edge at 50.
    EXPECT_TRUE(near(shot.pixelColor(60, 110), kRed) || near(shot.pixelColor(60, 110), kBlue));
    EXPECT_TRUE(near(shot.pixelColor(20, 110), kWhite)) << "nothing left of the turned picture";
    EXPECT_TRUE(near(shot.pixelColor(180, 110), kWhite)) << "nor right of it";
}

TEST_F(ImageViewTest, FlipRotationAndOpacity) {
    const QString above = dataAddress(halves({100, 100}, false));
    const QString beside = dataAddress(halves({100, 100}));
    // Each point tells the change from no change: unflipped, the first picture is red at (50, 10),
    // flipped it is blue. An unknown flip such as diagonal leaves the picture as it was. Half
    // opaque red over white gives 0.5 × 0 + 0.5 × 255, about 128, in green and blue.
    const struct {
        QString attributes;
        QPoint at;
        QColor expected;
    } cases[] = {
        {QStringLiteral("url='%1'").arg(above), {50, 10}, kRed},
        {QStringLiteral("url='%1' flip='VERTICAL'").arg(above), {50, 10}, kBlue},
        {QStringLiteral("url='%1' flip='horizontal'").arg(beside), {10, 50}, kBlue},
        {QStringLiteral("url='%1' flip='diagonal'").arg(beside), {10, 50}, kRed},
        {QStringLiteral("url='%1' rotation='90'").arg(beside), {50, 10}, kRed},
        {QStringLiteral("url='%1' rotation='90'").arg(beside), {50, 90}, kBlue},
        {QStringLiteral("url='%1' opacity='0.5'").arg(beside), {10, 50}, QColor(255, 128, 128)},
    };
    for (const auto& c : cases) {
        ImageView* view = image(c.attributes);
        settle(view);
        advance(ImageView::kFadeMs);
        // The attributes hold a whole encoded picture, so the failure message is cut to its first
        // 60 characters.
        EXPECT_TRUE(near(shotOnWhite().pixelColor(c.at), c.expected)) << c.attributes.left(60).toStdString();
    }
}

TEST_F(ImageViewTest, DataPicturesFadeInOverThreeHundredMilliseconds) {
    ImageView* view = image(QStringLiteral("url='%1'").arg(dataAddress(halves({100, 100}))));
    settle(view);
    // Waiting for the picture must not use up any of the fade: it is still at its start here, and
    // the two steps of 150 ms below take it to half and then to full strength.
    EXPECT_EQ(view->fadeOpacity(), 0.0);
    EXPECT_TRUE(near(shotOnWhite().pixelColor(10, 50), kWhite, 16));
    advance(150);
    EXPECT_TRUE(near(shotOnWhite().pixelColor(10, 50), QColor(255, 128, 128), 16));
    advance(150);
    EXPECT_TRUE(near(shotOnWhite().pixelColor(10, 50), kRed));

    // With a transition as well.
    const auto p =
        page(QStringLiteral("<IMAGE id='i' url='%1'><FADE/></IMAGE>").arg(dataAddress(halves({12, 12}))));
    WidgetView* root = showModel(p->children().front());
    auto* inner = findView<ImageView>(root);
    ASSERT_TRUE(inner);
    // A data picture goes on fading when the element has a transition, unlike the web picture in
    // the next test.
    EXPECT_TRUE(inner->choice().fade);
}

TEST_F(ImageViewTest, WebPicturesComeThroughTheHttpClientAndFadeIn) {
    ImageView* view = image(QStringLiteral("url='%1'").arg(web("/pic.png")));
    settle(view);
    ASSERT_TRUE(view->picture());
    EXPECT_EQ(view->picture()->size, QSize(100, 50));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/pic.png")).size(), 1);
    EXPECT_TRUE(view->choice().fade);
    advance(ImageView::kFadeMs);
    // No fit is given, so cover applies: scaled by 2, the picture's red half reaches x = 50 and
    // the full height. Under contain, y = 5 would be white.
    EXPECT_TRUE(near(shotOnWhite().pixelColor(40, 5), kRed));

    // A web bitmap on an element with a transition does not fade.
    const auto p = page(QStringLiteral("<IMAGE url='%1'><FADE/></IMAGE>").arg(web("/other.png")));
    WidgetView* root = showModel(p->children().front());
    auto* inner = findView<ImageView>(root);
    ASSERT_TRUE(inner);
    EXPECT_FALSE(inner->choice().fade);
    // With a transition the element does not handle load errors either;
    // MissingAddressesAndTheNoneDefault shows what that means when the address fails.
    EXPECT_FALSE(inner->choice().handlesErrors);
}

TEST_F(ImageViewTest, FailingAddressesFallBackThroughTheDefault) {
    // A 404 and a broken body fall back to the default picture.
    for (const char* path : {"/missing.png", "/broken.png"}) {
        // By the time image() returns the whole chain has run: the first address has failed and
        // the default has been loaded in its place.
        ImageView* view = image(
            QStringLiteral("url='%1' default='%2'").arg(web(path), dataAddress(halves({20, 20}, false))));
        ASSERT_TRUE(view->picture()) << path;
        // The size proves that it is the default picture that is shown.
        EXPECT_EQ(view->picture()->size, QSize(20, 20)) << path;
        advance(ImageView::kFadeMs);
        EXPECT_TRUE(near(shotOnWhite().pixelColor(50, 10), kRed)) << path;
    }

    // Without a default, and with a default that fails too: the grey broken-image icon.
    for (const QString& attributes :
         {QStringLiteral("url='%1'").arg(web("/missing.png")),
          QStringLiteral("url='%1' default='%2'").arg(web("/broken.png"), web("/missing.png"))}) {
        ImageView* view = image(attributes);
        EXPECT_EQ(view->choice().kind, ImageChoice::Kind::brokenIcon) << attributes.toStdString();
        const QImage shot = shotOnWhite();
        // The icon has to lie in the middle, within x and y 32 to 67, and the next check wants the
        // top 30 rows free of it. The count is a lower bound, so the icon's exact shape may
        // change.
        EXPECT_GT(count(shot, kGrey, QRect(32, 32, 36, 36)), 20) << attributes.toStdString();
        EXPECT_EQ(count(shot, kGrey, QRect(0, 0, 100, 30)), 0);
    }
    EXPECT_TRUE(log->entries.isEmpty()) << "the handler logs at debug level only";
}

TEST_F(ImageViewTest, MissingAddressesAndTheNoneDefault) {
    ImageView* icon = image(QString());
    EXPECT_EQ(icon->choice().kind, ImageChoice::Kind::brokenIcon);
    EXPECT_GT(count(shotOnWhite(), kGrey), 20);

    // The word is recognised despite its capital and the trailing space. It leaves the box blank:
    // all 10,000 pixels stay white, with no icon.
    ImageView* nothing = image(QStringLiteral("default='None '"));
    EXPECT_EQ(nothing->choice().kind, ImageChoice::Kind::empty);
    EXPECT_EQ(count(shotOnWhite(), kWhite), 100 * 100);

    // A failing web picture on an element with a transition does not fall back.
    const auto p = page(QStringLiteral("<IMAGE url='%1' default='%2'><FADE/></IMAGE>")
                            .arg(web("/missing.png"), dataAddress(halves({10, 10}))));
    WidgetView* root = showModel(p->children().front());
    auto* inner = findView<ImageView>(root);
    settle(inner);
    // The choice stays on the picture although none came. Both checks are needed: a fall-back to
    // the default would also be of this kind, but would have a picture.
    EXPECT_EQ(inner->choice().kind, ImageChoice::Kind::picture);
    EXPECT_FALSE(inner->picture());
}

TEST_F(ImageViewTest, VectorPictureFromTheAssets) {
    assets->files[QStringLiteral("assets/images/a.svg")] = kSvg;
    ImageView* view = image(QStringLiteral("url='assets://images/a.svg' fit='fill'"));
    settle(view);
    ASSERT_TRUE(view->picture());
    EXPECT_TRUE(view->picture()->isVector());
    EXPECT_EQ(view->choice().request.address, QStringLiteral("assets/images/a.svg"));
    // Taken without advance(): a picture from the assets is expected at full strength at once.
    // Fill stretches 40 × 20 to the whole box, which puts the colour change at x = 50.
    const QImage shot = shotOnWhite();
    EXPECT_TRUE(near(shot.pixelColor(10, 50), kRed));
    EXPECT_TRUE(near(shot.pixelColor(90, 50), kBlue));

    // A bitmap asset, and one that is not there: its error handler falls back to the icon.
    assets->files[QStringLiteral("assets/b.png")] = halves({10, 10});
    ImageView* bitmap = image(QStringLiteral("url='assets://b.png'"));
    settle(bitmap);
    EXPECT_TRUE(bitmap->picture());
    ImageView* missing = image(QStringLiteral("url='assets://nothing.png'"));
    EXPECT_EQ(missing->choice().kind, ImageChoice::Kind::brokenIcon);
}

TEST_F(ImageViewTest, AVectorPictureIsDrawnOffTheWindowsThreadOncePerSize) {
    // Thousands of translucent circles, as a served picture may hold: seconds of drawing.
    QByteArray many = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">)";
    // Centres run from 20 to 379, so circles of radius 20 stay inside the 400 × 400 view. The
    // pattern repeats every 360 circles, and number 180 is centred on (200, 200), the pixel
    // sampled below. It is drawn there 56 times, which makes the faint red almost solid.
    for (int i = 0; i < 20'000; ++i)
        many += QStringLiteral(R"(<circle cx="%1" cy="%2" r="20" fill="#ff0000" fill-opacity="0.1"/>)")
                    .arg(20 + i * 7 % 360)
                    .arg(20 + i * 13 % 360)
                    .toUtf8();
    many += "</svg>";
    // Above this limit the test could not count on the picture being accepted at all.
    ASSERT_LE(many.size(), ImageCache::kMaxVectorBytes);
    assets->files[QStringLiteral("assets/images/many.svg")] = many;
    // Not image(), whose settle() would wait for the drawing that this test wants to catch under
    // way.
    auto* view = show<ImageView>(QStringLiteral("<IMAGE url='assets://images/many.svg' fit='fill'/>"),
                                 QSize(400, 400));
    ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isLoading(); }, 10'000));
    frame();
    // The counter is shared by all views, so the test compares differences from this point.
    const int before = ImageView::rasterizations();
    // Looking also paints the window, so the first call is what sets the drawing going.
    const auto shown = [this] { return near(shotOnWhite().pixelColor(200, 200), kRed, 60); };

    // The paint that wants the picture returns at once; the picture follows when it is drawn.
    EXPECT_FALSE(shown());
    EXPECT_TRUE(view->isRasterizing());

    // The heartbeat a user would see: a timer of the window's thread.
    int beats = 0;
    QTimer heartbeat;
    heartbeat.setInterval(50);
    QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { ++beats; });
    heartbeat.start();
    QElapsedTimer waited;
    waited.start();
    bool drawn = false;
    // Each turn lets events run for 50 ms, which is when the heartbeat can beat and the finished
    // drawing can arrive, then paints again to see whether it is there.
    while (!drawn && waited.elapsed() < 60'000) {
        QTest::qWait(50);
        drawn = shown();
    }
    ASSERT_TRUE(drawn);
    // At least one beat a second while the picture was being drawn (a 50 ms timer beats up to 20).
    EXPECT_GE(beats, waited.elapsed() / 1000) << "drawn in " << waited.elapsed() << " ms";

    // Painted again and again at one size, it is drawn once; each new size is drawn once more, and the
    // last drawing stands in, scaled, meanwhile.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(shown());
    EXPECT_EQ(ImageView::rasterizations() - before, 1);
    m_window->resize(200, 200);
    frame();
    // The centre of the smaller window is the same spot of the picture, so the old drawing, scaled
    // down, is red here too. This paint also asks for the new size, hence the drawing under way in
    // the next check.
    EXPECT_TRUE(near(shotOnWhite().pixelColor(100, 100), kRed, 60));
    EXPECT_TRUE(view->isRasterizing());
    ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isRasterizing(); }, 60'000));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(near(shotOnWhite().pixelColor(100, 100), kRed, 60));
    EXPECT_EQ(ImageView::rasterizations() - before, 2);
}

TEST_F(ImageViewTest, FilesOnDisk) {
    test::TempRoot root;
    QFile file(root.filePath(QStringLiteral("pic.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(halves({30, 30}));
    // Closed before the element is shown, so that the bytes are on disk when the picture is read.
    file.close();
    ImageView* view = image(QStringLiteral("url='%1'").arg(QUrl::fromLocalFile(file.fileName()).toString()));
    settle(view);
    ASSERT_TRUE(view->picture());
    EXPECT_EQ(view->picture()->size, QSize(30, 30));
    EXPECT_TRUE(near(shotOnWhite().pixelColor(10, 50), kRed)) << "files do not fade";

    // A file that is not there shows the placeholder, not the default.
    ImageView* missing =
        image(QStringLiteral("url='file:///no/such/pic.png' default='%1'").arg(web("/pic.png")));
    // The default here is an address that does load, so the placeholder shows that it was passed
    // over and not that it failed.
    EXPECT_EQ(missing->choice().kind, ImageChoice::Kind::placeholder);
    EXPECT_TRUE(near(shotOnWhite().pixelColor(50, 50), kWhite, 30));
}

TEST_F(ImageViewTest, EachPictureIsDecodedOnce) {
    const QString address = web("/pic.png");
    const auto p = page(QStringLiteral("<COLUMN><IMAGE url='%1' height='20'/><IMAGE url='%1' height='20'/>"
                                       "<IMAGE url='%1' height='20'/></COLUMN>")
                            .arg(address));
    showModel(p->children().front(), QSize(100, 100));
    const QList<ImageView*> views = findViews<ImageView>(m_window.get());
    ASSERT_EQ(views.size(), 3);
    for (ImageView* view : views)
        settle(view);
    // Compared with 1 outright, not with an earlier reading, so the count has to start from zero
    // in this test. The three elements are shown together and must share one request and one
    // decoding.
    EXPECT_EQ(ImageCache::instance().decodes(), 1);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/pic.png")).size(), 1);
}

TEST_F(ImageViewTest, InteractivePicturesZoomAndPanWithinBounds) {
    ImageView* view =
        image(QStringLiteral("url='%1' interactive='true'").arg(dataAddress(halves({100, 100}))));
    settle(view);
    // More notches than the zoom has room for: the exact comparison below shows that it stops at
    // its limit.
    for (int i = 0; i < 20; ++i) {
        QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    EXPECT_EQ(view->zoom(), ImageView::kMaxZoom);
    // Dragged far to the right, the content's left edge stops at the box's.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(view, QPoint(90, 10));
    // This move states the held left button itself, so the view sees a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(95, 10), view->mapToGlobal(QPointF(95, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    // A pan of 0 puts the content's left edge on the box's; a positive one would uncover a strip
    // beside it.
    EXPECT_EQ(view->pan().x(), 0.0);
    // Twice as many notches as on the way in, so the lower limit is reached from the upper one and
    // then pushed against.
    for (int i = 0; i < 40; ++i) {
        QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    EXPECT_EQ(view->zoom(), ImageView::kMinZoom);
}

TEST_F(ImageViewTest, OversizedPicturesAreRefused) {
    // Just 200,000 pixels at one bit each, about 25,000 bytes, so it has to be the width that is
    // refused and not the amount of data.
    QImage huge(20000, 10, QImage::Format_Mono);
    huge.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    huge.save(&buffer, "PNG");
    const ImageLoad load = ImageCache::decode(bytes, false);
    EXPECT_FALSE(load.image);
    EXPECT_TRUE(load.error.contains(QStringLiteral("larger than the limit")));

    // Each group is closed again, so the text is well formed and its depth is the one thing to
    // refuse.
    QByteArray deep = "<svg xmlns='http://www.w3.org/2000/svg'>";
    for (int i = 0; i < 300; ++i)
        deep += "<g>";
    for (int i = 0; i < 300; ++i)
        deep += "</g>";
    deep += "</svg>";
    const ImageLoad nested = ImageCache::decode(deep, true);
    EXPECT_FALSE(nested.image);
    EXPECT_TRUE(nested.error.contains(QStringLiteral("nested deeper")));
    // The counterpart: an ordinary vector picture passes through the same call.
    EXPECT_TRUE(ImageCache::decode(kSvg, true).image);
}

// A plain test without the fixture, whose window and scripted pictures could map format libraries
// before the first case looks.
TEST(ImageDecodeTest, APictureMapsOnlyTheFormatLibraryItsBytesName) {
    // Written out here: encoding a picture asks every format library too.
    const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d494844520000000400000004080200000026930929000000097048597300000ec400000e"
        "c401952b0e1b0000001049444154089963fccf80004c0c44710033d10107d665332a0000000049454e44ae426082");
    struct Case {
        // The library is the one this case may map; it is empty for PNG, which Qt reads without a
        // plugin.
        const char* name;
        QByteArray bytes;
        QString library;
    };
    // The PNG comes first: in a process of its own it finds no format library mapped yet.
    const Case cases[] = {
        {"png", png, QString()},
        {"svg", kSvg, QStringLiteral("libqsvg.so")},
        {"svg after an XML declaration", "<?xml version=\"1.0\"?>\n" + kSvg, QStringLiteral("libqsvg.so")},
    };
    for (const Case& c : cases) {
        const QSet<QString> before = test::mappedLibraries(QStringLiteral("/imageformats/"));
        // Decoded with false, even a vector picture comes back as a bitmap, which the check below
        // relies on.
        const ImageLoad load = ImageCache::decode(c.bytes, false);
        ASSERT_TRUE(load.image) << c.name << ": " << load.error.toStdString();
        EXPECT_FALSE(load.image->bitmap.isNull()) << c.name;
        QSet<QString> added = test::mappedLibraries(QStringLiteral("/imageformats/")) - before;
        // The named library is allowed, not demanded: by the second SVG case it is already mapped,
        // so nothing is added and there is nothing to remove.
        added.remove(c.library);
        EXPECT_TRUE(added.isEmpty()) << c.name << " mapped " << added.values().join(u' ').toStdString();
    }
}

} // namespace
} // namespace vyn
