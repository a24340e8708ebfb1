/*
 * Checks how UserModel turns a decoded token into a signed-in user: its claims, rights and
 * language, and the observables that bindings read from its scope. The tests build tokens from
 * JSON, pass them to logon and compare the model's getters with the values registered in the
 * scope. They also cover how a session ends or survives when a token is refused. The phrase
 * language is shared state outside the model, so the fixture puts it back after each test.
 */
#include "phrase/phrases.h"
#include "support/fake_clock.h"
#include "user/user_model.h"
#include "observable/binding.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <map>

using namespace vyn;

namespace {

// Joins header and payload as unpadded URL-safe Base64; the third part is a fixed text and is not
// computed from the other two.
QString userToken(const QByteArray& payload, const QByteArray& header = R"({"alg":"HS256","typ":"JWT"})") {
    const auto options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(header.toBase64(options) + "." + payload.toBase64(options) + ".sig");
}

class UserModelTest : public ::testing::Test {
protected:
    /// The value registered in the scope USER under the key made from `name`.
    Value bound(const QString& name) const {
        // An unregistered key gives a text instead of none, so an isNone() check cannot pass
        // merely because the observable does not exist.
        const auto obs = user.scope()->observable(Binding::toKey(name));
        return obs ? obs->get() : Value("<missing>");
    }
    void TearDown() override { Phrases::instance().setLanguage("EN"); }

    // Declared before user, so the fake time is in place when the model is constructed and
    // outlasts it.
    vyn::test::FakeClock clock; // 2023-11-14
    UserModel user{"https://apps.example.test:8443/app"};
};

} // namespace

TEST_F(UserModelTest, SignInPublishesClaimsAndSignOffClearsThem) {
    EXPECT_FALSE(user.connected());
    EXPECT_EQ(user.rights(), 0);
    ASSERT_TRUE(user.logon(
        Jwt(userToken(R"({"Name":"Ann","key":"k1","email":"a@x.test","rights":"5","language":"FR"})"))));
    EXPECT_TRUE(user.connected());
    EXPECT_EQ(user.rights(), 5);
    // The token spells this claim Name, yet it is found as name.
    EXPECT_EQ(user.claim("name"), QString("Ann"));
    EXPECT_EQ(user.claim("alg"), QString("HS256"));
    EXPECT_EQ(user.claim("typ"), QString("JWT"));
    EXPECT_EQ(Phrases::instance().yes(), "Oui");
    EXPECT_EQ(bound("connected"), Value(true));
    // The token carries rights as the text "5", but the scope publishes a number.
    EXPECT_EQ(bound("rights"), Value(5));
    EXPECT_EQ(bound("name"), Value("Ann"));
    EXPECT_TRUE(bound("jwt").isText());

    // A later token without rights keeps them; claims it lacks become none.
    ASSERT_TRUE(user.logon(Jwt(userToken(R"({"key":"k2"})"))));
    // Rights and language outlast a token that omits them, while email, an ordinary claim, is
    // emptied.
    EXPECT_EQ(user.rights(), 5);
    EXPECT_EQ(user.claim("key"), QString("k2"));
    EXPECT_FALSE(user.claim("email"));
    EXPECT_TRUE(bound("email").isNone());
    EXPECT_EQ(user.language(), QString("FR")) << "the language observable keeps its value";

    user.logoff();
    EXPECT_FALSE(user.connected());
    EXPECT_EQ(user.rights(), 0);
    EXPECT_FALSE(user.claim("key"));
    EXPECT_FALSE(user.token());
    // Signing off also returns the phrases to English, undoing the FR from the first token.
    EXPECT_EQ(Phrases::instance().yes(), "Yes");
    EXPECT_EQ(bound("connected"), Value(false));
    EXPECT_TRUE(bound("jwt").isNone());
    EXPECT_TRUE(user.claimNames().contains("email")) << "the observables stay registered";
}

// What markup reads as USER.jwt is the token signed in with, also when the token carries a member of
// that name; the next token replaces it there as always.
TEST_F(UserModelTest, AClaimNamedJwtLeavesTheTokenWhereMarkupReadsIt) {
    const QString first = userToken(R"({"name":"Jo","jwt":"not the token","Connected":"no"})");
    ASSERT_TRUE(user.logon(Jwt(first)));
    EXPECT_EQ(bound("jwt"), Value(first));
    // The claim Connected would land on the same key as the model's own state; its text "no" must
    // not replace the boolean.
    EXPECT_EQ(bound("connected"), Value(true));
    const QString second = userToken(R"({"name":"Jo"})");
    ASSERT_TRUE(user.logon(Jwt(second)));
    EXPECT_EQ(bound("jwt"), Value(second));
    EXPECT_EQ(user.token(), second);
}

TEST_F(UserModelTest, TokensThatMustNotSignIn) {
    ASSERT_TRUE(user.logon(Jwt(userToken(R"({"name":"Ann"})"))));
    struct Case {
        const char* why;
        QString token;
    };
    const Case signOut[] = {
        {"does not decode", "garbage"},
        {"expired", userToken(R"({"name":"Eve","exp":1600000000})")},
    };
    for (const Case& c : signOut) {
        // Signs in again for each row, since a refused token ends the session and the checks below
        // would otherwise hold without the new token doing anything. The expired row's 1600000000
        // falls in 2020, before the fake clock's 2023.
        ASSERT_TRUE(user.logon(Jwt(userToken(R"({"name":"Ann"})"))));
        EXPECT_FALSE(user.logon(Jwt(c.token))) << c.why;
        EXPECT_FALSE(user.connected()) << c.why;
        EXPECT_FALSE(user.claim("name")) << c.why;
    }
    // Unexpired is fine.
    EXPECT_TRUE(user.logon(Jwt(userToken(R"({"name":"Ann","exp":1900000000})"))));
}

TEST_F(UserModelTest, TokensFromAnotherOriginAreIgnored) {
    ASSERT_TRUE(user.logon(Jwt(userToken(R"({"name":"Ann","rights":1})"))));
    const QString admin = userToken(R"({"name":"Mallory","rights":99,"language":"FR"})");
    // The origins differ from the model's in host, in scheme and in port (none given means 443,
    // not 8443), and the last does not parse as a full address.
    for (const char* origin : {"https://evil.test/app", "http://apps.example.test:8443/app",
                               "https://apps.example.test/app", "not a url"}) {
        // Unlike an expired or undecodable token, one from a foreign origin leaves the current
        // session as it was.
        EXPECT_FALSE(user.logon(Jwt(admin), QString::fromUtf8(origin))) << origin;
        EXPECT_TRUE(user.connected());
        EXPECT_EQ(user.rights(), 1);
        EXPECT_EQ(user.claim("name"), QString("Ann"));
    }
    // Host case and path do not count: scheme, host and port match, so the token is accepted and
    // rights go from 1 to 99.
    EXPECT_TRUE(user.logon(Jwt(admin), "https://APPS.example.test:8443/other/page.xml"));
    EXPECT_EQ(user.rights(), 99);
}

// A token given to the constructor is only held for later use; connected stays false until logon,
// and one that does not decode is dropped.
TEST(UserModelConstructionTest, KeepsAGivenTokenWithoutSigningIn) {
    const UserModel user({}, userToken(R"({"name":"Ann"})"));
    ASSERT_TRUE(user.jwt());
    EXPECT_FALSE(user.connected());
    EXPECT_FALSE(UserModel({}, "garbage").jwt());
}
