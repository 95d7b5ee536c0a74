// The program itself in database mode against the real test server, called
// over its HTTP call server by the curl program: a call opens its study, and
// a second call that comes while the first one's query is held by the server
// is answered at once and its study is the one shown at the end.

#include "TestProgramRun.h"

#include "CtSliceWriter.h"
#include "PeerPorts.h"
#include "ZazTestServer.h"

#include <QProcess>

#include <unistd.h>

#include <csignal>

using programtest::ProgramRun;
using shelltest::pumpUntil;
using shelltest::ScopedEnv;
using shelltest::writeFile;

namespace {

// A study of one generated CT slice, its file named after the accession.
void WriteCalledStudy(const std::filesystem::path& folder, const std::string& patientName,
                      const std::string& patientId, const std::string& studyUid, const std::string& accession)
{
    ctstudy::CtSlice slice = ctstudy::TestCtSlice(1, 32, 32, studyUid + ".1", studyUid);
    slice.PatientName = patientName;
    slice.PatientId = patientId;
    slice.AccessionNumber = accession;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (accession + ".dcm")).string();
    std::string error;
    ASSERT_TRUE(ctstudy::WriteCtSliceFile(path, slice, error)) << path << ": " << error;
}

struct CurlAnswer
{
    int status = 0;
    std::string body;
};

// One GET through the curl program; status 0 when curl got no answer.
CurlAnswer CurlGet(int port, const std::string& pathAndQuery)
{
    shelltest::TempFolder out("devodir-curl");
    QProcess curl;
    curl.start("curl", {"-s", "--max-time", "60", "-o", QString::fromStdString(out.file("body")), "-w",
                        "%{http_code}", QString::fromStdString("http://127.0.0.1:" + std::to_string(port) +
                                                               pathAndQuery)});
    CurlAnswer answer;
    if (!curl.waitForStarted(int(std::chrono::milliseconds(devodirtest::WaitBound).count())) || !curl.waitForFinished(90000))
        return answer;
    answer.status = std::atoi(curl.readAllStandardOutput().constData());
    answer.body = shelltest::readFile(out.file("body"));
    return answer;
}

// Until the "DEFAULT" server is connected the bridge drops a call (503, no
// event): the call is sent again until it is taken, the program ends or two
// minutes pass. The last answer; `sentAt` gets the steady clock's time
// (SteadyMilliseconds) when the last call was sent.
CurlAnswer CallUntilTaken(ProgramRun& run, int port, const std::string& pathAndQuery, int64_t* sentAt = nullptr)
{
    CurlAnswer answer;
    pumpUntil(
        [&] {
            if (sentAt != nullptr)
                *sentAt = programtest::SteadyMilliseconds();
            answer = CurlGet(port, pathAndQuery);
            if (answer.status == 200 || run.finished())
                return true;
            ::usleep(200000);
            return false;
        },
        120);
    return answer;
}

// The accessions of the study images the program read, in order (the image
// files are named after their study's accession).
std::vector<std::string> LoadedStudies(const std::string& log)
{
    static const std::string key = "BildInSpeicher (serie:";
    std::vector<std::string> studies;
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (const char* accession : {"ACC1", "ACC2", "ACC3"})
            if (line.find(std::string(accession) + ".dcm") != std::string::npos &&
                (studies.empty() || studies.back() != accession))
                studies.push_back(accession);
    }
    return studies;
}

// Whether the log shows the series query of the call that names the
// accession with its answer begun.
bool SeriesAnswerBegun(const std::string& log, const std::string& accession)
{
    const size_t call = log.find("Call: MORVIK (pa_id:P1, ai_id:" + accession + ", )");
    return call != std::string::npos &&
           log.find("queryIODSeriesfromPatientID -> result start", call) != std::string::npos;
}

// Starts the program in database mode against the server, its HTTP call
// server on a free port, and waits until the program itself listens there: a
// port free when it was picked may be taken by another test's process before
// the program binds it, and the calls would then go to that process. The
// program is then started again on another port. The port.
uint16_t StartCalledProgram(ProgramRun& run, const zaztest::ZazTestServer& zaz)
{
    run.useOneFullHdScreen();
    return zaztest::StartOnFreePort(zaztest::PeerOnPort{
        "devodir",
        [&](uint16_t port) {
            writeFile(run.config.file("zuvor.ini"),
                      "[ViewerSettings]\r\nUseDatabase=1\r\nKVHttpPort=" + std::to_string(port) +
                          "\r\nIODServer=127.0.0.1\r\nIODControlPort=" + std::to_string(zaz.controlPort()) +
                          "\r\nIODDataPort=" + std::to_string(zaz.dataPort()) + "\r\n");
            run.start(DEVODIR_PROGRAM);
        },
        [&] { return run.finished() ? pid_t{0} : run.pid(); },
        [&] {
            ::kill(run.pid(), SIGKILL);
            run.waitForExit();
        },
        [&] { return run.log() + run.standardError(); }});
}

TEST(CallStudyProcess, AnHttpCallOpensItsStudyAndACallDuringAHeldQueryIsShownLast)
{
    zaztest::ZazTestServer zaz;
    WriteCalledStudy(zaz.root() / "p1", "Eins^Paula", "P1", "2.25.7001", "ACC1");
    WriteCalledStudy(zaz.root() / "p1", "Eins^Paula", "P1", "2.25.7002", "ACC2");
    WriteCalledStudy(zaz.root() / "p2", "Zwei^Peter", "P2", "2.25.7003", "ACC3");
    // The site's server settings lie on the server, as the program ships them.
    std::filesystem::copy_file(std::string(DEVODIR_DATA_DIR) + "/program/RAZUzoruv.ini", zaz.config() / "RAZUzoruv.ini");
    zaz.start();
    ProgramRun run;
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.runtime.path());
    const int httpPort = StartCalledProgram(run, zaz);

    const CurlAnswer first = CallUntilTaken(run, httpPort, "/loadstudy?ai_id=ACC2&pa_id=P1");
    ASSERT_EQ(first.status, 200) << run.log() << run.standardError();
    EXPECT_NE(first.body.find("<br/>pa_id: P1<br/>ai_id: ACC2</body></html>"), std::string::npos) << first.body;
    ASSERT_TRUE(run.waitForLogWhere(
        [](const std::string& log) { return log.find(programtest::FirstImageLine) != std::string::npos; }, 120))
        << run.log();
    EXPECT_EQ(LoadedStudies(run.log()), (std::vector<std::string>{"ACC2"}));

    // The server holds the closing marker of every answer: the next call's
    // series query waits, and a call sent meanwhile is taken all the same.
    ASSERT_EQ(zaz.command("hold on"), "ok hold on");
    const CurlAnswer held = CurlGet(httpPort, "/loadstudy?ai_id=ACC1&pa_id=P1");
    EXPECT_EQ(held.status, 200);
    ASSERT_TRUE(run.waitForLogWhere([](const std::string& log) { return SeriesAnswerBegun(log, "ACC1"); }, 60))
        << run.log();
    const CurlAnswer second = CurlGet(httpPort, "/loadstudy?ai_id=ACC3&pa_id=P2");
    EXPECT_EQ(second.status, 200);
    EXPECT_NE(second.body.find("<br/>pa_id: P2<br/>ai_id: ACC3</body></html>"), std::string::npos) << second.body;
    // Nothing of the held call is opened yet.
    EXPECT_EQ(LoadedStudies(run.log()), (std::vector<std::string>{"ACC2"}));
    ASSERT_EQ(zaz.command("hold off"), "ok hold off");

    // The held call ends and opens its study, then the second call runs.
    EXPECT_TRUE(run.waitForLogWhere(
        [](const std::string& log) {
            const std::vector<std::string> loaded = LoadedStudies(log);
            return !loaded.empty() && loaded.back() == "ACC3";
        },
        120))
        << run.log();
    EXPECT_EQ(LoadedStudies(run.log()), (std::vector<std::string>{"ACC2", "ACC1", "ACC3"}));
    EXPECT_FALSE(run.finished());

    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

// The program in database mode waits for its calls: the first image's time
// counts from the call that asked for the study, not from the program's start.
TEST(CallStudyProcess, TheFirstImageTimeOfACalledStudyCountsFromTheCall)
{
    zaztest::ZazTestServer zaz;
    WriteCalledStudy(zaz.root() / "p1", "Eins^Paula", "P1", "2.25.7101", "ACC1");
    std::filesystem::copy_file(std::string(DEVODIR_DATA_DIR) + "/program/RAZUzoruv.ini", zaz.config() / "RAZUzoruv.ini");
    zaz.start();
    ProgramRun run;
    const int httpPort = StartCalledProgram(run, zaz);
    // The program waits for its call this long before one comes: not a
    // wait for a state, the time the figure must leave out.
    ::sleep(5);

    int64_t asked = 0;
    const CurlAnswer answer = CallUntilTaken(run, httpPort, "/loadstudy?ai_id=ACC1&pa_id=P1", &asked);
    ASSERT_EQ(answer.status, 200) << run.log() << run.standardError();
    ASSERT_TRUE(run.waitForLogWhere(
        [](const std::string& log) { return log.find(programtest::FirstImageLine) != std::string::npos; }, 120))
        << run.log();
    programtest::ExpectTheFirstImageCountedFromTheCall(run.log(), asked);

    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

} // namespace
