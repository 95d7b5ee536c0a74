/*
 * Drives TStartScreen::ReadSettings and SaveMonitorSettings against a zuvor.ini in a temporary
 * configuration folder and checks the global settings they leave behind. The tests write the file
 * text, run the read or the save, then compare globals, file bytes, recorded message boxes or log
 * lines. One key table feeds both the test of the defaults and the test that gives every key
 * another value. The settings are process-wide and outlive a test, so tests that look for a
 * default or an emptied table often put something else there first.
 */
#include "MonitorString.h"
#include "SettingsGlobals.h"
#include "SettingsLinuxForms.h"
#include "StartScreen.h"
#include "TestSettingsKeyTables.h"
#include "TestSettingsSupport.h"

#include "TApplication.h"
#include "TIniFile.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using BoxCall = std::tuple<TQVString, TQVString, uint32_t>;

// Gives a test two empty temporary folders, one as the configuration folder and one as the program
// folder, and a fresh TStartScreen. Message boxes are answered with IDOK and kept in boxes, so a
// test neither blocks on a dialog nor misses one.
class MainSettingsFile : public testing::Test
{
protected:
    void SetUp() override
    {
        // Application is used right below, so the test application has to exist first.
        EnsureSettingsTestApplication();
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t flags) {
            boxes.emplace_back(text, caption, flags);
            return IDOK;
        };
        screen = std::make_unique<TStartScreen>();
        // An empty program folder has no disc.txt, so reads run outside disc mode until a test
        // puts one there.
        screen->ProgramFolder = program.path();
    }

    // The hook holds this fixture's address while Application lives on past the test; left in
    // place, it would let a later box write into a destroyed vector.
    void TearDown() override { Application->MessageBoxHook = nullptr; }

    void WriteMain(const std::string& text) { writeFile(config.file("zuvor.ini"), text); }

    SettingsTempFolder config;
    SettingsTempFolder program;
    // Declared after config because its initialiser calls config.path() and members are built in
    // the order of declaration. Destroyed in reverse order, it also ends before the folder it
    // points to.
    ScopedConfigFolder configFolder{config.path()};
    std::unique_ptr<TStartScreen> screen;
    std::vector<BoxCall> boxes;
};

// A value other than the default for every key, as text for the file and as
// the setting it should give.
std::pair<TQVString, SettingValue> OtherMainValue(const SettingKeyCase& c)
{
    // This key works against its setting: 1 in the file makes ShowMiniScout false. The bool rule
    // below would pair "0" with false, which is the wrong way round here.
    if (TQVString(c.key) == "MiniScoutDeaktivated")
        return {"1", false};
    // The type held by the expected value picks the rule, and the new value is derived from the
    // default so that it differs: an int32 default of 80 gives 87, a false bool gives "1" and
    // true, a uint32 default of 0 gives 0x123, written as 291. XOR with a constant other than 0
    // cannot give the default back, and the cast to int writes values above 2147483647 as negative
    // text, a form the reader takes too.
    return std::visit(
        [&](const auto& def) -> std::pair<TQVString, SettingValue> {
            using T = std::decay_t<decltype(def)>;
            if constexpr (std::is_same_v<T, bool>)
                return {def ? "0" : "1", !def};
            else if constexpr (std::is_same_v<T, int32_t>)
                return {TQVString(def + 7), int32_t{def + 7}};
            else if constexpr (std::is_same_v<T, uint32_t>)
                return {TQVString(static_cast<int>(def ^ 0x123u)), uint32_t{def ^ 0x123u}};
            else if constexpr (std::is_same_v<T, double>) {
                // Two decimals hold a default such as 0.5 exactly, as "1.75". A default with more
                // places is rounded in the text but not in the expected value, which works because
                // ExpectSetting compares reals only nearly.
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", def + 1.25);
                return {text, def + 1.25};
            } else if constexpr (std::is_same_v<T, float>) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", static_cast<double>(def) + 1.25);
                return {text, def + 1.25f};
            } else {
                // The key's name within the text makes each value different, so two keys mixed up
                // by the reader show. The umlaut and the sharp s check that letters outside ASCII
                // survive the file.
                const TQVString value = "Wert äß " + TQVString(c.key);
                return {value, value};
            }
        },
        c.expected);
}

// ---------------------------------------------------------------------------

class MainSettingsDefaults : public MainSettingsFile, public testing::WithParamInterface<const char*>
{
};

// Runs with an empty file and with the shipped zuvor.ini, so the shipped file has to agree with
// the built-in defaults for the keys of the table.
TEST_P(MainSettingsDefaults, EveryKeyTakesItsDefault)
{
    const std::string source = GetParam();
    if (source == "shipped")
        WriteMain(readFile((devodirtest::dataFolder() / "program" / "zuvor.ini").string()));
    else
        WriteMain("");
    // Every setting starts away from its default; otherwise a key the reader leaves out would pass
    // on the value it happened to have.
    for (const SettingKeyCase& c : MainSettingsKeys())
        SetOtherValue(c.target, c.expected);
    MonitorCount = 3;
    MonitorString = "stale";

    screen->ReadSettings();

    for (const SettingKeyCase& c : MainSettingsKeys())
        ExpectSetting(c, c.expected);
    EXPECT_EQ(MonitorCount, 0);
    EXPECT_EQ(MonitorString, "");
    EXPECT_EQ(MonitorTable[0], nullptr);
    EXPECT_FALSE(DiscMode);
    EXPECT_FALSE(NoDatabase);
}

INSTANTIATE_TEST_SUITE_P(EmptyAndShipped, MainSettingsDefaults, testing::Values("empty", "shipped"));

TEST_F(MainSettingsFile, EveryKeyIsReadFromItsSection)
{
    TIniFile ini(config.file("zuvor.ini"));
    // OtherMainValue depends on nothing but the case, so the second loop can compute the same pair
    // again for the comparison. A reader that asks for a key in another section or under another
    // name gets the default and fails there.
    for (const SettingKeyCase& c : MainSettingsKeys())
        ini.WriteString(c.section, c.key, OtherMainValue(c).first);

    screen->ReadSettings();

    for (const SettingKeyCase& c : MainSettingsKeys())
        ExpectSetting(c, OtherMainValue(c).second);
}

TEST_F(MainSettingsFile, AMissingFileGivesTheDefaults)
{
    // One text and one number get other values first, so the checks below show that the read
    // assigns them even when there is no file.
    IODServer = "elsewhere";
    KVHttpPort = 1;
    screen->ReadSettings();
    EXPECT_EQ(IODServer, "127.0.0.1");
    EXPECT_EQ(IODControlPort, 3360);
    EXPECT_EQ(IODDataPort, 3350);
    EXPECT_EQ(KVHttpPort, 8844);
    EXPECT_EQ(KVCorbaPort, 11050);
    EXPECT_EQ(Language, "Deutsch");
    EXPECT_EQ(SyncType, 1);
    EXPECT_TRUE(UseDatabase);
    EXPECT_EQ(MonitorCount, 0);
}

struct SyncTypeCase
{
    const char* line;
    int32_t expected;
};

// googletest finds this through the argument's type and uses it to show the parameter in messages;
// without it the struct would appear as raw bytes.
void PrintTo(const SyncTypeCase& c, std::ostream* os)
{
    *os << c.line;
}

class MainSettingsSyncType : public MainSettingsFile, public testing::WithParamInterface<SyncTypeCase>
{
};

TEST_P(MainSettingsSyncType, AbsentOrMinusOneBecomesOne)
{
    WriteMain(std::string("[ViewerSettings]\r\n") + GetParam().line + "\r\n");
    screen->ReadSettings();
    EXPECT_EQ(SyncType, GetParam().expected);
}

// A stored -1 and a missing key both end as 1, while 0 and 4 stay as written. "-1x" gives 1
// whether it is taken as -1 or refused. The tests are named by index because the lines hold
// characters such as "=" that googletest names may not contain.
INSTANTIATE_TEST_SUITE_P(Values, MainSettingsSyncType,
                         testing::Values(SyncTypeCase{"SyncType=-1", 1}, SyncTypeCase{"SyncType=0", 0},
                                         SyncTypeCase{"Other=1", 1}, SyncTypeCase{"SyncType=4", 4},
                                         SyncTypeCase{"SyncType=-1x", 1}),
                         [](const testing::TestParamInfo<SyncTypeCase>& info) { return std::to_string(info.index); });

struct MiniScoutCase
{
    const char* line;
    bool shown;
};

void PrintTo(const MiniScoutCase& c, std::ostream* os)
{
    *os << c.line;
}

class MainSettingsMiniScout : public MainSettingsFile, public testing::WithParamInterface<MiniScoutCase>
{
};

TEST_P(MainSettingsMiniScout, TheKeySwitchesTheMiniScoutOff)
{
    WriteMain(std::string("[ViewerSettings]\r\n") + GetParam().line + "\r\n");
    screen->ReadSettings();
    EXPECT_EQ(ShowMiniScout, GetParam().shown);
}

// 2 counts as on just like 1 and hides the mini scout. The empty line stands for a missing key
// and, like 0, leaves it shown.
INSTANTIATE_TEST_SUITE_P(Values, MainSettingsMiniScout,
                         testing::Values(MiniScoutCase{"MiniScoutDeaktivated=1", false},
                                         MiniScoutCase{"MiniScoutDeaktivated=0", true},
                                         MiniScoutCase{"MiniScoutDeaktivated=2", false}, MiniScoutCase{"", true}),
                         [](const testing::TestParamInfo<MiniScoutCase>& info) { return std::to_string(info.index); });

TEST_F(MainSettingsFile, DiscTxtInTheProgramFolderOverridesTheFile)
{
    // The file asks for the opposite of disc mode in each setting it names, so the values checked
    // after the first read can only come from disc.txt.
    WriteMain("[ViewerSettings]\r\nUseDatabase=1\r\nHideTopMenu=0\r\nHideSideBar=1\r\nAutoDetectDiscs=1\r\n"
              "AutoScanDiscs=1\r\n[LayoutSettings]\r\nDefaultFontSize=16\r\nAutoAdjustZoom=1\r\n");
    // The file has no content; its being there is what counts.
    writeFile(program.file("disc.txt"), "");

    screen->ReadSettings();

    EXPECT_TRUE(DiscMode);
    EXPECT_FALSE(UseDatabase);
    EXPECT_TRUE(NoDatabase);
    EXPECT_TRUE(SkinSecondHeader);
    EXPECT_EQ(DefaultFontSize, 10);
    EXPECT_FALSE(AutoAdjustZoom);
    EXPECT_TRUE(HideTopMenu);
    EXPECT_FALSE(HideSideBar);
    EXPECT_FALSE(AutoDetectDiscs);
    EXPECT_FALSE(AutoScanDiscs);
    EXPECT_FALSE(SidePanelAutoHide);
    EXPECT_EQ(SidePanelWidth, 300);
    EXPECT_FALSE(TopMenuSlideIn);
    EXPECT_EQ(ViewportExtraStripHeight, 18);

    // A second read with the same screen has to undo the override: values of the file return, such
    // as font size 16 instead of 10, and settings it does not name go back to their defaults, such
    // as a side panel width of 0 instead of 300.
    std::filesystem::remove(std::string(program.file("disc.txt")));
    screen->ReadSettings();
    EXPECT_FALSE(DiscMode);
    EXPECT_TRUE(UseDatabase);
    EXPECT_FALSE(NoDatabase);
    EXPECT_EQ(DefaultFontSize, 16);
    EXPECT_TRUE(SidePanelAutoHide);
    EXPECT_EQ(SidePanelWidth, 0);
    EXPECT_TRUE(TopMenuSlideIn);
    EXPECT_EQ(ViewportExtraStripHeight, 0);
}

TEST_F(MainSettingsFile, GarbageLinesAreSkippedAndValidKeysLoad)
{
    // The header without "]" opens no section, so VPOTH=9 belongs to none. Blanks round a key or
    // value are dropped. 12abc and 0x10 are refused whole and 99999999999 does not fit into 32
    // bits, so those ports fall back to 3350, 3360 and 8844. +2 is taken as 2, the line behind ";"
    // is skipped, and the last section shows that a bare line feed ends a line too. The blank
    // after \xff is needed: a "b" right behind it would count as one more hex digit.
    WriteMain("garbage before any section\r\n"
              "\x01\x02\xff binary junk\r\n"
              "[ViewerSettings\r\n"
              "VPOTH=9\r\n"
              "[ViewerSettings]\r\n"
              "=no key\r\n"
              "just words\r\n"
              "VPstart=7\r\n"
              "  IODServer =  10.0.0.5  \r\n"
              "IODDataPort=12abc\r\n"
              "IODControlPort=0x10\r\n"
              "KVHttpPort=99999999999\r\n"
              "MaxInstances= 4 \r\n"
              "CWMoveUp=+2\r\n"
              ";IODWPPort=81\r\n"
              "colScanline=-1\r\n"
              "[Webportal]\n"
              "MaxDownloads=3\n");

    screen->ReadSettings();

    EXPECT_EQ(VPstart, 7);
    EXPECT_EQ(VPOTH, 0) << "an unterminated header starts no section";
    EXPECT_EQ(IODServer, "10.0.0.5");
    EXPECT_EQ(IODDataPort, 3350);
    EXPECT_EQ(IODControlPort, 3360);
    EXPECT_EQ(KVHttpPort, 8844);
    EXPECT_EQ(MaxInstances, 4);
    EXPECT_EQ(CWMoveUp, 2);
    EXPECT_EQ(IODWPPort, 80);
    // -1 is accepted for an unsigned setting and wraps round to the largest uint32.
    EXPECT_EQ(colScanline, 0xFFFFFFFFu) << "values are kept as written";
    EXPECT_EQ(MaxDownloads, 3);
}

TEST_F(MainSettingsFile, RealsAreReadWithADecimalPointWhateverTheLocale)
{
    // Unlike whole numbers, reals are read as far as they go: "2,5" stops at the comma and gives
    // 2, "1.75mm" gives 1.75, and "abc", with no digit to start from, gives 0.
    WriteMain("[ViewerSettings]\r\nCorImageSpacing=2,5\r\nSagImageSpacing=abc\r\nMPRSliceThickness=1.75mm\r\n");
    screen->ReadSettings();
    EXPECT_DOUBLE_EQ(CorImageSpacing, 2.0);
    EXPECT_DOUBLE_EQ(SagImageSpacing, 0.0);
    EXPECT_DOUBLE_EQ(MPRSliceThickness, 1.75);
}

TEST_F(MainSettingsFile, SectionNamesIgnoreCase)
{
    // Keys ignore case as well: vpstart=5 reaches VPstart.
    WriteMain("[webportal]\r\nBaseDir=/srv/zuvor\r\nConnectionTimeout=9000\r\n[VIEWERSETTINGS]\r\nvpstart=5\r\n");
    screen->ReadSettings();
    EXPECT_EQ(BaseDir, "/srv/zuvor");
    EXPECT_EQ(ConnectionTimeout, 9000);
    EXPECT_EQ(VPstart, 5);
}

TEST_F(MainSettingsFile, ColourSetsAndDerivedValues)
{
    WriteMain("[ViewerSettings]\r\ncolTextAnnotation=111\r\ncolActiveControls=222\r\ncolViewportBack=5\r\n"
              "colPrintTextAnnotation=333\r\ncolPrintTmpRahmen=444\r\ncolPrintActiveControls=555\r\n"
              "AnnoPenSizePrint=9\r\nSmallPrintLine=2\r\nAnnoPfeilBreite=5\r\n");
    int paletteCalls = 0;
    uint32_t controlsSeenByPalette = 0;
    // Puts a probe in place of the palette filling. It has to run once, and after
    // colActiveControls is read, since the palettes carry that colour; the 222 it sees proves the
    // order. The lambda refers to locals of this test, so it must not be called once the body has
    // ended.
    screen->FillGreyPalettes = [&] {
        ++paletteCalls;
        controlsSeenByPalette = colActiveControls;
    };

    screen->ReadSettings();

    EXPECT_EQ(paletteCalls, 1);
    EXPECT_EQ(controlsSeenByPalette, 222u);
    // The annotation colour 111 fills the first and the seventh place, the viewport background 5
    // the tenth and the controls colour 222 the last; the others are defaults. The print set is
    // built the same way from the colPrint keys: 333 twice, 444 in sixth place and 555 last.
    const ColorSet screenSet{111, 65280, 32896, 55295, 3145645, 65535, 111, 0, 0, 5, 222};
    EXPECT_EQ(ActiveColorSet, screenSet);
    EXPECT_EQ(ScreenColorSet, screenSet);
    const ColorSet printSet{333, 16777215, 16777215, 16777215, 16777215, 444, 333, 0, 0, 0, 555};
    EXPECT_EQ(PrintColorSet, printSet);
    EXPECT_EQ(PrintAnnoPenWidth, 9);
    EXPECT_EQ(PrintLineWidth, 2);
    // Both sizes are multiples of AnnoPfeilBreite: 2 times 5 and 3 times 5.
    EXPECT_EQ(AnnoPfeilBreite2, 10);
    EXPECT_EQ(AnnoPfeilBreite3, 15);
    const std::array<uint32_t, 5> skin{3618588, 7434553, 10982219, 12955467, 15128749};
    EXPECT_EQ(SkinInterfaceColors, skin);
}

TEST_F(MainSettingsFile, TheGreyPalettesCarryTheColoursRead)
{
    // A colour number has red in its lowest byte while RGBQUAD starts with blue, so the bytes
    // change places: 255 becomes {0, 0, 255, 0} and 16711680, which is 0xFF0000, becomes {255, 0,
    // 0, 0}. Places 251 to 253 hold the colours of the controls, the active scanline and the
    // scanline. The inverse palette swaps black and white but keeps the controls colour at 251.
    WriteMain("[ViewerSettings]\r\ncolActiveControls=255\r\ncolAktiveScanline=65280\r\ncolScanline=16711680\r\n");
    GreyPalette = {};
    InverseGreyPalette = {};
    screen->ReadSettings();
    EXPECT_EQ(GreyPalette[0], (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(GreyPalette[251], (RGBQUAD{0, 0, 255, 0}));
    EXPECT_EQ(GreyPalette[252], (RGBQUAD{0, 255, 0, 0}));
    EXPECT_EQ(GreyPalette[253], (RGBQUAD{255, 0, 0, 0}));
    EXPECT_EQ(GreyPalette[255], (RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(InverseGreyPalette[0], (RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(InverseGreyPalette[251], (RGBQUAD{0, 0, 255, 0}));
}

TEST_F(MainSettingsFile, MemoryExtensionOffMarksTheMemoryLabel)
{
    WriteMain("[ViewerSettings]\r\nMemoryExtension=0\r\n");
    screen->ReadSettings();
    EXPECT_FALSE(MemoryExtension);
    EXPECT_TRUE(screen->lblMemory->font().bold());
    EXPECT_TRUE(screen->lblMemory->font().strikeOut());

    // A second screen, because the label belongs to its screen and the first one's is already
    // struck out.
    TStartScreen other;
    other.ProgramFolder = program.path();
    WriteMain("");
    other.ReadSettings();
    EXPECT_FALSE(other.lblMemory->font().strikeOut());
}

TEST_F(MainSettingsFile, LogsTheFileAtTrace)
{
    SettingsLogCapture log;
    screen->ReadSettings();
    EXPECT_NE(log.text().find("Reading ini file: " + config.file("zuvor.ini")), std::string::npos);
}

// --- Monitor section --------------------------------------------------------

void SetMonitorTable(const std::vector<MonitorRecord>& records)
{
    // Clears the whole table first, so no record of an earlier test stays behind the new ones. The
    // records passed in have to fit into the table's slots.
    for (auto& record : MonitorTable)
        record.reset();
    MonitorCount = static_cast<int32_t>(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        MonitorTable[i] = std::make_unique<MonitorRecord>(records[i]);
}

// Right and Bottom are derived the way the reader fills them: left -1920 and width 1920 give a
// right edge of 0.
MonitorRecord Record(int32_t left, int32_t top, int32_t width, int32_t height, int32_t id, bool used, int32_t menu)
{
    MonitorRecord r;
    r.Left = left;
    r.Top = top;
    r.Width = width;
    r.Height = height;
    r.Right = left + width;
    r.Bottom = top + height;
    r.MonitorID = id;
    r.Used = used;
    r.Menu = menu;
    return r;
}

TEST_F(MainSettingsFile, MonitorRecordsRoundTripWithTheKeysAsSpelled)
{
    const std::vector<MonitorRecord> records{Record(-1920, 0, 1920, 1080, 0, true, 1),
                                             Record(0, 0, 2560, 1440, 1, false, 2)};
    SetMonitorTable(records);

    screen->SaveMonitorSettings();

    ASSERT_TRUE(boxes.empty());
    const TIniFile ini(config.file("zuvor.ini"));
    EXPECT_EQ(ini.ReadString("MonitorSettings", "MonitorCount", ""), "2");
    EXPECT_EQ(ini.ReadString("MonitorSettings", "MonitorString", "?"), BuildMonitorString());
    // The keys are compared in order and letter by letter, "Rigth" included, as that spelling is
    // part of the file format. Two leading keys and nine for each monitor make 20.
    EXPECT_EQ(ini.ReadSection("MonitorSettings"),
              (std::vector<TQVString>{"MonitorCount", "MonitorString", "Monitor0->Left", "Monitor0->Top",
                                      "Monitor0->Rigth", "Monitor0->Bottom", "Monitor0->Width", "Monitor0->Height",
                                      "Monitor0->MonitorID", "Monitor0->Menu", "Monitor0->Used", "Monitor1->Left",
                                      "Monitor1->Top", "Monitor1->Rigth", "Monitor1->Bottom", "Monitor1->Width",
                                      "Monitor1->Height", "Monitor1->MonitorID", "Monitor1->Menu",
                                      "Monitor1->Used"}));
    EXPECT_EQ(ini.ReadString("MonitorSettings", "Monitor0->Rigth", ""), "0");
    EXPECT_EQ(ini.ReadString("MonitorSettings", "Monitor0->Left", ""), "-1920");
    EXPECT_EQ(ini.ReadString("MonitorSettings", "Monitor1->Rigth", ""), "2560");
    EXPECT_EQ(ini.ReadString("MonitorSettings", "Monitor1->Bottom", ""), "1440");
    EXPECT_EQ(ini.ReadString("MonitorSettings", "Monitor0->Used", ""), "1");
    EXPECT_EQ(ini.ReadString("MonitorSettings", "Monitor1->Used", ""), "0");
    EXPECT_EQ(ini.ReadString("MonitorSettings", "Monitor1->Menu", ""), "2");
    EXPECT_EQ(CurrentMonitorString, BuildMonitorString());

    // Emptied so that the records compared below can only come from the file.
    SetMonitorTable({});
    screen->ReadSettings();

    ASSERT_EQ(MonitorCount, 2);
    EXPECT_EQ(*MonitorTable[0], records[0]);
    EXPECT_EQ(*MonitorTable[1], records[1]);
    EXPECT_EQ(MonitorTable[2], nullptr);
    EXPECT_EQ(MonitorString, BuildMonitorString());
}

TEST_F(MainSettingsFile, TheReaderComputesRightBottomAndId)
{
    // Rigth=1, Bottom=2 and MonitorID=4 are passed over: the right edge is 100 + 800 = 900, the
    // bottom 50 + 600 = 650 and the ID is the slot number 0. Used=7 counts as true. Monitor1 has
    // no keys but lies within the count, so it gets a record of zeros with ID 1 instead of an
    // empty slot.
    WriteMain("[MonitorSettings]\r\nMonitorCount=2\r\nMonitor0->Left=100\r\nMonitor0->Top=50\r\n"
              "Monitor0->Width=800\r\nMonitor0->Height=600\r\nMonitor0->Rigth=1\r\nMonitor0->Bottom=2\r\n"
              "Monitor0->MonitorID=4\r\nMonitor0->Menu=1\r\nMonitor0->Used=7\r\n");
    screen->ReadSettings();
    ASSERT_EQ(MonitorCount, 2);
    EXPECT_EQ(*MonitorTable[0], Record(100, 50, 800, 600, 0, true, 1));
    EXPECT_EQ(*MonitorTable[1], Record(0, 0, 0, 0, 1, false, 0));
}

struct MonitorCountCase
{
    const char* value;
    int32_t expected;
};

void PrintTo(const MonitorCountCase& c, std::ostream* os)
{
    *os << "MonitorCount=" << c.value;
}

class MainSettingsMonitorCount : public MainSettingsFile, public testing::WithParamInterface<MonitorCountCase>
{
};

TEST_P(MainSettingsMonitorCount, TheCountNeverOverrunsTheTable)
{
    std::string text = std::string("[MonitorSettings]\r\nMonitorCount=") + GetParam().value + "\r\n";
    // Describes eight monitors, more than the table takes, so the count and the table's size
    // decide how many are read. Each width carries its number, 102 for Monitor2, which shows that
    // slot n gets record n.
    for (int n = 0; n < 8; ++n)
        text += "Monitor" + std::to_string(n) + "->Width=" + std::to_string(100 + n) + "\r\n";
    WriteMain(text);

    screen->ReadSettings();

    EXPECT_EQ(MonitorCount, GetParam().expected);
    for (int n = 0; n < MaxMonitors; ++n) {
        if (n < GetParam().expected) {
            ASSERT_NE(MonitorTable[n], nullptr);
            EXPECT_EQ(MonitorTable[n]->Width, 100 + n);
        } else {
            EXPECT_EQ(MonitorTable[n], nullptr);
        }
    }
}

// Counts above 5 are cut to 5, even the largest int32. A negative count gives 0, and so does "2x",
// which is no number.
INSTANTIATE_TEST_SUITE_P(Counts, MainSettingsMonitorCount,
                         testing::Values(MonitorCountCase{"0", 0}, MonitorCountCase{"3", 3},
                                         MonitorCountCase{"5", 5}, MonitorCountCase{"7", 5},
                                         MonitorCountCase{"2147483647", 5}, MonitorCountCase{"-3", 0},
                                         MonitorCountCase{"2x", 0}),
                         [](const testing::TestParamInfo<MonitorCountCase>& info) { return std::to_string(info.index); });

// The table goes into the file in one replacement; the bytes are those the
// keys written one by one gave, over a file that holds some of them already.
TEST_F(MainSettingsFile, TheMonitorTableHasTheBytesOfItsKeysWrittenOneByOne)
{
    // Two keys of the table are there already, in an order of their own, with another section
    // behind them. The save has to overwrite these where they stand, add the others within the
    // section and leave its neighbours alone.
    const std::string start = "[ViewerSettings]\r\nUseDatabase=0\r\n[MonitorSettings]\r\nMonitor0->Top=17\r\n"
                              "MonitorCount=4\r\n[Other]\r\nx=1\r\n";
    WriteMain(start);
    SetMonitorTable({Record(-1920, 0, 1920, 1080, 0, true, 1), Record(0, 0, 2560, 1440, 1, false, 2)});

    screen->SaveMonitorSettings();

    ASSERT_TRUE(boxes.empty());
    const std::string saved = config.file("zuvor.ini");
    const std::string byKey = config.file("bykey.ini");
    writeFile(byKey, start);
    TIniFile reference(byKey);
    // Replays the saved keys one WriteString at a time over a copy of the starting file. Splitting
    // at the first "=" is right because no key of the table holds one. The count of 20 below makes
    // sure that there were keys to replay.
    for (const TQVString& line : TIniFile(saved).ReadSectionValues("MonitorSettings")) {
        const size_t equals = line.find('=');
        reference.WriteString("MonitorSettings", line.substr(0, equals), line.substr(equals + 1));
    }
    EXPECT_EQ(TIniFile(saved).ReadSection("MonitorSettings").size(), 20u);
    EXPECT_EQ(readFile(saved), readFile(byKey));
}

// The table is written at the start: a file that cannot take it is a line of
// the log, never a box that holds the start until it is answered.
TEST_F(MainSettingsFile, AFileThatCannotBeWrittenIsALogLineAndNoBox)
{
    // This folder does not exist, and the save must not create it. The second ScopedConfigFolder
    // takes over from the fixture's until the test ends.
    const TQVString missing = config.path() + "missing/";
    ScopedConfigFolder elsewhere(missing);
    SetMonitorTable({Record(0, 0, 800, 600, 0, true, 1)});
    devodirtest::LogCapture log(QV_LOG_INFO);

    screen->SaveMonitorSettings();

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(log.count("the monitor table of this start is not stored"), 1u) << log.text();
    EXPECT_FALSE(std::filesystem::exists(std::string(missing)));
}

TEST_F(MainSettingsFile, AReadOnlyFileKeepsItsBytesAndTheStartGoesOn)
{
    const std::string start = "[ViewerSettings]\r\nUseDatabase=0\r\n";
    WriteMain(start);
    const std::string path = config.file("zuvor.ini");
    // Mode 0444 forbids writing into the file but not replacing it, as a rename needs rights on
    // the folder only. The unchanged bytes therefore show that the save heeds the file's own mode.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    SetMonitorTable({Record(0, 0, 800, 600, 0, true, 1)});
    devodirtest::LogCapture log(QV_LOG_INFO);

    screen->SaveMonitorSettings();

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(readFile(path), start);
    EXPECT_EQ(log.count(path + " is read-only: the monitor table of this start is not stored"), 1u) << log.text();
}

} // namespace
