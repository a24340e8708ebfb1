// Animations on pages of a served application, driven through the whole program: a run that is still
// under way when the user leaves its page ends there and says so.

#include "shell/shell_fixture.h"

#include "application/application_model.h"
#include "navigation/navigation_manager.h"
#include "widgets/button/button_view.h"

namespace vyn {
namespace {

// Clicks buttons by id and reads back text that page markup has put in the current application's
// stash. The test serves two pages, opens the second from the first, starts a slide there and goes
// back while it runs. The slide's dismiss string writes to the stash, which is reached through the
// application and not the page, so the result can still be read after the page is left.
class AnimationPageTest : public ShellTest {
protected:
    ButtonView* button(const QString& id) const { return viewWith<ButtonView>(id); }
    // A failed assertion here ends only this helper, not the calling test, so callers first wait
    // until the button exists.
    void press(const QString& id) {
        ButtonView* view = button(id);
        ASSERT_TRUE(view);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->shapeRect()->center().toPoint());
    }
    // No application, no such entry and a value that is not text all give an empty string, so this
    // can be polled before anything is stashed.
    QString stashed(const QString& name) const {
        auto* application = dynamic_cast<ApplicationModel*>(System::instance().currentApplication().get());
        const Value value = application ? application->stash().value(name) : Value();
        return value.isText() ? value.toText() : QString();
    }
};

TEST_F(AnimationPageTest, ATransitionUnderWayWhenThePageIsLeftRunsItsDismissString) {
    serve(QStringLiteral("app/main.xml"),
          R"X(<VYN id="home"><BUTTON id="open" value="Moving" onclick="open('moving.xml')"/></VYN>)X");
    // The long duration keeps the slide from finishing by itself before the test goes back.
    serve(QStringLiteral("app/moving.xml"),
          R"X(<VYN id="moving"><BOX id="box" width="40" height="40" color="#FF0000">
              <SLIDE id="s" duration="100000" ondismiss="stash('left', 'yes')"/></BOX>
              <BUTTON id="go" value="Go" onclick="animate('s')"/></VYN>)X");
    start();
    launchFromTile(server.url(QStringLiteral("/app")).toString());
    ASSERT_TRUE(waitFor([&] { return button(QStringLiteral("open")) != nullptr; }));
    press(QStringLiteral("open"));
    ASSERT_TRUE(waitFor([&] { return button(QStringLiteral("go")) != nullptr; }));
    press(QStringLiteral("go"));
    settle();
    // Checked before leaving, so that a later "yes" can only come from after this point, not from
    // the click that started the run.
    EXPECT_TRUE(stashed(QStringLiteral("left")).isEmpty()) << "the run goes on";

    NavigationManager::instance().back(Value(qint64(1)));
    ASSERT_TRUE(waitFor([&] { return button(QStringLiteral("open")) != nullptr; }));
    // Waited for separately, since the first page's button may be found before the dismiss string
    // has run.
    EXPECT_TRUE(waitFor([&] { return stashed(QStringLiteral("left")) == QStringLiteral("yes"); }));
}

} // namespace
} // namespace vyn
