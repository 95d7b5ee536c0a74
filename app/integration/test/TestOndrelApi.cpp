// The cloud thread object against real peers: the cloud library of the build
// served by lighttpd behind its basic authentication, fetched into a work
// folder below a TMPDIR of each test and opened by full path, and the cloud
// test service on 127.0.0.1 that the library talks to.

#include "OndrelApi.h"

#include "../../shell/test/TestUpdateSupport.h"
#include "CloudCipher.h"
#include "CloudServerValues.h"
#include "CloudTestServer.h"
#include "ControllerGlobals.h"
#include "CtSliceWriter.h"
#include "DevodirTestSupport.h"
#include "LighttpdPeer.h"
#include "OndrelSettings.h"
#include "OndrelState.h"
#include "OutputDebugString.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TElBiProgressBar.h"
#include "TElEdit.h"
#include "TElGraphicButton.h"
#include "TElTree.h"
#include "TestApplication.h"
#include "TIniFile.h"
#include "TItemData.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"
#include "TOndrelWelcomeForm.h"
#include "WinGuiThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

using devodirtest::readFile;
using devodirtest::TempFolder;
using devodirtest::writeFile;

const char* const kServiceUser = "devodir";
const char* const kServicePassword = "Geheim-123";
const char* const kMailAddress = "anna@beispiel.de";

// The test waits for the upload thread while serving what it synchronises.
bool waitServing(const std::function<bool()>& done)
{
    return devodirtest::WaitUntil(
        [&] {
            ServeSentMessages();
            return done();
        });
}

// What the window's operations received, in order.
struct WindowRecord
{
    std::mutex lock;
    std::vector<std::string> events;
    std::vector<int32_t> progress;

    void add(const std::string& event)
    {
        std::lock_guard hold(lock);
        events.push_back(event);
    }
    std::vector<std::string> seen()
    {
        std::lock_guard hold(lock);
        return events;
    }
    size_t count(const std::string& prefix)
    {
        std::lock_guard hold(lock);
        return static_cast<size_t>(std::count_if(events.begin(), events.end(),
                                                 [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
    }
};

class OndrelApiTest : public ::testing::Test
{
protected:
    OndrelApiTest()
    {
        integrationtest::application();
        updatetest::UseBuildDownloadLibrary();
        library = readFile(ONDREL_LIBRARY);
        OndrelApi::ProgramFolderCall = [this] { return TQVString(program.path() + "/"); };
        CloudBaseAddress = server.url("/auth");
        CloudUser = "user10char";
        CloudPassword = "pass5";
        CloudFolderName = "KV";
        CloudReady = false;
    }
    ~OndrelApiTest() override
    {
        OndrelApi::ProgramFolderCall = nullptr;
        TDcmDownLoadThread::LibraryFile = nullptr;
        CloudBaseAddress.clear();
        CloudUser.clear();
        CloudPassword.clear();
        CloudFolderName.clear();
        OndrelSettings = TOndrelSettings();
        CloudReady = false;
    }

    // The cloud service with this password; the settings point at it.
    void startService(const std::string& password = kServicePassword)
    {
        service = std::make_unique<cloudtest::CloudTestServer>(serviceFolder.path(), kServiceUser, password);
        creatorId = service->command("account creator");
        OndrelSettings.Url = service->url();
        OndrelSettings.User = kServiceUser;
        OndrelSettings.Pass = password;
        OndrelSettings.Creator = "creator";
        OndrelSettings.Mapping = "Devodir";
    }

    // The server's manifest (created on the 2nd) and files below
    // "/auth/KV/DLL/"; the program folder's manifest is a day older.
    void serveRelease(const std::vector<updatetest::ManifestFile>& files,
                      const std::vector<std::pair<std::string, std::string>>& contents)
    {
        server.putFile("/auth/KV/DLL/OndrelLib.xml", updatetest::ManifestText("02.03.2024", "10:00:00", files));
        for (const auto& [path, bytes] : contents)
            server.putFile("/auth/KV/DLL/" + path, bytes);
        writeFile(program.file("OndrelLib.xml"), updatetest::ManifestText("01.03.2024", "10:00:00", {}));
    }
    void serveLibrary()
    {
        serveRelease({{"libOndrel.so", "", updatetest::Md5Of(library)}}, {{"libOndrel.so", library}});
    }

    std::string work(const std::string& name = {}) const { return tmp.path() + "/Devodir/Ondrel/" + name; }

    std::unique_ptr<OndrelApi> makeApi()
    {
        auto api = std::make_unique<OndrelApi>();
        api->ShowProgressCall = [this](int32_t percent) {
            std::lock_guard hold(window.lock);
            window.progress.push_back(percent);
        };
        api->ShowFinishedCall = [this](bool show, bool activated) {
            window.add("finished " + std::to_string(show) + std::to_string(activated));
        };
        api->ShowErrorCall = [this](const TQVString& text) { window.add("error " + text); };
        api->SaveAccountCall = [this](const TQVString& email, const TQVString& puk) {
            window.add("save " + email + " " + puk + " " + std::to_string(service ? service->requests().size() : 0));
        };
        api->MarkUploadedCall = [this](const TQVString& file, const TQVString& email) {
            window.add("mark " + file + " " + email);
        };
        return api;
    }

    // A loaded library with an account and mapping for kMailAddress.
    std::unique_ptr<OndrelApi> readyApi()
    {
        startService();
        serveLibrary();
        std::unique_ptr<OndrelApi> api = makeApi();
        EXPECT_TRUE(api->IsReady());
        EXPECT_TRUE(api->SetupAccount(kMailAddress)) << api->LastError();
        return api;
    }

    std::string fileCopy(const std::string& source, const std::string& name)
    {
        const std::string target = files.file(name);
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    // A file of `size` bytes, CT_small.dcm repeated, for uploads that take a while.
    std::string bigFile(const std::string& name, size_t size)
    {
        const std::string ct = readFile(devodirtest::pydicomFile("CT_small.dcm").string());
        std::string bytes;
        while (bytes.size() < size)
            bytes += ct;
        bytes.resize(size);
        writeFile(files.file(name), bytes);
        return files.file(name);
    }
    // Starts the upload of the file with the service reading slowly; true
    // once the upload is under way (its first progress shown).
    bool startSlowUpload(OndrelApi& api, const std::string& file)
    {
        if (service->command("slow on") != "ok")
            return false;
        {
            std::lock_guard hold(window.lock);
            window.progress.clear();
        }
        api.AddToQueue(file);
        api.StartUpload();
        return waitServing([&] {
            std::lock_guard hold(window.lock);
            return !window.progress.empty();
        });
    }
    // How often the service stored the file, and whether its bytes arrived.
    int storedCount(const std::string& file)
    {
        return std::stoi(service->query("SELECT COUNT(*) FROM Files WHERE Name = '" + file + "'"));
    }
    std::string storedBytes(const std::string& file)
    {
        const std::string path = service->query("SELECT Path FROM Files WHERE Name = '" + file + "'");
        return path.empty() ? std::string() : readFile(service->storeFolder() + "/" + path);
    }

    TempFolder tmp{"ondrel-tmp"};
    devodirtest::ScopedEnv tmpdir{"TMPDIR", tmp.path()};
    TempFolder program{"ondrel-program"};
    TempFolder files{"ondrel-files"};
    TempFolder serverFolder{"ondrel-server"};
    TempFolder serviceFolder{"ondrel-service"};
    httppeers::LighttpdPeer server{serverFolder.path()};
    std::unique_ptr<cloudtest::CloudTestServer> service;
    std::string creatorId;
    std::string library;
    WindowRecord window;
};

TEST_F(OndrelApiTest, ANewerManifestBringsItsFilesIntoTheWorkFolderAndTheLibraryLoads)
{
    startService();
    serveRelease({{"libOndrel.so", "", updatetest::Md5Of(library)}, {"x.bin", "sub", updatetest::Md5Of("x")}},
                 {{"libOndrel.so", library}, {"sub/x.bin", "x"}});
    const std::unique_ptr<OndrelApi> api = makeApi();

    EXPECT_TRUE(api->IsReady());
    EXPECT_TRUE(CloudReady);
    EXPECT_EQ(readFile(work("libOndrel.so")), library);
    EXPECT_EQ(readFile(work("sub/x.bin")), "x");
    EXPECT_EQ(readFile(work("OndrelLib.xml")), readFile(work("OndrelLibServer.xml")));
    EXPECT_EQ(std::filesystem::status(work()).permissions(), std::filesystem::perms::owner_all);
    const std::vector<std::string> log = service->requests();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "GET /hello 200");
    EXPECT_NE(log[1].find("/account"), std::string::npos) << log[1];
}

// Only changed files come from the server; the library the work folder lacks
// comes from the program folder.
TEST_F(OndrelApiTest, TheProgramFoldersLibraryCompletesAWorkFolderThatLacksIt)
{
    startService();
    serveRelease({{"x.bin", "sub", updatetest::Md5Of("x")}}, {{"sub/x.bin", "x"}});
    writeFile(program.file("libOndrel.so"), library);
    const std::unique_ptr<OndrelApi> api = makeApi();
    EXPECT_TRUE(api->IsReady());
    EXPECT_EQ(readFile(work("libOndrel.so")), library);
    EXPECT_EQ(readFile(work("sub/x.bin")), "x");
}

// The library is code this process runs: a work folder someone could have
// redirected is refused before anything is fetched.
TEST_F(OndrelApiTest, AWorkFolderThatIsALinkIsRefused)
{
    startService();
    serveLibrary();
    TempFolder elsewhere{"ondrel-elsewhere"};
    std::filesystem::create_directories(tmp.path() + "/Devodir");
    std::filesystem::create_directory_symlink(elsewhere.path(), tmp.path() + "/Devodir/Ondrel");
    const std::unique_ptr<OndrelApi> api = makeApi();
    EXPECT_FALSE(api->IsReady());
    EXPECT_FALSE(CloudReady);
    EXPECT_TRUE(devodirtest::fileNamesIn(elsewhere.path()).empty());
    EXPECT_TRUE(server.accessLog().empty());
}

// A server manifest that is not newer fetches nothing more; what loads is the
// work folder's library, else the program folder's. The program folder holds
// a library that lacks one entry point, which must be refused.
TEST_F(OndrelApiTest, AManifestNotNewerLoadsWhatIsThere)
{
    startService();
    const std::string manifest = updatetest::ManifestText("01.03.2024", "10:00:00", {});
    server.putFile("/auth/KV/DLL/OndrelLib.xml", manifest);
    writeFile(program.file("OndrelLib.xml"), manifest);
    writeFile(program.file("libOndrel.so"), readFile(ONDREL_TEN_EXPORTS));

    struct Case
    {
        bool inWorkFolder;
        bool ready;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.inWorkFolder);
        std::filesystem::remove_all(work());
        std::filesystem::create_directories(work());
        std::filesystem::permissions(work(), std::filesystem::perms::owner_all);
        if (c.inWorkFolder)
            writeFile(work("libOndrel.so"), library);
        const std::vector<std::string> before = server.accessLog();
        const std::unique_ptr<OndrelApi> api = makeApi();
        EXPECT_EQ(api->IsReady(), c.ready);
        EXPECT_EQ(CloudReady, c.ready);
        // Only the manifest, asked for on the challenge again with the credentials.
        const std::vector<std::string> log = server.accessLog();
        ASSERT_GT(log.size(), before.size());
        for (size_t i = before.size(); i < log.size(); ++i)
            EXPECT_NE(log[i].find("GET /auth/KV/DLL/OndrelLib.xml"), std::string::npos) << log[i];
    }
}

TEST_F(OndrelApiTest, AFailedFileFailsTheUpdateAndNothingLoads)
{
    struct Case
    {
        const char* what;
        std::string servedLibrary;
        bool missingSecondFile;
    };
    startService();
    for (const Case& c : {Case{"a file missing on the server", library, true},
                          Case{"a library changed after its manifest", library + "x", false}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(work());
        std::vector<updatetest::ManifestFile> entries{{"libOndrel.so", "", updatetest::Md5Of(library)}};
        if (c.missingSecondFile)
            entries.push_back({"fehlt.bin", "sub", updatetest::Md5Of("f")});
        serveRelease(entries, {{"libOndrel.so", c.servedLibrary}});
        const std::unique_ptr<OndrelApi> api = makeApi();
        EXPECT_FALSE(api->IsReady());
        EXPECT_FALSE(CloudReady);
        // The manifest in place stays the old one (none here), so the next
        // start fetches again.
        EXPECT_FALSE(std::filesystem::exists(work("OndrelLib.xml")));
        if (c.missingSecondFile) {
            EXPECT_EQ(readFile(work("libOndrel.so")), library);
        }
        EXPECT_TRUE(service->requests().empty());
    }
}

TEST_F(OndrelApiTest, AnEmptyPasswordTakesTheBuiltInOneOfTheExactCode)
{
    const TQVString c07 = OndrelApi::PasswordForCode("c07");
    ASSERT_EQ(c07.size(), 16u);
    std::vector<TQVString> all;
    for (int n = 1; n <= 20; ++n) {
        const TQVString password = OndrelApi::PasswordForCode((n < 10 ? "c0" : "c") + std::to_string(n));
        EXPECT_EQ(password.size(), 16u) << n;
        EXPECT_EQ(std::count(all.begin(), all.end(), password), 0) << n;
        all.push_back(password);
    }
    startService(c07);
    serveLibrary();
    OndrelSettings.Pass.clear();
    for (const auto& [code, ready] : std::vector<std::pair<std::string, bool>>{{"c07", true}, {"C07", false},
                                                                                {"c21", false}, {"c00", false}}) {
        SCOPED_TRACE(code);
        OndrelSettings.Code = code;
        const std::unique_ptr<OndrelApi> api = makeApi();
        EXPECT_EQ(api->IsReady(), ready);
        if (!ready) {
            EXPECT_EQ(service->requests().back(), "GET /hello 401");
        }
    }
}

TEST_F(OndrelApiTest, SetupAccountMakesAnAccountWithPukAndMappingOnce)
{
    startService();
    serveLibrary();
    std::vector<std::string> debugTexts;
    std::mutex debugLock;
    const DebugOutputSink previous = SetDebugOutputSink([&](const std::string& text) {
        std::lock_guard hold(debugLock);
        debugTexts.push_back(text);
    });
    const std::unique_ptr<OndrelApi> api = makeApi();
    ASSERT_TRUE(api->IsReady());
    const size_t requestsBefore = service->requests().size();

    ASSERT_TRUE(api->SetupAccount(kMailAddress)) << api->LastError();
    const TQVString puk = api->GetPuk();
    EXPECT_EQ(puk.size(), 8u);
    EXPECT_EQ(api->GetEmail(), kMailAddress);
    const std::string id = service->query("SELECT Id FROM Accounts WHERE Email = '" + std::string(kMailAddress) + "'");
    EXPECT_EQ(service->query("SELECT Puk FROM Accounts WHERE Id = " + id), puk);
    EXPECT_EQ(service->query("SELECT Creator FROM Accounts WHERE Id = " + id), creatorId);
    EXPECT_EQ(service->query("SELECT Key FROM Mappings WHERE Account = " + id), "Devodir" + id);
    // Saved before the mapping was asked for: find, create, nothing more.
    EXPECT_EQ(window.seen(), std::vector<std::string>{"save " + std::string(kMailAddress) + " " + puk + " " +
                                                      std::to_string(requestsBefore + 2)});
    EXPECT_FALSE(api->IsActivated(kMailAddress));
    {
        std::lock_guard hold(debugLock);
        EXPECT_EQ(std::count(debugTexts.begin(), debugTexts.end(), "Puk: " + puk), 1);
    }

    ASSERT_TRUE(api->SetupAccount(kMailAddress));
    EXPECT_EQ(api->GetPuk(), "");
    EXPECT_TRUE(api->IsActivated(kMailAddress));
    EXPECT_EQ(service->query("SELECT COUNT(*) FROM Accounts WHERE Email = '" + std::string(kMailAddress) + "'"), "1");
    EXPECT_EQ(service->query("SELECT COUNT(*) FROM Mappings"), "1");

    service->stop();
    EXPECT_FALSE(api->SetupAccount("neu@beispiel.de"));
    EXPECT_FALSE(api->LastError().empty());
    SetDebugOutputSink(previous);
}

TEST_F(OndrelApiTest, UploadsTheQueueInOrderAndSuspends)
{
    const std::unique_ptr<OndrelApi> api = readyApi();
    const std::string ct = fileCopy(devodirtest::pydicomFile("CT_small.dcm").string(), "CT_small.dcm");
    const std::string mr = fileCopy(devodirtest::pydicomFile("MR_small.dcm").string(), "MR_small.dcm");
    std::string sop;
    std::string error;
    const std::string slice = files.file("slice.dcm");
    ASSERT_TRUE(ctstudy::WriteCtSlice(slice, 1, 32, 32, "2.25.21", "2.25.22", sop, error)) << error;
    // The first file's progress at 50 %, reported while its upload is done
    // but before it leaves the queue: 1 + 0.5 of 4 files.
    std::atomic<int> marks{0};
    api->MarkUploadedCall = [&](const TQVString& file, const TQVString& email) {
        if (marks++ == 0)
            OnOndrelProgress(50);
        window.add("mark " + file + " " + email);
    };

    api->AddUploaded(files.file("schon.dcm"));
    for (const std::string& file : {ct, mr, slice})
        api->AddToQueue(file);
    EXPECT_TRUE(api->Suspended());
    api->StartUpload();
    EXPECT_EQ(api->GetTotalCount(), 4);
    ASSERT_TRUE(waitServing([&] { return window.count("finished") == 1 && api->Suspended(); }));

    const std::string mail = kMailAddress;
    const std::vector<std::string> seen = window.seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(std::vector<std::string>(seen.begin() + 1, seen.end()),
              (std::vector<std::string>{"mark " + ct + " " + mail, "mark " + mr + " " + mail,
                                        "mark " + slice + " " + mail, "finished 10"}));
    for (const std::string& file : {ct, mr, slice}) {
        EXPECT_EQ(storedCount(file), 1) << file;
        EXPECT_EQ(storedBytes(file), readFile(file)) << file;
    }
    EXPECT_EQ(api->GetQueueCount(), 0);
    std::lock_guard hold(window.lock);
    EXPECT_NE(std::find(window.progress.begin(), window.progress.end(), 38), window.progress.end());
    EXPECT_EQ(window.progress.back(), 100);
}

TEST_F(OndrelApiTest, AFailedUploadKeepsTheHeadAndShowsTheSummary)
{
    const std::unique_ptr<OndrelApi> api = readyApi();
    const std::string ct = fileCopy(devodirtest::pydicomFile("CT_small.dcm").string(), "CT_small.dcm");
    const std::string mr = fileCopy(devodirtest::pydicomFile("MR_small.dcm").string(), "MR_small.dcm");
    ASSERT_EQ(service->command("fail-next 500 Speicher voll"), "ok");
    api->AddToQueue(ct);
    api->AddToQueue(mr);
    api->StartUpload();
    ASSERT_TRUE(waitServing([&] { return window.count("error") == 1 && api->Suspended(); }));

    EXPECT_TRUE(api->IsStopped());
    EXPECT_EQ(api->GetQueueCount(), 2);
    const std::vector<std::string> seen = window.seen();
    const std::string shown = seen.back().substr(std::string("error ").size());
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(shown.find("Complete error"), std::string::npos) << shown;
    EXPECT_EQ(shown, api->LastError());
    EXPECT_EQ(window.count("mark"), 0u);
    EXPECT_EQ(storedCount(ct), 0);

    // The head is first again on the next start.
    api->StartUpload();
    ASSERT_TRUE(waitServing([&] { return window.count("finished") == 1 && api->Suspended(); }));
    EXPECT_EQ(storedCount(ct), 1);
    EXPECT_EQ(storedCount(mr), 1);
}

TEST_F(OndrelApiTest, AStopDuringAnUploadStillMarksTheFileAndSuspends)
{
    const std::unique_ptr<OndrelApi> api = readyApi();
    const std::string big = bigFile("gross.dcm", 512 * 1024);
    ASSERT_TRUE(startSlowUpload(*api, big));
    api->Stop();
    ASSERT_EQ(service->command("slow off"), "ok");
    ASSERT_TRUE(waitServing([&] { return window.count("mark") == 1 && api->Suspended(); }));
    EXPECT_EQ(window.count("finished"), 0u);
    EXPECT_TRUE(api->IsStopped());

    api->StartUpload();
    ASSERT_TRUE(waitServing([&] { return window.count("finished") == 1 && api->Suspended(); }));
    EXPECT_EQ(storedCount(big), 1);
}

// After a Stop during a slow upload, a new queue started before that upload
// ends: the ending upload removes only its own file from the queue.
TEST_F(OndrelApiTest, ANewQueueDuringAStoppedUploadIsUploadedWhole)
{
    const std::unique_ptr<OndrelApi> api = readyApi();
    const std::string big = bigFile("gross.dcm", 512 * 1024);
    const std::string ct = fileCopy(devodirtest::pydicomFile("CT_small.dcm").string(), "CT_small.dcm");
    const std::string mr = fileCopy(devodirtest::pydicomFile("MR_small.dcm").string(), "MR_small.dcm");
    for (const bool takenFileQueuedAgain : {false, true}) {
        SCOPED_TRACE(takenFileQueuedAgain);
        const size_t finished = window.count("finished");
        ASSERT_TRUE(startSlowUpload(*api, big));
        api->Stop();
        if (takenFileQueuedAgain)
            api->AddToQueue(big);
        api->AddToQueue(ct);
        api->AddToQueue(mr);
        api->StartUpload();
        ASSERT_EQ(service->command("slow off"), "ok");
        ASSERT_TRUE(waitServing([&] { return window.count("finished") == finished + 1 && api->Suspended(); }));
        const int round = takenFileQueuedAgain ? 2 : 1;
        EXPECT_EQ(storedCount(big), round);
        EXPECT_EQ(storedCount(ct), round);
        EXPECT_EQ(storedCount(mr), round);
    }
}

// A StartUpload between the thread's look at the empty queue and its pause is
// not lost.
TEST_F(OndrelApiTest, AStartBetweenTheEmptyQueueAndThePauseIsNotLost)
{
    const std::unique_ptr<OndrelApi> api = readyApi();
    const std::string ct = fileCopy(devodirtest::pydicomFile("CT_small.dcm").string(), "CT_small.dcm");
    std::atomic<int> pauses{0};
    std::atomic<bool> arrived{false};
    std::atomic<bool> go{false};
    api->BeforePauseCall = [&] {
        if (pauses++ != 0)
            return;
        arrived = true;
        // A test that fails before it lets the pause go still ends.
        if (!devodirtest::WaitUntil([&go] { return go.load(); }))
            ADD_FAILURE() << "the upload was held before its pause and never let go";
    };
    api->StartUpload();
    ASSERT_TRUE(waitServing([&] { return arrived.load(); }));
    api->AddToQueue(ct);
    api->StartUpload();
    go = true;
    ASSERT_TRUE(waitServing([&] { return window.count("finished") == 2 && api->Suspended(); }));
    EXPECT_EQ(storedCount(ct), 1);
}

TEST_F(OndrelApiTest, AnErrorTextIsCutBeforeItsDetailsOnlyAfterPosition40)
{
    const std::unique_ptr<OndrelApi> api = makeApi();
    const std::string forty(40, 's');
    struct Case
    {
        std::string text;
        std::string kept;
    };
    for (const Case& c : {Case{forty + "Complete error: HTTP 500", forty},
                          Case{forty.substr(1) + "Complete error: HTTP 500", forty.substr(1) + "Complete error: HTTP 500"},
                          Case{"Keine Verbindung", "Keine Verbindung"}}) {
        OnOndrelError(c.text.c_str());
        EXPECT_EQ(api->LastError(), c.kept) << c.text;
    }
}

// The build enciphers the cloud server's values (app/CMakeLists.txt) as the
// program deciphers them, for any byte.
TEST(CloudCipher, TheBuildEnciphersAsTheProgramDeciphers)
{
    const uint8_t probe[] = {DEVODIR_CLOUD_CIPHER_PROBE_BYTES 0};
    const std::string text = "https://download.beispiel.de/Ablage;1 äß";
    ASSERT_EQ(sizeof probe - 1, text.size());
    EXPECT_EQ(DecipherCloudText(probe, sizeof probe - 1), text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(probe), text.size()).find("beispiel"), std::string::npos);
}

} // namespace

namespace {

// The window over the controller form and a side panel whose tree holds one
// series per file, working with its own cloud thread object; all undone at
// the end.
struct OndrelWindowScene
{
    explicit OndrelWindowScene(const std::vector<std::string>& files)
    {
        NEWDATAFORM = controller.get();
        SidePanels[0] = panel.get();
        for (const std::string& file : files)
            addSeries({file});
        OndrelWelcomeApiCall = [this]() -> OndrelApi& { return *api; };
        OndrelWelcomeWaitCall = nullptr;
        OndrelDocumentFolderCall = [this] { return TQVString(documents.path() + "/"); };
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString&, uint32_t) {
            boxes.push_back(text);
            return 1;
        };
    }
    ~OndrelWindowScene()
    {
        delete OndrelWelcomeForm.data();
        Application->MessageBoxHook = nullptr;
        OndrelWelcomeApiCall = []() -> OndrelApi& { return *GetOndrelApi(); };
        OndrelDocumentFolderCall = previousFolder;
        api.reset();
        SidePanels[0] = nullptr;
        NEWDATAFORM = nullptr;
        OndrelCurrentEmail.clear();
        OndrelCurrentPuk.clear();
    }
    OndrelWindowScene(const OndrelWindowScene&) = delete;
    OndrelWindowScene& operator=(const OndrelWindowScene&) = delete;

    // One more series in the side panel's tree, one image per file.
    void addSeries(const std::vector<std::string>& files)
    {
        series.push_back(std::make_unique<TItemData>(nullptr));
        series.back()->SetSeries(1);
        for (const std::string& file : files) {
            auto* row = new TListItem;
            row->SetSubItem(4, file);
            series.back()->ImageItems.push_back(row);
        }
        panel->ElTree1->Items().AddItem(nullptr)->Data = series.back().get();
    }

    // Closes the window and opens it as the band's button (not forced) or
    // the side panel's heading (forced) does; the page shown, 0 for none.
    int32_t reopen(bool forced)
    {
        if (!OndrelWelcomeForm.isNull())
            OndrelWelcomeForm->Close();
        ShowOndrelWelcome(forced, false);
        return OndrelWelcomeForm.isNull() || !OndrelWelcomeForm->isVisible() ? 0 : OndrelWelcomeForm->CurrentPage();
    }

    // Opens the window from the side panel's heading and starts the upload
    // for the address.
    void upload(const std::string& email)
    {
        ShowOndrelWelcome(true, false);
        OndrelWelcomeForm->btnOndrelClick();
        OndrelWelcomeForm->edMail1->SetText(email);
        OndrelWelcomeForm->edMail2->SetText(email);
        OndrelWelcomeForm->btnUploadClick();
    }

    TempFolder config{"ondrel-window-config"};
    devodirtest::ScopedEnv configPath{"KV_CFG_PATH", config.path()};
    TempFolder documents{"ondrel-window-documents"};
    std::unique_ptr<TNEWDATAFORM> controller = std::make_unique<TNEWDATAFORM>();
    std::unique_ptr<TNEWPANELFORM> panel = std::make_unique<TNEWPANELFORM>(nullptr, 0);
    std::vector<std::unique_ptr<TItemData>> series;
    std::unique_ptr<OndrelApi> api = std::make_unique<OndrelApi>();
    std::function<TQVString()> previousFolder = OndrelDocumentFolderCall;
    std::vector<std::string> boxes;
};

// The window over the real service: "Jetzt Hochladen" with a new address
// through to the finished page, the marks and the activation document.
TEST_F(OndrelApiTest, TheWindowUploadsTheSidePanelsSeriesForANewAddress)
{
    startService();
    serveLibrary();
    std::vector<std::string> names;
    for (const char* source : {"CT_small.dcm", "MR_small.dcm"})
        names.push_back(fileCopy(devodirtest::pydicomFile(source).string(), source));
    OndrelWindowScene scene(names);
    // A third series of three generated CT slices.
    std::vector<std::string> slices;
    for (int32_t k = 1; k <= 3; ++k) {
        std::string sop;
        std::string error;
        slices.push_back(files.file("slice" + std::to_string(k) + ".dcm"));
        ASSERT_TRUE(ctstudy::WriteCtSlice(slices.back(), k, 32, 32, "2.25.31", "2.25.32", sop, error)) << error;
    }
    scene.addSeries(slices);
    names.insert(names.end(), slices.begin(), slices.end());
    ASSERT_TRUE(scene.api->IsReady());
    std::vector<std::string>& boxes = scene.boxes;
    TempFolder& config = scene.config;
    TempFolder& documents = scene.documents;

    scene.upload(kMailAddress);
    ASSERT_FALSE(OndrelWelcomeForm.isNull());
    EXPECT_TRUE(boxes.empty());

    const std::string id = service->query("SELECT Id FROM Accounts WHERE Email = '" + std::string(kMailAddress) + "'");
    const std::string puk = service->query("SELECT Puk FROM Accounts WHERE Id = " + id);
    EXPECT_EQ(puk.size(), 8u);
    EXPECT_EQ(OndrelWelcomeForm->panCode1->Text(), puk);
    EXPECT_TRUE(OndrelWelcomeForm->CurrentPage() == 3 || OndrelWelcomeForm->CurrentPage() == 7);

    ASSERT_TRUE(waitServing([&] { return OndrelWelcomeForm->CurrentPage() == 7; }));
    EXPECT_EQ(OndrelWelcomeForm->ProgressBar2->Position(), 100);
    EXPECT_EQ(OndrelWelcomeForm->ProgressBar2->Caption(), "100 %");
    EXPECT_EQ(OndrelWelcomeForm->panCode2->Text(), puk);
    const TIniFile marks(config.file("ondrel.ini"));
    for (const std::string& name : names)
        EXPECT_EQ(marks.ReadInteger(kMailAddress, name, 0), 1) << name;

    const std::string pdf = documents.file("Ondrel_" + std::string(kMailAddress) + ".pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = config.file("document.txt");
    ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()), 0);
    const std::string shown = readFile(text);
    EXPECT_NE(shown.find(kMailAddress), std::string::npos);
    EXPECT_NE(shown.find(puk), std::string::npos);
    for (const std::string& name : names)
        EXPECT_EQ(storedCount(name), 1) << name;

    // Opened again: every file uploaded, the account not activated yet shows
    // its code also to the band's button; once activated only the heading
    // opens the window, on the page without the code.
    EXPECT_EQ(scene.reopen(false), 7);
    ASSERT_EQ(service->command("activate " + std::string(kMailAddress)), "ok");
    EXPECT_EQ(scene.reopen(false), 0);
    EXPECT_EQ(scene.reopen(true), 6);
}

// A failed file: page 5 with the service's text; "Fortsetzen" uploads the
// rest once for the now existing account (page 6, no code); "Neu übertragen"
// forgets the address and its marks.
TEST_F(OndrelApiTest, TheWindowShowsAFailureContinuesAndStartsAgain)
{
    startService();
    serveLibrary();
    const std::string ct = fileCopy(devodirtest::pydicomFile("CT_small.dcm").string(), "CT_small.dcm");
    const std::string mr = fileCopy(devodirtest::pydicomFile("MR_small.dcm").string(), "MR_small.dcm");
    OndrelWindowScene scene({ct, mr});
    ASSERT_TRUE(scene.api->IsReady());
    ASSERT_EQ(service->command("fail-next 500 Speicher voll"), "ok");
    scene.upload(kMailAddress);
    ASSERT_TRUE(waitServing([&] { return OndrelWelcomeForm->CurrentPage() == 5 && scene.api->Suspended(); }));
    QWidget* page = OndrelWelcomeForm.data();
    EXPECT_TRUE(OndrelWelcomeForm->labErrorCaption->isVisibleTo(page));
    EXPECT_EQ(OndrelWelcomeForm->labErrorCaption->text().toStdString(), "Fehler bei der Übertragung:");
    EXPECT_FALSE(OndrelWelcomeForm->labErrorText->text().isEmpty());
    EXPECT_EQ(OndrelWelcomeForm->labErrorText->text().toStdString().find("Complete error"), std::string::npos);
    // The library's summary of the failure, its details cut off.
    EXPECT_EQ(OndrelWelcomeForm->labErrorText->text().toStdString().rfind(
                  "Die Datei konnte nicht in die Cloud übertragen werden.", 0),
              0u)
        << OndrelWelcomeForm->labErrorText->text().toStdString();

    OndrelWelcomeForm->btnContinueClick();
    ASSERT_TRUE(waitServing([&] { return OndrelWelcomeForm->CurrentPage() == 6; }));
    EXPECT_FALSE(OndrelWelcomeForm->labErrorCaption->isVisibleTo(page));
    EXPECT_EQ(storedCount(ct), 1);
    EXPECT_EQ(storedCount(mr), 1);

    OndrelWelcomeForm->lblNeu1Click();
    EXPECT_EQ(OndrelWelcomeForm->CurrentPage(), 2);
    EXPECT_EQ(OndrelCurrentEmail, "");
    const TIniFile marks(scene.config.file("ondrel.ini"));
    EXPECT_FALSE(marks.SectionExists(kMailAddress));
}

// The stored state of an upload under way chooses the page: running and not
// activated 3 (also for the band's button), activated 4 (only for the
// heading), stopped or suspended 5.
TEST_F(OndrelApiTest, TheWindowOpensOnThePageOfTheUploadUnderWay)
{
    startService();
    serveLibrary();
    // The stop ends the big file's upload (it is marked); the second stays
    // missing.
    const std::string ct = fileCopy(devodirtest::pydicomFile("CT_small.dcm").string(), "CT_small.dcm");
    OndrelWindowScene scene({bigFile("gross.dcm", 4 * 1024 * 1024), ct});
    ASSERT_TRUE(scene.api->IsReady());
    ASSERT_EQ(service->command("slow on"), "ok");
    scene.upload(kMailAddress);
    ASSERT_TRUE(waitServing([&] { return OndrelWelcomeForm->ProgressBar2->Position() > 0; }));
    EXPECT_EQ(scene.reopen(false), 3);
    ASSERT_EQ(service->command("activate " + std::string(kMailAddress)), "ok");
    EXPECT_EQ(scene.reopen(false), 0);
    EXPECT_EQ(scene.reopen(true), 4);
    OndrelWelcomeForm->btnAbort1->OnClick();
    EXPECT_EQ(scene.reopen(false), 5);
    ASSERT_EQ(service->command("slow off"), "ok");
    ASSERT_TRUE(waitServing([&] { return scene.api->Suspended(); }));
    EXPECT_EQ(scene.reopen(false), 5);
    EXPECT_EQ(storedCount(ct), 0);
}

// An account the service knows already: no code and no document; the
// progress and finished pages without the code (4 and 6).
TEST_F(OndrelApiTest, TheWindowUploadsForAnExistingAccountWithoutACode)
{
    startService();
    serveLibrary();
    {
        const std::unique_ptr<OndrelApi> earlier = makeApi();
        ASSERT_TRUE(earlier->SetupAccount(kMailAddress)) << earlier->LastError();
        ASSERT_FALSE(earlier->GetPuk().empty());
    }
    OndrelWindowScene scene({bigFile("gross.dcm", 1024 * 1024)});
    ASSERT_TRUE(scene.api->IsReady());
    ASSERT_EQ(service->command("slow on"), "ok");
    scene.upload(kMailAddress);
    ASSERT_TRUE(waitServing([&] { return OndrelWelcomeForm->ProgressBar1->Position() > 0; }));
    EXPECT_EQ(OndrelWelcomeForm->CurrentPage(), 4);
    EXPECT_EQ(OndrelCurrentPuk, "");
    ASSERT_EQ(service->command("slow off"), "ok");
    ASSERT_TRUE(waitServing([&] { return OndrelWelcomeForm->CurrentPage() == 6; }));
    EXPECT_EQ(OndrelWelcomeForm->panCode2->Text(), "");
    EXPECT_TRUE(std::filesystem::is_empty(scene.documents.path()));
}

// The abort button during a slow upload: page 5 without error lines.
TEST_F(OndrelApiTest, TheWindowsAbortShowsThePausedPageWithoutAnError)
{
    startService();
    serveLibrary();
    const std::string big = bigFile("gross.dcm", 4 * 1024 * 1024);
    OndrelWindowScene scene({big});
    ASSERT_TRUE(scene.api->IsReady());
    ASSERT_EQ(service->command("slow on"), "ok");
    scene.upload(kMailAddress);
    ASSERT_TRUE(waitServing([&] { return OndrelWelcomeForm->ProgressBar2->Position() > 0; }));
    EXPECT_EQ(OndrelWelcomeForm->CurrentPage(), 3);
    OndrelWelcomeForm->btnAbort2->OnClick();
    EXPECT_EQ(OndrelWelcomeForm->CurrentPage(), 5);
    EXPECT_TRUE(scene.api->IsStopped());
    EXPECT_FALSE(OndrelWelcomeForm->labErrorCaption->isVisibleTo(OndrelWelcomeForm.data()));
    EXPECT_FALSE(OndrelWelcomeForm->labErrorText->isVisibleTo(OndrelWelcomeForm.data()));
    ASSERT_EQ(service->command("slow off"), "ok");
    ASSERT_TRUE(waitServing([&] { return scene.api->Suspended(); }));
}

} // namespace
