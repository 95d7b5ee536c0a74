// The number texts of reconstructed datasets: DS values that read back as
// the same float within 16 characters, the "0.00" form and six significant
// digits, all with "." under any locale.

#include "MprNumberText.h"
#include "MprSettingsFile.h"

#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Each row of the table is checked three ways: the exact text, its length against the 16
// characters a DS value may have, and the float that strtof reads back from it. The last check is
// what shows that a shortened text such as "0.7" loses nothing.
TEST(MprNumberText, DecimalTextsReadBackAsTheSameFloat)
{
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {1.0f, "1"},
        {-100.0f, "-100"},
        {28.0f, "28"},
        {0.7f, "0.7"},
        {0.1f, "0.1"},
        {-99.7f, "-99.7"},            // the 15-digit form "-99.6999969482422" is too long for a DS value
        {123456.78f, "123456.78"},
        {1e-7f, "0.0000001"},
        {1e15f, "1000000000000000"},  // 16 characters: still plain
        {1e20f, "1e+20"},
        {1e30f, "1e+30"},             // plain decimal would not fit 16 characters
        {-1.2345678e-12f, "-1.2345678e-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TQVString text = MprDecimalText(c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_LE(text.size(), 16u);
        // The comparison with 0.0f also holds for -0.0f, so negative zero is expected back as
        // plain zero, matching its text "0".
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.value == 0.0f ? 0.0f : c.value);
    }
}

// Infinities and NaN turn into zero in the form of the function called: "0", or "0.00" with two
// decimals.
TEST(MprNumberText, NoInfinityOrNotANumberEverReachesADataset)
{
    EXPECT_EQ(MprDecimalText(std::numeric_limits<float>::infinity()), "0");
    EXPECT_EQ(MprDecimalText(-std::numeric_limits<float>::infinity()), "0");
    EXPECT_EQ(MprDecimalText(std::numeric_limits<float>::quiet_NaN()), "0");
    EXPECT_EQ(MprTwoDecimalsText(std::numeric_limits<float>::quiet_NaN()), "0.00");
    EXPECT_EQ(MprGeneralText(std::numeric_limits<double>::infinity()), "0");
}

TEST(MprNumberText, TwoDecimalsAndSixSignificantDigits)
{
    EXPECT_EQ(MprTwoDecimalsText(1.0f), "1.00");
    EXPECT_EQ(MprTwoDecimalsText(0.0f), "0.00");
    // Rounded to two decimals this is zero, and the minus sign has to go with the digits: "-0.00"
    // would fail here.
    EXPECT_EQ(MprTwoDecimalsText(-0.001f), "0.00");
    EXPECT_EQ(MprTwoDecimalsText(-0.5f), "-0.50");
    EXPECT_EQ(MprGeneralText(1.0), "1");
    EXPECT_EQ(MprGeneralText(-1024.0), "-1024");
    EXPECT_EQ(MprGeneralText(static_cast<float>(0.000123456789)), "0.000123457");
    // Seven digits before the point exceed the six significant ones, so the text changes to an
    // exponent.
    EXPECT_EQ(MprGeneralText(1234567.0), "1.23457e+06");
}

TEST(MprNumberText, TextsKeepThePointUnderAGermanLocale)
{
    devodirtest::ScopedCLocale german(devodirtest::kGermanLocale);
    // Checked first because under the "C" locale the expectations below would hold anyway and
    // prove nothing.
    ASSERT_TRUE(devodirtest::SetupProvides(german.ok(), "the locale de_DE.UTF-8"));
    EXPECT_EQ(MprDecimalText(0.7f), "0.7");
    EXPECT_EQ(MprTwoDecimalsText(0.5f), "0.50");
    EXPECT_EQ(MprGeneralText(2.5), "2.5");
    EXPECT_EQ(MprSettingDecimalText(2.5), "2.5");
    // Unlike the dataset form, which writes 28 as "28", the settings form keeps one decimal on a
    // whole number.
    EXPECT_EQ(MprSettingDecimalText(5.0), "5.0");
    EXPECT_EQ(MprSettingDecimalText(1234.5), "1234.5");   // no grouping
}

} // namespace
