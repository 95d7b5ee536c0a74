/*
 * Runs ReadClientSettingsFile against a RAZUzoruv.ini in a temporary folder and checks the global
 * settings, the keyword lists, the browser pages and the calls it makes back into the program.
 * This file is read after zuvor.ini and shares settings with it, so the fixture lets a
 * TStartScreen read the main file first and the tests start from those globals. They then write
 * the server file, call Read and compare; several read twice to show what a second read keeps,
 * skips or rebuilds. The locale test does its checks in a child process that runs under a German
 * locale.
 */
#include "SettingsGlobals.h"
#include "SettingsServerFile.h"
#include "StartScreen.h"
#include "TestSettingsKeyTables.h"
#include "TestSettingsSupport.h"

#include "TApplication.h"
#include "TIniFile.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using BoxCall = std::tuple<TQVString, TQVString, uint32_t>;
using Page = std::pair<TQVString, TQVString>;

// Stands in for the program round the reader: message boxes, browser pages and user ids it hands
// out are kept in vectors, in the order they come, instead of reaching a window.
class ServerSettingsFile : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureSettingsTestApplication();
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t flags) {
            boxes.emplace_back(text, caption, flags);
            return IDOK;
        };
        calls.AddBrowserPage = [this](const TQVString& caption, const TQVString& address) {
            pages.emplace_back(caption, address);
        };
        calls.SetCurrentUser = [this](int32_t id) { users.push_back(id); };
        // The flag is global and stays set once a read has dealt with the pages; without this
        // reset only the first test of the process would see them.
        BrowserPagesAdded = false;
        SetFirstMonitor(1920, 1080);
        // The main settings file as an empty one leaves it.
        TStartScreen screen;
        // With no disc.txt in this folder disc mode stays off. It would set NoDatabase, which
        // changes the pages the reader adds.
        screen.ProgramFolder = program.path();
        screen.ReadSettings();
    }

    // The hook captures the fixture and must not outlive it.
    void TearDown() override { Application->MessageBoxHook = nullptr; }

    // Leaves one used monitor at the origin in the first slot, or an empty table when width is 0.
    static void SetFirstMonitor(int32_t width, int32_t height)
    {
        for (auto& record : MonitorTable)
            record.reset();
        MonitorCount = 0;
        if (width == 0)
            return;
        MonitorTable[0] = std::make_unique<MonitorRecord>();
        MonitorTable[0]->Width = width;
        MonitorTable[0]->Height = height;
        MonitorTable[0]->Right = width;
        MonitorTable[0]->Bottom = height;
        MonitorTable[0]->Used = true;
        MonitorCount = 1;
    }

    void WriteServer(const std::string& text) { writeFile(config.file("RAZUzoruv.ini"), text); }
    void Read() { ReadClientSettingsFile(calls); }

    SettingsTempFolder config;
    SettingsTempFolder program;
    ScopedConfigFolder configFolder{config.path()};
    ClientSettingsCalls calls;
    std::vector<Page> pages;
    std::vector<int32_t> users;
    std::vector<BoxCall> boxes;
};

bool IsSymbol(const TQVString& key)
{
    // The ending of the key alone tells which texts the reader lengthens by a blank, so a new
    // symbol key needs this ending for OtherServerValue to expect the right text.
    return key.endsWith("Symbol");
}

// A value other than the default for every key, as text for the file and as
// the setting it should give.
std::pair<TQVString, SettingValue> OtherServerValue(const SettingKeyCase& c)
{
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
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", def + 1.25);
                // Held as a TQVString so that the separator can be exchanged: where the user's
                // format has a comma, the file gets "1,26" for an expected 1.26.
                TQVString written = text;
                // AsymPixelSpacing is written in the user's own format.
                if (TQVString(c.key) == "AsymPixelSpacing")
                    written.replaceAll(".", Application->UserDecimalSeparator());
                return {written, def + 1.25};
            } else if constexpr (std::is_same_v<T, float>) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", static_cast<double>(def) + 1.25);
                return {text, def + 1.25f};
            } else {
                const TQVString value = "Wert äß " + TQVString(c.key);
                // The reader adds a blank to a symbol that is not empty, so the setting is one
                // character longer than the text in the file.
                return {value, IsSymbol(c.key) ? value + " " : value};
            }
        },
        c.expected);
}

// ---------------------------------------------------------------------------

class ServerSettingsDefaults : public ServerSettingsFile, public testing::WithParamInterface<const char*>
{
};

TEST_P(ServerSettingsDefaults, EveryKeyTakesItsDefault)
{
    // Three starting points must give the same settings: an empty file, the shipped one and, for
    // "missing", none at all, as neither branch writes then.
    if (std::string(GetParam()) == "shipped")
        WriteServer(readFile((devodirtest::dataFolder() / "program" / "RAZUzoruv.ini").string()));
    else if (std::string(GetParam()) == "empty")
        WriteServer("");
    for (const SettingKeyCase& c : ServerSettingsKeys())
        SetOtherValue(c.target, c.expected);
    // The keyword lists are not in the key table, so this entry does for them what SetOtherValue
    // does for the keys: it shows whether the read replaces the list or adds to it.
    MammographyKeywords.push_back("STALE");

    Read();

    for (const SettingKeyCase& c : ServerSettingsKeys())
        ExpectSetting(c, c.expected);
    EXPECT_EQ(MammographyKeywords, BuiltInMammographyKeywords());
    EXPECT_EQ(MagnificationKeywords, BuiltInMagnificationKeywords());
    for (size_t i = 0; i < TestStudyCount; ++i) {
        EXPECT_EQ(TestPatientNames[i], "");
        EXPECT_EQ(TestStudyInstances[i], "");
    }
    // A read without a file still counts as done. SetCurrentUser is not called either, because the
    // last user is forgotten only when SaveUser is turned off.
    EXPECT_TRUE(ClientSettingsRead);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(users.empty());
}

INSTANTIATE_TEST_SUITE_P(EmptyMissingAndShipped, ServerSettingsDefaults,
                         testing::Values("empty", "missing", "shipped"));

TEST_F(ServerSettingsFile, EveryKeyIsReadFromItsSection)
{
    TIniFile ini(config.file("RAZUzoruv.ini"));
    // The tools of [Dicom] get texts that do not end in .exe, so the reader keeps them as written
    // instead of replacing them.
    for (const SettingKeyCase& c : ServerSettingsKeys())
        ini.WriteString(c.section, c.key, OtherServerValue(c).first);

    Read();

    for (const SettingKeyCase& c : ServerSettingsKeys())
        ExpectSetting(c, OtherServerValue(c).second);
}

TEST_F(ServerSettingsFile, ReadAfterTheMainFileItWinsForTheSharedKeys)
{
    writeFile(config.file("zuvor.ini"),
                   "[PrintSettings]\r\nPrintLogoText=Praxis A\r\nPrintOnlyDiffernetText=1\r\nPrintLogo=0\r\n"
                   "PrintLogoFontSize=20\r\n[ViewerSettings]\r\nAnnoPenSizeScreen=4\r\nAnnoPenSizePrint=8\r\n"
                   "AntiAliasedScanline=0\r\nAntiAliasedAnnotations=0\r\nAnnoPfeilBreite=6\r\n");
    TStartScreen screen;
    screen.ProgramFolder = program.path();
    screen.ReadSettings();
    ASSERT_EQ(PrintLogoText, "Praxis A");
    ASSERT_EQ(AnnoPfeilBreite2, 12);

    // Without ServerSideAnnoSettings the annotation keys are left alone although the file names
    // them. The print keys have no such switch, and those the file leaves out still get the server
    // default: PrintLogo goes from 0 to true and the logo's font size from 20 to 14.
    WriteServer("[Print]\r\nPrintLogoText=Praxis B\r\nPrintOnlyDifferentText=0\r\n"
                "[Misc]\r\nScanlineAntiAlias=1\r\nAnnoPenSizeScreen=9\r\n");
    Read();
    EXPECT_EQ(PrintLogoText, "Praxis B");
    EXPECT_FALSE(PrintOnlyDifferentText);
    EXPECT_TRUE(PrintLogo) << "the server file's default replaces the main file's value";
    EXPECT_EQ(PrintLogoFontSize, 14);
    EXPECT_EQ(AnnoPenSizeScreen, 4) << "annotation keys only with ServerSideAnnoSettings";
    EXPECT_FALSE(AntiAliasedScanline);

    // With the switch on, the same keys count. PrintAnnoPenWidth follows AnnoPenSizePrint to 11,
    // but AnnoPfeilBreite2 is still twice the main file's 6 while the width itself is now 2.
    WriteServer("[Misc]\r\nServerSideAnnoSettings=1\r\nScanlineAntiAlias=1\r\nAnnotationAntiAlias=1\r\n"
                "AnnoPenSizeScreen=9\r\nAnnoPenSizePrint=11\r\nAnnoPfeilBreite=2\r\n");
    Read();
    EXPECT_TRUE(AntiAliasedScanline);
    EXPECT_TRUE(AntiAliasedAnnotations);
    EXPECT_EQ(AnnoPenSizeScreen, 9);
    EXPECT_EQ(AnnoPenSizePrint, 11);
    EXPECT_EQ(PrintAnnoPenWidth, 11);
    EXPECT_EQ(AnnoPfeilBreite, 2);
    EXPECT_EQ(AnnoPfeilBreite2, 12) << "the derived arrow sizes stay";
}

TEST_F(ServerSettingsFile, ServerSideAnnotationKeysTakeTheirDefaults)
{
    // The switch is on but the eleven keys are missing. They then take defaults of their own and
    // do not keep what the main file gave.
    WriteServer("[Misc]\r\nServerSideAnnoSettings=1\r\n");
    for (const SettingKeyCase& c : ServerAnnotationKeys())
        SetOtherValue(c.target, c.expected);
    Read();
    for (const SettingKeyCase& c : ServerAnnotationKeys())
        ExpectSetting(c, c.expected);
}

struct SymbolCase
{
    const char* line;
    // A pointer, because the list of cases is built before the tests run; the text is looked up
    // only after the read.
    const TQVString* symbol;
    const char* expected;
};

void PrintTo(const SymbolCase& c, std::ostream* os)
{
    *os << c.line << " -> \"" << c.expected << "\"";
}

class ServerSettingsSymbols : public ServerSettingsFile, public testing::WithParamInterface<SymbolCase>
{
};

TEST_P(ServerSettingsSymbols, ASymbolThatIsNotEmptyGetsOneBlank)
{
    WriteServer(std::string("[Misc]\r\n") + GetParam().line + "\r\n");
    Read();
    EXPECT_EQ(*GetParam().symbol, GetParam().expected);
}

// The default "Max " already ends in a blank and gets another, hence two. An empty symbol stays
// empty, be it by default as with LengthSymbol or because the key has no text; the default does
// not come back then. Blanks at the end of a line are dropped before the one is added, so "Mi   "
// gives "Mi ", but quotes keep them: the quoted "W " ends with two.
INSTANTIATE_TEST_SUITE_P(
    Symbols, ServerSettingsSymbols,
    testing::Values(SymbolCase{"", &DensityDeviationSymbol, "Ab.  "}, SymbolCase{"", &DensityAverageSymbol, "Ø  "},
                    SymbolCase{"", &DensityMaxSymbol, "Max  "}, SymbolCase{"", &LengthSymbol, ""},
                    SymbolCase{"DensityMinSymbol=Mi", &DensityMinSymbol, "Mi "},
                    SymbolCase{"DensityMinSymbol=", &DensityMinSymbol, ""},
                    SymbolCase{"DensityMinSymbol=Mi   ", &DensityMinSymbol, "Mi "},
                    SymbolCase{"AreaSymbol=A:", &AreaSymbol, "A: "},
                    SymbolCase{"AngleSymbol=\"W \"", &AngleSymbol, "W  "}),
    [](const testing::TestParamInfo<SymbolCase>& info) { return std::to_string(info.index); });

struct TestImageCase
{
    int32_t width;
    int32_t height;
    const char* section;
};

void PrintTo(const TestImageCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height;
}

class ServerSettingsTestImages : public ServerSettingsFile, public testing::WithParamInterface<TestImageCase>
{
};

TEST_P(ServerSettingsTestImages, TheFirstMonitorChoosesTheSection)
{
    // Set here, after SetUp, because the fixture's read of the main file fills the monitor table
    // as well.
    SetFirstMonitor(GetParam().width, GetParam().height);
    // Each section leaves out one of its tenth entries, so an empty text there shows that the
    // other section does not fill the gap. Keys count from 1 and the arrays from 0: PatientName10
    // lands at index 9.
    WriteServer("[TestImages_1k]\r\nPatientName1=Eins^Klein\r\nStudyInstance1=1.2.3\r\nPatientName10=Zehn\r\n"
                "[TestImages_2k]\r\nPatientName1=Eins^Gross\r\nStudyInstance1=4.5.6\r\nStudyInstance10=4.5.10\r\n");
    Read();
    if (std::string(GetParam().section) == "2k") {
        EXPECT_EQ(TestPatientNames[0], "Eins^Gross");
        EXPECT_EQ(TestStudyInstances[0], "4.5.6");
        EXPECT_EQ(TestPatientNames[9], "");
        EXPECT_EQ(TestStudyInstances[9], "4.5.10");
    } else {
        EXPECT_EQ(TestPatientNames[0], "Eins^Klein");
        EXPECT_EQ(TestStudyInstances[0], "1.2.3");
        EXPECT_EQ(TestPatientNames[9], "Zehn");
        EXPECT_EQ(TestStudyInstances[9], "");
    }
}

// The number of pixels decides, not the height or width alone: 2048 x 2048 and 4096 x 1024 are
// both 4194304 and give 2k, while 2048 x 2047 is 4192256 and stays with 1k. 0x0 leaves the table
// without a monitor, which also gives 1k.
INSTANTIATE_TEST_SUITE_P(Monitors, ServerSettingsTestImages,
                         testing::Values(TestImageCase{2048, 2048, "2k"}, TestImageCase{2048, 2047, "1k"},
                                         TestImageCase{4096, 1024, "2k"}, TestImageCase{1920, 1080, "1k"},
                                         TestImageCase{0, 0, "1k"}),
                         [](const testing::TestParamInfo<TestImageCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

struct BrowserCase
{
    const char* name;
    bool database;
    // Gives a page of its own only when there is no database.
    const char* upServer;
    const char* file;
    std::vector<Page> expected;
};

void PrintTo(const BrowserCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServerSettingsBrowserPages : public ServerSettingsFile, public testing::WithParamInterface<BrowserCase>
{
};

TEST_P(ServerSettingsBrowserPages, PagesAndPlaceholders)
{
    // These settings belong to the main file, so they are set after SetUp has read it and before
    // Read, which takes them for the placeholders and the default page.
    NoDatabase = !GetParam().database;
    UpServer = GetParam().upServer;
    IODServer = "pacs.example";
    IODWPPort = 8080;
    WriteServer(GetParam().file);
    Read();
    EXPECT_EQ(pages, GetParam().expected);
    // Holds even where no page was added, as in NoPagesWithoutDatabase: the flag says that the
    // pages were dealt with.
    EXPECT_TRUE(BrowserPagesAdded);
}

// WPSERVER and WPPORT are replaced wherever they stand in the address, the query included. The
// entries are read from 0 up to the first gap: BrowserName2 has no address, so D at 3 is not
// reached. If entry 0 is incomplete, a Webportal page made from IODServer and IODWPPort takes its
// place, but only with a database. The page for UpServer comes before those of the file. The names
// of the cases become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerSettingsBrowserPages,
    testing::Values(
        BrowserCase{"Placeholders",
                    true,
                    "",
                    "[Browser]\r\nBrowserName0=Portal\r\nBrowserURL0=http://WPSERVER:WPPORT/zuvor?h=WPSERVER\r\n",
                    {{"Portal", "http://pacs.example:8080/zuvor?h=pacs.example"}}},
        BrowserCase{"SeveralUntilTheFirstGap",
                    true,
                    "",
                    "[Browser]\r\nBrowserName0=A\r\nBrowserURL0=http://a\r\nBrowserName1=B\r\nBrowserURL1=http://b\r\n"
                    "BrowserName2=C\r\nBrowserName3=D\r\nBrowserURL3=http://d\r\n",
                    {{"A", "http://a"}, {"B", "http://b"}}},
        BrowserCase{"NoPagesInDatabaseMode", true, "", "", {{"Webportal", "http://pacs.example:8080"}}},
        BrowserCase{"EntryZeroWithoutAddress",
                    true,
                    "",
                    "[Browser]\r\nBrowserName0=A\r\n",
                    {{"Webportal", "http://pacs.example:8080"}}},
        BrowserCase{"NoPagesWithoutDatabase", false, "", "", {}},
        BrowserCase{"UpServerWithoutDatabase",
                    false,
                    "https://portal.example/zuvor",
                    "[Browser]\r\nBrowserName0=Befunde\r\nBrowserURL0=http://WPSERVER/b\r\n",
                    {{"Webportal", "https://portal.example/zuvor"}, {"Befunde", "http://pacs.example/b"}}},
        BrowserCase{"UpServerInDatabaseMode", true, "https://portal.example", "", {{"Webportal", "http://pacs.example:8080"}}}),
    [](const testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });

TEST_F(ServerSettingsFile, BrowserPagesAreAddedOncePerProcess)
{
    NoDatabase = false;
    WriteServer("[Browser]\r\nBrowserName0=A\r\nBrowserURL0=http://a\r\n");
    // The first read adds the page and sets BrowserPagesAdded; the second finds it set and skips
    // the pages, or A would be there twice.
    Read();
    Read();
    EXPECT_EQ(pages, (std::vector<Page>{{"A", "http://a"}}));
}

TEST_F(ServerSettingsFile, AFailingPageIsLoggedAndTheReadGoesOn)
{
    NoDatabase = false;
    SettingsLogCapture log;
    // B fails between A and C. The exception ends the adding of pages, so A stays and C is not
    // tried, but it does not end the read: the message is logged, and the keyword and
    // ClientSettingsRead below are still set.
    calls.AddBrowserPage = [this](const TQVString& caption, const TQVString& address) {
        if (caption == "B")
            throw std::runtime_error("kein Browser");
        pages.emplace_back(caption, address);
    };
    WriteServer("[Browser]\r\nBrowserName0=A\r\nBrowserURL0=http://a\r\nBrowserName1=B\r\nBrowserURL1=http://b\r\n"
                "BrowserName2=C\r\nBrowserURL2=http://c\r\n[MammoDetection]\r\nStudyDescription1=Tomo\r\n");
    Read();
    EXPECT_EQ(pages, (std::vector<Page>{{"A", "http://a"}}));
    EXPECT_NE(log.text().find("Add browser page exception: kein Browser"), std::string::npos);
    EXPECT_EQ(MammographyKeywords.back(), "TOMO");
    EXPECT_TRUE(ClientSettingsRead);
}

TEST_F(ServerSettingsFile, KeywordListsAreRebuiltOnEveryRead)
{
    // StudyDescription3 is missing, so the numbered list ends at 2 and "never" is not taken.
    // Entries are put in capitals and follow the built-in ones; the sharp s stays as it is and
    // does not become SS.
    WriteServer("[MammoDetection]\r\nStudyDescription1=Mammo\r\nStudyDescription2=tomosynthese\r\n"
                "StudyDescription4=never\r\n[MammoEnlargeDetection]\r\nSearchString1=Vergrößert\r\n");
    Read();
    // The second read has to start the lists afresh; adding to them would leave each entry twice.
    Read();
    std::vector<TQVString> mammo = BuiltInMammographyKeywords();
    mammo.insert(mammo.end(), {"MAMMO", "TOMOSYNTHESE"});
    EXPECT_EQ(MammographyKeywords, mammo);
    std::vector<TQVString> enlarge = BuiltInMagnificationKeywords();
    enlarge.push_back("VERGRÖßERT");
    EXPECT_EQ(MagnificationKeywords, enlarge);
}

TEST_F(ServerSettingsFile, SaveUserOffForgetsTheLastUser)
{
    // The last user is kept in the main file, although the switch that forgets it is in the server
    // file. The read therefore writes to zuvor.ini.
    writeFile(config.file("zuvor.ini"), "[ViewerSettings]\r\nLastUserID=17\r\nLastUserName=Dr. Who\r\n");
    WriteServer("[Misc]\r\nSaveUser=0\r\n");
    Read();
    const TIniFile main(config.file("zuvor.ini"));
    EXPECT_EQ(main.ReadString("ViewerSettings", "LastUserID", ""), "-1");
    // The name is emptied, not deleted: the key still exists, and the default "?" would show if it
    // did not.
    EXPECT_TRUE(main.ValueExists("ViewerSettings", "LastUserName"));
    EXPECT_EQ(main.ReadString("ViewerSettings", "LastUserName", "?"), "");
    // The running program gets the same -1 through SetCurrentUser, so file and program agree.
    EXPECT_EQ(users, (std::vector<int32_t>{-1}));

    WriteServer("[Misc]\r\nSaveUser=1\r\n");
    users.clear();
    Read();
    EXPECT_TRUE(users.empty());
}

TEST_F(ServerSettingsFile, TheLegacyPrinterSwitchAsksToBeTurnedOff)
{
    WriteServer("[Legacy]\r\nOldPrinterDll=1\r\n");
    Read();
    // Asserted, not just expected, because the checks below read boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::get<0>(boxes[0]),
              "LegacyPrinterDll wird nicht mehr unterstützt. Bitte Legacy Schalter in RAZUzoruv.ini deaktivieren.");
    EXPECT_EQ(std::get<1>(boxes[0]), "");
    EXPECT_EQ(std::get<2>(boxes[0]), MB_OK);
}

struct DicomCase
{
    const char* key;
    const char* value;
    const TQVString* setting;
    const char* expected;
    // Whether the read has to log a WARN with the value from the file.
    bool warned;
};

void PrintTo(const DicomCase& c, std::ostream* os)
{
    *os << c.key << "=" << c.value;
}

class ServerSettingsDicomTools : public ServerSettingsFile, public testing::WithParamInterface<DicomCase>
{
};

TEST_P(ServerSettingsDicomTools, WindowsProgramsAreReplaced)
{
    SettingsLogCapture log;
    WriteServer(std::string("[Dicom]\r\n") + GetParam().key + "=" + GetParam().value + "\r\n");
    Read();
    EXPECT_EQ(*GetParam().setting, GetParam().expected);
    const std::string text = log.text();
    // Looks for the value as the file had it, so that a reader of the log can tell which entry was
    // replaced and not only that one was.
    const bool warned = text.find("WARN") != std::string::npos && text.find(GetParam().value) != std::string::npos;
    EXPECT_EQ(warned, GetParam().warned) << text;
}

// A value that ends in .exe, in small letters or capitals, is replaced by the bare name of a DCMTK
// program; a folder in front of it goes as well, and kvdcmsend.exe becomes dcmsend. The other
// values stay as written, such as the path to storescu or the arguments in StoreParams.
// movescu.exe.sh shows that .exe counts only at the end.
INSTANTIATE_TEST_SUITE_P(
    Tools, ServerSettingsDicomTools,
    testing::Values(DicomCase{"StoreTool", "kvdcmsend.exe", &StoreTool, "dcmsend", true},
                    DicomCase{"MoveTool", "C:\\dcmtk\\bin\\movescu.exe", &MoveTool, "movescu", true},
                    DicomCase{"DumpTool", "DCMDUMP.EXE", &DumpTool, "dcmdump", true},
                    DicomCase{"ModifyTool", "dcmodify.exe", &ModifyTool, "dcmodify", true},
                    DicomCase{"SRTool", "dsr2html.exe", &SRTool, "dsr2html", true},
                    DicomCase{"PDFTool", "dcm2pdf.exe", &PDFTool, "dcm2pdf", true},
                    DicomCase{"StoreTool", "/opt/dcmtk/bin/storescu", &StoreTool, "/opt/dcmtk/bin/storescu", false},
                    DicomCase{"SRTool", "dsr2xml", &SRTool, "dsr2xml", false},
                    DicomCase{"StoreParams", "+f -nh -to 5", &StoreParams, "+f -nh -to 5", false},
                    DicomCase{"MoveTool", "movescu.exe.sh", &MoveTool, "movescu.exe.sh", false}),
    [](const testing::TestParamInfo<DicomCase>& info) {
        // Some keys occur more than once, so the index is needed to keep the test names apart.
        return std::string(info.param.key) + "_" + std::to_string(info.index);
    });

TEST_F(ServerSettingsFile, AsymPixelSpacingIsReadInTheUsersFormat)
{
    // Asked of the application at run time, so the test holds whether the user's format wants
    // "0.05" or "0,05".
    const TQVString separator = Application->UserDecimalSeparator();
    WriteServer("[Misc]\r\nAsymPixelSpacing=0" + separator + "05\r\n");
    Read();
    EXPECT_DOUBLE_EQ(AsymPixelSpacing, 0.05);

    // A text that is no number gives the default 0.01, unlike the reals of the main file, where
    // "abc" gives 0.
    WriteServer("[Misc]\r\nAsymPixelSpacing=klein\r\n");
    Read();
    EXPECT_DOUBLE_EQ(AsymPixelSpacing, 0.01);

    // Every other real stays with the decimal point.
    WriteServer("[Misc]\r\nOrientationCalcMaxDeviation=0.5\r\n");
    Read();
    EXPECT_DOUBLE_EQ(OrientationCalcMaxDeviation, 0.5);
}

// The largest deviation between orientations is read with "." or ",", under
// either spelling of its key (the file's own has a blank before "="); a text
// that is no number gives 0.2 and a WARN line instead of a silent 0.
struct DeviationCase
{
    const char* key;
    const char* value;
    double expected;
    bool warned;
};

void PrintTo(const DeviationCase& c, std::ostream* os)
{
    *os << '"' << c.key << "=" << c.value << '"';
}

class OrientationDeviation : public ServerSettingsFile, public testing::WithParamInterface<DeviationCase>
{
};

TEST_P(OrientationDeviation, PointOrCommaAndTheDefaultForNoNumber)
{
    // No case expects -1, so a read that leaves the setting alone fails.
    OrientationCalcMaxDeviation = -1.0;
    SettingsLogCapture log;
    WriteServer(std::string("[Misc]\r\n") + GetParam().key + "=" + GetParam().value + "\r\n");
    Read();
    EXPECT_DOUBLE_EQ(OrientationCalcMaxDeviation, GetParam().expected);
    bool warned = false;
    // WARN and the key have to stand in the same line; a warning about something else must not
    // count for this key.
    for (const std::string& line : log.lines())
        warned = warned || (line.find("WARN") != std::string::npos &&
                            line.find("OrientationCalcMaxDeviation") != std::string::npos);
    EXPECT_EQ(warned, GetParam().warned) << log.text();
}

// Blanks within the number are dropped, so " 0 , 5 " is 0.5. An empty value counts like a missing
// key: 0.2 and no warning. Otherwise the text has to be a number to its end, so "0,3mm" is not cut
// to 0.3 nor "0,1,2" to 0.1. nan is refused, and so is 1e999, which is beyond the range of a
// double.
INSTANTIATE_TEST_SUITE_P(
    Spellings, OrientationDeviation,
    testing::Values(DeviationCase{"OrientationCalcMaxDeviation ", "0,35", 0.35, false},
                    DeviationCase{"OrientationCalcMaxDeviation", "0,35", 0.35, false},
                    DeviationCase{"OrientationCalcMaxDeviation ", "0.35", 0.35, false},
                    DeviationCase{"OrientationCalcMaxDeviation", "0.35", 0.35, false},
                    DeviationCase{"OrientationCalcMaxDeviation", " 0 , 5 ", 0.5, false},
                    DeviationCase{"OrientationCalcMaxDeviation", "", 0.2, false},
                    DeviationCase{"OrientationCalcMaxDeviation ", "klein", 0.2, true},
                    DeviationCase{"OrientationCalcMaxDeviation", "0,3mm", 0.2, true},
                    DeviationCase{"OrientationCalcMaxDeviation", "0,1,2", 0.2, true},
                    DeviationCase{"OrientationCalcMaxDeviation", "nan", 0.2, true},
                    DeviationCase{"OrientationCalcMaxDeviation", "1e999", 0.2, true}));

// Runs in the child only, under de_DE.UTF-8.
TEST(SettingsLocaleChild, DISABLED_GermanUser)
{
    // googletest leaves out DISABLED_ tests unless told to run them. If an ordinary run asks for
    // them, the missing variable skips this one, as its checks hold only under a German locale.
    if (std::getenv("DEVODIR_SETTINGS_LOCALE_CHILD") == nullptr)
        GTEST_SKIP() << "runs as the child of SettingsLocale.OnlyAsymPixelSpacingFollowsTheUsersLocale";
    EnsureSettingsTestApplication();
    // Checked before the files are read: with "." as separator the text 0,05 would fail further
    // down and look like a fault of the reader instead of the locale.
    ASSERT_EQ(Application->UserDecimalSeparator(), ",");
    SettingsTempFolder config;
    SettingsTempFolder program;
    ScopedConfigFolder configFolder(config.path());
    // Reals of the main file keep the decimal point for this user too: 2,5 ends at the comma and
    // gives 2, while 7.25 is read whole.
    writeFile(config.file("zuvor.ini"), "[ViewerSettings]\r\nCorImageSpacing=2,5\r\nSagImageSpacing=7.25\r\n");
    writeFile(config.file("RAZUzoruv.ini"),
                   "[Misc]\r\nAsymPixelSpacing=0,05\r\nOrientationCalcMaxDeviation=0.5\r\n");
    TStartScreen screen;
    screen.ProgramFolder = program.path();
    screen.ReadSettings();
    ClientSettingsCalls calls;
    // Both calls are empty, so the read has to get by with nobody to take a page or a user.
    calls.AddBrowserPage = nullptr;
    calls.SetCurrentUser = nullptr;
    ReadClientSettingsFile(calls);
    EXPECT_DOUBLE_EQ(CorImageSpacing, 2.0);
    EXPECT_DOUBLE_EQ(SagImageSpacing, 7.25);
    EXPECT_DOUBLE_EQ(AsymPixelSpacing, 0.05);
    EXPECT_DOUBLE_EQ(OrientationCalcMaxDeviation, 0.5);
}

TEST(SettingsLocale, OnlyAsymPixelSpacingFollowsTheUsersLocale)
{
    ASSERT_TRUE(devodirtest::SetupGermanLocale());
    std::string output;
    // The child gets the locale through its environment from its first moment, while this process
    // and the other tests keep their own. The filter has to match the full name of the test above,
    // DISABLED_ included.
    const int status = RunTestsInChild("SettingsLocaleChild.DISABLED_GermanUser",
                                       {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "DEVODIR_SETTINGS_LOCALE_CHILD=1"},
                                       output);
    EXPECT_EQ(status, 0) << output;
    // Status 0 alone proves little: a run whose filter matches no test, or whose test is skipped,
    // ends with 0 too. This line appears only when one test has run and passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST_F(ServerSettingsFile, GarbageLinesAndBadNumbersKeepTheDefaults)
{
    // The key below the unclosed "[Print" belongs to no section and 12abc is refused, so
    // PrintMaxImageSize keeps 8000. The 25 stands in [Print], where CineFrequenceDefault is not
    // looked up; the one in [Cine] gives 30. 0x18 and 1e3 are not taken as whole numbers, which
    // leaves the defaults 0 and 30. The last key shows that valid lines after all this still load.
    WriteServer("]]]\r\n[Print\r\nPrintMaxImageSize=1\r\n[Print]\r\nPrintMaxImageSize=12abc\r\nnonsense\r\n"
                "CineFrequenceDefault=25\r\n[Cine]\r\nCineFrequenceDefault=  30 \r\nCineFrequenceGroup=0x18\r\n"
                "[Misc]\r\nScrollBorder=1e3\r\nMaxPatProtocolImagesInSeries=5\r\n");
    Read();
    EXPECT_EQ(PrintMaxImageSize, 8000);
    EXPECT_EQ(CineFrequenceDefault, 30);
    EXPECT_EQ(CineFrequenceGroup, 0);
    EXPECT_EQ(ScrollBorder, 30);
    EXPECT_EQ(MaxPatProtocolImagesInSeries, 5);
}

} // namespace
