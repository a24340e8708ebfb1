// A served page saves texts as files with the saveas event: a second file of the same name never
// replaces the first, and a name cannot lead out of the downloads folder.

#include "shell/shell_fixture.h"

#include "widgets/button/button_view.h"

namespace vyn {
namespace {

// Serves a one-page application whose buttons save texts, clicks them as a user would, and
// compares the download folder's listing and contents. Each save must reach the disk before the
// next click, since arrival order decides which text gets the plain name.
class SaveAsPageTest : public ShellTest {
protected:
    void press(const QString& id) {
        ButtonView* view = viewWith<ButtonView>(id);
        // A failed assertion here leaves only this helper, not the calling test.
        ASSERT_TRUE(view) << id.toStdString();
        QTest::mouseClick(view, Qt::LeftButton, {}, view->shapeRect()->center().toPoint());
    }
};

TEST_F(SaveAsPageTest, ASecondFileOfTheSameNameKeepsTheFirst) {
    const QString downloads = root.filePath(QStringLiteral("downloads"));
    Platform::setDownloadFolder(downloads);
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home"><COLUMN>
        <BUTTON id="one" value="One" onclick="saveas('&lt;script&gt;first&lt;/script&gt;', 'x.html')"/>
        <BUTTON id="two" value="Two" onclick="saveas('second', 'x.html')"/>
        <BUTTON id="up" value="Up" onclick="saveas('third', '..')"/>
        </COLUMN></VYN>)X");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitFor([this] { return viewWith<ButtonView>(QStringLiteral("up")) != nullptr; }));
    // Hidden files count too, so a stray dot-file would also fail the checks.
    const auto files = [&] { return QDir(downloads).entryList(QDir::Files | QDir::Hidden); };

    press(QStringLiteral("one"));
    ASSERT_TRUE(waitFor([&] { return files().size() == 1; }));
    press(QStringLiteral("two"));
    ASSERT_TRUE(waitFor([&] { return files().size() == 2; }));
    press(QStringLiteral("up"));
    // A refused name gives no condition to wait for, so about 200 ms pass for a wrong file to
    // appear.
    settle();

    // Listed by name: the space in "x (1).html" sorts before the dot in "x.html".
    EXPECT_EQ(files(), (QStringList{QStringLiteral("x (1).html"), QStringLiteral("x.html")}));
    EXPECT_EQ(Platform::readFile(QDir(downloads).filePath(QStringLiteral("x.html"))),
              QStringLiteral("<script>first</script>"));
    EXPECT_EQ(Platform::readFile(QDir(downloads).filePath(QStringLiteral("x (1).html"))),
              QStringLiteral("second"));
    // The fixture's TearDown leaves this setting alone.
    Platform::setDownloadFolder(std::nullopt);
}

} // namespace
} // namespace vyn
