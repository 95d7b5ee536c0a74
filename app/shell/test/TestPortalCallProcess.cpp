// The program itself in database mode takes a portal call address from its
// command line: at the end of its start-up it downloads the call file from
// the portal (lighttpd) under the name of the portal's server, waits for that
// newly added server's connections, and opens the called study from the
// real test server.

#include "TestProgramRun.h"

#include "LighttpdPeer.h"
#include "ZazTestServer.h"

#include <QProcess>

#include <csignal>
#include <filesystem>
#include <regex>

using programtest::ProgramRun;
using shelltest::pumpUntil;
using shelltest::ScopedEnv;
using shelltest::writeFile;

namespace {

// CT_small in the server's root, the server started; the study's number.
std::string StartServerWithCtSmall(zaztest::ZazTestServer& zaz)
{
    const std::filesystem::path ct = devodirtest::pydicomFile("CT_small.dcm");
    std::filesystem::create_directories(zaz.root() / "ct");
    std::filesystem::copy_file(ct, zaz.root() / "ct" / "CT_small.dcm");
    zaz.start();
    const std::vector<std::string> studies = zaz.query("SELECT ID FROM DcmStudy");
    return studies.size() == 1 ? studies[0] : std::string();
}

// The settings of a database-mode run against the server, with the portal's
// section naming the same server "Portal1"; the web folder.
std::string WritePortalSettings(ProgramRun& run, const zaztest::ZazTestServer& zaz, int portalPort)
{
    const std::string web = run.temp.file("web");
    const std::string control = std::to_string(zaz.controlPort());
    const std::string data = std::to_string(zaz.dataPort());
    writeFile(run.config.file("zuvor.ini"),
              "[ViewerSettings]\r\nUseDatabase=1\r\nKVHttpPort=0\r\nIODServer=127.0.0.1\r\nIODControlPort=" +
                  control + "\r\nIODDataPort=" + data + "\r\n[Webportal]\r\nBaseDir=" + web +
                  "\r\nDeleteWebFilesOnStartup=0\r\n");
    writeFile(run.config.file("RAZUzoruv.ini"), "[127.0.0.1:" + std::to_string(portalPort) +
                                                    "/zuvor]\r\nIODServerName=Portal1\r\nIODServerIP=127.0.0.1\r\n"
                                                    "IODCtrlPort=" + control + "\r\nIODDataPort=" + data + "\r\n");
    return web;
}

std::string CallLine(const std::string& study)
{
    return "Call: Pralune (Accession Number:, Study ID:" + study + ", User ID:, User Name:Bob, List ID:, List Name:)";
}

bool Fetched(httppeers::LighttpdPeer& portal, const std::string& path)
{
    for (const std::string& line : portal.accessLog())
        if (line.find(path) != std::string::npos)
            return true;
    return false;
}

// The running program worked the call of the study: its call line, the call
// file fetched from the portal, and the study loaded into the viewers.
void ExpectCallWorked(ProgramRun& run, httppeers::LighttpdPeer& portal, const std::string& study,
                      const std::string& callPath)
{
    ASSERT_TRUE(run.waitForLog(CallLine(study), 120)) << run.log() << run.standardError();
    EXPECT_TRUE(Fetched(portal, callPath));
    EXPECT_TRUE(run.waitForLogWhere([](const std::string& log) { return !programtest::LoadSerieCounts(log).empty(); },
                                    60))
        << run.log();
    EXPECT_EQ(run.log().find("Call: Pralune dropped"), std::string::npos);
}

// The test server with CT_small, the program's settings for it and the
// portal (lighttpd) whose section names the same server "Portal1".
class PortalCallProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
        study = StartServerWithCtSmall(zaz);
        ASSERT_FALSE(study.empty());
        web = WritePortalSettings(run, zaz, portal.port());
        run.useOneFullHdScreen();
    }

    zaztest::ZazTestServer zaz;
    ProgramRun run;
    ScopedEnv runtime{"XDG_RUNTIME_DIR", run.runtime.path()};
    httppeers::LighttpdPeer portal{run.temp.file("portal")};
    std::string study;
    std::string web;
};

TEST_F(PortalCallProcess, ACallAddressOnTheCommandLineOpensTheStudyOfItsCallFile)
{
    portal.putFile("/zuvor/calls/c1.txt", "studyid: " + study + "\r\nusername: Bob\r\n");
    run.start(DEVODIR_PROGRAM, {QString::fromStdString("zuvor://TEXT:" + portal.url("/zuvor/calls/c1.txt"))});

    ExpectCallWorked(run, portal, study, "/zuvor/calls/c1.txt");
    // The call file was worked and deleted.
    EXPECT_TRUE(pumpUntil([&] { return !std::filesystem::exists(web + "/Portal1__c1.txt"); }, 30));

    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

// A browser hands the address to xdg-open, which starts the program the
// desktop file registers for the scheme; that second process passes the call
// to the running instance.
TEST_F(PortalCallProcess, XdgOpenOfACallAddressReachesTheRunningInstance)
{
    ASSERT_TRUE(devodirtest::SetupProgram("xdg-open", "xdg-utils"));
    portal.putFile("/zuvor/calls/c2.txt", "studyid: " + study + "\r\nusername: Bob\r\n");
    run.start(DEVODIR_PROGRAM);
    // The first instance runs: it has connected to the server.
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (const auto& row : zaz.journal())
                if (row.channel == "control")
                    return true;
            return run.finished();
        },
        120));
    ASSERT_FALSE(run.finished()) << run.standardError();

    // The scheme's handler: the shipped desktop file with the built program.
    const devodirtest::TempFolder desktop("devodir-xdg");
    const std::string applications = desktop.path() + "/data/applications";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directories(desktop.path() + "/config");
    const std::string entry = shelltest::readFile(std::string(DEVODIR_DATA_DIR) + "/devodir.desktop");
    ASSERT_NE(entry.find("MimeType=x-scheme-handler/zuvor;"), std::string::npos);
    writeFile(applications + "/devodir.desktop",
              std::regex_replace(entry, std::regex("Exec=devodir "), std::string("Exec=") + DEVODIR_PROGRAM + " "));
    writeFile(desktop.path() + "/config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/zuvor=devodir.desktop\n");
    QProcessEnvironment env = run.environment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(desktop.path() + "/config"));
    env.insert("XDG_DATA_HOME", QString::fromStdString(desktop.path() + "/data"));
    env.insert("XDG_DATA_DIRS", QString::fromStdString(desktop.path() + "/data"));
    env.remove("XDG_CURRENT_DESKTOP");
    env.remove("BROWSER");
    // xdg-open asks the desktop's handler only where there is a display.
    env.insert("DISPLAY", ":91");
    QProcess opener;
    opener.setProcessEnvironment(env);
    opener.start("xdg-open", {QString::fromStdString("zuvor://TEXT:" + portal.url("/zuvor/calls/c2.txt"))});
    ASSERT_TRUE(opener.waitForStarted(int(std::chrono::milliseconds(devodirtest::WaitBound).count())));

    ExpectCallWorked(run, portal, study, "/zuvor/calls/c2.txt");
    EXPECT_TRUE(pumpUntil([&] { return opener.state() == QProcess::NotRunning || opener.waitForFinished(0); }, 60));
    EXPECT_FALSE(run.finished());

    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

// A second start's call that arrives while the first instance is still
// making its first connection to the server: the server has read the
// control connection's handshake and holds its answer, so the connection
// check waits for it with the messages running when the call is handed
// over. The call waits for the connection and is then served, and the
// program goes on.
TEST_F(PortalCallProcess, ACallHandedOverWhileTheFirstConnectionIsMadeIsServedOnceItStands)
{
    portal.putFile("/zuvor/calls/c3.txt", "studyid: " + study + "\r\nusername: Bob\r\n");
    ASSERT_EQ(zaz.command("hold greeting on"), "ok hold greeting on");
    run.start(DEVODIR_PROGRAM);
    ASSERT_TRUE(zaz.waitForJournal([](const std::vector<zaztest::ZazJournalRow>& rows) {
        for (const auto& row : rows)
            if (row.channel == "control" && row.frameClass == 0)
                return true;
        return false;
    })) << run.log();

    // The second start hands its call over and ends.
    QProcess second;
    second.setProcessEnvironment(run.environment());
    second.start(QString::fromStdString(DEVODIR_PROGRAM),
                 {QString::fromStdString("zuvor://TEXT:" + portal.url("/zuvor/calls/c3.txt"))});
    ASSERT_TRUE(second.waitForStarted(int(std::chrono::milliseconds(devodirtest::WaitBound).count())));
    ASSERT_TRUE(pumpUntil([&] { return second.state() == QProcess::NotRunning || second.waitForFinished(0); }, 120))
        << run.log();
    EXPECT_EQ(second.exitCode(), 157) << second.readAllStandardError().toStdString();
    ASSERT_FALSE(run.finished()) << run.standardError();

    ASSERT_EQ(zaz.command("hold greeting off"), "ok hold greeting off");
    ExpectCallWorked(run, portal, study, "/zuvor/calls/c3.txt");
    EXPECT_FALSE(run.finished());

    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

} // namespace
