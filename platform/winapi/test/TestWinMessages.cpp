// Messages between the threads of one process, and the window table itself.

#include "WinEvent.h"
#include "WinGuiThread.h"
#include "WinMessages.h"
#include "WinWindowTestSupport.h"
#include "WinWindows.h"

#include "QVLastError.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace winapitest;

// Checks a window table in which a window is a handler function tied to a QObject, and how
// messages reach that handler from the GUI thread and from workers. The fixture takes the thread
// that runs SetUp as the GUI thread, and make registers a window and remembers it for TearDown.
// Where a worker sends, the GUI thread serves the send through pumpUntil, an event wait or
// ServeSentMessages before it joins the worker, because the send does not return until it is
// answered. Values that a worker and a handler share are atomic. The last two suites cover
// registrations that must be refused.
class WinMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApplication();
        // GoogleTest runs SetUp and the test body on one thread, so handlers can compare their own
        // thread id with this one to tell whether they ran on the GUI thread.
        guiThread = std::this_thread::get_id();
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the receivers in the vector
        // still exist here. A test may have destroyed its window already; the false that
        // DestroyWindow then returns is ignored.
        for (HWND window : windows)
            DestroyWindow(window);
    }

    HWND make(const TQVString& className, WindowProc handler, QObject* receiver = nullptr)
    {
        // A test that does not care about the receiver gets one owned by the fixture. The
        // unique_ptr keeps the QObject at its address when the vector grows, so the pointer given
        // to RegisterWindow stays good.
        if (receiver == nullptr) {
            receivers.push_back(std::make_unique<QObject>());
            receiver = receivers.back().get();
        }
        HWND window = RegisterWindow(receiver, className, std::move(handler));
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a function that returns a HWND.
        EXPECT_NE(window, nullptr);
        windows.push_back(window);
        return window;
    }

    // Declared first and therefore destroyed last, after the receivers.
    RuntimeFolderScope runtimeFolder;
    std::thread::id guiThread;
    std::vector<std::unique_ptr<QObject>> receivers;
    std::vector<HWND> windows;
};

TEST_F(WinMessagesTest, PostedMessagesRunOnTheGuiThreadInPostingOrder)
{
    // Needs no lock, because the handler is meant to run on the GUI thread, which also reads it.
    // The flag below is atomic because it would be set from the wrong thread if that rule broke.
    std::vector<WPARAM> seen;
    std::atomic<bool> offThread{false};
    HWND window = make("TestPosts", [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_USER + 1) {
            seen.push_back(wParam);
            if (std::this_thread::get_id() != guiThread)
                offThread = true;
        }
        return 0;
    });
    // This post returns before the worker starts, so its value 0 must come ahead of the worker's 1
    // to 200.
    ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 0, 0));
    std::thread worker([&] {
        for (WPARAM i = 1; i <= 200; ++i)
            ASSERT_TRUE(PostMessageA(window, WM_USER + 1, i, 0));
    });
    // Joining before any pumping works because a post only queues its message. With a send in the
    // worker, this join would hang.
    worker.join();
    // Posted messages wait for the event loop: nothing ran yet.
    EXPECT_TRUE(seen.empty());
    // One post from the GUI thread and 200 from the worker make 201.
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 201; }));
    // Each value equals its index only if no message was lost, doubled or moved.
    for (WPARAM i = 0; i <= 200; ++i)
        EXPECT_EQ(seen[i], i);
    EXPECT_FALSE(offThread);
}

TEST_F(WinMessagesTest, SendFromTheGuiThreadRunsAtOnce)
{
    HWND window = make("TestInline", [](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The sum shows that both parameters arrive and that the result comes back: 40 + 2 = 42. A
        // wrong message number would give -1.
        return message == WM_USER ? static_cast<LRESULT>(wParam) + lParam : -1;
    });
    // Nothing pumps events in this test, so the answer can come only from a direct call of the
    // handler.
    EXPECT_EQ(SendMessageA(window, WM_USER, 40, 2), 42);
}

TEST_F(WinMessagesTest, SendFromAWorkerWaitsForTheHandlerOnTheGuiThread)
{
    std::atomic<bool> handled{false};
    std::atomic<bool> onGui{false};
    HWND window = make("TestWorkerSend", [&](UINT, WPARAM wParam, LPARAM) -> LRESULT {
        onGui = std::this_thread::get_id() == guiThread;
        handled = true;
        // The worker sends 14, so it must get 42 back.
        return static_cast<LRESULT>(wParam) * 3;
    });
    std::atomic<LRESULT> result{0};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        result = SendMessageA(window, WM_USER, 14, 0);
        // The send returns only after the handler ran.
        EXPECT_TRUE(handled.load());
        returned = true;
    });
    // The GUI thread has to process events until the send has returned. Joining first would leave
    // the worker waiting for a handler that this thread never gets to run.
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_TRUE(onGui);
}

TEST_F(WinMessagesTest, GuiThreadWaitingForAWorkerServesItsSend)
{
    // The GUI thread waits for the worker's event; the worker first sends to
    // a GUI window. The wait must serve the send or both hang.
    std::atomic<int> handled{0};
    // The handler returns the new count, which the workers ignore; the test reads the counter
    // itself.
    HWND window = make("TestServe", [&](UINT, WPARAM, LPARAM) -> LRESULT { return ++handled; });
    std::unique_ptr<WinEvent> finished = WinEvent::create(true);
    std::thread worker([&] {
        SendMessageA(window, WM_USER, 0, 0);
        finished->set();
    });
    {
        devodirtest::WaitGuard guard("the GUI thread's unlimited wait to serve the worker's send");
        // The event is set only after the send has returned, so an unlimited wait can end only if
        // it ran the handler meanwhile.
        EXPECT_EQ(finished->wait(INFINITE), WAIT_OBJECT_0);
        worker.join();
    }
    EXPECT_EQ(handled.load(), 1);

    // The same through ServeSentMessages alone, without the event loop.
    std::atomic<bool> done{false};
    std::thread second([&] {
        SendMessageA(window, WM_USER, 0, 0);
        done = true;
    });
    // The first rounds may come before the worker has queued its send, so the call is repeated
    // until the flag shows that the send was answered.
    while (!done)
        ServeSentMessages();
    second.join();
    EXPECT_EQ(handled.load(), 2);
}

TEST_F(WinMessagesTest, CallOnGuiThreadRunsTheTaskThereAndWaits)
{
    // No window exists yet: the program attaches its GUI thread itself.
    ASSERT_TRUE(AttachGuiThread());
    EXPECT_TRUE(IsGuiThread());
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        // The call must return only after the task has ended, which is why the flag can be checked
        // right behind it. The task captures locals by reference and relies on that wait too.
        EXPECT_TRUE(CallOnGuiThread([&] {
            EXPECT_EQ(std::this_thread::get_id(), guiThread);
            ran = true;
        }));
        EXPECT_TRUE(ran.load());
        returned = true;
    });
    // The task needs this thread, so events are pumped until the worker is through, and the join
    // comes after.
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();
}

TEST_F(WinMessagesTest, AWindowGoneBeforeItsTurnAnswersZero)
{
    int calls = 0;
    HWND window = make("TestGone", [&](UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
    // Queued while the window still exists, so the post itself succeeds; the handler must
    // nevertheless not see it.
    ASSERT_TRUE(PostMessageA(window, WM_USER, 0, 0));
    std::atomic<bool> returned{false};
    // Starts at -1 so that the 0 checked below must have come from the send.
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] {
        result = SendMessageA(window, WM_USER, 0, 0);
        returned = true;
    });
    // Destroy the window while the messages wait for the GUI thread (the
    // worker's send is queued by now or finds the window gone: 0 either way).
    ASSERT_TRUE(DestroyWindow(window));
    // A send that was queued before the window went still needs this thread to take it up and
    // answer it.
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();
    // Gives the earlier post its turn as well, in case the pumping above ended first. Only then
    // does a count of 0 prove that it was dropped.
    pumpEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(IsWindow(window));
    // Cleared so that the EBADF below must come from the send to the destroyed window.
    SetLastError(0);
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EBADF));
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
    EXPECT_FALSE(DestroyWindow(window));
}

TEST_F(WinMessagesTest, AHandlerMayDestroyItsOwnWindow)
{
    // Declared ahead of the registration because the handler captures it by reference and reads
    // the handle when it runs, after the assignment.
    HWND window = nullptr;
    int calls = 0;
    window = make("TestSelfDestroy", [&](UINT, WPARAM, LPARAM) -> LRESULT {
        ++calls;
        // The window leaves the table while its own handler is still running. The value returned
        // after that must still reach the sender.
        DestroyWindow(window);
        return 5;
    });
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 5);
    EXPECT_FALSE(IsWindow(window));
    // The second send finds no window and gets 0 without a call, so the count stays at 1.
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(WinMessagesTest, DestroyingTheReceiverUnregistersTheWindow)
{
    auto receiver = std::make_unique<QObject>();
    // Registered without make, because this test must own the receiver and destroy it. The window
    // is therefore not in the fixture's list.
    HWND window = RegisterWindow(receiver.get(), "TestReceiverGone", [](UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
    ASSERT_TRUE(IsWindow(window));
    // Nothing calls DestroyWindow here; the end of the QObject alone has to take the window out of
    // the table.
    receiver.reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
}

TEST_F(WinMessagesTest, CopyDataWithinTheProcessHandsOverTheRecord)
{
    std::string received;
    uint32_t kind = 0;
    HWND window = make("TestCopyData", [&](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        if (message != WM_COPYDATA)
            return 0;
        // A send within the process passes the address of the caller's record. The record and its
        // bytes belong to the sender, so the handler copies what it wants to keep.
        const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        kind = record->dwData;
        // The length comes from cbData because the bytes carry no terminator.
        received.assign(static_cast<const char*>(record->lpData), record->cbData);
        return 1;
    });
    const char text[] = {'a', 'b'}; // no NUL
    // The largest 32-bit value shows that dwData arrives unchanged in all its bits.
    COPYDATASTRUCT record{0xFFFFFFFFu, 2, text};
    EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 1);
    EXPECT_EQ(received, "ab");
    EXPECT_EQ(kind, 0xFFFFFFFFu);
    // It must be sent: posting it is refused, and so is a record without bytes.
    EXPECT_FALSE(PostMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)));
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EINVAL));
    // Claims five bytes but has no pointer to them. The handler answers 1 to any WM_COPYDATA, so
    // the 0 below means that the record was refused before the handler ran. The same holds for the
    // null lParam after it.
    COPYDATASTRUCT broken{0, 5, nullptr};
    EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&broken)), 0);
    EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, 0), 0);
}

TEST_F(WinMessagesTest, AThrowingHandlerOfAQueuedMessageIsLoggedNotFatal)
{
    HWND window = make("TestThrows", [](UINT, WPARAM, LPARAM) -> LRESULT { throw std::runtime_error("boom"); });
    std::atomic<bool> returned{false};
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] {
        result = SendMessageA(window, WM_USER, 0, 0);
        returned = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();
    // The exception stays on the GUI thread. The waiting worker is released with 0 in place of the
    // -1 it started with.
    EXPECT_EQ(result.load(), 0);
    ASSERT_TRUE(PostMessageA(window, WM_USER, 0, 0));
    // A posted message has no sender to answer, so the test passes this line only if the exception
    // does not leave the event loop.
    pumpEvents();
    // Called at once, the exception reaches the caller.
    EXPECT_THROW(SendMessageA(window, WM_USER, 0, 0), std::runtime_error);
}

TEST_F(WinMessagesTest, ClassNamesAreReadBackAndTruncatedLikeGetClassName)
{
    HWND window = make("TestClassName", [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    char buffer[256];
    // The result counts the characters without the terminator, and "TestClassName" has 13.
    EXPECT_EQ(GetClassNameA(window, buffer, sizeof(buffer)), 13);
    EXPECT_STREQ(buffer, "TestClassName");
    // A buffer of five takes four characters and the terminator, so "TestClassName" becomes
    // "Test".
    EXPECT_EQ(GetClassNameA(window, buffer, 5), 4);
    EXPECT_STREQ(buffer, "Test");
    EXPECT_EQ(GetClassNameA(nullptr, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(GetWindowProcessId(window), ::getpid());
}

TEST_F(WinMessagesTest, RegisteredMessageNumbersAreStablePerName)
{
    const UINT first = RegisterWindowMessageA("QueryCancelAutoPlay");
    // Registered messages start at 0xC000, above the range that programs number themselves from
    // WM_USER and WM_APP.
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("QueryCancelAutoPlay"), first);
    EXPECT_NE(RegisterWindowMessageA("SomethingElse"), first);
    // Zero is the failure value, as no message can be registered without a name.
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

class WinBadClassName : public ::testing::TestWithParam<std::string>
{
};

TEST_P(WinBadClassName, IsRefused)
{
    testApplication();
    // The receiver and the handler are both valid, which leaves the name as the one reason for a
    // refusal.
    QObject receiver;
    SetLastError(0);
    EXPECT_EQ(RegisterWindow(&receiver, GetParam(), [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EINVAL));
}

// The names are empty, hold a slash, hold a control character, run to 256 characters, or hold a
// NUL. The last one passes its length of 6, because a string made from the literal alone would end
// at "nul".
INSTANTIATE_TEST_SUITE_P(Names, WinBadClassName,
                         ::testing::Values(std::string(), std::string("a/b"), std::string("tab\there"),
                                           std::string(256, 'x'), std::string("nul\0in", 6)));

TEST(WinMessagesNoHandler, RegistrationNeedsAReceiverAndAHandler)
{
    testApplication();
    QObject receiver;
    // Each of the two calls lacks one thing: the first the receiver, the second a callable
    // handler.
    EXPECT_EQ(RegisterWindow(nullptr, "TestX", [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }), nullptr);
    EXPECT_EQ(RegisterWindow(&receiver, "TestX", WindowProc()), nullptr);
}

} // namespace
