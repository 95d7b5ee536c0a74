/*
 * Checks TBDTParser on small byte strings in which a line is three length digits, a four-digit
 * field id, the content and CR LF. Parsers come from a written file or from FromBytes;
 * HasRecordTypeField then tells whether a line has id 8000, and CollectField joins the contents of
 * the lines with one id and counts them. The mode picks the line ending. One parser can be asked
 * repeatedly and in any field order, as the first test does.
 */
#include "TBDTParser.h"

#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

namespace {

TQVString Collect(TBDTParser& parser, int32_t field, int16_t mode, int32_t& count)
{
    TQVString text;
    parser.CollectField(field, text, mode, count);
    return text;
}

TEST(BdtParser, TheTwoLineExampleGivesItsFields)
{
    devodirtest::TempFolder folder;
    devodirtest::writeFile(folder / "report.bdt", "0133101Mann\r\n0178000Befund \xE4\r\n");
    TBDTParser parser(folder / "report.bdt");
    EXPECT_TRUE(parser.HasRecordTypeField());
    // Starts at -1 so that the 1 below proves the count is set, not added to.
    int32_t count = -1;
    EXPECT_EQ(Collect(parser, 8000, 1, count), "Befund ae<br>");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Collect(parser, 3101, 0, count), "Mann");
    EXPECT_EQ(Collect(parser, 3101, 2, count), "Mann\n\n");
}

TEST(BdtParser, AFileWithoutField8000HoldsNoReport)
{
    auto parser = TBDTParser::FromBytes("0133101Mann\r\n0143102Frau\r\n");
    EXPECT_FALSE(parser.HasRecordTypeField());
}

TEST(BdtParser, AMissingFileRaises)
{
    devodirtest::TempFolder folder;
    EXPECT_THROW(TBDTParser(folder / "none.bdt"), Exception);
}

struct FoldCase
{
    std::string raw;
    std::string folded;
};

class BdtUmlautFolding : public ::testing::TestWithParam<FoldCase>
{
};

// The DOS code and the Windows-1252 character fold alike, on the raw bytes.
TEST_P(BdtUmlautFolding, RawBytesFoldIntoLetterPairs)
{
    // The prefix says 17 but the line has 12 bytes with its CR LF: content runs to the line's end,
    // whatever the prefix claims.
    auto parser = TBDTParser::FromBytes("0178000x" + GetParam().raw + "y\r\n");
    int32_t count = 0;
    TQVString text;
    parser.CollectField(8000, text, 0, count);
    EXPECT_EQ(text, "x" + GetParam().folded + "y");
}

INSTANTIATE_TEST_SUITE_P(DosAndAnsi, BdtUmlautFolding,
                         ::testing::Values(FoldCase{"\x84", "ae"}, FoldCase{"\xE4", "ae"}, FoldCase{"\x94", "oe"},
                                           FoldCase{"\xF6", "oe"}, FoldCase{"\x81", "ue"}, FoldCase{"\xFC", "ue"},
                                           FoldCase{"\x99", "Oe"}, FoldCase{"\xD6", "Oe"}, FoldCase{"\x8E", "Ae"},
                                           FoldCase{"\xC4", "Ae"}, FoldCase{"\x9A", "Ue"}, FoldCase{"\xDC", "Ue"},
                                           FoldCase{"\xE1", "\xC3\x9F"}, FoldCase{"\xDF", "\xC3\x9F"},
                                           FoldCase{"\xA7", "\xC2\xA7"}),
                         [](const ::testing::TestParamInfo<FoldCase>& info) {
                             // Without the unsigned cast a signed char would turn \xE4 into -28,
                             // and test names allow no minus sign; now it gives Byte228.
                             return "Byte" + std::to_string(static_cast<unsigned char>(info.param.raw[0]));
                         });

TEST(BdtParser, LongLinesGetNoBreakMarkAndMode0None)
{
    const std::string longValue(80, 'a');
    auto parser = TBDTParser::FromBytes("0878000" + longValue + "\r\n0128000end\r\n");
    int32_t count = 0;
    TQVString text;
    parser.CollectField(8000, text, 1, count);
    EXPECT_EQ(text, longValue + "end<br>");
    EXPECT_EQ(count, 2);
    // Reuses the filled text: the result must replace the old content, not follow it.
    parser.CollectField(8000, text, 0, count);
    EXPECT_EQ(text, longValue + "end");
}

TEST(BdtParser, AnEmptyLineRaisesTheConversionError)
{
    // The empty line has no digits to convert, so the error comes before the 8000 line is reached.
    // Letters in the length prefix raise it too, even with a valid id after them.
    auto parser = TBDTParser::FromBytes("0133101Mann\r\n\r\n0178000Befund\r\n");
    EXPECT_THROW(parser.HasRecordTypeField(), EConvertError);
    auto letters = TBDTParser::FromBytes("abc8000Befund\r\n");
    EXPECT_THROW(letters.HasRecordTypeField(), EConvertError);
}

TEST(BdtParser, TheLastLineWithoutCarriageReturnIsRead)
{
    auto parser = TBDTParser::FromBytes("0133101Mann\r\n0178000Befund");
    EXPECT_TRUE(parser.HasRecordTypeField());
}

// A line longer than the line buffer is cut, not copied past it, and the
// lines after it are read as usual.
TEST(BdtParser, AnOverLongLineIsBounded)
{
    const std::string huge(100000, 'z');
    auto parser = TBDTParser::FromBytes("0998000" + huge + "\r\n0128000end\r\n");
    int32_t count = 0;
    TQVString text;
    const int32_t length = parser.CollectField(8000, text, 0, count);
    EXPECT_EQ(count, 2);
    // The cut line keeps MaxLineLength bytes, 7 of them prefix and id; the 3 are "end".
    EXPECT_EQ(length, static_cast<int32_t>(TBDTParser::MaxLineLength - 7 + 3));
    EXPECT_EQ(text.substr(text.size() - 3), "end");
}

TEST(BdtParser, FieldIdTexts)
{
    EXPECT_EQ(TBDTParser::FieldIdText(8000), "8000");
    EXPECT_EQ(TBDTParser::FieldIdText(101), "0101");
    // One zero goes in front, with no padding to four digits.
    EXPECT_EQ(TBDTParser::FieldIdText(12), "012");
}

} // namespace
