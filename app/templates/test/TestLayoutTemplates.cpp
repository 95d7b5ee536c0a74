// The layout templates of vorlagen.ini: reading them into the controller
// form's table, the print window's list, and the editor's file operations.

#include "LayoutTemplate.h"
#include "MessageBoxFlags.h"
#include "PrintTemplateList.h"
#include "QVLog.h"
#include "TIniFile.h"
#include "TNEWCUSTOMVIEWPORT.h"
#include "TemplateTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <locale.h>

namespace {

using devodirtest::LogCapture;
using devodirtest::readFile;
using templatetest::TemplateForm;

// Environment variable through which TemplateLocale tells a child process which decimal sign it is
// to test. Its value is "C" or "de"; LocaleChild compares it and skips the test when it is unset,
// as in an ordinary run.
constexpr const char* LocaleChildVariable = "DEVODIR_TEMPLATES_LOCALE_CHILD";

// Counts UTF-8 characters by passing over continuation bytes, whose top two bits are 10. For ä, C3
// & C0 gives C0 and counts, A4 & C0 gives 80 and does not, so two bytes make one character.
size_t characters(const std::string& text)
{
    size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

class TemplateReading : public TemplateForm
{
protected:
    LayoutTemplateTable& table() { return form->LayoutTemplates(); }
};

TEST_F(TemplateReading, SectionsFillRecordsInNumberOrderAndIncompleteOnesArePassedOver)
{
    // The sections stand out of order on purpose. 0, 5 and 7 are complete and land in records 0, 1
    // and 2; 1 has no image, 2 has no keys, 3 has alignment 0, and ANDERE_4 has another prefix.
    // The literal is split after \xA6 because a hex escape would otherwise take the following 0 as
    // a further digit.
    writeIni("[VORLAGE_7]\nName=Drei\nImage=VORLAGE_7.bmp\nAlignment=2\n"
             "[VORLAGE_0]\nName=Eins\nImage=VORLAGE_0.bmp\nAlignment=1\nClippingX=10\n"
             "[VORLAGE_1]\nName=Ohne Bild\nAlignment=1\nVP_1->Left=0.5\n"
             "[VORLAGE_2]\n"
             "[VORLAGE_3]\nName=Flach\nImage=x.bmp\nAlignment=0\n"
             "[VORLAGE_5]\nName=Zwei\nImage=VORLAGE_5.bmp\nAlignment=1\nClippingY=abc\nScoutLinks=1\xA6" "0;\n"
             "[ANDERE_4]\nName=Fremd\nImage=y.bmp\nAlignment=1\n");
    LogCapture log(QV_LOG_WARN);
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    EXPECT_EQ(table().Names(), (std::vector<TQVString>{"Eins", "Zwei", "Drei"}));
    EXPECT_EQ(table().Templates[0].ClippingX, 10);
    EXPECT_EQ(table().Templates[0].ClippingY, 28);
    // Defaults are 20 and 28: section 5 has no ClippingX, and its ClippingY=abc is no number.
    EXPECT_EQ(table().Templates[1].ClippingX, 20);
    EXPECT_EQ(table().Templates[1].ClippingY, 28);
    // The file holds the broken bar as the single byte A6; in memory it is UTF-8, C2 A6.
    EXPECT_EQ(table().Templates[1].ScoutLinks, "1\xC2\xA6" "0;");
    EXPECT_EQ(table().Templates[2].Alignment, 2);
    // The record behind the last template has an empty name, which marks the end of the filled
    // part.
    EXPECT_EQ(table().Templates[3].Name, "");
    EXPECT_EQ(log.count("VORLAGE_1 lacks"), 1u) << log.text();
    EXPECT_EQ(log.count("VORLAGE_3 lacks"), 1u) << log.text();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TemplateReading, ViewportKeysFillTheirEntries)
{
    // WindowNumber is 1000 plus the position of a key in its section, counted from 0, and a later
    // key of the same viewport replaces it. Name, Image and Alignment are keys 0 to 2, so
    // VP_3->LEFT gives 1003, and viewport 2 ends at 1005 after keys 4 and 5.
    writeIni("[VORLAGE_0]\nName=K\nImage=K.bmp\nAlignment=1\n"
             "VP_3->LEFT=0.25\n"          // key 3
             "VP_2->ShowText=2\n"         // 4
             "VP_2->Orientation=12.9\n"   // 5
             "VP_1->Colour=5\n"           // 6
             "VP_1->Top=0,125\n"          // 7
             "VP_60->Left=0.5\n"          // 8
             "VP_1->Right=abc\n"          // 9
             "Vp_1->Bottom=0.5\n"         // 10
             "[VORLAGE_1]\nName=L\nImage=L.bmp\nAlignment=1\nvp_3->Left=0.75\n");
    LogCapture log(QV_LOG_WARN);
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    const LayoutTemplate& k = table().Templates[0];
    EXPECT_FLOAT_EQ(k.Viewports[3].Left, 0.25f);
    EXPECT_EQ(k.Viewports[3].WindowNumber, 1003);
    // A flag other than 0 is stored as 1, here from 2; the orientation 12.9 on the next line loses
    // its fraction.
    EXPECT_EQ(k.Viewports[2].ShowText, 1);
    EXPECT_EQ(k.Viewports[2].Orientation, 12);
    EXPECT_EQ(k.Viewports[2].WindowNumber, 1005);
    EXPECT_FLOAT_EQ(k.Viewports[1].Top, 0.125f);
    EXPECT_FLOAT_EQ(k.Viewports[1].Right, 0.0f);
    EXPECT_FLOAT_EQ(k.Viewports[1].Bottom, 0.0f);
    // Key 9 still sets the number although its value abc reads as 0. Key 10 does not count: the
    // prefix VP_ is compared with case, so Vp_1 leaves both Bottom and the number alone.
    EXPECT_EQ(k.Viewports[1].WindowNumber, 1009);
    // An unknown kind behind the arrow brings up a message box, while a viewport number out of
    // range is only logged. Hence one box for Colour and one log line for VP_60.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Colour");
    EXPECT_EQ(boxes[0].Caption, "Rerev - Unknown Type");
    EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(log.count("VP_60->Left: viewport number outside 0 to 49; ignored"), 1u) << log.text();
    const LayoutTemplate& l = table().Templates[1];
    EXPECT_EQ(l.Name, "L");
    // The lower-case vp_3 is ignored in the second template as well, and nothing of the first
    // template's viewport 3 is carried over.
    EXPECT_FLOAT_EQ(l.Viewports[3].Left, 0.0f);
    EXPECT_EQ(l.Viewports[3].WindowNumber, 0);
}

TEST_F(TemplateReading, UsersStopAtTheFirstEmptyEntry)
{
    // Viewports 1, 2 and 4 are filled. The count starts at 1 and ends at the empty entry 3, so it
    // gives 2 and viewport 4 is not reached.
    writeIni("[VORLAGE_0]\nName=K\nImage=K.bmp\nAlignment=1\n"
             "VP_1->Left=0\nVP_1->Right=0.5\nVP_2->Left=0.5\nVP_2->Right=1\nVP_4->Left=0.1\nVP_4->Right=0.2\n");
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    EXPECT_EQ(table().Templates[0].ViewportCount(), 2);
}

TEST_F(TemplateReading, LongNamesAreCutByCharacters)
{
    // 150 + 1 + 149 makes 300 characters but 301 bytes. The two-byte ä lies ahead of the cut, so a
    // cut at 254 bytes would give a different result from a cut at 254 characters.
    std::string name(150, 'a');
    name += "\xC3\xA4";          // ä at character 151
    name += std::string(149, 'b');
    ASSERT_EQ(characters(name), 300u);
    writeIni("[VORLAGE_0]\nName=" + name + "\nImage=" + name + "\nAlignment=1\n");
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    const TQVString& read = table().Templates[0].Name;
    EXPECT_EQ(characters(read), 254u);
    // substr counts bytes: 150 for the a's, 2 for ä and 103 for the b's make 255 bytes, which are
    // 254 characters.
    EXPECT_EQ(read, name.substr(0, 255));   // 254 characters, the ä two bytes
    EXPECT_EQ(characters(table().Templates[0].Image), 254u);
}

TEST_F(TemplateReading, MissingFileGivesAnEmptyTableWithoutMessage)
{
    LogCapture log(QV_LOG_WARN);
    // A missing file is no error: the result is 0, as after a successful read, and not the -1 of
    // an unreadable path.
    EXPECT_EQ(form->ReadLayoutTemplates(), 0);
    EXPECT_TRUE(table().Names().empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(log.text(), "");
}

TEST_F(TemplateReading, UnreadablePathLeavesTheTableAsItWas)
{
    writeIni("[VORLAGE_0]\nName=Bleibt\nImage=b.bmp\nAlignment=1\n");
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    std::filesystem::remove(iniPath());
    // A directory of the same name makes the path exist without being readable as a file, which
    // sets this case apart from a missing one.
    std::filesystem::create_directory(iniPath());
    LogCapture log(QV_LOG_ERROR);
    EXPECT_EQ(form->ReadLayoutTemplates(), -1);
    // The failed read must not clear first and fail afterwards; the template of the earlier read
    // is still there.
    EXPECT_EQ(table().Names(), (std::vector<TQVString>{"Bleibt"}));
    EXPECT_EQ(log.count("cannot be read"), 1u) << log.text();
}

// One viewport key and the number GetVPNumber is to find in it.
struct NumberCase
{
    const char* key;
    int32_t number;
};

class ViewportNumbers : public TemplateReading, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ViewportNumbers, AreTheDigitsBehindTheLastUnderscoreBeforeTheDash)
{
    EXPECT_EQ(form->GetVPNumber(GetParam().key), GetParam().number);
}

// The dash is required, so VP_3 gives 0. In A_B_7-x the last underscore counts and gives 7. Digits
// are taken up to the first other character, so 7x gives 7, while x or nothing at all gives 0. A
// result of 0 therefore does not tell a missing number from a written 0.
INSTANTIATE_TEST_SUITE_P(Keys, ViewportNumbers,
                         ::testing::Values(NumberCase{"VP_12->Left", 12}, NumberCase{"VP_3", 0},
                                           NumberCase{"A_B_7-x", 7}, NumberCase{"VP_x->Left", 0},
                                           NumberCase{"VP_7x->Top", 7}, NumberCase{"VP_->Top", 0}));

TEST_F(TemplateReading, KeyKindsIgnoreCaseAndUnknownOnesAreShown)
{
    // The kinds 1 to 11 are what the reader uses to choose the field. The mixed spellings LEFT,
    // top and showscout show that the word behind the arrow is compared without case.
    const std::vector<std::pair<std::string, int32_t>> cases{
        {"VP_1->LEFT", 1},           {"VP_1->top", 2},         {"VP_1->Bottom", 3},
        {"VP_1->Right", 4},          {"VP_1->showscout", 5},   {"VP_1->ShowScale", 6},
        {"VP_1->ShowText", 7},       {"VP_1->ShowAnnotations", 8}, {"VP_1->ShowOrientation", 9},
        {"VP_1->showPalette", 10},   {"VP_1->Orientation", 11}};
    for (const auto& [key, kind] : cases)
        EXPECT_EQ(form->GetVPKeyKind(key), kind) << key;
    EXPECT_TRUE(boxes.empty());
    // Without the full arrow "->" there is no word to look up, so the kind is 0 and the box shows
    // an empty text.
    EXPECT_EQ(form->GetVPKeyKind("VP_1-Left"), 0);
    // The whole word must match; that it begins with Left is not enough.
    EXPECT_EQ(form->GetVPKeyKind("VP_1->Lefty"), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, "");
    EXPECT_EQ(boxes[1].Text, "Lefty");
}

// A print list that records what the reader does with it.
class FakeTemplateList : public ITemplateList
{
public:
    TQVString Text() override { return shown; }
    void Clear() override
    {
        calls.push_back("Clear");
        names.clear();
        selected = -1;
    }
    // Additions are left out of calls, so the expected call lists hold just the clearing and the
    // selections.
    void Add(const TQVString& name) override { names.push_back(name); }
    void Select(int32_t index) override
    {
        calls.push_back("Select " + std::to_string(index));
        selected = index;
    }

    TQVString shown;
    std::vector<TQVString> names;
    std::vector<std::string> calls;
    int32_t selected = -1;
};

TEST_F(TemplateReading, PrintListShowsTheNamesAndTheLastEntryOfTheShownName)
{
    FakeTemplateList list;
    // B stands for what the user had chosen before the list is refilled. The name is looked for
    // again among the new entries.
    list.shown = "B";
    form->TemplateListCall = [&] { return static_cast<ITemplateList*>(&list); };
    writeIni("[VORLAGE_0]\nName=A\nImage=a\nAlignment=1\n[VORLAGE_1]\nName=B\nImage=b\nAlignment=1\n"
             "[VORLAGE_2]\nName=B\nImage=b\nAlignment=2\n");
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    EXPECT_EQ(list.names, (std::vector<TQVString>{"A", "B", "B"}));
    // The search does not stop at the first hit: both entries named B are selected in turn, and
    // index 2 remains.
    EXPECT_EQ(list.calls, (std::vector<std::string>{"Clear", "Select 1", "Select 2"}));
    EXPECT_EQ(list.selected, 2);

    // B is gone from the file now. No Select follows the Clear, so the list is left without a
    // selection, at -1.
    writeIni("[VORLAGE_0]\nName=A\nImage=a\nAlignment=1\n");
    list.calls.clear();
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    EXPECT_EQ(list.names, (std::vector<TQVString>{"A"}));
    EXPECT_EQ(list.calls, (std::vector<std::string>{"Clear"}));
    EXPECT_EQ(list.selected, -1);
}

TEST_F(TemplateReading, WithoutPrintListTheTableIsStillFilled)
{
    // A null list means there is no print window to fill; reading must still succeed and fill the
    // table.
    form->TemplateListCall = [] { return static_cast<ITemplateList*>(nullptr); };
    writeIni("[VORLAGE_0]\nName=A\nImage=a\nAlignment=1\n");
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    EXPECT_EQ(table().Names(), (std::vector<TQVString>{"A"}));
}

// ---- writing ---------------------------------------------------------------

class TemplateWriting : public TemplateReading
{
protected:
    // The editor and the form's reader work on the same vorlagen.ini, so a test can write with one
    // and check with the other.
    TemplateWriting() { editor = std::make_unique<TNEWCUSTOMVIEWPORT>(); }
    ~TemplateWriting() override { editor.reset(); }

    // A portrait page 451 x 632 with three viewports and two links.
    void portraitDraft()
    {
        TemplateDraft& w = editor->Working;
        w.Name = "Drei Bilder";
        w.PageWidth = 451;
        w.PageHeight = 632;
        w.GridColumns = 20;
        w.GridRows = 28;
        w.Links = {"2\xC2\xA6" "0", "1\xC2\xA6" "0"};
        // The first four numbers are the corners in page pixels, the last two the rows and columns
        // of the viewport's image layout. Two cells side by side fill the upper half, one wide
        // cell the lower. The layouts 1 x 1, 3 x 2 and 3 x 4 become the codes 1, 11 and 8 expected
        // further down.
        w.Viewports = {
            {0, 0, 225, 316, true, false, true, false, 1, 1},
            {225, 0, 451, 316, false, true, false, true, 3, 2},
            {0, 316, 451, 632, true, true, true, true, 3, 4},
        };
    }

    std::unique_ptr<TNEWCUSTOMVIEWPORT> editor;
};

TEST_F(TemplateWriting, WrittenTemplateReadsBack)
{
    portraitDraft();
    // No section takes a number yet, so the result is number 0. WriteTemplate uses the section
    // name for the image file name as well, see VORLAGE_0.bmp below.
    const TQVString section = editor->FindFreeTemplateSection();
    ASSERT_EQ(section, "VORLAGE_0");
    ASSERT_TRUE(editor->WriteTemplate(section));
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);

    const std::string bytes = readFile(iniPath());
    // In the file the separator is the single byte A6 again, and each link is closed by a
    // semicolon, the last one too.
    EXPECT_NE(bytes.find("ScoutLinks=2\xA6" "0;1\xA6" "0;"), std::string::npos) << bytes;
    // The editor writes this key in lower case, while the other test files spell it Alignment. The
    // reader must find both, since a section without an alignment is passed over.
    EXPECT_NE(bytes.find("alignment=1"), std::string::npos) << bytes;

    const LayoutTemplate& t = form->LayoutTemplates().Templates[0];
    EXPECT_EQ(t.Name, "Drei Bilder");
    EXPECT_EQ(t.Image, "VORLAGE_0.bmp");
    EXPECT_EQ(t.Alignment, 1);
    EXPECT_EQ(t.ClippingX, 20);
    EXPECT_EQ(t.ClippingY, 28);
    EXPECT_EQ(t.ScoutLinks, "2\xC2\xA6" "0;1\xC2\xA6" "0;");
    ASSERT_EQ(t.ViewportCount(), 3);
    const int32_t codes[] = {1, 11, 8};
    for (int32_t n = 1; n <= 3; ++n) {
        const TemplateViewportDraft& d = editor->Working.Viewports[static_cast<size_t>(n - 1)];
        const LayoutTemplateVP& vp = t.Viewports[n];
        SCOPED_TRACE(n);
        // Exact equality is intended. The fifteen digits written are more than the nine a float
        // needs to come back unchanged.
        EXPECT_EQ(vp.Left, TNEWCUSTOMVIEWPORT::RelativePosition(static_cast<float>(d.X1), 451.0f));
        EXPECT_EQ(vp.Top, TNEWCUSTOMVIEWPORT::RelativePosition(static_cast<float>(d.Y1), 632.0f));
        EXPECT_EQ(vp.Right, TNEWCUSTOMVIEWPORT::RelativePosition(static_cast<float>(d.X2), 451.0f));
        EXPECT_EQ(vp.Bottom, TNEWCUSTOMVIEWPORT::RelativePosition(static_cast<float>(d.Y2), 632.0f));
        EXPECT_EQ(vp.ShowScout, d.ShowScout ? 1 : 0);
        EXPECT_EQ(vp.ShowScale, d.ShowScale ? 1 : 0);
        EXPECT_EQ(vp.ShowText, d.ShowText ? 1 : 0);
        EXPECT_EQ(vp.ShowOrientation, d.ShowOrientation ? 1 : 0);
        // Annotations on and palette off are expected for all three viewports, whatever their
        // other flags are.
        EXPECT_EQ(vp.ShowAnnotations, 1);
        EXPECT_EQ(vp.ShowPalette, 0);
        EXPECT_EQ(vp.Orientation, codes[n - 1]);
        // The last key of viewport n stands at position 5 + 11n, behind six header keys and n
        // groups of eleven. Viewport 1 ends at 16 and gets 1016, viewport 3 ends at 38 and gets
        // 1038.
        EXPECT_EQ(vp.WindowNumber, 1005 + 11 * n);
    }

    // The six header keys first, then eleven per viewport.
    const std::vector<TQVString> keys = TIniFile(iniPath()).ReadSection("VORLAGE_0");
    ASSERT_EQ(keys.size(), 6u + 33u);
    EXPECT_EQ(keys[2], "alignment");
    EXPECT_EQ(keys[5], "ScoutLinks");
    EXPECT_EQ(keys[16], "VP_1->Orientation");
    EXPECT_EQ(keys[38], "VP_3->Orientation");
}

TEST_F(TemplateWriting, KeysAlreadyInTheSectionKeepTheirPlace)
{
    // Extra is a key the editor does not know, and ClippingY stands before Name, against the order
    // in which the editor writes. Both the foreign key and the order must survive, while the known
    // values are replaced.
    writeIni("[VORLAGE_0]\nExtra=7\nClippingY=5\nName=Alt\n");
    portraitDraft();
    ASSERT_TRUE(editor->WriteTemplate("VORLAGE_0"));
    const TIniFile ini(iniPath());
    const std::vector<TQVString> keys = ini.ReadSection("VORLAGE_0");
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], "Extra");
    EXPECT_EQ(keys[1], "ClippingY");
    EXPECT_EQ(keys[2], "Name");
    EXPECT_EQ(ini.ReadString("VORLAGE_0", "Extra", ""), "7");
    // 28 is the GridRows of the draft, in place of the old 5.
    EXPECT_EQ(ini.ReadString("VORLAGE_0", "ClippingY", ""), "28");
    EXPECT_EQ(ini.ReadString("VORLAGE_0", "Name", ""), "Drei Bilder");
}

TEST_F(TemplateWriting, FreeSectionIsTheLowestNumberNoSectionTakes)
{
    struct Case
    {
        std::string file;
        std::string expected;
    };
    // The number behind the underscore counts under any prefix, so ALT_3 blocks 3 and the second
    // case goes on to 4. In the third, 100, -1 and the name without a number leave 1 free. In the
    // fourth, 00 counts as 0 and 1x as 1, so 2 is the first free number.
    const std::vector<Case> cases{
        {"", "VORLAGE_0"},
        {"[VORLAGE_0]\na=1\n[ALT_3]\na=1\n[VORLAGE_1]\na=1\n[VORLAGE_2]\na=1\n", "VORLAGE_4"},
        {"[VORLAGE_0]\na=1\n[X_100]\na=1\n[Y_-1]\na=1\n[Z]\na=1\n[VORLAGE_2]\na=1\n", "VORLAGE_1"},
        {"[VORLAGE_00]\na=1\n[VORLAGE_1x]\na=1\n", "VORLAGE_2"},
    };
    for (const Case& c : cases) {
        writeIni(c.file);
        EXPECT_EQ(editor->FindFreeTemplateSection(), c.expected) << c.file;
    }
}

TEST_F(TemplateWriting, FullFileRefusesTheSaveAndTouchesNoTemplate)
{
    std::string file;
    // Fills the numbers 0 to 99, the whole range the search looks at.
    for (int32_t s = 0; s < 100; ++s)
        file += "[VORLAGE_" + std::to_string(s) + "]\nName=T" + std::to_string(s) + "\nImage=i\nAlignment=1\n";
    writeIni(file);
    portraitDraft();
    LogCapture log(QV_LOG_WARN);
    const TQVString section = editor->FindFreeTemplateSection();
    // An empty section name says that no number is free. WriteTemplate must refuse it and leave
    // the file byte for byte as it was.
    EXPECT_EQ(section, "");
    EXPECT_FALSE(editor->WriteTemplate(section));
    EXPECT_EQ(readFile(iniPath()), file);
}

TEST_F(TemplateWriting, NamesAreFoundAndErasedWithCaseFirstMatchOnly)
{
    writeIni("[VORLAGE_0]\nName=Alpha\n[VORLAGE_3]\nName=Beta\nImage=3\n[VORLAGE_5]\nName=Beta\nImage=5\n"
             "[VORLAGE_120]\nName=Gamma\n");
    EXPECT_TRUE(editor->TemplateNameExists("Beta"));
    EXPECT_FALSE(editor->TemplateNameExists("beta"));
    // Section 120 lies outside 0 to 99, so its name is not found although it stands in the file.
    EXPECT_FALSE(editor->TemplateNameExists("Gamma"));
    // Differs from Beta in case alone, so nothing is erased and the four sections remain.
    editor->EraseTemplateSection("beta");
    EXPECT_EQ(TIniFile(iniPath()).ReadSections().size(), 4u);
    editor->EraseTemplateSection("Beta");
    const TIniFile ini(iniPath());
    // Just section 3, the first Beta, is gone. Section 5 has the same name and stays, so the name
    // still counts as taken.
    EXPECT_EQ(ini.ReadSections(), (std::vector<TQVString>{"VORLAGE_0", "VORLAGE_5", "VORLAGE_120"}));
    EXPECT_EQ(ini.ReadString("VORLAGE_5", "Image", ""), "5");
    EXPECT_TRUE(editor->TemplateNameExists("Beta"));
}

TEST(TemplateLayoutCodes, EveryPairOfTheTableAndBack)
{
    struct Code
    {
        int32_t code, rows, columns;
    };
    // Rows come before columns: code 2 is one row of two images, code 3 two rows of one. The codes
    // 4 and 10 are not assigned, so the lists must not be closed up.
    const Code table[] = {{1, 1, 1},  {2, 1, 2},  {3, 2, 1},  {5, 2, 2},  {6, 2, 3},  {7, 2, 4},  {8, 3, 4},
                          {9, 4, 5},  {11, 3, 2}, {12, 3, 3}, {13, 4, 3}, {14, 4, 4}, {15, 5, 4}};
    for (const Code& c : table) {
        EXPECT_EQ(TNEWCUSTOMVIEWPORT::LayoutCodeOf(c.rows, c.columns), c.code);
        EXPECT_EQ(TNEWCUSTOMVIEWPORT::RowsOfLayoutCode(c.code), c.rows);
        EXPECT_EQ(TNEWCUSTOMVIEWPORT::ColumnsOfLayoutCode(c.code), c.columns);
    }
    // The gaps 4 and 10 and the values beyond both ends give 0 rows and 0 columns, just as an
    // unknown pair such as 5 x 5 gives code 0.
    for (const int32_t code : {0, 4, 10, 16, -1}) {
        EXPECT_EQ(TNEWCUSTOMVIEWPORT::RowsOfLayoutCode(code), 0);
        EXPECT_EQ(TNEWCUSTOMVIEWPORT::ColumnsOfLayoutCode(code), 0);
    }
    EXPECT_EQ(TNEWCUSTOMVIEWPORT::LayoutCodeOf(5, 5), 0);
    // A page size of 0 gives the position 0 instead of a division by zero.
    EXPECT_EQ(TNEWCUSTOMVIEWPORT::RelativePosition(3, 0), 0.0f);
    EXPECT_EQ(TNEWCUSTOMVIEWPORT::RelativePosition(225, 451), 225.0f / 451.0f);
}

// ---- decimal text -------------------------------------------------------------

TEST(TemplateDecimals, FloatTextIsTheGeneralFormWithFifteenDigits)
{
    // The first value is a float widened to double, so its digits show the float's rounding:
    // 0.498891353..., where a quotient in double would go on 0.498891352.... Very small and very
    // large values switch to an exponent written without plus sign or leading zeros, as in 1E-5
    // and 1,5E20.
    const std::vector<std::pair<double, std::string>> cases{
        {static_cast<float>(225.0f / 451.0f), "0,498891353607178"},
        {0.5, "0,5"},
        {1, "1"},
        {0, "0"},
        {1e-5, "1E-5"},
        {-0.25, "-0,25"},
        {1.5e20, "1,5E20"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(TemplateFloatText(value, ","), text);
    EXPECT_EQ(TemplateFloatText(0.75, "."), "0.75");
}

TEST(TemplateDecimals, BothSeparatorsReadAndGarbageGivesTheDefault)
{
    // -7 is the default handed in and occurs as no other result. Blanks around the number, a plus
    // sign and an exponent are accepted; a trailing letter as in 1.5x makes the whole text invalid
    // instead of giving 1.5, and inf is not taken as a number.
    const std::vector<std::pair<std::string, double>> cases{
        {"0,498891353607178", 0.498891353607178}, {"0.498891353607178", 0.498891353607178},
        {"12.9", 12.9}, {"+2", 2}, {" 1 ", 1}, {"", -7}, {"abc", -7}, {"1.5x", -7}, {"inf", -7}, {"1e3", 1000},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(ParseTemplateDecimal(text, -7), value) << text;
}

// A file written under one decimal sign reads the same under the other.
TEST_F(TemplateWriting, CommaFileReadsUnderThePointLocale)
{
    writeIni("[VORLAGE_0]\nName=K\nImage=K.bmp\nAlignment=1\nVP_1->Right=0,498891353607178\n");
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    // Compared without tolerance: the text has to lead back to the very float that was written.
    EXPECT_EQ(form->LayoutTemplates().Templates[0].Viewports[1].Right, 225.0f / 451.0f);
}

// Runs only in a child process whose locale the parent chose: the user's
// decimal sign is fixed when the application starts.
class LocaleChild : public TemplateWriting
{
protected:
    // Called from SetUp, so a skip or a failed assertion here keeps the test body from running in
    // a process with the wrong decimal sign.
    void expectChild(const char* locale, const char* separator)
    {
        const char* child = std::getenv(LocaleChildVariable);
        if (child == nullptr || std::string(child) != locale)
            GTEST_SKIP() << "runs as a child of TemplateLocale.WrittenAndReadUnderBothDecimalSigns";
        // The variable just says what the parent asked for. This checks that the application
        // really took that sign over at its start.
        ASSERT_EQ(Application->UserDecimalSeparator(), separator);
    }
};

class GermanTemplates : public LocaleChild
{
protected:
    void SetUp() override { expectChild("de", ","); }
};

class PointTemplates : public LocaleChild
{
protected:
    void SetUp() override { expectChild("C", "."); }
};

// The DISABLED_ prefix keeps GoogleTest from running the test unless disabled tests are asked for;
// it is meant for the child process started below.
TEST_F(GermanTemplates, DISABLED_CommaIsWrittenAndPointFilesRead)
{
    portraitDraft();
    ASSERT_TRUE(editor->WriteTemplate("VORLAGE_0"));
    // The line end belongs to the search text, so that a longer or shorter number does not pass.
    EXPECT_NE(readFile(iniPath()).find("VP_1->Right=0,498891353607178\r\n"), std::string::npos);
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    EXPECT_EQ(form->LayoutTemplates().Templates[0].Viewports[1].Right, 225.0f / 451.0f);

    // The same value with the other sign, as a file from a system with a decimal point would hold
    // it.
    writeIni("[VORLAGE_0]\nName=K\nImage=K.bmp\nAlignment=1\nVP_1->Right=0.498891353607178\n");
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    EXPECT_EQ(form->LayoutTemplates().Templates[0].Viewports[1].Right, 225.0f / 451.0f);
}

// The mirror image of GermanTemplates: a point is written, a comma must still be read.
TEST_F(PointTemplates, DISABLED_PointIsWrittenAndCommaFilesRead)
{
    portraitDraft();
    ASSERT_TRUE(editor->WriteTemplate("VORLAGE_0"));
    EXPECT_NE(readFile(iniPath()).find("VP_1->Right=0.498891353607178\r\n"), std::string::npos);

    writeIni("[VORLAGE_0]\nName=K\nImage=K.bmp\nAlignment=1\nVP_1->Right=0,498891353607178\n");
    ASSERT_EQ(form->ReadLayoutTemplates(), 0);
    EXPECT_EQ(form->LayoutTemplates().Templates[0].Viewports[1].Right, 225.0f / 451.0f);
}

// One process can test just one decimal sign, so this test starts a child for each and judges it
// by its exit status and its output.
TEST(TemplateLocale, WrittenAndReadUnderBothDecimalSigns)
{
    struct Child
    {
        // locale goes into LC_ALL and LANG of the child, value into the variable that expectChild
        // compares, and filter selects the tests. The value is a short mark and not the locale's
        // name: "de" for de_DE.UTF-8.
        std::string locale;
        std::string value;
        std::string filter;
    };
    std::vector<Child> children{{"C", "C", "PointTemplates.*:ShippedTemplates.*"}};
    if (const ::testing::AssertionResult german = devodirtest::SetupGermanLocale())
        children.push_back({"de_DE.UTF-8", "de", "GermanTemplates.*:ShippedTemplates.*"});
    else
        ADD_FAILURE() << german.message();
    for (const Child& c : children) {
        std::string output;
        const int status = devodirtest::RunTestsInChild(
            c.filter, {"LC_ALL=" + c.locale, "LANG=" + c.locale, std::string(LocaleChildVariable) + "=" + c.value},
            output);
        EXPECT_EQ(status, 0) << output;
        // A skipped test leaves the exit status at 0. Without this check a child that got the
        // wrong mark would pass without having tested anything.
        EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
        EXPECT_NE(output.find("[  PASSED  ]"), std::string::npos) << output;
    }
}

} // namespace
