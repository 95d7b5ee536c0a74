// SIGTERM reaches the controller window as WM_QUERYENDSESSION; a GUI thread
// that never takes it, or takes it and goes on with its work, does not keep
// the process from ending.

#include "QVLastError.h"
#include "WinMessages.h"
#include "WinSessionEnd.h"
#include "WinWindowTestSupport.h"
#include "WinWindows.h"

#include <QObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/types.h>

namespace {

using namespace winapitest;

TEST(WinSessionEnd, SigtermBecomesQueryEndSessionOnTheGuiThread)
{
    testApplication();
    RuntimeFolderScope runtimeFolder;
    QObject receiver;
    int queries = 0;
    HWND window = RegisterWindow(&receiver, "TestController", [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_QUERYENDSESSION && wParam == 0 && lParam == 0)
            ++queries;
        return 0;
    });
    ASSERT_NE(window, nullptr);
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        std::unique_ptr<SessionEndWatch> watch = SessionEndWatch::install(window, 1);
        ASSERT_TRUE(watch);
        SetLastError(0);
        EXPECT_FALSE(SessionEndWatch::install(window, 1));
        EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EBUSY));

        ASSERT_EQ(::raise(SIGTERM), 0);
        // The signal handler only wrote to the pipe; the event loop sends.
        EXPECT_EQ(queries, 0);
        ASSERT_TRUE(pumpUntil([&] { return queries == 1; }));
        pumpEvents();
        EXPECT_EQ(queries, 1);
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    DestroyWindow(window);
}

// Sends SIGTERM to the peer once it watches for the session's end and waits
// for its end; the seconds from the signal to the end, negative (the peer
// killed) when it did not end within the tests' bound.
double secondsToEndAfterSigterm(Peer& peer)
{
    const qint64 pid = peer.waitReady();
    if (pid <= 0)
        return -1.0;
    const auto sent = std::chrono::steady_clock::now();
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0 || !pumpUntil([&] { return peer.finished(); })) {
        peer.kill();
        return -1.0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
}

TEST(WinSessionEnd, AGuiThreadThatNeverTakesSigtermIsEndedWithTheForcedExitCode)
{
    testApplication();
    RuntimeFolderScope runtimeFolder;
    Peer peer({"sessionend", "block"});
    const double seconds = secondsToEndAfterSigterm(peer);
    ASSERT_GE(seconds, 0.0) << "a GUI thread that never takes SIGTERM kept the process running";
    RecordProperty("seconds_to_end", std::to_string(seconds));
    std::printf("SIGTERM to the end of the blocked peer: %.3f s\n", seconds);
    EXPECT_EQ(peer.process().exitStatus(), QProcess::NormalExit);
    // _exit(-99): the low byte of the code.
    EXPECT_EQ(peer.process().exitCode(), 157);
    // The guard waits AnswerTime for the GUI thread before it ends the process.
    EXPECT_GE(seconds, std::chrono::duration<double>(SessionEndWatch::AnswerTime).count());
}

TEST(WinSessionEnd, AGuiThreadThatTakesSigtermEndsAsItWillAfterwards)
{
    testApplication();
    RuntimeFolderScope runtimeFolder;
    Peer peer({"sessionend", "answer"});
    ASSERT_GE(secondsToEndAfterSigterm(peer), 0.0) << "the peer did not end after taking SIGTERM";
    EXPECT_EQ(peer.nextLine(), "query");
    // The peer takes twice AnswerTime to end once it took the message; the
    // watch's forced exit would have ended it with 157 first.
    EXPECT_EQ(peer.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.process().exitCode(), 0);
}

TEST(WinSessionEnd, AProgramThatTakesSigtermAndGoesOnIsEndedWithTheForcedExitCode)
{
    testApplication();
    RuntimeFolderScope runtimeFolder;
    const double endTime = std::chrono::duration<double>(SessionEndWatch::EndTime).count();
    // The case needs a peer whose GUI thread takes the request within
    // AnswerTime; on a machine busy with other work it may come later, and
    // the first bound ends the peer instead. Such a run tells nothing and is
    // made again, a few times at most.
    constexpr int Runs = 3;
    double seconds = -1.0;
    for (int run = 0; run < Runs; ++run) {
        Peer peer({"sessionend", "linger"});
        seconds = secondsToEndAfterSigterm(peer);
        ASSERT_GE(seconds, 0.0) << "a program that took SIGTERM and went on with its work kept running";
        EXPECT_EQ(peer.nextLine(), "query");
        EXPECT_EQ(peer.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(peer.process().exitCode(), 157);
        if (seconds >= endTime)
            break;
        std::printf("run %d: the peer took the request after the answer bound and ended at %.3f s\n", run + 1, seconds);
    }
    EXPECT_GE(seconds, endTime) << "in none of " << Runs << " runs did the peer take the request within the answer bound";
}

TEST(WinSessionEnd, NeedsAWindowOfThisProcess)
{
    testApplication();
    SetLastError(0);
    EXPECT_FALSE(SessionEndWatch::install(reinterpret_cast<HWND>(intptr_t(0x5555)), 1));
}

} // namespace
