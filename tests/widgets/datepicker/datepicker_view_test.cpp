// The date picker: what each type writes for a pick in its pattern, what the dialogs are given, dismissed
// dialogs, and the field on screen: a tap that picks, a long press that copies, a locked field.

#include "widgets/input/field_view_fixture.h"

#include "platform/picker_dialog.h"
#include "platform/picker_dialogs.h"
#include "platform/platform_fakes.h"
#include "platform/platform_services.h"
#include "views/view_theme.h"
#include "widgets/datepicker/datepicker_model.h"
#include "widgets/datepicker/datepicker_view.h"

#include <QCalendarWidget>
#include <QCoroTask>
#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <deque>

namespace vyn::test {
namespace {

/// Pickers that answer what the test queued, and remember what they were asked.
class QueuedPickers final : public IPickerDialogs {
public:
    // Notes the request before answering, so a dismissed dialog is recorded too. Nothing is
    // awaited here: the answer is ready at once and no event loop has to turn for it.
    QCoro::Task<std::optional<QDate>> pickDate(DatePickRequest request) override {
        asked.append(QStringLiteral("date"));
        dateRequests.push_back(request);
        co_return take(dates);
    }
    // Shares dateRequests with pickDate() but answers from its own queue.
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickRange(DatePickRequest request) override {
        asked.append(QStringLiteral("range"));
        dateRequests.push_back(request);
        co_return take(ranges);
    }
    QCoro::Task<std::optional<QTime>> pickTime(TimePickRequest request) override {
        asked.append(QStringLiteral("time"));
        timeRequests.push_back(request);
        co_return take(times);
    }
    // Answers as if dismissed and leaves no trace in `asked`.
    QCoro::Task<std::optional<QString>> pickFile(QStringList) override { co_return std::nullopt; }

    // Takes the next answer off a queue. An empty queue gives the same result as a queued
    // std::nullopt, a dismissed dialog, so a test that wants a dismissal may queue nothing.
    template <class T> static std::optional<T> take(std::deque<std::optional<T>>& queue) {
        if (queue.empty())
            return std::nullopt;
        // Copied out before pop_front(), which destroys the element that front() refers to.
        std::optional<T> next = queue.front();
        queue.pop_front();
        return next;
    }

    // In the three queues an entry with a value is a pick and std::nullopt is a dismissal.
    std::deque<std::optional<QDate>> dates;
    std::deque<std::optional<std::pair<QDate, QDate>>> ranges;
    std::deque<std::optional<QTime>> times;
    // The kinds of dialog in the order they were opened, which is how a test tells "date,time"
    // from a date alone.
    QStringList asked;
    std::vector<DatePickRequest> dateRequests;
    std::vector<TimePickRequest> timeRequests;
};

// Puts the queued pickers and a fake clipboard in the place of the system's for the length of a
// test, and offers models without a window through picker() and views on screen through
// showPicker().
class DatepickerTest : public FieldViewTest {
protected:
    void SetUp() override {
        FieldViewTest::SetUp();
        PickerDialogs::setInstance(&pickers);
        PlatformServices::setClipboard(&clipboard);
    }
    // Both globals point at members of this fixture, so they are reset before those members are
    // destroyed.
    void TearDown() override {
        PickerDialogs::setInstance(nullptr);
        PlatformServices::setClipboard(nullptr);
        FieldViewTest::TearDown();
    }
    // Blocks until the task has finished, with the event loop turning meanwhile, so the checks
    // after it see the final state.
    static void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    static Value run(QCoro::Task<Value> task) { return QCoro::waitFor(std::move(task)); }
    // Builds the element without showing it. The model is also kept in m_models, so it stays alive
    // when the test lets go of its own pointer. A failed cast is reported with its markup and
    // yields null.
    std::shared_ptr<DatepickerModel> picker(const QString& xml) {
        auto model = std::dynamic_pointer_cast<DatepickerModel>(build(xml));
        EXPECT_TRUE(model) << xml.toStdString();
        m_models.push_back(model);
        return model;
    }
    // The column lets `xml` hold several elements side by side. Only the first picker is returned,
    // or null if there is none; a test that needs the others looks them up itself.
    DatepickerView* showPicker(const QString& xml) {
        WidgetView* root =
            showMarkup(QStringLiteral("<COLUMN>") + xml + QStringLiteral("</COLUMN>"), QSize(400, 200));
        const auto views = findViews<DatepickerView>(root);
        return views.empty() ? nullptr : views.front();
    }
    /// Opens the system's date dialog for March 7th, 2024 between 1990 and 2030, as a picker asks for
    /// it; `answer` holds what it answers once it closes. Yields the dialog shown.
    QDialog* openSystemDialog(SystemPickerDialogs& system, bool yearFirst, const QDate& today,
                              std::optional<std::optional<QDate>>& answer) {
        DatePickRequest request;
        request.first = QDate(1990, 1, 1);
        request.last = QDate(2030, 1, 1);
        request.initial = march7;
        request.today = today;
        request.yearFirst = yearFirst;
        // The lambda captures nothing because a coroutine's captures live in the lambda object,
        // which is gone after this statement. The request is copied into the coroutine, but
        // `system` and `answer` are references and must outlive the dialog. The task starts at
        // once and runs on after its handle is dropped, so the dialog can be looked for right
        // away.
        [](SystemPickerDialogs& dialogs, DatePickRequest asked,
           std::optional<std::optional<QDate>>& out) -> QCoro::Task<> {
            out = co_await dialogs.pickDate(asked);
        }(system, request, answer);
        QDialog* dialog = nullptr;
        // The dialog is not handed out by pickDate(), so it is searched for among the top-level
        // widgets. Hidden dialogs are passed over, and the result is null if none is open.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* open = qobject_cast<QDialog*>(widget); open && open->isVisible())
                dialog = open;
        return dialog;
    }

    QueuedPickers pickers;
    FakeClipboard clipboard;
    // A one-digit day and month, like the one-digit hour and minute below, tell padded patterns
    // from plain ones: 3/7/2024 against 07.03.2024, and 9:5 against 09:05.
    const QDate march7{2024, 3, 7};
    const QTime nineOhFive{9, 5};
};

TEST_F(DatepickerTest, EachTypeWritesThePickInItsPattern) {
    // Needed for the type="Date" row, which asks for a date only yet writes a time: the current
    // one. The hour is written plain and the minute with two digits, as in 2024/3/7 8:04.
    const QTime now = DatepickerModel::now().time();
    const QString nowText =
        QStringLiteral("2024/3/7 %1:%2").arg(now.hour()).arg(now.minute(), 2, 10, QLatin1Char('0'));
    struct Case {
        const char* markup;
        const char* dialogs;
        // Empty stands for nowText, which cannot be written into the table.
        const char* value;
        // The format the model reports after the pick. It need not describe the text: the plain
        // time row writes 9:5 and still reports yMd.
        const char* format;
    } cases[] = {
        {R"(<DATEPICKER id="d"/>)", "date", "3/7/2024", "yMd"},
        {R"(<DATEPICKER id="d" type="year"/>)", "date", "3/7/2024", "yMd"},
        {R"(<DATEPICKER id="d" type="range"/>)", "range", "3/7/2024 - 3/9/2024", "yMd"},
        {R"(<DATEPICKER id="d" type="time"/>)", "time", "9:5", "yMd"},
        {R"(<DATEPICKER id="d" type="datetime"/>)", "date,time", "2024/3/7 9:05", "y/M/d H:mm"},
        {R"(<DATEPICKER id="d" type="rangetime"/>)", "date,time", "2024/3/7 9:05", "y/M/d H:mm"},
        {R"(<DATEPICKER id="d" type="Date"/>)", "date", "", "y/M/d H:mm"},
        {R"(<DATEPICKER id="d" format="dd.MM.yyyy"/>)", "date", "07.03.2024", "dd.MM.yyyy"},
        {R"(<DATEPICKER id="d" type="time" format="HH:mm"/>)", "time", "09:05", "HH:mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        // The list and the queues are set afresh for each row, since a row uses only some of the
        // answers and the leftovers would go to the next one.
        pickers.asked.clear();
        pickers.dates = {march7};
        pickers.ranges = {std::pair{march7, QDate(2024, 3, 9)}};
        pickers.times = {nineOhFive};
        auto model = picker(QString::fromUtf8(c.markup));
        ASSERT_TRUE(model);
        run(model->pick());
        EXPECT_EQ(pickers.asked.join(QLatin1Char(',')), QString::fromUtf8(c.dialogs));
        const QString expected = *c.value ? QString::fromUtf8(c.value) : nowText;
        EXPECT_EQ(model->value(), Value(expected));
        EXPECT_EQ(model->format(), QString::fromUtf8(c.format));
        EXPECT_TRUE(model->dirty()) << "a pick is the user's answer";
        EXPECT_TRUE(model->touched());
        EXPECT_FALSE(model->picking());
    }
    // The written date reads back: reopening starts from it.
    auto model = picker(QStringLiteral(R"(<DATEPICKER id="d" value="3/7/2024"/>)"));
    // Dismissed on purpose: only the request matters here, and it is recorded all the same.
    pickers.dates = {std::nullopt};
    run(model->pick());
    EXPECT_EQ(pickers.dateRequests.back().initial, march7);
    EXPECT_FALSE(pickers.dateRequests.back().yearFirst);
}

TEST_F(DatepickerTest, DialogsGetTheBoundsAndTheStoredTime) {
    // Bounds that are missing or unreadable are counted from the current year: in 2024 they would
    // run from January 1st, 1924 to January 1st, 2034.
    const int year = DatepickerModel::now().date().year();
    auto bounded = picker(QStringLiteral(
        R"(<DATEPICKER id="a" type="yeartime" mode="input" oldest="1/2/2020" newest="12/31/2030"/>)"));
    // No answer is queued, so the date dialog counts as dismissed, and the time dialog that would
    // follow for this type must not open.
    run(bounded->pick());
    ASSERT_EQ(pickers.dateRequests.size(), 1u);
    EXPECT_EQ(pickers.dateRequests[0].first, QDate(2020, 1, 2));
    EXPECT_EQ(pickers.dateRequests[0].last, QDate(2030, 12, 31));
    EXPECT_EQ(pickers.dateRequests[0].entry, PickerEntry::inputOnly);
    EXPECT_TRUE(pickers.dateRequests[0].yearFirst);
    EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("date")}) << "a dismissed date opens no time dialog";
    EXPECT_FALSE(bounded->dirty());

    // The delimiter X is needed because the markup contains )" after x(, which would end a plain
    // raw string.
    auto unreadable =
        picker(QStringLiteral(R"X(<DATEPICKER id="b" mode="gui" oldest="soon" onchange="x()"/>)X"));
    run(unreadable->pick());
    EXPECT_EQ(pickers.dateRequests[1].first, QDate(year - 100, 1, 1));
    EXPECT_EQ(pickers.dateRequests[1].last, QDate(year + 10, 1, 1));
    EXPECT_EQ(pickers.dateRequests[1].entry, PickerEntry::calendarOnly);
    EXPECT_TRUE(runtime.runs.isEmpty()) << "dismissing runs no onchange";

    // The unpadded 9:5 that a time pick writes has to be read back as 9:05. The mode bothinput
    // starts on the input but is a different entry from inputOnly, which mode="input" gives.
    auto stored = picker(QStringLiteral(R"(<DATEPICKER id="c" type="time" value="9:5" mode="bothinput"/>)"));
    run(stored->pick());
    EXPECT_EQ(pickers.timeRequests.back().initial, nineOhFive);
    EXPECT_EQ(pickers.timeRequests.back().entry, PickerEntry::input);
    EXPECT_EQ(stored->value(), Value(QStringLiteral("9:5"))) << "dismissed: unchanged";

    auto broken = picker(QStringLiteral(R"(<DATEPICKER id="e" type="time" value="teatime"/>)"));
    // Counted just before the pick, so the growth checked below comes from the unreadable time and
    // not from building the model.
    const qsizetype errors = log->entries.size();
    run(broken->pick());
    EXPECT_EQ(broken->value(), Value(QString())) << "an unreadable time is cleared before the dialog opens";
    EXPECT_GT(log->entries.size(), errors);
}

TEST_F(DatepickerTest, ATapPicksALongPressCopiesAndALockedFieldOnlyCopies) {
    DatepickerView* view =
        showPicker(QStringLiteral(R"X(<DATEPICKER id="d" hint="When?" onchange="picked()"/>)X"));
    ASSERT_TRUE(view);
    // The hint is not part of the text, which stays empty until something is picked.
    EXPECT_EQ(view->text(), QString());
    EXPECT_EQ(view->iconName(), QStringLiteral("calendar_today"));
    pickers.dates = {march7};
    const QPoint middle = view->fieldRect()->center().toPoint();
    QTest::mouseClick(view, Qt::LeftButton, {}, middle);
    // Lets the pick reach the view and onchange run before either is checked.
    frame();
    EXPECT_EQ(view->text(), QStringLiteral("3/7/2024"));
    EXPECT_EQ(runtime.runs, QStringList{QStringLiteral("d: picked()")}) << "a pick runs onchange once";
    EXPECT_TRUE(view->datepicker()->dirty());

    // A value set from outside runs onchange once too.
    view->datepicker()->setValue(Value(QStringLiteral("3/8/2024")));
    frame();
    EXPECT_EQ(runtime.runs.size(), 2);
    EXPECT_EQ(view->text(), QStringLiteral("3/8/2024"));

    // Closes the first window; `view` must not be used from here on.
    m_window.reset();
    DatepickerView* locked =
        showPicker(QStringLiteral(R"(<DATEPICKER id="l" type="time" value="7:30" editable="false"/>)"));
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->iconName(), QStringLiteral("access_time"));
    pickers.asked.clear();
    const QPoint inside = locked->fieldRect()->center().toPoint();
    QTest::mouseClick(locked, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(pickers.asked.isEmpty()) << "a locked field opens nothing";
    QTest::mousePress(locked, Qt::LeftButton, {}, inside);
    // The fixture's clock is moved by hand, 10 ms past the long press limit, between press and
    // release. The earlier click on the same spot was short and so counted as a tap.
    clock.advance(DatepickerView::kLongPressMs + 10);
    QTest::mouseRelease(locked, Qt::LeftButton, {}, inside);
    EXPECT_EQ(clipboard.text(), QStringLiteral("7:30"));
    // The release that ends a long press is not taken for a tap as well.
    EXPECT_TRUE(pickers.asked.isEmpty());
}

TEST_F(DatepickerTest, AFieldThatHoldsTheFocusShowsTheFocusColour) {
    DatepickerView* view =
        showPicker(QStringLiteral(R"X(<DATEPICKER id="d" editable="false" value="1/2/2003"/>
        <DATEPICKER id="e" editable="false" error="true" errortext="Too late"/>)X"));
    ASSERT_TRUE(view);
    // showPicker() returned only the first field, so both are fetched from the window; the second
    // is the one with the error.
    const auto views = findViews<DatepickerView>(m_window.get());
    ASSERT_EQ(views.size(), 2u);
    DatepickerView* failing = views[1];
    const QColor focus = ViewTheme::color(QStringLiteral("primary"));
    const QColor outline = ViewTheme::color(QStringLiteral("outline"));
    const QColor error = ViewTheme::color(QStringLiteral("error"));
    EXPECT_EQ(view->borderColor(), outline);
    EXPECT_EQ(failing->borderColor(), error);

    // A tap takes the focus, also on a field that opens nothing.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->fieldRect()->center().toPoint());
    frame();
    // Without the focus, the colour checks that follow would say nothing about it.
    ASSERT_TRUE(view->hasFocus());
    EXPECT_EQ(view->borderColor(), focus);
    QTest::mouseClick(failing, Qt::LeftButton, {}, failing->fieldRect()->center().toPoint());
    frame();
    EXPECT_EQ(failing->borderColor(), focus) << "the focus shows over the error";
    EXPECT_EQ(view->borderColor(), outline) << "the field that lost the focus";
    // With the focus gone the error colour returns: the focus only covered it.
    failing->clearFocus();
    frame();
    EXPECT_EQ(failing->borderColor(), error);
}

TEST_F(DatepickerTest, TheStartFunctionPicks) {
    auto model = picker(QStringLiteral(R"(<DATEPICKER id="d"/>)"));
    pickers.dates = {march7};
    // The function name is matched without regard to case or surrounding spaces, and it goes
    // through the same pick, so the queued date ends up as the value.
    run(model->execute(QStringLiteral("d"), QStringLiteral(" Start "), Value()));
    EXPECT_EQ(model->value(), Value(QStringLiteral("3/7/2024")));
}

TEST_F(DatepickerTest, TheSystemDateDialogOpensOnTheYearsWhenAskedAndMarksToday) {
    // A different day from the initial March 7th, so the bold format belongs to today and not to
    // the day selected at the start.
    const QDate today(2025, 6, 1);
    for (const bool yearFirst : {true, false}) {
        SCOPED_TRACE(yearFirst);
        SystemPickerDialogs system;
        // The outer optional tells whether the dialog has answered at all, the inner one whether
        // the answer is a date or a dismissal.
        std::optional<std::optional<QDate>> answer;
        QDialog* dialog = openSystemDialog(system, yearFirst, today, answer);
        ASSERT_TRUE(dialog);
        auto* calendar = dialog->findChild<QCalendarWidget*>();
        ASSERT_TRUE(calendar);
        EXPECT_EQ(calendar->dateTextFormat(today).fontWeight(), QFont::Bold) << "today is marked";
        auto* years = dialog->findChild<QListWidget*>();
        if (yearFirst) {
            ASSERT_TRUE(years && years->isVisible());
            EXPECT_FALSE(calendar->isVisible()) << "the years come first";
            ASSERT_TRUE(years->currentItem());
            EXPECT_EQ(years->currentItem()->text(), QStringLiteral("2024"));
            const auto found = years->findItems(QStringLiteral("2026"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            // An item outside the visible part of the list cannot be clicked, so it is scrolled
            // into view first. The click goes to the viewport because visualItemRect() is given in
            // its coordinates.
            years->scrollToItem(found.front());
            QTest::mouseClick(years->viewport(), Qt::LeftButton, {},
                              years->visualItemRect(found.front()).center());
            EXPECT_TRUE(calendar->isVisible()) << "then the days of the year chosen";
            EXPECT_EQ(calendar->yearShown(), 2026);
        } else {
            // Passes both when there is no list of years and when there is one that is hidden.
            EXPECT_FALSE(years && years->isVisible());
            EXPECT_TRUE(calendar->isVisible());
        }
        dialog->accept();
        // The waiting coroutine resumes through the event loop. The limit of 50 rounds turns a
        // dialog that never answers into a failed check instead of a hang.
        for (int i = 0; i < 50 && !answer; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(answer);
        // Choosing a year changes the year alone: March 7th, 2024 becomes March 7th, 2026.
        EXPECT_EQ(*answer, yearFirst ? QDate(2026, 3, 7) : march7);
    }
}

TEST_F(DatepickerTest, TheSystemDateDialogTakesTheKeyboard) {
    // Enter on a day picks it; Enter on a year picks that year, as a click on it would show it.
    struct Case {
        bool yearFirst;
        // One step from the initial date: Left goes to March 6th, 2024 in the calendar, Down goes
        // from 2024 to 2025 in the list and keeps month and day.
        Qt::Key key;
        QDate picked;
    };
    for (const Case& c :
         {Case{false, Qt::Key_Left, march7.addDays(-1)}, Case{true, Qt::Key_Down, QDate(2025, 3, 7)}}) {
        SCOPED_TRACE(c.yearFirst);
        SystemPickerDialogs system;
        std::optional<std::optional<QDate>> answer;
        QDialog* dialog = openSystemDialog(system, c.yearFirst, QDate(2025, 6, 1), answer);
        ASSERT_TRUE(dialog);
        // The dialog goes once it has answered.
        const QPointer<QDialog> shown(dialog);
        // A widget gets the keyboard focus only in the active window, so the dialog is activated
        // before setFocus().
        QApplication::setActiveWindow(dialog);
        // The calendar passes its focus to an inner view, and the keys have to be sent there; the
        // list of years takes them itself.
        QWidget* list = c.yearFirst ? static_cast<QWidget*>(dialog->findChild<QListWidget*>())
                                    : dialog->findChild<QCalendarWidget*>()->focusProxy();
        ASSERT_TRUE(list);
        list->setFocus();
        QTest::keyClick(list, c.key);
        // The only thing that confirms the choice: accept() is not called here, so an answer
        // proves that Enter closed the dialog.
        QTest::keyClick(list, Qt::Key_Return);
        for (int i = 0; i < 50 && !answer; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(answer) << "the dialog is still open";
        EXPECT_EQ(*answer, c.picked);
        // The guarded pointer turns null once the dialog is deleted; one that is still open is
        // closed so that the next pass does not find it.
        if (shown && shown->isVisible())
            shown->reject();
    }
}

} // namespace
} // namespace vyn::test
