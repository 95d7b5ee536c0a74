// Running tool ids: the built-in commands on the first menu band, the
// re-selection of the active viewport after them, and the user buttons'
// programs started for real.

#include "ToolWindowSupport.h"

#include "QVProcess_Win32.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using navtest::ToolWindowTest;

namespace {

// Runs tool ids through the window's ExecuteTool and checks what comes out at the other end. The
// ToolDispatch fixture swaps the window's hooks for band handlers, viewport selection and program
// starts with recorders, so its tests compare lists of what would have happened, with no real
// handler or process involved. Ids of the built-in table need a menu band; ids above 8000 take
// their program and parameters from RAZUzoruv.ini, which a test writes before it runs the id.
// ExternalStart leaves the start hook alone, lets a shell script run and waits for the file it
// writes.
struct Command
{
    int32_t tool;
    // Only compared with the pointer the recorder received; the tests do not call through it.
    void (TNEWTOPFORM_R::*handler)(QObject*);
    // True when the active viewport has to be selected again after the handler has run.
    bool reselect;
};

// The expected dispatch, one row per id in ascending order. The flag belongs to the id and not to
// the handler: SpeedButton91Click stands at 920 with true and at 970 with false, so rows must not
// be merged by handler.
const Command Commands[] = {
    {100, &TNEWTOPFORM_R::SpeedButton7Click, true},
    {110, &TNEWTOPFORM_R::SpeedButton55Click, true},
    {120, &TNEWTOPFORM_R::SpeedButton53Click, true},
    {130, &TNEWTOPFORM_R::SpeedButton48Click, true},
    {140, &TNEWTOPFORM_R::SpeedButton51Click, true},
    {150, &TNEWTOPFORM_R::SpeedButton56Click, true},
    {160, &TNEWTOPFORM_R::SpeedButton50Click, true},
    {170, &TNEWTOPFORM_R::SpeedButton47Click, true},
    {180, &TNEWTOPFORM_R::SpeedButton49Click, true},
    {190, &TNEWTOPFORM_R::SpeedButton54Click, true},
    {200, &TNEWTOPFORM_R::SpeedButton52Click, true},
    {210, &TNEWTOPFORM_R::BlendClick, false},
    {220, &TNEWTOPFORM_R::SpeedButton21Click, true},
    {250, &TNEWTOPFORM_R::SpeedButton17Click, false},
    {260, &TNEWTOPFORM_R::SpeedButton59Click, true},
    {270, &TNEWTOPFORM_R::SpeedButton58Click, false},
    {280, &TNEWTOPFORM_R::SpeedButton15Click, false},
    {300, &TNEWTOPFORM_R::SpeedButton12Click, true},
    {310, &TNEWTOPFORM_R::SpeedButton20Click, false},
    {320, &TNEWTOPFORM_R::SpeedButton31Click, true},
    {340, &TNEWTOPFORM_R::SpeedButton13Click, false},
    {350, &TNEWTOPFORM_R::MainButLUT2Click, true},
    {370, &TNEWTOPFORM_R::SpeedButton25Click, false},
    {380, &TNEWTOPFORM_R::SpeedButton24Click, false},
    {390, &TNEWTOPFORM_R::SpeedButton10Click, false},
    {400, &TNEWTOPFORM_R::SpeedButton44Click, true},
    {410, &TNEWTOPFORM_R::SpeedButton32Click, true},
    {420, &TNEWTOPFORM_R::SpeedButton27Click, false},
    {430, &TNEWTOPFORM_R::SpeedButton26Click, false},
    {460, &TNEWTOPFORM_R::SpeedButton33Click, true},
    {470, &TNEWTOPFORM_R::SpeedButton3Click, true},
    {480, &TNEWTOPFORM_R::SpeedButton45Click, false},
    {490, &TNEWTOPFORM_R::SpeedButton11Click, false},
    {500, &TNEWTOPFORM_R::SpeedButton61Click, true},
    {510, &TNEWTOPFORM_R::SpeedButton22Click, false},
    {520, &TNEWTOPFORM_R::SpeedButton35Click, true},
    {530, &TNEWTOPFORM_R::SpeedButton75Click, false},
    {550, &TNEWTOPFORM_R::SpeedButton41Click, true},
    {560, &TNEWTOPFORM_R::SpeedButton40Click, true},
    {570, &TNEWTOPFORM_R::SpeedButton42Click, true},
    {590, &TNEWTOPFORM_R::SpeedButton43Click, true},
    {610, &TNEWTOPFORM_R::SpeedButton89Click, true},
    {620, &TNEWTOPFORM_R::SpeedButton90Click, false},
    {650, &TNEWTOPFORM_R::SpeedButton78Click, true},
    {680, &TNEWTOPFORM_R::SpeedButton79Click, true},
    {700, &TNEWTOPFORM_R::SpeedButton82Click, false},
    {710, &TNEWTOPFORM_R::SpeedButton83Click, false},
    {720, &TNEWTOPFORM_R::SpeedButton76Click, false},
    {730, &TNEWTOPFORM_R::SpeedButton84Click, true},
    {740, &TNEWTOPFORM_R::SpeedButton85Click, true},
    {760, &TNEWTOPFORM_R::SpeedButton116Click, false},
    {770, &TNEWTOPFORM_R::SpeedButton18Click, true},
    {780, &TNEWTOPFORM_R::SpeedButton66Click, true},
    {810, &TNEWTOPFORM_R::SpeedButton71Click, true},
    {880, &TNEWTOPFORM_R::SpeedButton87Click, false},
    {900, &TNEWTOPFORM_R::SpeedButton92Click, false},
    {910, &TNEWTOPFORM_R::SpeedButton93Click, false},
    {920, &TNEWTOPFORM_R::SpeedButton91Click, true},
    {930, &TNEWTOPFORM_R::SpeedButton94Click, false},
    {950, &TNEWTOPFORM_R::SpeedButton95Click, false},
    {960, &TNEWTOPFORM_R::SpeedButton96Click, false},
    {970, &TNEWTOPFORM_R::SpeedButton91Click, false},
    {980, &TNEWTOPFORM_R::SpeedButton97Click, false},
    {990, &TNEWTOPFORM_R::Mammo4Click, false},
    {1000, &TNEWTOPFORM_R::MammoCCClick, false},
    {1010, &TNEWTOPFORM_R::MammoMLOClick, false},
    {1020, &TNEWTOPFORM_R::MammoNextClick, false},
    {1030, &TNEWTOPFORM_R::MammoCC100Click, false},
    {1040, &TNEWTOPFORM_R::MammoMLO100Click, false},
    {1050, &TNEWTOPFORM_R::Hangung_SaveClick, false},
    {1060, &TNEWTOPFORM_R::Hangung_ShowClick, false},
    {1070, &TNEWTOPFORM_R::Mammo_VAAV_CC_MLOClick, false},
    {1080, &TNEWTOPFORM_R::MammoPrevClick, false},
    {1090, &TNEWTOPFORM_R::SpeedButton113Click, false},
    {1100, &TNEWTOPFORM_R::SpeedButton112Click, false},
    {1140, &TNEWTOPFORM_R::SpeedButton98Click, false},
    {1150, &TNEWTOPFORM_R::SpeedButton99Click, false},
    {1160, &TNEWTOPFORM_R::SpeedButton101Click, false},
    {1170, &TNEWTOPFORM_R::SpeedButton100Click, false},
    {1180, &TNEWTOPFORM_R::SpeedButton110Click, false},
    {1200, &TNEWTOPFORM_R::SpeedButton115Click, false},
    {1260, &TNEWTOPFORM_R::SpeedButton117Click, false},
    {1270, &TNEWTOPFORM_R::SpeedButton118Click, false},
    {1280, &TNEWTOPFORM_R::SpeedButton119Click, false},
    {1290, &TNEWTOPFORM_R::SpeedButton120Click, true},
    {1300, &TNEWTOPFORM_R::SpeedButton121Click, false},
    {1310, &TNEWTOPFORM_R::SpeedButton122Click, false},
    {1320, &TNEWTOPFORM_R::SpeedButton123Click, false},
    {1330, &TNEWTOPFORM_R::Mammo_VA_CC_RClick, false},
    {1340, &TNEWTOPFORM_R::Mammo_VA_CC_LClick, false},
    {1350, &TNEWTOPFORM_R::Mammo_VA_MLO_RClick, false},
    {1360, &TNEWTOPFORM_R::Mammo_VA_MLO_LClick, false},
    {1370, &TNEWTOPFORM_R::SpeedButton124Click, false},
    {1380, &TNEWTOPFORM_R::SpeedButton125Click, false},
    {1390, &TNEWTOPFORM_R::SpeedButton126Click, false},
    {1410, &TNEWTOPFORM_R::SpeedButton127Click, false},
    {1420, &TNEWTOPFORM_R::SpeedButton128Click, false},
    {1430, &TNEWTOPFORM_R::SpeedButton129Click, false},
    {1440, &TNEWTOPFORM_R::SpeedButton130Click, true},
    {1450, &TNEWTOPFORM_R::SpeedButton131Click, false},
    {1460, &TNEWTOPFORM_R::SpeedButton133Click, false},
    {1470, &TNEWTOPFORM_R::SpeedButton132Click, false},
    {1480, &TNEWTOPFORM_R::SpeedButton134Click, false},
    {1490, &TNEWTOPFORM_R::SpeedButton135Click, false},
    {1500, &TNEWTOPFORM_R::MammoMLOCCRClick, false},
    {1510, &TNEWTOPFORM_R::MammoMLOCCLClick, false},
    {1520, &TNEWTOPFORM_R::SpeedButton138Click, false},
    {1530, &TNEWTOPFORM_R::SpeedButton139Click, false},
    {1540, &TNEWTOPFORM_R::SpeedButton140Click, false},
    {1550, &TNEWTOPFORM_R::SpeedButton141Click, true},
};

class ToolDispatch : public ToolWindowTest
{
protected:
    ToolDispatch()
    {
        // Takes note of the call without running the handler, so a test needs no images or open
        // series. One call adds an entry to each of the three lists, which keeps handlers[i] and
        // bands[i] about the same call.
        window->RunBandHandlerCall = [this](TNEWTOPFORM_R* on, void (TNEWTOPFORM_R::*handler)(QObject*)) {
            events.push_back("handler");
            handlers.push_back(handler);
            bands.push_back(on);
        };
        window->SelectActiveViewportCall = [this] { events.push_back("refocus"); };
        // Keeps the argument list as it would reach the system and answers -1, so no process is
        // created by the tests of this fixture.
        window->StartDetachedCall = [this](const std::vector<std::string>& argv) -> int64_t {
            events.push_back("start");
            started.push_back(argv);
            return -1;
        };
    }

    // Replaces the whole file. The window already exists when a test calls this, so the tests
    // count on the buttons being read after its construction.
    void WriteButtons(const std::string& text) { devodirtest::writeFile(ConfigFile("RAZUzoruv.ini"), text); }

    // The three recorders share this list, which makes the order between a handler and the
    // re-selection visible, as in "handler", "refocus".
    std::vector<std::string> events;
    std::vector<void (TNEWTOPFORM_R::*)(QObject*)> handlers;
    std::vector<TNEWTOPFORM_R*> bands;
    // One argument list per start, with the program itself at index 0.
    std::vector<std::vector<std::string>> started;
};

// The recorders are emptied for each id, so a second run of a handler or a stray re-selection
// shows up at the id that caused it.
TEST_F(ToolDispatch, EveryBuiltInIdRunsItsHandlerOnceOnTheFirstBandAndReselectsOnlyWhenMarked)
{
    // Pins the size of the table: a row added or dropped by accident fails here, before the loop
    // could pass with fewer ids.
    ASSERT_EQ(std::size(Commands), 110u);
    TNEWTOPFORM_R* first = MakeBand();
    for (const Command& command : Commands) {
        events.clear();
        handlers.clear();
        bands.clear();
        window->ExecuteTool(command.tool);
        // The full list is compared, so the order counts too: a marked id must give the handler
        // first and the re-selection second.
        const std::vector<std::string> expected =
            command.reselect ? std::vector<std::string>{"handler", "refocus"} : std::vector<std::string>{"handler"};
        EXPECT_EQ(events, expected) << command.tool;
        // Has to stop the test on failure, because the next two checks read index 0.
        ASSERT_EQ(handlers.size(), 1u) << command.tool;
        EXPECT_TRUE(handlers[0] == command.handler) << command.tool;
        EXPECT_EQ(bands[0], first) << command.tool;
    }
}

// Guards the one handler that two rows share. If the re-selection were decided by the handler,
// both ids would behave alike; the expected list has three events, two from 920 and one from 970.
TEST_F(ToolDispatch, SameHandlerFor920And970ButOnly920Reselects)
{
    MakeBand();
    window->ExecuteTool(920);
    window->ExecuteTool(970);
    EXPECT_EQ(events, (std::vector<std::string>{"handler", "refocus", "handler"}));
    ASSERT_EQ(handlers.size(), 2u);
    EXPECT_TRUE(handlers[0] == &TNEWTOPFORM_R::SpeedButton91Click);
    EXPECT_TRUE(handlers[1] == &TNEWTOPFORM_R::SpeedButton91Click);
}

// A band exists here, so nothing but the id itself can be the reason that no event is recorded.
TEST_F(ToolDispatch, IdsOutsideTheTableAndNotAbove8000DoNothing)
{
    MakeBand();
    // Exec0 is the key that 8000 would lead to by the rule id minus 8000. With a program behind
    // it, a limit that let 8000 through would leave a "start" event instead of passing unseen.
    WriteButtons("[Buttons]\nExec0=/bin/true\n");
    // The values sit at the edges and in the gaps of the table: 99 just below the first id, 755
    // between 740 and 760, 1555 and 1560 past the last id 1550.
    for (const int32_t tool : {8000, 755, 1555, 0, -1, 99, 1560})
        window->ExecuteTool(tool);
    EXPECT_TRUE(events.empty());
}

TEST_F(ToolDispatch, BeforeTheFirstBandExistsAnIdLogsOneWarning)
{
    // 570 is a valid row of the table and MakeBand was not called, so the missing band is the only
    // reason to ignore it.
    window->ExecuteTool(570);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(log.count("Tool 570 ignored"), 1u);
}

// The button number is the id minus 8000, so 8001 reads Exec1 and Param1. Exec2 is there to show a
// wrong index. No band is made, as a user button starts without one.
TEST_F(ToolDispatch, UserButtonOneReadsExec1AndParam1SplitByTheQuotingRules)
{
    WriteButtons("[Buttons]\nExec1=/bin/echo\nParam1=a \"b c\"\nExec2=/bin/false\n");
    window->ExecuteTool(8001);
    ASSERT_EQ(started.size(), 1u);
    // The quotes group "b c" into one argument and are themselves removed, which gives three
    // entries including the program.
    EXPECT_EQ(started[0], (std::vector<std::string>{"/bin/echo", "a", "b c"}));
}

// Button 5 has parameters but no Exec5 line. The expansion must still be called, exactly once,
// although no program follows.
TEST_F(ToolDispatch, AnEmptyExecRunsTheExpansionOnceOverTheSplitArgumentsAndStartsNothing)
{
    WriteButtons("[Buttons]\nParam5=%PATIENT% \"two three\"\n");
    std::vector<std::vector<std::string>> expansions;
    // Returns the arguments unchanged and keeps a copy. The copy shows that splitting comes before
    // expansion: the hook receives "two three" as one argument and %PATIENT% still unexpanded.
    window->ExpandExternalCallParams = [&](const std::vector<std::string>& arguments) {
        expansions.push_back(arguments);
        return arguments;
    };
    window->ExecuteTool(8005);
    ASSERT_EQ(expansions.size(), 1u);
    EXPECT_EQ(expansions[0], (std::vector<std::string>{"%PATIENT%", "two three"}));
    EXPECT_TRUE(started.empty());
}

// A bare program name must not be resolved against the current folder. The script is executable
// and really lies there, so a lookup that included the folder would start it.
TEST_F(ToolDispatch, AProgramFoundOnlyInTheCurrentFolderIsNotStarted)
{
    devodirtest::TempFolder here("devodir-cwd");
    const std::string name = "devodir-only-here-tool";
    devodirtest::writeFile(here.path() + "/" + name, "#!/bin/sh\nexit 0\n");
    ::chmod((here.path() + "/" + name).c_str(), 0755);
    // The current folder belongs to the whole process. It is put back right after the call and
    // before the checks, so that the following tests do not run inside the temporary folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(here.path());
    WriteButtons("[Buttons]\nExec1=" + name + "\n");
    window->ExecuteTool(8001);
    std::filesystem::current_path(before);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(log.count("program " + name + " not found"), 1u);
}

// The configured entry is not a program in these cases: a web address, a PDF file and a folder.
// Each has to be handed to xdg-open as its single argument.
TEST_F(ToolDispatch, DocumentsFoldersAndAddressesGoToTheDesktopOpenerWithoutParameters)
{
    devodirtest::TempFolder bin("devodir-opener");
    const std::string opener = bin.path() + "/xdg-open";
    devodirtest::writeFile(opener, "#!/bin/sh\nexit 0\n");
    ::chmod(opener.c_str(), 0755);
    const char* path = std::getenv("PATH");
    devodirtest::ScopedEnv onPath("PATH", bin.path() + ":" + (path != nullptr ? path : ""));
    const std::string document = ConfigFile("Befund.pdf");
    devodirtest::writeFile(document, "%PDF-1.4\n");
    const std::string folder = GetConfigDir();
    const std::string cases[] = {"https://pacs.example/viewer?id=1", document, folder};
    for (const std::string& exec : cases) {
        started.clear();
        WriteButtons("[Buttons]\nExec1=" + exec + "\nParam1=a b\n");
        window->ExecuteTool(8001);
        ASSERT_EQ(started.size(), 1u) << exec;
        // Two entries only: "a" and "b" from Param1 must not reach the opener.
        EXPECT_EQ(started[0], (std::vector<std::string>{opener, exec})) << exec;
    }
    // The log runs on over the loop, so three cases leave three messages about the dropped
    // parameters.
    EXPECT_EQ(log.count("parameters of"), 3u);
}

// The real start: a script writes its arguments to a file.
class ExternalStart : public ToolWindowTest
{
protected:
    ExternalStart()
    {
        script = ConfigFile("tool.sh");
        output = ConfigFile("arguments.txt");
        // Writes the number of arguments, then each one in brackets, so blanks inside an argument
        // can be told from a split. The text goes to a .part file that is then renamed within the
        // same folder; a reader that sees the output file therefore sees it complete.
        devodirtest::writeFile(script, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \"" +
                                           output + ".part\" && mv \"" + output + ".part\" \"" + output + "\"\n");
        ::chmod(script.c_str(), 0755);
    }

    // The script's output once it appeared ("" when it never did).
    std::string WaitForOutput()
    {
        // Events are processed while waiting, so work of the window that depends on the event loop
        // can go on. The bound keeps a script that never ran from hanging the test.
        QElapsedTimer clock;
        clock.start();
        while (!std::filesystem::exists(output) && clock.elapsed() < devodirtest::WaitBound.count() * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return std::filesystem::exists(output) ? devodirtest::readFile(output) : std::string();
    }

    // True once no child of this process is left, reaped or not.
    static bool NoChildLeft()
    {
        // Sleeps in steps of 20 ms and processes no events, so a child that only the event loop
        // would reap stays listed until the time is up.
        QElapsedTimer clock;
        clock.start();
        while (!GetChildProcesses(::getpid()).empty() && clock.elapsed() < devodirtest::WaitBound.count() * 1000)
            ::usleep(20000);
        return GetChildProcesses(::getpid()).empty();
    }

    std::string script;
    // Its existence is the signal that the script has finished writing, so a test must not create
    // it beforehand.
    std::string output;
};

TEST_F(ExternalStart, TheScriptGetsTwoArgumentsAndLeavesNoZombie)
{
    devodirtest::writeFile(ConfigFile("RAZUzoruv.ini"), "[Buttons]\nExec1=" + script + "\nParam1=a \"b c\"\n");
    window->ExecuteTool(8001);
    // "2" is the argument count; "b c" arrives in one pair of brackets because it was quoted in
    // Param1.
    EXPECT_EQ(WaitForOutput(), "2\n[a]\n[b c]\n");
    EXPECT_TRUE(NoChildLeft());
}

// The values are put in after Param1 has been split, so a blank or a quote inside a value can
// neither divide an argument nor open a quoted part.
TEST_F(ExternalStart, AnExpandedValueWithABlankAndAQuoteStaysOneArgument)
{
    devodirtest::writeFile(ConfigFile("RAZUzoruv.ini"), "[Buttons]\nExec1=" + script + "\nParam1=%NAME% z\n");
    // Takes the list by value and changes its own copy. Only an argument that equals %NAME% as a
    // whole is replaced.
    window->ExpandExternalCallParams = [](std::vector<std::string> arguments) {
        for (std::string& argument : arguments)
            if (argument == "%NAME%")
                argument = "M\xc3\xbcller \"x";
        return arguments;
    };
    window->ExecuteTool(8001);
    // Still two arguments: the unpaired quote comes through as plain text and "z" stays separate.
    EXPECT_EQ(WaitForOutput(), "2\n[M\xc3\xbcller \"x]\n[z]\n");
    EXPECT_TRUE(NoChildLeft());
}

} // namespace
