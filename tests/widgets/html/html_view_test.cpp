// The HTML element: its value or its own text rendered as rich text, sized to the content, links that
// open nothing, pictures only from data and web addresses (never a local file, whatever the toolkit
// would do with an address it was given nothing for), and limits on what the HTML may cost.

#include "widgets/animation/media_fixture.h"

#include "support/file_access.h"
#include "support/http_server.h"
#include "support/pure_colors.h"

#include "helper/s.h"
#include "helper/uri.h"
#include "widgets/html/html_model.h"
#include "widgets/html/html_view.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace vyn {
namespace {

using test::kBlue;
using test::kRed;

// Encodes a solid picture in memory, so a test can embed it as a data address, serve it or write
// it to disk. A new QImage holds uninitialised pixels, so the fill has to come before the save.
// PNG is lossless, which lets the tests find the same colour again by counting pixels.
QByteArray png(QSize size, const QColor& color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Counts the pixels with a lightness below 128, which stands for how much text was drawn. A null
// area, the default, means the whole shot.
int ink(const QImage& shot, QRect area = {}) {
    if (area.isNull())
        area = shot.rect();
    // Clips the area to the shot, since pixels outside it have no valid colour. An area wholly
    // outside becomes empty, the loops do not run and the result is 0.
    area &= shot.rect();
    int n = 0;
    // The right and bottom edges of a QRect are inclusive, hence <=: a strip of height 20 that
    // starts at y 80 ends at 99.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += shot.pixelColor(x, y).lightness() < 128;
    return n;
}

class HtmlViewTest : public test::MediaTest {};

// The value is escaped twice over in effect: the markup parser turns &lt;b&gt; into a tag, and the
// HTML parser then consumes that tag, so plain text without brackets shows that both steps ran.
TEST_F(HtmlViewTest, ValueWinsOverTheElementsText) {
    auto* view = show<HtmlView>(
        QStringLiteral("<HTML value='&lt;b&gt;bold&lt;/b&gt; words'><![CDATA[<i>inner</i>]]></HTML>"),
        {300, 100});
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->document());
    EXPECT_EQ(view->document()->toPlainText(), QStringLiteral("bold words"));

    auto* inner =
        show<HtmlView>(QStringLiteral("<HTML> <![CDATA[<p>inner <b>text</b></p>]]> </HTML>"), {300, 100});
    ASSERT_TRUE(inner->document());
    EXPECT_EQ(inner->document()->toPlainText(), QStringLiteral("inner text"));
    // Some of the text's ink is on screen.
    EXPECT_GT(ink(shotOnWhite()), 20);
}

TEST_F(HtmlViewTest, WithoutValueOrTextItShowsNothing) {
    auto model = first<HtmlModel>(QStringLiteral("<HTML id='h'/>"));
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->value());
    auto* view = showModel<HtmlView>(model);
    EXPECT_FALSE(view->document());
    // Every pixel of the default 200 by 100 window has to stay white, so even a stray background
    // or frame fails here.
    EXPECT_EQ(count(shotOnWhite(), QColor(255, 255, 255)), 200 * 100);

    // A binding to the value makes the observable without a value, so it can be set later.
    auto bound = first<HtmlModel>(QStringLiteral("<HTML id='b'/>"), {QStringLiteral("b.value")});
    bound->setValue(Value(QStringLiteral("<p>later</p>")));
    EXPECT_EQ(bound->value(), QStringLiteral("<p>later</p>"));
}

TEST_F(HtmlViewTest, SizedToItsContentWithinItsBox) {
    auto* view = show<HtmlView>(QStringLiteral("<COLUMN><HTML value='short'/></COLUMN>"), {300, 200});
    // The typed result is null because the root view belongs to the COLUMN. The HTML view inside
    // it has to be searched for from the window.
    ASSERT_FALSE(view);
    auto* html = findView<HtmlView>(m_window.get());
    ASSERT_TRUE(html);
    EXPECT_LT(html->width(), 100) << "shrink-wrapped to one short word";
    EXPECT_GT(html->height(), 5);
    EXPECT_LT(html->height(), 60);

    // A long text wraps within the width it gets and grows in height; all of it is drawn.
    show<HtmlView>(QStringLiteral("<COLUMN><HTML value='%1'/></COLUMN>")
                       .arg(QString(QStringLiteral("word ")).repeated(80)),
                   {300, 400});
    auto* wrapped = findView<HtmlView>(m_window.get());
    EXPECT_LE(wrapped->width(), 300);
    EXPECT_GT(wrapped->height(), 60);
    const QImage shot = shotOnWhite();
    // The strip covers the element's last 20 rows and counts on the column placing the element at
    // the top of the window. Text cut off before its last line would leave the strip white.
    EXPECT_GT(ink(shot, QRect(0, wrapped->height() - 20, 300, 20)), 10) << "the last line is drawn";

    show<HtmlView>(QStringLiteral("<COLUMN><HTML width='120' height='40' value='%1'/></COLUMN>")
                       .arg(QString(QStringLiteral("word ")).repeated(80)),
                   {300, 400});
    auto* fixed = findView<HtmlView>(m_window.get());
    // A given width and height win over the content, although the same 80 words need more room
    // than 120 by 40.
    EXPECT_EQ(fixed->size(), QSize(120, 40));

    // Centred text is centred within the width the element takes, narrower than the one it may take.
    show<HtmlView>(QStringLiteral("<COLUMN><HTML><![CDATA[<p align='center'>mmm</p><p>a longer line</p>]]>"
                                  "</HTML></COLUMN>"),
                   {300, 100});
    auto* centred = findView<HtmlView>(m_window.get());
    EXPECT_LT(centred->width(), 200);
    const QImage centredShot = shotOnWhite();
    const QPoint origin = centred->mapTo(m_window.get(), QPoint(0, 0));
    const int half = centred->width() / 2;
    // Only the top 20 rows are compared, to keep to the short centred line and leave out the
    // longer one below. Text centred in the 300 pixels on offer, rather than in the narrower
    // element, would lean to the right half.
    const int left = ink(centredShot, QRect(origin, QSize(half, 20)));
    const int right = ink(centredShot, QRect(origin + QPoint(half, 0), QSize(half, 20)));
    EXPECT_GT(left, 5);
    // The tolerance is a third of all the ink, so one half may hold up to twice as much as the
    // other: 40 against 20 passes with a difference of 20, while 41 against 19 differs by 22 and
    // fails.
    EXPECT_NEAR(left, right, (left + right) / 3);
}

TEST_F(HtmlViewTest, ALinkOpensNothing) {
    auto* view = show<HtmlView>(
        QStringLiteral("<HTML><![CDATA[<a href='https://example.invalid/x'>link link link</a>]]></HTML>"),
        {300, 100});
    m_window->show();
    // The clicks below are meant for a window that is really on screen, so the test waits for the
    // window system to expose it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    ASSERT_TRUE(view->document());
    // On the first word: the text starts at the top left, inside the document's margin.
    click(view->mapTo(m_window.get(), QPoint(12, 10)));
    // The tap is only recorded as an address. The unchanged text in the next check shows that the
    // view did not replace its document with the link's target.
    EXPECT_EQ(view->tappedLink(), QStringLiteral("https://example.invalid/x"));
    EXPECT_EQ(view->document()->toPlainText(), QStringLiteral("link link link"));
    // Beside the text nothing is tapped.
    click(view->mapTo(m_window.get(), QPoint(250, 80)));
    // The earlier tap had set the link, so this also shows that a click beside the text clears it.
    EXPECT_FALSE(view->tappedLink());
}

// Names the same red picture by path, by file address, by bare name and as a table background,
// next to a red style sheet. A file that was read would show up as red pixels or as an event in
// the watched folder.
TEST_F(HtmlViewTest, NamedLocalFilesAreNeverRead) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("red.png"));
    const QString sheet = folder.filePath(QStringLiteral("red.css"));
    {
        // The inner block closes both files before the watch starts, so their contents are on disk
        // and writing them does not count as an event.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png({40, 40}, kRed));
        QFile css(sheet);
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("p { color: #ff0000; background-color: #ff0000; }");
    }
    // A name without a scheme is looked for in the working folder when nothing answers for it.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    test::OpenWatch watch(folder.path());
    ASSERT_TRUE(watch.watching());
    // Taken before the HTML is set, so the later difference covers parsing, layout and painting.
    // /dev/zero has no end, and reading it would make memory grow without limit.
    const qint64 before = test::residentKb();

    // The blue picture is the control: it proves that pictures are painted at all, so missing red
    // cannot come from a view that draws none. It has 20 by 20, or 400, pixels, of which more than
    // 300 must be found.
    const QString blue = DataUri::fromBytes(png({20, 20}, kBlue), QStringLiteral("image/png")).toString();
    const QString html =
        QStringLiteral("<link rel='stylesheet' href='%1'/><link rel='stylesheet' href='red.css'/>"
                       "<p>text</p>"
                       "<img src='/dev/zero' width='40' height='40'/>"
                       "<img src='%2' width='40' height='40'/>"
                       "<img src='file://%2' width='40' height='40'/>"
                       "<img src='red.png' width='40' height='40'/>"
                       "<table background='%2'><tr><td>cell</td></tr></table>"
                       "<img src='%3'/>")
            .arg(sheet, picture, blue);
    auto model = first<HtmlModel>(QStringLiteral("<HTML id='h'/>"), {QStringLiteral("h.value")});
    // Setting the value on the model passes the HTML as it is, without the escaping that an
    // attribute in the markup would need.
    model->setValue(Value(html));
    auto* view = showModel<HtmlView>(model, {400, 300});
    ASSERT_TRUE(view->document());
    const QImage shot = shotOnWhite();
    // The working folder belongs to the whole process, so it is put back, but only after the shot:
    // until then the bare name must still be able to reach the red file.
    QDir::setCurrent(previous);

    EXPECT_EQ(count(shot, kRed), 0) << "no local picture or style is shown";
    EXPECT_GT(count(shot, kBlue), 300) << "a data picture is";
    EXPECT_EQ(watch.events(), 0) << "nothing in the folder was opened";
    // The device lies outside the watched folder, so it needs a check of its own.
    EXPECT_TRUE(test::openFiles(QStringLiteral("/dev/zero")).isEmpty());
    EXPECT_LT(test::residentKb() - before, 64 * 1024) << "memory stays flat";
    // A refused picture must also leave a log entry with the address as written, so that it does
    // not fail silently.
    for (const QString& address : {QStringLiteral("/dev/zero"), picture, QStringLiteral("red.png")})
        EXPECT_TRUE(std::any_of(log->entries.begin(), log->entries.end(), [&address](const QString& entry) {
            return entry.contains(QStringLiteral("Image failed to load: ") + address);
        })) << address.toStdString();
}

TEST_F(HtmlViewTest, WebPicturesShowAndTheTextAroundMakesRoom) {
    test::HttpServer server;
    ASSERT_TRUE(server.isListening());
    server.script(QStringLiteral("/red.png"),
                  test::HttpResponse::text(png({60, 80}, kRed), 200, "image/png"));
    show(QStringLiteral(
             "<COLUMN><HTML><![CDATA[<p>above</p><img src='%1'/><p>below below</p>]]></HTML></COLUMN>")
             .arg(server.url(QStringLiteral("/red.png")).toString()),
         {300, 400});
    auto* view = findView<HtmlView>(m_window.get());
    ASSERT_TRUE(view);
    // The height before the picture has arrived, which is the base for measuring the growth.
    const int before = view->height();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The wait handles events between its checks, which lets the reply come in, but the
            // new height appears only once a frame has been built and laid out. The 50 pixels
            // asked for are fewer than the picture's 80, so a first height that already reserves
            // up to 30 still passes.
            frame();
            return view->height() >= before + 50;
        },
        5000))
        << "the view grows by the picture's height; " << log->entries.join(QLatin1Char('\n')).toStdString();
    const QImage shot = shotOnWhite();
    // Nine tenths of 60 by 80 is 4320 of 4800 pixels, which leaves some slack at the edges.
    EXPECT_GT(count(shot, kRed), 60 * 80 * 9 / 10);
    // Rows are scanned from the top down, so the last match leaves the lowest red row here.
    int bottom = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (near(shot.pixelColor(x, y), kRed))
                bottom = y;
    const QRect element(view->mapTo(m_window.get(), QPoint(0, 0)), view->size());
    // Covers the rows from just below the picture to the element's last one: with red ending at
    // 120 and the element at 150, that is 30 rows, 121 to 150. Text pushed out of the element by
    // the picture would not be counted.
    EXPECT_GT(ink(shot, QRect(element.left(), bottom + 1, element.width(), element.bottom() - bottom)), 20)
        << "the text after the picture is drawn within the element";
    // Growing and drawing again must reuse the picture and not fetch it a second time.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/red.png")).size(), 1);
}

// A picture named relative to the application comes from the application's web address; in an
// application opened from a folder the same name would be a local file, and nothing is read.
TEST_F(HtmlViewTest, ARelativePictureComesFromTheApplicationsWebAddressNeverAFolder) {
    test::HttpServer server;
    ASSERT_TRUE(server.isListening());
    server.script(QStringLiteral("/app/pics/red.png"),
                  test::HttpResponse::text(png({60, 80}, kRed), 200, "image/png"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid() && QDir(folder.path()).mkpath(QStringLiteral("pics")));
    {
        // The folder holds the same picture under the same relative name as the server, so a local
        // read would look just like the web case and be caught by the red count.
        QFile file(folder.filePath(QStringLiteral("pics/red.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png({60, 80}, kRed));
    }
    // The domain is shared state outside the fixture, so it is remembered here and put back at the
    // end.
    const QString previous = URI::currentDomain();
    const QString markup = QStringLiteral(
        "<COLUMN><HTML><![CDATA[<p>above</p><img src='pics/red.png'/><p>below</p>]]></HTML></COLUMN>");

    // The relative name joined to /app/ gives /app/pics/red.png, the one path scripted on the
    // server.
    URI::setCurrentDomain(server.url(QStringLiteral("/app/")).toString());
    show(markup, {300, 400});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            frame();
            return count(shotOnWhite(), kRed) > 60 * 80 * 9 / 10;
        },
        5000))
        << log->entries.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(server.requestsTo(QStringLiteral("/app/pics/red.png")).size(), 1);

    // Starts only after the picture has been written and the web half is done, so it sees nothing
    // but what the folder half does.
    test::OpenWatch watch(folder.path());
    ASSERT_TRUE(watch.watching());
    URI::setCurrentDomain(QUrl::fromLocalFile(folder.path() + QLatin1Char('/')).toString());
    show(markup, {300, 400});
    // An absence gives no condition to wait for, so a fixed number of frames gives a wrong load
    // the chance to show.
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(count(shotOnWhite(), kRed), 0);
    EXPECT_EQ(watch.events(), 0) << "nothing in the folder was opened";
    URI::setCurrentDomain(previous);
}

TEST_F(HtmlViewTest, NestingCountsOnlyElementsThatMustBeClosed) {
    // Two levels of div give <div><div>x</div></div>. An empty close leaves all the levels open.
    const auto nested = [](const QString& open, const QString& close, int levels) {
        return open.repeated(levels) + QStringLiteral("x") + close.repeated(levels);
    };
    // Pairs of cases sit on both sides of a limit. 300 list items left open pass because each new
    // one ends the last, while 300 nested divs do not. Half the cell limit in rows of two cells
    // meets it exactly, and one more cell exceeds it, which holds only while kMaxTableCells is
    // even. The small tables show that cells are added up over the whole document.
    const struct {
        const char* what;
        QString html;
        bool shown;
    } cases[] = {
        {"items left open",
         QStringLiteral("<ul>") + QStringLiteral("<li>item ").repeated(300) + QStringLiteral("</ul>"), true},
        {"paragraphs left open", QStringLiteral("<p>para ").repeated(300), true},
        {"rows and cells left open",
         QStringLiteral("<table>") + QStringLiteral("<tr><td>a<td>b").repeated(300) +
             QStringLiteral("</table>"),
         true},
        {"empty elements", QStringLiteral("<p>a<br>b<img src='x'/></p>").repeated(400), true},
        {"divs inside divs", nested(QStringLiteral("<div>"), QStringLiteral("</div>"), 300), false},
        {"lists inside lists", nested(QStringLiteral("<ul><li>"), QStringLiteral("</li></ul>"), 300), false},
        {"eight tables deep",
         nested(QStringLiteral("<table><tr><td>"), QStringLiteral("</td></tr></table>"), 8), true},
        {"nine tables deep",
         nested(QStringLiteral("<table><tr><td>"), QStringLiteral("</td></tr></table>"), 9), false},
        {"twenty tables in few bytes", nested(QStringLiteral("<table><td>"), QString(), 20), false},
        {"too long", QString(HtmlModel::kMaxLength + 1, QLatin1Char('a')), false},
        // A flat table of tens of thousands of cells held the window still for seconds at each width.
        {"as many cells as a table may have",
         QStringLiteral("<table>") +
             QStringLiteral("<tr><th>a</th><td>b</td></tr>").repeated(HtmlModel::kMaxTableCells / 2) +
             QStringLiteral("</table>"),
         true},
        {"one cell more, left open",
         QStringLiteral("<table>") +
             QStringLiteral("<tr><td>a<td>b").repeated(HtmlModel::kMaxTableCells / 2) +
             QStringLiteral("<tr><td>c</table>"),
         false},
        {"cells spread over small tables",
         QStringLiteral("<table><tr><td>a</td></tr></table>").repeated(HtmlModel::kMaxTableCells + 1), false},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the refusals counted below belong to this case alone.
        log->entries.clear();
        auto model = first<HtmlModel>(QStringLiteral("<HTML id='h'/>"), {QStringLiteral("h.value")});
        model->setValue(Value(c.html));
        auto* view = showModel<HtmlView>(model, {300, 200});
        EXPECT_EQ(view->document() != nullptr, c.shown) << c.what;
        const auto refusals =
            std::count_if(log->entries.begin(), log->entries.end(), [](const QString& entry) {
                // Only entries with this prefix count, so a picture that fails to load, as in the
                // case with empty elements, is not taken for a refusal.
                return entry.startsWith(QStringLiteral("error: HTML"));
            });
        // Exactly one entry is expected, so building or measuring the view again must not repeat
        // the message.
        EXPECT_EQ(refusals, c.shown ? 0 : 1) << c.what;
    }

    // A value within the limits shows again after one beyond them.
    auto model = first<HtmlModel>(QStringLiteral("<HTML id='h'/>"), {QStringLiteral("h.value")});
    model->setValue(Value(nested(QStringLiteral("<div>"), QStringLiteral("</div>"), 300)));
    auto* view = showModel<HtmlView>(model);
    EXPECT_FALSE(view->document());
    // The same model and view are used again, which shows that a refusal does not stick.
    model->setValue(Value(QStringLiteral("<p>fine</p>")));
    frame();
    ASSERT_TRUE(view->document());
    EXPECT_EQ(view->document()->toPlainText(), QStringLiteral("fine"));
}

TEST_F(HtmlViewTest, LaidOutOnceForEachWidth) {
    QString rows;
    for (int i = 0; i < 200; ++i)
        rows += QStringLiteral("<tr><td>row %1</td><td>value</td></tr>").arg(i);
    auto model = first<HtmlModel>(QStringLiteral("<HTML id='h'/>"), {QStringLiteral("h.value")});
    model->setValue(Value(QStringLiteral("<table>%1</table>").arg(rows)));
    auto* view = showModel<HtmlView>(model, {300, 400});
    // Taking the shot paints the view, so the count below covers both measuring and drawing.
    shotOnWhite();
    EXPECT_EQ(view->layoutCount(), 1) << "measured and drawn at one width";

    // New frames, new heights and new paints at the same width lay nothing out again.
    for (int i = 0; i < 5; ++i) {
        // The heights run from 400 to 440 while the width stays at 300. The explicit rebuild makes
        // the view do its work even in the first round, where the size does not change.
        m_window->resize(300, 400 + 10 * i);
        view->markNeedsBuild();
        frame();
        shotOnWhite();
    }
    EXPECT_EQ(view->layoutCount(), 1);

    m_window->resize(250, 400);
    frame();
    shotOnWhite();
    // One more frame after the paint would expose a layout that only happens late.
    frame();
    EXPECT_EQ(view->layoutCount(), 2) << "one more for the new width";
}

} // namespace
} // namespace vyn
