// libOndrel.so opened with dlopen and resolved by name, as the program does,
// against the cloud test service started on 127.0.0.1 for each test.

#include "CloudTestServer.h"
#include "DevodirTestSupport.h"
#include "OndrelPuk.h"
#include "QvOndrel.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using devodirtest::TempFolder;

// SetUp starts the service with this pair and initialize() logs in with it by default, so a test
// gets a 401 just by passing another password.
const char* const kUser = "devodir";
const char* const kPassword = "Geheim-123";

// Compared as a set with what nm prints, so the order is free, but a missing name or an extra one
// fails the test.
const std::vector<std::string> kExports = {
    "initializeQT",   "setCallback",   "initializeOndrel",
    "findOndrelAccount", "setCreatorAccount", "accountActivated",
    "generatePuk",    "createAnonymousPatientAccount", "getMappingID",
    "createMapping",  "processFile"};

// The library as the program holds it: loaded once, never unloaded.
struct OndrelLibrary : OndrelEntries
{
    void* handle = nullptr;
    bool resolved = false;

    static OndrelLibrary& get()
    {
        // Built by the lambda on the first call and shared from then on. Whatever the library
        // keeps inside therefore carries over from one test to the next in the same process.
        static OndrelLibrary library = [] {
            OndrelLibrary l;
            // RTLD_NOW makes an unresolved function fail here instead of at its first call;
            // RTLD_LOCAL keeps the library's symbols out of the global lookup.
            l.handle = dlopen(ONDREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
            // The handle is tested first because dlsym takes a null handle on Linux as a search
            // through the whole process.
            l.resolved = l.handle && ResolveOndrelEntries(l.handle, l);
            return l;
        }();
        return library;
    }

    bool complete() const { return resolved; }
};

// What the callbacks received; they run on the thread that called in.
std::mutex g_captureLock;
// Both callbacks notify it; the test that kills the service waits on it until progress has
// arrived.
std::condition_variable g_captureChanged;
// Both lists are guarded by g_captureLock and outlive a single test, so SetUp empties them.
std::vector<int> g_progress;
std::vector<std::string> g_errors;

void onProgress(int percent)
{
    std::lock_guard lock(g_captureLock);
    g_progress.push_back(percent);
    g_captureChanged.notify_all();
}

void onError(const char* text)
{
    std::lock_guard lock(g_captureLock);
    // Building a std::string from a null pointer is undefined, so a null text is recorded as a
    // visible marker.
    g_errors.push_back(text ? text : "(null)");
    g_captureChanged.notify_all();
}

std::vector<int> progressSeen()
{
    std::lock_guard lock(g_captureLock);
    // A copy made under the lock, so a test can walk it while another thread is still reporting.
    return g_progress;
}

std::string lastError()
{
    std::lock_guard lock(g_captureLock);
    // Empty when nothing was reported since the last clear, which is how a test checks that a call
    // raised no error.
    return g_errors.empty() ? std::string() : g_errors.back();
}

// The program cuts the text before "Complete error: " when that begins
// after the 40th character; the summary must be long enough to stand alone.
void expectSummaryAndDetails(const std::string& text, const std::string& details)
{
    const std::size_t at = text.find("Complete error: ");
    // Ends this helper only, not the calling test, and keeps npos out of the search below.
    ASSERT_NE(at, std::string::npos) << text;
    // find counts from 0, the rule from 1. A summary of 39 characters gives at = 39, and 40 > 40
    // fails; one of 40 characters gives 41 and passes.
    EXPECT_GT(at + 1, 40u) << text;
    // The search starts at the marker, so details that appear in the summary alone do not count.
    EXPECT_NE(text.find(details, at), std::string::npos) << text;
}

class OndrelLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test calls through
        // unresolved entries.
        ASSERT_TRUE(lib.complete()) << dlerror();
        {
            std::lock_guard lock(g_captureLock);
            g_progress.clear();
            g_errors.clear();
        }
        server = std::make_unique<cloudtest::CloudTestServer>(folder.path(), kUser, kPassword);
        // Registered again for each test and before its first call that could report, so errors of
        // initializeOndrel are captured too.
        ASSERT_EQ(lib.setCallback(onProgress, onError), 0);
    }

    // Returns the library's own result, 0 for success. The defaults serve tests that do not look
    // at the options.
    int64_t initialize(const std::string& url, const char* password = kPassword, uint8_t multiple = 0,
                       uint8_t dicom = 0, int quality = 70, int size = 1024)
    {
        return lib.initializeOndrel(url.c_str(), kUser, password, "Devodir", multiple, dicom, quality, size);
    }

    // An account with a mapping of its own, for uploads.
    std::pair<int64_t, int64_t> accountWithMapping()
    {
        // Needs a successful initialize() first. Neither id is checked here, so a caller that
        // depends on them has to do it.
        const int64_t account = lib.createAnonymousPatientAccount("upload@beispiel.de", "ABCDEFGH");
        const int64_t mapping = lib.createMapping(("Devodir" + std::to_string(account)).c_str(), account);
        return {account, mapping};
    }

    std::string copyOf(const std::string& source, const std::string& name)
    {
        const std::string target = folder.path() + "/" + name;
        // Lets the name carry a subfolder that does not exist yet, as "sub/keep.txt" does.
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }

    // A file of `size` bytes made of CT_small.dcm repeated.
    std::string bigFile(std::size_t size)
    {
        const std::string ct = devodirtest::readFile(devodirtest::pydicomFile("CT_small.dcm").string());
        std::string bytes;
        while (bytes.size() < size)
            bytes += ct;
        // The loop stops at or beyond the wanted size; this cuts to it exactly, usually in the
        // middle of the last copy.
        bytes.resize(size);
        const std::string path = folder.path() + "/big.dcm";
        devodirtest::writeFile(path, bytes);
        return path;
    }

    OndrelLibrary& lib = OndrelLibrary::get();
    TempFolder folder{"ondrel"};
    // Declared after the folder and so destroyed before it: the service is gone before the folder
    // it was given.
    std::unique_ptr<cloudtest::CloudTestServer> server;
};

TEST_F(OndrelLibraryTest, ExportsTheElevenEntryPointsAndNothingElse)
{
    // Resolved by name in SetUp; here the dynamic symbol table itself.
    std::FILE* pipe = ::popen((std::string("nm -D --defined-only ") + ONDREL_LIBRARY).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        // fgets keeps the newline. Without the trimming, the search for the last space could also
        // stop at a trailing one and yield an empty name.
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        // The name is the last column: "0000000000001139 T setCallback" gives "setCallback". With
        // no space at all, npos + 1 wraps to 0 and the whole line is taken.
        exported.insert(text.substr(text.rfind(' ') + 1));
    }
    // The status of the shell command, so a missing or failing nm shows up here and not as a
    // puzzling difference between the sets.
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(exported, std::set<std::string>(kExports.begin(), kExports.end()));

    // An argument list shaped like that of main: writable characters and a closing null pointer.
    char name[] = "devodir";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(lib.initializeQT(1, argv), 0);
    EXPECT_EQ(lib.setCallback(onProgress, onError), 0);
}

TEST_F(OndrelLibraryTest, InitializeChecksTheServiceCredentials)
{
    EXPECT_EQ(initialize(server->url()), 0);
    EXPECT_EQ(lastError(), "");

    EXPECT_NE(initialize(server->url(), "falsch"), 0);
    expectSummaryAndDetails(lastError(), "401");
    // The failed set-up leaves the library without a service.
    const std::size_t requests = server->requests().size();
    // A negative result means failure, as distinct from 0, which stands for an account that was
    // not found.
    EXPECT_LT(lib.findOndrelAccount("creator"), 0);
    EXPECT_EQ(server->requests().size(), requests);

    // The trailing slash must not double up in the request path; the third log entry below still
    // reads "/hello".
    EXPECT_EQ(initialize(server->url() + "/"), 0);
    const std::vector<std::string> log = server->requests();
    // Three calls of initialize(), three requests: the refused lookup in between added none.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "GET /hello 200");
    EXPECT_EQ(log[1], "GET /hello 401");
    EXPECT_EQ(log[2], "GET /hello 200");
}

TEST_F(OndrelLibraryTest, AddressesThatWouldSendInClearFailWithoutARequest)
{
    const std::string port = std::to_string(server->port());
    // Plain http to another host, a foreign scheme with the right port, no scheme, a local file
    // and an empty address.
    for (const std::string& url : std::vector<std::string>{"http://cloud.beispiel.de", "ftp://127.0.0.1:" + port, "127.0.0.1:" + port,
                                  "file:///etc/passwd", std::string()}) {
        {
            std::lock_guard lock(g_captureLock);
            // Cleared in each round, so the message for the previous address cannot satisfy the
            // check for this one.
            g_errors.clear();
        }
        EXPECT_NE(initialize(url), 0) << url;
        expectSummaryAndDetails(lastError(), "https");
    }
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(OndrelLibraryTest, FindsCreatesAndActivatesAccounts)
{
    ASSERT_EQ(initialize(server->url()), 0);
    const std::string creatorId = server->command("account creator");
    EXPECT_EQ(std::to_string(lib.findOndrelAccount("creator")), creatorId);
    EXPECT_EQ(lib.findOndrelAccount("niemand"), 0);

    char first[ondrel::kPukBufferSize] = {};
    char second[ondrel::kPukBufferSize] = {};
    ASSERT_EQ(lib.generatePuk(8, first), 0);
    ASSERT_EQ(lib.generatePuk(8, second), 0);
    for (const char* puk : {first, second}) {
        EXPECT_EQ(std::strlen(puk), 8u);
        EXPECT_EQ(std::string(puk).find_first_not_of(ondrel::kPukAlphabet), std::string::npos) << puk;
        EXPECT_EQ(puk[8], '\0');
        // The buffer was zeroed beforehand, so this also shows that nothing was written behind the
        // terminator.
        EXPECT_EQ(puk[9], '\0');
    }
    EXPECT_STRNE(first, second);
    char untouched[ondrel::kPukBufferSize] = {};
    EXPECT_NE(lib.generatePuk(10, untouched), 0);
    // Compared with an explicit size because a plain C string would end at the first zero byte and
    // hide later writes.
    EXPECT_EQ(std::string(untouched, sizeof untouched), std::string(sizeof untouched, '\0'));
    expectSummaryAndDetails(lastError(), "10");

    // An address with characters that mean something in a query.
    const std::string email = "anna+wolf&co=1@beispiel.de";
    // Has to precede the creation, since the new account's Creator column is checked against this
    // id below.
    ASSERT_EQ(lib.setCreatorAccount(std::stoll(creatorId)), 0);
    const int64_t account = lib.createAnonymousPatientAccount(email.c_str(), first);
    ASSERT_GT(account, 0);
    // Unescaped in a query, "+" can be read as a space and "&" would end the value, so the lookup
    // would miss the account.
    EXPECT_EQ(lib.findOndrelAccount(email.c_str()), account);
    EXPECT_EQ(server->query("SELECT Email FROM Accounts WHERE Id = " + std::to_string(account)), email);
    EXPECT_EQ(server->query("SELECT Puk FROM Accounts WHERE Id = " + std::to_string(account)), first);
    EXPECT_EQ(server->query("SELECT Creator FROM Accounts WHERE Id = " + std::to_string(account)), creatorId);

    EXPECT_EQ(lib.accountActivated(email.c_str()), 0);
    EXPECT_EQ(server->command("activate " + email), "ok");
    EXPECT_EQ(lib.accountActivated(email.c_str()), 1);
}

TEST_F(OndrelLibraryTest, CreatesAndFindsMappings)
{
    ASSERT_EQ(initialize(server->url()), 0);
    const int64_t account = lib.createAnonymousPatientAccount("mapping@beispiel.de", "PUK23456");
    ASSERT_GT(account, 0);
    const std::string key = "Devodir & Co=" + std::to_string(account);
    // 0 means no such mapping; the same key yields the new id once the mapping is created.
    EXPECT_EQ(lib.getMappingID(key.c_str()), 0);
    const int64_t mapping = lib.createMapping(key.c_str(), account);
    EXPECT_GT(mapping, 0);
    EXPECT_EQ(lib.getMappingID(key.c_str()), mapping);
    EXPECT_EQ(server->query("SELECT Key FROM Mappings WHERE Id = " + std::to_string(mapping)), key);
    EXPECT_EQ(lib.getMappingID("Devodir-anderer"), 0);
}

TEST_F(OndrelLibraryTest, UploadsFilesByteForByteWithTheOptions)
{
    // All four options differ from the defaults of initialize(), so the stored row proves that
    // these values arrived.
    ASSERT_EQ(initialize(server->url(), kPassword, 1, 1, 85, 512), 0);
    const auto [account, mapping] = accountWithMapping();
    ASSERT_GT(mapping, 0);
    const std::string ct = copyOf(devodirtest::pydicomFile("CT_small.dcm").string(), "CT_small.dcm");
    const std::string mr = copyOf(devodirtest::pydicomFile("MR_small.dcm").string(), "MR_small.dcm");
    // A name that climbs out of folders is the service's column, never its path.
    copyOf(ct, "sub/keep.txt");
    // The same file as ct under a different string, so the query by Name finds a row of its own.
    // The copy above exists to create "sub", without which this path would not resolve.
    const std::string climbing = folder.path() + "/sub/../CT_small.dcm";
    for (const std::string& file : {ct, mr, climbing}) {
        ASSERT_EQ(lib.processFile(file.c_str(), account, mapping), 0) << lastError();
        const std::string where = " FROM Files WHERE Name = '" + file + "'";
        const std::string path = server->query("SELECT Path" + where);
        ASSERT_FALSE(path.empty()) << file;
        // rfind with position 0 is a prefix test: for account 3 and mapping 5 the path must begin
        // with "3/5/".
        EXPECT_EQ(path.rfind(std::to_string(account) + "/" + std::to_string(mapping) + "/", 0), 0u) << path;
        const std::filesystem::path stored =
            std::filesystem::weakly_canonical(std::filesystem::path(server->storeFolder()) / path);
        // Both sides are canonical, so ".." and links are already resolved. The added slash keeps
        // a sibling folder whose name merely starts the same from passing.
        EXPECT_EQ(stored.string().rfind(std::filesystem::canonical(server->storeFolder()).string() + "/", 0), 0u);
        EXPECT_EQ(devodirtest::readFile(stored.string()), devodirtest::readFile(file)) << file;
        EXPECT_EQ(server->query("SELECT Dicom || ',' || Quality || ',' || Size || ',' || Multiple" + where),
                  "1,85,512,1");
    }
    EXPECT_EQ(server->query("SELECT COUNT(*) FROM Files"), "3");
    const std::vector<int> progress = progressSeen();
    ASSERT_FALSE(progress.empty());
    // Each of the three uploads reports 100 exactly once.
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 3);
}

TEST_F(OndrelLibraryTest, SlowUploadReportsRisingProgressEndingAt100)
{
    ASSERT_EQ(initialize(server->url()), 0);
    const auto [account, mapping] = accountWithMapping();
    const std::string file = bigFile(256 * 1024);
    // Switched on after the account and mapping exist, so it is in force for the upload and not
    // for their creation.
    ASSERT_EQ(server->command("slow on"), "ok");
    ASSERT_EQ(lib.processFile(file.c_str(), account, mapping), 0) << lastError();
    const std::vector<int> progress = progressSeen();
    RecordProperty("progress", ::testing::PrintToString(progress));
    ASSERT_GE(progress.size(), 3u) << ::testing::PrintToString(progress);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << ::testing::PrintToString(progress);
    // is_sorted accepts repeats, this does not: 20, 20 passes the line above and fails here.
    // Together they demand strictly rising values.
    EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end());
    EXPECT_GE(progress.front(), 0);
    // With the order proven, checking the first and last value bounds the whole list to 0 to 100.
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(OndrelLibraryTest, UploadFailuresAreReportedNeverSuccess)
{
    ASSERT_EQ(initialize(server->url()), 0);
    const auto [account, mapping] = accountWithMapping();
    const std::string ct = devodirtest::pydicomFile("CT_small.dcm").string();

    ASSERT_EQ(server->command("fail-next 500 Speicher voll"), "ok");
    EXPECT_NE(lib.processFile(ct.c_str(), account, mapping), 0);
    const std::string failed = lastError();
    const std::string ending = "Complete error: HTTP 500 Speicher voll";
    // Without this check, a shorter message would make the unsigned subtraction below wrap, and
    // substr would throw.
    ASSERT_GE(failed.size(), ending.size());
    EXPECT_EQ(failed.substr(failed.size() - ending.size()), ending);
    expectSummaryAndDetails(failed, "HTTP 500");

    // A missing file fails before any request.
    const std::size_t requests = server->requests().size();
    const std::string missing = folder.path() + "/fehlt.dcm";
    EXPECT_NE(lib.processFile(missing.c_str(), account, mapping), 0);
    expectSummaryAndDetails(lastError(), "fehlt.dcm");
    EXPECT_EQ(server->requests().size(), requests);

    // An account the service does not know.
    EXPECT_NE(lib.processFile(ct.c_str(), account + 1000, mapping), 0);
    expectSummaryAndDetails(lastError(), "HTTP 404");
    // None of the three failed uploads may leave a row behind.
    EXPECT_EQ(server->query("SELECT COUNT(*) FROM Files"), "0");
}

TEST_F(OndrelLibraryTest, ServiceKilledDuringAnUploadIsAFailure)
{
    ASSERT_EQ(initialize(server->url()), 0);
    // A named pair instead of structured bindings, which a lambda cannot capture in C++17.
    const std::pair<int64_t, int64_t> ids = accountWithMapping();
    const std::string file = bigFile(1024 * 1024);
    ASSERT_EQ(server->command("slow on"), "ok");
    // Written by the upload thread and read only after join(), so it needs no lock. Starting at 0,
    // it fails the check below unless an error code is stored.
    int64_t result = 0;
    std::thread upload([&] { result = lib.processFile(file.c_str(), ids.first, ids.second); });
    {
        // The upload is under way once the first share is reported.
        std::unique_lock lock(g_captureLock);
        // The predicate also covers progress that arrived before the wait began. EXPECT, not
        // ASSERT: returning here would destroy a joinable thread and terminate the process.
        EXPECT_TRUE(g_captureChanged.wait_for(lock, devodirtest::WaitBound, [] { return !g_progress.empty(); }))
            << "the upload reported no share; the server is ended before it began";
    }
    // The capture lock is released by now. Held across join(), it would block the upload thread in
    // its callbacks and neither would finish.
    server->kill();
    upload.join();
    EXPECT_NE(result, 0);
    RecordProperty("error", lastError());
    EXPECT_NE(lastError().find("Complete error: "), std::string::npos) << lastError();
    const std::vector<int> progress = progressSeen();
    // An upload that was cut off must never have claimed completion.
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 0) << ::testing::PrintToString(progress);
}

} // namespace
