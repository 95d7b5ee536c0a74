/*
 * Checks the text helpers: conversion between UTF-8 and Windows-1252, case mapping, reading of
 * whole numbers, date text and comparison without regard to ASCII case. The encoding tests compare
 * exact bytes, some together with the count of characters that could not be written, and one reads
 * the log back to see the warning. The case tests repeat under two C locales, and the number tests
 * run from a table.
 */
#include "Cp1252.h"
#include "DevodirTestSupport.h"
#include "QVLog.h"
#include "QVTextHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <utility>

using devodirtest::OpenedLog;
using devodirtest::ScopedCLocale;
using ::testing::HasSubstr;

namespace {

// -------------------------------------------------------------- Windows-1252

TEST(CoreCp1252, EveryByteSurvivesDecodeAndEncode)
{
    // The first of the 256 bytes is a NUL, so a conversion that stopped there would lose all the
    // others.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const TQVString utf8 = Cp1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    // Starting at a value other than 0 shows that the call sets the count itself, even when
    // nothing is lost.
    size_t misses = 99;
    EXPECT_EQ(Utf8ToCp1252(utf8, &misses), all);
    EXPECT_EQ(misses, 0u);
}

TEST(CoreCp1252, ALeadByteAnnouncesItsCharactersLength)
{
    // Bytes 0x80 to 0xBF only continue a character, yet count as 1, so a scan still moves forward.
    // 0xFF counts as 4 although no UTF-8 character starts with it: the length alone does not prove
    // a valid character.
    const std::pair<unsigned char, size_t> cases[] = {
        {'a', 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC3, 2}, {0xDF, 2}, {0xE2, 3}, {0xEF, 3}, {0xF0, 4}, {0xFF, 4},
    };
    for (const auto& [lead, length] : cases)
        EXPECT_EQ(length, Utf8LeadLength(lead)) << int(lead);
}

TEST(CoreCp1252, DecodesTheCodePagesCharacters)
{
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "€");
    EXPECT_EQ(Cp1252ToUtf8("M\xFCller \xC4rzte \xDF"), "Müller Ärzte ß");
    EXPECT_EQ(Cp1252ToUtf8("\x84\x93\x94\x96\x9F\xA6"), "„“”–Ÿ¦");
}

TEST(CoreCp1252, UndefinedBytesBecomeTheirC1Controls)
{
    // Windows-1252 assigns no character to these five bytes. Byte 0x81 becomes U+0081, which is C2
    // 81 in UTF-8, and so can be encoded back without loss.
    EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");
    EXPECT_EQ(Cp1252ToUtf8("\x8D"), "\xC2\x8D");
    EXPECT_EQ(Cp1252ToUtf8("\x8F"), "\xC2\x8F");
    EXPECT_EQ(Cp1252ToUtf8("\x90"), "\xC2\x90");
    EXPECT_EQ(Cp1252ToUtf8("\x9D"), "\xC2\x9D");
    EXPECT_EQ(Utf8ToCp1252("\xC2\x81\xC2\x9D"), "\x81\x9D");
}

TEST(CoreCp1252, EncodedByteCountsAreTheCodePagesBytes)
{
    const std::string encoded = Utf8ToCp1252("Müller €¦");
    EXPECT_EQ(encoded, "M\xFCller \x80\xA6");
    // Nine characters give nine bytes, where the UTF-8 text has 13: two each for "ü" and "¦",
    // three for "€".
    EXPECT_EQ(encoded.size(), 9u);
}

// The bytes a DICOM value gets in its object's character set.
TEST(CoreCp1252, ValuesTakeTheBytesOfTheObjectsCharacterSet)
{
    struct Case
    {
        const char* text;
        const char* charset;
        std::string bytes;
        size_t misses;
    };
    // An empty character set gives the same bytes as ISO_IR 100. In the last row the target is
    // UTF-8 itself, but the malformed byte 0xFF is still replaced and counted.
    const Case cases[] = {
        {"Ü", "ISO_IR 100", "\xDC", 0},
        {"Ü", "", "\xDC", 0},
        {"Ü", "ISO_IR 192", "\xC3\x9C", 0},
        // Windows-1252 has "€", Latin-1 not.
        {"€", "ISO_IR 100", "?", 1},
        {"€", "ISO_IR 192", "\xE2\x82\xAC", 0},
        // Quotes stay as they are; a padded value names the same set.
        {"Kopf \"axial\" Ü", "ISO_IR 100 ", "Kopf \"axial\" \xDC", 0},
        {"a\xFF", "ISO_IR 192", "a?", 1},
    };
    for (const Case& c : cases) {
        size_t misses = 99;
        EXPECT_EQ(ValueInCharacterSet(c.text, c.charset, &misses), c.bytes) << c.text << " in " << c.charset;
        EXPECT_EQ(misses, c.misses) << c.text << " in " << c.charset;
    }
}

TEST(CoreCp1252, UnencodableCharactersBecomeAQuestionMarkWithAWarnLine)
{
    OpenedLog log("TRACE");
    size_t misses = 0;
    // "=" is ASCII and passes; the other three characters become "?" and count as misses. They
    // share one log line, which names the first of them.
    EXPECT_EQ(Utf8ToCp1252("Ω=日本", &misses), "?=??");
    EXPECT_EQ(misses, 3u);
    const auto body = log.bodyLines();
    ASSERT_EQ(body.size(), 1u);
    EXPECT_THAT(body[0], HasSubstr("\t[WARN ]\t"));
    EXPECT_THAT(body[0], HasSubstr("Windows-1252 has no code for 3 character(s), written as \"?\" (first: U+03A9)"));
    // The literal is split because "\xFFb" would be read as a single hexadecimal escape. The
    // malformed byte counts as one miss.
    EXPECT_EQ(Utf8ToCp1252("a\xFF" "b", &misses), "a?b");
    EXPECT_EQ(misses, 1u);
    EXPECT_EQ(log.bodyLines().size(), 2u);
    // Text that can be encoded in full adds no log line, so the count stays at two.
    EXPECT_EQ(Utf8ToCp1252("plain"), "plain");
    EXPECT_EQ(log.bodyLines().size(), 2u);
}

TEST(CoreCp1252, ReadingAcceptsValidUtf8WhenAsked)
{
    EXPECT_EQ(Cp1252ToUtf8("Müller", true), "Müller");
    // Without the flag each byte is decoded by itself: "ü" is C3 BC in UTF-8, and these two bytes
    // read as "Ã" and "¼".
    EXPECT_EQ(Cp1252ToUtf8("Müller", false), "MÃ¼ller");
    // A lone 0xFC is not valid UTF-8, so even with the flag the text is decoded as Windows-1252.
    EXPECT_EQ(Cp1252ToUtf8("M\xFCller", true), "Müller");
}

TEST(CoreCp1252, FitsAndValidity)
{
    EXPECT_TRUE(FitsCp1252("Müller € ¦"));
    EXPECT_FALSE(FitsCp1252("Ω"));
    EXPECT_FALSE(FitsCp1252("\xFF"));
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));         // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80")); // above U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xC3"));             // cut short
    EXPECT_FALSE(IsValidUtf8("\xFC"));
}

// --------------------------------------------------------------- case

TEST(CoreCase, MapsByCharacterWhateverTheLocale)
{
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        ScopedCLocale scoped(locale);
        ASSERT_TRUE(scoped.ok()) << locale;
        // "ß" stays one letter instead of becoming "SS", and "ÿ" maps to "Ÿ", which lies outside
        // Latin-1.
        EXPECT_EQ(AnsiUpperCase("müller straße äöü ÿ"), "MÜLLER STRAßE ÄÖÜ Ÿ");
        EXPECT_EQ(AnsiLowerCase("MÜLLER ÀÉÎÕ ØÞ Ÿ"), "müller àéîõ øþ ÿ");
        EXPECT_EQ(AnsiUpperCase("łódź œ ž ő ı"), "ŁÓDŹ Œ Ž Ő I");
        EXPECT_EQ(AnsiLowerCase("ŁÓDŹ Œ Ž Ő İ"), "łódź œ ž ő i");
        EXPECT_EQ(AnsiUpperCase("αβγ ς ά привет ё"), "ΑΒΓ Σ Ά ПРИВЕТ Ё");
        EXPECT_EQ(AnsiLowerCase("ΑΒΓ Ά ПРИВЕТ Ё"), "αβγ ά привет ё");
    }
}

TEST(CoreCase, KeepsSignsAndMalformedBytes)
{
    // The code points of "×" and "÷" are 32 apart, just like a capital and its small letter in
    // Latin-1, so a mapping by that distance alone would swap the signs.
    EXPECT_EQ(AnsiUpperCase("µ × ÷ 1-2"), "µ × ÷ 1-2");
    // The malformed byte is kept as it is, and the letter behind it is still mapped.
    EXPECT_EQ(AnsiUpperCase("a\xFC" "b"), "A\xFC" "B");
    EXPECT_EQ(AnsiLowerCase(""), "");
}

// --------------------------------------------------------------- atoi

struct AtoiCase
{
    const char* text;
    int32_t expected;
};

class CoreAtoi : public ::testing::TestWithParam<AtoiCase>
{
};

TEST_P(CoreAtoi, ReadsLikeTheCLibraryAndSaturates)
{
    EXPECT_EQ(QVAtoi(GetParam().text), GetParam().expected) << GetParam().text;
}

// Leading white space and one sign are skipped, then digits are read up to the first other
// character: "- 5" gives 0 because a blank follows the sign, and "1.9" gives 1. Values beyond
// int32_t stop at its limits, so 2147483648 gives 2147483647; the C library's atoi leaves that
// case undefined.
INSTANTIATE_TEST_SUITE_P(Table, CoreAtoi,
                         ::testing::Values(AtoiCase{"42", 42}, AtoiCase{"  \t42abc", 42}, AtoiCase{"-17", -17},
                                           AtoiCase{"+5", 5}, AtoiCase{"", 0}, AtoiCase{"abc", 0},
                                           AtoiCase{"- 5", 0}, AtoiCase{"0x10", 0}, AtoiCase{"1.9", 1},
                                           AtoiCase{"2147483647", INT32_MAX}, AtoiCase{"2147483648", INT32_MAX},
                                           AtoiCase{"-2147483648", INT32_MIN}, AtoiCase{"-2147483649", INT32_MIN},
                                           AtoiCase{"99999999999999999999999", INT32_MAX},
                                           AtoiCase{"-99999999999999999999999", INT32_MIN}));

TEST(CoreDateTimeText, IsDayMonthYearHourMinuteSecond)
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so month 1 is February.
    t.tm_year = 2019 - 1900;
    t.tm_mon = 1;
    t.tm_mday = 1;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    EXPECT_EQ(DefaultDateTimeText(t), "01.02.2019 03:04:05");
    t.tm_hour = 0;
    t.tm_min = 0;
    t.tm_sec = 0;
    EXPECT_EQ(DefaultDateTimeText(t), "01.02.2019 00:00:00");
}

} // namespace

TEST(CompareTextNoCase, FoldsAsciiLettersAndPutsAPrefixFirst)
{
    EXPECT_EQ(CompareTextNoCase("abc", "ABC"), 0);
    EXPECT_LT(CompareTextNoCase("abc", "abd"), 0);
    EXPECT_GT(CompareTextNoCase("B", "a"), 0);
    // A text that ends first sorts first, whatever the case of its letters.
    EXPECT_LT(CompareTextNoCase("ab", "abc"), 0);
    EXPECT_GT(CompareTextNoCase("abc", "AB"), 0);
    EXPECT_EQ(CompareTextNoCase("", ""), 0);
    // Bytes beyond ASCII compare as they are.
    EXPECT_NE(CompareTextNoCase("\xC3\x84", "\xC3\xA4"), 0);
}
