#include "token/jwt.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace vyn;

namespace {

QString part(const QByteArray& json, bool url = true) {
    auto options =
        url ? QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals : QByteArray::Base64Encoding;
    return QString::fromLatin1(json.toBase64(options));
}

QString token(const QByteArray& header, const QByteArray& payload) {
    return part(header) + "." + part(payload) + ".signature";
}

} // namespace

TEST(JwtTest, DecodesHeaderThenPayloadAsTexts) {
    const Jwt jwt(
        token(R"({"alg":"HS256","typ":"JWT"})",
              R"({"Name":"Zoë ✓","rights":5,"roles":["a","b"],"nested":{"x":1},"ok":true,"alg":"none"})"));
    ASSERT_TRUE(jwt.valid());
    const Jwt::Claims expected{
        {"alg", "none"},           {"typ", "JWT"},           {"Name", "Zoë ✓"}, {"rights", "5"},
        {"roles", R"(["a","b"])"}, {"nested", R"({"x":1})"}, {"ok", "true"}};
    EXPECT_EQ(jwt.claims(), expected);
    EXPECT_EQ(jwt.claim("rights"), QString("5"));
    EXPECT_FALSE(jwt.claim("missing"));
}

TEST(JwtTest, AcceptsEitherBase64AlphabetWithOrWithoutPadding) {
    // "??>" encodes to "Pz8+" in the standard alphabet and "Pz8-" in the URL-safe one.
    const QByteArray payload = R"({"q":"??>"})";
    EXPECT_TRUE(Jwt(part("{}") + "." + part(payload, false)).valid());
    EXPECT_TRUE(Jwt(part("{}") + "." + part(payload, true)).valid());
}

TEST(JwtTest, InvalidTokens) {
    const QString header = part(R"({"alg":"HS256"})");
    const QString cases[] = {
        "",
        header,                                         // one part only
        header + ".!!!",                                // not Base64
        header + "." + part("[1,2]"),                   // not an object
        header + "." + part("{\"a\":"),                 // broken JSON
        header + "." + part(QByteArray("\xff\xfe", 2)), // not UTF-8
    };
    for (const QString& t : cases) {
        const Jwt jwt(t);
        EXPECT_FALSE(jwt.valid()) << t.toStdString();
    }
    // What the header gave stays.
    EXPECT_EQ(Jwt(header + ".!!!").claim("alg"), QString("HS256"));
}

TEST(JwtTest, Expiry) {
    const Jwt jwt(token("{}", R"({"exp":1700000000})"));
    EXPECT_TRUE(jwt.isExpired(1'700'000'000'000));
    EXPECT_FALSE(jwt.isExpired(1'699'999'999'000));
    EXPECT_FALSE(Jwt(token("{}", "{}")).isExpired(1'700'000'000'000));
}
