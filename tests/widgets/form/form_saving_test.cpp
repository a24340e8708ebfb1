// Validation, saving into the template and the FORM record, completion and posting.

#include "widgets/form/form_fixture.h"

#include "observable/observables/boolean_observable.h"
#include "postmaster/post_master.h"
#include "template/template_manager.h"
#include "widgets/timer/alarm_model.h"

#include <QDateTime>
#include <QFile>

namespace vyn::test {
namespace {

// Adds the exact stamp text that written answers carry, so tests can compare whole elements
// instead of fragments.
class FormSavingTest : public FormTest {
protected:
    /// The "time" attribute written for `epoch`.
    static QString timeOf(qint64 epoch) {
        // The conversion gives local time, so the expected text follows the time zone of the
        // machine and cannot be written as a fixed string.
        return QDateTime::fromMSecsSinceEpoch(epoch).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    // Reads the test clock when called, so it matches an answer only while the clock has not moved
    // since that answer was given. The leading space lets it be joined straight onto the preceding
    // attribute.
    QString stamp() const {
        const qint64 epoch = clock.nowMillis();
        return QStringLiteral(" epoch=\"%1\" time=\"%2\"").arg(epoch).arg(timeOf(epoch));
    }
    // Counts entries equal to the whole text, so the level in front, such as "info: ", has to be
    // part of `entry`.
    int logged(const QString& entry) const { return int(log->entries.count(entry)); }
};

TEST_F(FormSavingTest, ValidationNamesMissingMandatoryFieldsThenAlarmingOnes) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form" mandatory="true">
        <INPUT id="optional" mandatory="false"/>
        <INPUT id="blank" value="   "/>
        <INPUT id="empty"/>
        <INPUT id="given" value="x"><ALARM id="high" error="false" errortext="Too high"/></INPUT>
    </FORM></VYN>)X"));
    FormModel* form = formOf(page);
    // validate() gives back the fields at fault, or an empty optional when the form is valid.
    const auto missing = run(form->validate());
    ASSERT_TRUE(missing);
    QStringList ids;
    for (const auto& field : *missing)
        ids.append(field->fieldModel().id());
    // The form's `mandatory` reaches its fields, and `optional` turns it off for itself. Three
    // spaces count as unfilled, so `blank` is named along with `empty`, in document order.
    EXPECT_EQ(ids, (QStringList{"blank", "empty"}));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Warning There are 2 mandatory fields missing")});
    EXPECT_EQ(fieldOf(page, QStringLiteral("empty"))->returnErrorText(),
              QStringLiteral("This Field is Mandatory"));
    EXPECT_FALSE(fieldOf(page, QStringLiteral("optional"))->error());

    // With both fields filled the mandatory check has nothing left to report, so the alarm raised
    // next is the one reason for validation to fail.
    answer(fieldOf(page, QStringLiteral("blank")), QStringLiteral("a"));
    answer(fieldOf(page, QStringLiteral("empty")), QStringLiteral("b"));
    auto* given = fieldOf(page, QStringLiteral("given"));
    given->alarms().value(QStringLiteral("high"))->errorObservable()->set(Value(true));
    given->returnErrorState(); // as the field's view does when it builds
    const auto alarming = run(form->validate());
    ASSERT_TRUE(alarming);
    ASSERT_EQ(alarming->size(), 1u);
    EXPECT_EQ(alarming->front()->fieldModel().id(), QStringLiteral("given"));
    EXPECT_TRUE(given->validationHasHit());
    EXPECT_EQ(toasts.last(), QStringLiteral("Warning There are 1 fields alarming"));

    // The same two steps in the other direction: the alarm's flag changes, then the field's error
    // state is asked for again before validating.
    given->alarms().value(QStringLiteral("high"))->errorObservable()->set(Value(false));
    given->returnErrorState();
    // False means the optional is empty, that is, the form is valid. The command on the next line
    // turns the same outcome into true.
    EXPECT_FALSE(run(form->validate()));
    EXPECT_EQ(run(form->execute(QString(), QStringLiteral("validate"), Value())), Value(true));
}

TEST_F(FormSavingTest, SaveStoresTheAnswersInTheTemplateAndTheRecord) {
    const auto page = framePage(QStringLiteral(R"X(<VYN key="page1"><FORM id="form">
        <INPUT id="city" meta="m1" field="town"/>
        <INPUT id="note"/>
        <INPUT id="hidden" value="h" post="false"/>
        <INPUT id="pin" type="password"/>
        <INPUT id="code" obscure="true"/>
        <INPUT id="empty"/>
    </FORM>
    <TEXT>left  as
   written</TEXT></VYN>)X"));
    FormModel* form = formOf(page);
    answer(fieldOf(page, QStringLiteral("city")), QStringLiteral("Paris"));
    answer(fieldOf(page, QStringLiteral("note")), QStringLiteral("two\n  lines & <more>"));
    answer(fieldOf(page, QStringLiteral("pin")), QStringLiteral("Secret123"));
    answer(fieldOf(page, QStringLiteral("code")), QStringLiteral("4321"));
    ASSERT_TRUE(form->dirty());

    // Saving leaves the record incomplete but cleans the form. `record` is a copy of what was
    // stored now and serves as the baseline for the second save further down.
    const auto record = run(form->save());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->key(), QStringLiteral("page1"));
    EXPECT_FALSE(record->complete());
    EXPECT_FALSE(form->dirty());
    EXPECT_EQ(logged(QStringLiteral("info: Inserting New form")), 1);

    const QString text = record->templateText().value_or(QString());
    // The clock has not moved since the answer, so stamp() yields the very time written. The
    // comparison also fixes the order of the attributes: id, field, type, meta, then epoch and
    // time.
    EXPECT_TRUE(
        text.contains(QStringLiteral("<ANSWER id=\"city\" field=\"town\" type=\"INPUT\" meta=\"m1\"") +
                      stamp() + QStringLiteral(">Paris</ANSWER>")))
        << text.toStdString();
    // An answer with markup characters goes into a CDATA block, where & and < need no escaping and
    // the line break with its indent is kept.
    EXPECT_TRUE(text.contains(QStringLiteral("<![CDATA[two\n  lines & <more>]]>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<TEXT>left  as\n   written</TEXT>")))
        << "the page's text is not reflowed";
    EXPECT_FALSE(text.contains(QStringLiteral("Secret123"))) << "a password is never kept in the clear";
    // `code` is not of type password; `obscure` alone is enough to keep its text out of the
    // template.
    EXPECT_FALSE(text.contains(QStringLiteral("4321")));
    // `hidden` gets no ANSWER element, yet its value h is in the data map checked below: the
    // template and the data follow different rules.
    EXPECT_FALSE(text.contains(QStringLiteral("<ANSWER id=\"hidden\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("<ANSWER id=\"empty\"")));

    const Value data = record->data();
    ASSERT_TRUE(data.isMap());
    EXPECT_EQ(data.asMap().value(QStringLiteral("city")), Value(QStringLiteral("Paris")));
    EXPECT_EQ(data.asMap().value(QStringLiteral("hidden")), Value(QStringLiteral("h")))
        << "post plays no part";
    // Both concealed fields are left out of the data as well, so their texts reach neither half of
    // the record.
    EXPECT_FALSE(data.asMap().contains(QStringLiteral("pin")));
    EXPECT_FALSE(data.asMap().contains(QStringLiteral("code")));
    EXPECT_FALSE(data.asMap().contains(QStringLiteral("empty")));

    // Reopened from the stored template, every answer comes back exactly.
    const auto reopened = framePage(text);
    // The line break, the two spaces of indent and the markup characters have to survive the full
    // trip through template text and parser.
    EXPECT_EQ(fieldOf(reopened, QStringLiteral("note"))->value(),
              Value(QStringLiteral("two\n  lines & <more>")));
    EXPECT_EQ(fieldOf(reopened, QStringLiteral("city"))->value(), Value(QStringLiteral("Paris")));

    // Saved again, the same record is updated; the second text equals the first.
    clock.advance(5000);
    // Five seconds now lie between the saves, which lets `created` (unchanged) be told from
    // `updated` (exactly 5000 ms later). The answers keep the stamps of when they were given, so
    // moving the clock does not alter the text.
    const auto again = run(form->save());
    ASSERT_TRUE(again);
    EXPECT_EQ(logged(QStringLiteral("info: Updating Form")), 1);
    EXPECT_EQ(again->created(), record->created());
    EXPECT_EQ(again->updated(), record->updated() + 5000);
    // Equal text also shows that a second save replaces the ANSWER elements; appending them would
    // make the template grow with each save.
    EXPECT_EQ(Form::find(QStringLiteral("page1"))->templateText(), text);
}

TEST_F(FormSavingTest, AnEmptiedInputStaysEmptyAfterASave) {
    const auto page = framePage(
        QStringLiteral(R"X(<VYN><FORM id="form"><INPUT id="a" default="start" value=""/></FORM></VYN>)X"));
    auto* input = fieldOf(page, QStringLiteral("a"));
    // An empty `value` attribute gives way to the default when the page is first built, so the
    // field starts at "start".
    EXPECT_EQ(input->value(), Value(QStringLiteral("start")));
    answer(input, QString());
    ASSERT_TRUE(run(formOf(page)->save()));
    // Once the user has emptied the field, the save must not bring the default back.
    EXPECT_EQ(input->value(), Value(QString()));
}

TEST_F(FormSavingTest, ASaveTheStoreRefusesLeavesTheFormDirtyAndSaysSo) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form"><INPUT id="a"/></FORM></VYN>)X"));
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    Database& store = Database::instance();
    // A store whose folder cannot be made: every write fails.
    QFile blocker(root.filePath(QStringLiteral("blocker")));
    // A plain file takes the name that the store would need as a folder, so blocker/hive cannot be
    // created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Database broken;
    EXPECT_FALSE(broken.initialize(root.filePath(QStringLiteral("blocker/hive"))));
    // The failing store is in place for the save alone. It has to be swapped out again before
    // `broken` goes out of scope, and before recordOf() looks through the current store.
    Database::setInstance(&broken);
    EXPECT_EQ(run(formOf(page)->execute(QString(), QStringLiteral("save"), Value())), Value(false));
    Database::setInstance(&store);
    // The answers reached no store, so the form must stay dirty; a clean form would hide that they
    // are unsaved.
    EXPECT_TRUE(formOf(page)->dirty());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Unable to save the form")});
    EXPECT_FALSE(recordOf(page));
}

TEST_F(FormSavingTest, SavesAskedForDuringASaveBecomeOneMore) {
    const auto page =
        framePage(QStringLiteral(R"X(<VYN><FORM id="form"><INPUT id="a" mandatory="true"/></FORM></VYN>)X"));
    FormModel* form = formOf(page);
    // Holds the results of the two requests made inside the toaster. It is declared out here
    // because those coroutines write to it by reference after the toaster has returned.
    std::vector<std::optional<Form>> inner(2);
    // The warning of the first save's validation asks for two more while that save runs.
    System::setToaster([&](const QString& text, int) {
        // Just the first toast triggers the extra saves. Without the check on the count, a later
        // toast would ask for more and spoil the tally.
        toasts.append(text);
        if (toasts.size() > 1)
            return;
        // Filled after the running save has already found the field empty, so that save still
        // fails while the one that follows can succeed.
        answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("now filled"));
        // Called without being awaited, so control comes back here as soon as save() has to wait.
        // The form and the target are parameters, not captures: parameters live in the coroutine's
        // frame, whereas captures would go with the temporary lambda.
        [](FormModel* f, std::optional<Form>& out) -> QCoro::Task<> { out = co_await f->save(); }(form,
                                                                                                  inner[0]);
        [](FormModel* f, std::optional<Form>& out) -> QCoro::Task<> { out = co_await f->save(); }(form,
                                                                                                  inner[1]);
        EXPECT_FALSE(inner[0]) << "the request waits for the running save";
    });
    EXPECT_FALSE(run(form->save())) << "the first save found the field missing";
    // By the time the first save has returned, the follow-up save has finished too and answered
    // both waiting requests.
    ASSERT_TRUE(inner[0]);
    ASSERT_TRUE(inner[1]);
    EXPECT_EQ(inner[0]->key(), inner[1]->key());
    EXPECT_EQ(logged(QStringLiteral("info: Inserting New form")), 1) << "one more save, not two";
    // Together with the single insert above, this shows that both requests shared one write; a
    // second would have logged an update.
    EXPECT_EQ(logged(QStringLiteral("info: Updating Form")), 0);
}

TEST_F(FormSavingTest, AutosaveKeepsADraftWithoutValidating) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form" autosave="true">
        <INPUT id="required" mandatory="true"/><INPUT id="other"/></FORM></VYN>)X"));
    // Answering is all the test does: with autosave on, this alone writes the record. `required`
    // is still empty, so a save that validated would have been refused.
    answer(fieldOf(page, QStringLiteral("other")), QStringLiteral("draft"));
    EXPECT_TRUE(toasts.isEmpty()) << "no warning while the user types";
    const auto record = recordOf(page);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->data().asMap().value(QStringLiteral("other")), Value(QStringLiteral("draft")));
    EXPECT_FALSE(formOf(page)->dirty());
}

TEST_F(FormSavingTest, CompletionWithoutPostSavesAndIsComplete) {
    const auto page = framePage(
        QStringLiteral(R"X(<VYN><FORM id="form" oncomplete="done()"><INPUT id="a"/></FORM></VYN>)X"));
    FormModel* form = formOf(page);
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    // The result tells whether something was delivered, not whether the form is complete. With no
    // post it is false even though completed() turns true, and `oncomplete` does not run.
    EXPECT_FALSE(run(form->complete()));
    EXPECT_TRUE(form->completed());
    EXPECT_TRUE(form->dirty()) << "nothing was delivered to clean it";
    EXPECT_TRUE(events.filter(QStringLiteral("done()")).isEmpty());
    ASSERT_TRUE(recordOf(page));
    EXPECT_TRUE(recordOf(page)->complete()) << "the record is written again complete";
    // One wake of the queue, where a background post leads to at least two.
    EXPECT_EQ(services.queueRuns, 1);
}

TEST_F(FormSavingTest, CompletionPostsThePostingDocumentAndRunsOnComplete) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    // `root` names the outermost element of the posted document. The four inputs cover a plain
    // name, an id that is no legal XML name, a field without an answer, and one kept out of the
    // post.
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <POST id="send" url="submit" root="ANSWERS"/>
        <FORM id="form" post="send" oncomplete="done()">
          <INPUT id="city"/>
          <INPUT id="1st"/>
          <INPUT id="blank" value=""/>
          <INPUT id="off" value="x" post="false"/>
        </FORM></VYN>)X"));
    FormModel* form = formOf(page);
    answer(fieldOf(page, QStringLiteral("city")), QStringLiteral("Paris"));
    answer(fieldOf(page, QStringLiteral("1st")), QStringLiteral("a < b"));
    EXPECT_TRUE(run(form->complete()));
    const auto requests = server.requestsTo(QStringLiteral("/app/submit"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.front().method, QByteArray("POST"));
    // An XML name cannot start with a digit, so 1st is sent as a FIELD element with its id as an
    // attribute, while city becomes an element itself. "a < b" goes into CDATA on a line of its
    // own. `blank` is sent empty and without a stamp because it was not answered, and `off` is
    // left out by post="false".
    EXPECT_EQ(
        QString::fromUtf8(requests.front().body),
        QStringLiteral("<ANSWERS>\n  <city type=\"INPUT\"") + stamp() + QStringLiteral(">Paris</city>\n") +
            QStringLiteral("  <FIELD id=\"1st\" type=\"INPUT\"") + stamp() +
            QStringLiteral(">\n    <![CDATA[a < b]]>\n  </FIELD>\n  <blank type=\"INPUT\"/>\n</ANSWERS>\n"));
    EXPECT_TRUE(form->completed());
    // Unlike completion without a post, a delivery cleans the form.
    EXPECT_FALSE(form->dirty());
    EXPECT_EQ(events.filter(QStringLiteral("done()")).size(), 1);
    ASSERT_TRUE(recordOf(page));
    EXPECT_TRUE(recordOf(page)->complete());
}

TEST_F(FormSavingTest, AnUndeliveredPostLeavesTheFormIncompleteAndDirty) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::error(500));
    const auto page = framePage(QStringLiteral(R"X(<VYN><POST id="send" url="submit"/>
        <FORM id="form" post="send" oncomplete="done()"><INPUT id="a"/></FORM></VYN>)X"));
    FormModel* form = formOf(page);
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    // The server answers 500, so completion fails after the save has already been made: the record
    // exists but is not complete.
    EXPECT_FALSE(run(form->complete()));
    EXPECT_FALSE(form->completed());
    EXPECT_TRUE(form->dirty());
    EXPECT_TRUE(events.filter(QStringLiteral("done()")).isEmpty());
    ASSERT_TRUE(recordOf(page)) << "the answers were saved";
    EXPECT_FALSE(recordOf(page)->complete());

    // Offline in the foreground nothing is sent, and nothing is counted as sent.
    services.online = false;
    // This source is not a background one, so being offline fails the completion instead of
    // queueing the post.
    EXPECT_FALSE(run(form->complete()));
    EXPECT_FALSE(form->completed());
}

TEST_F(FormSavingTest, ABackgroundPostWaitsForTheCompletedRecord) {
    const auto page =
        framePage(QStringLiteral(R"X(<VYN key="bg"><POST id="send" url="submit" background="true"/>
        <FORM id="form" post="send"><INPUT id="a"/></FORM></VYN>)X"));
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    services.online = false;
    // Still offline, but completion succeeds, because putting a background post in the queue
    // counts as delivering it.
    EXPECT_TRUE(run(formOf(page)->complete()));
    // The queued post is filed under the key of the form's record, here the page's key "bg";
    // formPostable() is asked with the same key.
    const std::vector<Post> posts = Post::ofForm(QStringLiteral("bg"));
    ASSERT_EQ(posts.size(), 1u);
    ASSERT_TRUE(recordOf(page));
    EXPECT_TRUE(recordOf(page)->complete());
    EXPECT_TRUE(PostMaster::formPostable(QStringLiteral("bg"))) << "its queued post may go";
    EXPECT_GE(services.queueRuns, 2) << "the queue is woken by the post and by the completed record";
}

TEST_F(FormSavingTest, ASourceWithItsOwnBodyKeepsIt) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    const auto page = framePage(QStringLiteral(R"X(<VYN><POST id="send" url="submit"><BODY>fixed</BODY></POST>
        <FORM id="form" post="send"><INPUT id="a"/></FORM></VYN>)X"));
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    EXPECT_TRUE(run(formOf(page)->complete()));
    ASSERT_EQ(server.requestsTo(QStringLiteral("/app/submit")).size(), 1);
    // The document built from the answers is not used when the source has a BODY of its own.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/app/submit")).front().body, QByteArray("fixed"));
}

TEST_F(FormSavingTest, AnInvalidFormIsNeitherSavedNorCompleted) {
    const auto page =
        framePage(QStringLiteral(R"X(<VYN><FORM id="form"><INPUT id="a" mandatory="true"/></FORM></VYN>)X"));
    EXPECT_EQ(run(formOf(page)->execute(QString(), QStringLiteral("complete"), Value())), Value(false));
    EXPECT_FALSE(formOf(page)->completed());
    EXPECT_FALSE(recordOf(page));
    // The refused path has to lower the busy flag too, or the form would go on looking occupied
    // after a failed validation.
    EXPECT_FALSE(formOf(page)->busy());
}

TEST_F(FormSavingTest, APostIdThatNamesNoSourceFailsTheCompletionAndSendsNothing) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    // The first id names a real source and the second does not, so the test can tell whether the
    // ids are checked before anything goes out.
    const auto page = framePage(QStringLiteral(R"X(<VYN key="typo"><POST id="send" url="submit"/>
        <FORM id="form" post="send,sned" oncomplete="done()"><INPUT id="a"/></FORM></VYN>)X"));
    FormModel* form = formOf(page);
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    EXPECT_FALSE(run(form->complete()));
    // Had the ids been resolved one at a time while sending, the post through "send" would have
    // reached the server before "sned" failed.
    EXPECT_EQ(requestsTo(QStringLiteral("/app/submit")), 0) << "nothing is sent while an id is wrong";
    EXPECT_FALSE(form->completed());
    EXPECT_TRUE(form->dirty()) << "the answers stay unsent";
    EXPECT_TRUE(events.filter(QStringLiteral("done()")).isEmpty());
    ASSERT_TRUE(recordOf(page)) << "the answers were saved";
    EXPECT_FALSE(recordOf(page)->complete());
    EXPECT_EQ(log->entries.filter(QStringLiteral("sned")).size(), 1) << log->entries.join('\n').toStdString();
}

TEST_F(FormSavingTest, ACompletionAskedForWhileOneRunsIsRefused) {
    HttpResponse held = HttpResponse::text("ok");
    // A held answer stays back until release() is called, which keeps the first completion under
    // way for as long as the test needs.
    held.hold = true;
    server.script(QStringLiteral("/app/submit"), held);
    const auto page = framePage(QStringLiteral(R"X(<VYN><POST id="send" url="submit"/>
        <FORM id="form" post="send"><INPUT id="a"/></FORM></VYN>)X"));
    FormModel* form = formOf(page);
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    std::optional<bool> first;
    // Started without waiting for its result; it runs until it must wait and later writes to
    // `first`.
    [](FormModel* f, std::optional<bool>& out) -> QCoro::Task<> { out = co_await f->complete(); }(form, first);
    // Once the server has seen the request, the first completion is certainly in flight, so the
    // second call below really overlaps it.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_FALSE(first) << "the first post is still on its way";
    EXPECT_FALSE(run(form->complete())) << "a second press is refused";
    server.release(QStringLiteral("/app/submit"));
    // Releasing the answer is not enough by itself: the event loop has to run for it to arrive and
    // the coroutine to resume.
    ASSERT_TRUE(waitFor([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    EXPECT_EQ(requestsTo(QStringLiteral("/app/submit")), 1);
    // The earlier script holds its answers, so a plain one replaces it; otherwise the next
    // completion would wait for another release.
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    EXPECT_TRUE(run(form->complete())) << "once done, the form may be sent again";
}

TEST_F(FormSavingTest, TheRecordIsCompleteBeforeOnCompleteRuns) {
    const auto page = framePage(QStringLiteral(R"X(<VYN key="early">
        <POST id="send" url="submit" background="true"/>
        <FORM id="form" post="send" oncomplete="back()"><INPUT id="a"/></FORM></VYN>)X"));
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("x"));
    services.online = false;
    // Optional, so that a handler that did not run can be told from one that ran while the record
    // was still incomplete.
    std::optional<bool> completeWhenRun;
    // The page goes while `oncomplete` runs (a back(), Escape, the program closing).
    WidgetRuntime::setEventRunner([&](WidgetModel&, std::shared_ptr<Observable>) -> QCoro::Task<bool> {
        // Read inside the handler, so a record marked complete only after `oncomplete` would be
        // seen here as incomplete.
        completeWhenRun = recordOf(page) && recordOf(page)->complete();
        // With the page disposed here, the record and the queued post must already be in their
        // final state; the checks below confirm that both outlive the page.
        page->dispose();
        co_return true;
    });
    run(formOf(page)->complete());
    ASSERT_TRUE(completeWhenRun);
    EXPECT_TRUE(*completeWhenRun);
    EXPECT_EQ(Post::ofForm(QStringLiteral("early")).size(), 1u);
    EXPECT_TRUE(PostMaster::formPostable(QStringLiteral("early"))) << "the queued post may go";
}

TEST_F(FormSavingTest, FormsSharingAPageKeepARecordEachAndThePageReopensWithBoth) {
    // What the page kept before its forms had records of their own: reopening prefers what is newer.
    Form(false, Value(), QStringLiteral("pair"), std::nullopt, QStringLiteral("<VYN key=\"pair\"/>"))
        .insert();
    // Puts the forms' records a second after the page's own record, so there is a clear newer side
    // when the page is reopened.
    clock.advance(1000);
    const auto page = framePage(QStringLiteral(R"X(<VYN key="pair">
        <POST id="sendfirst" url="first" background="true"/>
        <FORM id="first" post="sendfirst"><INPUT id="a"/></FORM>
        <FORM id="second"><INPUT id="b"/></FORM></VYN>)X"));
    answer(fieldOf(page, QStringLiteral("a")), QStringLiteral("one"));
    answer(fieldOf(page, QStringLiteral("b")), QStringLiteral("two"));
    services.online = false;
    ASSERT_TRUE(run(formOf(page, QStringLiteral("first"))->complete()));
    // The other form is saved later, unfinished (as leaving the page with "Yes" does).
    ASSERT_TRUE(run(formOf(page, QStringLiteral("second"))->save()));

    // Where forms share a page, each record's key is the page's key, a dot and the form's id. A
    // page with a single form uses the page's key alone, as "page1" and "bg" do above.
    const std::optional<Form> first = Form::find(QStringLiteral("pair.first"));
    const std::optional<Form> second = Form::find(QStringLiteral("pair.second"));
    ASSERT_TRUE(first && second);
    // The data is split by form, although the template text in each record covers the whole page.
    EXPECT_EQ(first->data().asMap().keys(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(second->data().asMap().keys(), QStringList{QStringLiteral("b")});
    EXPECT_TRUE(first->complete());
    EXPECT_FALSE(second->complete());
    // The post carries the key of the form that sent it, so whether it may go depends on that
    // form's record and not on the unfinished one beside it.
    ASSERT_EQ(Post::ofForm(QStringLiteral("pair.first")).size(), 1u);
    EXPECT_TRUE(PostMaster::formPostable(QStringLiteral("pair.first")))
        << "the other form's save does not hold back the post";
    EXPECT_EQ(first->templateText(), second->templateText()) << "both records carry the whole page";

    // Opened again by the page's key, each form shows its own answer.
    const std::optional<QString> saved = TemplateManager::instance().fromDatabase(QStringLiteral("pair"));
    ASSERT_TRUE(saved);
    const auto reopened = framePage(*saved);
    EXPECT_EQ(fieldOf(reopened, QStringLiteral("a"))->value(), Value(QStringLiteral("one")));
    EXPECT_EQ(fieldOf(reopened, QStringLiteral("b"))->value(), Value(QStringLiteral("two")));
}

TEST_F(FormSavingTest, ReopenedFormsShowWhatWasLeftNotTheirDefaults) {
    // Each field is a different way to go wrong on reopening: a default or a written value coming
    // back over an emptied field, an untouched default getting lost, an empty option, and a typed
    // text that is not among the options.
    const QString markup = QStringLiteral(R"X(<VYN key="again"><FORM id="form">
        <INPUT id="emptied" default="start"/>
        <INPUT id="given" value="written"/>
        <INPUT id="kept" default="start"/>
        <SELECT id="size" value="m"><OPTION value=""/><OPTION value="s"/><OPTION value="m"/></SELECT>
        <TYPEAHEAD id="fruit" inputenabled="true"><OPTION value="apple"/><OPTION value="pear"/></TYPEAHEAD>
        </FORM></VYN>)X");
    const auto page = framePage(markup);
    // `kept` is deliberately not answered. The two inputs and the select are emptied, and the
    // typeahead gets kiwi, which its options lack but `inputenabled` lets the user type.
    answer(fieldOf(page, QStringLiteral("emptied")), QString());
    answer(fieldOf(page, QStringLiteral("given")), QString());
    answer(fieldOf(page, QStringLiteral("size")), QString());
    answer(fieldOf(page, QStringLiteral("fruit")), QStringLiteral("kiwi"));
    ASSERT_TRUE(run(formOf(page)->save()));
    const std::optional<QString> saved = recordOf(page)->templateText();
    ASSERT_TRUE(saved);

    const auto reopened = framePage(*saved);
    struct Case {
        const char* id;
        QString value;
    };
    // An emptied field must come back empty and not as "start", "written" or "m". For that the
    // template has to record the empty answer, since the markup by itself would yield those
    // values.
    for (const Case c : {Case{"emptied", QString()}, Case{"given", QString()},
                         Case{"kept", QStringLiteral("start")}, Case{"size", QString()},
                         Case{"fruit", QStringLiteral("kiwi")}})
        EXPECT_EQ(fieldOf(reopened, QString::fromLatin1(c.id))->value(), Value(c.value)) << c.id;
    EXPECT_FALSE(formOf(reopened)->dirty());
}

TEST_F(FormSavingTest, FocusingAFieldAndLeavingItUnchangedLeavesTheFormClean) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form"><INPUT id="a"/></FORM></VYN>)X"));
    auto* input = fieldOf(page, QStringLiteral("a"));
    ASSERT_TRUE(input->value().isNone());
    // What the view commits when an empty field loses the focus.
    answer(input, QString());
    // The value does go from none to empty text, but that step is not taken for an answer: the
    // form stays clean and no stamp is set.
    EXPECT_EQ(input->value(), Value(QString()));
    EXPECT_FALSE(formOf(page)->dirty());
    EXPECT_FALSE(input->answerStamp());
    // A real text afterwards still dirties the form, so the empty commit has not stopped the field
    // from reporting changes.
    answer(input, QStringLiteral("x"));
    EXPECT_TRUE(formOf(page)->dirty());
}

} // namespace
} // namespace vyn::test
