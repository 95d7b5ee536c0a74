// The program itself in database mode against the real test server: the
// start-up's supervisor connects the "Default" server and asks for the
// versions, and connects again to a server restarted on the same ports; the
// event link library writes into the program's log.

#include "TestProgramRun.h"

#include "ZazTestServer.h"

#include <csignal>

using programtest::ProgramRun;
using shelltest::pumpUntil;
using shelltest::ScopedEnv;
using shelltest::writeFile;

namespace {

size_t JournalCount(const zaztest::ZazTestServer& zaz, const std::string& channel, int frameClass)
{
    size_t count = 0;
    for (const auto& row : zaz.journal())
        count += row.channel == channel && row.frameClass == frameClass ? 1 : 0;
    return count;
}

bool Connected(const zaztest::ZazTestServer& zaz)
{
    return JournalCount(zaz, "control", 0) >= 1 && JournalCount(zaz, "data", 32) >= 1 &&
           JournalCount(zaz, "control", 8) >= 1;
}

TEST(StartupServerProcess, TheDefaultServerIsConnectedAndConnectedAgainAfterARestart)
{
    zaztest::ZazTestServer zaz;
    zaz.start();
    ProgramRun run;
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.runtime.path());
    writeFile(run.config.file("zuvor.ini"),
              "[ViewerSettings]\r\nUseDatabase=1\r\nKVHttpPort=0\r\nIODServer=127.0.0.1\r\nIODControlPort=" +
                  std::to_string(zaz.controlPort()) + "\r\nIODDataPort=" + std::to_string(zaz.dataPort()) + "\r\n");
    run.start(DEVODIR_PROGRAM);

    // Both handshakes and the version request.
    ASSERT_TRUE(pumpUntil([&] { return Connected(zaz) || run.finished(); }, 60))
        << run.log() << run.standardError();
    ASSERT_FALSE(run.finished()) << run.standardError();

    // The server dies and comes back on the same ports: the program's
    // supervisor connects it again.
    const uint16_t control = zaz.controlPort();
    const uint16_t data = zaz.dataPort();
    const size_t hellos = JournalCount(zaz, "control", 0);
    const size_t dataHellos = JournalCount(zaz, "data", 32);
    zaz.kill();
    zaz.start(control, data);
    EXPECT_TRUE(pumpUntil(
        [&] { return JournalCount(zaz, "control", 0) > hellos && JournalCount(zaz, "data", 32) > dataHellos; }, 60))
        << run.log();
    EXPECT_FALSE(run.finished());
    // The version answer's comparison finds no installed manifest beside the
    // built program and says so, instead of parsing an empty text.
    EXPECT_TRUE(pumpUntil([&] { return run.log().find("No installed manifest") != std::string::npos; }, 60))
        << run.log();
    EXPECT_EQ(run.log().find("XML Exception caught"), std::string::npos) << run.log();
    // The event link's state (bound, or no naming service at its port) is in
    // the program's log, and the terminal does not hear of it.
    EXPECT_TRUE(run.waitForLog("qv_corba: ")) << run.log();
    EXPECT_EQ(run.standardError().find("qv_corba"), std::string::npos);

    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

} // namespace
