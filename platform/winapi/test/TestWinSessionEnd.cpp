// SIGTERM reaches the controller window as WM_QUERYENDSESSION.

#include "QVLastError.h"
#include "WinMessages.h"
#include "WinSessionEnd.h"
#include "WinWindowTestSupport.h"
#include "WinWindows.h"

#include <QObject>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>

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

TEST(WinSessionEnd, NeedsAWindowOfThisProcess)
{
    testApplication();
    SetLastError(0);
    EXPECT_FALSE(SessionEndWatch::install(reinterpret_cast<HWND>(intptr_t(0x5555)), 1));
}

} // namespace
