// The busy ring of a form or a tile menu on a page of a served application: it shows while the element
// waits for its rows and goes when they came, whatever else on the page carries the element's id.

#include "shell/shell_fixture.h"

#include "event/event.h"
#include "widgets/busy/busy_view.h"
#include "widgets/button/button_view.h"

namespace vyn {
namespace {

class BusyOverlayPageTest : public ShellTest {
protected:
    /// The ring laid over the element of `id` on the top page, or null.
    BusyView* ringOf(const QString& id) const {
        QWidget* top = shell->topView();
        for (BusyView* ring : top ? test::findViews<BusyView>(top) : std::vector<BusyView*>{})
            if (WidgetModel* owner = ring->model() ? ring->model()->parent() : nullptr;
                owner && owner->id() == id)
                return ring;
        return nullptr;
    }
};

struct OverlayPage {
    const char* name;
    /// Its rows come from "rows", which loads slow.json; the element has the id "x".
    const char* markup;
};

// Children of a form or of a static tile share its scope: one with the element's id registers its own
// busy under the element's key.
const OverlayPage kOverlayPages[] = {
    {"form with a box of its id", R"X(<FORM id="x" data="rows"><BOX id="x">
        <INPUT id="name" value="{rows.data.name}"/><BUTTON id="go" value="Go"/></BOX></FORM>)X"},
    {"form with a field of its id", R"X(<FORM id="x" data="rows">
        <INPUT id="x" value="{rows.data.name}"/><BUTTON id="go" value="Go"/></FORM>)X"},
    {"menu with a tile of its id", R"X(<MENU id="x" data="rows" height="300">
        <ITEM id="x" title="{x.data.name}"/></MENU>)X"},
    {"menu with a static tile of its id", R"X(<MENU id="x" data="rows" height="300">
        <ITEM id="i" title="{i.data.name}"/><ITEM id="x" title="Static"/></MENU>)X"},
};

TEST_F(BusyOverlayPageTest, TheRingShowsWhileTheRowsLoadAndGoesWhenTheyCome) {
    bool started = false;
    for (const OverlayPage& page : kOverlayPages) {
        SCOPED_TRACE(page.name);
        test::HttpResponse held = test::HttpResponse::json(R"X([{"name":"Cleo"}])X");
        held.hold = true;
        server.script(QStringLiteral("/app/slow.json"), held);
        const QString file =
            QString::fromUtf8(page.name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".xml");
        serve(QStringLiteral("app/") + file,
              QByteArray(R"X(<VYN><GET id="rows" url="slow.json" autoexecute="true"/><COLUMN>
                  <TEXT value="Page )X") +
                  page.name + "\"/>" + page.markup + "</COLUMN></VYN>");
        if (!std::exchange(started, true)) {
            start();
            const QString address = server.url(QStringLiteral("/app")).toString();
            ASSERT_NO_FATAL_FAILURE(launchFromTile(address));
        }
        System::instance().broadcastEvent(
            std::make_shared<Event>(EventTypes::open, Event::Parameters{{QStringLiteral("url"), file}}));
        ASSERT_TRUE(
            waitFor([&] { return showsText(QStringLiteral("Page ") + QString::fromUtf8(page.name)); }));
        ASSERT_TRUE(waitFor([&] { return server.heldCount() > 0; }));
        settle();
        BusyView* ring = ringOf(QStringLiteral("x"));
        ASSERT_TRUE(ring);
        EXPECT_TRUE(ring->ringRect()) << "shown while the rows load";

        server.release();
        ASSERT_TRUE(waitFor([&] { return !ring->model()->parent()->busy(); }));
        settle();
        EXPECT_FALSE(ring->ringRect()) << "gone once they came";
        // The form's barrier went with its ring: its button takes the pointer again.
        if (ButtonView* go = viewWith<ButtonView>(QStringLiteral("go"))) {
            const QPoint centre = go->mapTo(shell.get(), go->rect().center());
            QWidget* under = shell->childAt(centre);
            EXPECT_TRUE(under == go || go->isAncestorOf(under));
        }
    }
}

} // namespace
} // namespace vyn
