// The HTML element: its value or its own text rendered as rich text, sized to the content, links that
// open nothing, and pictures only from data and web addresses.

#include "widgets/animation/media_fixture.h"

#include "widgets/html/html_model.h"
#include "widgets/html/html_view.h"

#include <QTest>
#include <QTextDocument>

namespace vyn {
namespace {

class HtmlViewTest : public test::MediaTest {};

TEST_F(HtmlViewTest, ValueWinsOverTheElementsText) {
    auto* view = show<HtmlView>(
        QStringLiteral("<HTML value='&lt;b&gt;bold&lt;/b&gt; words'><![CDATA[<i>inner</i>]]></HTML>"),
        {300, 100});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->browser()->toPlainText(), QStringLiteral("bold words"));
    EXPECT_FALSE(view->browser()->isHidden());

    auto* inner =
        show<HtmlView>(QStringLiteral("<HTML> <![CDATA[<p>inner <b>text</b></p>]]> </HTML>"), {300, 100});
    EXPECT_EQ(inner->browser()->toPlainText(), QStringLiteral("inner text"));
    // Some of the text's ink is on screen.
    const QImage shot = shotOnWhite();
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ink += shot.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(ink, 20);
}

TEST_F(HtmlViewTest, WithoutValueOrTextItShowsNothing) {
    auto model = first<HtmlModel>(QStringLiteral("<HTML id='h'/>"));
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->value());
    auto* view = showModel<HtmlView>(model);
    EXPECT_TRUE(view->browser()->isHidden());
    EXPECT_EQ(count(shotOnWhite(), QColor(255, 255, 255)), 200 * 100);

    // A binding to the value makes the observable without a value, so it can be set later.
    auto bound = first<HtmlModel>(QStringLiteral("<HTML id='b'/>"), {QStringLiteral("b.value")});
    bound->setValue(Value(QStringLiteral("<p>later</p>")));
    EXPECT_EQ(bound->value(), QStringLiteral("<p>later</p>"));
}

TEST_F(HtmlViewTest, SizedToItsContentWithinItsBox) {
    auto* view = show<HtmlView>(QStringLiteral("<COLUMN><HTML value='short'/></COLUMN>"), {300, 200});
    ASSERT_FALSE(view);
    auto* html = findView<HtmlView>(m_window.get());
    ASSERT_TRUE(html);
    EXPECT_LT(html->width(), 100) << "shrink-wrapped to one short word";
    EXPECT_GT(html->height(), 5);
    EXPECT_LT(html->height(), 60);

    // A long text wraps within the width it gets and grows in height.
    show<HtmlView>(QStringLiteral("<COLUMN><HTML value='%1'/></COLUMN>")
                       .arg(QString(QStringLiteral("word ")).repeated(80)),
                   {300, 400});
    auto* wrapped = findView<HtmlView>(m_window.get());
    EXPECT_LE(wrapped->width(), 300);
    EXPECT_GT(wrapped->height(), 60);

    show<HtmlView>(QStringLiteral("<COLUMN><HTML width='120' height='40' value='%1'/></COLUMN>")
                       .arg(QString(QStringLiteral("word ")).repeated(80)),
                   {300, 400});
    auto* fixed = findView<HtmlView>(m_window.get());
    EXPECT_EQ(fixed->size(), QSize(120, 40));
}

TEST_F(HtmlViewTest, ALinkOpensNothing) {
    auto* view = show<HtmlView>(
        QStringLiteral("<HTML><![CDATA[<a href='https://example.invalid/x'>link link link</a>]]></HTML>"),
        {300, 100});
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    bool clicked = false;
    QObject::connect(view->browser(), &QTextBrowser::anchorClicked, [&clicked] { clicked = true; });
    const QRect first =
        view->browser()->cursorRect(view->browser()->document()->find(QStringLiteral("link")));
    QTest::mouseClick(view->browser()->viewport(), Qt::LeftButton, {}, first.center() + QPoint(4, 0));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(view->browser()->source(), QUrl());
    EXPECT_EQ(view->browser()->toPlainText(), QStringLiteral("link link link"));
}

TEST_F(HtmlViewTest, PicturesComeOnlyFromDataAndWebAddresses) {
    auto* view = show<HtmlView>(QStringLiteral("<HTML><![CDATA[<img src='file:///etc/hostname'/>]]></HTML>"));
    EXPECT_FALSE(
        view->browser()
            ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname")))
            .isValid());
    EXPECT_TRUE(std::any_of(log->entries.begin(), log->entries.end(), [](const QString& e) {
        return e.contains(QStringLiteral("file:///etc/hostname"));
    }));
    const QVariant dot = view->browser()->loadResource(
        QTextDocument::ImageResource,
        QUrl(QStringLiteral(
            "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mP4LwkAAhoBGfGpT/"
            "sAAAAASUVORK5CYII=")));
    ASSERT_TRUE(dot.canConvert<QImage>());
    EXPECT_EQ(dot.value<QImage>().size(), QSize(1, 1));
}

TEST_F(HtmlViewTest, HtmlBeyondTheLimitsIsNotRendered) {
    const QString deep = QString(QStringLiteral("<div>")).repeated(300) + QStringLiteral("deep");
    EXPECT_TRUE(HtmlModel::exceedsLimits(deep));
    EXPECT_FALSE(
        HtmlModel::exceedsLimits(QString(QStringLiteral("<p>a<br>b<img src='x'/></p>")).repeated(400)));
    EXPECT_TRUE(HtmlModel::exceedsLimits(QString(HtmlModel::kMaxLength + 1, QLatin1Char('a'))));

    auto model = first<HtmlModel>(QStringLiteral("<HTML id='h'/>"), {QStringLiteral("h.value")});
    model->setValue(Value(deep));
    auto* view = showModel<HtmlView>(model);
    EXPECT_TRUE(view->browser()->isHidden());
    EXPECT_EQ(log->entries.size(), 1);
    // A value within the limits shows again.
    model->setValue(Value(QStringLiteral("<p>fine</p>")));
    frame();
    EXPECT_FALSE(view->browser()->isHidden());
    EXPECT_EQ(view->browser()->toPlainText(), QStringLiteral("fine"));
}

} // namespace
} // namespace vyn
