#include "QVMD5.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

TEST(MD5, AbcGivesTheDigitTextAndTheFoldedCheckValue)
{
    QVMD5 md5;
    EXPECT_EQ(md5.digest("abc", 3), static_cast<int32_t>(0xFEF77FFFu));
    EXPECT_EQ(md5, "900150983CD24FB0D6963F7D28E17F72");
    // Every digest appends.
    md5.digest("abc", 3);
    EXPECT_EQ(md5, "900150983CD24FB0D6963F7D28E17F72900150983CD24FB0D6963F7D28E17F72");
}

TEST(MD5, TextStopsBeforeTheFirstZeroByte)
{
    // MD5("38") = A5771BCE93E2 00 C36F7CD9DFD0E5DEAA: the text keeps 12 digits and
    // the check value folds them: A577 at the low bits of the top group.
    QVMD5 md5;
    EXPECT_EQ(md5.digest("38", 2), static_cast<int32_t>(0x1BCE93E2u | 0x0000A577u));
    EXPECT_EQ(md5, "A5771BCE93E2");

    // MD5("168") starts with a zero byte: no digits, check value 0.
    QVMD5 leading;
    EXPECT_EQ(leading.digest("168", 3), 0);
    EXPECT_EQ(leading, "");
}

TEST(MD5, RawDigestMatchesRfc1321AcrossBlockBoundaries)
{
    auto hex = [](const std::array<uint8_t, 16>& d) {
        std::string s;
        char buf[3];
        for (uint8_t b : d) {
            std::snprintf(buf, sizeof buf, "%02x", b);
            s += buf;
        }
        return s;
    };
    EXPECT_EQ(hex(QVMD5::rawDigest("", 0)), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string digits = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    EXPECT_EQ(hex(QVMD5::rawDigest(digits.data(), digits.size())), "57edf4a22be3c955ac49da2e2107b67a");
    const std::string fiftySix(56, 'a'); // the length no longer fits the first final block
    EXPECT_EQ(hex(QVMD5::rawDigest(fiftySix.data(), fiftySix.size())), "3b0c8ac703f828b04c6c197006d17218");
    // A negative length digests nothing.
    QVMD5 none;
    none.digest("abc", -5);
    EXPECT_EQ(none, "D41D8CD98F");
}

} // namespace
