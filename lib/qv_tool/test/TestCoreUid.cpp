// The UIDs the program makes: "2.25." and the decimal of a version 4 UUID,
// a valid UI value, never the same twice.

#include "NewUid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(NewUid, IsAVersionFourUuidUnderTwoTwentyFive)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string uid = NewUid();
        ASSERT_EQ(uid.rfind("2.25.", 0), 0u) << uid;
        EXPECT_LE(uid.size(), 44u) << uid;
        const std::string digits = uid.substr(5);
        ASSERT_FALSE(digits.empty());
        EXPECT_TRUE(digits == "0" || digits[0] != '0') << uid;   // no leading zero in a UID component
        unsigned __int128 value = 0;
        for (char c : digits) {
            ASSERT_TRUE(c >= '0' && c <= '9') << uid;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        EXPECT_EQ(static_cast<unsigned>((value >> 76) & 0xF), 4u) << uid;   // version 4
        EXPECT_EQ(static_cast<unsigned>((value >> 62) & 0x3), 2u) << uid;   // RFC 4122 variant
        seen.insert(uid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

} // namespace
