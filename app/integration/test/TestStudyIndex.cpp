// A study index of the web portal: cut to the lines left to download (the
// files a downloaded folder holds already, lines that are no address, an
// index of report files only), written back, and either queued or, with
// nothing left, deleted; an index from outside the web folder is not read.

#include "../../shell/test/loading/ReadingTestSupport.h"

#include "CommandTextWindow.h"
#include "Cp1252.h"
#include "DownloadPanel.h"
#include "DownloadTestSettings.h"
#include "HttpScriptPeer.h"
#include "LighttpdPeer.h"
#include "QVIODServer.h"
#include "TDOWNPANELFORM.h"
#include "TElMemo.h"
#include "TDcmDownLoadThread.h"
#include "WinGuiThread.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs a form against a temporary web folder and checks what becomes of a study index: which lines
// stay, what is written back, and whether the file is queued, deleted or left alone. Four tests
// hand ReadStudyIndex or FilterStudyIndex an index they wrote themselves, two give
// DownloadStudyIndex an address on a local peer. The download thread reports by text messages,
// which a CommandTextWindow gathers while the test pumps the event loop. Settings pass through
// process globals such as BaseDir and PortalDownloadThread; the latter must be cleared before the
// thread it points to is destroyed.
class StudyIndexTest : public readingtest::ReadingForm
{
protected:
    // BaseDir is saved in the initializer list, before the body points it at the temporary folder;
    // the destructor needs the old value to put back.
    StudyIndexTest() : ReadingForm(viewertest::FixtureContext::Own), savedBase(BaseDir)
    {
        BaseDir = folder.file("web");
        for (const char* name : {"web/s0", "web/s1"})
            std::filesystem::create_directories(folder.file(name));
        // The folders searched for files already there. The position in this list matches the n of
        // downloaded(n).
        form->WebPortalDirList = {folder.file("web/s0"), folder.file("web/s1")};
    }
    ~StudyIndexTest() override { BaseDir = savedBase; }

    // A downloaded file in folder s<n>.
    void downloaded(int n, const std::string& name)
    {
        // One byte is enough: the tests count a file as downloaded by its name, not by its
        // content.
        devodirtest::writeFile(folder.file("web/s" + std::to_string(n) + "/" + name), "x");
    }
    std::string index(const std::string& bytes)
    {
        // The index has to lie inside the web folder, because ReadStudyIndex leaves one from
        // elsewhere unread. Each call overwrites the same file.
        const std::string path = folder.file("web/Default__index.txt");
        devodirtest::writeFile(path, bytes);
        return path;
    }
    // The process's download thread, the test's own for its lifetime, over
    // an empty web folder; the caller sets PortalDownloadThread back.
    std::unique_ptr<TDcmDownLoadThread> startPortalThread()
    {
        // This removes s0 and s1 as well, so a test that needs a file found there must start its
        // thread itself.
        std::filesystem::remove_all(std::string(BaseDir));
        auto thread = std::make_unique<TDcmDownLoadThread>(true);
        thread->Configure(BaseDir);
        thread->Start();
        // The global is a bare pointer and the returned unique_ptr is the owner, so the global has
        // to be cleared before that owner is reset.
        PortalDownloadThread = thread.get();
        return thread;
    }

    TQVString savedBase;
};

TEST_F(StudyIndexTest, TheLinesLeftAreTheAddressesOfFilesNotDownloadedYet)
{
    // No peer is started in this test; the addresses are only text whose last part is compared
    // with the file names below.
    const std::string u = "http://127.0.0.1:8/zuvor/st/";
    downloaded(1, "c.dcm");
    downloaded(0, "x.dcm");
    downloaded(1, "y.dcm");
    struct Case
    {
        const char* name;
        std::string bytes;
        // The expected return value. Reports count while another file is left: with a.dcm missing,
        // a.dcm and b.RTF make 2, but r.BDT alone makes 0.
        int32_t left;
        // The exact bytes expected in the file afterwards. Each kept line ends in CR LF, whether
        // the input ended its lines with LF, CR or both.
        std::string written;
        std::string folder;   // "" or s0 / s1
    };
    // In the second case x.dcm is found in s0 and y.dcm in s1; both lines go, a.dcm stays, and the
    // folder is s0 because x.dcm stands higher. In the two umlaut cases the ü arrives as one byte
    // (FC) or as two (C3 BC) and is written as the single byte both times.
    const std::vector<Case> cases = {
        {"a found file, a note and a report", u + "a.dcm\r\nnote\r\n" + u + "b.RTF\r\n" + u + "c.dcm\r\n", 2,
         u + "a.dcm\r\n" + u + "b.RTF\r\n", "s1"},
        {"the found line nearest the top decides", u + "x.dcm\n" + u + "a.dcm\n" + u + "y.dcm\n", 1,
         u + "a.dcm\r\n", "s0"},
        {"only a report left", u + "r.BDT\r" + u + "c.dcm\r", 0, "", "s1"},
        {"reports only, none found", "HTTPS://h/r.rtf\nHttp://h/q.bdt\n", 0, "", ""},
        {"any case of http", "HTTP://h/zuvor/a.dcm\n", 1, "HTTP://h/zuvor/a.dcm\r\n", ""},
        {"Windows-1252 stays so", Utf8ToCp1252(u + "Müller.dcm\r\n"), 1, Utf8ToCp1252(u + "Müller.dcm\r\n"), ""},
        {"UTF-8 read, Windows-1252 written", u + "Müller.dcm\n", 1, Utf8ToCp1252(u + "Müller.dcm\r\n"), ""},
        {"nothing", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = index(c.bytes);
        EXPECT_EQ(form->FilterStudyIndex(path), c.left);
        EXPECT_EQ(devodirtest::readFile(path), c.written);
        // All cases use the same form, so this also shows that IndexFolder is reset: the
        // reports-only case expects it empty right after a case that set it to s1.
        EXPECT_EQ(form->IndexFolder, c.folder.empty() ? std::string() : folder.file("web/" + c.folder));
    }
}

TEST_F(StudyIndexTest, AnIndexWithNothingLeftIsDeletedAndTheDownloadWindowHidden)
{
    DOWNPANELFORM = new TDOWNPANELFORM(nullptr);
    DOWNPANELFORM->ElMemo1->SetText("Neue Untersuchung - 1 Datei");
    // Shown first, since a window that was never visible would pass the check for a hidden one.
    DOWNPANELFORM->show();
    downloaded(1, "c.dcm");
    // Nothing is left of these two lines: c.dcm lies in s1 already, and the report does not count
    // alone.
    const std::string path = index("http://h/zuvor/r.BDT\r\nhttp://h/zuvor/c.dcm\r\n");
    form->ReadStudyIndex(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(form->IndexFolder, folder.file("web/s1"));
    // The memo's text is untouched; the getter ends the line with a newline that SetText was not
    // given.
    EXPECT_EQ(DOWNPANELFORM->ElMemo1->Text(), "Neue Untersuchung - 1 Datei\n");
    EXPECT_FALSE(DOWNPANELFORM->isVisible());
    delete DOWNPANELFORM;
    DOWNPANELFORM = nullptr;
}

TEST_F(StudyIndexTest, AnIndexWithLinesLeftIsQueuedAndItsStudyDownloaded)
{
    downloadtest::UseBuildLibraryWithoutProxy(0);
    // Without a value the variable is unset for the test's duration, so that a proxy from the
    // environment cannot come between the thread and the local peer.
    devodirtest::ScopedEnv noProxy("http_proxy", std::nullopt);
    httppeers::LighttpdPeer server(folder.file("server"));
    const std::string ct = devodirtest::readFile(devodirtest::pydicomFile("CT_small.dcm").string());
    server.putFile("/zuvor/st/CT_small.dcm", ct);
    downloaded(0, "MR_small.dcm");
    downloadtest::CommandTextWindow window;
    // Built here and not by startPortalThread, which would delete the MR_small.dcm that the filter
    // has to find.
    auto thread = std::make_unique<TDcmDownLoadThread>(true);
    thread->Configure(BaseDir);
    thread->Start();
    PortalDownloadThread = thread.get();

    const std::string path = index(server.url("/zuvor/st/CT_small.dcm") + "\r\n" +
                                   server.url("/zuvor/st/MR_small.dcm") + "\r\n");
    form->ReadStudyIndex(path);
    // The thread fetches the one file left into a new study folder and
    // announces the folder.
    std::string folderDone;
    // The thread's texts reach the window only while this thread serves messages and events, so
    // the wait has to pump both on each turn.
    devodirtest::WaitUntil([&] {
        ServeSentMessages();
        QCoreApplication::processEvents();
        // In the text itself the tag has two backslashes, and what follows it is the folder's
        // path.
        const std::string tag = "zuvor:\\\\PATH:";
        for (const std::string& text : window.texts)
            if (text.rfind(tag, 0) == 0)
                folderDone = text.substr(tag.size());
        return !folderDone.empty();
    }, std::chrono::milliseconds(60000));
    ASSERT_FALSE(folderDone.empty());
    EXPECT_EQ(devodirtest::readFile(folderDone + "/CT_small.dcm"), ct);
    EXPECT_FALSE(std::filesystem::exists(folderDone + "/MR_small.dcm"));
    EXPECT_FALSE(std::filesystem::exists(path));

    // The global goes first, so that nothing reaches the thread through it while the thread is
    // being destroyed.
    PortalDownloadThread = nullptr;
    thread.reset();
    TDcmDownLoadThread::LibraryFile = nullptr;
}

TEST_F(StudyIndexTest, AnIndexOutsideTheWebFolderIsNeitherRewrittenNorDeleted)
{
    devodirtest::LogCapture log(QV_LOG_WARN);
    const std::string outside = folder.file("notes.txt");
    devodirtest::writeFile(outside, "keep me\n");
    // As text this path starts with the web folder, yet it names the same notes.txt outside it; a
    // mere comparison of prefixes would let it through.
    const std::string sneaky = folder.file("web/../notes.txt");
    for (const std::string& path : {outside, sneaky}) {
        form->ReadStudyIndex(path);
        EXPECT_EQ(devodirtest::readFile(outside), "keep me\n") << path;
    }
    // One warning for each of the two paths, so neither was skipped silently.
    EXPECT_EQ(log.count("Study index not read"), 2u);
}

TEST_F(StudyIndexTest, ACallAddressIsStoredUnderItsServersNameAndAnnounced)
{
    downloadtest::UseBuildLibraryWithoutProxy(0);
    devodirtest::ScopedEnv noProxy("http_proxy", std::nullopt);
    httppeers::LighttpdPeer server(folder.file("server"));
    // The port is known only once the peer runs, and the section names below contain it, so the
    // settings file is written after the peer has started.
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
    devodirtest::writeFile(folder.file("RAZUzoruv.ini"),
                           "[" + hostPort + "/zuvor]\nIODServerName=Portal1\nIODServerIP=127.0.0.1\n"
                           "IODCtrlPort=1\nIODDataPort=2\n[" + hostPort + "/offline]\nIODServerName=Archiv\n"
                           "IODServerIP=127.0.0.1\nIODCtrlPort=1\nIODDataPort=2\nDownloadFiles=1\n");
    downloadtest::CommandTextWindow window;
    const TQVString savedServer = CurrentDataServerName;
    auto thread = startPortalThread();

    struct Case
    {
        const char* path;
        const char* server;
    };
    // The first address takes the IODServerName of its section. The second is expected as Offline
    // although its section says Archiv; that section also has DownloadFiles=1. The third matches
    // no section and becomes Default.
    for (const Case& c : {Case{"/zuvor/calls/c1.txt", "Portal1"}, Case{"/offline/c1.txt", "Offline"},
                          Case{"/other/c1.txt", "Default"}}) {
        SCOPED_TRACE(c.path);
        server.putFile(c.path, "studyid: 17\r\n");
        // A name that no case expects, so the check below proves that the call set the server.
        CurrentDataServerName = "Elsewhere";
        window.texts.clear();
        form->DownloadStudyIndex(server.url(c.path));
        // Only the last part of the address is kept: /zuvor/calls/c1.txt becomes Portal1__c1.txt,
        // directly in the web folder.
        const std::string stored = BaseDir + "/" + c.server + "__c1.txt";
        const std::string announced = "zuvor:\\\\WEBF:" + stored;
        const auto hasAnnounced = [&] {
            return std::find(window.texts.begin(), window.texts.end(), announced) != window.texts.end();
        };
        ASSERT_TRUE(devodirtest::WaitUntil([&] {
            ServeSentMessages();
            QCoreApplication::processEvents();
            return hasAnnounced();
        })) << "the index " << announced << " was never announced";
        EXPECT_EQ(devodirtest::readFile(stored), "studyid: 17\r\n");
        EXPECT_EQ(CurrentDataServerName, c.server);
        EXPECT_TRUE(hasAnnounced());
    }

    PortalDownloadThread = nullptr;
    thread.reset();
    CurrentDataServerName = savedServer;
    TDcmDownLoadThread::LibraryFile = nullptr;
}

// A portal that sends its index one byte at a time: the call returns to the
// window's event loop at once instead of waiting for the index, the window's
// timers run while the bytes trickle in, the download panel's stop ends the
// transfer and says so, and nothing is announced or left behind.
TEST_F(StudyIndexTest, AnIndexThatTricklesIsFetchedOnTheDownloadThreadAndTheStopEndsIt)
{
    downloadtest::UseBuildLibraryWithoutProxy(0);
    devodirtest::ScopedEnv noProxy("http_proxy", std::nullopt);
    httppeers::HttpScriptPeer peer(folder.path());
    // 600 bytes at one a tenth of a second: a minute, far past the test.
    peer.reply({"STATUS 200 OK", "HEADER Content-Length: 600", "BODY 600", "TRICKLE 100"});
    downloadtest::CommandTextWindow window;
    const TQVString savedServer = CurrentDataServerName;
    auto thread = startPortalThread();
    const auto seen = [&](const std::string& text) {
        return std::find(window.texts.begin(), window.texts.end(), "zuvor:\\\\" + text) != window.texts.end();
    };
    const auto pumpUntil = [&](const std::function<bool()>& done) {
        return devodirtest::WaitUntil([&] {
            ServeSentMessages();
            QCoreApplication::processEvents();
            return done();
        });
    };

    form->DownloadStudyIndex(peer.url("/zuvor/calls/slow.txt"));
    const std::string stored = BaseDir + "/Default__slow.txt";
    EXPECT_FALSE(std::filesystem::exists(stored));
    // The window's timers run while the index trickles in.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    // Waiting for the request as well makes sure that the stop below meets a running transfer and
    // not one still to begin.
    ASSERT_TRUE(pumpUntil([&] { return ticks >= 5 && peer.requests().size() == 1; }));
    EXPECT_FALSE(seen("WEBF:" + stored));

    thread->Cancel();
    ASSERT_TRUE(pumpUntil([&] { return seen("DSTA:Download wurde abgebrochen"); }));
    // Checked without a further wait, so this text must have arrived no later than the one just
    // awaited.
    EXPECT_TRUE(seen("DSTA:Download fehlgeschlagen: abgebrochen"));
    EXPECT_FALSE(seen("WEBF:" + stored));
    EXPECT_FALSE(std::filesystem::exists(stored));
    // Neither the finished name nor the partial file beside it may remain after the stop.
    EXPECT_FALSE(std::filesystem::exists(stored + ".part"));

    PortalDownloadThread = nullptr;
    thread.reset();
    CurrentDataServerName = savedServer;
    TDcmDownLoadThread::LibraryFile = nullptr;
}

} // namespace
