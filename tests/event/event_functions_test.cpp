// The event functions, each driven through real event strings run for an element of a page.

#include "event/event_fixture.h"
#include "event/event_functions.h"
#include "application/application_model.h"
#include "event/event_services.h"
#include "platform/platform.h"
#include "platform/platform_fakes.h"
#include "support/temp_root.h"
#include "system/system.h"
#include "token/jwt.h"
#include "widgets/framework/framework_model.h"
#include "widgets/framework/page_services.h"
#include "widgets/widget/widget_runtime.h"
#include "support/case_names.h"

#include <pugixml.hpp>

#include <QDir>
#include <QObject>
#include <QRegularExpression>

#include <deque>

using namespace vyn;
using namespace vyn::test;

namespace {

using ::vyn::test::PrintTo;

/// The runtime's side of the event functions, recorded.
class RecordingEventServices final : public IEventServices {
public:
    // Installs itself for its whole lifetime. The destructor sets the instance to null instead of
    // restoring an earlier one, so two of these must not overlap.
    RecordingEventServices() { EventServices::setInstance(this); }
    ~RecordingEventServices() override { EventServices::setInstance(nullptr); }

    // Records "text|seconds", with none for a toast that was given no duration, as in "Saved|5" or
    // "Saved|none".
    void toast(const QString& text, std::optional<int> seconds) override {
        toasts << text + QLatin1Char('|') + (seconds ? QString::number(*seconds) : QStringLiteral("none"));
    }
    bool hasApplication() const override { return application; }
    // A null value is recorded as none, which makes a removal visible: stash('city', null) gives
    // "city=none".
    QCoro::Task<Value> stashValue(QString key, Value value) override {
        stashCalls << key + QLatin1Char('=') + S::toStr(value).value_or(QStringLiteral("none"));
        co_return stashAnswer;
    }
    QCoro::Task<Value> clearStash() override {
        ++clears;
        co_return Value(true);
    }
    // Records only the sub claim, enough to tell which token arrived; a token without that claim
    // adds an empty text.
    QCoro::Task<bool> logon(Jwt jwt) override {
        logons << jwt.claim(QStringLiteral("sub")).value_or(QString());
        co_return logonAnswer;
    }
    QCoro::Task<std::optional<bool>> logoff() override {
        ++logoffs;
        co_return logoffAnswer;
    }
    FrameworkModel* topPage() const override { return top; }
    void templateToMemory(const QString& name, std::shared_ptr<pugi::xml_document> document) override {
        templates.insert(name, document);
    }

    // Set to false to act as if no application were current; the stash tests then expect no call
    // to arrive here.
    bool application = true;
    QStringList toasts;
    QStringList stashCalls;
    // Starts as a null value, which lets a chain go on; a test assigns false to make the stash
    // call stop it.
    Value stashAnswer;
    int clears = 0;
    QStringList logons;
    bool logonAnswer = true;
    int logoffs = 0;
    std::optional<bool> logoffAnswer = true;
    // Not owned, and null until a test names a page, so the tests start with no page on top.
    FrameworkModel* top = nullptr;
    QHash<QString, std::shared_ptr<pugi::xml_document>> templates;
};

/// Dialogs answered from a queue (none when it is empty), as the page services do.
class DialogServices final : public IPageServices {
public:
    DialogServices() { PageServices::setInstance(this); }
    ~DialogServices() override { PageServices::setInstance(nullptr); }
    // Records "type|title|description|labels", for example "info|Save?|Unsaved changes|No,Yes". A
    // missing title or description reads none, and buttons that are not a list leave the last part
    // empty.
    QCoro::Task<std::optional<int>> showDialog(QObject*, Value buttons, std::optional<QString> description,
                                               std::optional<QString> title, QString type) override {
        QStringList labels;
        if (buttons.isList())
            for (const Value& b : buttons.asList())
                labels << b.toText();
        dialogs << type + QLatin1Char('|') + title.value_or(QStringLiteral("none")) + QLatin1Char('|') +
                       description.value_or(QStringLiteral("none")) + QLatin1Char('|') +
                       labels.join(QLatin1Char(','));
        // The dialog is already recorded at this point, so one without a queued answer still shows
        // up in dialogs.
        if (answers.empty())
            co_return std::nullopt;
        const int answer = answers.front();
        answers.pop_front();
        co_return answer;
    }
    QStringList dialogs;
    // Indexes into the button labels, taken from the front: 0 is the first label, and -1 stands
    // for the close button.
    std::deque<int> answers;
};

/// Gives pages a place to show dialogs.
class ContextRuntime final : public IWidgetRuntime {
public:
    ContextRuntime() { WidgetRuntime::setInstance(this); }
    ~ContextRuntime() override { WidgetRuntime::setInstance(nullptr); }
    QObject* rootContext() const override { return hasContext ? &context : nullptr; }
    // Mutable because rootContext() is const yet hands out a pointer to a non-const object.
    mutable QObject context;
    bool hasContext = true;
};

// Encodes one part of a token in the URL alphabet without the trailing padding, the form that JWT
// parts take.
QString base64Url(const QByteArray& json) {
    return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Builds a token with a sub claim and no expiry. The subject is inserted unescaped, so it must not
// contain quotes or backslashes. The third part is the same for each token and is not calculated
// from the other two.
QString token(const QString& subject) {
    return base64Url(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.') +
           base64Url(QStringLiteral(R"({"sub":"%1"})").arg(subject).toUtf8()) + QStringLiteral(".c2ln");
}

// Adds a real page, form, with the element field, beside the inherited page and city. The
// difference matters to the tests: field has a FrameworkModel above it, while city has only plain
// test models, so the same string can be run with and without a page that shows dialogs.
class EventFunctionsTest : public EventFixture {
protected:
    void SetUp() override {
        EventFixture::SetUp();
        EventHandler::install();
        // Construction and insertion are written out here because makeChild would also pass a
        // scope to the constructor.
        form = std::make_shared<FrameworkModel>(app.get(), QStringLiteral("form"));
        app->insertChild(form);
        field = makeChild<PlainModel>(form.get(), QStringLiteral("field"));
        record(QStringLiteral("rec"));
        // Listens on the root model for each kind that EventKinds lists, so events shows what
        // travelled all the way up from the element.
        for (EventTypes type : EventKinds::all())
            system->registerEventListener(
                type, {this, QStringLiteral("seen")}, [this](const EventPtr& event) {
                    // Builds a text such as "close(until=w1,window=w1)". A parameter without a
                    // value reads none, and an event without a parameter set reads like one with
                    // an empty set, as in "refresh()". The ending +model marks events that carry a
                    // model.
                    QStringList parameters;
                    if (event->parameters())
                        for (auto it = event->parameters()->begin(); it != event->parameters()->end(); ++it)
                            parameters
                                << it.key() + QLatin1Char('=') + it.value().value_or(QStringLiteral("none"));
                    events << EventKinds::name(event->type()) + QLatin1Char('(') +
                                  parameters.join(QLatin1Char(',')) + QLatin1Char(')') +
                                  (event->model() ? QStringLiteral("+model") : QString());
                });
    }
    void TearDown() override {
        // The form is disposed while the event runner, the factory and the service fakes are still
        // in place. The runner and the factory are static, so they are cleared before the next
        // test, and the base restores the log last.
        form->dispose();
        WidgetRuntime::setEventRunner(nullptr);
        FrameworkModel::setEventManagerFactory({});
        EventFixture::TearDown();
    }

    // The fakes are members, so they are built before SetUp runs and outlive TearDown; disposing
    // the form can still reach them.
    PlatformFakes platform;
    RecordingEventServices services;
    DialogServices pageServices;
    ContextRuntime runtime;
    std::shared_ptr<FrameworkModel> form;
    std::shared_ptr<PlainModel> field;
    QStringList events;
};

// --- broadcasting functions ------------------------------------------------------------------------

struct BroadcastCase {
    const char* name;
    // The call under test alone; the test body appends ";rec()" to it.
    QString text;
    // What the root listener should have seen; empty when the call must not send an event.
    QStringList events;
    // No case overrides this default: the chain has to go on even after a call that sent nothing.
    QStringList calls = {"rec()"};
};
class BroadcastTest : public EventFunctionsTest, public ::testing::WithParamInterface<BroadcastCase> {};

// Running rec() behind the call separates "gave no value" from "stopped the chain": in both cases
// events may be empty, but only in the first is rec() recorded.
TEST_P(BroadcastTest, BuildsTheEventOfItsKind) {
    EXPECT_TRUE(run(GetParam().text + QStringLiteral(";rec()"), field.get()));
    EXPECT_EQ(events, GetParam().events);
    EXPECT_EQ(calls, GetParam().calls);
}

// Open maps its arguments in the order url, modal, transition and reports the parameters it was
// not given as none. Back is sent as a close that carries its argument twice, as until and as
// window. The calls with an empty url or one argument too many send nothing. home() has no
// function of its own and goes out as an event of that name with the model attached, and a trigger
// whose id matches no element is broadcast as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, BroadcastTest,
    ::testing::Values(
        BroadcastCase{"Open",
                      "open('a.xml', true, 'fade')",
                      {"open(modal=true,replace=none,replaceall=none,transition=fade,url=a.xml)+model"}},
        BroadcastCase{"OpenWithAnEmptyUrlSendsNothing", "open('')", {}},
        BroadcastCase{
            "ReplaceRoute", "replaceroute('b.xml')", {"open(replace=true,transition=none,url=b.xml)+model"}},
        BroadcastCase{"BackIsAClose", "back('w1')", {"close(until=w1,window=w1)"}},
        BroadcastCase{"CloseWithoutArgument", "close()", {"close(until=none,window=none)"}},
        BroadcastCase{"Refresh", "refresh()", {"refresh()"}},
        BroadcastCase{"RefreshWithAnArgumentGivesNoValue", "refresh(1)", {}},
        BroadcastCase{"Export", "export('excel', true)", {"export(format=excel,israw=true)"}},
        BroadcastCase{"Scroll", "scroll('down', 40)", {"scroll(direction=down,pixels=40)"}},
        BroadcastCase{"Theme", "theme('dark')", {"theme(brightness=dark,color=none)"}},
        BroadcastCase{"KindWithoutAFunction", "home()", {"home()+model"}},
        BroadcastCase{"KindWithoutAFunctionTakesNoArgument", "maximize('x')", {}},
        BroadcastCase{"TriggerWithoutATriggerElement", "trigger('t9')", {"trigger(id=t9)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- dialogs ---------------------------------------------------------------------------------------

TEST_F(EventFunctionsTest, AlertShowsTheDialogOfItsTypeAndTheChainGoesOn) {
    // The type is matched with its case: 'warning' is passed on, while 'Warning' reaches the
    // dialog as an empty type and is still shown. Both records end in an empty label part, because
    // an alert brings no buttons of its own.
    EXPECT_TRUE(run(QStringLiteral("alert('warning', 'Careful', 'It is hot'); rec()"), field.get()));
    EXPECT_TRUE(run(QStringLiteral("alert('Warning', 'Odd type')"), field.get()));
    EXPECT_EQ(pageServices.dialogs, (QStringList{"warning|Careful|It is hot|", "|Odd type|none|"}));
    EXPECT_EQ(calls, QStringList{"rec()"});
}

// city has no FrameworkModel above it, so the alert is skipped without stopping the chain.
TEST_F(EventFunctionsTest, AlertWithoutAPageShowsNothing) {
    EXPECT_TRUE(run(QStringLiteral("alert('info', 'x'); rec()"), city.get()));
    EXPECT_TRUE(pageServices.dialogs.isEmpty());
    EXPECT_EQ(calls, QStringList{"rec()"});
}

struct ContinueCase {
    const char* name;
    // The button index the dialog gives back; nullopt leaves the queue empty, so the dialog ends
    // without an answer.
    std::optional<int> answer;
    bool goesOn;
};
class ContinueTest : public EventFunctionsTest, public ::testing::WithParamInterface<ContinueCase> {};

// The run's own result and the presence of rec() are both checked, since a stopped chain must
// answer false and also skip what follows.
TEST_P(ContinueTest, OnlyNoAndTheCloseButtonStopTheChain) {
    if (GetParam().answer)
        pageServices.answers.push_back(*GetParam().answer);
    EXPECT_EQ(run(QStringLiteral("continue('info', 'Save?', 'Unsaved changes'); rec()"), field.get()),
              GetParam().goesOn);
    EXPECT_EQ(pageServices.dialogs, QStringList{"info|Save?|Unsaved changes|No,Yes"});
    EXPECT_EQ(calls.size(), GetParam().goesOn ? 1 : 0);
}

// With the default labels No,Yes, index 0 is No and stops, as does -1 from the close button. Any
// other outcome goes on, including index 3, which matches no label, and a dialog that gave no
// answer.
INSTANTIATE_TEST_SUITE_P(Answers, ContinueTest,
                         ::testing::Values(ContinueCase{"No", 0, false}, ContinueCase{"Yes", 1, true},
                                           ContinueCase{"CloseButton", -1, false},
                                           ContinueCase{"OtherIndex", 3, true},
                                           ContinueCase{"NoAnswer", std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts after the description replace the labels No,Yes. The rule for the answer stays with the
// position: index 0 is now 'Stay' and still stops the chain. The null description is recorded as
// none.
TEST_F(EventFunctionsTest, ContinueTakesItsOwnLabelsAndAnswersToItsShortName) {
    pageServices.answers = {0};
    EXPECT_FALSE(run(QStringLiteral("cont('none', 'Leave?', null, 'Stay', 'Go'); rec()"), field.get()));
    EXPECT_EQ(pageServices.dialogs, QStringList{"none|Leave?|none|Stay,Go"});
    EXPECT_TRUE(calls.isEmpty());
}

// Covers two separate reasons for having no place: the runtime offers no root context, and then
// the element has no page above it. Neither shows a dialog, and both runs reach rec(), which
// explains the count of 2.
TEST_F(EventFunctionsTest, ContinueWithNoPlaceForADialogLetsTheChainGoOn) {
    runtime.hasContext = false;
    EXPECT_TRUE(run(QStringLiteral("continue('info', 'Sure?'); rec()"), field.get()));
    EXPECT_TRUE(run(QStringLiteral("continue('info', 'Sure?'); rec()"), city.get()));
    EXPECT_TRUE(pageServices.dialogs.isEmpty());
    EXPECT_EQ(calls.size(), 2);
}

// --- build, copy, toast, saveas ---------------------------------------------------------------------

TEST_F(EventFunctionsTest, BuildKeepsTheTemplateInMemoryAndOpensIt) {
    EXPECT_TRUE(run(QStringLiteral("build('<VYN><BOX id=\"b\"/></VYN>', true); rec()"), field.get()));
    ASSERT_EQ(services.templates.size(), 1);
    // The name is generated on each build, so it is read back from the stored template and then
    // expected in the url of the open event. That ties the two together: the page that opens is
    // the one just stored.
    const QString name = services.templates.keys().first();
    // The name is "auto", 32 lower-case hexadecimal digits and ".xml".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^auto[0-9a-f]{32}\\.xml$")).match(name).hasMatch())
        << name.toStdString();
    EXPECT_STREQ(services.templates.value(name)->document_element().name(), "VYN");
    EXPECT_EQ(events, QStringList{"open(modal=true,replace=none,replaceall=none,transition=none,url=" + name +
                                  ")+model"});
}

// The first text leaves its element unclosed and the second argument is a number. Neither may
// leave a template or an open event behind, yet the chain goes on to rec().
TEST_F(EventFunctionsTest, BuildOfWhatIsNotXmlTextGivesNoValue) {
    EXPECT_TRUE(run(QStringLiteral("build('<VYN>'); build(5); rec()"), field.get()));
    EXPECT_TRUE(services.templates.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(calls, QStringList{"rec()"});
}

// The empty copy must leave the clipboard as it was and raise no second toast, so the first text
// is still there at the end. The toast is sent without a duration, hence none.
TEST_F(EventFunctionsTest, CopyPutsTheTextOnTheClipboardAndSaysSo) {
    EXPECT_TRUE(run(QStringLiteral("copy('AB-12'); copy(''); rec()"), field.get()));
    EXPECT_EQ(platform.clipboard.text(), QStringLiteral("AB-12"));
    EXPECT_EQ(services.toasts, QStringList{"\"AB-12\" Copied to Clipboard|none"});
    EXPECT_EQ(calls, QStringList{"rec()"});
}

struct ToastCase {
    const char* name;
    QString text;
    QString toast;
};
class ToastTest : public EventFunctionsTest, public ::testing::WithParamInterface<ToastCase> {};

TEST_P(ToastTest, DurationIsWholeSecondsTwoWhenAbsentTheToastsOwnWhenNotANumber) {
    EXPECT_TRUE(run(GetParam().text, field.get()));
    EXPECT_EQ(services.toasts, QStringList{GetParam().toast});
}

// An absent duration and a null one differ: the first gives 2 seconds, the second leaves the
// length to the toast, as text that is not a number does. Fractions are rounded, so 3.6 becomes 4,
// and number text such as '7' counts as a number.
INSTANTIATE_TEST_SUITE_P(Durations, ToastTest,
                         ::testing::Values(ToastCase{"NoDuration", "toast('Saved')", "Saved|2"},
                                           ToastCase{"Number", "toast('Saved', 5)", "Saved|5"},
                                           ToastCase{"Rounded", "toast('Saved', 3.6)", "Saved|4"},
                                           ToastCase{"NumberText", "toast('Saved', '7')", "Saved|7"},
                                           ToastCase{"NotANumber", "toast('Saved', 'abc')", "Saved|none"},
                                           ToastCase{"NoneDuration", "toast('Saved', null)", "Saved|none"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventFunctionsTest, SaveAsSavesTheTextAsAFileTheUserKeeps) {
    TempRoot downloads;
    // The folder is a static setting, so it is pointed at the temporary directory only for the run
    // and reset before the results are read.
    Platform::setDownloadFolder(downloads.path());
    EXPECT_TRUE(run(QStringLiteral("saveas('héllo', 'a.txt'); saveas('x'); saveas(5); rec()"), field.get()));
    Platform::setDownloadFolder(std::nullopt);
    EXPECT_EQ(Platform::readFile(downloads.filePath(QStringLiteral("a.txt"))), QStringLiteral("héllo"));
    // Without a name the text is saved as file.text. The count of two files below shows that
    // saveas(5), whose argument is not text, wrote nothing.
    EXPECT_EQ(Platform::readFile(downloads.filePath(QStringLiteral("file.text"))), QStringLiteral("x"));
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(calls, QStringList{"rec()"});
}

// --- set, stash --------------------------------------------------------------------------------------

TEST_F(EventFunctionsTest, SetWritesAValueOfTheScope) {
    // 'this' stands for the element the string runs for, so the first call writes field.value; a
    // bare name such as 'total' gets the property value. The number 5 is read back as the text
    // "5", and a third argument has no effect. Both values are looked up in the form's scope, as
    // field was made without one of its own.
    EXPECT_TRUE(
        run(QStringLiteral("set('this.value', 5); set('total', 'five', 'ignored'); rec()"), field.get()));
    const auto value = form->scope()->observable(QStringLiteral("field.value"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->get(), Value(QStringLiteral("5")));
    const auto total = form->scope()->observable(QStringLiteral("total.value"));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->get(), Value(QStringLiteral("five")));
    EXPECT_EQ(calls, QStringList{"rec()"});
}

// Only the first two calls arrive: the third has no value argument and the fourth has a number as
// its key. Both are passed over without stopping the chain.
TEST_F(EventFunctionsTest, StashStoresAndRemovesThroughTheCurrentApplication) {
    EXPECT_TRUE(
        run(QStringLiteral("stash('city', 'Oslo'); stash('city', null); stash('one'); stash(5, 'x'); rec()"),
            field.get()));
    EXPECT_EQ(services.stashCalls, (QStringList{"city=Oslo", "city=none"}));
    EXPECT_EQ(calls, QStringList{"rec()"});

    // A false answer from the stash stops the chain, so rec() is still recorded only once, from
    // the first run.
    services.stashAnswer = Value(false);
    EXPECT_FALSE(run(QStringLiteral("stash('k', 1); rec()"), field.get()));
    EXPECT_EQ(calls, QStringList{"rec()"});

    // Without a current application the call is skipped and the chain goes on. The count stays at
    // 3: two calls from the first run and one from the refused run.
    services.application = false;
    EXPECT_TRUE(run(QStringLiteral("stash('k', 1); rec()"), field.get()));
    EXPECT_EQ(services.stashCalls.size(), 3);
}

// The second run has no current application: the number of clears stays at 1, but rec() is reached
// both times.
TEST_F(EventFunctionsTest, StashClearClearsTheCurrentApplicationsStash) {
    EXPECT_TRUE(run(QStringLiteral("STASH.clear(); rec()"), field.get()));
    EXPECT_EQ(services.clears, 1);
    services.application = false;
    EXPECT_TRUE(run(QStringLiteral("STASH.clear(); rec()"), field.get()));
    EXPECT_EQ(services.clears, 1);
    EXPECT_EQ(calls.size(), 2);
}

// --- sound -------------------------------------------------------------------------------------------

TEST_F(EventFunctionsTest, SoundPlaysNothingOnADesktop) {
    // The platform fake is left as it starts, not set to mobile, so the player must not be called
    // at all.
    EXPECT_TRUE(run(QStringLiteral("sound('ding.mp3', null, 2); rec()"), field.get()));
    EXPECT_TRUE(platform.soundPlayer.calls.isEmpty());
    EXPECT_EQ(calls, QStringList{"rec()"});
}

TEST_F(EventFunctionsTest, SoundOnAMobileSystemPlaysAndStopsAfterItsSeconds) {
    // Has to be set before the strings run, because the same call plays nothing on a system that
    // is not mobile.
    platform.deviceInfo.mobile = true;
    EXPECT_TRUE(run(QStringLiteral("sound('ding.mp3', null, 2); rec()"), field.get()));
    EXPECT_TRUE(run(QStringLiteral("sound()"), field.get()));
    EXPECT_TRUE(run(QStringLiteral("sound('', 'http://127.0.0.1/s.mp3')"), field.get()));
    // Three entries, one per run, also show that no stop has been issued before the clock moves.
    ASSERT_EQ(platform.soundPlayer.calls.size(), 3);
    const QStringList played = platform.soundPlayer.calls;
    EXPECT_TRUE(played[0].endsWith(QStringLiteral("/assets/audio/ding.mp3"))) << played[0].toStdString();
    // sound() without a file name falls back to the beep; in the third run the empty name gives
    // way to the address in the second argument.
    EXPECT_TRUE(played[1].endsWith(QStringLiteral("/assets/audio/beep.mp3")));
    EXPECT_TRUE(played[2].endsWith(QStringLiteral("http://127.0.0.1/s.mp3")));
    // The first sound was given 2 seconds, which is 2000 milliseconds on the fake clock. At 1999
    // there must be no stop yet, and one more millisecond brings it.
    clock.advance(1999);
    EXPECT_FALSE(platform.soundPlayer.calls.contains(QStringLiteral("stop")));
    clock.advance(1);
    EXPECT_EQ(platform.soundPlayer.calls.last(), QStringLiteral("stop"));
}

// --- the top page ------------------------------------------------------------------------------------

TEST_F(EventFunctionsTest, ShowDebugAndShowLogNeedAPageOnTopOfTheStack) {
    // services.top is still null here, so both functions answer false and rec() is not reached.
    EXPECT_FALSE(run(QStringLiteral("showlog(); rec()"), field.get()));
    EXPECT_FALSE(run(QStringLiteral("showdebug(); rec()"), field.get()));
    EXPECT_TRUE(calls.isEmpty());

    // Both targets are recording models: DEBUG is a child of the page on top and LOG a child of
    // the system. Their calls pointers must be set before the run. The expected list proves the
    // order of the chain and the arguments html and false that showlog() passes on.
    auto debug = makeChild<MethodModel>(form.get(), QStringLiteral("DEBUG"));
    debug->calls = &calls;
    auto logSource = makeChild<MethodModel>(system.get(), QStringLiteral("LOG"));
    logSource->calls = &calls;
    services.top = form.get();
    EXPECT_TRUE(run(QStringLiteral("showdebug(); showlog(); rec()"), field.get()));
    EXPECT_EQ(calls, (QStringList{"DEBUG.open()", "SYSTEM.LOG.export(html,false)", "rec()"}));
}

// --- signing in and out -------------------------------------------------------------------------------

TEST_F(EventFunctionsTest, SignInWithAValidTokenSignsInAndRefreshes) {
    // The 'Bearer ' prefix is dropped before decoding, since the sub claim still arrives as ann.
    // The second sign-in ends with a false that turns the refresh off, so two logons leave a
    // single event. That event carries the model, unlike one sent by the refresh() function.
    EXPECT_TRUE(run(QStringLiteral("signInWithJwt('Bearer %1'); rec()").arg(token(QStringLiteral("ann"))),
                    field.get()));
    EXPECT_TRUE(
        run(QStringLiteral("signInWithJwt('%1', false, false, false)").arg(token(QStringLiteral("bo"))),
            field.get()));
    EXPECT_EQ(services.logons, (QStringList{"ann", "bo"}));
    EXPECT_EQ(events, QStringList{"refresh()+model"});
    EXPECT_EQ(services.logoffs, 0);
}

// A text that cannot be decoded never reaches logon. The current user is signed out instead, and
// the false answer stops the chain.
TEST_F(EventFunctionsTest, SignInWithATokenThatDoesNotDecodeSignsOutAndStops) {
    EXPECT_FALSE(run(QStringLiteral("signInWithJwt('not.a.token'); rec()"), field.get()));
    EXPECT_EQ(services.logoffs, 1);
    EXPECT_TRUE(services.logons.isEmpty());
    EXPECT_TRUE(calls.isEmpty());
}

// Here the token decodes and logon is called, but its refusal becomes the answer. In contrast to
// an undecodable token, the test expects the logon on record.
TEST_F(EventFunctionsTest, ATokenTheUserRefusesAnswersFalseWithoutARefresh) {
    services.logonAnswer = false;
    EXPECT_FALSE(
        run(QStringLiteral("signInWithJwt('%1'); rec()").arg(token(QStringLiteral("ann"))), field.get()));
    EXPECT_EQ(services.logons, QStringList{"ann"});
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(calls.isEmpty());
}

// A number as token, or text where the second argument should be a boolean, gives up before any
// service is called. Unlike an undecodable token this signs nobody out, and the chain goes on.
TEST_F(EventFunctionsTest, SignInArgumentsOfTheWrongKindGiveNoValue) {
    EXPECT_TRUE(run(QStringLiteral("signInWithJwt(5); signInWithJwt('%1', 'yes'); rec()")
                        .arg(token(QStringLiteral("ann"))),
                    field.get()));
    EXPECT_TRUE(services.logons.isEmpty());
    EXPECT_EQ(services.logoffs, 0);
    EXPECT_EQ(calls, QStringList{"rec()"});
}

// Both calls sign out, but the false argument suppresses the refresh, which leaves one event for
// two logoffs.
TEST_F(EventFunctionsTest, LogoffSignsOutAndRefreshesUnlessToldNot) {
    EXPECT_TRUE(run(QStringLiteral("logoff(); logoff(false); rec()"), field.get()));
    EXPECT_EQ(services.logoffs, 2);
    EXPECT_EQ(events, QStringList{"refresh()+model"});
    // When signing out fails the chain stops and no refresh is sent, so the number of events stays
    // at 1.
    services.logoffAnswer = false;
    EXPECT_FALSE(run(QStringLiteral("logoff(); rec()"), field.get()));
    EXPECT_EQ(events.size(), 1);
    EXPECT_EQ(calls, QStringList{"rec()"});
}

// Both runs answer false, with or without a provider name, and together they leave exactly one
// error entry in the log.
TEST_F(EventFunctionsTest, TheHostedProviderSignInIsNotAvailableHere) {
    EXPECT_FALSE(run(QStringLiteral("signInWithFirebase('google'); rec()"), field.get()));
    EXPECT_FALSE(run(QStringLiteral("signInWithFirebase('')"), field.get()));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(
        log->entries.filter(QStringLiteral("error: Sign-in through the hosted identity provider")).size(), 1);
}

} // namespace

namespace {

// --- the program's own services: the current application and the template cache ----------------------

class RuntimeServicesTest : public EventFixture {
protected:
    // No recording services are installed in this fixture, so the strings act on the application
    // made current here and on the system's toaster. Both are static settings and have to be in
    // place before a string runs.
    void SetUp() override {
        EventFixture::SetUp();
        record(QStringLiteral("rec"));
        ApplicationModel::setCurrent(application);
        System::setToaster([this](const QString& text, int seconds) {
            toasts << text + QLatin1Char('|') + QString::number(seconds);
        });
    }
    // The toaster's handler writes to this fixture, so it is removed first. The application stops
    // being current before it is disposed, and the base restores the log sink last.
    void TearDown() override {
        System::setToaster({});
        ApplicationModel::setCurrent(nullptr);
        application->dispose();
        EventFixture::TearDown();
    }
    // Hides the base fixture's member of the same name: in these tests application means the
    // ApplicationModel, while the TestApplication is still there and was built earlier.
    std::shared_ptr<ApplicationModel> application = std::make_shared<ApplicationModel>(
        nullptr, QStringLiteral("http://127.0.0.1:9/app"), ApplicationModel::Options{});
    QStringList toasts;
};

// A null value removes the key instead of storing a null, which is why contains() is checked and
// not just the value. The other key must survive until the clear. Only the first and last strings
// end in rec(), hence two calls.
TEST_F(RuntimeServicesTest, StashAndClearReachTheCurrentApplication) {
    EXPECT_TRUE(run(QStringLiteral("stash('colour', 'red'); stash('size', 3); rec()")));
    EXPECT_EQ(application->stash().value(QStringLiteral("colour")), Value(QStringLiteral("red")));
    EXPECT_TRUE(run(QStringLiteral("stash('colour', null)")));
    EXPECT_FALSE(application->stash().contains(QStringLiteral("colour")));
    EXPECT_TRUE(application->stash().contains(QStringLiteral("size")));
    EXPECT_TRUE(run(QStringLiteral("STASH.clear(); rec()")));
    EXPECT_TRUE(application->stash().isEmpty());
    EXPECT_EQ(calls.size(), 2);
}

// The token has no expiry, so it connects the user. The false as fourth argument, and the one
// given to logoff, turn off the refresh.
TEST_F(RuntimeServicesTest, SignInAndOutReachTheCurrentApplicationsUser) {
    EXPECT_TRUE(
        run(QStringLiteral("signInWithJwt('%1', null, null, false)").arg(token(QStringLiteral("ann")))));
    EXPECT_TRUE(application->user().connected());
    EXPECT_EQ(application->user().claim(QStringLiteral("sub")), QStringLiteral("ann"));
    EXPECT_TRUE(run(QStringLiteral("logoff(false)")));
    EXPECT_FALSE(application->user().connected());
}

// The exp claim counts seconds since the epoch, so 1000 is long past. The token decodes correctly,
// which means the false answer comes from the user's refusal and not from decoding.
TEST_F(RuntimeServicesTest, AnExpiredTokenLeavesTheUserSignedOutAndAnswersFalse) {
    const QString expired = base64Url(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.') +
                            base64Url(R"({"sub":"ann","exp":1000})") + QStringLiteral(".c2ln");
    EXPECT_FALSE(run(QStringLiteral("signInWithJwt('%1'); rec()").arg(expired)));
    EXPECT_FALSE(application->user().connected());
    EXPECT_TRUE(calls.isEmpty());
}

// The toaster takes a plain number of seconds, so a toast without a usable duration gets its own
// length here: 'x' is not a number and ends up as 4, while an absent duration still gives 2.
TEST_F(RuntimeServicesTest, ToastsGoThroughTheSystemsToast) {
    EXPECT_TRUE(run(QStringLiteral("toast('Hello'); toast('Bye', 'x')")));
    EXPECT_EQ(toasts, (QStringList{"Hello|2", "Bye|4"}));
}

} // namespace
