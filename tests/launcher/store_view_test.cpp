#include "launcher/store_view.h"

#include "application/app_fixture.h"
#include "launcher/store.h"
#include "views/layout_views.h"
#include "views/view_theme.h"
#include "views/view_window.h"
#include "widgets/menu/menu_elements.h"
#include "widgets/menu/menu_view.h"

#include <QFile>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

static void initLauncherAssets() {
    Q_INIT_RESOURCE(assets);
}

namespace vyn::test {
namespace {

/// The launcher's own picture, all of it, as it paints it beneath its children.
QImage launcherPicture(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const QRect area(QPoint(), size);
    StoreView::paintPicture(p, area, QRegion(area));
    return image;
}

class LauncherPaintTest : public AppTest, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        AppTest::SetUp();
        initLauncherAssets();
        registerLayoutViews();
        registerMenuElements();
        registerMenuViews();
    }
    void TearDown() override {
        Store::release();
        AppTest::TearDown();
    }
};

// The tiles cover most of the launcher: the launcher leaves unpainted what they hide, and its picture
// stays whole wherever it shows (at the bottom, and in a short window the lower edge of the logo).
TEST_P(LauncherPaintTest, ShowsItsPictureWhereverTheTilesLeaveItUncovered) {
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/assets/images/vyn-logo.png")));
    run(Store::instance().loaded());
    StoreView view;
    view.resize(GetParam());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto* tiles = view.findChild<ViewWindow*>(QStringLiteral("tiles"));
    ASSERT_TRUE(tiles);
    for (int i = 0; i < 100 && (!tiles->rootView() || tiles->rootView()->size() != tiles->size()); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(dynamic_cast<MenuView*>(tiles->rootView()));
    ASSERT_EQ(tiles->rootView()->size(), tiles->size());

    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = launcherPicture(view.size());
    QRegion uncovered(view.rect());
    for (const QWidget* child : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            uncovered -= child->geometry();
    int compared = 0;
    int differing = 0;
    for (const QRect& part : uncovered)
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x, ++compared)
                differing += shown.pixel(x, y) != expected.pixel(x, y);
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(differing, 0);
    // Beneath the tiles is their own background.
    EXPECT_EQ(shown.pixelColor(tiles->geometry().center()), ViewTheme::color(QStringLiteral("background")));
}

INSTANTIATE_TEST_SUITE_P(Sizes, LauncherPaintTest, ::testing::Values(QSize(1024, 768), QSize(400, 300)));

} // namespace
} // namespace vyn::test
