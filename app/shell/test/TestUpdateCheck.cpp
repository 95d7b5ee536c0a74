// The update check: which files of a newer release are fetched, and the web
// route against a real lighttpd: messages, downloads checked and moved into
// the update folder, the updater started and every instance closed, and what
// a failure or a hostile manifest leaves behind.

#include "TestUpdateSupport.h"

#include "TestStartupSupport.h"

#include "UpdateCheck.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace shelltest;
using namespace updatetest;

namespace {

// One row of the file list table: two manifest texts and an excluded name go in, the expected
// entries come out. An absent entries value and an empty vector are different results: the first
// means the server release is not newer, or the installed manifest has no creation time; the
// second means it is newer but no file differs.
struct FileListCase
{
    const char* name;
    std::string installed;
    std::string server;
    // Matched without regard to case: the row that passes kv_version.XML expects the server's
    // KV_VERSION.xml to be left out.
    const char* excluded;
    // Nothing: no list.
    std::optional<std::vector<std::string>> entries;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay in the same
// namespace as the struct; without it a failing row is printed as raw bytes.
void PrintTo(const FileListCase& c, std::ostream* os)
{
    *os << c.name;
}

// Only whether the two values are equal matters, as the list tests hash no file. They must stay
// above the case table, because namespace-scope objects are initialised in the order of their
// definitions and the table copies them.
const std::string kMd5X = "0123456789abcdef0123456789abcdef";
const std::string kMd5Y = "fedcba9876543210fedcba9876543210";

// Installed and server manifests differ by one second (10:00:00 against 10:00:01), the smallest
// step that counts as newer. Rows using both helpers therefore get past the time comparison, and
// the files alone decide the result.
std::string InstalledManifestOf(const std::vector<ManifestFile>& files = {})
{
    return ManifestText("01.03.2024", "10:00:00", files);
}

std::string ServerManifestOf(const std::vector<ManifestFile>& files)
{
    return ManifestText("01.03.2024", "10:00:01", files);
}

// An entry is the subdir, a backslash and the name, so an empty subdir leaves a leading backslash,
// and entries keep the server's order. In the checksum row bin\a.dll has equal sums and drops out,
// bin\b.dll differs and is listed, and lib\a.dll is listed because the installed a.dll lies in
// another subdir. In the installed-walk row c.dll has equal sums but stands behind an empty name,
// so it counts as not installed. Row names become test names: keep them unique and alphanumeric.
const std::vector<FileListCase> kFileListCases{
    {"SameCreationTimeGivesNoList", InstalledManifestOf(), ManifestText("01.03.2024", "10:00:00", {{"a.dll", "", ""}}), "",
     std::nullopt},
    {"OneSecondLaterGivesAList", InstalledManifestOf(), ServerManifestOf({{"a.dll", "", ""}}), "", std::vector<std::string>{"\\a.dll"}},
    {"ALaterYearOnAnEarlierDayIsNewer", ManifestText("31.12.2020", "23:59:59", {}),
     ManifestText("01.01.2021", "00:00:00", {{"a.dll", "", ""}}), "", std::vector<std::string>{"\\a.dll"}},
    {"AnOlderServerManifestGivesNoList", InstalledManifestOf(), ManifestText("28.02.2024", "10:00:00", {{"a.dll", "", ""}}), "",
     std::nullopt},
    {"AnInstalledManifestWithoutCreationGivesNoList", ManifestText("", "", {}), ServerManifestOf({{"a.dll", "", ""}}), "",
     std::nullopt},
    {"ThumbnailsEmptySizesAndTheExcludedNameAreSkipped", InstalledManifestOf(),
     ServerManifestOf({{"thumbs.db", "", ""},
             {"Thumbs.DB", "bin", ""},
             {"empty.dll", "", "", "0"},
             {"KV_VERSION.xml", "", ""},
             {"a.dll", "", "", "10"}}),
     "kv_version.XML", std::vector<std::string>{"\\a.dll"}},
    {"AnEmptyServerMd5IsAlwaysListed", InstalledManifestOf({{"a.dll", "", ""}}), ServerManifestOf({{"a.dll", "", ""}}), "",
     std::vector<std::string>{"\\a.dll"}},
    {"ChecksumsDecideForTheSameNameAndSubdir", InstalledManifestOf({{"a.dll", "bin", kMd5X}, {"b.dll", "bin", kMd5X}}),
     ServerManifestOf({{"a.dll", "bin", kMd5X}, {"b.dll", "bin", kMd5Y}, {"a.dll", "lib", kMd5X}}), "",
     std::vector<std::string>{"bin\\b.dll", "lib\\a.dll"}},
    {"TheInstalledWalkStopsAtItsFirstEmptyName", InstalledManifestOf({{"x.dll", "", kMd5Y}, {"", "", ""}, {"c.dll", "", kMd5X}}),
     ServerManifestOf({{"c.dll", "", kMd5X}}), "", std::vector<std::string>{"\\c.dll"}},
    {"TheServerWalkStopsAtItsFirstEmptyName", InstalledManifestOf(),
     ServerManifestOf({{"a.dll", "", ""}, {"", "", ""}, {"later.dll", "", ""}}), "", std::vector<std::string>{"\\a.dll"}},
    {"NoChangedFileGivesAnEmptyList", InstalledManifestOf({{"a.dll", "", kMd5X}}), ServerManifestOf({{"a.dll", "", kMd5X}}), "",
     std::vector<std::string>{}},
};

class UpdateFileListTest : public ::testing::TestWithParam<FileListCase>
{
protected:
    // Members are built in this order and destroyed in reverse, so the controller form lives
    // entirely inside the isolated environment.
    IsolatedEnvironment environment;
    RecordingController controller;
    TempFolder manifests;
};

TEST_P(UpdateFileListTest, TheServerManifestAgainstTheInstalledOne)
{
    const FileListCase& c = GetParam();
    writeFile(manifests.file("installed.xml"), c.installed);
    writeFile(manifests.file("server.xml"), c.server);
    const auto list =
        controller.form->GetUpdateFileList(manifests.file("installed.xml"), manifests.file("server.xml"), c.excluded);
    // Has to be an ASSERT: past this line either both sides hold a list or neither does, which
    // makes the early return correct and the dereference of the expected entries below valid.
    ASSERT_EQ(list.has_value(), c.entries.has_value());
    if (!list)
        return;
    std::vector<std::string> entries;
    for (const UpdateFileEntry& entry : *list)
        entries.push_back(entry.Entry);
    EXPECT_EQ(entries, *c.entries);
}

INSTANTIATE_TEST_SUITE_P(Manifests, UpdateFileListTest, ::testing::ValuesIn(kFileListCases),
                         [](const ::testing::TestParamInfo<FileListCase>& info) { return info.param.name; });

// Building the list already creates the folders for the subdirs below Devodir/Download in the
// temporary folder; no download has run when bin is looked for.
TEST(UpdateFileListFolders, ASubdirGetsItsFolderInTheDownloadFolder)
{
    IsolatedEnvironment environment;
    RecordingController controller;
    TempFolder manifests;
    writeFile(manifests.file("installed.xml"), InstalledManifestOf());
    writeFile(manifests.file("server.xml"), ServerManifestOf({{"a.dll", "bin", kMd5X}, {"b.dll", "", ""}}));
    const auto list = controller.form->GetUpdateFileList(manifests.file("installed.xml"), manifests.file("server.xml"), "");
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].Entry, "bin\\a.dll");
    EXPECT_EQ((*list)[0].Md5, kMd5X);
    EXPECT_EQ((*list)[1].Entry, "\\b.dll");
    EXPECT_TRUE(std::filesystem::is_directory(environment.temp().path() + "/Devodir/Download/bin"));
}

// Backslashes become slashes, and the leading backslash of an entry without a subdir is dropped,
// so that \a.dll gives neither a double slash in the file path nor one in the address.
TEST(UpdateEntryPaths, EntriesBecomeFilesBelowTheDownloadFolderAndAddressesWithSlashes)
{
    EXPECT_EQ(UpdateEntryFile("/t/Download/", "bin\\sub\\a.dll"), "/t/Download/bin/sub/a.dll");
    EXPECT_EQ(UpdateEntryFile("/t/Download/", "\\a.dll"), "/t/Download/a.dll");
    EXPECT_EQ(UpdateEntryAddress("http://h:1", "bin\\a.dll"), "http://h:1/zuvor/kv/KV_Update/bin/a.dll");
    EXPECT_EQ(UpdateEntryAddress("http://h:1", "\\a.dll"), "http://h:1/zuvor/kv/KV_Update/a.dll");
    // Two dots inside a name, as in a..dll, are no parent step, so the check has to go by whole
    // path steps and not search for the dots.
    for (const char* safe : {"\\a.dll", "bin\\a.dll", "bin\\sub\\a..dll"})
        EXPECT_TRUE(IsSafeUpdateEntry(safe)) << safe;
    // Refused forms: parent steps, a leading slash, a drive letter, an empty step between two
    // backslashes, and an empty file name at the end.
    for (const char* unsafe : {"\\..\\..\\x", "/etc\\a.dll", "C:\\a.dll", "bin\\..\\..\\a.dll", "bin\\\\a.dll",
                               "\\\\a.dll", "\\", "bin\\", "..\\a.dll"})
        EXPECT_FALSE(IsSafeUpdateEntry(unsafe)) << unsafe;
}

// The web route on a controller form of the test: the program folder, the
// closing of the instances and the first parameter through the form's seams.
class WebUpdateTest : public ::testing::Test
{
protected:
    // The initialiser list saves the globals before the body overwrites them, and the destructor
    // puts them back, so no test sees the settings of another.
    WebUpdateTest()
        : m_upServer(UpServer), m_forceUpdate(ForceUpdate), m_noDatabase(NoDatabase), m_baseDir(BaseDir)
    {
        BaseDir = environment.temp().path() + "/Portal";
        UseBuildDownloadLibrary();
        UpServer = server.base();
        // With the forced update the check shows the information box and goes on; the tests of the
        // yes/no question switch this off and set the answer first.
        ForceUpdate = true;
        NoDatabase = true;
        // Each box is recorded as caption in brackets, text and decimal flags, the form the
        // expected box strings must have. The answer is read when the box appears, so a test can
        // set it any time before the check.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t flags) {
            boxes.push_back("[" + caption + "] " + text + " " + std::to_string(flags));
            return answer;
        };
        TNEWDATAFORM& form = *controller.form;
        // The folder is handed over with a trailing slash, but the updater's record is expected to
        // show it without one, followed by the first parameter on its own line.
        form.ProgramDirCall = [this] { return TQVString(program.path() + "/"); };
        form.CloseAllInstancesCall = [this] { ++closes; };
        form.FirstParameterCall = [] { return TQVString("-x"); };
        writeFile(program.file("kv_version.XML"), kInstalledManifest);
        WriteRecordingUpdater(program.path());
    }
    // The body runs before the members are destroyed, so the message box hook, which holds this
    // fixture's pointer, is gone before the vector it writes to.
    ~WebUpdateTest() override
    {
        Application->MessageBoxHook = nullptr;
        TDcmDownLoadThread::LibraryFile = nullptr;
        UpServer = m_upServer;
        ForceUpdate = m_forceUpdate;
        NoDatabase = m_noDatabase;
        BaseDir = m_baseDir;
    }

    // Files are collected and checked in the download folder and reach the update folder only when
    // all of them have passed; the failure tests rely on this by expecting an empty update folder.
    std::string downloadFolder() const { return environment.temp().path() + "/Devodir/Download"; }
    std::string updateFolder() const { return environment.temp().path() + "/Devodir/Update"; }
    // Waits for the updater script's record (it runs detached).
    std::string updaterRecord() { return UpdaterRecord(program.path()); }

    // The environment stays first because the release server's folder lies in its temporary
    // folder. The saved globals come last and are read only after the members above exist.
    IsolatedEnvironment environment;
    RecordingController controller;
    TempFolder program;
    ReleaseServer server;
    std::vector<std::string> boxes;
    int answer = IDOK;
    int closes = 0;

private:
    TQVString m_upServer;
    bool m_forceUpdate;
    bool m_noDatabase;
    TQVString m_baseDir;
};

TEST_F(WebUpdateTest, ADeclinedUpdateLeavesOnlyTheManifestCopyWhichTheNextCheckDeletes)
{
    ForceUpdate = false;
    answer = IDNO;
    server.putRelease();
    CheckForUpdate();
    EXPECT_EQ(boxes, std::vector<std::string>{kQuestionBox});
    EXPECT_EQ(FilesBelow(downloadFolder()), std::vector<std::string>{"KV_Version_Server.xml"});
    EXPECT_EQ(readFile(downloadFolder() + "/KV_Version_Server.xml"), ReleaseManifest());
    EXPECT_TRUE(FilesBelow(updateFolder()).empty());
    EXPECT_EQ(closes, 0);

    // The server has no manifest any more: the next check leaves nothing.
    ReleaseServer empty;
    // The second check runs against a server without a manifest. It must delete the earlier copy
    // and must not ask again, so the box count stays at one.
    UpServer = empty.base();
    CheckForUpdate();
    EXPECT_TRUE(FilesBelow(downloadFolder()).empty());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(WebUpdateTest, AYesFetchesMovesAndStartsTheUpdater)
{
    ForceUpdate = false;
    answer = IDYES;
    server.putRelease();
    CheckForUpdate();
    EXPECT_EQ(boxes, std::vector<std::string>{kQuestionBox});
    // The manifest copy moves along with the release files, and the downloads keep their subdir.
    EXPECT_EQ(FilesBelow(updateFolder()), (std::vector<std::string>{"KV_Version_Server.xml", "a.dll", "bin/b.dll"}));
    EXPECT_EQ(updaterRecord(), program.path() + "\n-x\n");
    EXPECT_EQ(closes, 1);
}

TEST_F(WebUpdateTest, AFileMissingOnTheServerShowsTheErrorAndMovesNothing)
{
    // The manifest names a.dll as well, but only bin/b.dll can be fetched. One missing file fails
    // the whole update, so the b.dll that was available is not moved either.
    server.put("KV_Version.xml", ReleaseManifest());
    server.put("bin/b.dll", kReleaseB);
    CheckForUpdate();
    EXPECT_EQ(boxes, (std::vector<std::string>{kInformationBox, kFailureBox}));
    EXPECT_TRUE(FilesBelow(updateFolder()).empty());
    EXPECT_FALSE(std::filesystem::exists(program.file("updater-ran")));
    EXPECT_EQ(closes, 0);
}

TEST_F(WebUpdateTest, AFileChangedAfterTheManifestWasWrittenCountsAsFailed)
{
    server.putRelease();
    // Replaced after putRelease, so the manifest still holds the MD5 of the old bytes. The log
    // line is expected to give the MD5 of the bytes actually received.
    server.put("a.dll", "changed on the server\r\n");
    LogCapture log;
    CheckForUpdate();
    EXPECT_EQ(boxes, (std::vector<std::string>{kInformationBox, kFailureBox}));
    EXPECT_TRUE(FilesBelow(updateFolder()).empty());
    EXPECT_FALSE(std::filesystem::exists(program.file("updater-ran")));
    EXPECT_EQ(closes, 0);
    EXPECT_NE(log.text().find("[ERROR]"), std::string::npos);
    EXPECT_NE(log.text().find("\\a.dll has the MD5 " + Md5Of("changed on the server\r\n")), std::string::npos)
        << log.text();
}

TEST_F(WebUpdateTest, AChecksumInCapitalsIsTheSameChecksum)
{
    std::string upper = Md5Of(kReleaseA);
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    server.putRelease();
    // Must follow putRelease, which puts a manifest of its own under the same name.
    server.put("KV_Version.xml", ReleaseManifest(upper));
    CheckForUpdate();
    EXPECT_EQ(boxes, std::vector<std::string>{kInformationBox});
    EXPECT_EQ(readFile(updateFolder() + "/a.dll"), kReleaseA);
    EXPECT_EQ(updaterRecord(), program.path() + "\n-x\n");
    EXPECT_EQ(closes, 1);
}

TEST_F(WebUpdateTest, WithoutServerOrManifestNothingHappens)
{
    server.putRelease();
    // The server does hold a release here, so its empty request list at the end shows that an
    // empty address stops the check before any request. The second check goes to another server
    // and leaves that list alone.
    UpServer.clear();
    CheckForUpdate();
    ReleaseServer empty;
    UpServer = empty.base();
    CheckForUpdate();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(FilesBelow(downloadFolder()).empty());
    EXPECT_TRUE(FilesBelow(updateFolder()).empty());
    EXPECT_EQ(closes, 0);
    // The first check never asked the server.
    EXPECT_TRUE(server.requests().empty());
}

TEST(DevelopersBuildFolder, IsTheFolderOfTheBuiltProgram)
{
    // Both paths are brought to one form first, so links or dot steps in either spelling do not
    // make equal folders look different.
    EXPECT_EQ(std::filesystem::weakly_canonical(std::string(DevelopersBuildFolder())),
              std::filesystem::weakly_canonical(startuptest::BuiltProgramFolder()));
}

TEST_F(WebUpdateTest, FromTheBuildFolderTheReleaseIsMovedButNothingStartsOrCloses)
{
    // The build folder is compared in lower case.
    TQVString upper = program.path() + "/";
    // The build folder is given in capitals while the program folder keeps its own spelling, so
    // the two match only if case is ignored.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The lambda refers to the local string, so the check has to run inside this test body.
    controller.form->BuildFolderCall = [&] { return upper; };
    server.putRelease();
    CheckForUpdate();
    EXPECT_EQ(FilesBelow(updateFolder()), (std::vector<std::string>{"KV_Version_Server.xml", "a.dll", "bin/b.dll"}));
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(std::filesystem::exists(program.file("updater-ran")));
}

TEST_F(WebUpdateTest, WithoutAnUpdaterTheInstancesStayAndTheReleaseWaits)
{
    std::filesystem::remove(program.file("KVUpdate"));
    server.putRelease();
    LogCapture log;
    CheckForUpdate();
    // The flags close the recorded text: MB_OK is 0 and MB_ICONERROR is 16, so the expected string
    // ends in 16.
    EXPECT_EQ(boxes, (std::vector<std::string>{kInformationBox, "[Devodir Update] Das Update kann nicht gestartet "
                                                                "werden: KVUpdate fehlt. "
                                                                    + std::to_string(MB_OK | MB_ICONERROR)}));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(FilesBelow(updateFolder()), (std::vector<std::string>{"KV_Version_Server.xml", "a.dll", "bin/b.dll"}));
    EXPECT_NE(log.text().find(program.path() + "/KVUpdate cannot be started"), std::string::npos) << log.text();
}

TEST_F(WebUpdateTest, ALeftoverOfAnEarlierCheckDoesNotReachTheUpdate)
{
    std::filesystem::create_directories(downloadFolder() + "/bin");
    writeFile(downloadFolder() + "/old.dll", "left by a failed check");
    writeFile(downloadFolder() + "/bin/old.dll", "left by a failed check");
    server.putRelease();
    CheckForUpdate();
    // The full listing is compared, so a leftover in the top folder or in bin would show up as an
    // extra name.
    EXPECT_EQ(FilesBelow(updateFolder()), (std::vector<std::string>{"KV_Version_Server.xml", "a.dll", "bin/b.dll"}));
    EXPECT_EQ(updaterRecord(), program.path() + "\n-x\n");
    EXPECT_EQ(closes, 1);
}

// Example for the outside path: the name ..\..\x with an empty subdir gives the entry \..\..\x,
// which climbs from Devodir/Download two steps up to x directly in the temporary folder.
struct HostileEntryCase
{
    const char* name;
    ManifestFile file;
    // A file the entry would write outside the work folder, relative to TMPDIR.
    const char* outside;
};

void PrintTo(const HostileEntryCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the parameter through WithParamInterface because WebUpdateTest already brings the
// GoogleTest base class; TestWithParam would add a second one.
class HostileEntryTest : public WebUpdateTest, public ::testing::WithParamInterface<HostileEntryCase>
{
};

TEST_P(HostileEntryTest, IsRefusedAsAFailedDownload)
{
    const HostileEntryCase& c = GetParam();
    const std::string bytes = "hostile";
    server.put("KV_Version.xml", ManifestText("02.03.2024", "10:00:00", {c.file}));
    // What the server would answer for any of the addresses (the client
    // takes "/zuvor/kv/KV_Update/../../x" as "/zuvor/x").
    server.putAtRoot("/zuvor/x", bytes);
    // With the bytes available at these addresses, a file missing on the server cannot be what
    // makes the update fail.
    server.put("etc/a.dll", bytes);
    server.put("C:/a.dll", bytes);
    LogCapture log;
    CheckForUpdate();
    EXPECT_EQ(boxes, (std::vector<std::string>{kInformationBox, kFailureBox}));
    EXPECT_NE(log.text().find("[ERROR]"), std::string::npos);
    EXPECT_NE(log.text().find(c.file.subdir + "\\" + c.file.name), std::string::npos) << log.text();
    EXPECT_EQ(closes, 0);
    // Nothing of the server's outside TMPDIR/Devodir (the server's own folder
    // lies in TMPDIR too).
    const std::string serverFolder = std::filesystem::relative(server.folder(), environment.temp().path()).string();
    for (const std::string& file : FilesBelow(environment.temp().path())) {
        // A search backwards from position 0 can match only at the start, so this tests for a
        // prefix. The added slash keeps a neighbour whose name merely begins like the server's
        // folder from being skipped.
        if (file.rfind("Devodir/", 0) != 0 && file.rfind(serverFolder + "/", 0) != 0) {
            // Compares contents rather than names, so the bytes are noticed even if they were
            // written under an unexpected name.
            EXPECT_NE(readFile(environment.temp().path() + "/" + file), bytes) << file;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(environment.temp().path() + "/" + c.outside));
    EXPECT_TRUE(FilesBelow(updateFolder()).empty());
}

// The three rows give the entries \..\..\x, /etc\a.dll and C:\a.dll, which the entry path test
// also expects to be refused; here the whole check has to act on that refusal.
INSTANTIATE_TEST_SUITE_P(Manifests, HostileEntryTest,
                         ::testing::Values(HostileEntryCase{"ParentSteps", {"..\\..\\x", "", ""}, "x"},
                                           HostileEntryCase{"RootSubdir", {"a.dll", "/etc", ""}, "etc/a.dll"},
                                           HostileEntryCase{"DriveSubdir", {"a.dll", "C:", ""}, "C:/a.dll"}),
                         [](const ::testing::TestParamInfo<HostileEntryCase>& info) { return info.param.name; });

} // namespace
