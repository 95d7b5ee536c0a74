// The hub's two work queues: re-entrant commands queue behind the running
// loop, a failing entry is dropped without blocking the ones behind it, and
// study calls wait for the start-up and for the "DEFAULT" server.

#include "DevodirTestSupport.h"
#include "TestShellSupport.h"

#include "QVIODServer.h"
#include "SettingsGlobals.h"
#include "VclException.h"

#include <gmock/gmock.h>

using namespace shelltest;
using ::testing::ElementsAre;

namespace {

class HubQueueTest : public ::testing::Test
{
protected:
    // With an address already set, a study call goes straight to the queue and no portal lookup or
    // browser tab mixes into the recorded calls. A test that needs the start-up to be over sets
    // TextQueueReady itself.
    void SetUp() override
    {
        UseDatabase = false;
        UpServer = "https://portal.example/";
    }
    IsolatedEnvironment environment;
    RecordingController controller;
};

// Drops the window raising that comes with each sent command and keeps the remaining calls in
// their order, so the queue tests compare only the work done.
std::vector<std::string> withoutFront(const std::vector<std::string>& calls)
{
    std::vector<std::string> rest;
    for (const std::string& call : calls) {
        if (call != "BringToFront")
            rest.push_back(call);
    }
    return rest;
}

TEST_F(HubQueueTest, FolderArrivingWhileOneIsScannedIsScannedAfterIt)
{
    // The hook runs inside the scan of the first folder, while the loop serving the queue is still
    // on the stack. The inner command only adds its folder; the outer loop fetches it before the
    // outer sendCommand returns, so no messages need pumping before the checks.
    controller.onAddNewDirectory = [&](const TQVString& folder) {
        if (folder == "/first")
            controller.sendCommand("zuvor://path:/second");
    };
    controller.sendCommand("zuvor://path:/first");
    EXPECT_THAT(withoutFront(controller.calls), ElementsAre("AddNewDirectory(/first)", "AddNewDirectory(/second)"));
    EXPECT_TRUE(PathCommandQueue.empty());
}

TEST_F(HubQueueTest, FailingFolderIsDroppedAndDoesNotBlockTheOthers)
{
    LogCapture log;
    controller.onAddNewDirectory = [&](const TQVString& folder) {
        if (folder == "/broken") {
            // Sent before the throw, so one entry is already waiting when the scan fails. It has
            // to run within the same loop, ahead of "/later", which is sent only afterwards.
            controller.sendCommand("zuvor://path:/behind");
            throw Exception("Ordner nicht lesbar");
        }
    };
    controller.sendCommand("zuvor://path:/broken");
    controller.sendCommand("zuvor://path:/later");

    EXPECT_THAT(withoutFront(controller.calls),
                ElementsAre("AddNewDirectory(/broken)", "AddNewDirectory(/behind)", "AddNewDirectory(/later)"));
    EXPECT_TRUE(PathCommandQueue.empty());
    EXPECT_NE(log.text().find("AddNewDirectory exception: Ordner nicht lesbar"), std::string::npos);
}

TEST_F(HubQueueTest, AnythingThrownIsLoggedToo)
{
    LogCapture log;
    // An int carries no message, so the log line has a tab directly behind "exception" where a
    // known exception type has a colon and its text.
    controller.onAddNewDirectory = [](const TQVString&) { throw 42; };
    controller.sendCommand("zuvor://path:/x");
    EXPECT_NE(log.text().find("AddNewDirectory exception\t"), std::string::npos);
}

TEST_F(HubQueueTest, StopFlagLeavesTheFolderQueued)
{
    // A stop keeps the loop from taking the entry at all: it is neither scanned nor thrown away.
    StopFlag = true;
    controller.sendCommand("zuvor://path:/x");
    EXPECT_THAT(withoutFront(controller.calls), ElementsAre());
    EXPECT_EQ(PathCommandQueue.size(), 1u);
}

TEST_F(HubQueueTest, StudyCallsWaitForTheStartUpThenRunInOrder)
{
    controller.sendCommand("zuvor://text:call-1");
    controller.sendCommand("zuvor://text:call-2");
    EXPECT_THAT(withoutFront(controller.calls), ElementsAre());
    EXPECT_EQ(TextCommandQueue.size(), 2u);

    // The two older calls are served when the next one arrives, oldest first and ahead of it.
    TextQueueReady = true;
    controller.sendCommand("zuvor://text:call-3");
    EXPECT_THAT(withoutFront(controller.calls),
                ElementsAre("DownloadStudyIndex(call-1)", "DownloadStudyIndex(call-2)", "DownloadStudyIndex(call-3)"));
    EXPECT_TRUE(TextCommandQueue.empty());
}

TEST_F(HubQueueTest, FailingStudyCallIsDroppedAndDoesNotBlockTheOthers)
{
    LogCapture log;
    TextQueueReady = true;
    // Replaces the recording callback, so it has to note the call itself, and does so before
    // throwing. The error is a standard exception here, while the folder test throws the VCL one;
    // both must end in the log with their text.
    controller.form->Calls.DownloadStudyIndex = [&](const TQVString& call) {
        controller.calls.push_back("DownloadStudyIndex(" + call + ")");
        if (call == "bad")
            throw std::runtime_error("Index nicht gefunden");
    };
    controller.sendCommand("zuvor://text:bad");
    controller.sendCommand("zuvor://text:good");
    EXPECT_THAT(withoutFront(controller.calls), ElementsAre("DownloadStudyIndex(bad)", "DownloadStudyIndex(good)"));
    EXPECT_NE(log.text().find("Startup download exception: Index nicht gefunden"), std::string::npos);
}

// Connections that come up after a few questions.
class SlowConnection : public QVControlConnection
{
public:
    // Counts the questions and says yes from the third on: the first two answers are false.
    bool isConnected() override { return ++asked >= 3; }
    int asked = 0;
};

class SlowDataConnection : public QVDataConnection
{
public:
    // Up from the start, so only the control connection can hold a call back.
    bool isConnected() override { return true; }
};

// The "DEFAULT" server of the table on the connections given while it lives.
class DefaultServer
{
public:
    // The connections are only borrowed and must outlive this object, so tests declare them first.
    // The entry is named "Default" although the hub asks for "DEFAULT"; the letter case must not
    // matter.
    DefaultServer(QVControlConnection& control, QVDataConnection& data)
    {
        m_server.name = "Default";
        m_server.controlConnection = devodirtest::unowned(control);
        m_server.dataConnection = devodirtest::unowned(data);
        AddIODServer(&m_server);
    }
    // Runs before m_server is destroyed, so the table is cleared of the entry while the server
    // still exists.
    ~DefaultServer() { RemoveIODServer("Default"); }
    // A copy would remove the entry from the table in its own destructor while the first object
    // still relies on it.
    DefaultServer(const DefaultServer&) = delete;
    DefaultServer& operator=(const DefaultServer&) = delete;

private:
    QVIODServer m_server;
};

TEST_F(HubQueueTest, StudyCallInDatabaseModeWaitsForTheDefaultServer)
{
    UseDatabase = true;
    TextQueueReady = true;
    SlowConnection control;
    SlowDataConnection data;
    {
        const DefaultServer server(control, data);
        controller.sendCommand("zuvor://text:call");
    }
    // At least three questions prove that the hub kept asking until the connection was up. The
    // call has already run when sendCommand returns, so the waiting takes place inside it.
    EXPECT_GE(control.asked, 3);
    EXPECT_THAT(withoutFront(controller.calls), ElementsAre("DownloadStudyIndex(call)"));
}

// The control connection that the connection check below the call is still
// making: it comes up only when the check goes on. A call that waits for it
// there keeps the check from going on; after a bound of questions the
// connection stops the program, which ends such a wait.
class ConnectionOfTheCheck : public QVControlConnection
{
public:
    static constexpr int AskBound = 20;
    bool isConnected() override
    {
        // Only questions asked before the connection is made count. Nineteen are answered with a
        // plain no; the twentieth raises StopFlag, so a wrong wait ends as a failed expectation
        // instead of a hanging test.
        if (!made && ++askedBeforeMade >= AskBound)
            StopFlag = true;
        return made;
    }
    bool made = false;
    int askedBeforeMade = 0;
};

TEST_F(HubQueueTest, StudyCallHandedOverInsideTheConnectionCheckIsServedOnceTheCheckHasEnded)
{
    UseDatabase = true;
    TextQueueReady = true;
    ConnectionOfTheCheck control;
    SlowDataConnection data;
    const DefaultServer server(control, data);
    bool checkUnderWay = true;
    // Reports the check as running for as long as the local flag is true. This is how the hub can
    // tell that waiting would block the very code that makes the connection.
    controller.form->Calls.ConnectionCheckBusy = [&] { return checkUnderWay; };

    // Has to return with the call still queued, neither waiting nor downloading.
    controller.sendCommand("zuvor://text:call");
    EXPECT_FALSE(StopFlag) << "the call waited for the connection inside the check";
    EXPECT_THAT(withoutFront(controller.calls), ElementsAre());

    // The check makes the connection and ends.
    control.made = true;
    checkUnderWay = false;
    // No further command is sent, so the hub must come back to the queue by itself through its
    // messages. Waiting for both the empty queue and a recorded call avoids checking halfway
    // through.
    EXPECT_TRUE(pumpUntil([&] { return TextCommandQueue.empty() && !withoutFront(controller.calls).empty(); }));
    EXPECT_THAT(withoutFront(controller.calls), ElementsAre("DownloadStudyIndex(call)"));
}

} // namespace
