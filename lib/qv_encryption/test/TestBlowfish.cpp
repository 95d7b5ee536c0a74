/*
 * Checks the Blowfish cipher against known ciphertexts, through the in-place buffer calls and
 * through the block function, then the factory that hands out keyed ciphers by name. Buffers hold
 * 32-bit words with their bytes reversed, so the big-endian vectors pass through reverseWords on
 * the way in and again on the way out, and toHex makes the results comparable as text. A password
 * has to be set before a cipher is used. The factory tests work on the instance that
 * QVEncryptionFactory::instance() returns, and creation by name follows init().
 */
#include "EncryptionTestSupport.h"
#include "QVBlowfishEncryption.h"
#include "QVEncryptionFactory.h"
#include "QVException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using enctest::fromHex;

// Gives upper-case digits because the expected values are compared as text. The loop variable has
// to be unsigned: byte 0xE0 gives indexes 14 and 0, so "E0", while a signed char would be negative
// and index before the table.
std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The cipher reads its halves little-endian: the published big-endian block
// goes into the buffer with each 32-bit word's bytes reversed.
std::string reverseWords(const std::string& block)
{
    std::string out = block;
    // Reversing twice restores the input, so one helper serves both directions: 424C4F57 becomes
    // 574F4C42 and back. A tail shorter than four bytes keeps its order.
    for (size_t w = 0; w + 4 <= out.size(); w += 4)
        std::swap(out[w], out[w + 3]), std::swap(out[w + 1], out[w + 2]);
    return out;
}

struct Vector
{
    const char* key; // hex of the key bytes, or the key text itself when `text` is set
    bool text;
    const char* plain;
    const char* cipher;
};

class BlowfishVectors : public ::testing::TestWithParam<Vector>
{
};

TEST_P(BlowfishVectors, PublishedVectorsHoldWithWordsByteReversed)
{
    const Vector& v = GetParam();
    QVBlowfishEncryption fish;
    // Hex keys such as 3000000000000000 contain zero bytes, so the key travels as a std::string
    // with its length and not as a C string.
    fish.setPassword(TQVString(v.text ? std::string(v.key) : fromHex(v.key)));

    std::string buffer = reverseWords(fromHex(v.plain));
    fish.encrypt(buffer.data(), static_cast<unsigned>(buffer.size()));
    EXPECT_EQ(toHex(reverseWords(buffer)), v.cipher);
    // Works on the ciphertext the call above left in the same buffer, so a wrong encryption makes
    // this check fail as well.
    fish.decrypt(buffer.data(), static_cast<unsigned>(buffer.size()));
    EXPECT_EQ(toHex(reverseWords(buffer)), v.plain);

    // The same vector as two big-endian halves, through the block function.
    const std::string plain = fromHex(v.plain);
    auto word = [](const std::string& b, size_t at) {
        // Each byte goes through uint8_t first, or a byte from 0x80 up would be sign-extended over
        // the higher ones. Widening to uint32_t before the shift by 24 keeps the top bit out of a
        // signed int. Bytes 01 23 45 67 give 0x01234567.
        return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
               (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
    };
    uint32_t left = word(plain, 0);
    uint32_t right = word(plain, 4);
    // Takes the halves as numbers and changes them in place, so no word reversal is needed here.
    fish.encryptBlock(left, right);
    const std::string cipher = fromHex(v.cipher);
    EXPECT_EQ(left, word(cipher, 0));
    EXPECT_EQ(right, word(cipher, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Published, BlowfishVectors,
    ::testing::Values(Vector{"0000000000000000", false, "0000000000000000", "4EF997456198DD78"},
                      Vector{"FFFFFFFFFFFFFFFF", false, "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
                      Vector{"3000000000000000", false, "1000000000000001", "7D856F9A613063F2"},
                      Vector{"0123456789ABCDEF", false, "1111111111111111", "61F9C3802281B096"},
                      Vector{"FEDCBA9876543210", false, "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
                      Vector{"abcdefghijklmnopqrstuvwxyz", true, "424C4F5746495348", "324ED0FEF413A203"}));

TEST(Blowfish, ContainerKeyBlockMatchesAnIndependentImplementation)
{
    // "Marbleto" under the default key, computed with another Blowfish
    // implementation and the word reversal of the stored format.
    QVBlowfishEncryption fish;
    fish.setPassword("3E3688BA9D64B1F4871ED33D045E7C04");
    std::string buffer = "Marbleto";
    // The result is compared as it lies in the buffer, without reverseWords, because this is the
    // stored form.
    fish.encrypt(buffer.data(), 8);
    EXPECT_EQ(toHex(buffer), "E02A6A3107C8223F");
}

TEST(Blowfish, ShortTailStaysAsItIs)
{
    QVBlowfishEncryption fish;
    fish.setPassword("secret");
    const std::string original = "ABCDEFGHIJKLM"; // 13 bytes
    std::string buffer = original;
    // Decrypting plain text is valid, since a block cipher maps every 8-byte block to another one
    // reversibly. Of the 13 bytes, the first 8 change and the last 5 do not.
    fish.decrypt(buffer.data(), 13);
    EXPECT_NE(buffer.substr(0, 8), original.substr(0, 8));
    EXPECT_EQ(buffer.substr(8), original.substr(8));
    fish.encrypt(buffer.data(), 13);
    EXPECT_EQ(buffer, original);

    std::string seven = "1234567";
    fish.decrypt(seven.data(), 7);
    fish.encrypt(seven.data(), 7);
    EXPECT_EQ(seven, "1234567");
    // The pair of calls above would also pass if each changed the bytes and the other undid it, so
    // encryption is checked alone too.
    std::string sevenOnly = "1234567";
    fish.encrypt(sevenOnly.data(), 7);
    EXPECT_EQ(sevenOnly, "1234567");
}

TEST(Blowfish, SamePasswordTwiceGivesTheSameSchedule)
{
    QVBlowfishEncryption fish;
    fish.setPassword("first");
    std::string a = "0123456789abcdef";
    fish.encrypt(a.data(), 16);
    // The Blowfish schedule mixes the key into its tables, so setPassword has to start from the
    // initial tables each time. Leftovers of "other" would make b differ from a.
    fish.setPassword("other");
    fish.setPassword("first");
    std::string b = "0123456789abcdef";
    fish.encrypt(b.data(), 16);
    EXPECT_EQ(a, b);
}

TEST(Blowfish, EmptyPasswordRaisesAndKeepsTheSchedule)
{
    QVBlowfishEncryption fish;
    fish.setPassword("kept");
    std::string before = "ABCDEFGH";
    fish.encrypt(before.data(), 8);
    try {
        fish.setPassword("");
        // FAIL() returns from the test instead of throwing, so the handler below cannot hide it.
        FAIL() << "no exception";
    } catch (const QVException& e) {
        EXPECT_STREQ(e.what(), "Invalid Password: No Password specified");
    }
    std::string after = "ABCDEFGH";
    fish.encrypt(after.data(), 8);
    EXPECT_EQ(before, after);
}

TEST(EncryptionFactory, CreatesKeyedCiphersByExactName)
{
    QVEncryptionFactory& factory = QVEncryptionFactory::instance();
    ASSERT_TRUE(factory.init());
    EXPECT_TRUE(factory.init());
    // An empty key gives a null pointer, whereas an unknown name raises; callers have to handle
    // both.
    EXPECT_EQ(factory.create("Blowfish", ""), nullptr);

    try {
        factory.create("blowfish", "key");
        FAIL() << "no exception";
    } catch (const QVException& e) {
        EXPECT_STREQ(e.what(), "No such object:blowfish");
    }

    const std::unique_ptr<IQVEncryption> cipher = factory.create("Blowfish", "3E3688BA9D64B1F4871ED33D045E7C04");
    ASSERT_NE(cipher, nullptr);
    EXPECT_EQ(cipher->getName(), "Blowfish");
    std::string buffer = "Marbleto";
    cipher->encrypt(buffer.data(), 8);
    EXPECT_EQ(toHex(buffer), "E02A6A3107C8223F");
}

TEST(EncryptionFactory, RegisterRejectsEmptyNameAndNullPrototype)
{
    QVEncryptionFactory& factory = QVEncryptionFactory::instance();
    const QVBlowfishEncryption prototype;
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // two closures have different types and the braced list has no common element type.
    for (auto call : {+[](QVEncryptionFactory& f, const IQVEncryption* p) { f.registerPrototype("", p); },
                      +[](QVEncryptionFactory& f, const IQVEncryption*) { f.registerPrototype("X", nullptr); }}) {
        try {
            call(factory, &prototype);
            FAIL() << "no exception";
        } catch (const QVException& e) {
            EXPECT_STREQ(e.what(), "Invalid Arguments");
        }
    }
    // The factory keeps a clone: the caller's prototype may go away.
    {
        const QVBlowfishEncryption temporary;
        factory.registerPrototype("Fish2", &temporary);
    }
    EXPECT_NE(factory.create("Fish2", "k"), nullptr);
}

} // namespace
