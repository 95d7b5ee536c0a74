#pragma once
// A pair of server connections against the real image server of the tests:
// both run on threads of their own, their status lines, connection-lost
// notices and posts to the GUI thread are counted instead of reaching the
// controller form.

#include "ControllerGlobals.h"
#include "DevodirTestSupport.h"
#include "QVControlConnection.h"
#include "QVDataConnection.h"
#include "QVIODResultData.h"
#include "ServerGlobals.h"
#include "StartupGlobals.h"
#include "TQVGuard.h"
#include "ZazTestServer.h"

#include <dcmtk/dcmdata/dctk.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace iodlive {

// Polls until the condition holds; false after devodirtest::WaitBound.
inline bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + devodirtest::WaitBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text.empty() ? "-" : text;
}

// A DICOM file of one result row, for the server's "rows" command.
inline std::string writeRowFile(const std::filesystem::path& folder, const std::string& name,
                                const std::string& patient)
{
    DcmFileFormat file;
    file.getDataset()->putAndInsertString(DCM_PatientName, patient.c_str());
    file.getDataset()->putAndInsertString(DCM_StudyInstanceUID, "1.2.3.4");
    const std::string path = (folder / name).string();
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    return path;
}

class Pair
{
public:
    Pair(uint16_t controlPort, uint16_t dataPort)
    {
        control = std::make_shared<QVControlConnection>("127.0.0.1", controlPort, &reconnect);
        data = std::make_shared<QVDataConnection>("127.0.0.1", dataPort, &reconnect, control);
        control->sendStatusLine = [this](const TQVString& line) { addLine(line); };
        data->sendStatusLine = [this](const TQVString& line) { addLine(line); };
        control->postConnectionLost = [this] { ++controlLost; };
        data->postConnectionLost = [this] { ++dataLost; };
        control->processMessages = [] {};
        data->postConnected = [this] { ++connectedPosts; };
        data->postVersionsReceived = [this] { ++versionPosts; };
        reconnect = false;
    }
    ~Pair() { stop(); }

    void startControl()
    {
        controlThread = std::thread([this] { controlResult = control->run(nullptr); });
    }
    void startData()
    {
        dataThread = std::thread([this] {
            dataThreadId = ::gettid();
            dataResult = data->run(nullptr);
        });
    }
    // Both threads, the data connection once the control one has its id;
    // a failure says which connection did not come up.
    ::testing::AssertionResult start()
    {
        startControl();
        if (!eventually([this] { return control->isConnected() || control->hasFailed(); }))
            return ::testing::AssertionFailure() << "the control connection neither connected nor failed";
        if (!control->isConnected())
            return ::testing::AssertionFailure() << "the control connection failed: " << lines();
        data->setClientId(control->clientId());
        startData();
        if (!eventually([this] { return data->isConnected() || data->hasFailed(); }))
            return ::testing::AssertionFailure() << "the data connection neither connected nor failed";
        if (!data->isConnected())
            return ::testing::AssertionFailure() << "the data connection failed: " << lines();
        return ::testing::AssertionSuccess();
    }
    void joinData()
    {
        if (dataThread.joinable())
            dataThread.join();
    }
    void joinControl()
    {
        if (controlThread.joinable())
            controlThread.join();
    }
    void stop()
    {
        // The control connection first: the server then ends the data
        // connection, often before the data connection's own stop, and that
        // must not count as a lost connection.
        control->requestStop();
        data->requestStop();
        joinControl();
        joinData();
    }
    std::vector<std::string> statusLines()
    {
        std::lock_guard<std::mutex> hold(m_linesLock);
        return m_lines;
    }
    // The status lines so far, for a failure's message.
    std::string lines()
    {
        std::string text;
        for (const std::string& line : statusLines())
            text += (text.empty() ? "" : " | ") + line;
        return text;
    }

    std::atomic<bool> reconnect{false};
    std::shared_ptr<QVControlConnection> control;
    std::shared_ptr<QVDataConnection> data;
    std::atomic<int> controlLost{0};
    std::atomic<int> dataLost{0};
    std::atomic<int> connectedPosts{0};
    std::atomic<int> versionPosts{0};
    std::atomic<int32_t> controlResult{1};
    std::atomic<int32_t> dataResult{1};
    // The data thread's kernel id once it runs (devodirtest::ThreadAsleep).
    std::atomic<pid_t> dataThreadId{0};

private:
    void addLine(const TQVString& line)
    {
        std::lock_guard<std::mutex> hold(m_linesLock);
        m_lines.push_back(line);
    }

    std::thread controlThread;
    std::thread dataThread;
    std::mutex m_linesLock;
    std::vector<std::string> m_lines;
};

// The process-wide state a test starts from.
inline void resetGlobals()
{
    FileVersion = "0.1.0.0";
    WorkstationName = "";
    StopFlag = false;
    CreateServerGlobals();
    ResultEvent->reset();
    QuerySlotEvent->reset();
    QuerySlotEvent->set();
    QVGuard guard(ServerDataLock.get(), false, true);
    ServerMessageList.clear();
    ServerVersionList.clear();
    VersionsReceived = false;
}

// The events as CreateServerGlobals first makes them, for the tests after.
inline void restoreStartingStates()
{
    ResultEvent->reset();
    QuerySlotEvent->reset();
    QuerySlotEvent->set();
    StopFlag = false;
}

// Rows of the journal on a channel, optionally of one class.
inline std::vector<zaztest::ZazJournalRow> rowsOf(const std::vector<zaztest::ZazJournalRow>& journal,
                                                  const std::string& channel, int frameClass = -1)
{
    std::vector<zaztest::ZazJournalRow> rows;
    for (const auto& row : journal) {
        if (row.channel == channel && (frameClass < 0 || row.frameClass == frameClass))
            rows.push_back(row);
    }
    return rows;
}

// A data connection whose receive loop failed (the record's reconnect flag,
// which the test sets, says so): it answers no file any more.
class LostDataConnection : public QVDataConnection
{
public:
    explicit LostDataConnection(std::atomic<bool>* reconnect) : QVDataConnection("127.0.0.1", 1, reconnect, nullptr)
    {
    }
    bool isConnected() override { return false; }
    HGLOBAL getFile(const TQVString&, bool) override { return nullptr; }
};

} // namespace iodlive
