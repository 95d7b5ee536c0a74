// Text overlay composition: layout choice, value formatting and the lines an
// image's screen and print copies receive.

#include "FormatFloat.h"
#include "QVDicomDataset.h"
#include "TextOverlay.h"
#include "TextOverlayTestSupport.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using overlaytest::OverlayForm;

// Exercises overlay composition in two stages: the layout search and the formatters get plain
// arguments, then whole images go through the OverlayForm fixture. A fixture test loads layouts
// from INI text, sets the modality and header values of one image, calls AddOverlayInfoToStruct
// with false for the screen copy or true for the print copy, and reads the finished lines back.
// Layouts and values must be in place before that call, and a later change shows after another
// call. These two locales pin the separators for the direct formatter tests; the composed numbers
// follow the user's locale, which is why one test runs in a child process.
const QLocale German(QLocale::German, QLocale::Germany);
const QLocale English(QLocale::English, QLocale::UnitedStates);

// A table with layouts of the given names (each in use, one entry).
OverlayLayoutTable tableOf(const std::vector<std::string>& names)
{
    OverlayLayoutTable table;
    // The names go into the records from index 0 without a gap, because the search stops at the
    // first unused record. There is no bounds check, so a caller may pass at most MaxLayouts
    // names.
    for (size_t i = 0; i < names.size(); ++i) {
        StoreLayoutText(table.Layouts[i].Name, names[i]);
        // A record counts as in use through its size, not its name: a later test sets Rows to 0
        // and the record ends the search although its name is still there.
        table.Layouts[i].Cols = 30;
        table.Layouts[i].Rows = 30;
    }
    return table;
}

// ------------------------------------------------------------ layout choice

struct ChoiceCase
{
    std::vector<std::string> names;
    std::string modality;
    std::string suffix;
    std::string chosen;   // empty: none
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ChoiceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << '"' << c.modality << c.suffix << "\" ->";
    for (const std::string& name : c.names)
        *os << " " << name;
}

class LayoutChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(LayoutChoice, FirstServingLayoutInTableOrder)
{
    const ChoiceCase& c = GetParam();
    const OverlayLayoutTable table = tableOf(c.names);
    const OverlayLayout* found = FindOverlayLayout(table, c.modality, c.suffix);
    // A null result is mapped to the empty string, so one comparison covers both outcomes and an
    // empty "chosen" means that no layout may be found.
    EXPECT_EQ(found != nullptr ? std::string(found->Name) : std::string(), c.chosen);
}

// The search itself has no fallback: MR against DEFAULT_S and CT_S gives nothing, and choosing the
// default is left to the composition. Case is ignored, so "Ct" finds "ct_s". A name may list
// several modalities separated by blanks, and each is compared as a whole word, so "M" does not
// match "MR CT_S". An empty modality takes the first name with the right suffix: CT_P is passed
// over for "_S" and MR_S wins over the later CT_S.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutChoice,
    ::testing::Values(ChoiceCase{{"DEFAULT_S", "CT_S"}, "CT", "_S", "CT_S"},
                      ChoiceCase{{"DEFAULT_S", "CT_S"}, "MR", "_S", ""},
                      ChoiceCase{{"ct_s", "CT_P"}, "CT", "_P", "CT_P"},
                      ChoiceCase{{"ct_s"}, "Ct", "_S", "ct_s"},
                      ChoiceCase{{"MR CT_S"}, "MR", "_S", "MR CT_S"},
                      ChoiceCase{{"MR CT_S"}, "CT", "_S", "MR CT_S"},
                      ChoiceCase{{"MR CT_S"}, "CT", "_P", ""},
                      ChoiceCase{{"MR CT_S"}, "M", "_S", ""},
                      ChoiceCase{{"PET-CT_S"}, "PT", "_S", ""},
                      ChoiceCase{{"CT_P", "MR_S", "CT_S"}, "", "_S", "MR_S"},
                      ChoiceCase{{"MAMMO_S", "MG_S"}, "MG", "_S", "MG_S"},
                      ChoiceCase{{"MAMMO_S", "MG_S"}, "MAMMO", "_S", "MAMMO_S"}));

TEST(LayoutChoice, TheWalkEndsAtTheFirstLayoutNotInUse)
{
    OverlayLayoutTable table = tableOf({"DEFAULT_S", "GAP", "CT_S"});
    // Zero rows are enough to end the table even though Cols is still 30. CT_S at index 2 would
    // match, but it lies behind the gap at index 1 and is not reached.
    table.Layouts[1].Rows = 0;
    EXPECT_EQ(FindOverlayLayout(table, "CT", "_S"), nullptr);
}

TEST(LayoutChoice, AFullTableIsSearchedToItsLastRecord)
{
    // With each record filled there is no unused one to stop at, so the search must end at the
    // table's size. The match sits in the last record, where a bound one too small would miss it.
    std::vector<std::string> names(OverlayLayoutTable::MaxLayouts, "XX_S");
    names.back() = "CT_S";
    const OverlayLayoutTable table = tableOf(names);
    // Comparing addresses shows that the result points into the table passed in and is not a copy,
    // so the table must outlive the pointer.
    EXPECT_EQ(FindOverlayLayout(table, "CT", "_S"), &table.Layouts[OverlayLayoutTable::MaxLayouts - 1]);
}

// ------------------------------------------------------------ value formats

struct FormatCase
{
    std::string input;
    std::string output;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << '"' << c.input << '"';
}

class DateFormat : public ::testing::TestWithParam<FormatCase>
{
};
TEST_P(DateFormat, EightCharactersBecomeDayMonthYear)
{
    EXPECT_EQ(FormatOverlayDate(GetParam().input), GetParam().output);
}
// "20191216" is cut into 2019, 12 and 16 and turned round to "16.12.2019"; the dotted "1999.05.24"
// is turned round as well. Length alone does not decide: "1990/01/" has eight characters and comes
// back unchanged, as do the dashed, short and empty texts.
INSTANTIATE_TEST_SUITE_P(Cases, DateFormat,
                         ::testing::Values(FormatCase{"20191216", "16.12.2019"}, FormatCase{"2019-12-16", "2019-12-16"},
                                           FormatCase{"2019121", "2019121"}, FormatCase{"", ""},
                                           FormatCase{"1990/01/", "1990/01/"}, FormatCase{"1999.05.24", "24.05.1999"}));

class TimeFormat : public ::testing::TestWithParam<FormatCase>
{
};
TEST_P(TimeFormat, HoursMinutesSeconds)
{
    EXPECT_EQ(FormatOverlayTime(GetParam().input), GetParam().output);
}
// The fraction is dropped, so "143005.123" gives "14:30:05". Texts without a full six-digit time
// come back as they are, which keeps "1430" from turning into a time with an empty seconds part.
INSTANTIATE_TEST_SUITE_P(Cases, TimeFormat,
                         ::testing::Values(FormatCase{"143005.123", "14:30:05"}, FormatCase{"143005", "14:30:05"},
                                           FormatCase{"1430", "1430"}, FormatCase{"14", "14"},
                                           FormatCase{"1", "1"}, FormatCase{"14:30:05", "14:30:05"},
                                           FormatCase{"14:30", "14:30"}, FormatCase{"", ""}));

class NumberFormat : public ::testing::TestWithParam<FormatCase>
{
};
TEST_P(NumberFormat, WholeNumbersPlainOthersWithOneDecimalInGerman)
{
    EXPECT_EQ(FormatOverlayNumber(GetParam().input, German), GetParam().output);
}
// Reading stops at the first character that does not belong to a number: "1\\2", a DICOM value
// with two parts, gives 1 and "5mm" gives 5, while a text without any number gives 0. "3.0" is
// whole and loses its decimal; 0.04 is not whole, so it keeps one and rounds to "0,0". 1e39
// exceeds the single-precision range of about 3.4e38 and comes back as written.
INSTANTIATE_TEST_SUITE_P(Cases, NumberFormat,
                         ::testing::Values(FormatCase{"2.50", "2,5"}, FormatCase{"3.0", "3"},
                                           FormatCase{"12345.6", "12.345,6"}, FormatCase{"-1024.7", "-1.024,7"},
                                           FormatCase{"0.04", "0,0"}, FormatCase{"1\\2", "1"},
                                           FormatCase{"5mm", "5"}, FormatCase{"", "0"}, FormatCase{"abc", "0"},
                                           FormatCase{"1e39", "1e39"}));

TEST(FormatFloat, PatternsInTwoLocales)
{
    // In the pattern the comma always stands for grouping and the point for the decimal, whatever
    // the locale; the locale supplies the characters shown. The value .25 is exact in binary, so
    // this is a true tie, and it rounds up to ,3 where half-to-even would give ,2.
    EXPECT_EQ(FormatFloat("#,##0.0", 1234567.25, German), "1.234.567,3");
    EXPECT_EQ(FormatFloat("#,##0.0", 1234567.25, English), "1,234,567.3");
    EXPECT_EQ(FormatFloat("#,##0.00", 2.5, German), "2,50");
    EXPECT_EQ(FormatFloat("0.0", 12345.6, German), "12345,6");
    EXPECT_EQ(FormatFloat("#,##0", 12345.6, German), "12.346");
}

// The same value asked again, in another locale, under another pattern, and
// after more other numbers than are remembered, gives each time the text of
// its own locale and pattern.
TEST(FormatFloat, RepeatedNumbersKeepTheirLocaleAndPattern)
{
    struct Case {
        const char* format;
        double value;
        const QLocale* locale;
        const char* text;
    };
    // Five of the six cases share the value 1234.5 and differ in locale or pattern, so a
    // remembered text looked up by value alone would give a wrong answer here.
    const std::vector<Case> cases = {
        {"#,##0.0", 1234.5, &German, "1.234,5"},  {"#,##0.0", 1234.5, &English, "1,234.5"},
        {"0.0", 1234.5, &German, "1234,5"},       {"#,##0.00", 1234.5, &German, "1.234,50"},
        {"#,##0.00", 1234.25, &German, "1.234,25"}, {"#,##0", 1234.5, &English, "1,235"},
    };
    for (int32_t round = 0; round < 3; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            // The middle round runs backwards, so each case follows a different neighbour than in
            // the first round. The last round goes forward again, after the other numbers have
            // displaced what was remembered.
            const Case& c = round == 1 ? cases[cases.size() - 1 - i] : cases[i];
            EXPECT_EQ(FormatFloat(c.format, c.value, *c.locale), c.text) << round << " " << c.format;
        }
        // Enough other numbers to push the cases out of what is remembered.
        for (int32_t k = 0; k < 40 && round == 1; ++k)
            EXPECT_EQ(FormatFloat("0", k, German), std::to_string(k));
    }
}

TEST(OverlayLine, LabelBlankValue)
{
    EXPECT_EQ(OverlayLine("ID:", "123"), "ID: 123");
    // The blank belongs to the label, not to the value: it stays when the value is empty, and it
    // is absent when there is no label.
    EXPECT_EQ(OverlayLine("ID:", ""), "ID: ");
    EXPECT_EQ(OverlayLine("", "123"), "123");
}

// ------------------------------------------------------------ composition

const char* const CtAndDefaults = "[CT_S]\r\nCols=30\r\nRows=30\r\nFont=Arial\r\nFontSize=12\r\n"
                                  "A0=0,0,0x0010,0x0010,0,,BOLD,\r\n"
                                  "A1=1,30,0x0008,0x0020,0,Datum:,ITALIC,DD.MM.YYYY\r\n"
                                  "[DEFAULT_S]\r\nCols=20\r\nRows=20\r\nFont=Tahoma\r\nFontSize=10\r\n"
                                  "A0=0,0,0x0010,0x0020,0,ID:,,\r\n"
                                  "[DEFAULT_P]\r\nCols=10\r\nRows=10\r\nFontSize=8\r\n"
                                  "A0=0,0,0x0010,0x0020,0,Pat.-ID:,,\r\n";

TEST_F(OverlayForm, AModalityLayoutIsPreferredOverDefaultAndPrintFallsBackToDefault)
{
    // In an entry the second field is the column, then come group and element, a flag that is 1
    // for numbers, the label, the style and the date or time pattern. CT has a screen layout but
    // no print layout here, so the two copies must come from different sections.
    layouts(CtAndDefaults);
    image("CT");
    value(0x0010, 0x0010, "Muster^Hans");
    value(0x0010, 0x0020, "4711");
    value(0x0008, 0x0020, "20191216");
    form->AddOverlayInfoToStruct(Slot, 1, false);
    form->AddOverlayInfoToStruct(Slot, 1, true);

    EXPECT_STREQ(screen().Name, "CT_S");
    EXPECT_STREQ(screen().FontName, "Arial");
    EXPECT_EQ(screen().FontSize, 12);
    EXPECT_EQ(screen().Cols, 30);
    // The caret that separates the parts of a DICOM person name is shown as a blank.
    EXPECT_EQ(line(screen(), 0), "Muster Hans");
    EXPECT_EQ(screen().Entries[0].Bold, 1);
    EXPECT_EQ(line(screen(), 1), "Datum: 16.12.2019");
    EXPECT_EQ(screen().Entries[1].Italic, 1);
    EXPECT_EQ(screen().Entries[1].Column, 30);
    EXPECT_EQ(screen().Entries[1].Left, 0);
    // Group 0 marks an entry that is not in use; CT_S defines two entries, so the third must be
    // empty.
    EXPECT_EQ(screen().Entries[2].Group, 0);

    EXPECT_STREQ(print().Name, "DEFAULT_P");
    EXPECT_EQ(print().Cols, 10);
    EXPECT_EQ(line(print(), 0), "Pat.-ID: 4711");
}

TEST_F(OverlayForm, OneLayoutServesEveryModalityItNames)
{
    layouts("[DEFAULT_S]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0010,0x0020,0,ID:,,\r\n"
            "[MR CT_S]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0008,0x0060,0,,,\r\n");
    value(0x0008, 0x0060, "MR");
    for (const char* modality : {"MR", "CT"}) {
        image(modality);
        form->AddOverlayInfoToStruct(Slot, 1, false);
        EXPECT_STREQ(screen().Name, "MR CT_S") << modality;
    }
    // DEFAULT_S stands first in the table, yet MR and CT passed it by. It serves CR because no
    // layout names that modality.
    image("CR");
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_STREQ(screen().Name, "DEFAULT_S");
}

TEST_F(OverlayForm, AnEmptyModalityTakesTheFirstLayoutWithTheSuffix)
{
    // CT_P comes first but has the print suffix, so the lower-case us_s is the first screen
    // layout. DEFAULT_S stands behind it to show that an empty modality follows table order and
    // does not go to the default.
    layouts("[CT_P]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0010,0x0020,0,,,\r\n"
            "[us_s]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0010,0x0020,0,,,\r\n"
            "[DEFAULT_S]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0010,0x0020,0,,,\r\n");
    image("");
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_STREQ(screen().Name, "us_s");
}

TEST_F(OverlayForm, WithoutAnyFittingLayoutTheCopyStaysAsItWas)
{
    layouts("[CT_S]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0010,0x0020,0,,,\r\n");
    image("MR");
    // The marker shows whether the copy was written at all: with no layout for MR and no default,
    // neither the name nor the size may change.
    StoreLayoutText(screen().Name, "before");
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_STREQ(screen().Name, "before");
    EXPECT_EQ(screen().Cols, 0);
}

TEST_F(OverlayForm, AMammographySeriesUsesMammoAndMovesTheRightBreastsRightColumnLeft)
{
    layouts("[MG_S]\r\nCols=30\r\nRows=30\r\nA0=0,30,0x0010,0x0010,0,,,\r\n"
            "[MAMMO_S]\r\nCols=30\r\nRows=30\r\nA0=0,30,0x0010,0x0010,0,,,\r\nA1=1,20,0x0010,0x0020,0,,,\r\n"
            "A2=30,0,0x0020,0x0062,0,,,\r\n");
    value(0x0010, 0x0010, "Muster^Erika");
    mammoItem = true;

    // The second argument is the side of the breast: with 1 an entry in column 30, equal to Cols,
    // goes to column 0 and gets Left set; with 2 it stays where it is. MG_S comes first in the
    // table, so finding MAMMO_S shows that the item outranks the modality's own layout.
    image("MG", 1);
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_STREQ(screen().Name, "MAMMO_S");
    EXPECT_EQ(screen().Entries[0].Column, 0);
    EXPECT_EQ(screen().Entries[0].Left, 1);
    EXPECT_EQ(screen().Entries[1].Column, 20);   // only the last column moves
    EXPECT_EQ(screen().Entries[1].Left, 0);
    EXPECT_EQ(screen().Entries[2].Column, 0);

    image("MG", 2);
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(screen().Entries[0].Column, 30);
    EXPECT_EQ(screen().Entries[0].Left, 0);

    // Modality and side are the same as in the first part; without the item the search goes by the
    // modality MG again.
    mammoItem = false;
    image("MG", 1);
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_STREQ(screen().Name, "MG_S");
}

TEST_F(OverlayForm, MissingContentTimeAndLateralityTakeTheirSubstitutes)
{
    layouts("[DEFAULT_S]\r\nCols=30\r\nRows=30\r\n"
            "A0=0,0,0x0008,0x0033,0,Zeit:,,HH:MM:SS\r\nA1=1,0,0x0020,0x0062,0,Seite:,,\r\n");
    image("CR");
    // Acquisition Time stands in for the missing Content Time, and Body Part Examined for the
    // missing Image Laterality.
    value(0x0008, 0x0032, "091500");
    value(0x0018, 0x0015, "CHEST");
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 0), "Zeit: 09:15:00");
    EXPECT_EQ(line(screen(), 1), "Seite: CHEST");

    // The substitutes are still in the header, so these lines show that an element's own value
    // goes first once it is there.
    value(0x0008, 0x0033, "101010");
    value(0x0020, 0x0062, "L");
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 0), "Zeit: 10:10:10");
    EXPECT_EQ(line(screen(), 1), "Seite: L");
}

TEST_F(OverlayForm, TimesDatesLabelsAndTheLineLimit)
{
    layouts("[DEFAULT_S]\r\nCols=30\r\nRows=30\r\n"
            "A0=0,0,0x0008,0x0030,0,,,HH:MM:SS\r\n"
            "A1=1,0,0x0008,0x0031,0,Serienzeit:,,HH:MM:SS\r\n"
            "A2=2,0,0x0008,0x0020,0,,,DD.MM.YYYY\r\n"
            "A3=3,0,0x0010,0x0020,0,ID:,,\r\n"
            "A4=4,0,0x0008,0x1030,0,Studie:,,\r\n"
            "A5=5,0,0x0008,0x103E,0,,,\r\n");
    image("OT");
    value(0x0008, 0x0030, "143005.123");
    value(0x0008, 0x0020, "2019-12-16");
    value(0x0008, 0x1030, std::string(80, 'x'));
    value(0x0008, 0x103E, "  Thorax pa  ");
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 0), "14:30:05");
    EXPECT_EQ(line(screen(), 1), "Serienzeit: ");   // empty time: no "::"
    EXPECT_EQ(line(screen(), 2), "2019-12-16");
    EXPECT_EQ(line(screen(), 3), "ID: ");            // a label with an empty value
    // The limit covers label and value together: "Studie: " takes 8 characters, which leaves 54 of
    // the 80 x's and makes a line of 62.
    EXPECT_EQ(line(screen(), 4), "Studie: " + std::string(54, 'x'));
    EXPECT_EQ(line(screen(), 4).size(), OverlayLineCharacters);
    // Blanks at both ends of the header value are trimmed, the one inside stays.
    EXPECT_EQ(line(screen(), 5), "Thorax pa");
}

TEST_F(OverlayForm, NumberEntriesTakeTheWindowOfTheImageAndIntegersOfTheLibrary)
{
    layouts("[DEFAULT_S]\r\nCols=30\r\nRows=30\r\n"
            "A0=28,30,0x0028,0x1050,1,C:,,\r\nA1=29,30,0x0028,0x1051,1,W:,,\r\n"
            "A2=27,30,0x0020,0x0013,1,Bild:,,\r\nA3=26,30,0x0018,0x0050,1,,,\r\n"
            "A4=25,30,0x0020,0x0011,1,Serie:,,\r\nA5=24,30,0x0018,0x0060,1,kV:,,\r\n");
    image("CT");
    // The header's window differs from the one set in the image's window structure below, so a
    // line taken from the wrong source would show 40 or 400 in place of -600 or 1500.
    value(0x0028, 0x1050, "40");
    value(0x0028, 0x1051, "400");
    value(0x0018, 0x0050, "5.000000");
    // Series Number is given to the integer read and has no text, so "Serie: 7" can come from the
    // integer read alone.
    overlaytest::header().integers[overlaytest::tagKey(0x0020, 0x0011)] = 7;
    tagCW* window = store.GetCWStruct(Slot, 1);
    window->Centre = -600;
    window->Width = 1500;
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 0), "C: -600");
    EXPECT_EQ(line(screen(), 1), "W: 1500");
    EXPECT_EQ(line(screen(), 2), "Bild: ");    // absent: no value, not 0
    EXPECT_EQ(line(screen(), 3), "5");
    EXPECT_EQ(line(screen(), 4), "Serie: 7");
    // A read that throws leaves the value empty; the integer read throws too.
    overlaytest::header().throwing.insert(overlaytest::tagKey(0x0018, 0x0060));
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 5), "kV: ");
}

// A number entry shows what the header holds, a real 0 included, and nothing
// for an element the header lacks.
struct NumberValueCase
{
    // The name becomes the last part of the test's name, so it must be unique within the list and
    // hold just letters, digits and underscores.
    const char* name;
    std::optional<std::string> text;   // the element's text, none: no text
    std::optional<int32_t> integer;    // the integer read's answer, none: absent
    const char* line;
};

void PrintTo(const NumberValueCase& c, std::ostream* os)
{
    *os << c.name;
}

// OverlayForm is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base and make the class ambiguous.
class NumberValue : public OverlayForm, public ::testing::WithParamInterface<NumberValueCase>
{
};

TEST_P(NumberValue, AbsentIsEmptyAndZeroIsZero)
{
    layouts("[DEFAULT_S]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0020,0x1041,1,Pos. [mm]:,,\r\n");
    image("CT");
    // The element is written just when the case has a text, because an absent element and one
    // holding "0" must give different lines.
    if (GetParam().text)
        value(0x0020, 0x1041, *GetParam().text);
    if (GetParam().integer)
        overlaytest::header().integers[overlaytest::tagKey(0x0020, 0x1041)] = *GetParam().integer;
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 0), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberValue,
    ::testing::Values(NumberValueCase{"Absent", std::nullopt, std::nullopt, "Pos. [mm]: "},
                      NumberValueCase{"TextZero", "0", std::nullopt, "Pos. [mm]: 0"},
                      NumberValueCase{"TextZeroPointZero", "0.0", std::nullopt, "Pos. [mm]: 0"},
                      NumberValueCase{"IntegerZero", std::nullopt, 0, "Pos. [mm]: 0"},
                      NumberValueCase{"IntegerOnly", std::nullopt, -35, "Pos. [mm]: -35"}),
    [](const ::testing::TestParamInfo<NumberValueCase>& info) { return info.param.name; });

TEST_F(OverlayForm, TheDatabaseRowsStudyTimeIsSplitOnlyWhenItIsAFullTime)
{
    layouts("[DEFAULT_S]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0008,0x0030,0,Zeit:,,HH:MM:SS\r\n");
    image("CT");
    ::PatchPatientInformationFromDB = true;
    for (const auto& [studyTime, shown] : std::vector<std::pair<std::string, std::string>>{
             {"143005.123", "Zeit: 14:30:05"}, {"1430", "Zeit: 1430"}, {"14:30:05", "Zeit: 14:30:05"}}) {
        auto* dcm = new DcmDataset;
        dcm->putAndInsertString(DCM_StudyTime, studyTime.c_str());
        // Each pass replaces the row, and the assignment frees the wrapper of the pass before. The
        // header has no Study Time of its own, so the line shown must come from the row.
        store.GetDataChange(Slot, 1)->ServerDataset = std::make_unique<QVDicomDataset>(dcm, true);
        form->AddOverlayInfoToStruct(Slot, 1, false);
        EXPECT_EQ(line(screen(), 0), shown) << studyTime;
    }
}

TEST_F(OverlayForm, ATextReadThatThrowsGivesAnEmptyValue)
{
    layouts("[DEFAULT_S]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0010,0x0010,0,Name:,,\r\nA1=1,0,0x0010,0x0020,0,,,\r\n");
    image("CT");
    value(0x0010, 0x0020, "4711");
    overlaytest::header().throwing.insert(overlaytest::tagKey(0x0010, 0x0010));
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 0), "Name: ");
    // The failed name read affects its own entry alone; the entries after it are still composed.
    EXPECT_EQ(line(screen(), 1), "4711");
}

TEST_F(OverlayForm, AllFiftyEntriesAreComposedAndAShorterLayoutLeavesNoOldLines)
{
    std::string ini = "[CT_S]\r\nCols=30\r\nRows=30\r\n";
    // Rows repeat after 30, so entries 30 to 49 share row numbers with earlier ones and are told
    // apart by index and label. The last entry reads another element, which makes "L49 I" proof
    // that it was read for itself. The literal 49 has to stay MaxEntries - 1.
    for (int n = 0; n < OverlayLayout::MaxEntries; ++n)
        ini += "A" + std::to_string(n) + "=" + std::to_string(n % 30) + ",0,0x0010," + (n == 49 ? "0x0020" : "0x0010") +
               ",0,L" + std::to_string(n) + ",,\r\n";
    ini += "[CR_S]\r\nCols=30\r\nRows=30\r\nA0=0,0,0x0010,0x0020,0,,,\r\n";
    layouts(ini);
    value(0x0010, 0x0010, "N");
    value(0x0010, 0x0020, "I");
    image("CT");
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 0), "L0 N");
    EXPECT_EQ(line(screen(), 49), "L49 I");

    // The same image read again under a layout with one entry.
    StoreLayoutText(store.GetDataStruct(Slot, 1)->Modality, "CR");
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 0), "I");
    // The CR layout has one entry, so the other 49 must be cleared; otherwise the CT lines would
    // stay on the image.
    EXPECT_EQ(screen().Entries[1].Group, 0);
    EXPECT_EQ(line(screen(), 1), "");
    EXPECT_EQ(screen().Entries[49].Group, 0);
}

TEST_F(OverlayForm, AnImageThatIsNotLoadedIsLeftAlone)
{
    layouts(CtAndDefaults);
    // The layouts are loaded but image() was not called, so it is the unloaded series that stops
    // the composition. The call must not load or create the series on the way.
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_FALSE(store.IsSeriesLoaded(Slot));
}

TEST_F(OverlayForm, TheDatabaseRowReplacesPatientAndStudyLines)
{
    layouts("[DEFAULT_S]\r\nCols=30\r\nRows=30\r\n"
            "A0=0,0,0x0010,0x0010,0,,,\r\nA1=1,0,0x0010,0x0020,0,ID:,,\r\nA2=2,0,0x0010,0x0030,0,Geb.:,,DD.MM.YYYY\r\n"
            "A3=3,0,0x0010,0x0040,0,,,\r\nA4=0,30,0x0008,0x0020,0,,,DD.MM.YYYY\r\nA5=1,30,0x0008,0x0030,0,,,HH:MM:SS\r\n"
            "A6=2,30,0x0008,0x0050,0,Acc.:,,\r\nA7=3,30,0x0008,0x0090,0,,,\r\nA8=4,30,0x0008,0x1030,0,,,\r\n"
            "A9=5,30,0x0008,0x103E,0,,,\r\n");
    image("CT");
    value(0x0010, 0x0010, "Datei^Name");
    value(0x0010, 0x0040, "M");
    value(0x0008, 0x1030, "Datei-Studie");
    value(0x0008, 0x103E, "Serie aus Datei");
    auto* dcm = new DcmDataset;
    dcm->putAndInsertString(DCM_PatientName, "Bank^Name");
    dcm->putAndInsertString(DCM_PatientID, "DB-1");
    dcm->putAndInsertString(DCM_PatientBirthDate, "19600102");
    // The row may hold a range of two dates joined by the byte A7, and the line shows the first
    // one, 31.01.2020. The literal is split because the digits that follow would otherwise be read
    // as part of the hex escape.
    dcm->putAndInsertString(DCM_StudyDate, "20200131\xA7" "20200201");
    dcm->putAndInsertString(DCM_StudyTime, "101500");
    dcm->putAndInsertString(DCM_AccessionNumber, "A-9");
    dcm->putAndInsertString(DCM_ReferringPhysicianName, "Dr^Weber");
    store.GetDataChange(Slot, 1)->ServerDataset = std::make_unique<QVDicomDataset>(dcm, true);

    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 0), "Datei Name");   // the switch is off
    ::PatchPatientInformationFromDB = true;
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 0), "Bank Name");
    EXPECT_EQ(line(screen(), 1), "ID: DB-1");
    EXPECT_EQ(line(screen(), 2), "Geb.: 02.01.1960");
    EXPECT_EQ(line(screen(), 3), "M");                 // absent in the row: the file's value stays
    EXPECT_EQ(line(screen(), 4), "31.01.2020");
    EXPECT_EQ(line(screen(), 5), "10:15:00");
    EXPECT_EQ(line(screen(), 6), "Acc.: A-9");
    EXPECT_EQ(line(screen(), 7), "Dr Weber");
    // The row has no study description, so the file's text stays, as with the patient's sex above.
    EXPECT_EQ(line(screen(), 8), "Datei-Studie");
    EXPECT_EQ(line(screen(), 9), "Serie aus Datei");   // not a patched element
}

// ------------------------------------------------------------ user locale

// Runs in the child only, under de_DE.UTF-8.
TEST_F(OverlayForm, DISABLED_GermanUserChild)
{
    // The DISABLED_ prefix keeps this test out of normal runs, and the variable also skips it when
    // disabled tests are asked for by hand under another locale.
    if (std::getenv("DEVODIR_OVERLAY_LOCALE_CHILD") == nullptr)
        GTEST_SKIP() << "runs as the child of TextOverlayLocale.NumbersFollowTheUsersRegionalSettings";
    // Checked first, so that a locale which did not take effect is reported as such and not as
    // wrong numbers further down.
    ASSERT_EQ(Application->UserDecimalSeparator(), ",");
    layouts("[DEFAULT_S]\r\nCols=30\r\nRows=30\r\n"
            "A0=0,0,0x0018,0x0050,1,,,\r\nA1=1,0,0x0018,0x0088,1,,,\r\nA2=2,0,0x0020,0x1041,1,Pos.:,,\r\n");
    image("MR");
    value(0x0018, 0x0050, "2.50");
    value(0x0018, 0x0088, "3.0");
    value(0x0020, 0x1041, "12345.6");
    form->AddOverlayInfoToStruct(Slot, 1, false);
    EXPECT_EQ(line(screen(), 0), "2,5");
    EXPECT_EQ(line(screen(), 1), "3");
    EXPECT_EQ(line(screen(), 2), "Pos.: 12.345,6");
}

TEST(TextOverlayLocale, NumbersFollowTheUsersRegionalSettings)
{
    ASSERT_TRUE(devodirtest::SetupGermanLocale());
    std::string output;
    // The locale is passed in the child's environment so that it holds from the start of that
    // process and the tests in this one keep theirs.
    const int status = overlaytest::RunTestsInChild(
        "OverlayForm.DISABLED_GermanUserChild", {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "DEVODIR_OVERLAY_LOCALE_CHILD=1"},
        output);
    EXPECT_EQ(status, 0) << output;
    // Exit status 0 is not enough, since a skipped test also ends with it; this line in the output
    // shows that one test really ran and passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace
