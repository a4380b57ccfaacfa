/*
 * Checks the cipher in three ways: against a published vector of the AES standard, against the
 * openssl program, and by deciphering what it has enciphered. The cipher and the openssl run both
 * depend on the deployed key, so a test that needs a particular key deploys it before the first
 * call. The text functions are held to the same openssl output, in Base64.
 */
#include "foundation/deployment.h"
#include "foundation/module_aes.h"
#include "support/sandbox.h"

/// Begins a test that compares with Linux's openssl program, which a Windows process does not find.
#ifdef _WIN32
#define QORDA_REQUIRE_OPENSSL() GTEST_SKIP() << "Only Linux has the openssl program to compare with"
#else
#define QORDA_REQUIRE_OPENSSL() static_cast<void>(0)
#endif

namespace qorda::test {
namespace {

class Cipher : public Sandbox {
protected:
    static QByteArray enciphered(QByteArray bytes)
    {
        EXPECT_TRUE(aes::encrypt(bytes));
        return bytes;
    }

    // With -nopad openssl takes whole blocks alone, so callers pass a multiple of 16 bytes.
    static QByteArray byOpenssl(const QByteArray& blocks)
    {
        writeFile("plain", blocks);
        return run("openssl",
                   {"enc", "-aes-256-ecb", "-nopad", "-K", deployment::values().cipherKey, "-in", "plain"});
    }

    const QByteArray text = "Sphinx of black quartz, judge my vow, and then ride home by tram";
};

TEST_F(Cipher, AgreesWithTheVectorOfTheAesStandard)
{
    deploy("cipherKey", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    EXPECT_EQ(enciphered(QByteArray::fromHex("00112233445566778899aabbccddeeff")).toHex(),
              "8ea2b7ca516745bfeafc49904b496089");
}

TEST_F(Cipher, AgreesWithOpensslAndStealsCiphertextForAPartialBlock)
{
    QORDA_REQUIRE_OPENSSL();
    const QByteArray whole = byOpenssl(text.first(32));
    EXPECT_EQ(enciphered(text.first(32)), whole);

    // Of 37 bytes, 5 are left after two blocks. They are filled up with the last 11 bytes of the
    // second cipher block and enciphered in its place, and the first 5 bytes of that block end the
    // result: 16 + 16 + 5 = 37.
    const QByteArray stolenFrom = whole.last(16);
    EXPECT_EQ(enciphered(text.first(37)),
              whole.first(16) + byOpenssl(text.sliced(32, 5) + stolenFrom.last(11)) + stolenFrom.first(5));
}

TEST_F(Cipher, GivesBackEveryLengthFromOneBlockOnAndRefusesLess)
{
    // The text has 64 bytes, so the lengths run through every remainder, up to four whole blocks.
    for (qsizetype length = 16; length <= text.size(); ++length) {
        QByteArray bytes = enciphered(text.first(length));
        ASSERT_TRUE(aes::decrypt(bytes));
        EXPECT_EQ(bytes, text.first(length));
    }

    QByteArray tooShort = text.first(15);
    EXPECT_FALSE(aes::decrypt(tooShort));
    EXPECT_EQ(tooShort, text.first(15));
    EXPECT_TRUE(logged("          ERROR: failed to decode memory"));
}

TEST_F(Cipher, StoresTextsAsPaddedUtf16InBase64)
{
    QORDA_REQUIRE_OPENSSL();
    // Three UTF-16 units make 6 bytes, and 10 zeros fill the block. The explicit size keeps the
    // zeros inside the literal.
    EXPECT_EQ(aes::encryptString("abc"),
              byOpenssl(QByteArray("a\0b\0c\0", 6) + QByteArray(10, '\0')).toBase64());
    // Eight characters fill one block exactly, and nine begin a second.
    for (const QString password : {"", "abc", "12345678", "123456789", "grüße 🚂 von Jörg"})
        EXPECT_EQ(aes::decryptString(aes::encryptString(password)), password);

    EXPECT_EQ(aes::decryptString("typed by hand, and no Base64 at all!"), "");
    EXPECT_TRUE(logged("          ERROR: failed to decrypt string"));
}

} // namespace
} // namespace qorda::test
