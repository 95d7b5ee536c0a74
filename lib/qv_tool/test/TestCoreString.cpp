/*
 * Pins down how TQVString edits text, writes numbers and reads them back. The editing and
 * construction tests compare literal results. The conversions run from one table: each row names
 * an operation, a text and either a value or a failure, convert() runs it and describe() labels it
 * in failure messages. The parameterised test repeats the table under two C locales, so that a
 * result depending on the decimal comma shows up.
 */
#include "DevodirTestSupport.h"
#include "QVException.h"
#include "TQVString.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>

using devodirtest::ScopedCLocale;

namespace {

// ---------------------------------------------------------------- editing

TEST(CoreString, TrimRemovesTheSetFromBothEnds)
{
    // Only the ends are trimmed: the blank inside "a b" belongs to the set too, but stays.
    EXPECT_EQ(TQVString("  a b \r\n").trim(" \t\r\n"), "a b");
    EXPECT_EQ(TQVString("\t\t\t").trim(" \t\r\n"), "");
    EXPECT_EQ(TQVString("").trim(" \t\r\n"), "");
    EXPECT_EQ(TQVString("xxaxbxx").trim("x"), "axb");
}

TEST(CoreString, ReplaceAllResumesBehindTheReplacement)
{
    EXPECT_EQ(TQVString("a/b//c").replaceAll("/", "\\"), "a\\b\\\\c");
    // Each inserted "aa" contains the search text again. Going on behind it gives "aaXaa";
    // searching it again would never end.
    EXPECT_EQ(TQVString("aXa").replaceAll("a", "aa"), "aaXaa");
    EXPECT_EQ(TQVString("abc").replaceAll("z", "y"), "abc");
    EXPECT_EQ(TQVString("abab").replaceAll("ab", ""), "");
}

TEST(CoreString, ReplaceAllWithAnEmptySearchTextChangesNothingAndReturns)
{
    TQVString text("abc");
    // Comparing addresses shows that the call returns the string itself and not a copy.
    EXPECT_EQ(&text.replaceAll("", "x"), &text);
    EXPECT_EQ(text, "abc");
}

TEST(CoreString, CaseChangesOnlyAsciiLetters)
{
    // The bytes of "ü" lie outside ASCII and are left alone, so the result mixes small and capital
    // letters.
    EXPECT_EQ(TQVString("Müller").toUpper(), "MüLLER");
    EXPECT_EQ(TQVString("ÄRZTE Ab").toLower(), "Ärzte ab");
}

TEST(CoreString, CutExtensionTruncateEndsWith)
{
    // The cut is made at the last dot of the whole text, even when that dot is in a folder name:
    // here ".d\file" goes.
    EXPECT_EQ(TQVString("C:\\dir.d\\file").cutExtension(), "C:\\dir");
    EXPECT_EQ(TQVString("file").cutExtension(), "file");
    EXPECT_EQ(TQVString("a.b.c").cutExtension(), "a.b");
    EXPECT_EQ(TQVString("abcdef").truncate(3), "abc");
    EXPECT_EQ(TQVString("abc").truncate(3), "abc");
    EXPECT_EQ(TQVString("abc").truncate(99), "abc");
    EXPECT_TRUE(TQVString("folder\\").endsWith("\\"));
    EXPECT_TRUE(TQVString("abc").endsWith(""));
    EXPECT_FALSE(TQVString("bc").endsWith("abc"));
    EXPECT_FALSE(TQVString("abc").endsWith("B"));
}

TEST(CoreString, AssignHexWritesUpperCaseDigitsAndZero)
{
    TQVString text;
    EXPECT_EQ(text.assignHex(255, "0x"), "0xFF");
    EXPECT_EQ(text.assignHex(4096, "0x"), "0x1000");
    EXPECT_EQ(text.assignHex(0xFFFFFFFFu, ""), "FFFFFFFF");
    // Zero is a digit, not the prefix alone.
    EXPECT_EQ(text.assignHex(0, "0x"), "0x0");
}

// ------------------------------------------------ construction and assignment

TEST(CoreString, ConstructionWritesDecimalAndSixDigitDoubles)
{
    EXPECT_EQ(TQVString(-42), "-42");
    EXPECT_EQ(TQVString(4294967295u), "4294967295");
    EXPECT_EQ(TQVString(static_cast<unsigned long long>(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(TQVString(static_cast<unsigned short>(65535)), "65535");
    EXPECT_EQ(TQVString(0.1), "0.1");
    // Construction keeps six significant digits, so 1234567 is rounded to 1.23457e+06. Assignment,
    // tested below, keeps twenty.
    EXPECT_EQ(TQVString(1234567.0), "1.23457e+06");
    EXPECT_EQ(TQVString(5.0), "5");
    // The cast selects the constructor for C strings; a null pointer gives an empty string.
    EXPECT_EQ(TQVString(static_cast<const char*>(nullptr)), "");
}

TEST(CoreString, AssignmentOfFloatsKeepsTwentyDigits)
{
    TQVString text;
    text = 0.1;
    // Twenty significant digits show the binary value nearest to 0.1. Trailing zeros are dropped,
    // which is why 2.5 stays short.
    EXPECT_EQ(text, "0.10000000000000000555");
    text = 0.1f; // widened first: the digits of the nearest float
    EXPECT_EQ(text, "0.10000000149011611938");
    text = 2.5;
    EXPECT_EQ(text, "2.5");
    text = static_cast<short>(-7);
    EXPECT_EQ(text, "-7");
    text += 12;
    text += static_cast<unsigned short>(3);
    // Appended numbers are written as digits, not taken as character codes: "-7", "12" and "3"
    // join to "-7123".
    EXPECT_EQ(text, "-7123");
    text = static_cast<size_t>(7);
    text += static_cast<size_t>(8);
    text += 9u;
    text += -1LL;
    EXPECT_EQ(text, "789-1");
}

TEST(CoreString, NumbersAreWrittenWithoutTheLocalesDecimalComma)
{
    // In this locale the printf family writes 2.5 as "2,5", so number text that followed the
    // locale would fail here.
    ScopedCLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.ok()) << "the de_DE.UTF-8 locale is missing (scripts/setup generates it)";
    TQVString text;
    text = 2.5;
    EXPECT_EQ(text, "2.5");
    EXPECT_EQ(TQVString(1234.5), "1234.5");
}

TEST(CoreString, MixedConcatenationStaysATQVString)
{
    const std::string plain = "b";
    const TQVString joined = TQVString("a") + plain + std::string("c") + 'd' + "e";
    EXPECT_EQ(joined, "abcde");
    EXPECT_EQ('x' + TQVString("y"), "xy");
}

// ------------------------------------------------------------ conversions

enum class Op { Short, UShort, Long, ULong, Int64, UInt64, Float, Double };

// The expected value is a long double so that one column serves integers and floats. Holding
// 18446744073709551615 exactly takes a mantissa of 64 bits.
struct ConversionCase
{
    Op op;
    const char* text;
    bool raises;
    long double expected; // ignored when raises
};

std::string describe(const ConversionCase& c)
{
    // Indexed by the value of the enumerator, so the names must stay in the order of Op.
    static const char* const names[] = {"toShort", "toUShort", "toLong", "toULong",
                                        "toInt64", "toUInt64", "toFloat", "toDouble"};
    return std::string(names[static_cast<int>(c.op)]) + "(\"" + c.text + "\")";
}

// Runs the conversion and returns its value widened.
long double convert(Op op, const TQVString& text)
{
    switch (op) {
    case Op::Short: return text.toShort();
    case Op::UShort: return text.toUShort();
    case Op::Long: return text.toLong();
    case Op::ULong: return text.toULong();
    case Op::Int64: return static_cast<long double>(text.toInt64());
    case Op::UInt64: return static_cast<long double>(text.toUInt64());
    case Op::Float: return text.toFloat();
    case Op::Double: return text.toDouble();
    }
    // Each enumerator returns above; this line is reached only by a value that names none of them.
    return 0;
}

// The rows record where the operations differ. toLong reads "0x1F" as hexadecimal and "010" as
// octal 8, while toULong reads "010" as 10. "09" gives 0 in toLong because 9 is no octal digit.
// toULong takes a minus sign modulo 2^32, so "-4294967295" gives 1, but raises once the digits
// exceed 32 bits. toInt64 wraps instead of raising. Text with no leading number, such as "abc",
// gives 0 without an error.
const ConversionCase kConversions[] = {
    {Op::Short, "32767", false, 32767},
    {Op::Short, "-32768", false, -32768},
    {Op::Short, "32768", true, 0},
    {Op::Short, "-32769", true, 0},
    {Op::Short, " -5x", false, -5},
    {Op::Short, "\t\n+12", false, 12},
    {Op::Short, "abc", false, 0},
    {Op::Short, "", false, 0},
    {Op::Short, "0x10", false, 0},
    {Op::Short, "4294967297", true, 0},   // would wrap to 1 in 32 bits
    {Op::Short, "12345678901", true, 0},  // more than ten digits
    {Op::UShort, "65535", false, 65535},
    {Op::UShort, "65536", true, 0},
    {Op::UShort, "-1", true, 0},
    {Op::UShort, "4294967296", true, 0},  // would wrap to 0 in 32 bits
    {Op::UShort, "12abc", false, 12},
    {Op::Long, "0x1F", false, 31},
    {Op::Long, "010", false, 8},
    {Op::Long, "09", false, 0},
    {Op::Long, "0x", false, 0},
    {Op::Long, " -0x10", false, -16},
    {Op::Long, "2147483647", false, 2147483647},
    {Op::Long, "-2147483648", false, -2147483648.0L},
    {Op::Long, "2147483648", true, 0},
    {Op::Long, "-2147483649", true, 0},
    {Op::Long, "4294967296", true, 0},     // fits a 64-bit long, not ours
    {Op::Long, "0x80000000", true, 0},
    {Op::Long, "1,5", false, 1},
    {Op::Long, "abc", false, 0},
    {Op::ULong, "010", false, 10},
    {Op::ULong, "-1", false, 4294967295.0L},
    {Op::ULong, "4294967295", false, 4294967295.0L},
    {Op::ULong, "4294967296", true, 0},
    {Op::ULong, "-4294967295", false, 1},
    {Op::ULong, "-4294967296", true, 0},
    {Op::ULong, "99999999999999999999", true, 0},
    {Op::ULong, "0x10", false, 0},
    {Op::Int64, "9223372036854775807", false, 9223372036854775807.0L},
    {Op::Int64, "-9223372036854775808", false, -9223372036854775808.0L},
    {Op::Int64, "9223372036854775808", false, -9223372036854775808.0L}, // modulo 2^64
    {Op::Int64, "18446744073709551617", false, 1},
    {Op::Int64, " -5x", false, -5},
    {Op::UInt64, "18446744073709551615", false, 18446744073709551615.0L},
    {Op::UInt64, "-1", false, 18446744073709551615.0L},
    {Op::Float, "1.5", false, 1.5},
    {Op::Float, "1,5", false, 1},
    {Op::Float, "3.4e38", false, 3.4e38f},
    {Op::Float, "1e39", true, 0},
    {Op::Float, "-1e39", true, 0},          // below -FLT_MAX
    {Op::Float, "1e400", true, 0},
    {Op::Float, "abc", false, 0},
    {Op::Double, "1.5", false, 1.5},
    {Op::Double, "  2.5e3x", false, 2500},
    {Op::Double, "1,5", false, 1},
    {Op::Double, "1e400", true, 0},
    {Op::Double, "-1e400", true, 0},
    {Op::Double, "", false, 0},
};

class CoreConversion : public ::testing::TestWithParam<std::tuple<const char*, ConversionCase>>
{
};

TEST_P(CoreConversion, MatchesTheTableAndRecovers)
{
    const auto& [locale, c] = GetParam();
    ScopedCLocale scoped(locale);
    // An assertion, because without the locale the rest would run under the wrong one and prove
    // nothing about it.
    ASSERT_TRUE(scoped.ok()) << "locale " << locale << " is missing (scripts/setup generates it)";
    const TQVString text(c.text);
    SCOPED_TRACE(describe(c) + " under " + locale);
    if (c.raises) {
        // Caught by hand because the message, file and line of the exception are checked as well.
        // FAIL returns from the test, so the checks behind the catch block run only after a
        // QVException.
        try {
            convert(c.op, text);
            FAIL() << "no exception";
        } catch (const QVException& e) {
            EXPECT_STREQ(e.what(), "Conversion Error.");
            EXPECT_FALSE(e.getFile().empty());
            EXPECT_GT(e.getLine(), 0);
        }
        EXPECT_EQ(text, c.text) << "the string is unchanged";
        // An earlier error never makes a later conversion fail.
        EXPECT_EQ(TQVString("7").toLong(), 7);
        EXPECT_EQ(TQVString("7.5").toDouble(), 7.5);
    } else {
        long double value = 0;
        ASSERT_NO_THROW(value = convert(c.op, text));
        // Both sides are narrowed to float, so an expected value need only be right to the
        // precision of a float.
        if (c.op == Op::Float)
            EXPECT_EQ(static_cast<float>(value), static_cast<float>(c.expected));
        else
            EXPECT_EQ(value, c.expected);
    }
}

// Combine runs each row once per locale. "1,5" must give 1 in both, although strtod under
// de_DE.UTF-8 would take the comma as the decimal sign and read 1.5.
INSTANTIATE_TEST_SUITE_P(Table, CoreConversion,
                         ::testing::Combine(::testing::Values("C", "de_DE.UTF-8"),
                                            ::testing::ValuesIn(kConversions)));

} // namespace
