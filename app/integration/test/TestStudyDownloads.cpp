// Study downloads of the web portal thread against a real lighttpd (and
// tinyproxy) on 127.0.0.1: the queue, the study folders, the command texts the
// hub receives, failures, stop, and a synchronous download on the GUI thread
// while the thread fetches.

#include "TDcmDownLoadThread.h"

#include "CommandTextWindow.h"
#include "CtSliceWriter.h"
#include "DownloadTestSettings.h"
#include "HttpScriptPeer.h"
#include "LighttpdPeer.h"
#include "SettingsGlobals.h"
#include "TinyproxyPeer.h"
#include "WinGuiThread.h"

#include "DevodirTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using downloadtest::CommandTextWindow;
using httppeers::LighttpdOptions;
using httppeers::LighttpdPeer;

namespace {

// Queues index files, each a list of URLs, with TDcmDownLoadThread and checks the command texts it
// reports and the files it leaves under m_base. Tests set the folder with Configure() before
// Start(); indexes may be queued before or after the start. CommandTextWindow collects the texts
// while pumpUntil() serves the GUI thread until an end mark comes: DOWN_HIDE after a batch without
// failures, MESS: with this text after one with failures. The helpers then cut the texts down to
// the part that is the same in each run. The last tests check number, duration and folder name
// texts without any download.
const std::string kFailureText = "Es konnten nicht alle Dateien runtergeladen werden !!!";

// The command texts without their prefix.
std::vector<std::string> commandsOf(const std::vector<std::string>& texts)
{
    // The prefix is eight characters long. A shorter text is kept whole, since substr(8) would
    // throw on it, and so it still shows up in a failed comparison.
    std::vector<std::string> out;
    for (const std::string& t : texts)
        out.push_back(t.size() >= 8 ? t.substr(8) : t);
    return out;
}

// What the thread itself posts: the library's status lines, speeds and file
// percentages left out.
std::vector<std::string> threadCommands(const std::vector<std::string>& texts)
{
    std::vector<std::string> out;
    for (const std::string& c : commandsOf(texts)) {
        if (c.rfind("CSPE:", 0) == 0 || c.rfind("FDON:", 0) == 0)
            continue;
        if (c.rfind("DSTA:", 0) == 0) {
            const std::string line = c.substr(5);
            // The thread's own lines are told by their wording. "Download der Untersuchung
            // beendet" stays, while "Download fehlgeschlagen: ..." is dropped although it also
            // starts with "Download"; a test that looks for such a line has to use commandsOf().
            const bool own = line.rfind("Neue Untersuchung", 0) == 0 || line.rfind("Download der Untersuchung", 0) == 0
                             || line == "Download wurde abgebrochen" || line == kFailureText;
            if (!own)
                continue;
        }
        out.push_back(c);
    }
    return out;
}

std::vector<std::string> foldersIn(const std::string& base)
{
    std::vector<std::string> out;
    // With an error code the iterator does not throw for a folder that cannot be opened: the
    // result is then an empty list.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error))
        if (entry.is_directory())
            out.push_back(entry.path().string());
    // The order of a directory listing is not specified, so the paths are sorted to give the same
    // result on each run.
    std::sort(out.begin(), out.end());
    return out;
}

class StudyDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No retries: a missing file fails at once.
        downloadtest::UseBuildLibraryWithoutProxy(0);
        std::filesystem::create_directories(m_base);
    }
    void TearDown() override { TDcmDownLoadThread::LibraryFile = nullptr; }

    // For tests that queue their indexes while the thread runs. Those that need several indexes
    // waiting at the start, or another file limit, make the thread themselves.
    std::unique_ptr<TDcmDownLoadThread> startThread()
    {
        auto thread = std::make_unique<TDcmDownLoadThread>(true);
        EXPECT_TRUE(TDcmDownLoadThread::LibraryLoaded());
        thread->Configure(m_base);
        thread->Start();
        return thread;
    }

    // Puts the three study files on the server; their URLs.
    std::vector<std::string> putStudy(LighttpdPeer& server, const std::string& dir = "/zuvor/files/s1")
    {
        // Fills m_bytes in the order of the URLs it returns: 0 is CT_small.dcm, 1 is MR_small.dcm,
        // 2 is the written slice IM0001. A second call replaces m_bytes, so comparing files of an
        // earlier call relies on the slice being written with the same bytes again.
        std::string sop, error;
        const std::string slice = m_folder.file("slice.dcm");
        EXPECT_TRUE(ctstudy::WriteCtSlice(slice, 1, 32, 32, "2.25.11", "2.25.12", sop, error)) << error;
        m_bytes = {devodirtest::readFile(devodirtest::pydicomFile("CT_small.dcm").string()),
                   devodirtest::readFile(devodirtest::pydicomFile("MR_small.dcm").string()),
                   devodirtest::readFile(slice)};
        const std::vector<std::string> names = {"CT_small.dcm", "MR_small.dcm", "IM0001"};
        std::vector<std::string> urls;
        for (size_t i = 0; i < names.size(); ++i) {
            server.putFile(dir + "/" + names[i], m_bytes[i]);
            urls.push_back(server.url(dir + "/" + names[i]));
        }
        return urls;
    }

    std::string writeIndex(const std::string& name, const std::vector<std::string>& urls,
                           const std::string& end = "\r\n")
    {
        // The last URL gets the line end too. Callers pass CR or LF alone to try the other forms
        // of an index.
        std::string text;
        for (const std::string& u : urls)
            text += u + end;
        const std::string path = m_folder.file(name);
        devodirtest::writeFile(path, text);
        return path;
    }

    // Runs the GUI thread's messages and sent work until `done` holds.
    static bool pumpUntil(CommandTextWindow& window, const std::function<bool(const std::vector<std::string>&)>& done)
    {
        // Looks at the texts after each round of serving, up to 60 s, and returns false if the
        // condition never held. Serving is part of the wait: without it the thread's reports would
        // not be handled while the test waits for them.
        return devodirtest::WaitUntil(
            [&] {
                ServeSentMessages();
                QCoreApplication::processEvents();
                return done(commandsOf(window.texts));
            },
            std::chrono::milliseconds(60000));
    }

    static bool has(const std::vector<std::string>& commands, const std::string& command)
    {
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    // Stays the first member, because m_base and m_configPath are built from its path.
    devodirtest::TempFolder m_folder{"study-download"};
    std::string m_base = m_folder.path() + "/web";
    devodirtest::ScopedEnv m_configPath{"KV_CFG_PATH", m_folder.path()};
    // No value for the test's duration, so a proxy set in the caller's environment does not get
    // between the thread and the servers on 127.0.0.1.
    devodirtest::ScopedEnv m_proxy{"http_proxy", std::nullopt};
    std::vector<std::string> m_bytes;
};

TEST_F(StudyDownloadTest, IndexBecomesAStudyFolderWithTheReportsInOrder)
{
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    LighttpdPeer server(m_folder.path() + "/server");
    CommandTextWindow window;
    const std::vector<std::string> urls = putStudy(server);
    auto thread = startThread();
    const std::string index = writeIndex("study.inv", urls);
    thread->QueueStudyIndex(index);
    ASSERT_TRUE(pumpUntil(window, [](const auto& c) { return has(c, "DOWN_HIDE"); }));

    // The thread removes an index once it has taken the study from it.
    EXPECT_FALSE(std::filesystem::exists(index));
    const std::vector<std::string> folders = foldersIn(m_base);
    ASSERT_EQ(folders.size(), 1u);
    const std::string name = std::filesystem::path(folders[0]).filename().string();
    // The name is a number in base 32 with the digits 0-9 and a-v. The largest 32-bit value needs
    // seven of them, "3vvvvvv", so eight is never exceeded.
    EXPECT_LE(name.size(), 8u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuv"), std::string::npos) << name;
    EXPECT_EQ(devodirtest::readFile(folders[0] + "/CT_small.dcm"), m_bytes[0]);
    EXPECT_EQ(devodirtest::readFile(folders[0] + "/MR_small.dcm"), m_bytes[1]);
    EXPECT_EQ(devodirtest::readFile(folders[0] + "/IM0001"), m_bytes[2]);

    std::vector<std::string> c = threadCommands(window.texts);
    const std::vector<std::string> expected = {
        "DOWN_SHOW", "DSTA:Neue Untersuchung - 3 Dateien",
        "QUEU:0", "TREM:??? sec", "PREM:0.00", "F1o2:1 von 3",
        "QUEU:0", "TREM:*", "PREM:33.33", "F1o2:2 von 3",
        "QUEU:0", "TREM:*", "PREM:66.67", "F1o2:3 von 3",
        "QUEU:0", "TREM:??? sec", "PREM:100.00", "F1o2:3 von 3",
    };
    // Three closing texts follow the 18 expected ones. The size is asserted first because the
    // indexes used below would otherwise run past the end.
    ASSERT_GE(c.size(), expected.size() + 3);
    // The remaining time between the first and the last report depends on
    // the clock: only its tag is compared.
    c[7] = c[7].rfind("TREM:", 0) == 0 ? "TREM:*" : c[7];
    c[11] = c[11].rfind("TREM:", 0) == 0 ? "TREM:*" : c[11];
    EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + static_cast<long>(expected.size())), expected);
    // The 49 characters end after the hours of the duration; minutes and seconds depend on the
    // clock and are not compared.
    EXPECT_EQ(c[expected.size()].substr(0, 49), "DSTA:Download der Untersuchung beendet (Dauer: 00");
    EXPECT_EQ(c[expected.size()].back(), ' ');
    EXPECT_EQ(c[expected.size() + 1], "PATH:" + folders[0]);
    EXPECT_EQ(c[expected.size() + 2], "DOWN_HIDE");
}

// A portal server that sends a study file without end, chunked or ended by
// no close: the file is cut at the thread's limit (small here; the program's
// is DownloadFileLimit), named in the status, and nothing of it stays in the
// study folder; the next file of the study still comes.
TEST_F(StudyDownloadTest, AFileWithoutEndIsCutAtTheLimitAndNamed)
{
    constexpr long long limit = 1024 * 1024;
    httppeers::HttpScriptPeer peer(m_folder.path());
    // The replies are scripted in the order of the index: chunked.dcm, unsized.dcm, IM0001.
    // Neither of the first two announces a length, so the limit can only take effect while the
    // data arrives.
    peer.reply({"STATUS 200 OK", "CHUNKED", "ENDLESS"});
    peer.reply({"STATUS 200 OK", "ENDLESS"});
    peer.reply({"STATUS 200 OK", "HEADER Content-Length: 5", "TEXT hello"});
    CommandTextWindow window;
    auto thread = std::make_unique<TDcmDownLoadThread>(true, limit);
    ASSERT_TRUE(TDcmDownLoadThread::LibraryLoaded());
    thread->Configure(m_base);
    thread->Start();
    thread->QueueStudyIndex(writeIndex("endless.inv", {peer.url("/zuvor/files/s1/chunked.dcm"),
                                                       peer.url("/zuvor/files/s1/unsized.dcm"),
                                                       peer.url("/zuvor/files/s1/IM0001")}));
    // A batch with a failure ends with MESS: and not with DOWN_HIDE; waiting for the latter would
    // last the full 60 s and fail.
    ASSERT_TRUE(pumpUntil(window, [](const auto& c) { return has(c, "MESS:" + kFailureText); }));

    // All texts are needed here, because threadCommands() leaves out the lines about single files.
    const std::vector<std::string> c = commandsOf(window.texts);
    for (const char* name : {"chunked.dcm", "unsized.dcm"})
        EXPECT_TRUE(has(c, "DSTA:Download fehlgeschlagen: " + std::string(name) + " nach " + std::to_string(limit) +
                               " Bytes abgebrochen (Antwort ohne Längenangabe)"))
            << name << ": " << ::testing::PrintToString(c);
    const std::vector<std::string> folders = foldersIn(m_base);
    ASSERT_EQ(folders.size(), 1u);
    std::vector<std::string> files;
    // The sum must be the five bytes of "hello": a remainder of a cut file under any name would
    // add to it or to the list.
    uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folders[0])) {
        files.push_back(entry.path().filename().string());
        bytes += entry.file_size();
    }
    EXPECT_EQ(files, std::vector<std::string>{"IM0001"});
    EXPECT_EQ(bytes, 5u);
    EXPECT_EQ(devodirtest::readFile(folders[0] + "/IM0001"), "hello");
}

TEST_F(StudyDownloadTest, ThroughTheConfiguredProxy)
{
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    LighttpdPeer server(m_folder.path() + "/server");
    httppeers::TinyproxyPeer proxy(m_folder.path());
    CommandTextWindow window;
    const std::vector<std::string> urls = putStudy(server);
    // Set after SetUp(), which prepares a run without a proxy, and before the thread is made and
    // configured.
    UseProxyServer = "127.0.0.1";
    UseProxyPort = proxy.port();
    auto thread = startThread();
    // Index lines may end in LF or CR alone.
    thread->QueueStudyIndex(writeIndex("study.inv", urls, "\r"));
    ASSERT_TRUE(pumpUntil(window, [](const auto& c) { return has(c, "DOWN_HIDE"); }));
    // Three lines for three files: no file was asked for twice. Each line must name the proxy,
    // since the downloads would also succeed by a direct connection.
    const std::vector<std::string> log = server.accessLog();
    ASSERT_EQ(log.size(), 3u);
    for (const std::string& line : log)
        EXPECT_NE(line.find("tinyproxy"), std::string::npos) << line;
}

TEST_F(StudyDownloadTest, FailuresOfTheBatchAreReportedAtTheEmptyQueue)
{
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    LighttpdPeer server(m_folder.path() + "/server");
    CommandTextWindow window;
    // These URLs keep pointing to s1; the result of the second putStudy() call is not used.
    std::vector<std::string> urls = putStudy(server);
    // The first study misses a file; two URLs of the second share a name.
    const std::vector<std::string> first = {urls[0], server.url("/zuvor/files/s1/missing.dcm"), urls[1]};
    putStudy(server, "/zuvor/files/s2");
    const std::vector<std::string> second = {urls[2], server.url("/zuvor/files/s2/IM0001")};
    // Not started yet, so that all three indexes wait when the thread begins. Taking the first one
    // then leaves two, which makes the "QUEU:2" below certain instead of a matter of timing.
    auto thread = std::make_unique<TDcmDownLoadThread>(true);
    thread->Configure(m_base);
    thread->QueueStudyIndex(writeIndex("a.inv", first));
    thread->QueueStudyIndex(writeIndex("b.inv", {urls[0]}, "\n"));
    thread->QueueStudyIndex(writeIndex("c.inv", second));
    thread->Start();
    ASSERT_TRUE(pumpUntil(window, [](const auto& c) { return has(c, "MESS:" + kFailureText); }));

    const std::vector<std::string> c = threadCommands(window.texts);
    EXPECT_TRUE(has(c, "DSTA:Neue Untersuchung - 1 Datei"));
    EXPECT_TRUE(has(c, "QUEU:2"));
    // The study with the missing file reports its folder as well, so there are three paths for
    // three indexes.
    EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const std::string& s) { return s.rfind("PATH:", 0) == 0; }), 3);
    const auto mess = std::find(c.begin(), c.end(), "MESS:" + kFailureText);
    // pumpUntil() has seen the message, so it is in the list; this check allows the step back to
    // the text before it.
    ASSERT_NE(mess, c.begin());
    EXPECT_EQ(*(mess - 1), "DSTA:" + kFailureText);
    // One failed file is enough to keep the whole batch from ending with DOWN_HIDE, even though
    // the later studies came through.
    EXPECT_FALSE(has(c, "DOWN_HIDE"));

    // Three folders, even when they were made within one millisecond; the
    // failed study keeps what arrived.
    const std::vector<std::string> folders = foldersIn(m_base);
    ASSERT_EQ(folders.size(), 3u);
    size_t withTwoSlices = 0;
    for (const std::string& folder : folders) {
        const std::vector<std::string> files = devodirtest::fileNamesIn(folder);
        // Two files alone do not tell the study: the first one also ends with two, CT_small.dcm
        // and MR_small.dcm. The names do, and they show that the second IM0001 was stored as
        // IM0001_2 instead of replacing the first.
        if (files.size() == 2 && std::filesystem::exists(folder + "/IM0001") && std::filesystem::exists(folder + "/IM0001_2")) {
            ++withTwoSlices;
            EXPECT_EQ(devodirtest::readFile(folder + "/IM0001"), m_bytes[2]);
            EXPECT_EQ(devodirtest::readFile(folder + "/IM0001_2"), m_bytes[2]);
        }
    }
    // Exactly one folder, so the files of the two URLs were neither split over studies nor mixed
    // with those of another.
    EXPECT_EQ(withTwoSlices, 1u);
}

TEST_F(StudyDownloadTest, UnreadableIndexIsSkipped)
{
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    LighttpdPeer server(m_folder.path() + "/server");
    CommandTextWindow window;
    const std::vector<std::string> urls = putStudy(server);
    auto thread = std::make_unique<TDcmDownLoadThread>(true);
    thread->Configure(m_base);
    // This file is never written. The batch still ends with DOWN_HIDE, so an index that cannot be
    // read does not count as a failed download.
    thread->QueueStudyIndex(m_folder.file("gone.inv"));
    thread->QueueStudyIndex(writeIndex("b.inv", {urls[0]}));
    thread->Start();
    ASSERT_TRUE(pumpUntil(window, [](const auto& c) { return has(c, "DOWN_HIDE"); }));
    const std::vector<std::string> c = threadCommands(window.texts);
    // The skipped index gives no path and thus no study folder of its own.
    EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const std::string& s) { return s.rfind("PATH:", 0) == 0; }), 1);
    EXPECT_TRUE(has(c, "DSTA:Neue Untersuchung - 1 Datei"));
}

TEST_F(StudyDownloadTest, StopEndsTheStudyAndTheNextOneRuns)
{
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile("CT_small.dcm")));
    LighttpdOptions options;
    options.slowKbytesPerSecond = 16;
    LighttpdPeer server(m_folder.path() + "/server", options);
    CommandTextWindow window;
    const std::vector<std::string> urls = putStudy(server);
    // A few seconds a file at 16 kB/s.
    const std::string big(48 * 1024, 'x');
    // 48 KB at 16 KB/s take about three seconds, long enough for the stop to arrive while a.bin is
    // still being sent.
    server.putFile("/slow/a.bin", big);
    server.putFile("/slow/b.bin", big);
    auto thread = startThread();
    thread->QueueStudyIndex(writeIndex("first.inv", {urls[0]}));
    // Waits until the queue has run empty, so that the Cancel() that follows meets an idle thread.
    // If that stop were remembered, it would end the slow study before its first file.
    ASSERT_TRUE(pumpUntil(window, [](const auto& c) { return has(c, "DOWN_HIDE"); }));
    // A stop while the queue is idle is forgotten.
    thread->Cancel();
    thread->QueueStudyIndex(writeIndex("slow.inv", {server.url("/slow/a.bin"), server.url("/slow/b.bin")}));
    thread->QueueStudyIndex(writeIndex("next.inv", {urls[2]}));
    // The slow study's first file is under way.
    ASSERT_TRUE(pumpUntil(window, [](const auto& c) {
        // The search for FDON: starts at the slow study's first report, because the study before
        // it may have sent some too. While that report is missing, the range is empty and any_of
        // gives false.
        const auto first = std::find(c.begin(), c.end(), "F1o2:1 von 2");
        return std::any_of(first, c.end(), [](const std::string& s) { return s.rfind("FDON:", 0) == 0; });
    }));
    thread->Cancel();
    // A synchronous download on the GUI thread waits for the slow file and
    // serves the progress report meanwhile.
    const std::string single = m_folder.file("single.dcm");
    // The stop given just before belongs to the running study: this download succeeds all the
    // same.
    EXPECT_TRUE(thread->DownloadFile(urls[1], single));
    EXPECT_EQ(devodirtest::readFile(single), m_bytes[1]);

    // The first DOWN_HIDE came after first.inv. The stopped study sends none because next.inv is
    // still waiting, so the second one marks the end of both.
    ASSERT_TRUE(pumpUntil(window, [](const auto& c) { return std::count(c.begin(), c.end(), "DOWN_HIDE") == 2; }));
    const std::vector<std::string> c = threadCommands(window.texts);
    const auto stop = std::find(c.begin(), c.end(), "DSTA:Download wurde abgebrochen");
    ASSERT_NE(stop, c.end());
    // Two more texts are read behind the stop, so they must exist before the iterator is moved
    // there.
    ASSERT_LT(stop + 2, c.end());
    EXPECT_EQ((stop + 1)->rfind("DSTA:Download der Untersuchung beendet", 0), 0u);
    ASSERT_EQ((stop + 2)->rfind("PATH:", 0), 0u);
    const std::string stopped = (stop + 2)->substr(5);
    // A stop takes effect between files: a.bin, under way at the time, is complete and b.bin was
    // never begun.
    EXPECT_EQ(devodirtest::fileNamesIn(stopped), std::vector<std::string>{"a.bin"});
    EXPECT_EQ(devodirtest::readFile(stopped + "/a.bin"), big);
    // The study behind it runs whole.
    EXPECT_EQ(std::count_if(stop, c.end(), [](const std::string& s) { return s.rfind("PATH:", 0) == 0; }), 2);
    // first.inv and next.inv hold one file each; the slow study announces two files and is not
    // counted.
    EXPECT_EQ(std::count(c.begin(), c.end(), "DSTA:Neue Untersuchung - 1 Datei"), 2);
}

// The texts of the German locale, in a child with that locale from start.
TEST(StudyDownloadTexts, GermanNumbersAndDurations)
{
    ASSERT_TRUE(devodirtest::SetupGermanLocale());
    std::string output;
    // The child's output is kept for the failure message, since its failed checks would not be
    // seen here otherwise.
    EXPECT_EQ(devodirtest::RunTestsInChild("StudyDownloadTexts.DISABLED_GermanChild",
                                           {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}, output),
              0)
        << output;
}

// DISABLED_ keeps GoogleTest from running this case in an ordinary run, where the decimal comma
// could not be expected.
TEST(StudyDownloadTexts, DISABLED_GermanChild)
{
    TDcmDownLoadThread thread(true);
    const std::vector<std::pair<float, const char*>> remaining = {
        {59.5f, "59,50 sec"}, {60.0f, "1,00 min"}, {7200.0f, "2,00 hour"}, {0.0f, "??? sec"}, {-3.0f, "??? sec"}};
    for (const auto& [seconds, text] : remaining)
        EXPECT_EQ(TDcmDownLoadThread::RemainingTimeText(seconds), text) << seconds;
    EXPECT_EQ(TDcmDownLoadThread::ProgressDecimalPoint(), ",");
}

TEST(StudyDownloadTexts, DurationsAndFolderNames)
{
    // 3723000 ms are 3600 + 120 + 3 seconds. Hours are not wrapped into days and may take three
    // digits, as with 125, and parts of a second are cut off: 59999 ms stay 59 seconds.
    const std::vector<std::pair<int64_t, const char*>> durations = {
        {3723000, "01:02:03"}, {125LL * 3600000, "125:00:00"}, {0, "00:00:00"}, {59999, "00:00:59"}};
    for (const auto& [ms, text] : durations)
        EXPECT_EQ(TDcmDownLoadThread::DurationText(ms), text) << ms;
    // Base 32 without leading zeros: 31 is the last single digit, v, and 32 becomes "10". The
    // highest 32-bit value has two bits above six full digits, which gives the leading 3.
    const std::vector<std::pair<uint32_t, const char*>> names = {
        {0, "0"}, {31, "v"}, {32, "10"}, {0xFFFFFFFFu, "3vvvvvv"}};
    for (const auto& [ticks, name] : names)
        EXPECT_EQ(TDcmDownLoadThread::NewStudyFolderName(ticks), name) << ticks;
}

} // namespace
