// The monitor step of the start-up: when the monitor set-up dialog opens, what
// is saved, the compaction of the table, and when the program ends because no
// monitor was chosen.

#include "TestMonitorWindowsSupport.h"
#include "TestSettingsSupport.h"

#include "MonitorSetup.h"
#include "MonitorSetupForm.h"
#include "MonitorString.h"
#include "MonitorWindowsSetup.h"
#include "StartScreen.h"
#include "TIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace monitortest;

namespace {

// A screen as the set-up dialog finds it: no menu side yet and not in use. The left edge is what
// tells two of them apart, as both carry the index 0.
MonitorRecord setupScreen(int32_t left)
{
    return MakeRecord(0, left, 0, 1920, 1080, 0, false);
}

// Runs the monitor step with its outward calls replaced. Opening the dialog counts up and runs
// `dialog`, which a test fills with the user's answer; ending the program only counts, so the test
// goes on; message boxes are noted as text, caption and flags. The results are read from the
// monitor table and from the ini file in a folder of the test's own.
class MonitorSetupStepTest : public ::testing::Test
{
protected:
    MonitorSetupStepTest()
    {
        // An empty string stands for a configuration in which no desktop was stored yet.
        MonitorString.clear();
        DiscMode = false;
        // Answers at once, because a real box would wait for a user.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t flags) {
            boxes.push_back(text + "|" + caption + "|" + std::to_string(flags));
            return IDOK;
        };
        calls.OpenDialog = [this](QWidget* owner) {
            ++dialogs;
            EXPECT_EQ(owner, &screen);
            // Without an answer set, opening the dialog changes nothing.
            if (dialog)
                dialog();
        };
        calls.Terminate = [this] { ++terminations; };
    }
    // The hook sits in the global application object and holds a pointer to this fixture, so it
    // must go before the fixture does.
    ~MonitorSetupStepTest() override { Application->MessageBoxHook = nullptr; }

    TQVString stored(const std::string& key)
    {
        TIniFile ini(config.file("zuvor.ini"));
        return ini.ReadString("MonitorSettings", key, "<none>");
    }

    // The dialog as the user answers it: the screens of `screens`, each panel
    // used as `used` says, then confirmed.
    std::function<void()> userChooses(std::vector<MonitorRecord> screens, std::vector<bool> used)
    {
        // Copies both lists, because the returned function runs later, when the arguments are
        // gone.
        return [screens, used] {
            TNXVMonitorForm form(nullptr, true);
            // Replaces the walk over the real screens. It is set before FirstShow, and the panels
            // are asked for after it.
            form.ScreenWalk = [screens] { return screens; };
            form.SetResultTarget(&MonitorTable, MaxMonitors, &MonitorCount);
            form.FirstShow();
            const auto panels = form.MonitorPanels();
            // Stops at the shorter list; a panel without an entry in `used` keeps the state the
            // dialog gave it.
            for (size_t i = 0; i < panels.size() && i < used.size(); ++i)
                panels[i]->SetUsed(used[i]);
            form.Confirm();
        };
    }

    // The application object comes before the start screen.
    struct ApplicationFirst
    {
        // Members are built before the constructor body runs, and the start screen is a widget,
        // which needs the application object. A call in the body would come too late, so this
        // member must stay above `screen`.
        ApplicationFirst() { shelltest::application(); }
    } applicationFirst;
    MonitorSettingsScope scope;
    SettingsTempFolder config;
    ScopedConfigFolder configFolder{config.path()};
    TStartScreen screen;
    MonitorSetupCalls calls;
    std::function<void()> dialog;
    int dialogs = 0;
    int terminations = 0;
    std::vector<std::string> boxes;
};

const std::string NoMonitorBox = "Es wurde kein Monitor ausgewählt.|Devodir - Monitor Auswahl|64";

TEST_F(MonitorSetupStepTest, AFreshConfigurationConfirmsThePresentScreenAndSavesIt)
{
    // The real dialog on the test's desktop of one screen.
    MonitorSetupCalls real;
    // OpenDialog keeps its default here, so the real dialog runs; just the end of the program is
    // caught.
    real.Terminate = calls.Terminate;
    const std::vector<MonitorRecord> screens = WalkScreens();
    // With more than one screen the dialog would wait for a user, so the test needs exactly one.
    ASSERT_EQ(screens.size(), 1u);

    ASSERT_TRUE(SettleMonitorTable(screen, real));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(terminations, 0);
    ASSERT_EQ(MonitorCount, 1);
    ASSERT_NE(MonitorTable[0], nullptr);
    EXPECT_EQ(MonitorTable[0]->Width, screens[0].Width);
    EXPECT_EQ(MonitorTable[0]->Menu, 1);
    EXPECT_EQ(MonitorTable[0]->MonitorID, 0);
    EXPECT_EQ(stored("MonitorCount"), "1");
    EXPECT_EQ(stored("MonitorString"), BuildMonitorString());
    EXPECT_EQ(stored("Monitor0->Width"), TQVString(screens[0].Width));
    EXPECT_EQ(stored("Monitor0->Menu"), "1");
    EXPECT_EQ(stored("Monitor0->Used"), "1");
}

TEST_F(MonitorSetupStepTest, ChoosingNoneOnceAsksAgainAndGoesOn)
{
    const std::vector<MonitorRecord> two{setupScreen(0), setupScreen(1920)};
    int round = 0;
    // The first round refuses both screens, the second takes just the right one. `round` is held
    // by reference so that it counts across the two openings.
    dialog = [&] { userChooses(two, round++ == 0 ? std::vector<bool>{false, false} : std::vector<bool>{false, true})(); };
    ASSERT_TRUE(SettleMonitorTable(screen, calls));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(boxes, std::vector<std::string>{NoMonitorBox});
    EXPECT_EQ(terminations, 0);
    ASSERT_EQ(MonitorCount, 1);
    // The chosen screen was the second one found, yet it lands in slot 0 and is saved as Monitor0.
    EXPECT_EQ(MonitorTable[0]->Left, 1920);
    EXPECT_EQ(stored("MonitorCount"), "1");
    EXPECT_EQ(stored("Monitor0->Left"), "1920");
}

TEST_F(MonitorSetupStepTest, ChoosingNoneTwiceEndsTheProgram)
{
    dialog = userChooses({setupScreen(0), setupScreen(1920)}, {false, false});
    EXPECT_FALSE(SettleMonitorTable(screen, calls));
    EXPECT_EQ(dialogs, 2);
    // The box appears after the first empty choice only; the second one ends the program without
    // another question.
    EXPECT_EQ(boxes, std::vector<std::string>{NoMonitorBox});
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(MonitorCount, 0);
    // The empty result is still written, so the count in the file is "0" and not missing.
    EXPECT_EQ(stored("MonitorCount"), "0");
}

TEST_F(MonitorSetupStepTest, ClosingTheDialogWithoutAChoiceEndsOnlyAfterTheSecondTime)
{
    dialog = [] {}; // closed through the caption: nothing written
    EXPECT_FALSE(SettleMonitorTable(screen, calls));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(terminations, 1);
}

TEST_F(MonitorSetupStepTest, AnUnchangedDesktopOpensNoDialog)
{
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 1920, 1080, 1)});
    // Makes the stored string equal to that of the present desktop, which is what lets the step
    // pass without a dialog.
    screen.ReadMonitorString(MonitorString);
    ASSERT_TRUE(SettleMonitorTable(screen, calls));
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(MonitorCount, 1);
    EXPECT_EQ(stored("MonitorCount"), "<none>") << "nothing to save";
}

TEST_F(MonitorSetupStepTest, AnEmptyStoredStringWithRecordsOnlySavesTheString)
{
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 1920, 1080, 2)});
    // MonitorString is still empty from the fixture. Since the table already has a record, this
    // does not count as a changed desktop: no dialog opens, but the string and the record are
    // saved.
    ASSERT_TRUE(SettleMonitorTable(screen, calls));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(stored("MonitorString"), BuildMonitorString());
    EXPECT_EQ(stored("Monitor0->Menu"), "2");
}

TEST_F(MonitorSetupStepTest, AChangedDesktopOpensTheDialogAndLogsBothStrings)
{
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 1920, 1080, 1)});
    // Any string that differs from the one of the present desktop would do; the record in the
    // table does not keep the dialog from opening.
    MonitorString = "0019201080";
    dialog = userChooses({setupScreen(0)}, {true});
    // Has to exist before the step runs, as both strings are logged during it.
    SettingsLogCapture log;
    ASSERT_TRUE(SettleMonitorTable(screen, calls));
    EXPECT_EQ(dialogs, 1);
    const std::string text = log.text();
    EXPECT_NE(text.find("Monitor settings changed."), std::string::npos);
    EXPECT_NE(text.find("Last known:0019201080"), std::string::npos);
    EXPECT_NE(text.find("current   :" + BuildMonitorString()), std::string::npos);
}

TEST(CompactMonitorTable, MovesLaterRecordsDown)
{
    MonitorSettingsScope scope;
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 1920, 1080, 1), MakeRecord(1, 1920, 0, 1920, 1080, 2, false),
                                       MakeRecord(2, 3840, 0, 1280, 1024, 2)});
    // The unused record 1 drops out and record 2 takes its place: its index changes from 2 to 1,
    // its other values stay, the freed slot becomes null and the count falls from 3 to 2.
    CompactMonitorTable();
    ASSERT_EQ(MonitorCount, 2);
    EXPECT_EQ(*MonitorTable[0], MakeRecord(0, 0, 0, 1920, 1080, 1));
    EXPECT_EQ(*MonitorTable[1], MakeRecord(1, 3840, 0, 1280, 1024, 2));
    EXPECT_EQ(MonitorTable[2], nullptr);
}

TEST(CompactMonitorTable, RemovesNeighboursAndEmptyPlaces)
{
    MonitorSettingsScope scope;
    MonitorSettingsScope::SetMonitors({MakeRecord(0, 0, 0, 10, 10, 1, false), MakeRecord(1, 10, 0, 10, 10, 1, false),
                                       MakeRecord(2, 20, 0, 10, 10, 1)});
    MonitorTable[3] = nullptr;
    // Counts the empty place in, so the function meets a null pointer inside its range. The two
    // unused neighbours at the front catch a loop that steps on after a removal and so skips the
    // record that has just moved down.
    MonitorCount = 4;
    CompactMonitorTable();
    ASSERT_EQ(MonitorCount, 1);
    EXPECT_EQ(MonitorTable[0]->Left, 20);
    // The remaining record came from slot 2 and has to be numbered anew for slot 0.
    EXPECT_EQ(MonitorTable[0]->MonitorID, 0);
}

} // namespace
