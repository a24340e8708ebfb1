// Local sources on pages of a served application, driven through the whole program: stash sources show
// what the application stashed, and a source kept to the top page loads with it and pauses while covered.

#include "shell/shell_fixture.h"

#include "postmaster/post_master.h"
#include "store/records.h"
#include "widgets/button/button_view.h"

namespace vyn {
namespace {

/// An unsigned token whose payload is `payload`.
QByteArray unsignedToken(const QByteArray& payload) {
    // Token parts use the URL-safe base64 alphabet without "=" padding, as the JWT format
    // requires.
    const auto part = [](const QByteArray& json) {
        return json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    // The closing dot leaves the signature empty but keeps the three parts a token is split into.
    return part(R"({"alg":"none","typ":"JWT"})") + "." + part(payload) + ".";
}

// Each test puts pages, data or scripted answers on the server, opens the application from its
// tile, presses buttons by id, and then checks the texts shown and the requests the server
// recorded. Time moves only where a test or press advances the clock, so polling periods pass
// without real waiting. Whatever the application needs at launch has to be served before
// openServedApp.
class DataPageTest : public ShellTest {
protected:
    /// Connects the served application and opens its home page.
    void openServedApp() {
        // A test that must prepare something in the running program calls start itself first, and
        // this check then keeps that run.
        if (!shell)
            start();
        launchFromTile(server.url(QStringLiteral("/app")).toString());
        settle();
    }

    void press(const QString& id) {
        // Presses closer together than a double click would be one press.
        clock.advance(400);
        ButtonView* view = nullptr;
        // The condition stores what it finds, so the view clicked below is the very one the
        // successful poll saw. Right after a page is opened the button may not exist yet.
        ASSERT_TRUE(waitFor([&] { return (view = viewWith<ButtonView>(id)) != nullptr; }));
        // The click aims at the middle of the button's drawn shape, which need not be the middle
        // of the whole widget.
        QTest::mouseClick(view, Qt::LeftButton, {}, view->shapeRect()->center().toPoint());
    }
};

// An author's source address is read from the application's own folder whether or not it begins
// with "/", never from the top of the server the application is served from.
TEST_F(DataPageTest, ASourceAddressIsReadFromTheApplicationsFolderAlsoWithALeadingSlash) {
    // The three files differ in their names, so the text on the page tells which one was read.
    serve(QStringLiteral("rows.json"), R"([{"name":"server top","n":1}])");
    serve(QStringLiteral("app/rows.json"), R"([{"name":"app rows","n":1}])");
    serve(QStringLiteral("app/sub/rows.json"), R"([{"name":"sub rows","n":1}])");
    // Both "rows.json" and "/rows.json" must become /app/rows.json, and "/sub/rows.json?x=1" must
    // become /app/sub/rows.json with its query.
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="plain" url="rows.json" autoexecute="true"/>
        <GET id="rooted" url="/rows.json" autoexecute="true"/>
        <GET id="nested" url="/sub/rows.json?x=1" autoexecute="true"/>
        <TEXT value="plain={plain.data.name}"/>
        <TEXT value="rooted={rooted.data.name}"/>
        <TEXT value="nested={nested.data.name}"/></VYN>)X");
    openServedApp();
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("plain=app rows")); }));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("rooted=app rows")); }));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("nested=sub rows")); }));
    // The texts alone would not reveal a stray request whose answer was later replaced, so the
    // recorded requests are checked too.
    for (const auto& request : server.requests())
        EXPECT_NE(request.path(), QStringLiteral("/rows.json"));
}

TEST_F(DataPageTest, AStashSourceListsWhatTheApplicationStashed) {
    // Both pages embed this same source and list, so each has its own source called st and the
    // only thing they share is the stash.
    const QByteArray stashList = R"X(<STASH id="st" autoexecute="true"/>
        <LIST id="l" data="st" height="120"><ITEM id="i" height="30"><TEXT value="{i.data.key}={i.data.value}"/></ITEM></LIST>)X";
    // The order inside the handler matters: st already ran when the page opened, before anything
    // was stashed, so it has to be started again after the value is stored.
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">)X" + stashList + R"X(
        <BUTTON id="keep" value="Keep" onclick="stash('colour', 'blue');st.start()"/>
        <BUTTON id="more" value="More" onclick="open('more.xml')"/></VYN>)X");
    serve(QStringLiteral("app/more.xml"), R"X(<VYN id="more"><TEXT value="More"/>)X" + stashList + "</VYN>");
    openServedApp();
    press(QStringLiteral("keep"));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("colour=blue")); }));

    // Another page's stash source, started with the page, reads the same stash.
    press(QStringLiteral("more"));
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("More")); }));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("colour=blue")); }));
}

TEST_F(DataPageTest, AnApplicationWideStashSourceReadsTheStashWhenTheApplicationLaunches) {
    // This source has no autoexecute, so the text expected below also shows that launching the
    // application starts it. Pages reach it through the GLOBAL prefix.
    serve(QStringLiteral("app/global.xml"), R"X(<VYN><STASH id="kept"/></VYN>)X");
    serve(QStringLiteral("app/main.xml"),
          R"X(<VYN id="home"><TEXT value="kept {GLOBAL.kept.data.key}={GLOBAL.kept.data.value}"/></VYN>)X");
    // What an earlier run stashed: the store is open once the program has started.
    start();
    const QString address = server.url(QStringLiteral("/app")).toString();
    // The stash is stored under the application's address, so it has to be the same string the
    // tile is connected with, and it has to be written before the launch that reads it.
    ASSERT_TRUE(Stash(address, {{QStringLiteral("colour"), Value(QStringLiteral("green"))}}).upsert());
    openServedApp();
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("kept colour=green")); }));
}

// The same application connected twice, with two start pages: what one tile stashes is not lost when the
// other stashes something of its own, also across a restart.
TEST_F(DataPageTest, TwoTilesOfOneApplicationKeepBothTheirStashedValues) {
    // The home page shows both keys, so one look at it tells whether either value was lost.
    serve(QStringLiteral("app/main.xml"),
          R"X(<VYN id="home"><TEXT value="a={STASH.a} b={STASH.b}"/></VYN>)X");
    serve(QStringLiteral("app/one.xml"), R"X(<VYN id="one"><TEXT value="one"/>
        <BUTTON id="stash" value="Stash" onclick="stash('a', '1')"/></VYN>)X");
    serve(QStringLiteral("app/two.xml"), R"X(<VYN id="two"><TEXT value="two"/>
        <BUTTON id="stash" value="Stash" onclick="stash('b', '2')"/></VYN>)X");
    // The two addresses differ only after the "#", which names the start page. Up to there they
    // are one application, and the stash has to be common to both.
    const QString one = server.url(QStringLiteral("/app")).toString() + QStringLiteral("#/one.xml");
    const QString two = server.url(QStringLiteral("/app")).toString() + QStringLiteral("#/two.xml");
    start();
    connectThroughForm(one, QStringLiteral("One"));
    connectThroughForm(two, QStringLiteral("Two"));
    // One round per tile: open it, stash its value from its start page, then go back to the
    // launcher. The second round runs after the first value is stored, which is when an overwrite
    // would lose it.
    for (const auto& [address, page] :
         {std::pair(one, QStringLiteral("one")), std::pair(two, QStringLiteral("two"))}) {
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return showsText(page); }));
        press(QStringLiteral("stash"));
        settle();
        // The first Escape leaves the start page for the application's home page, and the second
        // leaves the application for the launcher.
        QTest::keyClick(shell.get(), Qt::Key_Escape);
        settle();
        QTest::keyClick(shell.get(), Qt::Key_Escape);
        // The next round clicks a tile, so the launcher has to be on top again before it begins.
        ASSERT_TRUE(waitFor([this] { return shell->topView() == shell->launcher(); }));
    }
    // Ending the program makes the next run read the values from the store instead of from memory.
    quit();

    start();
    ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(one) != nullptr; }));
    QTest::mouseClick(shell->launcher()->tileFor(one), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("one")); }));
    // Only the first tile is opened in this run, yet its home page must also show b=2, which the
    // second tile stashed.
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([this] { return showsText(QStringLiteral("a=1 b=2")); }));
}

TEST_F(DataPageTest, ASourceKeptToTheTopPageLoadsWhenItOpensAndPausesWhileCovered) {
    serve(QStringLiteral("app/people.json"), R"X([{"name":"Cleo"},{"name":"Ada"}])X");
    // The source repeats every 5 seconds, the 5000 milliseconds by which the clock is advanced
    // below, and background="false" ties it to being the top page.
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="people" url="people.json" autoexecute="true" autoquery="5" background="false"/>
        <LIST id="l" data="people" height="120"><ITEM id="p" height="30"><TEXT value="Person {p.data.name}"/></ITEM></LIST>
        <BUTTON id="more" value="More" onclick="open('more.xml')"/></VYN>)X");
    serve(QStringLiteral("app/more.xml"),
          R"X(<VYN id="more"><TEXT value="More"/><BUTTON id="back" value="Back" onclick="back()"/></VYN>)X");
    const auto asked = [&] { return server.requestsTo(QStringLiteral("/app/people.json")).size(); };
    openServedApp();
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("Person Cleo")); }));
    // Exactly one request so far shows that opening the page loads the source once, before any
    // period has passed.
    ASSERT_EQ(asked(), 1);
    clock.advance(5000);
    ASSERT_TRUE(waitFor([&] { return asked() == 2; }));

    press(QStringLiteral("more"));
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("More")); }));
    // Two separate advances let two full periods end while the page is covered, so a timer still
    // running would have two chances to ask.
    clock.advance(5000);
    clock.advance(5000);
    settle();
    EXPECT_EQ(asked(), 2) << "the covered page asks nothing";

    press(QStringLiteral("back"));
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("Person Cleo")); }));
    clock.advance(5000);
    // The return to the page may itself load the source, so the test asks for more than 2 requests
    // and not for exactly 3.
    EXPECT_TRUE(waitFor([&] { return asked() > 2; }));
}

TEST_F(DataPageTest, LeavingAPageWhoseSourceHasASubqueryReturnsToThePreviousPage) {
    serve(QStringLiteral("app/orders.json"), R"X([{"id":1},{"id":2}])X");
    serve(QStringLiteral("app/lines/1.json"), R"X([{"n":"1a"}])X");
    serve(QStringLiteral("app/lines/2.json"), R"X([{"n":"2a"}])X");
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home"><TEXT value="Home"/>
        <BUTTON id="orders" value="Orders" onclick="open('orders.xml')"/></VYN>)X");
    // The inner source runs for the rows of the outer one with {id} filled in, so orders 1 and 2
    // ask for lines/1.json and lines/2.json.
    serve(QStringLiteral("app/orders.xml"), R"X(<VYN id="orderspage">
        <GET id="orders" url="orders.json" autoexecute="true">
          <SUBQUERY target="lines"><GET id="lines" url="lines/{id}.json"/></SUBQUERY></GET>
        <LIST id="l" data="orders" height="120"><ITEM id="o" height="30"><TEXT value="Order {o.data.id}"/></ITEM></LIST>
        <BUTTON id="back" value="Back" onclick="back()"/></VYN>)X");
    openServedApp();
    press(QStringLiteral("orders"));
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("Order 2")); }));
    // This makes sure the subquery has really run, so there is an inner source to let go when the
    // page is left.
    ASSERT_EQ(server.requestsTo(QStringLiteral("/app/lines/2.json")).size(), 1);

    // The subquery's inner source goes with the outer one while the page's sources are let go.
    press(QStringLiteral("back"));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("Home")); }));
    settle();
    // Opening the page a second time shows that letting its sources go left nothing behind that
    // stops it from loading again.
    press(QStringLiteral("orders"));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("Order 1")); }));
}

TEST_F(DataPageTest, AServedTextIsKeptAsServedAndNeverReadForBindingsOrExpressions) {
    // What a server answers is data: braces in it bind nothing and a leading "=" computes nothing, when
    // the answer is first held and after the value the braces name changes.
    const QByteArray bodies[] = {
        "Dear {who.value}, {SYSTEM.platform}",
        "={who.value} + 1",
        "eval(1+2)",
    };
    // With who at 7, a body that was evaluated would show itself: the first would name 7, the
    // second would become 8 and the third 3.
    QByteArray page = R"X(<VYN id="home"><VAR id="who" value="7"/>
        <BUTTON id="bob" value="Bob" onclick="set('who', 'Bob')"/>)X";
    for (int i = 0; i < int(std::size(bodies)); ++i) {
        serve(QStringLiteral("app/note%1.txt").arg(i), bodies[i]);
        // Each body reaches the page in two ways, copied into a variable by onsuccess and read
        // straight from the source's status message. A single arg call fills in every %1, so round
        // 0 uses said0, g0 and note0.txt throughout.
        page += QStringLiteral(R"X(<VAR id="said%1" value="-"/>
            <GET id="g%1" url="note%1.txt" autoexecute="true" onsuccess="set('said%1', '{g%1.response}')"/>
            <TEXT value="{said%1}" raw="true"/><TEXT value="message {g%1.statusmessage}" raw="true"/>)X")
                    .arg(i)
                    .toUtf8();
    }
    serve(QStringLiteral("app/main.xml"), page + "</VYN>");
    openServedApp();
    for (const QByteArray& served : bodies) {
        const QString body = QString::fromUtf8(served);
        EXPECT_TRUE(waitFor([&] { return showsText(body); })) << "as served: " << served.toStdString();
        EXPECT_TRUE(showsText(QStringLiteral("message ") + body)) << served.toStdString();
    }
    // Changing who updates whatever is bound to it. A body wrongly taken for a binding when it
    // arrived would change to Bob now.
    press(QStringLiteral("bob"));
    settle();
    for (const QByteArray& served : bodies) {
        const QString body = QString::fromUtf8(served);
        // No wait is used here, because the expected text was on screen before the press. The
        // settle above gives a wrong update time to show.
        EXPECT_TRUE(showsText(body)) << "after the named value changed: " << served.toStdString();
        EXPECT_TRUE(showsText(QStringLiteral("message ") + body)) << served.toStdString();
    }
}

TEST_F(DataPageTest, AnAnswerWithATokenThatDoesNotDecodeLeavesTheUserSignedIn) {
    const QByteArray payload = QByteArray(R"({"name":"Ada"})")
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The claims sit in the middle part, and the name in it is what the page shows once the user
    // is signed in.
    const QByteArray token = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9." + payload + ".sig";
    server.script(QStringLiteral("/app/login"),
                  test::HttpResponse::json(R"([{"ok":"1"}])").withHeader("Authorization", "Bearer " + token));
    // This bearer value has no dots, so it cannot be split into the three parts of a token.
    server.script(
        QStringLiteral("/app/items"),
        test::HttpResponse::json(R"([{"ok":"1"}])").withHeader("Authorization", "Bearer not-a-token"));
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="login" url="login"/><GET id="items" url="items"/>
        <TEXT value="User {USER.name}"/>
        <BUTTON id="in" value="In" onclick="login.start()"/>
        <BUTTON id="list" value="List" onclick="items.start()"/></VYN>)X");
    openServedApp();
    press(QStringLiteral("in"));
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("User Ada")); }));

    press(QStringLiteral("list"));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo(QStringLiteral("/app/items")).size() == 1; }));
    // The first answer brings the undecodable token, and only a request sent after it can show
    // which token the program still holds. That is why the list is asked for twice and the last
    // request is the one examined.
    press(QStringLiteral("list"));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo(QStringLiteral("/app/items")).size() == 2; }));
    settle();
    EXPECT_TRUE(showsText(QStringLiteral("User Ada")));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/app/items")).last().header("authorization"),
              "Bearer " + token)
        << "the user's own token still goes with the next request";
}

// Evaluated, the name would show as 8 and the team as 6, so the texts expected at the end tell the
// two outcomes apart. The payload's raw string needs its J delimiter because the text after eval
// holds a closing bracket followed by a quote, which would end a plain one.
TEST_F(DataPageTest, ATokensClaimsAreShownAsTheServerWroteThem) {
    // The claims of a token a server hands out are data: a leading "=" computes nothing and braces bind
    // nothing.
    const QByteArray payload = QByteArray(R"J({"name":"=7+1","city":"{USER.language}","team":"eval(2*3)"})J")
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QByteArray token = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9." + payload + ".sig";
    server.script(QStringLiteral("/app/login"),
                  test::HttpResponse::json(R"([{"ok":"1"}])").withHeader("Authorization", "Bearer " + token));
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="login" url="login"/>
        <TEXT value="User {USER.name}" raw="true"/>
        <TEXT value="City {USER.city}" raw="true"/>
        <TEXT value="Team {USER.team}" raw="true"/>
        <BUTTON id="in" value="In" onclick="login.start()"/></VYN>)X");
    openServedApp();
    press(QStringLiteral("in"));
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("User =7+1")); }));
    // All three claims come from the one token, so once the name is shown the others need no wait.
    EXPECT_TRUE(showsText(QStringLiteral("City {USER.language}")));
    EXPECT_TRUE(showsText(QStringLiteral("Team eval(2*3)")));
}

// Ending the program is not signing off: the next start signs the user in again with the kept token
// before the application's own sources ask, while a sign-off lasts past the next start.
TEST_F(DataPageTest, ASignedInUserIsSignedInAgainAfterTheProgramEndsButASignOffLasts) {
    const QByteArray token = unsignedToken(R"({"name":"Ada"})");
    // The full stop after the name makes the signed-out state a text of its own: "User ." with an
    // empty name, against "User Ada." when signed in.
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home"><TEXT value="User {USER.name}."/>
        <BUTTON id="in" value="In" onclick="signInWithJwt(')X" +
                                              token + R"X(')"/>
        <BUTTON id="out" value="Out" onclick="logoff()"/></VYN>)X");
    // This source asks as soon as the application launches, so its authorization header reveals
    // whether the user was signed in again before it ran.
    serve(QStringLiteral("app/global.xml"), R"X(<VYN><GET id="g" url="g.json" autoexecute="true"/></VYN>)X");
    serve(QStringLiteral("app/g.json"), R"X([{"a":"1"}])X");
    const QString address = server.url(QStringLiteral("/app")).toString();
    // Quits and starts the program, then opens the application from its tile without going through
    // the connection form, since the tile outlasts the restart. The button "out" marks the page as
    // open because it is there whether or not a user is signed in.
    const auto openAgain = [&] {
        quit();
        start();
        ASSERT_TRUE(waitFor([&] { return shell->launcher() && shell->launcher()->tileFor(address); }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return viewWith<ButtonView>(QStringLiteral("out")) != nullptr; }));
    };
    openServedApp();
    press(QStringLiteral("in"));
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("User Ada.")); }));

    // The assertions inside openAgain return from the lambda only, so this wrapper stops the test
    // when the restart fails.
    ASSERT_NO_FATAL_FAILURE(openAgain());
    EXPECT_TRUE(waitFor([&] { return showsText(QStringLiteral("User Ada.")); }))
        << "the user signed in before the program ended";
    const auto asked = server.requestsTo(QStringLiteral("/app/g.json"));
    // One request comes from each launch. The first went out before anyone had signed in, so the
    // header check looks at the last.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.last().header("authorization"), "Bearer " + token)
        << "the application-wide source that starts with the launch asks as the signed-in user";

    press(QStringLiteral("out"));
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("User .")); }));
    ASSERT_NO_FATAL_FAILURE(openAgain());
    // "User ." would also be on screen for a moment before a late sign-in, so the program is left
    // to settle before the text is checked.
    settle();
    EXPECT_TRUE(showsText(QStringLiteral("User ."))) << "signed off before the program ended";
}

// A server may renew the token in the authorization header of any answer. An answer that comes after
// the user signed out, or after another user signed in, belongs to the earlier sign-in and signs nobody
// in; one that comes to the same sign-in renews its token.
TEST_F(DataPageTest, ALateRenewedTokenDoesNotSignAnEarlierUserInAgain) {
    const QByteArray ann = unsignedToken(R"({"name":"Ann"})");
    const QByteArray bob = unsignedToken(R"({"name":"Bob"})");
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home"><TEXT value="User {USER.name}."/>
        <POST id="renewal" url="renew"/>
        <BUTTON id="ann" value="Ann" onclick="signInWithJwt(')X" +
                                              ann + R"X(')"/>
        <BUTTON id="bob" value="Bob" onclick="signInWithJwt(')X" +
                                              bob + R"X(')"/>
        <POST id="queued" url="queued" background="true"/>
        <BUTTON id="renew" value="Renew" onclick="renewal.start()"/>
        <BUTTON id="queue" value="Queue" onclick="queued.start()"/>
        <BUTTON id="out" value="Out" onclick="logoff()"/></VYN>)X");
    test::HttpResponse renewed = test::HttpResponse::json("[]").withHeader(
        "authorization", "Bearer " + unsignedToken(R"({"name":"Ann again"})"));
    // The server holds this answer until it is released, which lets the test change the signed-in
    // user between the request and its answer.
    renewed.hold = true;
    server.script(QStringLiteral("/app/renew"), renewed);
    openServedApp();

    // The first member is the button pressed while the answer is held, empty for none, and the
    // second is the text expected once the answer has arrived.
    const struct {
        QString meanwhile;
        QString shown;
    } cases[] = {
        {QStringLiteral("out"), QStringLiteral("User .")},
        {QStringLiteral("bob"), QStringLiteral("User Bob.")},
        {QString(), QStringLiteral("User Ann again.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            (c.meanwhile.isEmpty() ? QStringLiteral("nothing meanwhile") : c.meanwhile).toStdString());
        // Each round starts by signing Ann in, whatever the previous round left: nobody before the
        // second round, Bob before the third.
        press(QStringLiteral("ann"));
        ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("User Ann.")); }));
        press(QStringLiteral("renew"));
        // A held answer proves that the request has already left under Ann's sign-in. Only then
        // may the user change, or the request could belong to the later one.
        ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
        if (!c.meanwhile.isEmpty()) {
            press(c.meanwhile);
            ASSERT_TRUE(waitFor([&] { return showsText(c.shown); }));
        }
        server.release();
        ASSERT_TRUE(waitFor([&] { return server.heldCount() == 0; }));
        // In the first two rounds the expected text is on screen before the release, so checking
        // at once would pass even if the answer signed Ann in afterwards.
        settle();
        EXPECT_TRUE(waitFor([&] { return showsText(c.shown); }));
    }

    // A post Ann queued offline goes with her token once the connection is back, while Bob is signed in.
    server.script(QStringLiteral("/app/queued"),
                  test::HttpResponse::json("[]").withHeader(
                      "authorization", "Bearer " + unsignedToken(R"({"name":"Ann queued"})")));
    // The last round ended with the renewed token, so Ann signs in again with her first one, the
    // token the queued post is later expected to carry.
    press(QStringLiteral("ann"));
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("User Ann.")); }));
    // With the connection down the post cannot go out, and it stays pending in the PostMaster.
    monitor->setConnected(false);
    press(QStringLiteral("queue"));
    ASSERT_TRUE(waitFor([] { return PostMaster::instance().pending() == 1; }));
    // Signing in with a token works while the connection is down, so Bob is the current user
    // before the queued post is sent.
    press(QStringLiteral("bob"));
    ASSERT_TRUE(waitFor([&] { return showsText(QStringLiteral("User Bob.")); }));
    monitor->setConnected(true);
    ASSERT_TRUE(waitFor([] { return PostMaster::instance().pending() == 0; }));
    ASSERT_EQ(server.requestsTo(QStringLiteral("/app/queued")).size(), 1);
    // The post has to carry the token of the user who queued it, even though Bob is signed in when
    // it goes out.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/app/queued")).front().header("authorization"),
              "Bearer " + ann);
    // The answer to the queued post brings a token for "Ann queued". It gets time to be handled
    // here, so that a wrong change of user would show.
    settle();
    EXPECT_TRUE(showsText(QStringLiteral("User Bob.")));
}

} // namespace
} // namespace vyn
