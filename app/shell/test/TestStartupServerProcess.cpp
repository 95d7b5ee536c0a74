// The program itself in database mode against the real test server: the
// start-up's supervisor connects the "Default" server and asks for the
// versions, and connects again to a server restarted on the same ports; the
// event link library writes into the program's log.

#include "TestProgramRun.h"

#include "ZazTestServer.h"

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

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

// The run's settings: database mode against the test server, no HTTP calls.
void UseTheServer(ProgramRun& run, const zaztest::ZazTestServer& zaz)
{
    writeFile(run.config.file("zuvor.ini"),
              "[ViewerSettings]\r\nUseDatabase=1\r\nKVHttpPort=0\r\nIODServer=127.0.0.1\r\nIODControlPort=" +
                  std::to_string(zaz.controlPort()) + "\r\nIODDataPort=" + std::to_string(zaz.dataPort()) +
                  "\r\n");
}

TEST(StartupServerProcess, TheDefaultServerIsConnectedAndConnectedAgainAfterARestart)
{
    zaztest::ZazTestServer zaz;
    zaz.start();
    ProgramRun run;
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.runtime.path());
    UseTheServer(run, zaz);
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

// A database start against a server that holds none of the site's settings
// files (the bundled test server): one INFO line names them, and an
// administrator's log holds no WARN or ERROR line for a file, for the
// server's empty answers or for the release manifest that is not installed.
TEST(StartupServerProcess, ADatabaseStartSaysOnceWhichSettingsFilesTheServerDoesNotHold)
{
    zaztest::ZazTestServer zaz;
    zaz.start();
    ProgramRun run;
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.runtime.path());
    UseTheServer(run, zaz);
    // The level of a site's log.
    QProcessEnvironment env = run.environment();
    env.insert("KV_LOGLEVEL", "INFO");
    run.start(DEVODIR_PROGRAM, {}, env);

    constexpr const char* NotHeld =
        "Settings files the image server does not hold, the local copies are used: ";
    ASSERT_TRUE(run.waitForLog(NotHeld, 90)) << run.log() << run.standardError();
    ASSERT_TRUE(run.waitForLog("No installed manifest", 60)) << run.log();
    const std::string log = run.log();
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count(NotHeld), 1) << log;
    const auto notHeld = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(NotHeld) != std::string::npos;
    });
    ASSERT_NE(notHeld, lines.end());
    EXPECT_NE(notHeld->find("[INFO ]"), std::string::npos) << *notHeld;
    for (const char* file :
         {"RAZUzoruv.ini", "IODOverlay.ini", "IODHL7Template.ini", "IODReportedHL7Template.ini"})
        EXPECT_NE(notHeld->find(file), std::string::npos) << *notHeld;
    for (const std::string& line : lines) {
        if (line.find("[WARN ]") == std::string::npos && line.find("[ERROR]") == std::string::npos)
            continue;
        for (const char* situation : {".ini", "ZAZ Request", "manifest", "local copy"})
            EXPECT_EQ(line.find(situation), std::string::npos) << line;
    }

    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

} // namespace
