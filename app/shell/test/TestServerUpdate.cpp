// The update check over the "DEFAULT" server against the real test server:
// the version answer, the release manifests as rows of the versions window,
// the announcement or question, the installation of a release into the
// update folder and what a failure leaves; and the versions window itself.

#include "TestUpdateSupport.h"

#include "../../server/test/IODConnectionSupport.h"

#include "IODVersionQuery.h"
#include "QVIODServer.h"
#include "QVLanguage.h"
#include "QVXMLDataset.h"
#include "ServerUpdate.h"
#include "TElTree.h"
#include "TPanel.h"
#include "TVersions.h"
#include "TzColorBtn.h"
#include "TzGauge.h"
#include "UpdateCheck.h"
#include "UpdateForm.h"
#include "WinGuiThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace shelltest;
using namespace updatetest;

namespace
{

// The ids go to the test server as one semicolon-separated list, newest release first. The
// manifests are later expected to be requested in this same order.
const char* const kVersionIds =
    "rel\\2020b\\KV_Version.xml;rel\\2020a\\KV_Version.xml;rel\\2019\\KV_Version.xml";
// The line end of two bytes would show a conversion of line ends on the way into the update
// folder.
const std::string kFileA = "server file a\r\n";
// The explicit length of 15 counts 13 letters and blanks, the zero byte and 0xFF. Without it the
// string would end at the zero, and the test could not show that binary bytes arrive unchanged.
const std::string kFileB = std::string("server file b\0\xff", 15);
const std::string kFileC = "c";

// A release manifest as the server holds it: ending in ">" without a line end.
std::string ServerManifest(const std::string& date, const std::string& time, const std::string& version,
                           const std::vector<ManifestFile>& files = {})
{
    // The version goes into DEVODIR and again into CHANGES, so the tests can derive both column
    // texts of a row from the version alone: "2020b" and "Changes of 2020b".
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<KVUPDATE><CREATED><DATE>" + date +
                       "</DATE><TIME>" + time + "</TIME></CREATED><VERSION><DEVODIR>" + version +
                       "</DEVODIR></VERSION><CHANGES>Changes of " + version + "</CHANGES><FILES>";
    // Just the name and the subdir are written; the third member of ManifestFile plays no part in
    // a release manifest.
    for (const ManifestFile& file : files)
        text += "<FILE><NAME>" + file.name + "</NAME><SUBDIR>" + file.subdir + "</SUBDIR></FILE>";
    return text + "</FILES></KVUPDATE>";
}

// One entry has a subdir, so the same list covers ids with and without one: "a.dll" and
// "bin\b.dll" behind the release's prefix.
const std::vector<ManifestFile> kThreeFiles{{"a.dll", "", ""}, {"b.dll", "bin", ""}, {"c.txt", "", ""}};

// A controller form, the versions window, the real server with its
// releases, a pair of connections to it as the "DEFAULT" server.
class ServerUpdateTest : public ::testing::Test
{
  protected:
    // Both globals are saved before the body overwrites them, and the destructor puts them back
    // for the tests that follow in the same process.
    ServerUpdateTest() : m_forceUpdate(ForceUpdate), m_noDatabase(NoDatabase)
    {
        iodlive::resetGlobals();
        NoDatabase = false;
        ForceUpdate = false;
        UpdateAvailable = false;
        LocalVersionStamp.clear();
        // No box appears on screen: each one is kept as "[caption] text flags". The answer is read
        // from the member when the box is raised, so a test can change it between two boxes.
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption,
                                             uint32_t flags) {
            boxes.push_back("[" + caption + "] " + text + " " + std::to_string(flags));
            return answer;
        };
        TNEWDATAFORM& form = *controller.form;
        form.ProgramDirCall = [this] { return TQVString(program.path() + "/"); };
        form.CloseAllInstancesCall = [this] { ++closes; };
        form.FirstParameterCall = [] { return TQVString(); };
        form.Calls.ExecuteTool = [this](int32_t tool) { tools.push_back(tool); };
        // The installed stamp lies between 2019 and 2020a, which makes two of the three releases
        // newer unless a test replaces this file.
        writeFile(program.file("KV_VERSION.xml"), ManifestText("15.01.2020", "08:00:00", {}));
        WriteRecordingUpdater(program.path());
        versions = std::make_unique<TVersions>(nullptr);
        // The global only points at the window; the unique_ptr owns it. Both have to be set before
        // a comparison can add rows.
        Versions = versions.get();
        // Of the three releases just this one lists files, so it is the one a forced update can
        // fetch something from.
        putRelease("rel/2020b/KV_Version.xml",
                   ServerManifest("01.02.2020", "10:00:00", "2020b", kThreeFiles));
        putRelease("rel/2020a/KV_Version.xml", ServerManifest("31.01.2020", "23:59:59", "2020a"));
        putRelease("rel/2019/KV_Version.xml", ServerManifest("10.05.2019", "09:00:00", "2019"));
        putRelease("rel/2020b/a.dll", kFileA);
        putRelease("rel/2020b/bin/b.dll", kFileB);
        putRelease("rel/2020b/c.txt", kFileC);
    }
    ~ServerUpdateTest() override
    {
        // The connections stop first, because their callbacks capture this fixture and would
        // otherwise still post work for a form and a window that are going away.
        if (pair)
            pair->stop();
        // The server list was given the address of a member, so the entry has to leave it before
        // the member is destroyed.
        RemoveIODServer("Default");
        // The global is cleared before the window is deleted, so nothing can reach the window
        // through a dangling pointer.
        Versions = nullptr;
        versions.reset();
        Application->MessageBoxHook = nullptr;
        ForceUpdate = m_forceUpdate;
        NoDatabase = m_noDatabase;
        iodlive::restoreStartingStates();
    }

    // The path is relative to the server's root and written with slashes, while the ids sent over
    // the connection use backslashes. Missing folders are created first, as writing the file needs
    // them.
    void putRelease(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories((zaz.root() / path).parent_path());
        writeFile((zaz.root() / path).string(), bytes);
    }
    // The server started and connected as "DEFAULT"; its connect and its
    // version answer reach the GUI thread as in the program.
    void connect(const std::vector<std::string>& extra = {"--versions", kVersionIds}, bool armTimer = true)
    {
        if (extra.empty()) {
            // The test lists the versions itself: nothing asks the server.
            QVGuard guard(ServerDataLock.get(), false, true);
            // This has to be set before the pair starts below, since postConnected posts
            // queryIODVersions once the connection is up.
            VersionsReceived = true;
        }
        // The server is started once per test. A second call of connect makes a new pair to the
        // same server, whose journal goes on, and its extra arguments have no effect.
        if (!started) {
            zaz.start(0, 0, extra);
            started = true;
        }
        // The old pair is stopped before the assignment destroys it.
        if (pair)
            pair->stop();
        pair = std::make_unique<iodlive::Pair>(zaz.controlPort(), zaz.dataPort());
        // The callback only posts; the query itself runs later on the GUI thread.
        pair->data->postConnected = [] { guithread::post([] { queryIODVersions(); }); };
        // The version answer arms the timer that leads to the comparison. With armTimer false an
        // answer changes the list but starts no comparison of its own, which a test needs when it
        // calls CompareServerVersions itself.
        pair->data->postVersionsReceived = [this, armTimer] {
            if (armTimer)
                guithread::post([this] { controller.form->UpdateTimer->SetEnabled(true); });
        };
        // A failing ASSERT leaves this helper and not the calling test, so the record is then not
        // registered and the test goes on to fail at its own checks.
        ASSERT_TRUE(pair->start());
        record.name = "Default";
        record.reconnect = false;
        SetIODServerConnections(&record, pair->control, pair->data);
        AddIODServer(&record);
    }
    // The server's list as its version answer left it, without the timer.
    void listVersions(const std::vector<std::string>& ids)
    {
        // The list is shared with the connection's side, so it is changed under the same lock that
        // the tests take to read it.
        QVGuard guard(ServerDataLock.get(), false, true);
        ServerVersionList.assign(ids.begin(), ids.end());
        VersionsReceived = true;
    }
    // Returns the texts of the journal's control frames of one class, in the order of the journal.
    // The tests use class 1 for file requests and class 8 for the version query.
    std::vector<std::string> requested(int frameClass)
    {
        std::vector<std::string> texts;
        for (const auto& row : iodlive::rowsOf(zaz.journal(), "control", frameClass))
            texts.push_back(row.text);
        return texts;
    }
    // Rows are counted in their sorted order, so index 0 is the newest release.
    TElTreeItem* row(int32_t i) { return versions->ElTree2->Items().RootItem(i); }
    int32_t rowCount() { return versions->ElTree2->Items().RootCount(); }
    // The folder lies below the temp folder of the isolated environment, so an install in a test
    // writes nowhere else.
    std::string updateFolder() const { return environment.temp().path() + "/Devodir/Update"; }
    std::string updaterRecord() { return UpdaterRecord(program.path()); }

    // Members are destroyed in reverse order, so the environment, being first, outlasts the form,
    // the server and the connections declared after it.
    IsolatedEnvironment environment;
    RecordingController controller;
    TempFolder program;
    zaztest::ZazTestServer zaz;
    bool started = false;
    std::unique_ptr<iodlive::Pair> pair;
    QVIODServer record;
    std::unique_ptr<TVersions> versions;
    std::vector<std::string> boxes;
    std::vector<int32_t> tools;
    // No is the default, so a question installs nothing unless the test asks for it.
    int answer = IDNO;
    int closes = 0;

  private:
    bool m_forceUpdate;
    bool m_noDatabase;
};

// Runs the whole chain: connecting posts the query, the answer arms the timer, the comparison
// fetches the manifests and fills the rows, and the question answered with No ends in a tool call.
TEST_F(ServerUpdateTest, TheVersionAnswerBringsOneRowPerReleaseNewestFirstAndNoOpensTheWindow)
{
    connect();
    // The tool call is the last step of the chain, so once it is recorded the rows, the stamp and
    // the question can be checked without further waiting.
    ASSERT_TRUE(pumpUntil([this] { return !tools.empty(); }));
    // One version query is enough for all three releases; each manifest is then requested once, in
    // the order of the list.
    EXPECT_EQ(requested(8).size(), 1u);
    EXPECT_EQ(requested(1),
              (std::vector<std::string>{"rel\\2020b\\KV_Version.xml", "rel\\2020a\\KV_Version.xml",
                                        "rel\\2019\\KV_Version.xml"}));
    ASSERT_EQ(rowCount(), 3);
    // 01.02 stands above 31.01 although its text sorts lower.
    const std::vector<std::tuple<std::string, std::string, bool>> expected{
        {"01.02.2020 10:00:00", "2020b", true},
        {"31.01.2020 23:59:59", "2020a", true},
        {"10.05.2019 09:00:00", "2019", false}};
    for (int32_t i = 0; i < 3; ++i) {
        const auto& [text, version, newer] = expected[size_t(i)];
        EXPECT_EQ(row(i)->Text(), text);
        EXPECT_EQ(row(i)->ColumnText(0), version);
        EXPECT_EQ(row(i)->ColumnText(1), "Changes of " + version);
        EXPECT_EQ(row(i)->ColumnText(2), "20 MB");
        EXPECT_EQ(row(i)->ColumnText(3), "rel\\" + version + "\\KV_Version.xml");
        // Italic marks a release as newer than the installed one. With 15.01.2020 installed, this
        // holds for 01.02.2020 and 31.01.2020 but not for 10.05.2019.
        EXPECT_EQ(row(i)->Italic(), newer) << text;
        // Each row keeps its parsed manifest, from which a later install takes the file list.
        EXPECT_NE(TVersions::RowManifest(row(i)), nullptr);
    }
    EXPECT_TRUE(UpdateAvailable);
    EXPECT_EQ(LocalVersionStamp, "15.01.2020 08:00:00");
    EXPECT_EQ(boxes, std::vector<std::string>{kQuestionBox});
    EXPECT_EQ(tools, std::vector<int32_t>{910});
    // The timer is off again after its one comparison; left on, it would compare and ask once
    // more.
    EXPECT_FALSE(controller.form->UpdateTimer->Enabled());
    // Nothing was installed.
    EXPECT_EQ(requested(1).size(), 3u);
    EXPECT_TRUE(FilesBelow(updateFolder()).empty());

    // A reconnect asks no more and adds no rows.
    connect();
    // Neither the query posted by the new connection nor this direct one may send a frame. The
    // journal covers both connections, so its count of class 8 frames has to stay at 1.
    queryIODVersions();
    // The posted calls have to run before the checks, or the missing query and rows would prove
    // nothing.
    settleWithSentMessages();
    EXPECT_EQ(requested(8).size(), 1u);
    EXPECT_EQ(rowCount(), 3);
}

// With ForceUpdate set, the comparison goes straight on to install row 0 after an information box;
// the user is not asked to choose.
TEST_F(ServerUpdateTest, ForcedTheFirstRowIsInstalledWithItsProgressAndTheUpdaterStarts)
{
    ForceUpdate = true;
    answer = IDOK;
    struct Snapshot {
        int32_t maximum, position;
        std::string caption, from, to;
        // The comparison covers all five members. It serves to drop repeated states while sampling
        // and to compare the whole list at the end.
        bool operator==(const Snapshot&) const = default;
    };
    std::vector<Snapshot> shown;
    // The hook samples the progress window at each message turn of the versions window. That
    // window is null outside an install, and a state that lasts several turns is kept once.
    versions->ProcessMessagesCall = [&] {
        if (TUpdateForm_* progress = versions->ProgressWindow()) {
            const Snapshot now{progress->gau_Update->MaxValue(), progress->gau_Update->Position(),
                               progress->gau_Update->ShownCaption(), progress->Label3->text().toStdString(),
                               progress->Label5->text().toStdString()};
            if (shown.empty() || !(shown.back() == now))
                shown.push_back(now);
        }
        // The real message turn still has to run, so posted calls and painting go on while the
        // install waits.
        Application->ProcessMessages();
    };
    connect();
    // The updater's record holds the program folder and a line end. The checks below make sense
    // only after an install, so the test stops here without one.
    ASSERT_EQ(updaterRecord(), program.path() + "\n");
    EXPECT_EQ(boxes, std::vector<std::string>{kInformationBox});
    EXPECT_EQ(closes, 1);
    // The first three requests belong to the comparison, the last three to the install. Their ids
    // are the release's folder, the subdir where there is one, and the name.
    EXPECT_EQ(requested(1),
              (std::vector<std::string>{"rel\\2020b\\KV_Version.xml", "rel\\2020a\\KV_Version.xml",
                                        "rel\\2019\\KV_Version.xml", "rel\\2020b\\a.dll",
                                        "rel\\2020b\\bin\\b.dll", "rel\\2020b\\c.txt"}));
    // The release's prefix is dropped and the subdir kept: "rel\2020b\bin\b.dll" becomes
    // "bin/b.dll" below the update folder.
    EXPECT_EQ(FilesBelow(updateFolder()), (std::vector<std::string>{"a.dll", "bin/b.dll", "c.txt"}));
    EXPECT_EQ(readFile(updateFolder() + "/a.dll"), kFileA);
    EXPECT_EQ(readFile(updateFolder() + "/bin/b.dll"), kFileB);
    EXPECT_EQ(readFile(updateFolder() + "/c.txt"), kFileC);
    // After each file: the gauge, the id and the target.
    std::vector<Snapshot> afterFiles;
    // While the source label still shows "...", no file has been named yet, so those first states
    // are left out.
    for (const Snapshot& s : shown)
        if (s.from != "...")
            afterFiles.push_back(s);
    const std::string target = updateFolder() + "/";
    // Each file counts 100, so three files give a maximum of 300. The percentage is cut and not
    // rounded: 200 of 300 is 66.7 and shows as "66%".
    EXPECT_EQ(afterFiles,
              (std::vector<Snapshot>{{300, 0, "0%", "rel\\2020b\\a.dll", target + "a.dll"},
                                     {300, 100, "33%", "rel\\2020b\\bin\\b.dll", target + "bin/b.dll"},
                                     {300, 200, "66%", "rel\\2020b\\c.txt", target + "c.txt"}}));
    EXPECT_EQ(versions->ProgressWindow(), nullptr);
}

// One release and what its install must lead to. The test builds the manifest from the id and the
// files, so a case needs no file of its own on disk.
struct InstallCase {
    // Also serves as the suffix of the test's name, so it has to be unique and made of letters,
    // digits and underscores.
    const char* name;
    // The release manifest's id and files.
    std::string id;
    std::vector<ManifestFile> files;
    // Set up before the install (the update folder given).
    std::function<void(ServerUpdateTest&, const std::string& updateFolder)> prepare;
    // True expects the updater to run and the program to close without a box; false expects the
    // failure box and an update folder without files of the release.
    bool installed;
    // The file requests of the install.
    std::vector<std::string> requests;
};

// GoogleTest finds this overload through the type's namespace and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const InstallCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstallTest : public ServerUpdateTest, public ::testing::WithParamInterface<InstallCase>
{
};

// Installs a single row directly, without the timer and without a question, so a box can only come
// from the install itself.
TEST_P(InstallTest, StartsTheUpdaterOnlyWithTheWholeRelease)
{
    const InstallCase& c = GetParam();
    std::string idPath = c.id;
    // The id keeps its backslashes for the request; only the path of the file on the server's disk
    // needs slashes.
    std::replace(idPath.begin(), idPath.end(), '\\', '/');
    putRelease(idPath, ServerManifest("01.03.2020", "10:00:00", "x", c.files));
    // These files lie at the server's root, where a manifest without a folder in its id looks for
    // them. A release under "r\s" does not find them.
    putRelease("bin/b.dll", kFileB);
    putRelease("a.dll", kFileA);
    connect({});
    // The folder has to exist before prepare runs, as a case may put a file into it.
    std::filesystem::create_directories(updateFolder());
    if (c.prepare)
        c.prepare(*this, updateFolder());
    listVersions({c.id});
    controller.form->CompareServerVersions();
    ASSERT_EQ(rowCount(), 1);
    // The comparison has already requested the manifest. Its count is cut off below, so that just
    // the requests of the install remain.
    const size_t before = requested(1).size();
    // The capture starts after the comparison, so an error found in it comes from the install.
    LogCapture log;
    versions->InstallVersion(row(0));
    std::vector<std::string> requests = requested(1);
    requests.erase(requests.begin(), requests.begin() + std::ptrdiff_t(before));
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(versions->ProgressWindow(), nullptr);
    if (c.installed) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(updaterRecord(), program.path() + "\n");
        EXPECT_EQ(closes, 1);
        return;
    }
    // On failure the program stays open and the updater must not have run, since it would
    // otherwise put half a release in place.
    EXPECT_EQ(boxes, std::vector<std::string>{kFailureBox});
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(std::filesystem::exists(program.file("updater-ran")));
    EXPECT_NE(log.text().find("[ERROR]"), std::string::npos);
    // Nothing of the release stays for a later updater.
    for (const std::string& file : FilesBelow(updateFolder()))
        EXPECT_EQ(file, "bin") << file;
}

// In the case of the entry "..\x" the valid a.dll stands first and still no request is expected:
// the whole list is checked before the first file is fetched. In the last case a.dll has already
// arrived when bin\b.dll fails, so it has to be removed again.
INSTANTIATE_TEST_SUITE_P(Releases, InstallTest,
                         ::testing::Values(InstallCase{"AManifestAtTheRootAsksForSubdirAndNameAlone",
                                                       "KV_Version.xml",
                                                       {{"a.dll", "", ""}, {"b.dll", "bin", ""}},
                                                       nullptr,
                                                       true,
                                                       {"a.dll", "bin\\b.dll"}},
                                           InstallCase{"AFileMissingOnTheServer",
                                                       "r\\s\\KV_Version.xml",
                                                       {{"gone.dll", "", ""}},
                                                       nullptr,
                                                       false,
                                                       {"r\\s\\gone.dll"}},
                                           InstallCase{"AnEntryLeavingTheUpdateFolder",
                                                       "KV_Version.xml",
                                                       {{"a.dll", "", ""}, {"..\\x", "", ""}},
                                                       nullptr,
                                                       false,
                                                       {}},
                                           InstallCase{"AFileWhereTheSubdirShouldBe",
                                                       "KV_Version.xml",
                                                       {{"a.dll", "", ""}, {"b.dll", "bin", ""}},
                                                       [](ServerUpdateTest&, const std::string& folder) {
                                                           // A plain file named "bin" keeps the folder of that
                                                           // name from being created, so b.dll arrives but
                                                           // cannot be stored. This is the "bin" that the check
                                                           // for leftovers lets pass.
                                                           writeFile(folder + "/bin", "a file");
                                                       },
                                                       false,
                                                       {"a.dll", "bin\\b.dll"}}),
                         [](const ::testing::TestParamInfo<InstallCase>& info) { return info.param.name; });

// The installed manifest's stamp against the three releases: a release is
// newer only when it was made after the installed one; one of the same date
// and time is the installed release itself.
struct InstalledStampCase
{
    const char* name;
    // Day, month and year, as in a manifest; together with the time it forms the stamp that
    // LocalVersionStamp is checked against.
    const char* date;
    const char* time;
    // Newer: 2020b (01.02.2020 10:00:00), 2020a (31.01.2020 23:59:59), 2019.
    std::vector<bool> newer;
};

void PrintTo(const InstalledStampCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstalledStampTest : public ServerUpdateTest, public ::testing::WithParamInterface<InstalledStampCase>
{
};

// Compares the three releases with an installed stamp that differs from case to case and checks
// the mark of each row as well as the overall result.
TEST_P(InstalledStampTest, OnlyAReleaseMadeAfterTheInstalledOneIsNewer)
{
    const InstalledStampCase& c = GetParam();
    // Replaces the manifest of 15.01.2020 that the fixture wrote; it has to be in place before the
    // comparison reads it.
    writeFile(program.file("KV_VERSION.xml"), ManifestText(c.date, c.time, {}));
    connect({});
    // The ids are listed oldest first, so the expected order can only come from sorting the rows
    // and not from the list.
    listVersions({"rel\\2019\\KV_Version.xml", "rel\\2020a\\KV_Version.xml", "rel\\2020b\\KV_Version.xml"});
    controller.form->CompareServerVersions();
    EXPECT_EQ(LocalVersionStamp, std::string(c.date) + " " + c.time);
    ASSERT_EQ(rowCount(), 3);
    const char* const texts[] = {"01.02.2020 10:00:00", "31.01.2020 23:59:59", "10.05.2019 09:00:00"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(row(i)->Text(), texts[i]);
        EXPECT_EQ(row(i)->Italic(), c.newer[size_t(i)]) << texts[i] << " against the installed " << c.date << " "
                                                        << c.time;
    }
    // An update is available exactly when at least one row is newer; with the newest release
    // installed, none is.
    EXPECT_EQ(UpdateAvailable, std::find(c.newer.begin(), c.newer.end(), true) != c.newer.end());
}

// With 31.01.2020 23:59:59 installed, 01.02.2020 has to be newer although "01" sorts below "31" as
// text. One second less, 23:59:58, makes the middle release newer as well, while an equal stamp
// does not.
INSTANTIATE_TEST_SUITE_P(
    Stamps, InstalledStampTest,
    ::testing::Values(InstalledStampCase{"TheNewestReleaseItself", "01.02.2020", "10:00:00", {false, false, false}},
                      InstalledStampCase{"TheMiddleReleaseItself", "31.01.2020", "23:59:59", {true, false, false}},
                      InstalledStampCase{"ASecondBeforeTheMiddleRelease", "31.01.2020", "23:59:58", {true, true, false}},
                      InstalledStampCase{"TheOldestReleaseItself", "10.05.2019", "09:00:00", {true, true, false}}),
    [](const ::testing::TestParamInfo<InstalledStampCase>& info) { return std::string(info.param.name); });

// Four ids give three rows: the missing manifest adds none, while the broken one keeps a row that
// shows its path.
TEST_F(ServerUpdateTest, WithoutALocalManifestEveryRowIsNewerButABrokenOrMissingReleaseIsNot)
{
    std::filesystem::remove(program.file("KV_VERSION.xml"));
    // The text breaks off inside the date. Had that date been used, 01.01.2000 would be newer than
    // the fallback stamp of 1900 and the row would wrongly be marked.
    putRelease("broken.xml", "<KVUPDATE><CREATED><DATE>01.01.2000");
    connect({});
    listVersions({"rel\\2019\\KV_Version.xml", "broken.xml", "missing.xml", "rel\\2020a\\KV_Version.xml"});
    LogCapture log;
    controller.form->CompareServerVersions();
    // The missing manifest is said as such, not parsed as an empty document:
    // the only parse error is the broken release's.
    EXPECT_EQ(LocalVersionStamp, "01.01.1900 12:00:00");
    // A missing local manifest is logged once and replaced by the stamp of 1900, against which the
    // readable releases count as newer.
    EXPECT_EQ(log.count("No installed manifest " + program.path() + "/KV_Version.xml"), 1) << log.text();
    EXPECT_EQ(log.count("XML Exception caught"), 1) << log.text();
    EXPECT_TRUE(UpdateAvailable);
    ASSERT_EQ(rowCount(), 3);
    EXPECT_EQ(row(0)->Text(), "31.01.2020 23:59:59");
    EXPECT_EQ(row(1)->Text(), "10.05.2019 09:00:00");
    EXPECT_TRUE(row(0)->Italic());
    EXPECT_TRUE(row(1)->Italic());
    // The one that does not parse: empty texts, not newer.
    EXPECT_EQ(row(2)->Text(), " ");
    EXPECT_EQ(row(2)->ColumnText(0), "");
    // The path column is filled from the listed id and not from the manifest, so it is there even
    // when parsing failed.
    EXPECT_EQ(row(2)->ColumnText(3), "broken.xml");
    EXPECT_FALSE(row(2)->Italic());
}

// Uses a data connection that stands for a lost one, with no test server behind it. The comparison
// has to give up on the manifest by itself, without a row and without an update.
TEST_F(ServerUpdateTest, AConnectionLostBeforeTheManifestsCameEndsTheComparisonWithOneWarning)
{
    record.name = "Default";
    record.reconnect = true;
    SetIODServerConnections(&record, std::make_shared<QVControlConnection>(),
                            std::make_shared<iodlive::LostDataConnection>(&record.reconnect));
    AddIODServer(&record);
    listVersions({"rel\\2019\\KV_Version.xml"});
    int turns = 0;
    // A comparison that waited here would never end. After ten turns the hook reports the failure
    // and takes the connections away, so the test fails rather than hangs.
    controller.form->ProcessMessagesCall = [&] {
        if (++turns >= 10) {
            ADD_FAILURE() << "the comparison waits for a lost connection";
            SetIODServerConnections(&record, nullptr, nullptr);
        }
    };
    LogCapture log;
    controller.form->CompareServerVersions();
    // The loss has to be noticed before the first wait, so not a single message turn is expected.
    EXPECT_EQ(turns, 0);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(UpdateAvailable);
    EXPECT_EQ(log.count("Release manifest rel\\2019\\KV_Version.xml did not come from the server: the connection "
                        "was lost"),
              1)
        << log.text();
    // Nothing that did not arrive may be handed to the parser, which would add a second,
    // misleading message to the log.
    EXPECT_EQ(log.count("XML Exception caught"), 0) << log.text();
    SetIODServerConnections(&record, nullptr, nullptr);
}

// Lets the shared version list grow while the comparison is going through its ids. The timer stays
// unarmed, so the late answer cannot start a comparison of its own.
TEST_F(ServerUpdateTest, ASecondVersionAnswerDuringTheComparisonDoesNotReachItsWalk)
{
    connect({}, false);
    listVersions({"rel\\2019\\KV_Version.xml", "rel\\2020a\\KV_Version.xml", "rel\\2020b\\KV_Version.xml"});
    // When the second row sorts into place, the server answers once more.
    TElTree* tree = versions->ElTree2;
    // The window's own handler is kept and called from the wrapper, so the sorting stays the same.
    auto compare = tree->OnCompareItems;
    bool sent = false;
    // A single row needs no comparing, so the first call comes while the second row is added, with
    // the third id still to be walked.
    tree->OnCompareItems = [&](TElTree* sender, TElTreeItem* a, int32_t& result, TElTreeItem* b) {
        if (!sent) {
            sent = true;
            const std::string id = "rel\\late\\KV_Version.xml";
            EXPECT_EQ(zaz.command("raw " + std::to_string(pair->control->clientId()) + " 1 24 " +
                                  iodlive::hex(id) + " -"),
                      "ok raw");
            // Waits until the late id has made the list four entries long, so the change surely
            // falls inside the walk and not after it.
            EXPECT_TRUE(iodlive::eventually([] {
                QVGuard guard(ServerDataLock.get(), false, true);
                return ServerVersionList.size() == 4;
            }));
        }
        compare(sender, a, result, b);
    };
    controller.form->CompareServerVersions();
    EXPECT_TRUE(sent);
    // The walk keeps to the three ids it began with: no fourth row, and no request for the late
    // manifest.
    EXPECT_EQ(rowCount(), 3);
    EXPECT_EQ(requested(1).size(), 3u);
}

// The separator stays part of the prefix, so a subdir or name can be appended directly. An id
// without a folder gives an empty prefix, and its files are requested by subdir and name alone.
TEST(ReleaseFolderPrefix, IsTheIdUpToItsLastFolderSeparator)
{
    EXPECT_EQ(ReleaseFolderPrefix("a\\b\\KV_Version.xml"), "a\\b\\");
    EXPECT_EQ(ReleaseFolderPrefix("a/b\\KV_Version.xml"), "a/b\\");
    EXPECT_EQ(ReleaseFolderPrefix("KV_Version.xml"), "");
}

// Tests the window by itself, with rows added by hand and no server behind it.
class VersionsWindowTest : public ::testing::Test
{
  protected:
    VersionsWindowTest()
    {
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption,
                                             uint32_t flags) {
            boxes.push_back("[" + caption + "] " + text + " " + std::to_string(flags));
            return answer;
        };
    }
    ~VersionsWindowTest() override { Application->MessageBoxHook = nullptr; }

    // Fills the other columns with fixed texts, since the tests look at the date alone. The empty
    // manifest is moved into the call, and the row is not marked as newer.
    TElTreeItem* addRow(const std::string& text)
    {
        auto manifest = std::make_unique<QVXMLDataset>();
        return window.AddVersionRow(text, "v", "c", "id", false, std::move(manifest));
    }

    // Declared before the window, so the controller is there when the window is built and until it
    // is gone.
    RecordingController controller;
    TVersions window{nullptr};
    std::vector<std::string> boxes;
    int answer = IDNO;
};

TEST_F(VersionsWindowTest, LayoutAndTexts)
{
    EXPECT_EQ(window.size(), QSize(977, 494));
    // The panel fills the lower edge: its top is the window's height less its own, 494 - 55 = 439.
    EXPECT_EQ(window.panMenu->geometry(), QRect(0, 494 - 55, 977, 55));
    EXPECT_EQ(window.btnInstall->geometry(), QRect(624, 6, 152, 36));
    EXPECT_EQ(window.btnCancel->geometry(), QRect(784, 6, 160, 36));
    const std::vector<std::pair<std::string, int32_t>> sections{
        {"Datum", 220}, {"Version", 170}, {"Beschreibung", 440}, {"Größe", 120}, {"Path", 120}};
    for (int32_t i = 0; i < 5; ++i) {
        // The text table's texts where one is loaded; "Path" is the form's own.
        const TQVString table = i < 4 ? GetUiText(825 + i) : TQVString();
        // The first four headers come from texts 825 to 828. The German words are the fallback, so
        // the test passes with and without a loaded table.
        EXPECT_EQ(window.ElTree2->HeaderSectionText(i), table.empty() ? sections[size_t(i)].first : table);
        // The path column exists but is hidden; it carries the id of the release.
        EXPECT_EQ(window.ElTree2->HeaderSectionVisible(i), i < 4);
        if (i < 4) {
            EXPECT_EQ(window.ElTree2->HeaderSectionWidth(i), sections[size_t(i)].second);
        }
    }
    // The compare handler puts older before newer, so it takes the descending order to show the
    // newest release first.
    EXPECT_TRUE(window.ElTree2->SortDescending());
}

// The rows are added in neither order, and the first two dates sort the other way round as text.
TEST_F(VersionsWindowTest, RowsSortByTheirCreationNotTheirText)
{
    addRow("31.01.2020 23:59:59");
    addRow("01.02.2020 10:00:00");
    addRow("10.05.2019 09:00:00");
    int32_t result = 0;
    // After sorting, item 0 is 01.02.2020 and item 1 is 31.01.2020. The result has to be positive
    // because February is later; a comparison of the texts would give a negative one.
    window.ElTree2CompareItems(window.ElTree2, window.ElTree2->Items().RootItem(0), result,
                               window.ElTree2->Items().RootItem(1));
    EXPECT_GT(result, 0);
    std::vector<std::string> order;
    for (int32_t i = 0; i < 3; ++i)
        order.push_back(window.ElTree2->Items().RootItem(i)->Text());
    EXPECT_EQ(order, (std::vector<std::string>{"01.02.2020 10:00:00", "31.01.2020 23:59:59",
                                               "10.05.2019 09:00:00"}));
}

TEST_F(VersionsWindowTest, InstallAsksForASelectionThenForConsentAndCancelHides)
{
    TElTreeItem* row = addRow("01.02.2020 10:00:00");
    window.show();
    // Without a selected row the click ends in the hint; it neither asks for consent nor hides the
    // window.
    window.btnInstallClick(nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"[Devodir Update] Bitte wählen Sie eine Version aus. " +
                                              std::to_string(MB_OK)});
    EXPECT_TRUE(window.isVisible());

    window.ElTree2->SetSelected(row);
    answer = IDNO;
    // No leaves the window open, so the user can choose another row.
    window.btnInstallClick(nullptr);
    EXPECT_EQ(boxes.back(),
              "[Devodir Update] Möchten sie KV Updaten? " + std::to_string(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(window.isVisible());
    answer = IDYES;
    window.btnInstallClick(nullptr);
    EXPECT_FALSE(window.isVisible());
    // The three boxes are the hint and the two questions, so the click answered with Yes raised no
    // further one.
    EXPECT_EQ(boxes.size(), 3u);

    // The install hid the window, so it has to be shown again before Cancel can be seen to hide
    // it.
    window.show();
    window.btnCancelClick(nullptr);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
