// What the start screen's constructor leaves behind: branding, version,
// memory label, documents, text table, HTTP server; its status line and
// one-shot timer, and what that timer's wait serves (the process entry's
// forms, the imaging library loaded ahead, the heap); the fonts of the start
// screen and a tool form when the font configuration was read ahead.

#include "TestStartupSupport.h"

#include "ControllerGlobals.h"
#include "FontConfigurationAhead.h"
#include "QVLanguage.h"
#include "TMoveMonitor.h"
#include "TVersionInfo.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

using namespace shelltest;
using namespace startuptest;

namespace {

TQVString text(const QLabel* label)
{
    return label->text().toStdString();
}

// A program folder of the test's own: the built program's text table, and the
// files each test adds.
class StartScreenTest : public ::testing::Test
{
protected:
    StartScreenTest()
    {
        WriteMainSettings(fixture.environment.config(), {"[ViewerSettings]", "UseDatabase=0", "KVHttpPort=0"});
        writeFile(program.file("qvlanguage.dat"), readFile(BuiltProgramFolder() + "qvlanguage.dat"));
    }

    std::string programFolder() const { return program.path() + "/"; }

    StartupFixture fixture;
    TempFolder program;
};

struct BrandingCase
{
    const char* name;
    const char* vsIni; // null: no file
    const char* productLabel; // "%v" stands for the version text
    const char* versionLabel;
    bool defaultBranding;
};

class BrandingTest : public StartScreenTest, public ::testing::WithParamInterface<BrandingCase>
{
};

TEST_P(BrandingTest, LabelsFollowVsIni)
{
    const BrandingCase& c = GetParam();
    if (c.vsIni != nullptr)
        writeFile(program.file("vs.ini"), c.vsIni);
    TStartScreen& screen = fixture.makeScreen(programFolder());
    auto withVersion = [](TQVString label) {
        const size_t mark = label.find("%v");
        if (mark != std::string::npos)
            label.replace(mark, 2, VersionText);
        return label;
    };
    EXPECT_EQ(text(screen.z3DLabel5), withVersion(c.productLabel));
    EXPECT_EQ(text(screen.Version), withVersion(c.versionLabel));
    EXPECT_EQ(DefaultBranding, c.defaultBranding);
    // Default branding hides the product caption, the version and the logos.
    EXPECT_EQ(screen.z3DLabel6->isHidden(), c.defaultBranding);
    EXPECT_EQ(screen.Version->isHidden(), c.defaultBranding);
    EXPECT_EQ(screen.Image3->isHidden(), c.defaultBranding);
    EXPECT_EQ(screen.Image2->isHidden(), c.defaultBranding);
    EXPECT_EQ(screen.z3DLabel8->isHidden(), c.defaultBranding);
}

INSTANTIATE_TEST_SUITE_P(
    VsIni, BrandingTest,
    ::testing::Values(
        BrandingCase{"NoFile", nullptr, "Devodir %v", "", true},
        BrandingCase{"NameNumberAndBuild", "[Version]\r\nName=X\r\nNumber=2\r\nBuildNumber=0815\r\n", "X 2", "0815",
                     false},
        BrandingCase{"NameAndNumber", "[Version]\r\nName=X\r\nNumber=2\r\n", "X 2", "%v", false},
        BrandingCase{"OnlyBuildNumber", "[Version]\r\nBuildNumber=0815\r\n", "Devodir %v", "0815", true}),
    [](const ::testing::TestParamInfo<BrandingCase>& info) { return std::string(info.param.name); });

TEST_F(StartScreenTest, VersionMemoryAndTextTable)
{
    TStartScreen& screen = fixture.makeScreen(programFolder());
    TQVString fileVersion;
    ASSERT_TRUE(TVersionInfo().GetFileVersion(fileVersion));
    EXPECT_EQ(FileVersion, fileVersion);
    TQVString expected;
    TStartScreen::FormatVersion(fileVersion, expected);
    EXPECT_EQ(VersionText, expected);

    EXPECT_TRUE(LockMemoryEnabled);
    EXPECT_EQ(text(screen.lblMemory), "4GB +");
    EXPECT_FALSE(screen.lblMemory->isHidden());

    ASSERT_NE(TextTable, nullptr);
    EXPECT_EQ(text(screen.z3DLabel1), "Verbindungs Status");
    EXPECT_EQ(screen.StatusButton->text().toStdString(), "Verbindungs Status");
    EXPECT_EQ(screen.ExitButton->text().toStdString(), "Beenden");
    EXPECT_EQ(CloudFolderName, "KV");
    EXPECT_FALSE(screen.Visible());
    EXPECT_FALSE(screen.StartTimer->Enabled());
    EXPECT_EQ(screen.StartTimer->Interval(), 100u);
}

TEST_F(StartScreenTest, TheCloudFolderComesFromTheEnvironment)
{
    ScopedEnv folder("KV_ONDREL_DIR", std::string("Praxis7"));
    fixture.makeScreen(programFolder());
    EXPECT_EQ(CloudFolderName, "Praxis7");
}

TEST_F(StartScreenTest, MissingDocumentsHideTheirLinks)
{
    writeFile(program.file("Devodir_DE.pdf"), "%PDF-1.4\n");
    TStartScreen& screen = fixture.makeScreen(programFolder());
    EXPECT_TRUE(screen.lblHilfe->isHidden());
    EXPECT_TRUE(screen.pdfHilfe->isHidden());
    EXPECT_FALSE(screen.lblGebrauch->isHidden());
    EXPECT_FALSE(screen.pdfGebrauch->isHidden());
    EXPECT_TRUE(screen.lblSicherheit->isHidden());
    EXPECT_TRUE(screen.pdfSicherheit->isHidden());
}

TEST_F(StartScreenTest, AnHttpPortOfZeroStartsNoServer)
{
    fixture.makeScreen(programFolder());
    EXPECT_FALSE(fixture.called("StartHttpServer(0)"));
    EXPECT_TRUE(fixture.calls_.empty());
}

TEST_F(StartScreenTest, AConfiguredHttpPortStartsTheServerOnIt)
{
    WriteMainSettings(fixture.environment.config(), {"[ViewerSettings]", "UseDatabase=0", "KVHttpPort=8855"});
    fixture.makeScreen(programFolder());
    EXPECT_EQ(fixture.calls_, std::vector<std::string>{"StartHttpServer(8855)"});
}

TEST_F(StartScreenTest, SetStatusShowsTheTextAndKeepsTheSize)
{
    TStartScreen& screen = fixture.makeScreen(programFolder());
    const QSize size = screen.size();
    screen.APP_STATUS->hide();
    screen.SetStatus("Lade XML Konfiguration");
    EXPECT_EQ(text(screen.APP_STATUS), "Lade XML Konfiguration");
    EXPECT_FALSE(screen.APP_STATUS->isHidden());
    EXPECT_EQ(screen.size(), size);
}

TEST_F(StartScreenTest, TheTimerRunsTheSequenceOnceAndASecondActivationDoesNot)
{
    // Without the imaging library the sequence ends early: enough to see
    // whether it ran.
    TStartScreen& screen = fixture.makeScreen(programFolder());
    screen.FormActivate();
    EXPECT_TRUE(screen.StartTimer->Enabled());
    ASSERT_TRUE(pumpUntil([&] { return !fixture.statuses.empty(); }));
    EXPECT_FALSE(screen.StartTimer->Enabled());
    EXPECT_EQ(screen.StartTimer->Tag, 1);
    const size_t seen = fixture.statuses.size();
    ASSERT_TRUE(fixture.called("TerminateApplication"));

    screen.FormActivate();
    EXPECT_TRUE(screen.StartTimer->Enabled());
    ASSERT_TRUE(pumpUntil([&] { return !screen.StartTimer->Enabled(); }));
    EXPECT_EQ(fixture.statuses.size(), seen);
}

// The heap is warmed up in the timer's wait: once, after the timer started
// (else the sequence would wait for the warm-up too), and not when the
// sequence has already run.
TEST_F(StartScreenTest, TheHeapIsWarmedUpOnceWhileTheTimerRuns)
{
    TStartScreen& screen = fixture.makeScreen(programFolder());
    screen.FormActivate();
    screen.FormActivate();
    const auto warmUps = [&] {
        return std::count_if(fixture.calls_.begin(), fixture.calls_.end(),
                             [](const std::string& call) { return call.rfind("WarmUpHeap", 0) == 0; });
    };
    EXPECT_EQ(warmUps(), 1);
    EXPECT_TRUE(fixture.called("WarmUpHeap(timer running)"));
    ASSERT_TRUE(pumpUntil([&] { return screen.StartTimer->Tag == 1; }));

    TStartScreen& later = fixture.makeScreen(programFolder());
    later.StartTimer->Tag = 1;
    later.FormActivate();
    EXPECT_EQ(warmUps(), 1);
}

// The process entry's forms are made in the timer's wait as well: once,
// after the timer started and before the heap is warmed up, and before the
// sequence's first step.
TEST_F(StartScreenTest, TheEntryFormsAreMadeOnceInTheTimersWaitBeforeTheSequence)
{
    TStartScreen& screen = fixture.makeScreen(programFolder());
    screen.Calls.MakeEntryForms = [&] {
        fixture.calls_.push_back(std::string("MakeEntryForms(") +
                                 (screen.StartTimer->Enabled() ? "timer running" : "timer off") + ")");
    };
    fixture.onStatus = [&](const TQVString& text) { fixture.calls_.push_back("status " + text); };
    screen.FormActivate();
    EXPECT_EQ(fixture.calls_, (std::vector<std::string>{"MakeEntryForms(timer running)", "WarmUpHeap(timer running)"}));
    ASSERT_TRUE(pumpUntil([&] { return screen.StartTimer->Tag == 1; }));
    screen.FormActivate();
    ASSERT_GT(fixture.calls_.size(), 2u);
    EXPECT_EQ(fixture.calls_[2].rfind("status ", 0), 0u) << fixture.calls_[2];
    EXPECT_EQ(std::count(fixture.calls_.begin(), fixture.calls_.end(), "MakeEntryForms(timer running)"), 1);
}

// However the timer comes (without an activation before it, or while a
// form being made lets the message loop run), the sequence begins only once
// every entry form is made.
struct EarlyTimerCase
{
    const char* name;
    bool duringTheForms; // else: the timer runs with no activation before it
};

class EarlyTimerTest : public StartScreenTest, public ::testing::WithParamInterface<EarlyTimerCase>
{
};

TEST_P(EarlyTimerTest, TheSequenceBeginsAfterTheEntryForms)
{
    TStartScreen& screen = fixture.makeScreen(programFolder());
    std::vector<std::string> events;
    fixture.onStatus = [&](const TQVString& text) { events.push_back("status " + text); };
    screen.Calls.MakeEntryForms = [&] {
        events.push_back("forms begin");
        if (GetParam().duringTheForms) {
            screen.StartTimerTimer();
            EXPECT_TRUE(screen.StartTimer->Enabled());
        }
        events.push_back("forms end");
    };
    if (GetParam().duringTheForms)
        screen.FormActivate();
    else
        screen.StartTimerTimer();
    ASSERT_TRUE(pumpUntil([&] { return screen.StartTimer->Tag == 1; }));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "forms begin");
    EXPECT_EQ(events[1], "forms end");
    EXPECT_EQ(events[2].rfind("status ", 0), 0u) << events[2];
    EXPECT_EQ(std::count(events.begin(), events.end(), "forms begin"), 1);
}

INSTANTIATE_TEST_SUITE_P(Timers, EarlyTimerTest,
                         ::testing::Values(EarlyTimerCase{"WithoutActivation", false},
                                           EarlyTimerCase{"DuringTheForms", true}),
                         [](const ::testing::TestParamInfo<EarlyTimerCase>& info) { return info.param.name; });

// The imaging library the parameters choose is loaded on a worker while the
// timer waits: with the timer stopped, so the sequence never loads it, it is
// loaded all the same, and the other library is not. Each case runs in a
// process of its own, which has loaded neither.
constexpr const char* ImagingAheadVariable = "DEVODIR_TEST_IMAGING_AHEAD";

TEST_F(StartScreenTest, DISABLED_ImagingLibraryAheadChild)
{
    for (const char* name : {ImagingLibraryNameDefault, ImagingLibraryNameAlternative})
        std::filesystem::create_symlink(BuiltProgramFolder() + name, program.file(name));
    const auto loaded = [&](const char* name) {
        void* module = ::dlopen(program.file(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (module != nullptr)
            ::dlclose(module);
        return module != nullptr;
    };
    ASSERT_FALSE(loaded(ImagingLibraryNameDefault));
    ASSERT_FALSE(loaded(ImagingLibraryNameAlternative));
    if (const char* parameter = std::getenv(ImagingAheadVariable); parameter != nullptr && *parameter != '\0')
        fixture.parameters.push_back(parameter);
    TStartScreen& screen = fixture.makeScreen(programFolder());
    screen.FormActivate();
    screen.StartTimer->SetEnabled(false);
    // The worker loads one library: once either is there, it is done.
    ASSERT_TRUE(pumpUntil(
        [&] { return loaded(ImagingLibraryNameDefault) || loaded(ImagingLibraryNameAlternative); }));
    std::cout << "AHEAD " << loaded(ImagingLibraryNameDefault) << " " << loaded(ImagingLibraryNameAlternative)
              << std::endl;
    EXPECT_TRUE(fixture.statuses.empty());
}

struct ImagingAheadCase
{
    const char* name;
    const char* parameter;
    const char* expected; // default library loaded, alternative loaded
};

class ImagingLibraryAhead : public ::testing::TestWithParam<ImagingAheadCase>
{
};

TEST_P(ImagingLibraryAhead, TheChosenLibraryIsLoadedBeforeTheSequence)
{
    std::string output;
    ASSERT_EQ(devodirtest::RunTestsInChild("StartScreenTest.DISABLED_ImagingLibraryAheadChild",
                                           {std::string(ImagingAheadVariable) + "=" + GetParam().parameter}, output),
              0)
        << output;
    EXPECT_NE(output.find(GetParam().expected), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Parameters, ImagingLibraryAhead,
                         ::testing::Values(ImagingAheadCase{"None", "", "AHEAD 1 0\n"},
                                           ImagingAheadCase{"Talv1", "TALV:1", "AHEAD 0 1\n"}),
                         [](const ::testing::TestParamInfo<ImagingAheadCase>& info) { return info.param.name; });

// The font configuration read ahead on a worker is the one Qt takes: the
// start screen's and a tool form's fonts are the same family with the same
// metrics as when Qt reads it itself. Each way runs in a process of its own,
// which has read no font before.
constexpr const char* FontsAheadVariable = "DEVODIR_TEST_FONTS_AHEAD";

std::string fontLine(const char* name, const QWidget& widget)
{
    const QFontMetrics metrics(widget.font());
    std::ostringstream line;
    line << "FONT " << name << " " << QFontInfo(widget.font()).family().toStdString() << " "
         << widget.font().pointSizeF() << " " << metrics.height() << " " << metrics.ascent() << " "
         << metrics.averageCharWidth() << " " << metrics.horizontalAdvance(QStringLiteral("Lade XML Konfiguration ÄÖÜß 0123"));
    return line.str();
}

TEST_F(StartScreenTest, DISABLED_FontsChild)
{
    std::optional<FontConfigurationAhead> ahead;
    if (const char* value = std::getenv(FontsAheadVariable); value != nullptr && std::string(value) == "1") {
        ahead.emplace();
        ahead->Wait();
    }
    TStartScreen& screen = fixture.makeScreen(programFolder());
    TMoveMonitor tool;
    std::cout << fontLine("product", *screen.z3DLabel5) << "\n"
              << fontLine("status", *screen.APP_STATUS) << "\n"
              << fontLine("tool", tool) << std::endl;
}

TEST(FontConfigurationAhead, TheStartScreenAndAToolFormKeepTheirFonts)
{
    auto fontLines = [](const char* ahead) {
        std::string output;
        EXPECT_EQ(devodirtest::RunTestsInChild("StartScreenTest.DISABLED_FontsChild",
                                               {std::string(FontsAheadVariable) + "=" + ahead}, output),
                  0)
            << output;
        std::istringstream lines(output);
        std::vector<std::string> fonts;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("FONT ", 0) == 0)
                fonts.push_back(line);
        return fonts;
    };
    const std::vector<std::string> readByQt = fontLines("0");
    ASSERT_EQ(readByQt.size(), 3u);
    EXPECT_EQ(fontLines("1"), readByQt);
}

TEST_F(StartScreenTest, ShowingTheFormActivatesIt)
{
    TStartScreen& screen = fixture.makeScreen(programFolder());
    screen.Show();
    ASSERT_TRUE(pumpUntil([&] { return screen.StartTimer->Tag == 1; }));
    screen.Hide();
}

TEST_F(StartScreenTest, TheStatusButtonDoesNothingBeforeTheMenuBandsExist)
{
    TStartScreen& screen = fixture.makeScreen(programFolder());
    ASSERT_EQ(MenuBands[0], nullptr);
    screen.StatusButtonClick();
    EXPECT_TRUE(fixture.statuses.empty());
}

} // namespace
