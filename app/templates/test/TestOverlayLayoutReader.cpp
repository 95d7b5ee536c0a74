// Reading IODOverlay.ini into the text-overlay layout table.

#include "DevodirTestSupport.h"
#include "OverlayLayoutReader.h"
#include "QVLog.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using devodirtest::LogCapture;
using devodirtest::TempFolder;
using devodirtest::writeFile;

// ------------------------------------------------------------ numbers

struct IntCase
{
    // The raw field text, passed unchanged to the conversion, blanks and prefix included.
    std::string text;
    bool ok;
    // Compared only when ok is true; the failing rows carry 0 as filler.
    int32_t value;
};

// GoogleTest finds this overload by argument-dependent lookup and names a failing case by its
// quoted text instead of dumping the struct's bytes. The quotes keep cases such as "16 " and ""
// readable.
void PrintTo(const IntCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ClassLibraryInt : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(ClassLibraryInt, DecimalOrHexadecimal)
{
    // No row of the table expects -12345, so a conversion that writes to its output before it
    // fails is noticed.
    int32_t value = -12345;
    EXPECT_EQ(ClassLibraryStrToInt(GetParam().text, value), GetParam().ok) << GetParam().text;
    if (GetParam().ok)
        EXPECT_EQ(value, GetParam().value) << GetParam().text;
    else
        EXPECT_EQ(value, -12345) << "a failed conversion leaves the value";
}

// The rows cover both ends of the 32-bit range and the first value past them: 2147483648 is
// INT32_MAX + 1, and 0x1FFFFFFFF needs 33 bits. Leading blanks are accepted but a trailing one is
// not, and a prefix without digits ("0x", "$") fails like empty text. Hexadecimal digits may be of
// either case, so 0X1a gives 1 * 16 + 10 = 26.
INSTANTIATE_TEST_SUITE_P(Cases, ClassLibraryInt,
                         ::testing::Values(IntCase{"16", true, 16}, IntCase{"0x10", true, 16},
                                           IntCase{"0x0010", true, 16}, IntCase{"0X1a", true, 26},
                                           IntCase{"$7FE0", true, 0x7FE0}, IntCase{"  16", true, 16},
                                           IntCase{"-5", true, -5}, IntCase{"+7", true, 7},
                                           IntCase{"2147483647", true, INT32_MAX},
                                           IntCase{"-2147483648", true, INT32_MIN},
                                           IntCase{"2147483648", false, 0}, IntCase{"0x1FFFFFFFF", false, 0},
                                           IntCase{"", false, 0}, IntCase{"0x", false, 0}, IntCase{"$", false, 0},
                                           IntCase{"16 ", false, 0}, IntCase{"1.5", false, 0},
                                           IntCase{"zehn", false, 0}, IntCase{"0x1G", false, 0}));

// ------------------------------------------------------------ entry values

struct StyleCase
{
    std::string style;
    // Expected flags, each 0 or 1, compared with the entry's fields of the same meaning.
    uint8_t bold, underline, italic, strikeOut;
};

void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << '"' << c.style << '"';
}

class EntryStyle : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(EntryStyle, CaseSensitiveWords)
{
    OverlayLayoutEntry entry;
    // The style is the seventh field, after row, column, group, element, kind and an empty label.
    // No format field follows it, so these cases also show that a value may end early.
    ASSERT_TRUE(ParseOverlayEntryValue("1,1,0x0010,0x0010,0,," + GetParam().style, 30, 30, entry));
    EXPECT_EQ(entry.Bold, GetParam().bold);
    EXPECT_EQ(entry.Underline, GetParam().underline);
    EXPECT_EQ(entry.Italic, GetParam().italic);
    EXPECT_EQ(entry.StrikeOut, GetParam().strikeOut);
}

// UNDERLINED and UNDERLINE both set the underline flag, while lower-case "bold" sets nothing. An
// empty style must leave all four flags at 0.
INSTANTIATE_TEST_SUITE_P(Cases, EntryStyle,
                         ::testing::Values(StyleCase{"BOLD|UNDERLINED", 1, 1, 0, 0}, StyleCase{"UNDERLINE", 0, 1, 0, 0},
                                           StyleCase{"bold", 0, 0, 0, 0}, StyleCase{"ITALIC|STRIKEOUT", 0, 0, 1, 1},
                                           StyleCase{"BOLD|UNDERLINED|ITALIC|STRIKEOUT", 1, 1, 1, 1},
                                           StyleCase{"", 0, 0, 0, 0}));

TEST(EntryValue, TheEditorsExample)
{
    OverlayLayoutEntry entry;
    ASSERT_TRUE(ParseOverlayEntryValue("1,1,0x0010,0x0010,0,,BOLD|UNDERLINED", 30, 30, entry));
    EXPECT_EQ(entry.Row, 1);
    EXPECT_EQ(entry.Column, 1);
    // Column 1 lies in the left half, 1 < 30 / 2 = 15, and row 1 likewise in the upper half, so
    // both anchors are 1.
    EXPECT_EQ(entry.Left, 1);
    EXPECT_EQ(entry.Top, 1);
    EXPECT_EQ(entry.Group, 0x10);
    EXPECT_EQ(entry.Element, 0x10);
    EXPECT_EQ(entry.Kind, 0);
    EXPECT_STREQ(entry.Label, "");
    EXPECT_STREQ(entry.Format, "");
}

TEST(EntryValue, AnchorsFollowTheHalvesOfTheGrid)
{
    OverlayLayoutEntry entry;
    // The grid arguments are columns first, then rows. The odd width of 29 shows that the half is
    // an integer division: column 14 already counts as right-hand, although 14 is less than 14.5.
    ASSERT_TRUE(ParseOverlayEntryValue("15,14,16,16,1,Bild:,,", 29, 30, entry));
    EXPECT_EQ(entry.Column, 14);
    EXPECT_EQ(entry.Left, 0);   // 14 < 29 / 2 = 14 is false
    EXPECT_EQ(entry.Row, 15);
    EXPECT_EQ(entry.Top, 0);    // 15 < 15 is false
    EXPECT_EQ(entry.Kind, 1);
    EXPECT_STREQ(entry.Label, "Bild:");
    // One cell further up and to the left, both comparisons turn true: 13 < 14 and 14 < 15. The
    // entry is reused on purpose: its Kind of 1 from the first call must be replaced, as an empty
    // kind field means 0.
    ASSERT_TRUE(ParseOverlayEntryValue("14,13,16,16,,,,", 29, 30, entry));
    EXPECT_EQ(entry.Left, 1);
    EXPECT_EQ(entry.Top, 1);
    EXPECT_EQ(entry.Kind, 0);
}

TEST(EntryValue, ACommaInThePrefixShiftsTheLaterFields)
{
    OverlayLayoutEntry entry;
    // Fields are split at every comma, with no way to quote one. The label ends at "Name", each
    // later text moves on by one field, and DD.MM.YYYY becomes a ninth field that lands nowhere.
    ASSERT_TRUE(ParseOverlayEntryValue("0,0,0x0010,0x0010,0,Name, Vorname:,BOLD,DD.MM.YYYY", 30, 30, entry));
    EXPECT_STREQ(entry.Label, "Name");
    EXPECT_EQ(entry.Bold, 0);                 // the style field now holds " Vorname:"
    EXPECT_STREQ(entry.Format, "BOLD");
}

TEST(EntryValue, LeadingNumbersOfRowColumnAndFlag)
{
    OverlayLayoutEntry entry;
    // Row, column and kind take the number at the start of their field and ignore what follows: "
    // 3x" gives 3 and "1abc" gives 1. Negative positions are kept as written. The value stops
    // after the fifth field, which leaves the texts empty.
    ASSERT_TRUE(ParseOverlayEntryValue(" 3x,-2,16,32,1abc", 30, 30, entry));
    EXPECT_EQ(entry.Row, 3);
    EXPECT_EQ(entry.Column, -2);
    EXPECT_EQ(entry.Group, 16);
    EXPECT_EQ(entry.Element, 32);
    EXPECT_EQ(entry.Kind, 1);
    EXPECT_STREQ(entry.Label, "");
}

TEST(EntryValue, GroupOrElementThatIsNoTagFails)
{
    OverlayLayoutEntry entry;
    TQVString reason;
    // Group and element are strict, unlike row and column, because they must form a DICOM tag. The
    // reason argument is optional and tells text that is no number from a number out of range.
    EXPECT_FALSE(ParseOverlayEntryValue("0,0,Name,0x0010,0,,,", 30, 30, entry, &reason));
    EXPECT_NE(reason.find("no number"), TQVString::npos);
    // Here the group is valid but the element field is missing, which fails the whole value.
    EXPECT_FALSE(ParseOverlayEntryValue("0,0,0x0010", 30, 30, entry));
    // 0x10000 is one past 0xFFFF, the largest 16-bit tag half; -1 below misses the range at the
    // other end.
    EXPECT_FALSE(ParseOverlayEntryValue("0,0,0x10000,0x0010,0,,,", 30, 30, entry, &reason));
    EXPECT_NE(reason.find("outside"), TQVString::npos);
    EXPECT_FALSE(ParseOverlayEntryValue("0,0,-1,0x0010,0,,,", 30, 30, entry));
    // None of the four failed calls may leave a group behind, not even the one whose group was
    // valid. A group of 0 marks an entry as empty, so a leftover would make a rejected entry look
    // used.
    EXPECT_EQ(entry.Group, 0);
}

// ------------------------------------------------------------ files

class LayoutFile : public ::testing::Test
{
protected:
    // Writes the text as the layout file and reads it back into the fixture's table, with
    // "Liberation Sans" and 11 as default font name and size. It returns the reader's result, 0 on
    // success. A second call within a test replaces the file but passes the same table again.
    int32_t read(const std::string& text)
    {
        writeFile(folder.file("IODOverlay.ini"), text);
        return ReadOverlayLayoutFile(folder.file("IODOverlay.ini"), table, "Liberation Sans", 11);
    }

    TempFolder folder{"devodir-overlay-ini"};
    // Shared by successive reads of one test, which lets a test see whether a read clears the
    // table or keeps it.
    OverlayLayoutTable table;
};

TEST_F(LayoutFile, FontSizesAndFontNames)
{
    // The five sections cover the order in which a size is chosen. A usable FontEnlarge wins and
    // is added to the default: 11 + 0 = 11 for A and 11 - 2 = 9 for D. Without one, FontSize
    // counts, as for B and E. With neither, C gets a fixed 14, not the default of 11.
    ASSERT_EQ(read("[A_S]\r\nCols=30\r\nRows=30\r\nFont=Arial\r\nFontSize=12\r\nFontEnlarge=0\r\n"
                   "[B_S]\r\nCols=30\r\nRows=30\r\nFontSize=9\r\n"
                   "[C_S]\r\nCols=30\r\nRows=30\r\n"
                   "[D_S]\r\nCols=30\r\nRows=30\r\nFontEnlarge=-2\r\n"
                   "[E_S]\r\nCols=30\r\nRows=30\r\nFontEnlarge=5000\r\nFontSize=13\r\n"),
              0);
    EXPECT_STREQ(table.Layouts[0].FontName, "Arial");
    EXPECT_EQ(table.Layouts[0].FontSize, 11);          // the default font size, whatever FontSize says
    EXPECT_EQ(table.Layouts[0].FontEnlargement, 0);
    EXPECT_STREQ(table.Layouts[1].FontName, "Liberation Sans");
    EXPECT_EQ(table.Layouts[1].FontSize, 9);
    EXPECT_EQ(table.Layouts[2].FontSize, 14);
    EXPECT_EQ(table.Layouts[3].FontSize, 9);
    EXPECT_EQ(table.Layouts[3].FontEnlargement, -2);
    EXPECT_EQ(table.Layouts[4].FontSize, 13);          // 5000 counts as absent
    EXPECT_EQ(table.Layouts[4].FontEnlargement, 0);
}

// The file's values read as the settings files read theirs: names without
// regard to case, one pair of quotes removed, a number with trailing text as
// absent, and of two sections of one name only the first.
TEST_F(LayoutFile, ValuesAreReadAsAProfileFileGivesThem)
{
    ASSERT_EQ(read("[MR_S]\r\ncols=20\r\nROWS= 10 \r\nfont=\"Noto Sans\"\r\nFontSize=12abc\r\n"
                   "A0=1,2,0x0010,0x0010,0,Name:,,\r\n"
                   "[mr_s]\r\nCols=5\r\nRows=5\r\nA1=1,1,0x0008,0x0020,0,,,\r\n"),
              0);
    const OverlayLayout& layout = table.Layouts[0];
    EXPECT_STREQ(layout.Name, "MR_S");
    EXPECT_EQ(layout.Cols, 20);
    EXPECT_EQ(layout.Rows, 10);
    EXPECT_STREQ(layout.FontName, "Noto Sans");
    // "12abc" counts as absent and there is no FontEnlarge, so the size is the fixed 14 and
    // neither 12 nor the default 11.
    EXPECT_EQ(layout.FontSize, 14);
    EXPECT_STREQ(layout.Entries[0].Label, "Name:");
    // [mr_s] is the same section as [MR_S] when case is ignored; its A1 is not merged into the
    // first, and it takes no table slot of its own either.
    EXPECT_EQ(layout.Entries[1].Group, 0);
    EXPECT_EQ(table.Layouts[1].Cols, 0);
}

TEST_F(LayoutFile, ASectionWithoutGridIsSkippedAndTheNextTakesItsPlace)
{
    // [Leer] has no Cols and [Null] has Cols=0. Neither uses up a slot, and the A0 of [Leer] must
    // not leak into the layout that follows.
    ASSERT_EQ(read("[Leer]\r\nRows=30\r\nA0=0,0,0x0010,0x0010,0,,,\r\n"
                   "[Null]\r\nCols=0\r\nRows=30\r\n"
                   "[CT_S]\r\nA0Desc=Patientenname\r\nCols=20\r\nRows=10\r\nA0=1,2,0x0010,0x0010,0,Name:,BOLD,\r\n"
                   "A1=9,19,0x0008,0x0020,0,,,DD.MM.YYYY\r\nA1Desc=Studiendatum\r\n"),
              0);
    EXPECT_STREQ(table.Layouts[0].Name, "CT_S");
    EXPECT_EQ(table.Layouts[0].Cols, 20);
    EXPECT_EQ(table.Layouts[0].Rows, 10);
    const OverlayLayoutEntry& first = table.Layouts[0].Entries[0];
    EXPECT_STREQ(first.Description, "Patientenname");   // written before its entry
    EXPECT_STREQ(first.Label, "Name:");
    EXPECT_EQ(first.Row, 1);
    EXPECT_EQ(first.Column, 2);
    EXPECT_EQ(first.Bold, 1);
    const OverlayLayoutEntry& second = table.Layouts[0].Entries[1];
    EXPECT_STREQ(second.Description, "Studiendatum");
    EXPECT_STREQ(second.Format, "DD.MM.YYYY");
    // In this 20 by 10 grid column 19 is not below 10 and row 9 is not below 5, so the entry is
    // anchored right and bottom.
    EXPECT_EQ(second.Left, 0);
    EXPECT_EQ(second.Top, 0);
    // A Cols of 0 marks a slot without a layout.
    EXPECT_EQ(table.Layouts[1].Cols, 0);
}

TEST_F(LayoutFile, EntryKeysGapsLowerCaseAndLongDescriptions)
{
    const std::string longDescription(70, 'd');
    // The letter A of an entry key is case-sensitive, so "a3" is ignored, but the Desc suffix is
    // not: "A0DESC" still describes entry 0. A description may also come after all the entries.
    ASSERT_EQ(read("[CT_S]\r\nCols=30\r\nRows=30\r\n"
                   "A0=0,0,0x0010,0x0010,0,,,\r\nA2=2,0,16,32,0,,,\r\na3=3,0,0x0010,0x0010,0,,,\r\n"
                   "A2Desc=" + longDescription + "\r\nA0DESC=Name\r\n"),
              0);
    const OverlayLayout& layout = table.Layouts[0];
    EXPECT_EQ(layout.Entries[0].Group, 0x10);
    EXPECT_STREQ(layout.Entries[0].Description, "Name");
    EXPECT_EQ(layout.Entries[1].Group, 0);      // the gap ends what is shown
    EXPECT_EQ(layout.Entries[2].Group, 16);     // read, never shown
    EXPECT_EQ(layout.Entries[2].Element, 32);
    // Descriptions are cut to 62 bytes, one less than the 63 allowed for names, labels and
    // formats.
    EXPECT_EQ(std::string(layout.Entries[2].Description), std::string(62, 'd'));
    EXPECT_EQ(layout.Entries[3].Group, 0);      // "a3" is no entry
}

TEST_F(LayoutFile, BadEntriesAreLoggedAndSkippedAndTheRestIsRead)
{
    // The capture has to exist before the read, since the warnings are written while the file is
    // being parsed.
    LogCapture log(QV_LOG_WARN);
    // Entry indexes run from 0 to 49, so A49 is the last good one and A50 the first refused.
    // A99999999999 does not fit 32 bits and must be refused too, not wrapped round to some valid
    // index.
    ASSERT_EQ(read("[CT_S]\r\nCols=30\r\nRows=30\r\n"
                   "A0=0,0,0x0010,0x0010,0,,,\r\nA1=1,0,Name,0x0010,0,,,\r\nA1Desc=kaputt\r\n"
                   "A2=2,0,0x0010,0x99999,0,,,\r\nA3=3,0,0x0010,0x0020,0,,,\r\n"
                   "A50=0,0,0x0010,0x0010,0,,,\r\nA99999999999=0,0,0x0010,0x0010,0,,,\r\nA49=0,0,0x0010,0x0020,0,,,\r\n"
                   "[MR_S]\r\nCols=-30\r\nRows=30\r\n"
                   "[DEFAULT_S]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0010,0x0020,0,,,\r\n"),
              0);
    const OverlayLayout& ct = table.Layouts[0];
    EXPECT_EQ(ct.Entries[0].Group, 0x10);
    EXPECT_EQ(ct.Entries[1].Group, 0);
    // The description has its own key and is stored even though the entry it belongs to was
    // rejected.
    EXPECT_STREQ(ct.Entries[1].Description, "kaputt");
    EXPECT_EQ(ct.Entries[2].Group, 0);
    EXPECT_EQ(ct.Entries[3].Element, 0x20);
    EXPECT_EQ(ct.Entries[49].Element, 0x20);
    // The negative width drops [MR_S] with a warning, and DEFAULT_S moves up into slot 1.
    EXPECT_STREQ(table.Layouts[1].Name, "DEFAULT_S");
    EXPECT_EQ(log.count("[CT_S] A1="), 1u);
    EXPECT_EQ(log.count("[CT_S] A2="), 1u);
    EXPECT_EQ(log.count("[CT_S] A50: entry index"), 1u);
    EXPECT_EQ(log.count("[CT_S] A99999999999: entry index"), 1u);
    EXPECT_EQ(log.count("[MR_S]: Cols -30"), 1u);
}

// A stray or broken line after good entries A0 and A1 is skipped with a WARN
// line; it neither wipes nor replaces what the good lines stored.
struct StrayLineCase
{
    // One line of the file without its line break, which the test adds.
    std::string line;
    // Part of the expected log line; it must occur exactly once.
    std::string warning;
};

void PrintTo(const StrayLineCase& c, std::ostream* os)
{
    *os << '"' << c.line << '"';
}

// LayoutFile is a plain fixture, so the parameter support is mixed in through WithParamInterface
// instead of TestWithParam, which would bring in a second ::testing::Test base.
class StrayEntryLine : public LayoutFile, public ::testing::WithParamInterface<StrayLineCase>
{
};

TEST_P(StrayEntryLine, TheGoodEntriesStay)
{
    LogCapture log(QV_LOG_WARN);
    // The stray line comes last, when both good entries are already stored. Its values (9,9 and
    // other tags) differ from theirs, so any overwriting shows in the checks below.
    ASSERT_EQ(read("[CT_S]\r\nCols=30\r\nRows=30\r\n"
                   "A0=1,2,0x0010,0x0010,0,Name:,BOLD,\r\nA0Desc=Patientenname\r\n"
                   "A1=3,4,0x0010,0x0020,0,ID:,,\r\n" +
                   GetParam().line + "\r\n"),
              0);
    const OverlayLayout& layout = table.Layouts[0];
    // Asserted, because the checks on the entries mean nothing if the layout itself was not read.
    ASSERT_STREQ(layout.Name, "CT_S");
    EXPECT_EQ(layout.Entries[0].Group, 0x10);
    EXPECT_EQ(layout.Entries[0].Element, 0x10);
    EXPECT_EQ(layout.Entries[0].Row, 1);
    EXPECT_EQ(layout.Entries[0].Column, 2);
    EXPECT_STREQ(layout.Entries[0].Label, "Name:");
    EXPECT_EQ(layout.Entries[0].Bold, 1);
    EXPECT_STREQ(layout.Entries[0].Description, "Patientenname");
    EXPECT_EQ(layout.Entries[1].Element, 0x20);
    EXPECT_EQ(layout.Entries[1].Row, 3);
    EXPECT_STREQ(layout.Entries[1].Label, "ID:");
    // The stray line must not be appended as a new entry either.
    EXPECT_EQ(layout.Entries[2].Group, 0);
    EXPECT_EQ(log.count(GetParam().warning), 1u) << log.text();
}

// The first six keys fail on their form and are reported by key alone. A00 and A01 are well-formed
// and point at the occupied entries 0 and 1; they fail only on their values, the second on element
// 0x10000, so the warning quotes the value as well. A failed parse must therefore not touch the
// entry already stored there.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrayEntryLine,
    ::testing::Values(StrayLineCase{"Autor=x", "Autor: no entry key"},
                      StrayLineCase{"A=9,9,0x0008,0x0060,0,,,", "A: no entry key"},
                      StrayLineCase{"A-1=9,9,0x0008,0x0060,0,,,", "A-1: no entry key"},
                      StrayLineCase{"A1x=9,9,0x0008,0x0060,0,,,", "A1x: no entry key"},
                      StrayLineCase{"ADesc=Fremd", "ADesc: no entry key"},
                      StrayLineCase{"A0Descr=Fremd", "A0Descr: no entry key"},
                      // Index 0 and 1 again, with a group that is no number.
                      StrayLineCase{"A00=9,9,Name,0x0060,0,,,", "A00=9,9,Name"},
                      StrayLineCase{"A01=9,9,0x0008,0x10000,0,,,", "A01=9,9"}));

TEST_F(LayoutFile, BlanksAroundFieldsDoNotCount)
{
    // The strict number conversion refuses a trailing blank, as in "16 ", so "0x0020 " is readable
    // only if the blanks are stripped from the field first.
    ASSERT_EQ(read("[CT_S]\r\nCols=30\r\nRows=30\r\n"
                   "A0= 1 , 2 ,0x0020 , 0x0013 , 1 , Bild: , BOLD , HH:MM:SS \r\n"),
              0);
    const OverlayLayoutEntry& entry = table.Layouts[0].Entries[0];
    EXPECT_EQ(entry.Row, 1);
    EXPECT_EQ(entry.Column, 2);
    EXPECT_EQ(entry.Group, 0x20);
    EXPECT_EQ(entry.Element, 0x13);
    EXPECT_EQ(entry.Kind, 1);
    EXPECT_STREQ(entry.Label, "Bild:");
    EXPECT_EQ(entry.Bold, 1);
    EXPECT_STREQ(entry.Format, "HH:MM:SS");
}

TEST_F(LayoutFile, TheTableHoldsThirtyLayoutsAndCutsLongTexts)
{
    std::string text;
    // These 31 sections and the long-named one put in front make 32 layouts, two more than the
    // table holds.
    for (int n = 0; n < 31; ++n)
        text += "[L" + std::to_string(n) + "_S]\r\nCols=30\r\nRows=30\r\n";
    const std::string longName = "N" + std::string(70, 'n');
    // Repeats the name of the first section. It is ignored as a duplicate, which is why the count
    // below is 2 and not 3, and why its grid of 1 by 1 has no effect.
    text += "[" + longName + "]\r\nCols=1\r\nRows=1\r\n";
    text = "[" + longName + "]\r\nCols=30\r\nRows=30\r\nFont=" + std::string(70, 'f') + "\r\n" +
           "A0=0,0,16,16,0," + std::string(70, 'p') + ",," + std::string(70, 'x') + "\r\n" + text;
    LogCapture log(QV_LOG_WARN);
    ASSERT_EQ(read(text), 0);
    EXPECT_EQ(std::string(table.Layouts[0].Name), longName.substr(0, 63));
    EXPECT_EQ(std::string(table.Layouts[0].FontName), std::string(63, 'f'));
    EXPECT_EQ(std::string(table.Layouts[0].Entries[0].Label), std::string(63, 'p'));
    EXPECT_EQ(std::string(table.Layouts[0].Entries[0].Format), std::string(63, 'x'));
    // The long-named section fills slot 0, so each L section sits one slot higher than its number.
    EXPECT_STREQ(table.Layouts[29].Name, "L28_S");
    EXPECT_EQ(log.count("more than 30 layouts"), 2u);   // L29_S and L30_S
    EXPECT_GE(log.count("cut to 63 bytes"), 3u);
}

TEST_F(LayoutFile, TextsAreCutAtCharacterBoundaries)
{
    // 40 "ä" are 80 bytes: 31 of them fit 63 bytes.
    std::string umlauts;
    for (int n = 0; n < 40; ++n)
        umlauts += "\xC3\xA4";
    ASSERT_EQ(read("[CT_S]\r\nCols=30\r\nRows=30\r\nA0=0,0,16,16,0," + umlauts + ",,\r\n"), 0);
    // The 63rd byte would be the first half of the 32nd character; keeping it would leave invalid
    // UTF-8 at the end of the label.
    EXPECT_EQ(std::string(table.Layouts[0].Entries[0].Label), umlauts.substr(0, 62));
}

TEST_F(LayoutFile, AWindowsFileIsReadAsWindows1252)
{
    // The single byte 0xDC followed by "b" is not valid UTF-8, which marks the text as
    // Windows-1252. The literal is split because "b" and "e" are hexadecimal digits and would
    // otherwise be taken into the escape.
    ASSERT_EQ(read("[CT_S]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0008,0x0090,0,\xDC" "berweiser:,,\r\n"), 0);
    EXPECT_STREQ(table.Layouts[0].Entries[0].Label, "\xC3\x9C" "berweiser:");
}

TEST_F(LayoutFile, AMissingFileEmptiesTheTableAndAnUnreadableOneKeepsIt)
{
    // Fills the table first, so that the clearing by the missing file can be seen.
    ASSERT_EQ(read("[CT_S]\r\nCols=30\r\nRows=30\r\n"), 0);
    EXPECT_EQ(ReadOverlayLayoutFile(folder.file("fehlt.ini"), table, "Arial", 12), 0);
    EXPECT_EQ(table.Layouts[0].Cols, 0);

    ASSERT_EQ(read("[CT_S]\r\nCols=30\r\nRows=30\r\n"), 0);
    // A directory under the file's name exists but cannot be read as a file. That separates the
    // failure (-1, table kept, error logged) from a missing file, which counts as an empty one and
    // returns 0.
    std::filesystem::create_directory(folder.path() + "/Ordner.ini");
    LogCapture log(QV_LOG_ERROR);
    EXPECT_EQ(ReadOverlayLayoutFile(folder.file("Ordner.ini"), table, "Arial", 12), -1);
    EXPECT_STREQ(table.Layouts[0].Name, "CT_S");
    EXPECT_EQ(log.count("cannot be read"), 1u);
}

TEST_F(LayoutFile, GarbageIsNoLayout)
{
    std::string garbage;
    // 7919 is odd, so the products run through all 256 byte values, 16 times each, with zero bytes
    // and line breaks among them. The sequence is the same on every run.
    for (int n = 0; n < 4096; ++n)
        garbage += static_cast<char>((n * 7919) % 256);
    EXPECT_EQ(read(garbage + "\r\n[=]\r\n=\r\n[X_S\r\nCols=3\r\n"), 0);
    // A Cols beyond 32 bits is no usable number, so the section has no grid and is skipped along
    // with its malformed entries.
    EXPECT_EQ(read("[X_S]\r\nCols=99999999999\r\nRows=3\r\nA0=,,,,,,,,,,,,\r\nA1\r\n"), 0);
    EXPECT_EQ(table.Layouts[0].Cols, 0);
}

// The shipped screen layouts leave the upper right-hand side free below
// their first two lines: the corner icons stand there from line 2, the
// measurement legend from line 7 and the ruler below it, and a header line
// there is written over them unreadably. Mammography's layout keeps its
// patient lines at the right and its icons on the other side.
TEST(ShippedOverlayLayouts, ScreenLayoutsLeaveTheUpperRightToIconsLegendAndRuler)
{
    OverlayLayoutTable table;
    // A result of 0 does not prove that the file was found, since a missing one also returns 0
    // with an empty table. The count at the end of the test covers that case.
    ASSERT_EQ(ReadOverlayLayoutFile((devodirtest::dataFolder() / "program" / "IODOverlay.ini").string(), table,
                                    "Liberation Sans", 11),
              0);
    int32_t screenLayouts = 0;
    for (const OverlayLayout& layout : table.Layouts) {
        const std::string name = layout.Name;
        if (layout.Cols == 0 || layout.Rows == 0 || !name.ends_with("_S") || name == "MAMMO_S")
            continue;
        ++screenLayouts;
        for (const OverlayLayoutEntry& entry : layout.Entries) {
            // An entry with group or element 0 ends what is shown, so those behind it cannot
            // collide with anything and are left out.
            if (entry.Group == 0 || entry.Element == 0)
                break;
            // Not left but top means the upper right quarter, for example column 15 or more and
            // row 14 or less in a 30 by 30 grid.
            if (entry.Left == 0 && entry.Top == 1) {
                // Rows count from 0, so rows 0 and 1 are the two lines allowed there.
                EXPECT_LE(entry.Row, 1) << name << " " << std::hex << entry.Group << "," << entry.Element;
            }
        }
    }
    // Guards against passing without having checked anything, should the file be missing or its
    // section names no longer end in _S.
    EXPECT_GE(screenLayouts, 10);
}

} // namespace
