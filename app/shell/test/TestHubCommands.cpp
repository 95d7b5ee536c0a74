// The hub's table of command texts, copy-data kinds and messages: each reaches
// the operation it names with the argument it gives.

#include "TestShellSupport.h"

#include "HubMessages.h"
#include "OutputDebugString.h"
#include "SettingsGlobals.h"
#include "TIniFile.h"

#include <gmock/gmock.h>

using namespace shelltest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// One row of the command table: the text to send, the two global switches it is sent under, and
// the full list of calls that must be recorded, in order. The name becomes part of the generated
// test name, so it has to be unique in the table and may hold only letters, digits and
// underscores.
struct CommandCase {
    const char* name;
    std::string text;
    bool useDatabase;
    bool textQueueReady;
    std::vector<std::string> expected;
};

// GoogleTest finds this overload through the namespace of the type and uses it when it reports a
// failing case. Without it the struct would be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

class HubCommandTest : public ::testing::TestWithParam<CommandCase>
{
protected:
    // Members are built in the order of declaration and destroyed in reverse, so the controller
    // lives entirely inside the isolated environment. Keep the environment first.
    IsolatedEnvironment environment;
    RecordingController controller;
};

TEST_P(HubCommandTest, ReachesTheNamedOperation)
{
    // Settings are globals that outlive a single case, so each run assigns the ones it depends on
    // before it sends anything. UpServer must not be empty here: with an empty one, a text command
    // first derives the portal address from the call and opens a browser tab, which would add
    // calls to the text rows.
    const CommandCase& c = GetParam();
    UseDatabase = c.useDatabase;
    TextQueueReady = c.textQueueReady;
    UpServer = "https://portal.example/";
    MonitorCount = 1;

    controller.sendCommand(c.text);

    // The match is exact in number and order, so a surplus call fails the case just as a missing
    // one does.
    EXPECT_THAT(controller.calls, ElementsAreArray(c.expected));
}

// Leads every row, because a text sent with sendCommand raises the hub before its keyword is
// looked at, even when the keyword is unknown or cut short. The text command raises it a second
// time itself, hence the doubled entry in its rows.
const std::string Front = "BringToFront";

INSTANTIATE_TEST_SUITE_P(
    Commands, HubCommandTest,
    ::testing::Values(
        CommandCase{"path", "zuvor://path:/data/in/study 1", false, false,
                    {Front, "AddNewDirectory(/data/in/study 1)"}},
        CommandCase{"PathUpperCaseOtherPrefix", "zuvor:\\\\PATH:/data/in/study 1", false, false,
                    {Front, "AddNewDirectory(/data/in/study 1)"}},
        CommandCase{"pathEmptyArgument", "zuvor://path:", false, false, {Front, "AddNewDirectory()"}},
        CommandCase{"queu", "zuvor://queu:3 von 7", false, false, {Front, "SetDownloadLabel(DOWNLOAD_QUEUE,3 von 7)"}},
        CommandCase{"f1o2", "zuvor://f1o2:12", false, false, {Front, "SetDownloadLabel(DOWNLOAD_OF,12)"}},
        CommandCase{"trem", "zuvor://trem:00:42", false, false, {Front, "SetDownloadLabel(DOWNLOAD_REMAIN,00:42)"}},
        CommandCase{"cspe", "zuvor://cspe:1,2 MB/s", false, false, {Front, "SetDownloadLabel(DOWN_SPEED,1,2 MB/s)"}},
        CommandCase{"dsta", "zuvor://dsta:Studie geladen", false, false, {Front, "AddDownloadLine(Studie geladen)"}},
        CommandCase{"fdon", "zuvor://fdon:57.9", false, false,
                    {Front, "SetDownloadGauge(GAU_FILE,57,57.9%%)", "StoreDownloadProgress(57.9)"}},
        CommandCase{"fdonNoNumber", "zuvor://fdon:57,9x", false, false, {Front, "StoreDownloadProgress(57,9x)"}},
        CommandCase{"prem", "zuvor://prem:99.99", false, false, {Front, "SetDownloadGauge(GAU_COMPL,99,99.99%%)"}},
        CommandCase{"textBeforeStartUpEnds", "zuvor://text:zuvor://study/1", false, false, {Front, Front}},
        CommandCase{"textAfterStartUp", "zuvor://text:zuvor://study/1", false, true,
                    {Front, Front, "DownloadStudyIndex(zuvor://study/1)"}},
        CommandCase{"down_show", "zuvor://down_show", false, false, {Front, "CentreDownloadPanel", "ShowDownloadPanel"}},
        CommandCase{"down_showDatabase", "zuvor://down_show", true, false, {Front, "CentreDownloadPanel"}},
        CommandCase{"down_hide", "zuvor://DOWN_HIDE", false, false, {Front, "AddDownloadLine()", "HideDownloadPanel"}},
        CommandCase{"mess", "zuvor://mess:Server antwortet nicht", false, false,
                    {Front, "ShowServerMessage(0,3,Server antwortet nicht,Keine weiteren Informationen)"}},
        CommandCase{"webfNoDatabase", "zuvor://webf:/portal/calls/a.call", false, false,
                    {Front, "ReadStudyIndex(/portal/calls/a.call)"}},
        CommandCase{"webfIndexDownload", "zuvor://webf:/portal/calls/Offline_a.call", true, false,
                    {Front, "ReadStudyIndex(/portal/calls/Offline_a.call)", "ShowDownloadsPage", "CentreDownloadPanel",
                     "ShowDownloadPanel"}},
        CommandCase{"shorterThanACommand", "zuvor://pat", false, false, {Front}},
        CommandCase{"unknownCommand", "zuvor://abcd:x", false, false, {Front}},
        CommandCase{"notACommandAtAll", "a", false, false, {Front}}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

class HubTest : public ::testing::Test
{
protected:
    // Baseline for the single tests: no database, no disc, a known portal address and one monitor.
    // A test that needs something else overrides it after this has run, so an assignment in a test
    // body is a deliberate departure.
    void SetUp() override
    {
        UseDatabase = false;
        DiscMode = false;
        UpServer = "https://portal.example/";
        MonitorCount = 1;
    }
    IsolatedEnvironment environment;
    RecordingController controller;
};

// One row of the copy-data table. The kind is the number that the sender puts beside the bytes,
// and it alone selects the receiver, since each row sends the same text.
struct CopyDataCase {
    const char* name;
    uint32_t kind;
    std::vector<std::string> expected;
};

class HubCopyDataTest : public ::testing::TestWithParam<CopyDataCase>
{
protected:
    IsolatedEnvironment environment;
    RecordingController controller;
};

TEST_P(HubCopyDataTest, KindDecidesTheReceiver)
{
    const CopyDataCase& c = GetParam();
    std::vector<std::string> boxes;
    // The hook takes the place of the real dialog, which would wait for a click and stall the run.
    // It notes text, caption and flags in the same style as the recorded calls and answers as if
    // OK had been pressed.
    Application->MessageBoxHook = [&](const TQVString& text, const TQVString& caption, uint32_t flags) {
        boxes.push_back("MessageBox(" + text + "," + caption + "," + std::to_string(flags) + ")");
        return IDOK;
    };
    // The explicit length keeps the terminating NUL in the data: seven characters and the NUL make
    // 8 bytes. Without the count, the std::string would end before it. The expected texts show
    // that the NUL is not passed on to the receiver.
    controller.sendCopyData(c.kind, std::string("Zeile 1\0", 8));
    // The hook refers to the local vector and Application outlives this test, so it has to be
    // taken off before the vector goes out of scope.
    Application->MessageBoxHook = nullptr;
    // Boxes join the recorded calls, so a single comparison also catches a kind that opens a box
    // and reaches a receiver as well.
    for (const std::string& box : boxes)
        controller.calls.push_back(box);
    EXPECT_THAT(controller.calls, ElementsAreArray(c.expected));
}

// Three large values select fixed receivers; other kinds are event numbers, of which only the low
// 16 bits count. 0x00120045 therefore arrives as 0x0045, which is 69, and the upper part 0x0012 is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HubCopyDataTest,
    ::testing::Values(CopyDataCase{"StatusLine", 0xFFFFFFFFu, {"AddConnectionStatusLine(Zeile 1)"}},
                      CopyDataCase{"MessageBox", 0xFF000000u, {"MessageBox(Zeile 1,,0)"}},
                      CopyDataCase{"TransferStatus", 0xFFFF0000u, {"UpdateMoveMonitorRow(Zeile 1)"}},
                      CopyDataCase{"Event60", 60u, {"ReceiveEvent(60,Zeile 1)"}},
                      CopyDataCase{"EventKeyIsLow16Bits", 0x00120045u, {"ReceiveEvent(69,Zeile 1)"}}),
    [](const ::testing::TestParamInfo<CopyDataCase>& info) { return std::string(info.param.name); });

TEST_F(HubTest, StatusLineWithoutStatusWindowGoesNowhere)
{
    // The same kind reaches AddConnectionStatusLine in the table above. With no window to write
    // to, the line is dropped and no other receiver gets it instead.
    controller.statusWindowExists = false;
    controller.sendCopyData(0xFFFFFFFFu, std::string("x\0", 2));
    EXPECT_TRUE(controller.calls.empty());
}

TEST_F(HubTest, CopyDataTextWithoutNulIsReadByItsByteCount)
{
    // The bytes beyond cbData belong to the sender; they must not be read.
    const std::string buffer = "zuvor://path:/abcXYZ";
    // Built by hand because the byte count must be smaller than the buffer. Kind 0 marks a command
    // text. The buffer has 20 characters, so cbData is 17 and the text ends with "/abc"; reading
    // on to the NUL would give "/abcXYZ".
    COPYDATASTRUCT record;
    record.dwData = 0;
    record.cbData = static_cast<uint32_t>(buffer.size() - 3);
    record.lpData = buffer.data();
    controller.form->WndProc(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    EXPECT_THAT(controller.calls, ElementsAre("BringToFront", "AddNewDirectory(/abc)"));
}

TEST_F(HubTest, CopyDataTextEndsAtItsFirstNul)
{
    // The 18 bytes are 15 of command text, the NUL, and "/b". A reader that trusted the byte count
    // alone would hand on a folder name with a NUL inside it.
    controller.sendCopyData(0, std::string("zuvor://path:/a\0/b", 18));
    EXPECT_THAT(controller.calls, ElementsAre("BringToFront", "AddNewDirectory(/a)"));
}

TEST_F(HubTest, WindowsCodePageTextIsReadAsWindows1252)
{
    // The single byte 0xFC is ü in Windows-1252 but can never occur in valid UTF-8, so the hub has
    // to convert the text instead of passing the bytes through. The count of 20 ends at the final
    // r, so here too the text arrives without a NUL.
    controller.sendCopyData(0, std::string("zuvor://path:/M\xFC" "ller\0", 20));
    EXPECT_THAT(controller.calls, ElementsAre("BringToFront", "AddNewDirectory(/Müller)"));
}

TEST_F(HubTest, PostedCommandTextRunsWithoutBringingToFront)
{
    // Posting only puts a message into the queue; the command runs when messages are pumped, hence
    // the wait. Unlike a text sent as copy data, it leaves the window order alone, so no
    // BringToFront may be recorded.
    ASSERT_TRUE(PostCommandText("zuvor:\\\\queu:5"));
    ASSERT_TRUE(pumpUntil([&] { return !controller.calls.empty(); }));
    EXPECT_THAT(controller.calls, ElementsAre("SetDownloadLabel(DOWNLOAD_QUEUE,5)"));
}

TEST_F(HubTest, CommandTextNumberFromElsewhereIsIgnored)
{
    LogCapture log;
    // The lParam is only a number that has to lead to a text handed over by PostCommandText. No
    // text was posted under this one, so the handler must log and return rather than use the value
    // as an address.
    controller.form->WndProc(WM_KV_COMMAND_TEXT, 0, 0x7FFF1234);
    EXPECT_TRUE(controller.calls.empty());
    EXPECT_NE(log.text().find("Command text message without a posted text ignored"), std::string::npos);
}

TEST_F(HubTest, DragMessagesCarrySignedCoordinates)
{
    // The low word holds x and the high word y: -5 is 0xFFFB and -20 is 0xFFEC, together
    // 0xFFECFFFB. Going through uint16_t first keeps the sign bits of -5 from filling the high
    // word. A handler that read the words as unsigned would report 65531 and 65516, which matters
    // on monitors left of or above the main one.
    const auto packed = static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(-20)) << 16)
                                            | static_cast<uint16_t>(-5));
    for (UINT n : {3344u, 3346u, 3355u, 3356u, 3392u})
        controller.form->WndProc(WM_USER + n, 0, packed);
    EXPECT_THAT(controller.calls,
                ElementsAre("DragOverViewports(-5,-20,3344)", "DragOverViewports(-5,-20,3346)",
                            "DragOverViewports(-5,-20,3355)", "DragOverViewports(-5,-20,3356)",
                            "DragOverViewports(-5,-20,3392)"));
}

TEST_F(HubTest, InstanceMessages)
{
    // A closing instance does not trigger the check at once; it arms a timer of 2000 ms that is
    // off until then.
    EXPECT_FALSE(controller.form->DevodirInstanceCheck->Enabled());
    controller.form->WndProc(WM_KV_INSTANCE_CLOSING, 0, 0);
    EXPECT_TRUE(controller.form->DevodirInstanceCheck->Enabled());
    EXPECT_EQ(controller.form->DevodirInstanceCheck->Interval(), 2000u);
    controller.form->WndProc(WM_KV_INSTANCE_FRONT, 0, 0);
    controller.form->WndProc(WM_ACTIVATEAPP, 1, 0);
    controller.form->WndProc(WM_SIZE, SIZE_MINIMIZED, 0);
    controller.form->WndProc(WM_SIZE, SIZE_RESTORED, 0);
    controller.form->WndProc(WM_KV_EVENT_PENDING, 0, 0);
    // The calls of all the messages are compared as one list, so the order across messages is
    // fixed as well. A new call in one handler shifts everything behind it.
    EXPECT_THAT(controller.calls,
                ElementsAre("CheckLinkOwnership", "NotifyOtherInstances", "CheckLinkOwnership",
                            "NotifyOtherInstances", "CheckLinkOwnership", "DispatchServerEvent"));
}

TEST_F(HubTest, QueryCancelAutoPlayIsAnsweredOne)
{
    // Windows hands out the number of this message at run time by registering its name, so it is
    // held in a field instead of a constant. Zero would mean that the registration failed. The
    // answer 1 tells the shell not to start AutoPlay.
    EXPECT_NE(controller.form->QueryCancelAutoPlayMessage, 0u);
    EXPECT_EQ(controller.form->WndProc(controller.form->QueryCancelAutoPlayMessage, 0, 0), 1);
    EXPECT_TRUE(controller.calls.empty());
}

TEST_F(HubTest, RefreshDrawsThePieOfAShownActiveViewerOnly)
{
    // Three refreshes but one expected drawing: the first finds no active viewer, the second finds
    // one that is not shown, and only the third meets both conditions.
    controller.form->WndProc(WM_KV_REFRESH_ACTIVE_VIEWPORT, 0, 0);
    // No object lies at this address. The code under test may compare the pointer or pass it on,
    // but must ask the controller's callbacks about the viewer; reading through it would crash.
    controller.activeViewport = reinterpret_cast<TFORM_MAIN*>(0x1000);
    controller.viewportShown = false;
    controller.form->WndProc(WM_KV_REFRESH_ACTIVE_VIEWPORT, 0, 0);
    controller.viewportShown = true;
    controller.form->WndProc(WM_KV_REFRESH_ACTIVE_VIEWPORT, 0, 0);
    EXPECT_THAT(controller.calls, ElementsAre("DrawLoadingPie"));
}

TEST_F(HubTest, ConnectionLost)
{
    std::vector<std::string> debug;
    // The sink refers to the local vector, so the previous one has to be put back before the test
    // returns.
    DebugOutputSink previous = SetDebugOutputSink([&](const std::string& text) { debug.push_back(text); });
    // The message is sent in three situations. In database mode with the status window hidden the
    // hub asks whether to reconnect; with the window visible it shows the window and checks the
    // connection there. Outside database mode it writes the trace line and does nothing more.
    UseDatabase = true;
    controller.form->WndProc(WM_KV_CONNECTION_LOST, 0, 0);
    controller.statusWindowVisible = true;
    controller.form->WndProc(WM_KV_CONNECTION_LOST, 0, 0);
    UseDatabase = false;
    controller.form->WndProc(WM_KV_CONNECTION_LOST, 0, 0);
    SetDebugOutputSink(previous);

    const std::string received = " " + std::string(78, '-') + " 3391 received";
    EXPECT_THAT(debug, ElementsAre(received, "shouldReconnect called", received,
                                   "frmConnectionStatus->CheckConnection() called", received));
    EXPECT_THAT(controller.calls, ElementsAre("ShouldReconnect", "ShowConnectionStatus", "CheckConnection"));
}

TEST_F(HubTest, MessageWindowIsCentredOnTheActiveViewersMonitorWhenItExists)
{
    // Monitors count from zero. The viewer on monitor 1 can be followed while there are two
    // monitors; with only one, index 1 no longer exists and the window is given -1 instead.
    controller.activeViewport = reinterpret_cast<TFORM_MAIN*>(0x1000);
    controller.viewportMonitor = 1;
    MonitorCount = 2;
    controller.sendCommand("zuvor://mess:a");
    MonitorCount = 1;
    controller.sendCommand("zuvor://mess:b");
    EXPECT_THAT(controller.calls,
                ElementsAre("BringToFront", "ShowServerMessage(1,3,a,Keine weiteren Informationen)", "BringToFront",
                            "ShowServerMessage(-1,3,b,Keine weiteren Informationen)"));
}

TEST_F(HubTest, TextWithoutPortalAddressTakesItFromTheCall)
{
    // An empty UpServer is what makes the hub derive the address from the call. The port belongs
    // to the address and must survive.
    UpServer = "";
    controller.portalBaseAddress = "https://portal.example:8443/";
    controller.sendCommand("zuvor://text:https://portal.example:8443/call?x=1");

    EXPECT_THAT(controller.calls,
                ElementsAre("BringToFront", "BringToFront", "GetPortalBaseAddress(https://portal.example:8443/call?x=1)",
                            "AddBrowserTab(Webportal,https://portal.example:8443/)"));
    // The derived address has to arrive in the running setting and in the ini file, so that a
    // later start finds it. The call itself is not used up by this: start-up has not ended, so it
    // stays in the queue and no download is recorded.
    EXPECT_EQ(UpServer, "https://portal.example:8443/");
    TIniFile ini(environment.config().file("zuvor.ini"));
    EXPECT_EQ(ini.ReadString("Webportal", "UpServer", ""), "https://portal.example:8443/");
    EXPECT_THAT(std::vector<TQVString>(TextCommandQueue.begin(), TextCommandQueue.end()),
                ElementsAre("https://portal.example:8443/call?x=1"));
}

TEST_F(HubTest, TextInWebPortalModeSetsThePortalBaseBehindTheHost)
{
    // The controller form's own portal base: a host whose name begins with
    // the folder's word still gives the base before the folder.
    controller.form->Calls.GetPortalBaseAddress = [this](const TQVString& call) {
        return controller.form->GetPortalBaseAddress(call);
    };
    // The base is what stands before the folder, with its closing slash. In the first call the
    // folder's word also begins the host name, and a plain search for the word would cut there.
    // The second shows that the letter case of the folder does not matter, the third that a second
    // folder name is accepted and that leading path parts such as "/a/" stay.
    const std::pair<const char*, const char*> cases[] = {
        {"http://zuvor-portal/zuvor/calls/c1.txt", "http://zuvor-portal/"},
        {"http://h:8080/ZUVOR/kv/x.txt", "http://h:8080/"},
        {"https://h/a/pralune/x", "https://h/a/"},
    };
    for (const auto& [call, base] : cases) {
        SCOPED_TRACE(call);
        UseDatabase = false;
        // Each round has to start without an address, otherwise the one found in the round before
        // would be kept and nothing derived.
        UpServer = "";
        controller.calls.clear();
        controller.sendCommand(std::string("zuvor://TEXT:") + call);
        EXPECT_EQ(UpServer, base);
        EXPECT_THAT(controller.calls, ::testing::Contains("AddBrowserTab(Webportal," + std::string(base) + ")"));
        TIniFile ini(environment.config().file("zuvor.ini"));
        EXPECT_EQ(ini.ReadString("Webportal", "UpServer", ""), base);
    }
    // Neither folder: UpServer stays empty and no tab opens.
    UpServer = "";
    controller.calls.clear();
    controller.sendCommand("zuvor://TEXT:http://portal/other/x.txt");
    EXPECT_EQ(UpServer, "");
    EXPECT_THAT(controller.calls, ::testing::Not(::testing::Contains(::testing::StartsWith("AddBrowserTab"))));
}

TEST_F(HubTest, WebPortalCallFileOfAStudyIsProcessedAndRemoved)
{
    UseDatabase = true;
    // The call file is looked for in BaseDir under the last part of the address, here "a.call",
    // whatever server and path stand before it. That bare name is also what ProcessCallFile
    // receives.
    BaseDir = environment.temp().path();
    writeFile(environment.temp().file("a.call"), "studyid:1\n");
    controller.callStudyId = "1";
    controller.sendCommand("zuvor://webf:https://portal.example/calls/a.call");
    EXPECT_THAT(controller.calls, ElementsAre("BringToFront", "ProcessCallFile(a.call)"));
    EXPECT_FALSE(std::filesystem::exists(environment.temp().file("a.call")));
}

TEST_F(HubTest, WebPortalCallFileWithoutNameRemovesNothing)
{
    UseDatabase = true;
    // BaseDir lies one level below the temporary folder because the name ".." leads to its parent.
    // Should the removal ever follow that name, it would hit only files this test has made itself.
    BaseDir = environment.temp().path() + "/base";
    std::filesystem::create_directory(std::string(BaseDir));
    // The folder, a call file in it and one beside it are all kept.
    writeFile(std::string(BaseDir) + "/b.call", "studyid:1\n");
    writeFile(environment.temp().file("a.call"), "studyid:1\n");
    controller.callStudyId = "1";
    LogCapture log(QV_LOG_WARN);
    controller.sendCommand("zuvor://webf:https://portal.example/calls/..");
    // The unusable name still reaches ProcessCallFile; it is the removal that refuses it, with
    // exactly one warning.
    EXPECT_THAT(controller.calls, ElementsAre("BringToFront", "ProcessCallFile(..)"));
    EXPECT_EQ(log.count("Call file not removed: unusable name \"..\""), 1u) << log.text();
    EXPECT_TRUE(std::filesystem::is_directory(std::string(BaseDir)));
    EXPECT_EQ(readFile(std::string(BaseDir) + "/b.call"), "studyid:1\n");
    EXPECT_EQ(readFile(environment.temp().file("a.call")), "studyid:1\n");
}

// The download thread writes the progress numbers in the user's notation:
// under German settings "57,90" moves the bar as "57.90" does.
TEST(HubGermanProgress, LocaleDecimalSignMovesTheBars)
{
    ASSERT_TRUE(devodirtest::SetupGermanLocale());
    std::string output;
    // The locale comes from environment variables read at process start, so the check runs in a
    // child process and the other tests keep their own locale. The child is picked by its full
    // name, which must be changed here whenever the test below is renamed.
    EXPECT_EQ(devodirtest::RunTestsInChild("HubGermanProgress.DISABLED_Child",
                                           {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}, output),
              0)
        << output;
}

// The DISABLED_ prefix keeps an ordinary run from executing the body under the wrong locale; the
// test above starts it on purpose.
TEST(HubGermanProgress, DISABLED_Child)
{
    IsolatedEnvironment environment;
    RecordingController controller;
    UseDatabase = false;
    MonitorCount = 1;
    // Comma and point must both be read as the decimal sign here: "57,90" gives 57, "100,00" gives
    // 100 and "12.50" gives 12. The label repeats the text as it was sent, and only FDON stores
    // the progress as well.
    controller.sendCommand("zuvor:\\\\FDON:57,90");
    controller.sendCommand("zuvor:\\\\PREM:100,00");
    controller.sendCommand("zuvor:\\\\PREM:12.50");
    EXPECT_THAT(controller.calls, ElementsAre(Front, "SetDownloadGauge(GAU_FILE,57,57,90%%)", "StoreDownloadProgress(57,90)",
                                              Front, "SetDownloadGauge(GAU_COMPL,100,100,00%%)", Front,
                                              "SetDownloadGauge(GAU_COMPL,12,12.50%%)"));
}

} // namespace
