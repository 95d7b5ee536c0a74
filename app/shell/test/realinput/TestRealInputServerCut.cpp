// A study opened from the image server, called over the program's HTTP call
// server as a RIS calls it, whose first file the server cuts short in the
// middle of its answer: the program connects again, asks for the study's
// images again, the first one too, and the four viewers show the study
// with the patient's corner text, read on the screen after the reconnect.
// Pictures go to <build>/screenshots/realinput/servercut-*.

#include "PeerPorts.h"
#include "RealInputSupport.h"
#include "ZazTestServer.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <memory>
#include <string>

// A namespace of its own: the unity build puts the real-input files together.
namespace servercutinput
{

using namespace realinput;

constexpr const char* StartEnded = "Start-up phase end of sequence";
constexpr const char* ConnectionLost = "ZAZ data connection lost";

// The HTTP status of one GET through the curl program; 0 without an answer.
int CurlStatus(uint16_t port, const std::string& pathAndQuery)
{
    QProcess curl;
    curl.start("curl", {"-s", "--max-time", "30", "-o", "/dev/null", "-w", "%{http_code}",
                        QString::fromStdString("http://127.0.0.1:" + std::to_string(port) + pathAndQuery)});
    if (!curl.waitForStarted(30000) || !curl.waitForFinished(60000))
        return 0;
    return std::atoi(curl.readAllStandardOutput().constData());
}

struct CutCase {
    const char* name;
    // The test server's command for the study's first file.
    const char* cut;
};

class RealInputServerCut : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(RealInputServerCut, AStudyWhoseFirstFileTheServerCutsShortShowsOnceTheProgramConnectsAgain)
{
    ASSERT_TRUE(DesktopToolsInstalled());
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    DemoStudy study;
    ASSERT_TRUE(study.written()) << "make_demo_study did not write the study";
    zaztest::ZazTestServer zaz;
    std::filesystem::copy(study.folder(), zaz.root() / "demo", std::filesystem::copy_options::recursive);
    zaz.start();

    // Database mode on the server; the HTTP call server on a port that the
    // program itself is seen to listen on.
    std::unique_ptr<ProgramRun> run;
    const auto logTail = [&] {
        return run == nullptr ? std::string() : run->logTail() + "\n--- terminal ---\n" + run->terminal();
    };
    const uint16_t httpPort = zaztest::StartOnFreePort(zaztest::PeerOnPort{
        "devodir",
        [&](uint16_t port) {
            run = std::make_unique<ProgramRun>(
                display,
                "[ViewerSettings]\r\nUseDatabase=1\r\nKVHttpPort=" + std::to_string(port) +
                    "\r\nIODServer=127.0.0.1\r\nIODControlPort=" + std::to_string(zaz.controlPort()) +
                    "\r\nIODDataPort=" + std::to_string(zaz.dataPort()) + "\r\n",
                std::vector<std::string>{"DBUG:1"});
        },
        [&] { return run->finished() ? pid_t{0} : run->pid(); },
        [&] { run->stop(); },
        [&] { return run->log() + run->terminal(); }});
    ASSERT_TRUE(run->waitForLog(StartEnded, 90)) << logTail();

    ASSERT_EQ(zaz.command(GetParam().cut).rfind("ok cut next", 0), 0u);
    // Until the server's connection is up the call is refused (503).
    int status = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            status = CurlStatus(httpPort, "/loadstudy?pa_id=DEMO-0001&ai_id=DEMO-ACC-0001");
            return status == 200 || run->finished();
        },
        WaitSeconds, 200))
        << status << logTail();
    ASSERT_EQ(status, 200) << logTail();
    ASSERT_TRUE(run->waitForLog(ConnectionLost, 60)) << logTail();

    // After the reconnect the study shows in all four viewers, with its
    // patient in the first one's corner.
    QImage screen;
    EXPECT_TRUE(WaitUntil(
        [&] {
            screen = display.grab();
            return QuadrantMarkerText(screen) == AllFourDemoSeries && CornerTextLines(screen) >= 3;
        },
        WaitSeconds))
        << QuadrantMarkerText(screen) << ", " << CornerTextLines(screen) << " lines of corner text" << logTail();
    SavePicture(screen, NameInRun(std::string("servercut-") + GetParam().name));
    EXPECT_FALSE(run->finished());
}

INSTANTIATE_TEST_SUITE_P(Cuts, RealInputServerCut,
                         ::testing::Values(CutCase{"closed", "cut next 4096 close"},
                                           CutCase{"stalled", "cut next 4096 stall"}),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

} // namespace servercutinput
