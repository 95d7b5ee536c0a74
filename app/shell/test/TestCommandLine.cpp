// The command line at the end of the start: call addresses and switches,
// what is imported or opened, and the wait for the "DEFAULT" server.

#include "DevodirTestSupport.h"
#include "TestStartupSupport.h"

#include "QVIODServer.h"
#include "QVLanguage.h"

#include <gtest/gtest.h>

using namespace shelltest;
using namespace startuptest;

namespace {

// What the table's texts stand for: "%dir" an existing folder, "%missing" a
// folder that does not exist, "%archive" the archive folder.
struct CommandLineCase
{
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> parameters;
    // The ImportFolder expected afterwards. For "open" it is also the text handed to
    // DownloadStudyIndex, for an import the folder that is scanned.
    const char* importFolder;
    bool urlCall;
    bool textCall;
    // "open", "import" or "none".
    const char* action;
    // The message box shown: "" none, "%506" the error box with text 506 of
    // the text table, else the box as "[caption] text icon".
    const char* box;
};

// Runs one table row per test. Calls to open a study end in opened instead of starting a download,
// and the other calls are read from the fixture's own record.
class CommandLineTest : public ::testing::TestWithParam<CommandLineCase>
{
protected:
    CommandLineTest()
    {
        WriteMainSettings(fixture.environment.config(), {"[ViewerSettings]", "UseDatabase=0", "KVHttpPort=0"});
        fixture.controller.form->Calls.DownloadStudyIndex = [this](const TQVString& call) {
            opened.push_back(call);
        };
    }

    // Replaces the first occurrence of each mark and leaves other text alone, so "PATH:%missing"
    // becomes "PATH:" plus the temporary folder's path and "/missing". Nothing creates that
    // subfolder. "%506" is no mark and passes through unchanged.
    std::string expand(std::string text) const
    {
        const std::pair<std::string, std::string> marks[] = {
            {"%dir", folder.path()}, {"%missing", folder.path() + "/missing"}, {"%archive", DefaultArchiveFolder()}};
        for (const auto& [mark, value] : marks) {
            const size_t at = text.find(mark);
            if (at != std::string::npos)
                text.replace(at, mark.size(), value);
        }
        return text;
    }

    StartupFixture fixture;
    TempFolder folder;
    std::vector<std::string> opened;
};

TEST_P(CommandLineTest, ImportsOrOpensWhatTheParametersSay)
{
    const CommandLineCase& c = GetParam();
    for (const std::string& parameter : c.parameters)
        fixture.parameters.push_back(expand(parameter));
    TStartScreen& screen = fixture.makeScreen();
    // Set after the screen is made and right before the call, so that no server is waited for.
    UseDatabase = false;

    screen.HandleCommandLine();

    EXPECT_EQ(ImportFolder, expand(c.importFolder));
    EXPECT_EQ(UrlCall, c.urlCall);
    EXPECT_EQ(TextCall, c.textCall);
    // Opening and importing exclude each other: each branch also checks that the other action did
    // not happen. The whole call list is compared, so a second scan or an extra call fails too.
    const std::string action = c.action;
    if (action == "open") {
        EXPECT_EQ(opened, std::vector<std::string>{expand(c.importFolder)});
        EXPECT_TRUE(fixture.calls_.empty());
    } else {
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(fixture.calls_, std::vector<std::string>{"ScanImportFolder(" + expand(c.importFolder) + ")"});
    }
    ASSERT_NE(TextTable, nullptr);
    const std::string text506 = TextTable->GetText(506);
    // Without a real text 506, the comparison of the error box below would prove nothing.
    EXPECT_NE(text506, "???");
    const std::string box = c.box;
    // An empty box expects no message at all. Otherwise exactly one is expected, with the icon
    // number 16 at its end.
    const std::vector<std::string> boxes =
        box.empty() ? std::vector<std::string>{}
                    : std::vector<std::string>{box == "%506" ? "[Fehler] " + text506 + " 16" : expand(box)};
    EXPECT_EQ(fixture.messageBoxes, boxes);
}

// The rows also fix how parameters combine. Commands and switches match in any case, while the
// text after them keeps its own. A missing folder gives "Bad", which is still passed to the scan.
// Since a missing folder followed by an existing one shows no box, the folder is judged only after
// the last switch is read. A call address beats a later PATH switch, and an empty parameter hides
// everything behind it.
INSTANTIATE_TEST_SUITE_P(
    Parameters, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"None", {}, "%archive", false, false, "import", ""},
        CommandLineCase{"TextInCapitals", {"ZUVOR://TEXT:https://portal/study?id=7"}, "https://portal/study?id=7",
                        true, true, "open", ""},
        CommandLineCase{"TextInLowerCase", {"zuvor://text:abc"}, "abc", true, true, "open", ""},
        CommandLineCase{"Run1ImportsTheArchive", {"zuvor://run1:whatever"}, "%archive", true, false, "import", ""},
        CommandLineCase{"PathCommand", {"zuvor://path:/daten/Müller"}, "/daten/Müller", true, false, "import", ""},
        CommandLineCase{"UnknownCommandShowsText506", {"zuvor://open:abc"}, "%archive", true, false, "import", "%506"},
        CommandLineCase{"PathSwitchWithAFolder", {"PATH:%dir"}, "%dir", false, false, "import", ""},
        CommandLineCase{"PathSwitchInAnyCase", {"path=%dir"}, "%dir", false, false, "import", ""},
        CommandLineCase{"PathSwitchWithAMissingFolder", {"PATH:%missing"}, "Bad", false, false, "import",
                        "[Devodir - Fehler] Verzeichnis nicht gefunden:  %missing 16"},
        CommandLineCase{"PathSwitchAfterACallAddressIsIgnored", {"zuvor://path:/a", "PATH:%dir"}, "/a", true, false,
                        "import", ""},
        CommandLineCase{"OtherSwitchesHaveNoEffect", {"DBUG:1", "VIEW:x", "ABCD:y"}, "%archive", false, false, "import",
                        ""},
        CommandLineCase{"TheLastPathSwitchWins", {"PATH:%missing", "PATH:%dir"}, "%dir", false, false, "import", ""},
        CommandLineCase{"TheWalkEndsAtAnEmptyParameter", {"DBUG:1", "", "PATH:%dir"}, "%archive", false, false,
                        "import", ""}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// The same set-up without a table, for tests that prepare or check further program state.
class CommandLineStateTest : public ::testing::Test
{
protected:
    CommandLineStateTest()
    {
        WriteMainSettings(fixture.environment.config(), {"[ViewerSettings]", "UseDatabase=0", "KVHttpPort=0"});
        fixture.controller.form->Calls.DownloadStudyIndex = [this](const TQVString& call) {
            opened.push_back(call);
        };
    }

    StartupFixture fixture;
    std::vector<std::string> opened;
};

TEST_F(CommandLineStateTest, ACallAddressLoadsTheFolderListOfTheDownloads)
{
    fixture.parameters = {"zuvor://run1:"};
    TStartScreen& screen = fixture.makeScreen();
    std::filesystem::create_directories(std::string(BaseDir));
    // The old entry must vanish, as the file replaces the list instead of adding to it. The line
    // end after the second path must not yield an empty third entry.
    writeFile(BaseDir + "/dirs.txt", "/daten/a\r\n/daten/b\r\n");
    fixture.controller.form->WebPortalLoadList = {"old"};
    UseDatabase = false;
    screen.HandleCommandLine();
    EXPECT_EQ(fixture.controller.form->WebPortalLoadList, (std::vector<TQVString>{"/daten/a", "/daten/b"}));
}

TEST_F(CommandLineStateTest, TheSwitchTalvOnlyChangesTheName)
{
    fixture.parameters = {"TALV:1"};
    TStartScreen& screen = fixture.makeScreen();
    UseDatabase = false;
    screen.HandleCommandLine();
    EXPECT_EQ(ImagingLibraryName, ImagingLibraryNameAlternative);
    // The switch leaves the import alone: the archive is scanned as if no parameter were given.
    EXPECT_EQ(fixture.calls_, std::vector<std::string>{"ScanImportFolder(" + DefaultArchiveFolder() + ")"});
}

TEST_F(CommandLineStateTest, InDatabaseModeTheDefaultServerIsAwaited)
{
    class Control : public QVControlConnection
    {
    public:
        // Reports no connection twice and a connection from the third poll on, so the wait has to
        // ask again.
        bool isConnected() override { return ++polls >= 3; }
        int polls = 0;
    };
    class Data : public QVDataConnection
    {
    public:
        // Connected from the start, so the control connection alone decides how long the wait
        // lasts.
        bool isConnected() override { return true; }
    };
    Control control;
    Data data;
    QVIODServer server;
    server.name = "Default";
    // Both connections and the server are locals of this test, so the server must be taken out of
    // the global list before the test ends.
    server.controlConnection = devodirtest::unowned(control);
    server.dataConnection = devodirtest::unowned(data);
    AddIODServer(&server);

    fixture.parameters = {"zuvor://text:abc"};
    TStartScreen& screen = fixture.makeScreen();
    UseDatabase = true;
    screen.HandleCommandLine();
    UseDatabase = false;
    RemoveIODServer("Default");

    // Three polls show that the wait ends at the first connected answer and asks no more
    // afterwards.
    EXPECT_EQ(control.polls, 3);
    EXPECT_EQ(opened, std::vector<std::string>{"abc"});
}

TEST_F(CommandLineStateTest, AClosingProgramEndsTheWaitAndAsksToEnd)
{
    // With no such server left from another test, only StopFlag can end the wait.
    RemoveIODServer("Default");
    fixture.parameters = {"zuvor://text:abc"};
    TStartScreen& screen = fixture.makeScreen();
    UseDatabase = true;
    StopFlag = true;
    screen.HandleCommandLine();
    UseDatabase = false;
    EXPECT_EQ(fixture.calls_, std::vector<std::string>{"TerminateApplication"});
    // The text call is still opened after the request to end; the stopped wait does not drop it.
    EXPECT_EQ(opened, std::vector<std::string>{"abc"});
}

} // namespace
