// The file picker: the extensions it offers, a picked file filed in the scope and published as a row,
// a second pick replacing the first, a dismissed or cancelled pick, and its functions.

#include "datasources/data_source_fixture.h"

#include "observable/scope.h"
#include "platform/picker_dialogs.h"
#include "widgets/filepicker/filepicker_model.h"
#include "widgets/form/form_elements.h"

#include <QFile>

#include <coroutine>
#include <deque>
#include <vector>

namespace vyn::test {
namespace {

/// A file dialog that answers the queued paths and remembers the extensions it was asked for.
class QueuedFileDialog final : public IPickerDialogs {
public:
    // Dates, ranges and times are answered as dismissed at once, without touching the queue or the
    // record of questions.
    QCoro::Task<std::optional<QDate>> pickDate(DatePickRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickRange(DatePickRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QTime>> pickTime(TimePickRequest) override { co_return std::nullopt; }
    // Notes the extensions first, then waits if dialogs are held, and takes a path only after
    // that. A held dialog therefore already counts as asked, and it reads the queue as it stands
    // when answered. An empty queue means the user dismissed the dialog.
    QCoro::Task<std::optional<QString>> pickFile(QStringList extensions) override {
        asked.push_back(extensions);
        co_await Open{*this};
        if (paths.empty())
            co_return std::nullopt;
        const std::optional<QString> next = paths.front();
        paths.pop_front();
        co_return next;
    }
    /// Answers the dialogs held open, in order.
    void answer() {
        // Cleared before anything resumes, so a dialog opened by a resumed coroutine does not wait
        // again.
        held = false;
        // The handles move to a local list because a resumed coroutine may run code that adds to
        // m_open, which would upset a loop over it.
        const auto waiting = std::move(m_open);
        m_open.clear();
        for (auto handle : waiting)
            handle.resume();
    }
    // A nullopt in the queue dismisses its dialog, just as an empty queue does.
    std::deque<std::optional<QString>> paths;
    // One entry for each file dialog opened, so its size counts the openings.
    std::vector<QStringList> asked;
    /// Dialogs stay open until `answer`.
    bool held = false;

private:
    // Awaiting this goes straight on while held is false; otherwise it parks the coroutine's
    // handle in m_open until answer resumes it.
    struct Open {
        QueuedFileDialog& dialog;
        bool await_ready() const noexcept { return !dialog.held; }
        void await_suspend(std::coroutine_handle<> handle) { dialog.m_open.push_back(handle); }
        void await_resume() const noexcept {}
    };
    std::vector<std::coroutine_handle<>> m_open;
};

// Puts the queued dialog in place of the real ones and records events as "id: text". Both are
// installed after the base set-up.
class FilepickerTest : public DataSourceTest {
protected:
    void SetUp() override {
        DataSourceTest::SetUp();
        registerFormElements();
        PickerDialogs::setInstance(&dialog);
        WidgetRuntime::setEventRunner(
            [this](WidgetModel& model, std::shared_ptr<Observable> event) -> QCoro::Task<bool> {
                const QString text = event->get().text().value_or(QString());
                events.append(model.id() + QStringLiteral(": ") + text);
                // The text no() is the one event that answers false, which lets a test cancel from
                // its markup.
                co_return text != QLatin1String("no()");
            });
    }
    void TearDown() override {
        // The dialog is a member of this fixture, so the global pointer to it is dropped before
        // the fixture goes away.
        PickerDialogs::setInstance(nullptr);
        DataSourceTest::TearDown();
    }
    // The file is closed, and its bytes flushed, when out leaves scope at the return, so a picker
    // sees the full size.
    QString fileOf(const QString& name, const QByteArray& bytes) {
        const QString path = root.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    // Lists the keys of the scope's file table, which shows both what was filed and what was taken
    // out again.
    static QStringList fileKeys(const FilepickerModel* picker) {
        QStringList out;
        for (const auto& entry : picker->scope()->files())
            out.append(entry.first);
        return out;
    }

    QueuedFileDialog dialog;
};

// Parts are trimmed and lose their leading dot, but keep their case and even their emptiness:
// "jpg,,png" gives three parts, the middle one empty. No attribute gives no list, which reaches
// the dialog as an empty one.
TEST_F(FilepickerTest, AllowNamesTheExtensionsOffered) {
    struct Case {
        std::optional<QString> allow;
        std::optional<QStringList> list;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(".pdf, .PNG"), QStringList{"pdf", "PNG"}},
        {QStringLiteral("jpg,,png"), QStringList{"jpg", "", "png"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilepickerModel::acceptedExtensions(c.allow), c.list)
            << c.allow.value_or("<none>").toStdString();

    auto* picker = build<FilepickerModel>(QStringLiteral(R"X(<FILEPICKER id="fp" allow=".jpg,.png"/>)X"));
    ASSERT_TRUE(picker);
    // Nothing is queued, so both pickers are dismissed; the extensions they asked for are all that
    // counts here.
    run(picker->start());
    auto* any = build<FilepickerModel>(QStringLiteral(R"X(<FILEPICKER id="any"/>)X"));
    run(any->start());
    ASSERT_EQ(dialog.asked.size(), 2u);
    EXPECT_EQ(dialog.asked[0], (QStringList{"jpg", "png"}));
    EXPECT_TRUE(dialog.asked[1].isEmpty()) << "every file";
}

TEST_F(FilepickerTest, APickedFileIsFiledAndPublishedAndASecondReplacesIt) {
    auto* picker = build<FilepickerModel>(QStringLiteral(R"X(<FILEPICKER id="fp" ondismissed="gone()"/>)X"));
    ASSERT_TRUE(picker);
    const QString notes = fileOf(QStringLiteral("notes.txt"), "twelve bytes");
    const QString scan = fileOf(QStringLiteral("scan.pdf"), QByteArray(300, 'p'));
    dialog.paths = {notes};
    EXPECT_TRUE(run(picker->start()));
    // Lets pending work finish before the rows are read.
    settle();
    ASSERT_TRUE(picker->rows());
    const ValueMap& row = picker->rows()->at(0).asMap();
    EXPECT_EQ(row.value(QStringLiteral("name")), Value(QStringLiteral("notes.txt")));
    EXPECT_EQ(row.value(QStringLiteral("type")), Value(QStringLiteral("text/plain")));
    // The text "twelve bytes" written above is 12 characters long, one byte each.
    EXPECT_EQ(row.value(QStringLiteral("size")), Value(qint64(12)));
    // The row carries the same key under which the file is filed in the scope, so one leads to the
    // other.
    EXPECT_EQ(row.value(QStringLiteral("file")), Value(QStringLiteral("file:") + notes));
    EXPECT_EQ(fileKeys(picker), QStringList{QStringLiteral("file:") + notes});

    dialog.paths = {scan};
    // The function name is accepted with spaces around it and in mixed case, and launch opens the
    // dialog as start does.
    EXPECT_TRUE(run(picker->execute(QStringLiteral("fp"), QStringLiteral(" Launch "), Value())).toBool());
    settle();
    EXPECT_EQ(fileKeys(picker), QStringList{QStringLiteral("file:") + scan})
        << "the first file leaves the table";
    ASSERT_EQ(picker->rowcount(), 1);
    EXPECT_EQ(picker->rows()->at(0).asMap().value(QStringLiteral("extension")), Value(QStringLiteral("pdf")));

    // Dismissed: ondismissed runs, the rows stay.
    events.clear();
    // The queue is empty by now, so the dialog answers nothing. A dismissal still makes start
    // answer true; false is kept for a cancelled or refused start.
    EXPECT_TRUE(run(picker->start()));
    EXPECT_EQ(events, QStringList{QStringLiteral("fp: gone()")});
    EXPECT_EQ(picker->rowcount(), 1);
    EXPECT_EQ(picker->picked()->name(), QStringLiteral("scan.pdf"));

    // A path that is no file counts as dismissed.
    dialog.paths = {root.filePath(QStringLiteral("missing.txt"))};
    run(picker->start());
    // Two since the list was cleared: the dismissal before and this missing file.
    EXPECT_EQ(events.size(), 2);

    run(picker->execute(QStringLiteral("fp"), QStringLiteral("clear"), Value()));
    EXPECT_FALSE(picker->rows()) << "clear goes to the data source";
}

TEST_F(FilepickerTest, AnOnstartThatAnswersFalseCancels) {
    auto* picker = build<FilepickerModel>(QStringLiteral(R"X(<FILEPICKER id="fp" onstart="no()"/>)X"));
    ASSERT_TRUE(picker);
    // A path is waiting, so a dialog opened by mistake would show up as a row as well.
    dialog.paths = {fileOf(QStringLiteral("a.txt"), "a")};
    EXPECT_FALSE(run(picker->start()));
    EXPECT_TRUE(dialog.asked.empty()) << "the dialog never opened";
    EXPECT_EQ(picker->rowcount(), 0);
}

TEST_F(FilepickerTest, APressWhileItsDialogIsOpenOpensNoOther) {
    auto* picker = build<FilepickerModel>(QStringLiteral(R"X(<FILEPICKER id="fp" ondismissed="gone()"/>)X"));
    ASSERT_TRUE(picker);
    dialog.paths = {fileOf(QStringLiteral("a.txt"), "a")};
    dialog.held = true;
    std::optional<bool> first;
    std::optional<Value> second;
    // The task starts at once and runs until the held dialog suspends it, leaving out unset. Task
    // and target are parameters, not captures, because the lambda object is gone by the time the
    // coroutine resumes.
    [](QCoro::Task<bool> task, std::optional<bool>& out) -> QCoro::Task<> {
        out = co_await task;
    }(picker->start(), first);
    // The second click of a double click, by the event string's function.
    [](QCoro::Task<Value> task, std::optional<Value>& out) -> QCoro::Task<> {
        out = co_await task;
    }(picker->execute(QStringLiteral("fp"), QStringLiteral("start"), Value()), second);
    EXPECT_EQ(dialog.asked.size(), 1u) << "a second dialog opened";
    // The second press has already finished with false while the first is still waiting, so it
    // neither queues up nor joins the open dialog.
    EXPECT_EQ(second, Value(false));
    EXPECT_FALSE(first);

    dialog.answer();
    settle();
    EXPECT_EQ(first, true);
    EXPECT_EQ(picker->rowcount(), 1);
    EXPECT_TRUE(events.isEmpty()) << "the press left alone dismissed nothing";
    // Once the dialog has answered, a press opens it again.
    EXPECT_TRUE(run(picker->start()));
    EXPECT_EQ(dialog.asked.size(), 2u);
}

} // namespace
} // namespace vyn::test
