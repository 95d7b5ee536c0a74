// A start in database mode while the image server takes no connections: the
// connection supervisor tries again and again, holding the start-up, until
// a real click on its "Offline arbeiten" lets the program go on without the
// server, on the navigation window's downloads page.

#include "RealInputSupport.h"
#include "ZazTestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace realinput;

const std::string SupervisorTitle = "Dorudi Ze Zuzavi - Verbindungsstatus";
// The navigation window's caption on its downloads page.
const std::string DownloadsTitle = "Downloads";
// The middle of "Offline arbeiten" in the supervisor's window.
const QPoint OfflineButton(20 + 153 / 2, 292 + 36 / 2);
constexpr const char* FailedAttempt = "ZAZ Connect failed";
constexpr const char* StartEnded = "Start-up phase end of sequence";

TEST(RealInputOffline, OfflineArbeitenDuringTheStartLetsTheProgramGoOnWithoutTheServer)
{
    ASSERT_TRUE(DesktopToolsInstalled());
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    Input input(display);
    zaztest::ZazTestServer zaz;
    zaz.start();
    ASSERT_EQ(zaz.command("listen off").rfind("ok listen off", 0), 0u);

    // A switch without effect as the argument: no study to open.
    ProgramRun run(display,
                   "[ViewerSettings]\r\nUseDatabase=1\r\nKVHttpPort=0\r\nIODServer=127.0.0.1\r\nIODControlPort=" +
                       std::to_string(zaz.controlPort()) + "\r\nIODDataPort=" + std::to_string(zaz.dataPort()) +
                       "\r\n",
                   {"DBUG:1"});
    const auto logTail = [&] {
        const std::string log = run.log();
        return "\n--- log ---\n" + log.substr(log.size() > 6000 ? log.size() - 6000 : 0) + "\n--- terminal ---\n" +
               run.terminal();
    };

    // The supervisor tries again and the start-up waits for it.
    ASSERT_TRUE(run.waitForLogCount(FailedAttempt, 2, 90)) << logTail();
    std::optional<QRect> supervisor;
    ASSERT_TRUE(WaitUntil([&] { return (supervisor = input.windowTitled(SupervisorTitle)).has_value(); },
                          WaitSeconds))
        << "the supervisor's window is not shown" << logTail();
    EXPECT_EQ(run.log().find(StartEnded), std::string::npos) << "the start-up went on without the server";
    SavePicture(display.grab(), "offline-supervisor-retries");

    input.click(supervisor->topLeft() + OfflineButton);

    // The start-up goes on and ends; the supervisor's window goes, the
    // navigation window comes up on its downloads page in the middle of the
    // screen.
    ASSERT_TRUE(run.waitForLog(StartEnded, 60)) << logTail();
    const size_t failedAtTheEnd = Occurrences(run.log(), FailedAttempt);
    std::optional<QRect> navigator;
    ASSERT_TRUE(
        WaitUntil([&] { return (navigator = input.windowTitled(DownloadsTitle)).has_value(); }, WaitSeconds))
        << "no navigation window on the downloads page" << logTail();
    EXPECT_LE((navigator->center() - QPoint(ScreenWidth / 2, ScreenHeight / 2)).manhattanLength(), 2)
        << navigator->x() << "," << navigator->y() << " " << navigator->width() << "x" << navigator->height();
    EXPECT_TRUE(WaitUntil([&] { return !input.windowTitled(SupervisorTitle).has_value(); }, WaitSeconds))
        << "the supervisor's window is still shown";
    SavePicture(display.grab(), "offline-downloads-page");

    // The server takes connections again: the program, offline for the rest
    // of the run, neither tries nor reaches it.
    ASSERT_EQ(zaz.command("listen on").rfind("ok listen on", 0), 0u);
    EXPECT_FALSE(WaitUntil([&] { return !zaz.journal().empty(); }, 4)) << "the program connected after all";
    EXPECT_EQ(Occurrences(run.log(), FailedAttempt), failedAtTheEnd);
    EXPECT_FALSE(run.finished()) << logTail();
}

} // namespace
