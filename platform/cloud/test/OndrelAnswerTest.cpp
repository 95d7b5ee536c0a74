// The cloud library's own rules, without a service: the strict reading of
// answers, the addresses it sends to, and the activation codes.

#include "OndrelAddress.h"
#include "OndrelAnswer.h"
#include "OndrelPuk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(OndrelAnswer, ReadsOnlyWholeDecimalNumbersThatFit64Bits)
{
    struct Case
    {
        // A std::string and not a char pointer, so that the last row keeps its embedded NUL. As a
        // C string it would shrink to "5" and be accepted.
        std::string text;
        bool accepted;
        int64_t value;
    };
    // The rows sit close to each limit: the largest signed 64-bit value passes and the next one
    // fails, "0" passes and "00" does not. Signs, blanks and a line end are refused although many
    // number parsers allow them.
    const Case cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"007", false, 0},
        {"00", false, 0},
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", false, 0},
        {"12345678901234567890", false, 0},
        {"12abc", false, 0},
        {"", false, 0},
        {"-5", false, 0},
        {"+5", false, 0},
        {" 5", false, 0},
        {"5\n", false, 0},
        {"ok", false, 0},
        {std::string("5\0", 2), false, 0},
    };
    for (const Case& c : cases) {
        const std::optional<int64_t> number = ondrel::readAnswerNumber(c.text);
        EXPECT_EQ(number.has_value(), c.accepted) << '"' << c.text << '"';
        // Reads the number only if there is one; a wrong acceptance has already been reported by
        // the check above.
        if (number && c.accepted) {
            EXPECT_EQ(*number, c.value) << c.text;
        }
    }
}

TEST(OndrelAnswer, OkIsExactlyOk)
{
    EXPECT_TRUE(ondrel::readAnswerOk("ok"));
    // Near misses show that neither case nor blanks nor a longer word are tolerated.
    for (const char* text : {"OK", "ok\n", " ok", "okay", "", "0"})
        EXPECT_FALSE(ondrel::readAnswerOk(text)) << text;
}

TEST(OndrelAddress, SendsOnlyEncryptedOrToThisMachine)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://cloud.beispiel.de", true},
        {"HTTPS://cloud.beispiel.de:8443/api", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.200.3.4", true},
        {"http://localhost:9000/x", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:7000", true},
        {"http://cloud.beispiel.de", false},
        {"http://128.0.0.1", false},
        {"http://10.0.0.1", false},
        {"http://[::2]", false},
        {"http://localhost.beispiel.de", false},
        {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},
        {"cloud.beispiel.de", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ondrel::isAllowedCloudAddress(c.url), c.allowed) << c.url;
}

TEST(OndrelPuk, DrawsTheAskedNumberOfCharactersFromTheAlphabet)
{
    const std::string alphabet = ondrel::kPukAlphabet;
    std::set<char> seen;
    for (int length = 1; length <= 9; ++length) {
        char buffer[ondrel::kPukBufferSize];
        // Filled with a nonzero byte, so that the NUL found by strlen must have been written by
        // generatePukCode.
        std::memset(buffer, 0x55, sizeof buffer);
        ASSERT_TRUE(ondrel::generatePukCode(length, buffer));
        EXPECT_EQ(std::strlen(buffer), std::size_t(length));
        for (int i = 0; i < length; ++i) {
            EXPECT_NE(alphabet.find(buffer[i]), std::string::npos) << buffer;
            seen.insert(buffer[i]);
        }
        // Nothing after the terminating NUL is touched.
        for (int i = length + 1; i < ondrel::kPukBufferSize; ++i)
            EXPECT_EQ(buffer[i], 0x55);
    }
    // Many codes use most of the alphabet (a stuck source would not).
    for (int i = 0; i < 200; ++i) {
        char buffer[ondrel::kPukBufferSize] = {};
        ASSERT_TRUE(ondrel::generatePukCode(9, buffer));
        seen.insert(buffer, buffer + 9);
    }
    // The loops draw 45 and 1800 characters. With 32 equally likely ones, the chance that one is
    // missing after 1845 draws is negligible, so requiring all of them does not make the test
    // flaky.
    EXPECT_EQ(seen.size(), alphabet.size());
}

TEST(OndrelPuk, LengthOutsideOneToNineWritesNothing)
{
    // 0 and 10 are the nearest refused lengths: ten characters and their NUL would need eleven
    // bytes, one more than the buffer has.
    for (int length : {0, -1, 10, 1000}) {
        char buffer[ondrel::kPukBufferSize] = {};
        EXPECT_FALSE(ondrel::generatePukCode(length, buffer)) << length;
        for (char c : buffer)
            EXPECT_EQ(c, 0) << length;
    }
    // The length 8 is valid, so only the null buffer can cause the refusal.
    EXPECT_FALSE(ondrel::generatePukCode(8, nullptr));
}

} // namespace
