// Messages to a window of another instance: a real second process
// (winapi_window_peer) that registers a window and answers.

#include "QVLastError.h"
#include "WinMessages.h"
#include "WinWindowTestSupport.h"
#include "WinWindows.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace winapitest;

// Puts bytes in the form expected in the peer's output lines: "-" for none, hex up to 64 bytes, a
// decimal hash beyond that, which keeps the line for a large record short. The peer has to print
// the same form, or the comparisons fail.
std::string hexOf(const std::string& bytes)
{
    if (bytes.empty())
        return "-";
    if (bytes.size() > 64) {
        uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : bytes) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        return "fnv" + std::to_string(hash);
    }
    std::string hex;
    char two[3];
    // Unsigned matters here: where char is signed, 0x80 would widen to ffffff80 and be cut to "ff"
    // by the three-byte buffer.
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof(two), "%02x", c);
        hex += two;
    }
    return hex;
}

// The record lives on this stack frame and points into the caller's string, so it must go through
// the waiting SendMessageA and not be posted.
LRESULT sendCopyData(HWND window, uint32_t kind, const std::string& bytes)
{
    COPYDATASTRUCT record{kind, static_cast<uint32_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
    return SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
}

class WinCopyDataTest : public ::testing::Test
{
protected:
    // The peer must report ready before the search, as its window does not exist until then.
    void SetUp() override
    {
        testApplication();
        peer = std::make_unique<Peer>(QStringList{"serve", "TestController", "TestCaller"});
        peerPid = peer->waitReady();
        target = FindWindowA("TestController");
        ASSERT_NE(target, nullptr);
    }
    // Also runs when the assertion in SetUp fails; the peer goes while runtimeFolder still exists.
    void TearDown() override { peer.reset(); }

    std::string socketPath() const
    {
        return runtimeFolder.path() + "/devodir-wnd-TestController." + std::to_string(peerPid);
    }

    RuntimeFolderScope runtimeFolder;
    std::unique_ptr<Peer> peer;
    qint64 peerPid = 0;
    HWND target = nullptr;
};

// The peer answers each record with 1000 plus its byte count and prints one line for it. The lines
// are read only after the last send, so their sequence shows the order of arrival.
TEST_F(WinCopyDataTest, RecordsArriveInOrderWithKindAndBytesIntact)
{
    EXPECT_EQ(GetWindowProcessId(target), peerPid);
    EXPECT_EQ(GetWindowClassName(target), "TestController");
    // A fixed seed gives the same 1 MiB on every run.
    std::mt19937 random(7);
    std::string large(1 << 20, '\0');
    for (char& c : large)
        c = static_cast<char>(random());
    const struct {
        uint32_t kind;
        std::string bytes;
    } records[] = {
        {0, "x"},                             // a one-letter text, no NUL: read by its byte count
        {0, std::string("x\0", 2)},           // the same with its NUL counted
        {0xFFFFFFFFu, "status line"},
        {60, std::string("a\0b\xff", 4)},     // an event: bytes of every kind
        {0xFF000000u, ""},                    // nothing at all
        {0xFFFF0000u, large},
    };
    for (const auto& record : records) {
        EXPECT_EQ(sendCopyData(target, record.kind, record.bytes), 1000 + static_cast<LRESULT>(record.bytes.size()));
    }
    for (const auto& record : records) {
        // The first two records read "copydata 0 1 78" and "copydata 0 2 7800".
        EXPECT_EQ(peer->nextLine(), "copydata " + std::to_string(record.kind) + " " + std::to_string(record.bytes.size())
                                        + " " + hexOf(record.bytes));
    }
}

// The expected answers to WM_USER + 1 are twice wParam plus lParam: 2 * 5 - 3 = 7 shows that a
// negative lParam keeps its sign.
TEST_F(WinCopyDataTest, PlainMessagesCarryTheirNumbersAndResults)
{
    EXPECT_EQ(SendMessageA(target, WM_USER + 1, 21, 0), 42);
    EXPECT_EQ(SendMessageA(target, WM_USER + 1, 5, -3), 7);
    // A post brings back no result, so the peer's line is the proof of arrival; 4418 is 1024 +
    // 3394.
    ASSERT_TRUE(PostMessageA(target, WM_USER + 3394, 0, 0));
    EXPECT_EQ(peer->nextLine(), "message 4418 0 0");
    // From a worker thread as well.
    std::atomic<LRESULT> result{0};
    // The main thread is blocked in join() meanwhile, so this send has to finish without its event
    // loop.
    std::thread worker([&] { result = SendMessageA(target, WM_USER + 1, 1, 1); });
    worker.join();
    EXPECT_EQ(result.load(), 3);
}

// The caller's handler must run inside its own waiting send, or both processes would wait for each
// other. It adds 100 to the 5 it gets back, the peer prints 105, and the outer send returns 106.
TEST_F(WinCopyDataTest, TheReceiverMaySendBackWhileTheSenderWaits)
{
    QObject callerReceiver;
    WindowOptions options;
    options.reachableFromOtherInstances = true;
    HWND caller = RegisterWindow(
        &callerReceiver, "TestCaller",
        [](UINT message, WPARAM wParam, LPARAM) -> LRESULT { return message == WM_USER + 3 ? static_cast<LRESULT>(wParam) + 100 : 0; },
        options);
    ASSERT_NE(caller, nullptr);
    EXPECT_EQ(SendMessageA(target, WM_USER + 2, 5, 0), 106);
    EXPECT_EQ(peer->nextLine(), "callback 105");
    DestroyWindow(caller);
}

TEST_F(WinCopyDataTest, GarbageOnTheSocketIsDroppedAndTheWindowStillAnswers)
{
    const std::string path = socketPath();
    // Sends raw bytes past the message functions and returns what recv() gives: 0 means the
    // receiver closed the connection, a positive count would be an answer, -1 an error.
    auto exchange = [&](const std::string& bytes) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        if (!bytes.empty()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end
            // the whole test program.
            EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        }
        // The receiver closes without an answer.
        char answer[64];
        const ssize_t got = ::recv(fd, answer, sizeof(answer), 0);
        ::close(fd);
        return got;
    };
    EXPECT_EQ(exchange(std::string(100, 'G')), 0);
    std::string oversized(40, '\0');
    // The start of the header is filled in, but the length at offset 32 announces almost 2 GiB
    // that never follow. The receiver has to refuse it from the header alone instead of waiting
    // for the data.
    const uint32_t magic = 0x314D5644u, flags = 1, message = WM_COPYDATA, huge = 0x7FFFFFFFu;
    std::memcpy(&oversized[0], &magic, 4);
    std::memcpy(&oversized[4], &flags, 4);
    std::memcpy(&oversized[8], &message, 4);
    std::memcpy(&oversized[32], &huge, 4);
    EXPECT_EQ(exchange(oversized), 0);
    // A connection that closes halfway, and one that sends nothing.
    {
        // Only 10 of the 40 header bytes are sent, so the receiver meets the end of the stream
        // inside the header.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::send(fd, oversized.data(), 10, MSG_NOSIGNAL);
        ::close(fd);
    }
    EXPECT_EQ(SendMessageA(target, WM_USER + 1, 21, 0), 42);
    EXPECT_EQ(sendCopyData(target, 0, "still"), 1005);
    EXPECT_EQ(peer->nextLine(), "copydata 0 5 " + hexOf("still"));
}

// One byte above 16 MiB. A result of 0 could also be a window's own answer, so the error code,
// cleared beforehand, tells the refusal apart. The last send shows that the peer still answers.
TEST_F(WinCopyDataTest, TooMuchCopyDataIsRefusedBeforeSending)
{
    const std::string tooMuch((16u << 20) + 1, 'x');
    SetLastError(0);
    EXPECT_EQ(sendCopyData(target, 0, tooMuch), 0);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(E2BIG));
    EXPECT_EQ(SendMessageA(target, WM_USER + 1, 1, 0), 2);
}

// The peer prints its line and exits without answering, so the waiting send must end with
// ECONNRESET rather than hang.
TEST_F(WinCopyDataTest, ASendReturnsWhenTheReceiverEndsWhileHandlingIt)
{
    SetLastError(0);
    EXPECT_EQ(SendMessageA(target, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(ECONNRESET));
    EXPECT_EQ(peer->nextLine(), "closing");
    // The exit code means something only once the process has finished.
    ASSERT_TRUE(pumpUntil([&] { return peer->finished(); }));
    EXPECT_EQ(peer->process().exitCode(), 157);
    // The window is gone with its process; its files are cleaned away.
    EXPECT_EQ(FindWindowA("TestController"), nullptr);
    EXPECT_FALSE(IsWindow(target));
    EXPECT_EQ(::access(socketPath().c_str(), F_OK), -1);
}

} // namespace
