// The form view: the form's box with the busy overlay over it, the question before a page with unsaved
// answers is left, and bringing a field into view.

#include "widgets/form/form_fixture.h"

#include "event/event_manager.h"
#include "phrase/phrases.h"
#include "support/view_host.h"
#include "views/layout_views.h"
#include "widgets/busy/busy_view.h"
#include "widgets/form/form_view.h"
#include "widgets/framework/framework_view.h"
#include "views/interaction_views.h"
#include "views/scroll_view.h"
#include "widgets/framework/page_services.h"
#include "widgets/gesture/interaction_elements.h"
#include "widgets/input/input_view.h"
#include "widgets/pager/pager_elements.h"
#include "widgets/pager/pager_model.h"
#include "widgets/pager/pager_view.h"
#include "widgets/tabview/tab_elements.h"
#include "widgets/tabview/tab_model.h"
#include "widgets/tabview/tab_view.h"
#include "widgets/text/text_view.h"

#include <QTest>

namespace vyn::test {
namespace {

/// Answers every dialog with the next scripted button index, recording what it was asked.
class ScriptedDialogs final : public IPageServices {
public:
    // Constructing the object installs it as the page services and destroying it sets them back to
    // null. As a fixture member it is in place before SetUp and stays until after TearDown.
    ScriptedDialogs() { PageServices::setInstance(this); }
    ~ScriptedDialogs() override { PageServices::setInstance(nullptr); }
    QCoro::Task<std::optional<int>> showDialog(QObject*, Value buttons, std::optional<QString>,
                                               std::optional<QString> title, QString type) override {
        // The button labels are flattened into one line, so a test can compare the whole question
        // as text. The title "Save before exiting?", the type "info" and the buttons Yes and No
        // are recorded as "Save before exiting? [info] Yes/No".
        QStringList labels;
        for (const Value& b : buttons.asList())
            labels.append(b.toText());
        asked.append(title.value_or(QString()) + QStringLiteral(" [") + type + QStringLiteral("] ") +
                     labels.join(QLatin1Char('/')));
        // Answers are used up from the front, one per dialog. With none left the dialog returns no
        // index, which also keeps takeFirst from running on an empty list.
        co_return answers.isEmpty() ? std::optional<int>() : std::optional<int>(answers.takeFirst());
    }
    // The list grows over the whole test and is not cleared between dialogs, so an exact
    // comparison has to come before the next question is asked.
    QStringList asked;
    QList<int> answers;
};

// Puts a real window on top of the form fixture. A test builds a page from markup, shows it with
// showPage, then drives the models and reads the resulting views back from the window. Dialogs
// raised on the way are answered by the scripted list, which has to be filled before the call that
// asks.
class FormViewTest : public FormTest, protected ViewHost {
protected:
    void SetUp() override {
        FormTest::SetUp();
        registerLayoutViews();
        registerTextViews();
        registerFormViews();
        registerPagerElements();
        registerPagerViews();
        registerTabElements();
        registerTabViews();
        registerInteractionElements();
        registerInteractionViews();
        // The factory is static state of FrameworkModel, not of this fixture, so it outlives the
        // test unless TearDown clears it. With it set, a page that asks for an event manager gets
        // one of its own.
        FrameworkModel::setEventManagerFactory([](FrameworkModel& page) -> std::unique_ptr<IEventManager> {
            return std::make_unique<OwnedEventManager>(page);
        });
        waitForFonts();
    }
    void TearDown() override {
        // The window goes first, while the factory, the phrases and the base fixture its views may
        // use are still in place.
        m_window.reset();
        FrameworkModel::setEventManagerFactory({});
        // One test switches to French. The phrases are a shared instance, so the language is put
        // back here for the tests that follow.
        Phrases::instance().setLanguage(QStringLiteral("EN"));
        FormTest::TearDown();
    }
    // The window is 400 by 400, and the positions checked in the tests below are relative to it.
    FrameworkView* showPage(const std::shared_ptr<FrameworkModel>& page) {
        return showModel<FrameworkView>(page, QSize(400, 400));
    }
    FormView* formView() const {
        // Takes the first form view found, which is enough for pages with one form, and gives null
        // when the window holds none.
        const auto views = findViews<FormView>(m_window.get());
        return views.empty() ? nullptr : views.front();
    }

    ScriptedDialogs dialogs;
};

TEST_F(FormViewTest, TheBusyOverlayCoversTheFormWhileItWorks) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form" height="200" color="#ffffff">
        <INPUT id="a"/></FORM></VYN>)X"));
    showPage(page);
    FormView* view = formView();
    ASSERT_TRUE(view && view->busyView());
    EXPECT_FALSE(view->busyView()->ringRect()) << "hidden while the form rests";
    formOf(page)->setBusy(true);
    // The model changes at once, but the overlay's geometry is read from the view, so a frame has
    // to pass after each setBusy before it is checked.
    frame();
    const auto ring = view->busyView()->ringRect();
    ASSERT_TRUE(ring);
    const auto overlay = view->busyView()->layoutRect();
    const auto form = view->layoutRect();
    // The overlay is compared with the form's laid-out size rather than the 200 in the markup, so
    // the check holds whatever the layout makes of that height.
    EXPECT_EQ(overlay->width, form->width);
    EXPECT_EQ(overlay->height, form->height);
    formOf(page)->setBusy(false);
    frame();
    EXPECT_FALSE(view->busyView()->ringRect());
}

// The quits build on each other. Neither "No" nor closing the dialog saves or drops the answer, so
// the next quit asks again, until "Yes" stores the record and leaves the form clean.
TEST_F(FormViewTest, QuitAsksOnlyWhenThereAreUnsavedAnswers) {
    const auto page =
        framePage(QStringLiteral(R"X(<VYN key="q"><FORM id="form"><INPUT id="a"/></FORM></VYN>)X"));
    showPage(page);
    FormView* view = formView();
    EXPECT_TRUE(run(view->quit())) << "nothing changed: the page closes";
    EXPECT_TRUE(dialogs.asked.isEmpty());

    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    // The script holds button indexes: in the Yes/No question 0 is Yes and 1 is No.
    dialogs.answers = {1};
    EXPECT_TRUE(run(view->quit())) << "No: closes without saving";
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("Save before exiting? [info] Yes/No")});
    EXPECT_FALSE(recordOf(page));

    // An index of -1 belongs to no button and stands for closing the dialog. Unlike "No", it must
    // make quit return false.
    dialogs.answers = {-1};
    EXPECT_FALSE(run(view->quit())) << "closing the dialog keeps the page";
    EXPECT_FALSE(recordOf(page));

    dialogs.answers = {0};
    EXPECT_TRUE(run(view->quit())) << "Yes: saves, then closes";
    // This has to be an ASSERT, because the next line dereferences the record.
    ASSERT_TRUE(recordOf(page));
    EXPECT_EQ(recordOf(page)->data().asMap().value(QStringLiteral("a")), Value(QStringLiteral("x")));
    EXPECT_FALSE(formOf(page)->dirty());
}

// The field "must" is mandatory and left empty, so choosing Yes starts a save that cannot finish.
// Quit then has to return false, since closing the page would lose the answer in "a".
TEST_F(FormViewTest, YesKeepsThePageWhenTheAnswersCannotBeSaved) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form"><INPUT id="a"/>
        <INPUT id="must" mandatory="true"/></FORM></VYN>)X"));
    showPage(page);
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    // The language changes after the page is shown, so the French text below proves that the
    // question and its buttons are looked up when quit runs.
    Phrases::instance().setLanguage(QStringLiteral("FR"));
    dialogs.answers = {0};
    EXPECT_FALSE(run(formView()->quit()));
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("(FR) Save before exiting? [info] Oui/Non")});
    EXPECT_FALSE(recordOf(page));
    EXPECT_EQ(toasts.size(), 1) << "the mandatory warning";
}

// The field "deep" is on the second page of a pager that is itself on the second page of another,
// so showing it takes two moves. "later" is empty and mandatory too, but comes second and must not
// win.
TEST_F(FormViewTest, ValidationBringsTheFirstFailedFieldIntoView) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <PAGER id="outer" height="300">
          <PAGE><TEXT value="first"/></PAGE>
          <PAGE><PAGER id="inner" height="250">
            <PAGE><TEXT value="inner first"/></PAGE>
            <PAGE><INPUT id="deep" mandatory="true"/></PAGE>
          </PAGER></PAGE>
        </PAGER>
        <INPUT id="later" mandatory="true"/>
    </FORM></VYN>)X"));
    showPage(page);
    // The call yields true even though two mandatory fields are empty, so the outcome is read from
    // the pagers and the views instead.
    EXPECT_TRUE(run(formOf(page)->validate()));
    frame();
    frame();
    const auto pagerOf = [&](const QString& id) { return find<PagerModel>(page.get(), id); };
    ASSERT_TRUE(pagerOf(QStringLiteral("outer")) && pagerOf(QStringLiteral("inner")));
    // Pager pages count from 1, so 2 is the second page. Tab indexes in the next test count from
    // 0.
    EXPECT_EQ(pagerOf(QStringLiteral("outer"))->currentpage(), 2) << "both pagers move, nearest first";
    EXPECT_EQ(pagerOf(QStringLiteral("inner"))->currentpage(), 2);
    const auto inputs = findViews<InputView>(m_window.get());
    // The page has more than one input, so the view is picked by its model's id, and the iterator
    // is checked before it is dereferenced.
    const auto deep = std::find_if(inputs.begin(), inputs.end(),
                                   [](InputView* v) { return v->model()->id() == QStringLiteral("deep"); });
    ASSERT_NE(deep, inputs.end());
    EXPECT_TRUE((*deep)->isVisibleTo(m_window.get())) << "the field is on screen";
}

// The field lies below a box 900 high, in a scroller only 300 high, on the second tab. Both the
// tab switch and the scroll are needed to see it.
TEST_F(FormViewTest, ValidationShowsTheTabAndScrollsToTheField) {
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <TABVIEW id="tabs" height="380">
          <TAB id="one"><TEXT value="one"/></TAB>
          <TAB id="two"><SCROLLER id="scroll" height="300"><FORM id="form">
            <BOX height="900"/><INPUT id="far" mandatory="true"/>
          </FORM></SCROLLER></TAB>
        </TABVIEW></VYN>)X"));
    showPage(page);
    auto* tabs = find<TabModel>(page.get(), QStringLiteral("tabs"));
    ASSERT_TRUE(tabs);
    // Starting on the first tab makes the later index of 1 the work of the validation.
    tabs->setIndex(Value(qint64(0)));
    frame();
    ASSERT_EQ(tabs->count(), 2) << log->entries.join('\n').toStdString();
    // A tab holds a page of its own, so the form is looked up in that page and not in the outer
    // one.
    FrameworkModel* second = tabs->tabs()[1].page.get();
    ASSERT_TRUE(second);
    auto* form = find<FormModel>(second, QStringLiteral("form"));
    ASSERT_TRUE(form);
    EXPECT_TRUE(run(form->validate()));
    EXPECT_EQ(tabs->index(), 1) << "the tab that holds the field";
    // Gives the field's rectangle in window coordinates, or a null one while no such view exists.
    // It is worked out afresh on each call, because the field moves during the scroll.
    const auto placed = [&] {
        const auto inputs = findViews<InputView>(m_window.get());
        const auto far = std::find_if(inputs.begin(), inputs.end(),
                                      [](InputView* v) { return v->model()->id() == QStringLiteral("far"); });
        return far == inputs.end() ? QRect() : QRect((*far)->mapTo(m_window.get(), QPoint(0, 0)), (*far)->size());
    };
    // The scroller glides to the field (a toolkit animation, on its own timer).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            frame();
            // The null check has to be there: a default QRect has its bottom at -1, which would
            // pass as below 380. The limit is the height of the tab view, inside the 400 high
            // window.
            return !placed().isNull() && placed().bottom() < 380;
        },
        5000))
        << "scrolled into sight: " << placed().top();
}

// A nested form in the middle of a row must not swallow the fields that follow it, so "after" and
// "last" are the ones at stake here.
TEST_F(FormViewTest, ARowFormDrawsTheFieldsAfterANestedForm) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form" layout="row">
        <INPUT id="before"/><FORM id="inner"><INPUT id="in"/></FORM><INPUT id="after"/><INPUT id="last"/>
    </FORM></VYN>)X"));
    showModel<FrameworkView>(page, QSize(1000, 300));
    const QRect window(QPoint(0, 0), m_window->size());
    QStringList drawn;
    for (InputView* view : findViews<InputView>(m_window.get())) {
        const QRect at(view->mapTo(m_window.get(), QPoint(0, 0)), view->size());
        // An input counts as drawn only if it is visible, has a size and lies wholly inside the
        // window. One that was pushed past the right edge would be missing from the list.
        if (view->isVisibleTo(m_window.get()) && !at.isEmpty() && window.contains(at))
            drawn.append(view->model()->id());
    }
    // Sorting makes the comparison independent of the order in which the views are found, so this
    // test says nothing about their order in the row.
    drawn.sort();
    EXPECT_EQ(drawn, (QStringList{"after", "before", "in", "last"}));
}

TEST_F(FormViewTest, AnInvisibleFormDrawsNothingYetWorks) {
    const auto page =
        framePage(QStringLiteral(R"X(<VYN><FORM id="form" visible="false"><FIELD id="f" value="v"/>
        </FORM></VYN>)X"));
    showPage(page);
    ASSERT_TRUE(formView());
    // The form view itself exists, but an invisible form gets no busy overlay.
    EXPECT_FALSE(formView()->busyView());
    // Any one of three states passes: the view is hidden, it has no layout rectangle, or its
    // height is zero.
    EXPECT_FALSE(formView()->isVisible() && formView()->layoutRect() && formView()->layoutRect()->height > 0);
    // Saving runs on the model alone, so the hidden form still stores the value its field got from
    // the markup.
    EXPECT_TRUE(run(formOf(page)->save()));
    EXPECT_EQ(recordOf(page)->data().asMap().value(QStringLiteral("f")), Value(QStringLiteral("v")));
}

} // namespace
} // namespace vyn::test
