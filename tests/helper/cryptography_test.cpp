/*
 * Checks keyed hashing and the encrypt/decrypt pair, with a recording log sink installed around
 * each test so that silence in the log can be asserted. Encrypted text travels as URL-safe Base64
 * with a fresh IV in front of the cipher bytes, and decrypt takes it back in either Base64
 * alphabet. Decrypt also reads text encrypted with the key itself as the IV. Failures come back as
 * an empty optional.
 */
#include "helper/cryptography.h"

#include "helper/log.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace vyn {
namespace {

struct CryptographyLog : ILogSink {
    QStringList types;
    void record(const QString& type, const QString&, const QString&) override { types << type; }
};

class CryptographyTest : public ::testing::Test {
protected:
    // setSink hands back the sink it replaces; TearDown needs it to put the earlier one back.
    void SetUp() override { m_previous = Log::setSink(m_sink); }
    void TearDown() override { Log::setSink(m_previous); }
    std::shared_ptr<CryptographyLog> m_sink = std::make_shared<CryptographyLog>();
    std::shared_ptr<ILogSink> m_previous;
};

TEST_F(CryptographyTest, HashIsHmacSha256InStandardBase64) {
    // RFC 4231, test case 2.
    EXPECT_EQ(Cryptography::hash(QStringLiteral("Jefe"), QStringLiteral("what do ya want for nothing?")),
              QString::fromLatin1(
                  QByteArray::fromHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843")
                      .toBase64()));
    const QString h = Cryptography::hash(QStringLiteral("k"), QStringLiteral("text"));
    // A 32-byte digest fills 11 groups of four characters, the last holding two bytes and one '='.
    EXPECT_EQ(h.size(), 44);
    EXPECT_TRUE(h.endsWith(QLatin1Char('=')));
    EXPECT_EQ(h, Cryptography::hash(QStringLiteral("k"), QStringLiteral("text")));
    EXPECT_NE(h, Cryptography::hash(QStringLiteral("k2"), QStringLiteral("text")));
    // Keys longer than a block are hashed first, as HMAC prescribes: still a valid digest.
    EXPECT_EQ(Cryptography::hash(QString(100, QLatin1Char('x')), QStringLiteral("t")).size(), 44);
}

TEST_F(CryptographyTest, EncryptCarriesAFreshIvAndRoundTrips) {
    for (const QString key :
         {QString(16, QLatin1Char('k')), QString(24, QLatin1Char('k')), QString(32, QLatin1Char('k'))}) {
        // One byte, exactly one 16-byte block, and characters that take several bytes in UTF-8.
        for (const QString text :
             {QStringLiteral("a"), QStringLiteral("exactly sixteen!"), QStringLiteral("ünïcödé ✓ 漢字")}) {
            const auto cipher = Cryptography::encrypt(key, text);
            ASSERT_TRUE(cipher);
            const QByteArray raw = QByteArray::fromBase64(cipher->toLatin1(), QByteArray::Base64UrlEncoding);
            EXPECT_EQ(raw.size() % 16, 0);
            // Even the one-byte text needs 16 bytes of IV and one full block, so 32 is the least.
            EXPECT_GE(raw.size(), 32) << "the IV leads the cipher bytes";
            EXPECT_EQ(Cryptography::decrypt(key, cipher), text);
            // The same key and text must differ from call to call, which a fixed IV would break.
            EXPECT_NE(Cryptography::encrypt(key, text), cipher);
        }
    }
    EXPECT_TRUE(m_sink->types.isEmpty());
}

TEST_F(CryptographyTest, EncryptEdges) {
    // Null and absent text give a present but empty result, even though "any" is no usable key
    // length, so the text is looked at before the key.
    EXPECT_EQ(Cryptography::encrypt(QStringLiteral("any"), QString()), QString());
    EXPECT_EQ(Cryptography::encrypt(QStringLiteral("any"), std::nullopt), QString());
    EXPECT_FALSE(Cryptography::encrypt(QString(20, QLatin1Char('k')), QStringLiteral("x")));
    // These are 16 characters, which would pass if the length were counted before encoding.
    EXPECT_FALSE(
        Cryptography::encrypt(QStringLiteral("é") + QString(15, QLatin1Char('k')), QStringLiteral("x")))
        << "17 bytes in UTF-8";
}

TEST_F(CryptographyTest, DecryptFailures) {
    const QString key(16, QLatin1Char('k'));
    const auto cipher = Cryptography::encrypt(key, QStringLiteral("secret message"));
    ASSERT_TRUE(cipher);

    EXPECT_FALSE(Cryptography::decrypt(key, std::nullopt));
    EXPECT_FALSE(Cryptography::decrypt(QString(20, QLatin1Char('k')), cipher));
    EXPECT_FALSE(Cryptography::decrypt(key, QStringLiteral("not*base64")));
    EXPECT_TRUE(m_sink->types.isEmpty()) << "decoding and key failures are not logged";

    // Standard alphabet is accepted as well as the URL-safe one.
    QString standard = *cipher;
    standard.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    EXPECT_EQ(Cryptography::decrypt(key, standard), QStringLiteral("secret message"));

    const auto wrong = Cryptography::decrypt(QString(16, QLatin1Char('w')), cipher);
    // Only inequality is asserted: a wrong key is not required to answer none.
    EXPECT_NE(wrong, QStringLiteral("secret message"));
    // Four Base64 characters decode to three bytes, less than one block.
    EXPECT_FALSE(Cryptography::decrypt(key, QStringLiteral("AAAA")));
    EXPECT_FALSE(Cryptography::decrypt(key, QString()));
    EXPECT_TRUE(m_sink->types.isEmpty()) << "a failed decryption answers none and is no fault";
}

TEST_F(CryptographyTest, DecryptReadsWhatAServerEncryptedWithTheKeyAsIv) {
    const QString key = QStringLiteral("0123456789abcdef");
    // Made with the key as the initialisation vector and nothing in front of the cipher bytes.
    EXPECT_EQ(Cryptography::decrypt(key, QStringLiteral("dBk49cO5wsxwrJhMAlebogdyzObeEF8dA3JMiB1L00Q=")),
              QStringLiteral("secret message from the server"));
    // This decodes to a single 16-byte block, which leaves no room for a leading IV.
    EXPECT_EQ(Cryptography::decrypt(key, QStringLiteral("fYPNBWp3r9ESqwbDqdCBdg==")),
              QStringLiteral("short"));
    // What encrypt gives is never read the other way, however often it is tried.
    for (int i = 0; i < 200; ++i) {
        const QString text = QStringLiteral("message number %1 is longer than one block").arg(i);
        EXPECT_EQ(Cryptography::decrypt(key, Cryptography::encrypt(key, text)), text);
    }
}

} // namespace
} // namespace vyn
