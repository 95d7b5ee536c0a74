// The monitor settings command (the set-up dialog, [MonitorSettings] of
// zuvor.ini, the restart) and the command that starts a further instance.
// The dialog's answer, the message boxes and the process starts are the
// band's call members.

#include "MenuBandTestSupport.h"

#include "MessageBoxFlags.h"
#include "MonitorSetupForm.h"
#include "ProcessEntry.h"
#include "QVLanguage.h"
#include "QVSpawn.h"
#include "TIniFile.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

using bandtest::CommandFixture;
using bandtest::Log;

namespace {

using ChosenRecords = std::array<std::unique_ptr<MonitorRecord>, MaxMonitors>;

// Stands in for what the dialog hands back after a choice of n monitors side by side. Monitor i
// starts at 1920 * i, so n = 2 gives Left 0 and 1920 and Right 1920 and 3840. The slots from n on
// stay null, and n must not exceed MaxMonitors, the size of the table.
ChosenRecords chosenMonitors(int32_t n)
{
    ChosenRecords records;
    for (int32_t i = 0; i < n; ++i) {
        auto record = std::make_unique<MonitorRecord>(setuptest::Screen(1920 * i, 0, 1920, 1080));
        record->MonitorID = i;
        record->Used = true;
        record->Menu = i == 0 ? 1 : 2;
        // The table owns the record from here on and the local pointer is null, so every field has
        // to be set before this move.
        records[static_cast<size_t>(i)] = std::move(record);
    }
    return records;
}

// The lines of one section of an INI file, in file order.
std::vector<std::string> sectionLines(const std::string& file, const std::string& section)
{
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line : devodirtest::splitLines(devodirtest::readFile(file))) {
        // With CR LF line ends the '\r' would stay on the line and the comparison with "[section]"
        // below would fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // A header of another section ends the collecting, and the headers themselves are not
            // returned.
            inside = line == "[" + section + "]";
            continue;
        }
        if (inside && !line.empty())
            lines.push_back(line);
    }
    return lines;
}

TEST_F(CommandFixture, MonitorSettingsAreWrittenKeyByKeyInTheirOrder)
{
    TNEWTOPFORM_R::WriteMonitorSettings(chosenMonitors(2), 2);
    // The whole list is compared in order, so a missing, additional or moved key fails, and so
    // does a key spelt differently.
    const Log expected = {
        "MonitorCount=2",        "Monitor0->Left=0",      "Monitor0->Top=0",       "Monitor0->Rigth=1920",
        "Monitor0->Bottom=1080", "Monitor0->Width=1920",  "Monitor0->Height=1080", "Monitor0->MonitorID=0",
        "Monitor0->Menu=1",      "Monitor0->Used=1",      "Monitor1->Left=1920",   "Monitor1->Top=0",
        "Monitor1->Rigth=3840",  "Monitor1->Bottom=1080", "Monitor1->Width=1920",  "Monitor1->Height=1080",
        "Monitor1->MonitorID=1", "Monitor1->Menu=2",      "Monitor1->Used=1",
    };
    EXPECT_EQ(expected, sectionLines(Config.File("zuvor.ini"), "MonitorSettings"));
}

TEST_F(CommandFixture, FewerMonitorsLeaveTheKeysOfTheOthersInTheFile)
{
    TNEWTOPFORM_R::WriteMonitorSettings(chosenMonitors(3), 3);
    ChosenRecords two = chosenMonitors(2);
    // Both values differ from the first write (1920 and true), which shows that the second write
    // replaced them.
    two[1]->Left = 2000;
    two[1]->Used = false;
    TNEWTOPFORM_R::WriteMonitorSettings(two, 2);
    const TIniFile ini(Config.File("zuvor.ini"));
    EXPECT_EQ(2, ini.ReadInteger("MonitorSettings", "MonitorCount", -1));
    EXPECT_EQ(2000, ini.ReadInteger("MonitorSettings", "Monitor1->Left", -1));
    EXPECT_EQ(0, ini.ReadInteger("MonitorSettings", "Monitor1->Used", -1));
    // Monitor2 comes from the first write only: 1920 * 2 = 3840. MonitorCount, not the presence of
    // keys, therefore tells how many entries are current.
    EXPECT_EQ(3840, ini.ReadInteger("MonitorSettings", "Monitor2->Left", -1));
    EXPECT_EQ(1, ini.ReadInteger("MonitorSettings", "Monitor2->Used", -1));
}

TEST_F(CommandFixture, TheSetupDialogOpensCentredOnTheMonitorUnderTheCursor)
{
    Monitors(2);
    QCursor::setPos(2500, 500);
    int runs = 0;
    Band->Commands.RunMonitorDialog = [&](TNXVMonitorForm& dialog, ChosenRecords&, int32_t& count) {
        ++runs;
        // The middle of the second monitor is 1920 + 960 = 2880 across and 540 down; half the
        // dialog's size is taken off for its top left corner. A dialog of 600 x 392 would stand at
        // (2580, 344).
        const QPoint centred(1920 + 960 - dialog.width() / 2, 540 - dialog.height() / 2);
        EXPECT_EQ(centred, dialog.pos());
        EXPECT_EQ(centred, dialog.StoredPosition);
        EXPECT_EQ(nullptr, dialog.parentWidget());
        EXPECT_EQ(-1, count);
    };
    // The handler leaves the count at -1, which the command takes as cancelled. It then asks
    // whether to choose again, and IDNO ends it after one run.
    Answers = {IDNO};
    Band->SpeedButton10Click(Band.get());
    EXPECT_EQ(1, runs);
}

TEST_F(CommandFixture, CancellingAsksWhetherToChooseAgainAndStoresNothing)
{
    int runs = 0;
    Band->Commands.RunMonitorDialog = [&](TNXVMonitorForm&, ChosenRecords&, int32_t&) { ++runs; };
    // Each IDYES opens the dialog once more and IDNO ends the loop: one first run and two repeats
    // make three runs, with one question after each.
    Answers = {IDYES, IDYES, IDNO};
    Band->SpeedButton10Click(Band.get());
    EXPECT_EQ(3, runs);
    const std::string question = "box Devodir: " + GetUiText(719);
    EXPECT_EQ(Log({question, question, question}), Calls);
    EXPECT_FALSE(TIniFile(Config.File("zuvor.ini")).SectionExists("MonitorSettings"));
}

// One round of the restart question: the answer given, whether the process start succeeds, the
// program's first parameter, and the calls expected in exactly this order.
struct RestartCase {
    const char* name;
    int answer;
    bool startWorks;
    TQVString parameter;
    Log calls;
};

TEST_F(CommandFixture, AConfirmedSetupIsStoredAndTheRestartIsOffered)
{
    const std::string program = OwnProgramFile();
    const std::string folder = ProgramFolder();
    const std::string stored = "box Devodir: " + GetUiText(718);
    // The order of the calls is part of the check. "unreachable" comes before the start; after it
    // follows "close" when the start worked, or "reachable" and the error box when it failed, so
    // that the running instance carries on.
    const RestartCase cases[] = {
        {"no restart", IDNO, true, "", {stored}},
        {"restart",
         IDYES,
         true,
         "",
         {stored, "unreachable", "start [" + program + "] in " + folder, "close"}},
        {"restart with the first parameter",
         IDYES,
         true,
         "/data/call.txt",
         {stored, "unreachable", "start [" + program + "] [/data/call.txt] in " + folder, "close"}},
        {"restart that fails",
         IDYES,
         false,
         "",
         {stored, "unreachable", "start [" + program + "] in " + folder, "reachable",
          "box Devodir: Devodir konnte nicht neu gestartet werden."}},
    };
    for (const RestartCase& c : cases) {
        Band->Commands.RunMonitorDialog = [](TNXVMonitorForm&, ChosenRecords& records, int32_t& count) {
            records = chosenMonitors(2);
            count = 2;
        };
        // The log, the answers and the start result belong to the fixture and outlive a round, so
        // they are set afresh for each case.
        Calls.clear();
        Answers = {c.answer};
        StartWorks = c.startWorks;
        FirstParameter = c.parameter;
        Band->SpeedButton10Click(Band.get());
        EXPECT_EQ(c.calls, Calls) << c.name;
        // The settings are stored whatever the answer is, and they stay stored when the restart
        // fails.
        EXPECT_EQ(2, TIniFile(Config.File("zuvor.ini")).ReadInteger("MonitorSettings", "MonitorCount", -1))
            << c.name;
    }
}

TEST_F(CommandFixture, NoMonitorChosenStoresACountOfZero)
{
    // Zero is a confirmed choice, unlike the -1 of a cancelled dialog: the count is written, and
    // the default of -1 below would reveal a missing key.
    Band->Commands.RunMonitorDialog = [](TNXVMonitorForm&, ChosenRecords&, int32_t& count) { count = 0; };
    Answers = {IDNO};
    Band->SpeedButton10Click(Band.get());
    EXPECT_EQ(0, TIniFile(Config.File("zuvor.ini")).ReadInteger("MonitorSettings", "MonitorCount", -1));
}

struct InstanceCase {
    int32_t maxInstances;
    int32_t running;
    bool starts;
};

TEST_F(CommandFixture, AFurtherInstanceStartsOnlyBelowTheLimit)
{
    Monitors(2);
    QCursor::setPos(2500, 500);
    // An instance starts only while running is less than maxInstances: 9 of 10 starts one, while
    // 10 of 10 and 5 of 3 do not.
    const InstanceCase cases[] = {
        {1, 1, false}, {10, 2, true}, {10, 9, true}, {10, 10, false}, {3, 5, false}};
    for (const InstanceCase& c : cases) {
        MaxInstances = c.maxInstances;
        Instances = c.running;
        Calls.clear();
        Band->SpeedButton135Click(Band.get());
        const Log expected =
            c.starts ? Log{"start [" + OwnProgramFile() + "] [NewDevodirInstance] in " + ProgramFolder(),
                           "wait 1000"}
                     : Log{"message 1 0 Es wurde bereits die maximale Anzahl an Devodir Instanzen gestartet.|"
                           "Maximale Anzahl: " +
                           std::to_string(c.maxInstances) + " \n"};
        EXPECT_EQ(expected, Calls) << c.maxInstances << " " << c.running;
    }
    // Qt returns null when no override cursor is set, so a cursor set by the command has to be
    // restored after a start as well as after a refusal.
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

} // namespace

namespace {

TEST_F(CommandFixture, TheRealDialogsConfirmationIsWhatGetsStored)
{
    // The dialog as the command shows it; the user confirms what it offers.
    Band->Commands.RunMonitorDialog = MenuBandCommandCalls(Table, nullptr).RunMonitorDialog;
    // Declared before the timer because the timer's callback fills it by reference while the
    // command is still running.
    std::vector<MonitorRecord> offered;
    // The user clicks once the map is drawn.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&offered] {
        // The command creates the dialog itself, so the test has no pointer to it and finds it by
        // type among the top-level windows.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<TNXVMonitorForm*>(widget);
            if (dialog == nullptr || !dialog->isVisible() || dialog->MonitorPanels().empty())
                continue;
            // Copied before the click, because the click ends the dialog that owns this table.
            for (int32_t i = 0; i < dialog->Screens().Count; ++i)
                offered.push_back(dialog->Screens().Entries[static_cast<size_t>(i)]);
            dialog->OkButton->click();
        }
    });
    // The interval of 0 lets the timer fire inside the dialog's own event loop. It has to run
    // before the command is called, since that call returns only after the dialog has ended.
    poll.start(0);
    Answers = {IDNO};
    Band->SpeedButton10Click(Band.get());
    poll.stop();
    ASSERT_FALSE(offered.empty()) << "the dialog was not shown; " << testing::PrintToString(Calls);
    const TIniFile ini(Config.File("zuvor.ini"));
    const int32_t count = ini.ReadInteger("MonitorSettings", "MonitorCount", -1);
    EXPECT_GE(count, 1);
    const int32_t width = ini.ReadInteger("MonitorSettings", "Monitor0->Width", -1);
    // The widths depend on the screens of the machine, so the stored one is compared with what was
    // offered. It may be any entry, as the first screen in use need not be the first in the table.
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [width](const MonitorRecord& r) {
        return r.Width == width;
    })) << width;
    EXPECT_EQ(Log({"box Devodir: " + GetUiText(718)}), Calls);
}

} // namespace
